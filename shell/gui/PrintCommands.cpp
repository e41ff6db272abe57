/*
 * Carries out the print and PDF commands of the main window. runCommand first checks for a
 * printer, for segment results in mode 4 and that they are current, then asks for the title block.
 * It then builds either the segment table (mode 4) or the calculation book (other modes) and hands
 * it to printing or to PDF export. Printing always goes through previewThrough, whose paint
 * callback returns the page count. A StormError thrown while painting, writing or calculating is
 * caught and shown through Seam. The title block is read from the settings file, asked for when
 * absent or forced, and written back.
 */
#include "shell/gui/PrintCommands.h"

#include "common/StormError.h"
#include "book/BookFont.h"
#include "book/OptionsFile.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"
#include "detail/ExcelExport.h"
#include "detail/gui/DetailPanel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>

namespace PrintCommands {

namespace {

QString pdfFilter()
{
    return QStringLiteral("PDF文件 (*.pdf)");
}

QString withPdfExtension(const QString &name)
{
    // The suffix is compared case-insensitively, so "书.PDF" is kept as it is, while "书" becomes
    // "书.pdf" and "a.txt" becomes "a.txt.pdf".
    return QFileInfo(name).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
               ? name
               : name + QStringLiteral(".pdf");
}

QString noResultsText()
{
    return QStringLiteral("没有计算结果可以输出！");
}

QPageLayout layoutFor(QPageLayout::Orientation orientation)
{
    // A4 in millimetres. Portrait leaves 20 mm on the left (the QMarginsF order is left, top,
    // right, bottom) and 15 mm elsewhere; landscape leaves 12 mm all round.
    return QPageLayout(QPageSize(QPageSize::A4), orientation,
                       orientation == QPageLayout::Portrait ? QMarginsF(20, 15, 15, 15) : QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

// The print preview on a printer set to the layout: the pages as they will print, and the
// preview's print button, which goes through the system's print dialog.
Preview previewThrough(QWidget *parent, QPageLayout::Orientation orientation, const QString &title,
                       const std::function<int(QPrinter &)> &paint)
{
    Preview result;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutFor(orientation));
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    QString failure;
    // The preview emits paintRequested whenever it redraws and again when printing. Each call
    // overwrites the page count, and a failure from any call is kept because it is never cleared.
    // The references captured by the lambda stay valid because the dialog runs modally within this
    // function.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        try {
            result.pages = paint(*target);
        } catch (const StormError &e) {
            failure = e.message();
        }
    });
    // Printed means the dialog was accepted through its print button and no paint failed.
    result.printed = Seam::execDialog(&dialog) == QDialog::Accepted && failure.isEmpty();
    // The error is shown only after the preview has closed, so it does not appear over the dialog.
    if (!failure.isEmpty())
        Seam::error(parent, Messages::errorText(failure));
    return result;
}

// Printing: the preview first; without a printer the notice instead.
bool printThrough(QWidget *parent, QPageLayout::Orientation orientation, const QString &title,
                  const std::function<int(QPrinter &)> &paint)
{
    // Checked here as well as in runCommand, so direct calls to PrintBook, PrintTable,
    // PrintProfile or PrintNetworkPlan also give the notice instead of an empty preview.
    if (!HasPrinter()) {
        Seam::information(parent, NoPrinterText());
        return false;
    }
    return previewThrough(parent, orientation, title, paint).printed;
}

QString exportThrough(QWidget *parent, const QString &proposedName,
                      const std::function<void(const QString &)> &write)
{
    const QString chosen = Seam::getSaveFileName(parent, QStringLiteral("导出PDF"), proposedName, pdfFilter());
    // A cancelled or blank name writes nothing and returns an empty string, which callers read as
    // no export.
    if (chosen.trimmed().isEmpty())
        return {};
    const QString fileName = withPdfExtension(chosen);
    try {
        write(fileName);
    } catch (const StormError &e) {
        Seam::error(parent, Messages::errorText(e));
        return {};
    }
    // The written file is opened with the system's handler for PDF.
    Seam::openUrl(QUrl::fromLocalFile(fileName));
    return fileName;
}

QString proposedBookName(const CalcRequest &r)
{
    // A province A and city B give "雨水计算书(A-B).pdf".
    return QStringLiteral("雨水计算书(%1-%2).pdf").arg(r.province, r.city);
}

QString proposedTableName(const CalcRequest &r)
{
    return QStringLiteral("雨水管渠计算表(%1-%2).pdf").arg(r.province, r.city);
}

} // namespace

