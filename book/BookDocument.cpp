/*
 * Turns a calculation into a printable book and a detail segment list into a printable table, and
 * paints either one onto a paged device or into a PDF file. bookOfCalculation runs CalcBook and
 * gathers heading, subject lines, formula captions and text into a Book; tableOfDetail fills a
 * TablePrint through the detail grid helpers. render and renderTable first lay everything out
 * without a painter to count the pages, then paint each page with its frame, adding the title
 * block on page one only. Layout units are tenths of a point, and writePdfFile builds the PDF in
 * memory before committing it through AtomicFile.
 */
#include "book/BookDocument.h"

#include "detail/CalcBook.h"
#include "book/BookFont.h"
#include "book/FormulaPicture.h"
#include "book/OptionsFile.h"
#include "book/PdfText.h"
#include "common/AtomicFile.h"
#include "common/StormError.h"

#include <QBuffer>
#include <QDate>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <vector>

namespace BookDocument {

using PdfText::drawTextAt;
using PdfText::drawTextIn;
using PdfText::runsWidth;

// --- the title block -------------------------------------------------------------------------

QString settingsSection()
{
    return QStringLiteral("BOOK");
}

QString today()
{
    // Zero-padded year, month and day separated by slashes.
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

bool hasTitleBlock(const QString &settingsFile)
{
    return OptionsFile(settingsFile).hasTitleBlock();
}

TitleBlock loadTitleBlock(const QString &settingsFile)
{
    return OptionsFile(settingsFile).titleBlock();
}

void saveTitleBlock(const QString &settingsFile, const TitleBlock &title)
{
    OptionsFile file(settingsFile);
    file.setTitleBlock(title);
    file.save();
}

// --- fonts -----------------------------------------------------------------------------------

QFont monospaceFont(int pixelSize)
{
    // The family is chosen once per process: the first candidate installed (compared without
    // regard to case), or else the system's fixed font, so fonts installed later are not seen.
    static const QString family = [] {
        const QStringList candidates = {QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Sarasa Mono SC"),
                                        QStringLiteral("NSimSun"), QStringLiteral("新宋体"), QStringLiteral("SimSun"),
                                        QStringLiteral("宋体")};
        const QStringList families = QFontDatabase::families();
        for (const QString &c : candidates) {
            if (families.contains(c, Qt::CaseInsensitive))
                return c;
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    QFont f(family);
    // The monospace hint lets Qt substitute another fixed-width face when the family cannot be
    // matched.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

std::function<int(const QString &)> monospaceMeasure()
{
    return [](const QString &text) {
        // Without a QGuiApplication no font metrics are available, so widths are estimated as 6
        // per ASCII character and 12 per other character: "ab雨" gives 6 + 6 + 12 = 24.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            int w = 0;
            for (const QChar c : text)
                w += c.unicode() < 0x80 ? 6 : 12;
            return w;
        }
        static const QFontMetricsF metrics(monospaceFont(120));
        static const qreal cell = metrics.horizontalAdvance(QLatin1Char('0'));
        // The advance is counted in widths of '0' and multiplied by 6, so a digit measures 6 on
        // either path: text as wide as three zeros gives 18. The metrics are built once, at 120
        // px.
        return static_cast<int>(std::lround(metrics.horizontalAdvance(text) / cell * 6.0));
    };
}

// --- the book --------------------------------------------------------------------------------

QString modeName(int mode)
{
    switch (mode) {
    case 1: return QStringLiteral("屋面单斗重力流");
    case 2: return QStringLiteral("屋面多斗重力流");
    case 3: return QStringLiteral("室外估算");
    case 4: return QStringLiteral("室外详算");
    default: return {};
    }
}

Book bookOfCalculation(StormEngine &engine, const CalcRequest &request, bool withChecks, const TitleBlock &title)
{
    // Only modes 1 to 3 have a book; mode 4 and any other value throw with a message that points
    // to the calculation table.
    if (request.mode < 1 || request.mode > 3)
        throw StormError(QStringLiteral("室外详算没有计算书，请打印计算表"));
    // The measure is installed before calculate runs, so the calculation never sees a measure left
    // over from an earlier one.
    engine.setTextWidth(monospaceMeasure());
    const CalcOutcome o = CalcBook::calculate(engine, request, withChecks);
    // Every status except Ok becomes a StormError: InputError carries the balloon text and the
    // others carry the message, so the caller gets a single exception type.
    switch (o.status) {
    case CalcOutcome::Status::InputError: throw StormError(o.balloon);
    case CalcOutcome::Status::Refused: throw StormError(o.message);
    case CalcOutcome::Status::Error: throw StormError(o.message);
    case CalcOutcome::Status::Stopped: throw StormError(QStringLiteral("没有计算结果，无法输出计算书"));
    case CalcOutcome::Status::Ok: break;
    }
    // An Ok outcome whose book is blank still throws, with the panel caption when there is one.
    if (o.book.trimmed().isEmpty())
        throw StormError(o.panelCaption.isEmpty() ? QStringLiteral("没有计算结果，无法输出计算书") : o.panelCaption);

    Book book;
    book.title = title;
    book.heading = QStringLiteral("雨水计算书（%1）").arg(modeName(request.mode));
    book.subject << QStringLiteral("地区：%1-%2").arg(request.province, request.city);
    const int selected = engine.selectedEntry();
    // A selected index of -1, or one past the list, adds no formula line.
    if (selected >= 0 && selected < engine.formulaEntries().size())
        book.subject << QStringLiteral("公式：") + engine.formulaEntries().at(selected).text;
    // The formula is drawn only when its parts are visible and the captions are valid; with
    // visible parts but invalid captions, the formula caption is empty too, so drawFormula takes
    // no height.
    book.hasFormula = o.panelPartsVisible && o.captionsValid;
    book.captions = o.captions;
    book.formulaCaption = o.panelPartsVisible ? QString() : o.panelCaption;
    // The checks follow the book text directly, with no separator added.
    book.text = o.book + o.checks;
    return book;
}

// --- painting --------------------------------------------------------------------------------

namespace {

// With 72 points per inch, 720 units make 10 units per point; areaOf and scaleToUnits both depend
// on this.
constexpr double kUnitsPerInch = 720.0; // tenths of a point

QFont uiFont(int pixels, bool bold = false)
{
    QFont f = BookFont::mainWindowFont();
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The printable area in layout units, its origin where the device puts the painter's.
QSizeF areaOf(QPagedPaintDevice &device)
{
    // For portrait A4 with 20 and 15 mm side margins, the width is 175 mm ≈ 496.1 pt, so about
    // 4961 units.
    const QRectF r = device.pageLayout().paintRect(QPageLayout::Point);
    return r.size() * 10.0;
}

void scaleToUnits(QPainter &p, QPagedPaintDevice &device)
{
    // The PDF writer is set to 720 dpi, so there the scale is 1 and a unit is one device pixel.
    p.scale(device.logicalDpiX() / kUnitsPerInch, device.logicalDpiY() / kUnitsPerInch);
}

// Header (project at the left, heading at the right, a rule) and footer (page numbers).
struct Frame {
    double headerBottom = 0;
    double footerTop = 0;
};

Frame frameOf(const QSizeF &area)
{
    const QFontMetricsF fm(uiFont(75));
    Frame f;
    // The header text height plus 60 leaves room below the rule, which is drawn 20 below the text
    // with a 5-unit pen.
    f.headerBottom = fm.height() + 60;
    // The body stops above the footer band; render and renderTable break pages 40 units above
    // footerTop.
    f.footerTop = area.height() - fm.height() - 40;
    return f;
}

void drawFrame(QPainter &p, const QSizeF &area, const TitleBlock &title, const QString &heading, int page,
               int pages)
{
    const QFont font = uiFont(75);
    const QFontMetricsF fm(font);
    p.setPen(Qt::black);
    const QRectF top(0, 0, area.width(), fm.height());
    drawTextIn(p, top, Qt::AlignLeft, title.project, font);
    drawTextIn(p, top, Qt::AlignRight, heading, font);
    p.setPen(QPen(Qt::black, 5));
    p.drawLine(QPointF(0, fm.height() + 20), QPointF(area.width(), fm.height() + 20));
    p.setPen(Qt::black);
    const QRectF bottom(0, area.height() - fm.height(), area.width(), fm.height());
    drawTextIn(p, bottom, Qt::AlignHCenter, QStringLiteral("第 %1 页  共 %2 页").arg(page).arg(pages), font);
}

// The first page's heading and title grid; returns the height used.
double drawTitleBlock(QPainter *p, double top, double width, const QString &heading, const TitleBlock &title,
                      const QStringList &subject)
{
    const QFont big = uiFont(160, true);
    const QFont normal = uiFont(100);
    const QFontMetricsF fb(big);
    const QFontMetricsF fn(normal);
    double y = top;
    // With a null painter nothing is drawn and only the height is computed, so layout and painting
    // share one code path and agree on positions.
    if (p)
        drawTextIn(*p, QRectF(0, y, width, fb.height()), Qt::AlignHCenter, heading, big);
    y += fb.height() + 80;

    const double rowH = fn.height() * 1.7;
    // The label column is the width of 工程名称 plus 160, which leaves the 80-unit inset of cell on
    // each side.
    const double labelW = fn.horizontalAdvance(QStringLiteral("工程名称")) + 160;
    // The second row: 设计人, 校对, 审核 and 日期 side by side, each a label and its entry.
    const double quarter = width / 4;
    const double smallLabelW = fn.horizontalAdvance(QStringLiteral("设计人")) + 160;
    if (p) {
        p->setPen(QPen(Qt::black, 5));
        p->drawRect(QRectF(0, y, width, 2 * rowH));
        p->drawLine(QPointF(0, y + rowH), QPointF(width, y + rowH));
        p->drawLine(QPointF(labelW, y), QPointF(labelW, y + rowH));
        for (int k = 0; k < 4; ++k) {
            if (k > 0)
                p->drawLine(QPointF(k * quarter, y + rowH), QPointF(k * quarter, y + 2 * rowH));
            p->drawLine(QPointF(k * quarter + smallLabelW, y + rowH), QPointF(k * quarter + smallLabelW, y + 2 * rowH));
        }
        p->setPen(Qt::black);
        const auto cell = [&](double x, double w, double yy, const QString &text, Qt::Alignment a) {
            drawTextIn(*p, QRectF(x + 80, yy, w - 160, rowH), a, text, normal);
        };
        cell(0, labelW, y, QStringLiteral("工程名称"), Qt::AlignHCenter);
        cell(labelW, width - labelW, y, title.project, Qt::AlignLeft);
        const std::pair<const char16_t *, QString> people[] = {
            {u"设计人", title.designer}, {u"校对", title.checker}, {u"审核", title.reviewer}, {u"日期", title.date}};
        for (int k = 0; k < 4; ++k) {
            cell(k * quarter, smallLabelW, y + rowH, QString::fromUtf16(people[k].first), Qt::AlignHCenter);
            cell(k * quarter + smallLabelW, quarter - smallLabelW, y + rowH, people[k].second, Qt::AlignLeft);
        }
    }
    y += 2 * rowH + 80;
    for (const QString &line : subject) {
        if (p)
            drawTextIn(*p, QRectF(0, y, width, fn.height()), Qt::AlignLeft, line, normal);
        y += fn.lineSpacing();
    }
    // The returned height includes a 60-unit gap below the last subject line.
    return y - top + 60;
}

// The typeset formula as the formula picture lays it out, drawn as text, scaled from the
// picture's 96-dpi pixels so that it fits the width. Returns the height used.
double drawFormula(QPainter *p, double top, double width, const Book &book)
{
    if (book.hasFormula) {
        const FormulaPicture::Layout l = FormulaPicture::layoutPicture(FormulaPicture::measure(book.captions));
        // A 96-dpi pixel is 720 / 96 = 7.5 units; a 400 px picture in a 2500-unit width would need
        // 3000, so the scale drops to 2500 / 400 = 6.25.
        double scale = kUnitsPerInch / 96.0;
        if (l.size.width() * scale > width)
            scale = width / l.size.width();
        if (p) {
            p->save();
            // The picture is centred across the width at its scaled size.
            p->translate((width - l.size.width() * scale) / 2, top);
            p->scale(scale, scale);
            const QFont large = FormulaPicture::pictureFont(FormulaPicture::kLargePixels);
            const QFont small = FormulaPicture::pictureFont(FormulaPicture::kSmallPixels);
            const auto text = [&](const QString &s, const QFont &f, QPoint at) {
                // Layout positions are top-left corners, while drawTextAt takes a baseline, so the
                // font's ascent is added.
                drawTextAt(*p, QPointF(at.x(), at.y() + QFontMetricsF(f).ascent()), s, f);
            };
            p->setPen(Qt::black);
            text(FormulaPicture::leftText(book.captions), large, l.left);
            text(book.captions.numerator, large, l.top);
            text(book.captions.denominator, large, l.bottom1);
            text(book.captions.exponent, small, l.bottom2);
            text(FormulaPicture::rightText(book.captions), large, l.right);
            // The fraction bar is drawn only when its length is positive.
            if (l.barX2 > l.barX1)
                p->fillRect(QRectF(l.barX1, l.barY - 1, l.barX2 - l.barX1, 2), Qt::black);
            p->restore();
        }
        return l.size.height() * scale + 100;
    }
    // Without a formula and with a blank caption, the formula part takes no height.
    if (book.formulaCaption.trimmed().isEmpty())
        return 0;
    const QFont f = uiFont(140);
    const QFontMetricsF fm(f);
    if (p)
        drawTextIn(*p, QRectF(0, top, width, fm.height()), Qt::AlignHCenter, book.formulaCaption, f);
    return fm.height() + 100;
}

// A line cut into pieces no wider than the width; continuations keep the line's indent.
QStringList wrapLine(const QString &line, double width, const QFontMetricsF &fm)
{
    QStringList out;
    QString rest = line;
    qsizetype indent = 0;
    // Leading spaces are counted so that continuation pieces are indented to match, capped at 8
    // spaces.
    while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
        ++indent;
    const QString lead(std::min<qsizetype>(indent, 8), QLatin1Char(' '));
    bool first = true;
    while (true) {
        const QString candidate = first ? rest : lead + rest;
        // A piece is emitted whole once it fits, or once only one character is left, so a single
        // character wider than the width still goes out and the loop ends.
        if (fm.horizontalAdvance(candidate) <= width || rest.size() <= 1) {
            out << candidate;
            break;
        }
        qsizetype n = candidate.size() - 1;
        // The cut shrinks one character at a time but never below one character, so each pass
        // moves forward.
        while (n > 1 && fm.horizontalAdvance(candidate.left(n)) > width)
            --n;
        // A cut that would land on the low half of a surrogate pair moves back one, keeping the
        // pair together on the next piece.
        if (n < candidate.size() && candidate.at(n).isLowSurrogate())
            --n;
        out << candidate.left(n);
        rest = candidate.mid(n);
        first = false;
    }
    return out;
}

// A body line already placed: its page from 0, the top y of the line on that page, and its text.
struct PlacedLine {
    int page = 0;
    double y = 0;
    QString text;
};

QPageLayout portraitA4()
{
    // A left margin of 20 mm, and 15 mm on the other sides.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 15),
                       QPageLayout::Millimeter);
}

// Writes a PDF through a painter callback, replacing the file only when it is complete.
void writePdfFile(const QString &fileName, const QPageLayout &layout, const QString &title,
                  const std::function<void(QPagedPaintDevice &)> &paint)
{
    // The whole PDF is built in memory, so an exception while painting leaves any existing file
    // untouched.
    QByteArray bytes;
    {
        // The buffer and the writer go out of scope before fixPdfText reads the bytes.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // 720 dpi equals kUnitsPerInch, so layout units map one to one onto device units.
        writer.setResolution(static_cast<int>(kUnitsPerInch));
        writer.setPageLayout(layout);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("stormcalc " STORM_VERSION_TEXT));
        paint(writer);
    }
    PdfText::fixPdfText(bytes);
    AtomicFile file(fileName);
    // The target is replaced only when commit succeeds; a failure to open, a short write or a
    // failed commit throws with the file's error text.
    if (!file.open())
        throw StormError(QStringLiteral("无法创建文件 \"%1\"。%2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw StormError(QStringLiteral("无法写入文件 \"%1\"。%2").arg(fileName, file.errorString()));
}

} // namespace

int render(const Book &book, QPagedPaintDevice &device)
{
    const QSizeF area = areaOf(device);
    const Frame frame = frameOf(area);
    const QFont mono = monospaceFont(100);
    const QFontMetricsF fm(mono);
    const double lineH = fm.lineSpacing();

    // Layout first, so that every footer knows the number of pages.
    const double firstTop = frame.headerBottom
                            + drawTitleBlock(nullptr, frame.headerBottom, area.width(), book.heading, book.title,
                                             book.subject);
    const double bodyTop = firstTop + drawFormula(nullptr, firstTop, area.width(), book);
    // CRLF is turned into LF before splitting, and trailing blank lines are dropped so they cannot
    // start an empty last page.
    QStringList lines = QString(book.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    std::vector<PlacedLine> placed;
    int page = 0;
    double y = bodyTop;
    for (const QString &line : std::as_const(lines)) {
        for (const QString &piece : wrapLine(line, area.width(), fm)) {
            // A line that would reach 40 units above the footer starts a new page at headerBottom,
            // since later pages carry no title block or formula.
            if (y + lineH > frame.footerTop - 40) {
                ++page;
                y = frame.headerBottom;
            }
            placed.push_back({page, y, piece});
            y += lineH;
        }
    }
    // The last page index plus one; an empty text still gives one page with the title block.
    const int pages = page + 1;

    QPainter p;
    if (!p.begin(&device))
        throw StormError(QStringLiteral("无法开始打印"));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    std::size_t next = 0;
    // placed was filled in page order, so a single cursor walks it across all pages.
    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0)
            device.newPage();
        // The transform is reset on every page so the unit scale is applied once and never
        // compounds.
        p.resetTransform();
        scaleToUnits(p, device);
        drawFrame(p, area, book.title, book.heading, pg + 1, pages);
        if (pg == 0) {
            drawTitleBlock(&p, frame.headerBottom, area.width(), book.heading, book.title, book.subject);
            drawFormula(&p, firstTop, area.width(), book);
        }
        p.setPen(Qt::black);
        for (; next < placed.size() && placed[next].page == pg; ++next)
            drawTextAt(p, QPointF(0, placed[next].y + fm.ascent()), placed[next].text, mono);
    }
    p.end();
    return pages;
}

void writePdf(const Book &book, const QString &fileName)
{
    writePdfFile(fileName, portraitA4(), book.heading, [&book](QPagedPaintDevice &d) { render(book, d); });
}

// --- the segment table -----------------------------------------------------------------------

TablePrint tableOfDetail(const DetailCalcList &list, bool calcByInner, const TitleBlock &title,
                         const QString &province, const QString &city)
{
    TablePrint t;
    t.title = title;
    t.heading = QStringLiteral("雨水管渠计算表（室外详算）");
    // The area line is added only when the province or the city is given.
    if (!province.isEmpty() || !city.isEmpty())
        t.subject << QStringLiteral("地区：%1-%2").arg(province, city);
    // The print lays the columns out in its own fonts and reads only which columns are
    // hidden, so the grid's widths are measured with the fixed estimate.
    RefreshStringGridHeader(t.grid, true, HasBranchArea(list), BookText::fixedEstimate());
    if (!list.isEmpty())
        RefreshDetailRows(t.grid, list, 1, static_cast<int>(list.size()), calcByInner, BookText::fixedEstimate());
    t.totals = DetailTotals::lengthLabel() + DetailTotals::lengthText(DetailTotals::totalLength(list))
               + DetailTotals::lengthUnit() + QStringLiteral("    ") + DetailTotals::areaLabel()
               + DetailTotals::areaText(DetailTotals::totalArea(list)) + DetailTotals::areaUnit();
    t.highlights = RuleChecks::detailCellFindings(list);
    return t;
}

QStringList detailStormSubject(const QString &formulaLine, const QString &returnPeriodLine, const QString &t1,
                               const QString &materials)
{
    QStringList lines;
    if (!formulaLine.trimmed().isEmpty())
        lines << QStringLiteral("暴雨强度公式：") + formulaLine.trimmed();
    if (!returnPeriodLine.trimmed().isEmpty())
        lines << returnPeriodLine.trimmed();
    if (!t1.trimmed().isEmpty())
        lines << QStringLiteral("地面集水时间t1(分钟)：t1=%1").arg(t1.trimmed());
    if (!materials.trimmed().isEmpty())
        lines << QStringLiteral("管材：") + materials.trimmed();
    return lines;
}

int renderTable(const TablePrint &table, QPagedPaintDevice &device)
{
    const QSizeF area = areaOf(device);
    const Frame frame = frameOf(area);
    const DetailGridTexts &grid = table.grid;
    // The column count is taken from the first grid row; an empty grid has no columns.
    const int columnCount = grid.rows.isEmpty() ? 0 : static_cast<int>(grid.rows.first().size());
    QList<int> columns;
    for (int c = 0; c < columnCount; ++c) {
        // A column is hidden when its width is negative; past the end of the widths list only
        // column 8 is hidden.
        const bool hidden = c < grid.widths.size() ? grid.widths.at(c) < 0 : c == 8;
        if (!hidden)
            columns << c;
    }

    // The largest font whose columns fit the width, down to 5 points; below that the
    // columns are narrowed and the texts wrap.
    const double pad = 25;
    QFont font;
    QList<double> widths;
    double total = 0;
    // Fonts are tried from 80 down to 50 units (8 to 5 points), keeping the first one whose total
    // width fits; when none fits, the 50-unit widths are kept.
    for (int px = 80; px >= 50; px -= 5) {
        font = uiFont(px);
        const QFontMetricsF fm(font);
        widths.clear();
        total = 0;
        for (const int c : std::as_const(columns)) {
            double w = fm.horizontalAdvance(QStringLiteral("000"));
            for (qsizetype r = 1; r < grid.rows.size(); ++r)
                w = std::max(w, runsWidth(grid.cell(static_cast<int>(r), c), font));
            // Headings may take two lines.
            w = std::max(w, fm.horizontalAdvance(grid.cell(0, c)) / 2 + fm.averageCharWidth());
            widths << w + 2 * pad;
            total += w + 2 * pad;
        }
        if (total <= area.width())
            break;
    }
    // The columns fill the width: narrowed when the smallest font is still too wide,
    // widened in proportion otherwise.
    if (total > 0) {
        // Every width is scaled by the same factor: a total of 2000 in a 2500-unit area grows each
        // column by 1.25, and a total of 3000 shrinks it by 2500 / 3000.
        for (double &w : widths)
            w *= area.width() / total;
        total = area.width();
    }
    const QFontMetricsF fm(font);
    const int flags = int(Qt::AlignCenter) | int(Qt::TextWordWrap);
    double headerH = fm.height();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // The heading row is as tall as the tallest heading, word-wrapped at the final column
        // width.
        const QRectF r = fm.boundingRect(QRectF(0, 0, widths.at(i) - 2 * pad, 1e6), flags, grid.cell(0, columns.at(i)));
        headerH = std::max(headerH, r.height());
    }
    headerH += 2 * pad;
    const double rowH = fm.height() + 2 * pad;
    // Whenever any column exists, total equals the area width, so left is 0.
    const double left = (area.width() - total) / 2;

    QHash<quint64, QString> marked;
    for (const RuleChecks::CellFinding &h : table.highlights)
        marked.insert((quint64(h.row) << 32) | quint32(h.column), h.toolTip);

    // Layout: rows per page, then the totals and the rule-check lines.
    const double firstTop = frame.headerBottom
                            + drawTitleBlock(nullptr, frame.headerBottom, area.width(), table.heading, table.title,
                                             table.subject);
    const double bottom = frame.footerTop - 40;
    struct Slot {
        int page;
        double y;
        int row;       // grid row; 0 = heading row; -1 = a text line
        QString text;
    };
    std::vector<Slot> items;
    int page = 0;
    double y = firstTop;
    // The heading row opens the first page and is repeated at the top of every later page.
    items.push_back({0, y, 0, {}});
    y += headerH;
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (y + rowH > bottom) {
            ++page;
            y = frame.headerBottom;
            items.push_back({page, y, 0, {}});
            y += headerH;
        }
        items.push_back({page, y, r, {}});
        y += rowH;
    }
    // A blank line and the totals come first, then the notes and the rule findings, each under its
    // bracketed title with lines indented by two spaces.
    QStringList after{QString(), table.totals};
    if (!table.notes.isEmpty()) {
        after << QString() << QStringLiteral("[计算说明]");
        for (const QString &line : table.notes)
            after << QStringLiteral("  ") + line;
    }
    if (!table.highlights.isEmpty()) {
        after << QString() << QStringLiteral("[规范校核]");
        for (const RuleChecks::CellFinding &h : table.highlights) {
            for (const QString &line : h.toolTip.split(QLatin1Char('\n')))
                after << QStringLiteral("  ") + line;
        }
    }
    // The text below the table uses at least 70 units, even when the table font had to drop to 50.
    const QFont textFont = uiFont(std::max(font.pixelSize(), 70));
    const QFontMetricsF ft(textFont);
    for (const QString &line : std::as_const(after)) {
        for (const QString &piece : wrapLine(line, area.width() - 2 * left, ft)) {
            if (y + ft.lineSpacing() > bottom) {
                ++page;
                y = frame.headerBottom;
            }
            items.push_back({page, y, -1, piece});
            y += ft.lineSpacing();
        }
    }
    const int pages = page + 1;

