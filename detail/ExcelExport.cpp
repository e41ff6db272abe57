/*
 * Builds the xlsx calculation book from a zipped template stored as a Qt resource. PlanDetailBook
 * copies twenty grid columns per row. With the segments it also reorders a network into its
 * calculation order. SetDetailBookFindings, SetDetailBookModelCheck and SetDetailBookLevels then
 * attach results in that same row order; the first two do nothing unless the plan already holds
 * matching segments, so they run after PlanDetailBook. BuildDetailBook fills the template's shared
 * strings and sheet with one row per segment, grows the sheet's range and print area, and adds a
 * review sheet built by reviewSheet and addReviewSheet. WriteDetailBook does all of this and
 * writes the bytes.
 */
#include "detail/ExcelExport.h"
#include "detail/DetailNetwork.h"

#include "detail/DetailLevelColumns.h"

#include "detail/DetailFindings.h"
#include "common/ZipArchive.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Parts looked up by name in the template zip. findEntry throws a StormError naming any of them
// that is missing.
const QString kSharedStrings = QStringLiteral("xl/sharedStrings.xml");
// The Row_ parts are patterns. One copy per segment replaces the placeholder in the part named
// without the prefix, and both are handed to ZipArchive::rewrite apart from the changed parts.
const QString kRowSharedStrings = QStringLiteral("xl/Row_sharedStrings.xml");
const QString kSheet = QStringLiteral("xl/worksheets/sheet1.xml");
const QString kRowSheet = QStringLiteral("xl/worksheets/Row_sheet1.xml");
const QString kWorkbook = QStringLiteral("xl/workbook.xml");
const QString kWorkbookRels = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString kContentTypes = QStringLiteral("[Content_Types].xml");
const QString kAppProperties = QStringLiteral("docProps/app.xml");

// The grid columns copied into the book, in the order of the row texts.
constexpr int kExportedColumns[] = {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
// These are positions in a row's texts, not grid columns: texts[13] holds grid column 17, the
// material. These three feed the three shared strings of each segment.
constexpr int kNumberIndex = 0;   // grid column 0
constexpr int kMaterialIndex = 13; // grid column 17
constexpr int kDiameterIndex = 14; // grid column 18

// A text fit for the inside of an XML element or attribute: the five special characters
// as entities, and characters that XML 1.0 does not allow dropped.
QString xmlEscaped(const QString &text)
{
    // The eight extra characters are slack for a few entities.
    QString out;
    out.reserve(text.size() + 8);
    // Iterates UTF-16 units. A surrogate pair passes through unchanged, since both halves lie
    // above 0x20 and below 0xFFFE.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default:
            // Below 0x20, XML 1.0 allows only tab, LF and CR. Other control characters are
            // dropped, since no character reference to them is allowed either.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                break;
            // U+FFFE and U+FFFF are not XML characters.
            if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                break;
            out += c;
        }
    }
    return out;
}

// Returns the index of the named part. A template without it stops the build with a StormError
// before any bytes are produced.
qsizetype findEntry(const QList<ZipArchive::Entry> &entries, const QString &name)
{
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return i;
    throw StormError(QStringLiteral("计算书模板缺少“%1”").arg(name));
}

QString rowText(const QStringList &row, int index)
{
    // An index past the row gives an empty text, which numberCell and textCell turn into an empty
    // cell.
    return index >= 0 && index < row.size() ? row[index] : QString();
}

// One number cell of the row template, "<c …><v><!--k--></v></c>", given the grid text:
// a number stays a number, an empty text leaves the cell empty (keeping its style), any
// other text (a ditch's "0.40×0.25") becomes an inline text.
QString numberCell(const QString &attributes, const QString &text)
{
    double value = 0;
    // A blank or whitespace-only text keeps only the attributes, so the template's style stays on
    // the empty cell.
    if (text.trimmed().isEmpty())
        return QStringLiteral("<c %1/>").arg(attributes);
    // The grid's text itself goes into <v>, not a reformatted value, so "3.00" is stored with the
    // digits the grid wrote.
    if (Numbers::parseNumber(text, &value))
        return QStringLiteral("<c %1><v>%2</v></c>").arg(attributes, text);
    // Any other text becomes an inline string, so a number column can still show text.
    return QStringLiteral("<c %1 t=\"inlineStr\"><is><t xml:space=\"preserve\">%2</t></is></c>")
        .arg(attributes, xmlEscaped(text));
}

// The row template of the sheet, taken apart once per book: literal text, number cells
// "<c …><v><!--k--></v></c>" and placeholders "<!--k-->" elsewhere. The four numbers of the
// row (its row number and its three shared-string numbers) stand in the literal text and in
// the cell attributes as marks, one private-use character each, until a row is written.
struct RowPiece {
    // Text is literal template text; Cell is a number cell taken whole; Loose is a numbered
    // placeholder anywhere else.
    enum Kind { Text, Cell, Loose } kind;
    QString text; // the literal text, or the cell's attributes
    int index;    // which text of the row a cell or a placeholder takes, counted from 0
};

