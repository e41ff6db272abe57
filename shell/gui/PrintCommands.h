#pragma once
// "打印计算书" and "导出PDF" of the File menu: the calculation book of modes 1 to 3, or the
// segment table of the detailed mode, as a printed document (BookDocument) through a
// print preview and the system's print dialog, or into a PDF file. The title block
// (project, designer, checker, reviewer) is asked the first time and kept in the settings
// file. Every message and dialog goes through Seam.
#include "calc/StormEngine.h"
#include "detail/DetailCalcData.h"
#include "detail/ProfileDrawing.h"
#include "detail/NetworkLayout.h"
#include "book/BookDocument.h"

#include <QString>

class DetailPanel;
class QWidget;

namespace PrintCommands {

// What the printer is handed by the main window: its inputs and choice, the catalogue
// connection with the user files (the book is calculated on a session of its own), the
// settings file of the title block and, in mode 4, the segment panel and its list.
struct PrintSource {
    QWidget *parent = nullptr;       // the owner of the dialogs and messages
    CalcRequest request;             // the main window's inputs as they stand
    int formulaEntry = -1;           // the selected entry of its formula list
    SessionSource session;
    QString settingsFile;
    DetailPanel *detailPanel = nullptr;   // mode 4: stale check, grid texts, book heading
    const DetailCalcList *detail = nullptr; // mode 4: the segments (none or empty: nothing to print)
};

// The title block from the settings file, asking for it first when it was never given
// (or always, with `force`: "计算书标题栏..."). False when the user cancels the dialog.
bool AskTitleBlock(QWidget *parent, const QString &settingsFile, bool force, BookDocument::TitleBlock *title);

// The book of the source's inputs and choice (modes 1 to 3), calculated on a session of
// its own over the shared connection with the columns laid out for print, the rule checks
// included. Throws StormError with the message the window would show.
BookDocument::Book BookOfSource(const PrintSource &source, const BookDocument::TitleBlock &title);

// Whether the system has a printer, and the notice when it has none.
bool HasPrinter();
QString NoPrinterText();

// Prints after a print preview (whose print button goes through the system's print
// dialog); without a printer the notice is shown and nothing is printed. True when the
// document went to the printer.
bool PrintBook(QWidget *parent, const BookDocument::Book &book);
bool PrintTable(QWidget *parent, const BookDocument::TablePrint &table);

// The print preview itself ("打印预览", objectName "PrintPreview", shown through the seam):
// whether the document was printed from it, and how many pages it showed.
struct Preview {
    bool printed = false;
    int pages = 0;
};
Preview PreviewBook(QWidget *parent, const BookDocument::Book &book);
Preview PreviewTable(QWidget *parent, const BookDocument::TablePrint &table);

// The profile drawing of a chain (纵断面图) on one landscape A4 page, scaled to fit.
bool PrintProfile(QWidget *parent, const ProfileGeometry &geometry);
// Prints the network plan (the sheet scaled to the page, landscape); false when cancelled.
bool PrintNetworkPlan(QWidget *parent, const NetworkPlanSheet &sheet);
Preview PreviewProfile(QWidget *parent, const ProfileGeometry &geometry);

// Asks for a PDF file name (proposed name given) and writes the document there; a failure
// is reported as "出错：…". Returns the file written, empty when none was.
QString ExportBookPdf(QWidget *parent, const BookDocument::Book &book, const QString &proposedName);
QString ExportTablePdf(QWidget *parent, const BookDocument::TablePrint &table, const QString &proposedName);

// The menu commands of the main window. In modes 1 to 3 they print or export the book; in
// mode 4 the segment table `source.detail` (the window's DetailCalcList; none or empty: the
// notice "没有计算结果可以输出！").
void PrintCalcBookClick(const PrintSource &source);
QString ExportPdfClick(const PrintSource &source);
// "计算书标题栏...": asks for the title block again.
void EditTitleBlockClick(QWidget *parent, const QString &settingsFile);

} // namespace PrintCommands