bool AskTitleBlock(QWidget *parent, const QString &settingsFile, bool force, BookDocument::TitleBlock *title)
{
    OptionsFile options(settingsFile);
    BookDocument::TitleBlock t = options.titleBlock();
    // Without force, a block already stored is returned at once and no dialog appears.
    if (!force && options.hasTitleBlock()) {
        *title = t;
        return true;
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FormTitleBlock"));
    dialog.setWindowTitle(QStringLiteral("计算书标题栏"));
    auto *form = new QFormLayout(&dialog);
    // The edits start from the stored values, so changing one field keeps the others.
    auto *edtProject = new QLineEdit(t.project, &dialog);
    edtProject->setObjectName(QStringLiteral("edt_Project"));
    auto *edtDesigner = new QLineEdit(t.designer, &dialog);
    edtDesigner->setObjectName(QStringLiteral("edt_Designer"));
    auto *edtChecker = new QLineEdit(t.checker, &dialog);
    edtChecker->setObjectName(QStringLiteral("edt_Checker"));
    auto *edtReviewer = new QLineEdit(t.reviewer, &dialog);
    edtReviewer->setObjectName(QStringLiteral("edt_Reviewer"));
    auto *edtDate = new QLineEdit(t.date, &dialog);
    edtDate->setObjectName(QStringLiteral("edt_Date"));
    edtProject->setMinimumWidth(320);
    form->addRow(QStringLiteral("工程名称："), edtProject);
    form->addRow(QStringLiteral("设计人："), edtDesigner);
    form->addRow(QStringLiteral("校对："), edtChecker);
    form->addRow(QStringLiteral("审核："), edtReviewer);
    form->addRow(QStringLiteral("日期："), edtDate);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (Seam::execDialog(&dialog) != QDialog::Accepted)
        return false;
    t.project = edtProject->text().trimmed();
    t.designer = edtDesigner->text().trimmed();
    t.checker = edtChecker->text().trimmed();
    t.reviewer = edtReviewer->text().trimmed();
    // A blank date is replaced by today's date, so the book never prints an empty date.
    t.date = edtDate->text().trimmed().isEmpty() ? BookDocument::today() : edtDate->text().trimmed();
    try {
        // Read again: the file may have changed while the dialog was open.
        OptionsFile latest(settingsFile);
        latest.setTitleBlock(t);
        latest.save();
    } catch (const StormError &e) {
        // The book prints all the same; only remembering the answer failed.
        Seam::error(parent, Messages::errorText(e));
    }
    *title = t;
    return true;
}

BookDocument::Book BookOfSource(const PrintSource &source, const BookDocument::TitleBlock &title)
{
    const CalcRequest &request = source.request;
    // The book is calculated on a fresh engine session measured with the print font, so the
    // window's own engine and its state are left untouched.
    const std::unique_ptr<StormEngine> session = StormEngine::openSession(source.session, BookFont::measure());
    // The city is loaded with the window's formula entry, so the book uses the same formula the
    // window shows.
    session->loadCityEntry(request.province, request.city, request.showMainOnly, source.formulaEntry);
    return BookDocument::bookOfCalculation(*session, request, true, title);
}

bool HasPrinter()
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

QString NoPrinterText()
{
    return QStringLiteral("系统中没有安装打印机，无法打印。\n可以用“导出PDF”把计算书保存为PDF文件。");
}

bool PrintBook(QWidget *parent, const BookDocument::Book &book)
{
    // Books print portrait and segment tables landscape, each with the margins from layoutFor.
    return printThrough(parent, QPageLayout::Portrait, book.heading,
                        [&book](QPrinter &printer) { return BookDocument::render(book, printer); });
}

bool PrintTable(QWidget *parent, const BookDocument::TablePrint &table)
{
    return printThrough(parent, QPageLayout::Landscape, table.heading,
                        [&table](QPrinter &printer) { return BookDocument::renderTable(table, printer); });
}

Preview PreviewBook(QWidget *parent, const BookDocument::Book &book)
{
    return previewThrough(parent, QPageLayout::Portrait, book.heading,
                          [&book](QPrinter &printer) { return BookDocument::render(book, printer); });
}

Preview PreviewTable(QWidget *parent, const BookDocument::TablePrint &table)
{
    return previewThrough(parent, QPageLayout::Landscape, table.heading,
                          [&table](QPrinter &printer) { return BookDocument::renderTable(table, printer); });
}

namespace {

// The drawing scaled to the printable area, centred; one page.
int paintProfile(QPrinter &printer, const ProfileGeometry &geometry)
{
    QPainter painter(&printer);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSizeF sheet = geometry.page; // millimetres
    // The smaller ratio makes the whole sheet fit. For example, a 3000×2000 px area and a 297×210
    // mm sheet give 10.10 and 9.52, so the scale is 9.52. The height is filled and about 86 px is
    // left on each side.
    const double scale = std::min(page.width() / sheet.width(), page.height() / sheet.height());
    // The translation comes before the scale, so the centring offsets are in device pixels and not
    // sheet millimetres.
    painter.translate((page.width() - sheet.width() * scale) / 2, (page.height() - sheet.height() * scale) / 2);
    painter.scale(scale, scale);
    PaintProfile(painter, geometry, BookFont::mainWindowFont());
    return 1;
}

} // namespace

bool PrintProfile(QWidget *parent, const ProfileGeometry &geometry)
{
    return printThrough(parent, QPageLayout::Landscape, QStringLiteral("纵断面图"),
                        [&geometry](QPrinter &printer) { return paintProfile(printer, geometry); });
}

bool PrintNetworkPlan(QWidget *parent, const NetworkPlanSheet &sheet)
{
    // Uses the same fit-and-centre scaling as paintProfile, applied to the plan sheet's page size.
    return printThrough(parent, QPageLayout::Landscape, sheet.title, [&sheet](QPrinter &printer) {
        QPainter painter(&printer);
        const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
        const double scale = std::min(page.width() / sheet.page.width(), page.height() / sheet.page.height());
        painter.translate((page.width() - sheet.page.width() * scale) / 2, (page.height() - sheet.page.height() * scale) / 2);
        painter.scale(scale, scale);
        PaintNetworkPlan(painter, sheet, BookFont::mainWindowFont());
        return 1;
    });
}

Preview PreviewProfile(QWidget *parent, const ProfileGeometry &geometry)
{
    return previewThrough(parent, QPageLayout::Landscape, QStringLiteral("纵断面图"),
                          [&geometry](QPrinter &printer) { return paintProfile(printer, geometry); });
}

QString ExportBookPdf(QWidget *parent, const BookDocument::Book &book, const QString &proposedName)
{
    return exportThrough(parent, proposedName,
                         [&book](const QString &fileName) { BookDocument::writePdf(book, fileName); });
}

QString ExportTablePdf(QWidget *parent, const BookDocument::TablePrint &table, const QString &proposedName)
{
    return exportThrough(parent, proposedName,
                         [&table](const QString &fileName) { BookDocument::writeTablePdf(table, fileName); });
}

namespace {

enum class Target { Printer, Pdf };

QString runCommand(const PrintSource &source, Target target)
{
    QWidget *const window = source.parent;
    const DetailCalcList *const detail = source.detail;
    const CalcRequest &request = source.request;
    // Without a printer nothing else is checked or asked.
    if (target == Target::Printer && !HasPrinter()) {
        // Said before the title block is asked, so nobody fills in a form for nothing.
        Seam::information(window, NoPrinterText());
        return {};
    }
    // Mode 4 without a list, or with an empty one, has nothing to output.
    if (request.mode == 4 && (!detail || detail->isEmpty())) {
        Seam::information(window, noResultsText());
        return {};
    }
    // Stale results are recalculated first, or nothing is printed.
    if (request.mode == 4 && (!source.detailPanel || !source.detailPanel->ensureCurrentResults()))
        return {};
    BookDocument::TitleBlock title;
    if (!AskTitleBlock(window, source.settingsFile, false, &title))
        return {};
    if (request.mode == 4) {
        // The table takes the segment list, the 按内径计算 state and the place from the request.
        BookDocument::TablePrint table = BookDocument::tableOfDetail(
            *detail, request.byInner, title, request.province, request.city);
        // The storm data the segments were calculated with, as the workbook's heading gives
        // them: the main window's P and material are only what new segments start with.
        DetailBookPlan plan = PlanDetailBook(source.detailPanel->gridTexts(),
                                             source.detailPanel->bookHeading(), *detail);
        // A table not yet calculated still names the P and materials of its segments.
        plan.segments = *detail;
        // The table's subject gets the formula, return period, storm time and materials line built
        // from the plan.
        table.subject << BookDocument::detailStormSubject(DetailBookFormulaLine(plan), DetailBookReturnPeriodLine(plan),
                                                          request.stormTime, DetailBookMaterials(plan));
        table.notes = DetailBookNotes(plan);
        // On success the printer path returns the marker "printer" and the PDF path returns the
        // file written. In either case, empty means nothing was output.
        if (target == Target::Printer)
            return PrintTable(window, table) ? QStringLiteral("printer") : QString();
        return ExportTablePdf(window, table, proposedTableName(request));
    }
    BookDocument::Book book;
    try {
        // The book is calculated only after the title block is answered, so a failed calculation
        // still follows the dialog.
        book = BookOfSource(source, title);
    } catch (const StormError &e) {
        // The calculation's own messages already begin with "出错：".
        Seam::error(window, Messages::errorTextOnce(e.message()));
        return {};
    }
    if (target == Target::Printer)
        return PrintBook(window, book) ? QStringLiteral("printer") : QString();
    return ExportBookPdf(window, book, proposedBookName(request));
}

} // namespace

void PrintCalcBookClick(const PrintSource &source)
{
    // The outcome is not needed here, since every message has already been shown inside
    // runCommand.
    runCommand(source, Target::Printer);
}

QString ExportPdfClick(const PrintSource &source)
{
    return runCommand(source, Target::Pdf);
}

void EditTitleBlockClick(QWidget *parent, const QString &settingsFile)
{
    BookDocument::TitleBlock title;
    // force reopens the dialog even when a block is stored. AskTitleBlock saves the answer itself,
    // so the returned title is not used here.
    AskTitleBlock(parent, settingsFile, true, &title);
}

} // namespace PrintCommands