// The four placeholders in order: the row number, then the segment's three shared-string numbers.
// Placeholder k is replaced by mark U+E000 + k.
const QString kRowNumberPlaceholders[] = {QStringLiteral("<!--id13+1-->"), QStringLiteral("<!--字符串编号30+1-->"),
                                          QStringLiteral("<!--字符串编号30+2-->"), QStringLiteral("<!--字符串编号30+3-->")};
constexpr char16_t kFirstRowMark = 0xE000;

QList<RowPiece> splitRowTemplate(const QString &rowTemplate)
{
    QString row = rowTemplate;
    // Marking comes first because each placeholder ends in "-->". Its ">" would stop cellPattern's
    // [^>]* wherever a cell reference holds the row number, and with marks those numbers also
    // reach Cell attributes as well as Text pieces.
    for (int k = 0; k < 4; ++k)
        row.replace(kRowNumberPlaceholders[k], QChar(char16_t(kFirstRowMark + k)));

    // Capture 1 is the cell's attributes; capture 2 is the 1-based number of the row text. It is
    // stored minus one, so <!--1--> takes texts[0].
    static const QRegularExpression cellPattern(QStringLiteral("<c ([^>]*)><v><!--(\\d+)--></v></c>"));
    static const QRegularExpression loosePattern(QStringLiteral("<!--(\\d+)-->"));
    QList<RowPiece> pieces;
    // Placeholder k takes the (k-1)-th text of the row.
    const auto addText = [&](const QString &text) {
        qsizetype last = 0;
        // Splits a stretch between number cells at each loose placeholder, alternating Text and
        // Loose pieces.
        for (auto it = loosePattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pieces.append({RowPiece::Text, text.mid(last, m.capturedStart() - last), 0});
            pieces.append({RowPiece::Loose, QString(), m.captured(1).toInt() - 1});
            last = m.capturedEnd();
        }
        pieces.append({RowPiece::Text, text.mid(last), 0});
    };
    qsizetype last = 0;
    for (auto it = cellPattern.globalMatch(row); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        addText(row.mid(last, m.capturedStart() - last));
        pieces.append({RowPiece::Cell, m.captured(1), m.captured(2).toInt() - 1});
        last = m.capturedEnd();
    }
    addText(row.mid(last));
    // Adjacent matches leave empty Text pieces, which would add nothing to a row.
    pieces.removeIf([](const RowPiece &p) { return p.kind == RowPiece::Text && p.text.isEmpty(); });
    return pieces;
}

// Appends the literal text with the row's numbers in place of their marks.
void appendWithNumbers(QString &out, const QString &text, const QString (&numbers)[4])
{
    qsizetype last = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Only the four marks U+E000 to U+E003 are replaced; any other character, private-use
        // included, is copied as it is.
        if (c < kFirstRowMark || c >= kFirstRowMark + 4)
            continue;
        out += QStringView(text).mid(last, i - last);
        out += numbers[c - kFirstRowMark];
        last = i + 1;
    }
    out += QStringView(text).mid(last);
}

// Segment i (from 1) as its sheet row 13 + i: every number cell as numberCell gives it, any
// other placeholder the text as it is.
void appendSheetRow(QString &out, const QList<RowPiece> &pieces, const QStringList &texts, int i)
{
    const QString numbers[4] = {QString::number(i + 13), QString::number(3 * i + 28), QString::number(3 * i + 29),
                                QString::number(3 * i + 30)};
    QString attributes;
    for (const RowPiece &piece : pieces) {
        switch (piece.kind) {
        case RowPiece::Text:
            appendWithNumbers(out, piece.text, numbers);
            break;
        case RowPiece::Cell:
            attributes.truncate(0); // keeps its capacity for the next cell
            appendWithNumbers(attributes, piece.text, numbers);
            // The cell keeps the template's attributes, now numbered, and its content is chosen by
            // numberCell from the row's text.
            out += numberCell(attributes, rowText(texts, piece.index));
            break;
        case RowPiece::Loose:
            // A loose placeholder takes the row's text escaped, with no number or text typing.
            out += xmlEscaped(rowText(texts, piece.index));
            break;
        }
    }
}

// --- the reviewer's sheet ----------------------------------------------------------------

// Cell styles of the template: 4 a bordered, centred cell that wraps its text (the column
// headings), 5 the same without wrapping.
constexpr int kWrapStyle = 4;
constexpr int kPlainStyle = 5;

QString columnName(int column)
{
    // One letter only: column 0 is "A" and 9 is "J".
    return QString(QChar(u'A' + column));
}

