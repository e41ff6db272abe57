#pragma once
// The Excel calculation book of the outdoor detailed calculation: the grid's texts put into
// the workbook template ":/CALCBOOK" (a zip of the parts kept in resources/calcbook/).
//
// The window's part, in order:
//   1. plan = PlanDetailBook(grid texts, heading); a non-empty plan.notice is shown titled
//      "提示" and ends the export.
//   2. The save dialog proposes plan.proposedName; the chosen name goes through
//      ForceXlsxExtension.
//   3. An existing file of that name is moved to the trash (QFile::moveToTrash); when that
//      fails, DetailBookMessages::targetBusy() is shown titled "错误" and the export ends.
//   4. WriteDetailBook(target, plan); a StormError is shown as "出错：" + message.
//   5. The written workbook is opened with the system's default program.
#include "detail/DetailCalcData.h"
#include "detail/DetailLevels.h"
#include "detail/DetailFindings.h"
#include "detail/DetailRows.h"
#include "detail/ModelCheckTable.h"
#include "detail/NetworkTables.h"
#include "detail/SegmentFormula.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <QStringList>

// What the heading block shows, taken from the main window.
struct DetailBookHeading {
    QString province;        // cbb_Province's selected item
    QString city;            // cbb_City's selected item
    QString material;        // cbb_Pipe's selected item
    double returnPeriod = 0; // A_重现期 of the shared calculation record, years
    QString formulaDisplay;  // A_显示公式 of CurrentFormula
    // The formula of each segment as the calculation used it (DetailCalcOutcome::formulas);
    // empty when not known.
    QList<DetailSegmentFormula> segmentFormulas;
    // A network: how its design flows were formed and what the not-smaller rule did
    // (DetailCalcOutcome::notes). A chain without manhole names shows neither.
    NetworkFlowMethod method = NetworkFlowMethod::FlowSum;
    QStringList sizeNotes;
};

struct DetailBookPlan {
    QString notice;         // non-empty: nothing to export; show it titled "提示"
    QString proposedName;   // "<province>-<city> 室外详算结果.xlsx"
    DetailBookHeading heading;
    // One entry per grid row, the header row first: the texts of grid columns 0 to 5 and
    // 10 to 23, in this order (20 texts; the branch columns are not exported).
    QList<QStringList> rows;
    // The segments the grid shows, for the reviewer's sheet "计算说明"; empty: the book has
    // the designed sheet alone.
    DetailCalcList segments;
    // The chain's levels; when computed (ok), their columns follow on the reviewer's sheet.
    std::optional<ChainLevels> levels;
    // A current model check (SetDetailBookModelCheck): per segment in the order of
    // `segments` its findings, which join the sheet's findings, and the model's own, listed
    // under the table. Empty: no model check.
    QList<QStringList> modelSegmentTexts;
    QStringList modelLines;
    bool modelChecked = false;
    // The findings of the table as the grid shows them, rows in the plan's order
    // (SetDetailBookFindings); absent: the rules' findings of the segments alone.
    std::optional<QList<DetailFindings::Finding>> findings;
};

// Checks that there is a calculated table and copies its texts.
DetailBookPlan PlanDetailBook(const DetailGridTexts &grid, const DetailBookHeading &heading);

// The same with the reviewer's sheet: `segments` are the records the grid shows (one per
// data row; a plan whose counts differ gets no reviewer's sheet). A network (segments with
// manhole names) lists its rows and segments in the order of the calculation, from the
// sources to the outfall, and its reviewer's sheet adds per segment both manholes, the flow
// method, the path that set the time of concentration and what the not-smaller rule did.
DetailBookPlan PlanDetailBook(const DetailGridTexts &grid, const DetailBookHeading &heading,
                              const DetailCalcList &segments);

// The levels of the segments in table order put into the plan in the plan's order (a
// network's book lists its segments in the order of the calculation).
void SetDetailBookLevels(DetailBookPlan &plan, const std::optional<ChainLevels> &levels,
                         const DetailCalcList &segments);

// The findings of the table (DetailFindings::findingsOf with its levels and network, rows in
// table order) put into the plan, rows renumbered in the plan's order (nothing when the plan
// has no reviewer's sheet).
void SetDetailBookFindings(DetailBookPlan &plan, const QList<DetailFindings::Finding> &findings,
                           const DetailCalcList &segments);

// The findings of a model check of the segments in table order put into the plan in the
// plan's order (nothing when the plan has no reviewer's sheet or `findings` is absent).
void SetDetailBookModelCheck(DetailBookPlan &plan, const std::optional<ModelCheck::TableFindings> &findings,
                             const DetailCalcList &segments);

// The formula line of the designed sheet: the chain's formula when all segments share one
// (or when the segments' formulas are not known: the heading's formula), "见计算说明" when
// the reviewer's sheet lists different formulas.
QString DetailBookFormulaLine(const DetailBookPlan &plan);

// The return-period line of the headings: "各管段重现期P=3年" when every segment has the same
// P, "重现期P(年)：见计算说明" when they differ (the sheet “计算说明” lists them); a plan
// without segments names the heading's P ("重现期P=3年").
QString DetailBookReturnPeriodLine(const DetailBookPlan &plan);

// The materials the segments use, in table order, each once, joined by "、" (a plan without
// segments: the heading's material).
QString DetailBookMaterials(const DetailBookPlan &plan);

// What "见计算说明" refers to where there is no sheet “计算说明” (the printed table): one line
// per segment with its number, P, formula and the formula's source. Empty when the formula
// line and the return-period line name them themselves.
QStringList DetailBookNotes(const DetailBookPlan &plan);

// The name of the reviewer's sheet.
QString ReviewSheetName(); // "计算说明"

QString ProposedDetailBookName(const QString &province, const QString &city);
// The chosen name with its extension replaced by (or extended with) ".xlsx".
QString ForceXlsxExtension(const QString &path);

// The template's bytes (the resource ":/CALCBOOK"). Throws StormError when it is missing.
QByteArray DetailBookTemplate();

// The workbook's bytes: the template's parts with the placeholders filled, one sheet row
// (from row 14) and three shared strings (from index 31) per segment, the two row-template
// parts removed, packed with Deflate. A plan with segments gets the reviewer's sheet
// "计算说明" after the designed one: per segment its number, return period, formula and the
// formula's source, intensity, branch area, coefficient and flow, additional flow and
// findings (DetailFindings), written with inline texts so that the designed sheet's parts
// stay as they are; the workbook, its relationships, the content types and the document's
// list of sheets name it. Inserted texts are XML-escaped; a grid text that is
// not a number goes into its number cell as a text, an empty one leaves the cell empty.
// Throws StormError when the template is damaged.
QByteArray BuildDetailBook(const DetailBookPlan &plan, const QByteArray &templateZip);

// Builds the workbook from ":/CALCBOOK" and writes it to `target` atomically. Throws
// StormError naming the file when it cannot be written; an existing file then stays as it was.
void WriteDetailBook(const QString &target, const DetailBookPlan &plan);

namespace DetailBookMessages {
QString noResults();     // "没有计算结果可以输出！" (提示)
QString notCalculated(); // "请先计算，然后再输出结果！" (提示)
QString targetBusy();    // "创建文件不成功，请确定文件是否被占用！" (错误)
} // namespace DetailBookMessages
