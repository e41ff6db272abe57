/*
 * Builds tables of storm intensity one cell at a time through the engine and turns them into CSV,
 * TSV, aligned terminal text or a one-sheet xlsx. compute walks each P and, inside it, each t, and
 * calls intensityAt for every pair. intensityAt selects the query's entry, runs the engine's
 * intensity and selects that entry again, so every cell starts from the same entry. Cells are
 * stored as cells[period][duration]. The text outputs all build on blockRows, which prints
 * durations as rows and periods as columns, so they transpose that order.
 */
#include "calc/IdfTable.h"
#include "catalogue/DataStatus.h"

#include "common/ZipArchive.h"
#include "common/Numbers.h"
#include "common/AtomicFile.h"
#include "common/StormError.h"

#include <cmath>

namespace IdfTable {

const QList<double> &standardPeriods()
{
    // Built once on first call; the returned reference stays valid for the life of the program.
    static const QList<double> periods = {1, 2, 3, 5, 10, 20, 30, 50, 100};
    return periods;
}

const QList<double> &tableDurations()
{
    static const QList<double> durations = {5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180};
    return durations;
}

QList<double> curveDurations()
{
    QList<double> out;
    out.reserve(180);
    // 1 to 180 inclusive gives exactly the 180 values reserved above.
    for (int t = 1; t <= 180; ++t)
        out << t;
    return out;
}

// Returns positions in cells (and so in periods), not P values: with periods {1, 2, 3} and only
// the row for P=3 holding a value, the result is {2}.
QList<int> Table::admittedPeriods() const
{
    QList<int> out;
    for (qsizetype p = 0; p < cells.size(); ++p) {
        for (const Cell &c : cells.at(p)) {
            if (c.ok) {
                // One value is enough to admit a period; the break skips the rest of its row.
                out << static_cast<int>(p);
                break;
            }
        }
    }
    return out;
}

Cell intensityAt(StormEngine &engine, const Query &query, double P, double t)
{
    Cell cell;
    // Any negative formulaEntry takes the engine's current entry. selectEntry still runs in that
    // case, so the automatic choice made by an earlier cell cannot carry over.
    const int selected = query.formulaEntry >= 0 ? query.formulaEntry : engine.selectedEntry();
    engine.selectEntry(selected);
    // The session starts the intensities from zero, so that a formula without unit bits
    // shows as a gap rather than as the previous value.
    CalcResult result;
    // Both kinds of exception become an Error outcome, so one failing P and t turns into a gap
    // instead of stopping the whole table.
    try {
        result = engine.intensity({query.province, query.city, P, t, query.showMainOnly, false});
    } catch (const StormError &e) {
        result.outcome.status = CalcOutcome::Status::Error;
        result.outcome.message = e.message();
    } catch (const std::exception &e) {
        result.outcome.status = CalcOutcome::Status::Error;
        result.outcome.message = QString::fromUtf8(e.what());
    }
    const CalcOutcome &outcome = result.outcome;
    const TAllData &all = result.record;
    // Read after the call, because the automatic choice may have moved the selection. The formula
    // text names the entry actually used; an index out of range leaves it empty.
    const int used = engine.selectedEntry();
    if (used >= 0 && used < engine.formulaEntries().size())
        cell.formula = engine.formulaEntries().at(used).text;
    // Without a current formula the cell keeps the default Verified status.
    if (const TFormulaObject *f = engine.currentFormula())
        cell.status = f->A_status;
    // The automatic choice moves the selection; the next value starts from the same one.
    engine.selectEntry(selected);

    // Only Ok continues. Stopped and every other status return a cell with ok false and only a
    // reason; for an error without a message, the generic text is used.
    switch (outcome.status) {
    case CalcOutcome::Status::Ok:
        break;
    case CalcOutcome::Status::Stopped:
        cell.reason = QStringLiteral("没有对应的公式");
        return cell;
    default:
        cell.reason = outcome.message.isEmpty() ? QStringLiteral("计算出错") : outcome.message;
        return cell;
    }
    if (outcome.noFormula) {
        cell.reason = outcome.panelCaption.isEmpty() ? QStringLiteral("没有对应的公式") : outcome.panelCaption;
        return cell;
    }
    // A tabulated city gives only the L/(s·ha) value; convertIntensity derives the two mm values
    // from it into the cell.
    if (outcome.lookedUp) {
        cell.q = outcome.lookupIntensity;
        cell.mmMin = 0;
        cell.mmH = 0;
        Numbers::convertIntensity(cell.q, cell.mmMin, cell.mmH);
        cell.lookedUp = true;
    } else {
        cell.q = all.A_暴雨强度_LSha;
        cell.mmMin = all.A_暴雨强度_MmMin;
        cell.mmH = all.A_暴雨强度_MmH;
    }
    // A value of q at or below 0, or any non-finite unit, makes a gap. All three numbers are
    // zeroed, so a gap never carries a leftover value; for example q = 0 from the formula gives
    // this reason.
    if (!std::isfinite(cell.q) || !std::isfinite(cell.mmMin) || !std::isfinite(cell.mmH) || cell.q <= 0) {
        cell.reason = QStringLiteral("公式在此处没有可用的数值");
        cell.q = cell.mmMin = cell.mmH = 0;
        return cell;
    }
    cell.ok = true;
    return cell;
}

// The engine's selected entry is unchanged afterwards, because each intensityAt restores it.
Table compute(StormEngine &engine, const Query &query, const QList<double> &periods, const QList<double> &durations)
{
    Table table;
    table.province = query.province;
    table.city = query.city;
    table.periods = periods;
    table.durations = durations;
    table.cells.reserve(periods.size());
    for (const double P : periods) {
        QList<Cell> row;
        row.reserve(durations.size());
        for (const double t : durations) {
            row << intensityAt(engine, query, P, t);
            // Gaps add no status line. An empty line from bookLine is skipped, and repeats are
            // kept once, in first-seen order, so a table whose cells are all verified has none.
            const QString status = row.last().ok ? DataStatus::bookLine(row.last().status) : QString();
            if (!status.isEmpty() && !table.statusLines.contains(status))
                table.statusLines << status;
        }
        table.cells << row;
    }
    return table;
}

// --- texts -------------------------------------------------------------------------------

const QList<Unit> &allUnits()
{
    static const QList<Unit> units = {Unit::LSha, Unit::MmMin, Unit::MmH};
    return units;
}

// The return after the switch covers a value outside the enum and falls back to q.
double valueOf(const Cell &cell, Unit unit)
{
    switch (unit) {
    case Unit::LSha: return cell.q;
    case Unit::MmMin: return cell.mmMin;
    case Unit::MmH: return cell.mmH;
    }
    return cell.q;
}

int decimalsOf(Unit unit)
{
    // MmMin gets 3 decimals; L/(s·ha) and mm/h get 2.
    return unit == Unit::MmMin ? 3 : 2;
}

QString unitText(Unit unit)
{
    switch (unit) {
    case Unit::LSha: return QStringLiteral("L/(s·ha)");
    case Unit::MmMin: return QStringLiteral("mm/min");
    case Unit::MmH: return QStringLiteral("mm/h");
    }
    return {};
}

QString blockTitle(Unit unit)
{
    return (unit == Unit::LSha ? QStringLiteral("暴雨强度 q (") : QStringLiteral("暴雨强度 i (")) + unitText(unit)
           + QLatin1Char(')');
}

QString gapText()
{
    return QStringLiteral("—");
}

QString cellText(const Cell &cell, Unit unit)
{
    // A gap prints the same dash whatever the unit.
    return cell.ok ? Numbers::formatDecimals(decimalsOf(unit), valueOf(cell, unit)) : gapText();
}

QString periodHeader(double P)
{
    return QStringLiteral("P=%1年").arg(Numbers::formatG(P));
}

QString durationHeader(double t)
{
    return Numbers::formatG(t);
}

QString cornerText()
{
    return QStringLiteral("历时t(min)");
}

// cells[pi][ti] goes to row ti + 1, column pi + 1. The standard 9 periods and 11 table durations
// give 12 rows of 10 fields each.
QList<QStringList> blockRows(const Table &table, Unit unit)
{
    QList<QStringList> rows;
    QStringList header{cornerText()};
    for (const double P : table.periods)
        header << periodHeader(P);
    rows << header;
    for (qsizetype ti = 0; ti < table.durations.size(); ++ti) {
        QStringList row{durationHeader(table.durations.at(ti))};
        for (qsizetype pi = 0; pi < table.periods.size(); ++pi)
            row << cellText(table.cells.at(pi).at(ti), unit);
        rows << row;
    }
    return rows;
}

namespace {

QString titleLine(const Table &table)
{
    return QStringLiteral("%1-%2 暴雨强度查算表").arg(table.province, table.city);
}

// Every line of the three blocks: the table's title, then per block its title, its rows
// and an empty line between blocks.
QList<QStringList> allLines(const Table &table)
{
    // Status lines come between the title and the first block. An empty QStringList stands for an
    // empty line in every output.
    QList<QStringList> lines;
    lines << QStringList{titleLine(table)};
    for (const QString &status : table.statusLines)
        lines << QStringList{status};
    for (const Unit unit : allUnits()) {
        lines << QStringList{} << QStringList{blockTitle(unit)};
        lines << blockRows(table, unit);
    }
    return lines;
}

QString csvField(const QString &field)
{
    // A cell that a spreadsheet would run as a formula (a place named "=…") is text.
    QString text = field;
    // Formula starters include tab, CR and U+2212 MINUS SIGN. A text that parseNumber reads as a
    // number, such as "-3.5", stays as it is; "=A1" becomes "'=A1".
    static const QString formulaStarts = QStringLiteral("=+-@\t\r\u2212");
    double number = 0;
    if (!text.isEmpty() && formulaStarts.contains(text.at(0)) && !Numbers::parseNumber(text, &number))
        text.prepend(QLatin1Char('\''));
    // Quoting is needed only for a comma, a quote, CR or LF. Inner quotes are doubled, so a"b is
    // written as "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Columns of a terminal: East Asian wide characters take two.
int displayWidth(const QString &text)
{
    int w = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // These ranges count as two columns and everything else as one. For example, "P=5年" has
        // width 5, while the dash "—" (U+2014) has width 1.
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
                          || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
                          || (u >= 0xFFE0 && u <= 0xFFE6);
        w += wide ? 2 : 1;
    }
    return w;
}

QString xmlEscaped(const QString &text)
{
    // Qt's toHtmlEscaped replaces &, <, > and the double quote, which covers the text inside <t>.
    return text.toHtmlEscaped();
}

QString columnName(int column)
{
    QString name;
    // A letter column name with no zero digit: 0 → "A", 25 → "Z". For 26, c=27 first gives 'A' and
    // c becomes 1, then another 'A', giving "AA".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

} // namespace

QString toCsv(const Table &table)
{
    QString out;
    for (const QStringList &line : allLines(table)) {
        QStringList fields;
        for (const QString &f : line)
            fields << csvField(f);
        // An empty line joins to "" and is written as a bare CR LF.
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

QByteArray csvBytes(const Table &table)
{
    // The UTF-8 byte-order mark is placed in front of the CSV text.
    return QByteArray("\xEF\xBB\xBF") + toCsv(table).toUtf8();
}

QString toTsv(const Table &table)
{
    QString out;
    for (const QStringList &line : allLines(table))
        out += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return out;
}

QString toAlignedText(const Table &table)
{
    // Column widths are worked out separately for each unit's block, so the three blocks can
    // differ in width.
    QString out = titleLine(table) + QLatin1Char('\n');
    for (const QString &status : table.statusLines)
        out += status + QLatin1Char('\n');
    for (const Unit unit : allUnits()) {
        out += QLatin1Char('\n') + blockTitle(unit) + QLatin1Char('\n');
        const QList<QStringList> rows = blockRows(table, unit);
        QList<int> widths;
        for (const QStringList &row : rows) {
            for (qsizetype c = 0; c < row.size(); ++c) {
                // The list grows as wider rows appear, so every column index has a width.
                if (widths.size() <= c)
                    widths << 0;
                widths[c] = std::max(widths.at(c), displayWidth(row.at(c)));
            }
        }
        for (const QStringList &row : rows) {
            QString line;
            for (qsizetype c = 0; c < row.size(); ++c) {
                const QString &cell = row.at(c);
                // The pad is the column's widest display width minus this cell's width. For
                // example, "P=5年" (width 5) in a column 7 wide gets 2 spaces.
                const QString pad(widths.at(c) - displayWidth(cell), QLatin1Char(' '));
                // Numbers right-aligned under their heading, the first column left-aligned.
                line += c == 0 ? cell + pad : QStringLiteral("  ") + pad + cell;
            }
            out += line + QLatin1Char('\n');
        }
    }
    return out;
}

QByteArray toXlsx(const Table &table)
{
    // Strings are written inline in each cell, so the package needs no shared-strings part.
    QString sheet = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    const QList<QStringList> lines = allLines(table);
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const QStringList &line = lines.at(r);
        sheet += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (qsizetype c = 0; c < line.size(); ++c) {
            // Column c and row r + 1 form the A1-style reference; for example, c = 2 in the third
            // line gives "C3".
            const QString ref = columnName(static_cast<int>(c)) + QString::number(r + 1);
            // Only the parse result decides the cell's type; the <v> element holds the printed
            // text, with its fixed decimals.
            double number = 0;
            // Values (not the duration column's headings) go in as numbers.
            if (c > 0 && Numbers::parseNumber(line.at(c), &number))
                sheet += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, line.at(c));
            else
                sheet += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, xmlEscaped(line.at(c)));
        }
        sheet += QStringLiteral("</row>");
    }
    sheet += QStringLiteral("</sheetData></worksheet>");

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // Five parts: content types, package relationships, the workbook, its relationships and the
    // sheet. rId1 links the package to the workbook and the workbook to sheet1.xml.
    QList<ZipArchive::Entry> entries;
    entries << ZipArchive::Entry{
        QStringLiteral("[Content_Types].xml"),
        head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/xl/workbook.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
               "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "</Types>"};
    entries << ZipArchive::Entry{
        QStringLiteral("_rels/.rels"),
        head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
               "Target=\"xl/workbook.xml\"/></Relationships>"};
    // Built as a QString and encoded with toUtf8 because the sheet name is Chinese; the other
    // fixed parts are ASCII byte literals.
    entries << ZipArchive::Entry{
        QStringLiteral("xl/workbook.xml"),
        head + QStringLiteral("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                              "<sheets><sheet name=\"暴雨强度查算表\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
                   .toUtf8()};
    entries << ZipArchive::Entry{
        QStringLiteral("xl/_rels/workbook.xml.rels"),
        head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
               "Target=\"worksheets/sheet1.xml\"/></Relationships>"};
    entries << ZipArchive::Entry{QStringLiteral("xl/worksheets/sheet1.xml"), sheet.toUtf8()};
    return ZipArchive::pack(entries);
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    // A failed open and a short write or failed commit throw different messages, each ending with
    // the file's error string.
    AtomicFile file(fileName);
    if (!file.open())
        throw StormError(QStringLiteral("无法创建文件 \"%1\"。%2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw StormError(QStringLiteral("无法写入文件 \"%1\"。%2").arg(fileName, file.errorString()));
}

} // namespace IdfTable