QString textCell(int column, int row, const QString &text, int style)
{
    const QString ref = columnName(column) + QString::number(row);
    // An empty text still writes the cell, so its border style shows.
    if (text.isEmpty())
        return QStringLiteral("<c r=\"%1\" s=\"%2\"/>").arg(ref).arg(style);
    return QStringLiteral("<c r=\"%1\" s=\"%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
        .arg(ref)
        .arg(style)
        .arg(xmlEscaped(text));
}

// A number as the grid writes it (fixed decimals); an empty text leaves the cell empty.
QString valueCell(int column, int row, const QString &text)
{
    const QString ref = columnName(column) + QString::number(row);
    if (text.isEmpty())
        return QStringLiteral("<c r=\"%1\" s=\"%2\"/>").arg(ref).arg(kPlainStyle);
    // The text is written into <v> as given. Callers pass numbers already formatted to fixed
    // decimals.
    return QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>").arg(ref).arg(kPlainStyle).arg(text);
}

QString seeNotes()
{
    return QStringLiteral("见计算说明");
}

bool nonZero(double value)
{
    // Values within 1e-12 of zero count as zero, so such values leave their cells blank instead of
    // showing 0.000.
    return std::fabs(value) > 1e-12;
}

// A "\n" in a heading breaks the line in its wrapping cell. The number of headings sets
// kReviewColumns, which is ten.
const char16_t *const kReviewHeadings[] = {
    u"设计管段\n编号",        u"重现期P\n（年）",          u"暴雨强度公式",          u"公式出处",
    u"暴雨强度q\n（L/s·ha）", u"支管汇水面积\n（公顷）", u"支管径流系数",          u"支管设计流量\n（L/s）",
    u"附加流量\n（L/s）",      u"校核意见",
};
constexpr int kReviewColumns = int(std::size(kReviewHeadings));
// Column widths in Excel's character units, one per heading in the same order.
const double kReviewWidths[kReviewColumns] = {10, 9, 36, 30, 12, 12, 10, 12, 10, 60};

QString modelCheckHeading()
{
    return QStringLiteral("模型校核（SWMM 5动力波演算，设计暴雨为本市暴雨强度公式的芝加哥雨型）：");
}

QString reviewSheet(const DetailBookPlan &plan)
{
    const DetailCalcList &list = plan.segments;
    // Findings attached by SetDetailBookFindings are already in plan row order; without them they
    // are derived from the plan's segments, which are in that order too.
    const QList<DetailFindings::Finding> findings = plan.findings ? *plan.findings : DetailFindings::findingsOf(list);
    const QList<DetailSegmentFormula> &formulas = plan.heading.segmentFormulas;
    const int n = static_cast<int>(list.size());
    // The level columns follow the findings when the chain's levels were computed.
    const bool withLevels = plan.levels && plan.levels->ok && plan.levels->segments.size() == list.size();
    const QStringList levelHeaders = withLevels ? LevelColumnHeaders() : QStringList();
    // A network's columns follow the findings: both manholes, the flow method, the path that
    // set the time of concentration and what the not-smaller rule did.
    const bool network = hasManholeNames(list);
    // The order is only needed for the time-of-concentration path of a network.
    const NetworkOrder order = network ? OrderNetwork(list) : NetworkOrder{};
    const QStringList networkHeaders =
        network ? QStringList{QStringLiteral("起点井"), QStringLiteral("终点井"), QStringLiteral("流量计算方法"),
                              QStringLiteral("汇流时间由\n（上游路径）"), QStringLiteral("管径说明")}
                : QStringList();
    const double networkWidths[] = {8, 8, 12, 40, 50};
    // Columns: review 0 to 9, then for a network its five columns 10 to 14, then the level
    // columns. For example, a network with six level headers has 21 columns, the levels starting
    // at 15.
    const int firstLevel = kReviewColumns + int(networkHeaders.size());
    const int columns = firstLevel + int(levelHeaders.size());
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                 "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
    // A model check's own lines follow the table after a blank row, under a heading.
    const int modelRows = plan.modelChecked ? 1 + int(plan.modelLines.size()) : 0;
    // Segments fill rows 2 to n + 1 and row n + 2 stays blank. For n = 5 with two model lines,
    // modelRows is 3: the heading goes to row 8, the lines to rows 9 and 10, and lastRow is 10.
    const int lastRow = modelRows > 0 ? n + 2 + modelRows : n + 1;
    xml += QStringLiteral("<dimension ref=\"A1:%1%2\"/>").arg(columnName(columns - 1)).arg(lastRow);
    // Freezes the heading row so it stays visible while scrolling.
    xml += QStringLiteral("<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
                          "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>");
    xml += QStringLiteral("<sheetFormatPr defaultRowHeight=\"14.25\"/><cols>");
    // Width by range: a review column takes its own width, a network column its entry in
    // networkWidths, and a level column 12.
    for (int c = 0; c < columns; ++c)
        xml += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                   .arg(c + 1)
                   .arg(c < kReviewColumns ? kReviewWidths[c]
                        : c < firstLevel   ? networkWidths[c - kReviewColumns]
                                           : 12.0);
    xml += QStringLiteral("</cols><sheetData>");
    // The heading row is 45 high, room for the two-line headings.
    xml += QStringLiteral("<row r=\"1\" ht=\"45\" customHeight=\"1\">");
    for (int c = 0; c < kReviewColumns; ++c)
        xml += textCell(c, 1, QString::fromUtf16(kReviewHeadings[c]), kWrapStyle);
    for (int k = 0; k < networkHeaders.size(); ++k)
        xml += textCell(kReviewColumns + k, 1, networkHeaders[k], kWrapStyle);
    for (int k = 0; k < levelHeaders.size(); ++k)
        xml += textCell(firstLevel + k, 1, levelHeaders[k], kWrapStyle);
    xml += QStringLiteral("</row>");
    for (int i = 0; i < n; ++i) {
        const TDetailCalcData &d = list.at(i);
        const int row = i + 2;
        // Branch area, runoff coefficient and flow are shown only for a segment with a branch
        // area.
        const bool branch = nonZero(d.D_支管汇水面积_ha);
        // QList::value gives a default formula past the list's end, so a segment without a formula
        // gets empty formula and source cells.
        const DetailSegmentFormula formula = formulas.value(i);
        xml += QStringLiteral("<row r=\"%1\">").arg(row);
        xml += textCell(0, row, SegmentNumberOf(list, i), kPlainStyle);
        xml += valueCell(1, row, Numbers::formatDecimals(1, d.D_重现期_y));
        xml += textCell(2, row, formula.display, kWrapStyle);
        xml += textCell(3, row, formula.source, kWrapStyle);
        xml += valueCell(4, row, nonZero(d.D_暴雨强度_lsha) ? Numbers::formatDecimals(3, d.D_暴雨强度_lsha) : QString());
        xml += valueCell(5, row, branch ? Numbers::formatDecimals(4, d.D_支管汇水面积_ha) : QString());
        xml += valueCell(6, row, branch ? Numbers::formatDecimals(3, d.D_支管径流系数) : QString());
        xml += valueCell(7, row, branch ? Numbers::formatDecimals(2, d.D_支管设计流量_ls) : QString());
        xml += valueCell(8, row, Numbers::formatDecimals(2, d.D_附加流量_ls));
        // Findings are numbered from 1 by plan row, hence i + 1.
        QString review = DetailFindings::segmentText(findings, i + 1);
        if (plan.modelChecked && i < plan.modelSegmentTexts.size() && !plan.modelSegmentTexts.at(i).isEmpty()) {
            const QString model = plan.modelSegmentTexts.at(i).join(QLatin1Char('\n'));
            // "无" (no finding of the rules) gives way to the model's.
            review = review == DetailFindings::segmentText({}, i + 1) ? model : review + QLatin1Char('\n') + model;
        }
        xml += textCell(9, row, review, kWrapStyle);
        if (network) {
            // Size notes are matched by the prefix "管段<number>：". The prefix is stripped, and the
            // notes of one segment are joined one per line.
            const QString prefix = QStringLiteral("管段") + SegmentNumberOf(list, i) + QStringLiteral("：");
            QStringList sizes;
            for (const QString &note : plan.heading.sizeNotes)
                if (note.startsWith(prefix))
                    sizes << note.mid(prefix.size());
            xml += textCell(kReviewColumns, row, UpstreamManholeOf(list, i), kPlainStyle);
            xml += textCell(kReviewColumns + 1, row, DownstreamManholeOf(list, i), kPlainStyle);
            xml += textCell(kReviewColumns + 2, row, NetworkFlowMethodText(plan.heading.method), kPlainStyle);
            // Without a valid network order the path cell stays empty.
            xml += textCell(kReviewColumns + 3, row, order.ok ? TimePathText(list, order, i) : QString(), kWrapStyle);
            xml += textCell(kReviewColumns + 4, row, sizes.join(QLatin1Char('\n')), kWrapStyle);
        }
        if (withLevels) {
            const QStringList cells = LevelCells(plan.levels->segments.at(i));
            for (int k = 0; k < cells.size(); ++k)
                xml += valueCell(firstLevel + k, row, cells[k]);
        }
        xml += QStringLiteral("</row>");
    }
    if (modelRows > 0) {
        // Starts at n + 3, leaving row n + 2 blank between the table and the model's lines.
        int row = n + 3;
        xml += QStringLiteral("<row r=\"%1\">").arg(row);
        xml += textCell(0, row, modelCheckHeading(), kPlainStyle);
        xml += QStringLiteral("</row>");
        for (const QString &line : plan.modelLines) {
            ++row;
            xml += QStringLiteral("<row r=\"%1\">").arg(row);
            xml += textCell(0, row, line, kPlainStyle);
            xml += QStringLiteral("</row>");
        }
    }
    // paperSize 9 is A4 in SpreadsheetML, printed landscape.
    xml += QStringLiteral("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                          "header=\"0.3\" footer=\"0.3\"/>"
                          "<pageSetup paperSize=\"9\" orientation=\"landscape\"/></worksheet>");
    return xml;
}

// The largest number n of the attribute values `prefix`n in the text, 0 when none.
int largestNumbered(const QString &text, const QString &attribute, const QString &prefix)
{
    // The \b keeps an attribute such as Id from matching the tail of a longer name like sheetId.
    // Both names are escaped so they match literally.
    const QRegularExpression pattern(QStringLiteral("\\b%1=\"%2(\\d+)\"")
                                         .arg(QRegularExpression::escape(attribute), QRegularExpression::escape(prefix)));
    int largest = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        largest = std::max(largest, it.next().captured(1).toInt());
    return largest;
}

QString insertedBefore(QString text, const QString &closing, const QString &part, const QString &name)
{
    // Uses the last occurrence of the closing tag, so the part lands just before the element's
    // end.
    const qsizetype at = text.lastIndexOf(closing);
    if (at < 0)
        throw StormError(QStringLiteral("计算书模板的“%1”缺少“%2”").arg(name, closing));
    return text.insert(at, part);
}

// The parts that add the reviewer's sheet to the book: the sheet itself, and the workbook,
// its relationships, the content types and the document's list of sheets naming it.
void addReviewSheet(const DetailBookPlan &plan, const QList<ZipArchive::Entry> &entries, QList<ZipArchive::Entry> &changed)
{
    const auto textOf = [&](const QString &name) -> QString {
        for (const ZipArchive::Entry &e : changed)
            if (e.name == name)
                return QString::fromUtf8(e.data);
        return QString::fromUtf8(entries[findEntry(entries, name)].data);
    };
    // Replaces a changed part's bytes or adds the part, so each name appears once in changed.
    const auto put = [&](const QString &name, const QString &text) {
        for (ZipArchive::Entry &e : changed) {
            if (e.name == name) {
                e.data = text.toUtf8();
                return;
            }
        }
        changed.append({name, text.toUtf8()});
    };
    const auto exists = [&](const QString &name) {
        return std::any_of(entries.cbegin(), entries.cend(), [&](const ZipArchive::Entry &e) { return e.name == name; });
    };
    // The first sheet number from 2 that the template does not hold. The template's own sheet is
    // sheet1.
    int number = 2;
    while (exists(QStringLiteral("xl/worksheets/sheet%1.xml").arg(number)))
        ++number;
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet%1.xml").arg(number);
    put(sheetPart, reviewSheet(plan));

    const QString name = xmlEscaped(ReviewSheetName());
    const QString rels = textOf(kWorkbookRels);
    // The next free relationship id. With rId1 to rId3 in the relationships, the new one is rId4.
    const QString relationId = QStringLiteral("rId%1").arg(largestNumbered(rels, QStringLiteral("Id"), QStringLiteral("rId")) + 1);
    put(kWorkbookRels,
        insertedBefore(rels, QStringLiteral("</Relationships>"),
                       QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                      "2006/relationships/worksheet\" Target=\"worksheets/sheet%2.xml\"/>")
                           .arg(relationId)
                           .arg(number),
                       kWorkbookRels));
    const QString book = textOf(kWorkbook);
    // With no prefix this takes the largest sheetId of the workbook plus one.
    const int sheetId = largestNumbered(book, QStringLiteral("sheetId"), QString()) + 1;
    put(kWorkbook, insertedBefore(book, QStringLiteral("</sheets>"),
                                  QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"%3\"/>")
                                      .arg(name)
                                      .arg(sheetId)
                                      .arg(relationId),
                                  kWorkbook));
    // Without this Override the new part would have no content type in the package.
    put(kContentTypes,
        insertedBefore(textOf(kContentTypes), QStringLiteral("</Types>"),
                       QStringLiteral("<Override PartName=\"/%1\" ContentType=\"application/"
                                      "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                           .arg(sheetPart),
                       kContentTypes));

    // The document's list of sheets (shown by the file's properties): one more worksheet.
    if (exists(kAppProperties)) {
        // Updates the sheet count under the 工作表 heading pair and the list of sheet titles in the
        // document properties.
        QString app = textOf(kAppProperties);
        static const QRegularExpression count(QStringLiteral("(<vt:lpstr>工作表</vt:lpstr></vt:variant>\\s*<vt:variant><vt:i4>)(\\d+)(</vt:i4>)"));
        static const QRegularExpression titles(QStringLiteral("(<TitlesOfParts>\\s*<vt:vector size=\")(\\d+)(\"[^>]*>)([\\s\\S]*?)(</vt:vector>)"));
        const QRegularExpressionMatch c = count.match(app);
        const QRegularExpressionMatch t = titles.match(app);
        // Both patterns must match, or app.xml stays as the template holds it.
        if (c.hasMatch() && t.hasMatch()) {
            // The vector size goes up by one, for example "2" to "3", and the new title is
            // appended just before </vt:vector>.
            app.replace(t.capturedStart(), t.capturedLength(),
                        t.captured(1) + QString::number(t.captured(2).toInt() + 1) + t.captured(3) + t.captured(4)
                            + QStringLiteral("  <vt:lpstr>%1</vt:lpstr>\r\n    ").arg(name) + t.captured(5));
            app.replace(c.capturedStart(2), c.capturedLength(2), QString::number(c.captured(2).toInt() + 1));
            put(kAppProperties, app);
        }
    }
}

} // namespace