    QPainter p;
    if (!p.begin(&device))
        throw StormError(QStringLiteral("无法开始打印"));
    p.setRenderHint(QPainter::TextAntialiasing);
    std::size_t next = 0;
    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0)
            device.newPage();
        p.resetTransform();
        scaleToUnits(p, device);
        drawFrame(p, area, table.title, table.heading, pg + 1, pages);
        if (pg == 0)
            drawTitleBlock(&p, frame.headerBottom, area.width(), table.heading, table.title, table.subject);
        for (; next < items.size() && items[next].page == pg; ++next) {
            const Slot &s = items[next];
            if (s.row < 0) {
                p.setPen(Qt::black);
                drawTextAt(p, QPointF(left, s.y + ft.ascent()), s.text, textFont);
                continue;
            }
            const double h = s.row == 0 ? headerH : rowH;
            double x = left;
            p.setFont(font);
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QRectF cell(x, s.y, widths.at(i), h);
                const int c = columns.at(i);
                // Heading cells are filled grey and cells with a rule finding light red, before
                // the border is drawn.
                if (s.row == 0)
                    p.fillRect(cell, QColor(0xEE, 0xEE, 0xEE));
                else if (marked.contains((quint64(s.row) << 32) | quint32(c)))
                    p.fillRect(cell, QColor(0xFF, 0xC8, 0xC8));
                p.setPen(QPen(Qt::black, 4));
                p.drawRect(cell);
                p.setPen(Qt::black);
                // Headings wrap with drawText's word-wrap flag, while body cells go through
                // drawTextIn as one centred line.
                if (s.row == 0) {
                    p.setFont(font);
                    p.drawText(cell.adjusted(pad, pad, -pad, -pad), flags, grid.cell(s.row, c));
                } else {
                    drawTextIn(p, cell.adjusted(pad, pad, -pad, -pad), Qt::AlignHCenter, grid.cell(s.row, c), font);
                }
                x += widths.at(i);
            }
        }
    }
    p.end();
    return pages;
}

void writeTablePdf(const TablePrint &table, const QString &fileName)
{
    // The table is printed on landscape A4 with 12 mm margins all round, giving the wide grid more
    // room than the portrait book.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                             QPageLayout::Millimeter);
    writePdfFile(fileName, layout, table.heading, [&table](QPagedPaintDevice &d) { renderTable(table, d); });
}

} // namespace BookDocument
