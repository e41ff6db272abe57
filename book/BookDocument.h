#pragma once
// The calculation book as a printed document: a title block (project, designer, date), the
// typeset formula drawn as for the formula picture, the book's lines in a monospaced CJK
// font and page numbers; and the segment table of the detailed calculation as a landscape
// table over as many pages as it needs, its header repeated on each page, with the totals.
// Pages are painted on any paged device: a PDF file here, the system's printer in the
// windows.
//
// Units: everything is laid out in tenths of a point (720 per inch) and scaled to the
// device's resolution, so the same layout prints and exports alike.
#include "detail/RuleChecks.h"
#include "calc/StormEngine.h"
#include "catalogue/FormulaText.h"
#include "detail/DetailRows.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QPagedPaintDevice;

namespace BookDocument {

// --- the title block, asked once and kept in the settings file -----------------------------

struct TitleBlock {
    QString project;   // 工程名称
    QString designer;  // 设计人
    QString date;      // 日期, "yyyy/MM/dd"
    QString checker;   // 校对
    QString reviewer;  // 审核
};

// Section and keys in the settings file (options.ini); the functions below read and write
// them through OptionsFile, each reading the file once.
QString settingsSection();     // "BOOK"
// Whether the user has been asked (the section holds the project key).
bool hasTitleBlock(const QString &settingsFile);
// The stored project, designer, checker and reviewer; the date is today's unless one is stored.
TitleBlock loadTitleBlock(const QString &settingsFile);
// Writes project, designer, checker, reviewer and date; throws StormError naming the file
// when it cannot.
void saveTitleBlock(const QString &settingsFile, const TitleBlock &title);
QString today();               // "yyyy/MM/dd"

// --- fonts -----------------------------------------------------------------------------------

// The book's monospaced CJK font (Noto Sans Mono CJK SC, 新宋体 or the system's fixed font)
// at a pixel size. Needs a QGuiApplication.
QFont monospaceFont(int pixelSize);
// The book's column alignment measured in the monospaced font, one half-width character
// being 6 pixels and a full-width one 12: books laid out with it keep their columns in
// print. For StormEngine::setTextWidth.
std::function<int(const QString &)> monospaceMeasure();

// --- the book of modes 1 to 3 -----------------------------------------------------------------

struct Book {
    TitleBlock title;
    QString heading;               // "雨水计算书（屋面单斗重力流）"
    QStringList subject;           // "地区：…", "公式：…"
    bool hasFormula = false;       // the typeset formula is drawn
    FormulaText::Captions captions;
    QString formulaCaption;        // the formula panel's own caption when no fraction is shown
    QString text;                  // the book, lines ended by "\r\n"
};

// The name of a mode: "屋面单斗重力流", "屋面多斗重力流", "室外估算", "室外详算".
QString modeName(int mode);

// Runs the calculation of the request on the engine, the city already loaded and the
// formula selected, with the book measured for the monospaced font; adds the rule-check
// section when withChecks and it applies. Throws StormError with the message the main
// window would show (an input error, a refused P, an evaluation error, no formula, or
// mode 4, which has no book).
Book bookOfCalculation(StormEngine &engine, const CalcRequest &request, bool withChecks, const TitleBlock &title);

// Paints the pages on the device (its page layout decides size, orientation and margins).
// Returns the number of pages.
int render(const Book &book, QPagedPaintDevice &device);
// A4 portrait PDF, written atomically. Throws StormError naming the file when it cannot.
void writePdf(const Book &book, const QString &fileName);

// --- the segment table ------------------------------------------------------------------------

struct TablePrint {
    TitleBlock title;
    QString heading;               // "雨水管渠计算表（室外详算）"
    QStringList subject;
    DetailGridTexts grid;          // header row and segment rows; hidden columns are left out
    QString totals;                // the totals bar as one line
    // "[计算说明]" after the totals: what a subject line saying "见计算说明" refers to, one
    // line per segment (DetailBookNotes); empty: no such section.
    QStringList notes;
    QList<RuleChecks::CellFinding> highlights;
};

// The table of the segment list as the grid shows it, its totals and the rule checks.
TablePrint tableOfDetail(const DetailCalcList &list, bool calcByInner, const TitleBlock &title,
                         const QString &province, const QString &city);

// The storm data the segments were calculated with, as the workbook's heading gives them,
// for the table's subject lines: "暴雨强度公式：…" (the formula line, "见计算说明" when the
// segments used different ones), the return-period line as it stands ("各管段重现期P=3年"),
// "地面集水时间t1(分钟)：t1=10", "管材：…" (the segments' materials). Empty values give no line.
QStringList detailStormSubject(const QString &formulaLine, const QString &returnPeriodLine, const QString &t1,
                               const QString &materials);

int renderTable(const TablePrint &table, QPagedPaintDevice &device);
// A4 landscape PDF, written atomically.
void writeTablePdf(const TablePrint &table, const QString &fileName);

} // namespace BookDocument