namespace {

// The plan's order of the table's segments: list indices, one per plan row.
QList<int> planOrder(const DetailCalcList &segments)
{
    const NetworkOrder network = OrderNetwork(segments);
    // Uses the network's calculation order only when it covers every segment. A chain, or a failed
    // ordering, keeps the table's own order.
    if (network.ok && network.network && network.order.size() == segments.size())
        return network.order;
    QList<int> order;
    for (int i = 0; i < segments.size(); ++i)
        order << i;
    return order;
}

} // namespace

void SetDetailBookFindings(DetailBookPlan &plan, const QList<DetailFindings::Finding> &findings,
                           const DetailCalcList &segments)
{
    // Cleared first, so a call that cannot place the findings leaves none. reviewSheet then
    // derives findings itself.
    plan.findings.reset();
    if (plan.segments.isEmpty() || plan.segments.size() != segments.size())
        return;
    const QList<int> order = planOrder(segments);
    // Finding rows count table rows from 1. With order {2, 0, 1}, rowOf is {2, 3, 1}, so a finding
    // on table row 1 moves to plan row 2.
    QList<int> rowOf(segments.size(), 0); // table index → plan row
    for (int k = 0; k < order.size(); ++k)
        rowOf[order.at(k)] = k + 1;
    QList<DetailFindings::Finding> placed;
    for (DetailFindings::Finding f : findings) {
        // A finding outside the table's rows is dropped.
        if (f.row < 1 || f.row > rowOf.size())
            continue;
        f.row = rowOf.at(f.row - 1);
        placed << f;
    }
    // In the plan's row order; a segment's findings keep theirs.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const DetailFindings::Finding &x, const DetailFindings::Finding &y) { return x.row < y.row; });
    plan.findings = placed;
}

void SetDetailBookModelCheck(DetailBookPlan &plan, const std::optional<ModelCheck::TableFindings> &findings,
                             const DetailCalcList &segments)
{
    // All three are reset first, so a call that returns early leaves no model check from before.
    plan.modelChecked = false;
    plan.modelSegmentTexts.clear();
    plan.modelLines.clear();
    if (!findings || plan.segments.isEmpty() || plan.segments.size() != segments.size())
        return;
    // The plan lists a network in the order of its calculation.
    for (int i : planOrder(segments))
        plan.modelSegmentTexts << findings->segmentTexts(i);
    plan.modelLines = findings->model;
    plan.modelChecked = true;
}

DetailBookPlan PlanDetailBook(const DetailGridTexts &grid, const DetailBookHeading &heading)
{
    DetailBookPlan plan;
    plan.heading = heading;
    // Row 0 is the heading row, so one row means there are no segments.
    if (grid.rowCount() <= 1) {
        plan.notice = DetailBookMessages::noResults();
        return plan;
    }
    // An empty column 5 in the last row is taken to mean the table has not been calculated.
    if (grid.cell(grid.rowCount() - 1, 5).trimmed().isEmpty()) {
        plan.notice = DetailBookMessages::notCalculated();
        return plan;
    }
    plan.proposedName = ProposedDetailBookName(heading.province, heading.city);
    plan.rows.reserve(grid.rowCount());
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList texts;
        // Twenty texts per row, the heading row included, so plan.rows[0] holds the headings.
        texts.reserve(std::size(kExportedColumns));
        for (int c : kExportedColumns)
            texts.append(grid.cell(r, c));
        plan.rows.append(texts);
    }
    return plan;
}

DetailBookPlan PlanDetailBook(const DetailGridTexts &grid, const DetailBookHeading &heading,
                              const DetailCalcList &segments)
{
    DetailBookPlan plan = PlanDetailBook(grid, heading);
    // plan.rows includes the heading row, so the segments must number one fewer. On any mismatch
    // plan.segments stays empty and later steps fall back to the heading's values.
    if (plan.notice.isEmpty() && segments.size() == plan.rows.size() - 1) {
        plan.segments = segments;
        // A network in the order of its calculation (a chain stays as it stands).
        const NetworkOrder order = OrderNetwork(segments);
        if (order.ok && order.network) {
            // The heading row stays first, and rows.at(i + 1) skips it to reach table row i.
            QList<QStringList> rows{plan.rows.first()};
            DetailCalcList ordered;
            for (int i : order.order) {
                rows << plan.rows.at(i + 1);
                ordered << segments.at(i);
            }
            plan.rows = rows;
            plan.segments = ordered;
        }
    }
    return plan;
}

void SetDetailBookLevels(DetailBookPlan &plan, const std::optional<ChainLevels> &levels,
                         const DetailCalcList &segments)
{
    // The levels are kept as given unless they can follow a complete network order; then they are
    // reordered to match the plan's rows.
    plan.levels = levels;
    const NetworkOrder order = OrderNetwork(segments);
    if (!levels || !levels->ok || !order.ok || !order.network || levels->segments.size() != segments.size())
        return;
    plan.levels->segments.clear();
    for (int i : order.order)
        plan.levels->segments << levels->segments.at(i);
}

QString DetailBookFormulaLine(const DetailBookPlan &plan)
{
    const QList<DetailSegmentFormula> &formulas = plan.heading.segmentFormulas;
    // Without segments or per-segment formulas, the heading's own formula text is used.
    if (plan.segments.isEmpty() || formulas.isEmpty())
        return plan.heading.formulaDisplay;
    // A formula that every segment shares is printed; otherwise the line refers to the review
    // sheet.
    if (const DetailSegmentFormula *shared = SharedSegmentFormula(formulas))
        return shared->display;
    return seeNotes();
}

QString DetailBookReturnPeriodLine(const DetailBookPlan &plan)
{
    if (plan.segments.isEmpty())
        return QStringLiteral("重现期P=%1年").arg(Numbers::formatG(plan.heading.returnPeriod));
    const double first = plan.segments.first().D_重现期_y;
    for (const TDetailCalcData &d : plan.segments) {
        // An exact comparison: any two different periods send the reader to the notes.
        if (d.D_重现期_y != first)
            return QStringLiteral("重现期P(年)：") + seeNotes();
    }
    return QStringLiteral("各管段重现期P=%1年").arg(Numbers::formatG(first));
}

QString DetailBookMaterials(const DetailBookPlan &plan)
{
    if (plan.segments.isEmpty())
        return plan.heading.material;
    QStringList names;
    for (const TDetailCalcData &d : plan.segments) {
        // Materials are trimmed, blank ones skipped, each name listed once, in first-seen order.
        const QString name = d.D_管道材质.trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names.join(QStringLiteral("、"));
}

QStringList DetailBookNotes(const DetailBookPlan &plan)
{
    if (plan.segments.isEmpty())
        return {};
    // Notes are written only when the formula line or the return-period line refers to them.
    if (!DetailBookFormulaLine(plan).contains(seeNotes()) && !DetailBookReturnPeriodLine(plan).contains(seeNotes()))
        return {};
    QStringList lines;
    const QList<DetailSegmentFormula> &formulas = plan.heading.segmentFormulas;
    for (int i = 0; i < plan.segments.size(); ++i) {
        // One line per segment, by its segment number. Formula and source are added only when
        // non-blank.
        QString line = QStringLiteral("管段%1：重现期P=%2年").arg(SegmentNumberOf(plan.segments, i), Numbers::formatG(plan.segments.at(i).D_重现期_y));
        if (i < formulas.size()) {
            const DetailSegmentFormula &f = formulas.at(i);
            if (!f.display.trimmed().isEmpty())
                line += QStringLiteral("，暴雨强度公式：") + f.display.trimmed();
            if (!f.source.trimmed().isEmpty())
                line += QStringLiteral("（出处：%1）").arg(f.source.trimmed());
        }
        lines << line;
    }
    return lines;
}

QString ReviewSheetName()
{
    // The same text as seeNotes, so "见计算说明" in the book's heading names this sheet.
    return QStringLiteral("计算说明");
}

QString ProposedDetailBookName(const QString &province, const QString &city)
{
    return QStringLiteral("%1-%2 室外详算结果.xlsx").arg(province, city);
}

QString ForceXlsxExtension(const QString &path)
{
    // A dot counts as the extension's start only after the last slash or backslash. "out.xls"
    // gives "out.xlsx", "a.b/c" gives "a.b/c.xlsx", and "name" gives "name.xlsx".
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + QStringLiteral(".xlsx");
}

QByteArray DetailBookTemplate()
{
    // The template is compiled into the program as the Qt resource CALCBOOK.
    QFile file(QStringLiteral(":/CALCBOOK"));
    if (!file.open(QIODevice::ReadOnly))
        throw StormError(QStringLiteral("程序中缺少计算书模板“CALCBOOK”"));
    return file.readAll();
}

QByteArray BuildDetailBook(const DetailBookPlan &plan, const QByteArray &templateZip)
{
    QList<ZipArchive::Entry> entries = ZipArchive::unpack(templateZip);
    const qsizetype sharedAt = findEntry(entries, kSharedStrings);
    const qsizetype sheetAt = findEntry(entries, kSheet);
    const QString rowStrings = QString::fromUtf8(entries[findEntry(entries, kRowSharedStrings)].data);
    const QString rowSheet = QString::fromUtf8(entries[findEntry(entries, kRowSheet)].data);
    // The number of segments; the heading row is not counted.
    const int n = std::max(0, static_cast<int>(plan.rows.size()) - 1);
    const DetailBookHeading &h = plan.heading;

    // Shared strings: the heading's placeholders, then three strings per segment.
    QString shared = QString::fromUtf8(entries[sharedAt].data);
    // The shared-string count covers the 31 heading strings plus three per segment; for n = 5 it
    // is 46.
    shared.replace(QStringLiteral("<!--字符串数量31+3-->"), QString::number(31 + 3 * n));
    shared.replace(QStringLiteral("<!--重现期-->"), xmlEscaped(DetailBookReturnPeriodLine(plan)));
    shared.replace(QStringLiteral("<!--暴雨强度公式-->"), xmlEscaped(DetailBookFormulaLine(plan)));
    shared.replace(QStringLiteral("<!--地区-->"), xmlEscaped(QStringLiteral("%1-%2   ").arg(h.province, h.city)));
    shared.replace(QStringLiteral("<!--默认管材-->"), xmlEscaped(DetailBookMaterials(plan)));
    QString segmentStrings;
    segmentStrings.reserve(qsizetype(n) * (rowStrings.size() + 64));
    for (int i = 1; i <= n; ++i) {
        QString s = rowStrings;
        // Each copy of the row's shared strings takes this segment's number, material and
        // diameter, escaped.
        s.replace(QStringLiteral("<!--编号-->"), xmlEscaped(rowText(plan.rows[i], kNumberIndex)));
        s.replace(QStringLiteral("<!--管材-->"), xmlEscaped(rowText(plan.rows[i], kMaterialIndex)));
        s.replace(QStringLiteral("<!--管径-->"), xmlEscaped(rowText(plan.rows[i], kDiameterIndex)));
        segmentStrings += s;
    }
    shared.replace(QStringLiteral("<!--Row_sharedStrings-->"), segmentStrings);
    QList<ZipArchive::Entry> changed{{kSharedStrings, shared.toUtf8()}};

    // The sheet: one row per segment from row 14; the dimension and the print area grow
    // with the rows so that the whole table prints.
    QString sheet = QString::fromUtf8(entries[sheetAt].data);
    QString segmentRows;
    segmentRows.reserve(qsizetype(n) * (rowSheet.size() + rowSheet.size() / 4));
    // The row pattern is split once and reused for every segment's row.
    const QList<RowPiece> rowPieces = splitRowTemplate(rowSheet);
    for (int i = 1; i <= n; ++i)
        appendSheetRow(segmentRows, rowPieces, plan.rows[i], i);
    sheet.replace(QStringLiteral("<!--Row_sheet1-->"), segmentRows);
    const QString lastRow = QString::number(13 + n);
    // Only this exact element is replaced. The template's table is thought to end at row 13,
    // across columns A to T, twenty, as many as kExportedColumns holds.
    sheet.replace(QStringLiteral("<dimension ref=\"A1:T13\"/>"), QStringLiteral("<dimension ref=\"A1:T%1\"/>").arg(lastRow));
    changed.append({kSheet, sheet.toUtf8()});
    const auto workbook = std::find_if(entries.cbegin(), entries.cend(), [](const ZipArchive::Entry &e) { return e.name == kWorkbook; });
    if (workbook != entries.cend()) {
        QString book = QString::fromUtf8(workbook->data);
        // The print area named in the workbook grows to the last segment row. A template without a
        // workbook part leaves this out.
        book.replace(QStringLiteral("$A$1:$T$13"), QStringLiteral("$A$1:$T$") + lastRow);
        changed.append({kWorkbook, book.toUtf8()});
    }

    // The review sheet needs segments. It reads the workbook from changed, so the print-area edit
    // above is kept.
    if (!plan.segments.isEmpty())
        addReviewSheet(plan, entries, changed);

    // Every other part goes into the book as the template holds it; unpacking the whole
    // template above has checked each of them against its checksum.
    return ZipArchive::rewrite(templateZip, changed, {kRowSharedStrings, kRowSheet});
}

void WriteDetailBook(const QString &target, const DetailBookPlan &plan)
{
    // Builds the whole book in memory before writing, so a template or build error leaves the
    // target untouched.
    TextFile::writeBytes(target, BuildDetailBook(plan, DetailBookTemplate()));
}

namespace DetailBookMessages {
// The two notices PlanDetailBook puts into plan.notice come from here.
QString noResults() { return QStringLiteral("没有计算结果可以输出！"); }
QString notCalculated() { return QStringLiteral("请先计算，然后再输出结果！"); }
QString targetBusy() { return QStringLiteral("创建文件不成功，请确定文件是否被占用！"); }
} // namespace DetailBookMessages
