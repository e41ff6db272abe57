/*
 * Reads the segment table and the optional manhole table from CSV bytes into a DetailCalcList and
 * a manhole list. Table decodes the bytes and takes the first non-blank line as the header. It
 * matches header cells to column rules by alias, with a bracketed unit giving a conversion factor,
 * and keeps the non-blank rows with their spreadsheet numbers. readSegments turns each row into a
 * SegmentInput, filling defaults, and stores it through StoreSegment; the row numbers it collects
 * let checkTree name rows when a manhole has two leaving segments or the flow loops.
 * ImportNetworkTables reads the files under a size cap and hands them to ParseNetworkTables.
 */
#include "detail/NetworkImport.h"

#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/TextDecode.h"
#include "common/TextFile.h"
#include "detail/DelimitedText.h"
#include "detail/SegmentRules.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// One tag per column a table may have; Table keys the columns it found by these tags, and the
// segment and manhole rules use separate sets of them.
enum class Col {
    From, To, Length, Area, Coefficient, Period, Material, Slope, ExtraFlow, Width, Roughness, SideSlope,
    Name, Ground, X, Y,
};

// A unit a column may name and the factor that turns its values into the column's own unit.
struct Unit {
    QStringList names; // compared ignoring case
    double factor = 1;
};

struct ColumnRule {
    Col col;
    QString title;       // the name errors use
    QStringList aliases; // header names taken for it (blanks removed, case ignored)
    // A header without a bracketed unit keeps factor 1, which is the factor of each list's first
    // unit; an empty list makes any bracketed unit an error.
    QList<Unit> units;   // the first one is the default; empty: a column without a unit
    bool text = false;
};

// One shared list, used by the length, width, ground level and coordinate columns.
const QList<Unit> &lengthUnits()
{
    static const QList<Unit> u{{{QStringLiteral("m"), QStringLiteral("米")}, 1},
                               {{QStringLiteral("km"), QStringLiteral("千米"), QStringLiteral("公里")}, 1000}};
    return u;
}

QList<ColumnRule> segmentColumns()
{
    // Area is held in ha: 5000 m² × 1e-4 = 0.5 ha, and 0.2 km² × 100 = 20 ha.
    const QList<Unit> area{{{QStringLiteral("ha"), QStringLiteral("公顷"), QStringLiteral("hm2"), QStringLiteral("hm²")}, 1},
                           {{QStringLiteral("m2"), QStringLiteral("m²"), QStringLiteral("㎡"), QStringLiteral("平方米")}, 1e-4},
                           {{QStringLiteral("km2"), QStringLiteral("km²"), QStringLiteral("平方公里")}, 100}};
    // Slope is held in ‰: 0.5% × 10 = 5‰.
    const QList<Unit> slope{{{QStringLiteral("‰"), QStringLiteral("千分之")}, 1},
                            {{QStringLiteral("%"), QStringLiteral("％"), QStringLiteral("百分之")}, 10}};
    const QList<Unit> flow{{{QStringLiteral("L/s"), QStringLiteral("升/秒")}, 1},
                           {{QStringLiteral("m3/s"), QStringLiteral("m³/s")}, 1000}};
    const QList<Unit> years{{{QStringLiteral("a"), QStringLiteral("年"), QStringLiteral("y")}, 1}};
    // Aliases compare without case, so the one-letter aliases "P", "n" and "m" also take "p", "N"
    // and "M" as headers.
    return {
        {Col::From, QStringLiteral("起点井"), {QStringLiteral("起点井"), QStringLiteral("起点井号"), QStringLiteral("起点"), QStringLiteral("上游井")}, {}, true},
        {Col::To, QStringLiteral("终点井"), {QStringLiteral("终点井"), QStringLiteral("终点井号"), QStringLiteral("终点"), QStringLiteral("下游井")}, {}, true},
        {Col::Length, QStringLiteral("长度"), {QStringLiteral("长度"), QStringLiteral("管段长度"), QStringLiteral("管长")}, lengthUnits()},
        {Col::Area, QStringLiteral("汇水面积"), {QStringLiteral("汇水面积"), QStringLiteral("本段汇水面积")}, area},
        {Col::Coefficient, QStringLiteral("径流系数"), {QStringLiteral("径流系数"), QStringLiteral("本段径流系数")}, {}},
        {Col::Period, QStringLiteral("重现期"), {QStringLiteral("重现期"), QStringLiteral("P")}, years},
        {Col::Material, QStringLiteral("材料"), {QStringLiteral("材料"), QStringLiteral("管道材质"), QStringLiteral("材质")}, {}, true},
        {Col::Slope, QStringLiteral("坡度"), {QStringLiteral("坡度"), QStringLiteral("管道坡度")}, slope},
        {Col::ExtraFlow, QStringLiteral("附加流量"), {QStringLiteral("附加流量")}, flow},
        {Col::Width, QStringLiteral("沟底宽"), {QStringLiteral("沟底宽"), QStringLiteral("沟宽")}, lengthUnits()},
        {Col::Roughness, QStringLiteral("粗糙系数"), {QStringLiteral("粗糙系数"), QStringLiteral("n")}, {}},
        {Col::SideSlope, QStringLiteral("边坡系数"), {QStringLiteral("边坡系数"), QStringLiteral("m")}, {}},
    };
}

QList<ColumnRule> manholeColumns()
{
    return {
        {Col::Name, QStringLiteral("井号"), {QStringLiteral("井号"), QStringLiteral("井名"), QStringLiteral("检查井")}, {}, true},
        {Col::Ground, QStringLiteral("地面标高"), {QStringLiteral("地面标高"), QStringLiteral("地面高程")}, lengthUnits()},
        {Col::X, QStringLiteral("X"), {QStringLiteral("X"), QStringLiteral("X坐标")}, lengthUnits()},
        {Col::Y, QStringLiteral("Y"), {QStringLiteral("Y"), QStringLiteral("Y坐标")}, lengthUnits()},
    };
}

// Removes every whitespace character, inner ones too, so "管段 长度" matches the alias "管段长度".
QString withoutBlanks(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out.append(c);
    return out;
}

// A column found in the header: its place and the factor of the unit it names.
struct Found {
    int index = -1;
    QString header; // the header cell as written, for messages
    double factor = 1;
};

// A table read into header and rows, each row with its number as the spreadsheet shows it.
class Table {
public:
    // The delimiter is chosen from the header line alone (a tab if it has one, else a comma), and
    // every data row is split with that same delimiter.
    Table(const QByteArray &bytes, const QString &name, const QList<ColumnRule> &rules) : m_name(name)
    {
        const QStringList lines = TextDecode::linesOfUtf8OrAnsi(bytes);
        int headerLine = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (!lines[i].trimmed().isEmpty()) {
                headerLine = i;
                break;
            }
        }
        if (headerLine < 0)
            throw StormError(QStringLiteral("%1是空的，没有标题行").arg(m_name));
        const QChar delimiter = lines[headerLine].contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',');
        const QStringList header = DelimitedText::split(lines[headerLine], delimiter, true);
        // The header's spreadsheet row number (index + 1) goes along for messages.
        for (int c = 0; c < header.size(); ++c)
            takeHeader(header[c], c, headerLine + 1, rules);
        for (int i = headerLine + 1; i < lines.size(); ++i) {
            QStringList fields = DelimitedText::split(lines[i], delimiter, true);
            // Rows whose fields are all blank are skipped, but each kept row stores its own line
            // index + 1, so later rows keep the numbers the spreadsheet shows.
            if (std::all_of(fields.cbegin(), fields.cend(), [](const QString &f) { return f.trimmed().isEmpty(); }))
                continue;
            m_rows.push_back({i + 1, fields});
        }
    }

    bool has(Col col) const { return m_found.contains(col); }

    void require(Col col, const QString &title) const
    {
        if (!has(col))
            throw StormError(QStringLiteral("%1缺少“%2”列").arg(m_name, title));
    }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int rowNumber(int r) const { return m_rows[r].number; }

    // A column absent from the header reads as empty. A row shorter than the header also reads
    // empty, because QStringList::value returns a default string for an index out of range.
    QString cell(int r, Col col) const
    {
        const auto it = m_found.constFind(col);
        if (it == m_found.cend())
            return {};
        return m_rows[r].fields.value(it->index).trimmed();
    }

    QString where(int r, Col col) const
    {
        return QStringLiteral("%1第%2行“%3”列").arg(m_name).arg(rowNumber(r)).arg(m_found.value(col).header);
    }

    QString rowPlace(int r) const { return QStringLiteral("%1第%2行").arg(m_name).arg(rowNumber(r)); }

    // The cell as a number in the column's own unit; std::nullopt when blank. Negative
    // values and texts that are no number are refused.
    std::optional<double> number(int r, Col col, bool mayBeNegative = false) const
    {
        const QString t = cell(r, col);
        if (t.isEmpty())
            return std::nullopt;
        double v = 0;
        if (!Numbers::parseNumber(t, &v))
            throw StormError(QStringLiteral("%1：“%2”不是数值").arg(where(r, col), t));
        if (!mayBeNegative && v < 0)
            throw StormError(QStringLiteral("%1：“%2”不能为负数").arg(where(r, col), t));
        return v * m_found.value(col).factor;
    }

    QString text(int r, Col col, const QString &title) const
    {
        const QString t = cell(r, col);
        // A text cell holding any control character is refused rather than stored into a name or
        // material.
        if (std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            throw StormError(QStringLiteral("%1：%2含有控制字符").arg(where(r, col), title));
        return t;
    }

private:
    // For example, "汇水面积（m2）" splits into the name 汇水面积 and the unit m2, giving factor 1e-4. With
    // no closing bracket, the unit runs to the end of the cell, and text after a closing bracket
    // is dropped. A header that matches no alias is ignored.
    void takeHeader(const QString &cell, int index, int line, const QList<ColumnRule> &rules)
    {
        // "坡度(%)", "汇水面积（m2）", "长度 [km]": the name and the unit in brackets.
        QString name = cell.trimmed();
        QString unit;
        const qsizetype open = name.indexOf(QRegularExpression(QStringLiteral("[(（\\[]")));
        if (open >= 0) {
            qsizetype close = name.indexOf(QRegularExpression(QStringLiteral("[)）\\]]")), open + 1);
            if (close < 0)
                close = name.size();
            unit = withoutBlanks(name.mid(open + 1, close - open - 1));
            name = name.left(open);
        }
        name = withoutBlanks(name);
        for (const ColumnRule &rule : rules) {
            if (!rule.aliases.contains(name, Qt::CaseInsensitive))
                continue;
            const QString place = QStringLiteral("%1第%2行“%3”列").arg(m_name).arg(line).arg(cell.trimmed());
            // Two header cells naming one column, such as "起点" and "起点井", are an error rather than
            // letting one shadow the other.
            if (m_found.contains(rule.col))
                throw StormError(QStringLiteral("%1：“%2”列出现了两次").arg(place, rule.title));
            Found f{index, cell.trimmed(), 1};
            if (!unit.isEmpty()) {
                bool known = false;
                for (const Unit &u : rule.units) {
                    if (u.names.contains(unit, Qt::CaseInsensitive)) {
                        f.factor = u.factor;
                        known = true;
                        break;
                    }
                }
                // The message lists the first name of each allowed unit, or, for a column without
                // units, says that no unit may be written.
                if (!known) {
                    QStringList names;
                    for (const Unit &u : rule.units)
                        names << u.names.first();
                    throw StormError(names.isEmpty()
                                         ? QStringLiteral("%1：“%2”列没有单位，不能写“%3”").arg(place, rule.title, unit)
                                         : QStringLiteral("%1：单位“%2”不认识，可用的单位：%3")
                                               .arg(place, unit, names.join(QStringLiteral("、"))));
                }
            }
            m_found.insert(rule.col, f);
            return;
        }
    }

    struct Row {
        int number = 0;
        QStringList fields;
    };
    QString m_name;
    QHash<Col, Found> m_found;
    std::vector<Row> m_rows;
};

// Numbers go into SegmentInput as text in the %g-like form of Numbers::formatG.
QString general(double v)
{
    return Numbers::formatG(v);
}

// `rowNumbers` grows in step with the returned list, one entry after each stored segment, so entry
// i is the spreadsheet row of segment i.
DetailCalcList readSegments(const QByteArray &bytes, const NetworkImportDefaults &defaults, std::vector<int> &rowNumbers)
{
    const QList<ColumnRule> rules = segmentColumns();
    const Table table(bytes, QStringLiteral("管段表"), rules);
    // Each required column's title is taken from its rule, so the messages use the same title as
    // the rule.
    for (Col c : {Col::From, Col::To, Col::Length})
        table.require(c, std::find_if(rules.cbegin(), rules.cend(), [c](const ColumnRule &s) { return s.col == c; })->title);
    if (table.rowCount() == 0)
        throw StormError(QStringLiteral("管段表没有管段：标题行下面没有数据行"));

    DetailCalcList list;
    list.reserve(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString from = table.text(r, Col::From, QStringLiteral("井号"));
        const QString to = table.text(r, Col::To, QStringLiteral("井号"));
        if (from.isEmpty())
            throw StormError(QStringLiteral("%1：没有起点井").arg(table.where(r, Col::From)));
        if (to.isEmpty())
            throw StormError(QStringLiteral("%1：没有终点井").arg(table.where(r, Col::To)));
        if (from == to)
            throw StormError(QStringLiteral("%1：起点井与终点井都是“%2”").arg(table.rowPlace(r), from));
        const std::optional<double> length = table.number(r, Col::Length);
        // A blank length is refused too, not only zero or negative ones.
        if (!length || *length <= 0)
            throw StormError(QStringLiteral("%1：管段长度应大于0").arg(table.where(r, Col::Length)));
        const double area = table.number(r, Col::Area).value_or(0);
        const std::optional<double> psi = table.number(r, Col::Coefficient);
        // A blank area counts as 0, so the coefficient is required only for a positive area. The
        // message differs between a blank cell and a table that has no coefficient column at all.
        if (area > 0 && !psi)
            throw StormError(table.has(Col::Coefficient)
                                 ? QStringLiteral("%1：有汇水面积的管段需要径流系数").arg(table.where(r, Col::Coefficient))
                                 : QStringLiteral("%1：有汇水面积，但管段表没有“径流系数”列").arg(table.rowPlace(r)));
        // Together with number()'s refusal of negatives, this keeps the coefficient within 0 to 1.
        if (psi && *psi > 1)
            throw StormError(QStringLiteral("%1：径流系数不能大于1").arg(table.where(r, Col::Coefficient)));
        const double period = table.number(r, Col::Period).value_or(defaults.returnPeriod);
        if (period <= 0)
            throw StormError(QStringLiteral("%1：重现期应大于0").arg(table.where(r, Col::Period)));
        QString material = table.text(r, Col::Material, QStringLiteral("材料"));
        if (material.isEmpty())
            material = defaults.material;
        // When the cell was blank the material came from the defaults, so the message names the
        // row instead of a column.
        if (!defaults.knownMaterials.isEmpty() && !defaults.knownMaterials.contains(material))
            throw StormError(table.cell(r, Col::Material).isEmpty()
                                 ? QStringLiteral("%1：没有这种管材：%2").arg(table.rowPlace(r), material)
                                 : QStringLiteral("%1：没有这种管材：%2").arg(table.where(r, Col::Material), material));

        // All numbers are already in the columns' own units, so the units written here are fixed
        // at m and ha.
        SegmentInput in;
        in.mode = SegmentMode::Add;
        in.length = general(*length);
        in.lengthUnit = QStringLiteral("m");
        in.area = general(area);
        in.areaUnit = QStringLiteral("ha");
        in.coefficient = general(psi.value_or(0));
        in.repeatYear = general(period);
        in.material = material;
        const int kind = SegmentKind(material);
        in.shown = SegmentLayoutRows(true, kind);
        in.slope = general(table.number(r, Col::Slope).value_or(defaults.slope));
        in.extraFlow = general(table.number(r, Col::ExtraFlow).value_or(0));
        // A nonzero SegmentKind needs the width and roughness cells, and kinds 2 and 4 need the
        // side slope as well; kind 0 leaves these columns unread.
        if (kind != 0) {
            const auto need = [&](Col c, const QString &title) {
                const std::optional<double> v = table.number(r, c);
                if (!v)
                    throw StormError(QStringLiteral("%1：%2需要“%3”的值").arg(table.rowPlace(r), material, title));
                return general(*v);
            };
            in.width = need(Col::Width, QStringLiteral("沟底宽"));
            in.roughness = need(Col::Roughness, QStringLiteral("粗糙系数"));
            if (kind == 2 || kind == 4)
                in.sideSlope = need(Col::SideSlope, QStringLiteral("边坡系数"));
        }
        // Any status other than Stored becomes an error naming the row. The manhole names are set
        // on the record afterwards, and the record is appended here.
        SegmentOutcome outcome = StoreSegment(in, list);
        if (outcome.status != SegmentOutcome::Status::Stored)
            throw StormError(QStringLiteral("%1：%2").arg(table.rowPlace(r), outcome.message));
        outcome.record.D_起点井 = from;
        outcome.record.D_终点井 = to;
        list.append(outcome.record);
        rowNumbers.push_back(table.rowNumber(r));
    }
    return list;
}

// Every manhole has one segment leaving it at most, and no path downstream comes back.
void checkTree(const DetailCalcList &list, const std::vector<int> &rows)
{
    QHash<QString, int> leaving; // manhole → index of the segment leaving it
    for (int i = 0; i < list.size(); ++i) {
        const QString &from = list[i].D_起点井;
        const auto it = leaving.constFind(from);
        if (it != leaving.cend())
            throw StormError(QStringLiteral("管段表第%1行：检查井“%2”在第%3行已有一段管段流出，一个检查井只能流出一段")
                                 .arg(rows[i])
                                 .arg(from)
                                 .arg(rows[*it]));
        leaving.insert(from, i);
    }
    // Following the flow from each segment reaches an outfall within as many steps as there
    // are segments; the states mark segments known to reach one.
    std::vector<char> state(list.size(), 0); // 0 unknown, 1 on the current path, 2 reaches an outfall
    for (int start = 0; start < list.size(); ++start) {
        std::vector<int> path;
        int i = start;
        while (i >= 0 && state[i] == 0) {
            state[i] = 1;
            path.push_back(i);
            i = leaving.value(list[i].D_终点井, -1);
        }
        // A 1 can only be on the current walk, because every finished walk is set to 2. Later
        // walks therefore stop at known segments, and each segment is walked once in all.
        if (i >= 0 && state[i] == 1)
            throw StormError(QStringLiteral("管段表第%1行：从检查井“%2”顺水流向下游又回到了它，管网成环")
                                 .arg(rows[i])
                                 .arg(list[i].D_起点井));
        for (int p : path)
            state[p] = 2;
    }
}

// `seen` maps each name to its spreadsheet row so that a duplicate can name the earlier row.
// Ground level and coordinates may be negative. A table with no data rows gives an empty list.
NetworkManholeList readManholes(const QByteArray &bytes)
{
    const QList<ColumnRule> rules = manholeColumns();
    const Table table(bytes, QStringLiteral("检查井表"), rules);
    table.require(Col::Name, QStringLiteral("井号"));
    NetworkManholeList manholes;
    QHash<QString, int> seen;
    for (int r = 0; r < table.rowCount(); ++r) {
        NetworkManhole m;
        m.name = table.text(r, Col::Name, QStringLiteral("井号"));
        if (m.name.isEmpty())
            throw StormError(QStringLiteral("%1：没有井号").arg(table.where(r, Col::Name)));
        if (seen.contains(m.name))
            throw StormError(QStringLiteral("%1：井号“%2”在第%3行已经出现")
                                 .arg(table.where(r, Col::Name), m.name)
                                 .arg(seen.value(m.name)));
        seen.insert(m.name, table.rowNumber(r));
        m.ground = table.number(r, Col::Ground, true);
        m.x = table.number(r, Col::X, true);
        m.y = table.number(r, Col::Y, true);
        // Coordinates come as a pair, both or neither.
        if (m.x.has_value() != m.y.has_value())
            throw StormError(QStringLiteral("%1：X与Y应同时给出").arg(table.rowPlace(r)));
        manholes.append(m);
    }
    return manholes;
}

// The size message shows the limit in whole MB (32 for the current limit).
QByteArray readTable(const QString &path, const QString &name)
{
    QByteArray bytes;
    QString reason;
    if (!TextFile::readAtMost(path, kNetworkTableMaxBytes, &bytes, &reason))
        throw StormError(QStringLiteral("无法读取%1“%2”：%3").arg(name, path, reason));
    if (bytes.size() > kNetworkTableMaxBytes)
        throw StormError(QStringLiteral("%1“%2”过大：超过%3 MB").arg(name, path).arg(kNetworkTableMaxBytes / (1024 * 1024)));
    return bytes;
}

} // namespace

// Segments are read and checked for tree form before the manhole table is read, so segment errors
// come first. Only `manholes` is set on the network; its other settings keep their defaults.
NetworkImportResult ParseNetworkTables(const QByteArray &segmentBytes, const std::optional<QByteArray> &manholeBytes,
                                       const NetworkImportDefaults &defaults)
{
    NetworkImportResult result;
    std::vector<int> rows;
    result.segments = readSegments(segmentBytes, defaults, rows);
    checkTree(result.segments, rows);
    if (manholeBytes)
        result.network.manholes = readManholes(*manholeBytes);
    return result;
}

NetworkImportResult ImportNetworkTables(const QString &segmentPath, const QString &manholePath,
                                        const NetworkImportDefaults &defaults)
{
    const QByteArray segments = readTable(segmentPath, QStringLiteral("管段表"));
    std::optional<QByteArray> manholes;
    // An empty path leaves `manholes` absent, which ParseNetworkTables takes as no manhole table.
    if (!manholePath.isEmpty())
        manholes = readTable(manholePath, QStringLiteral("检查井表"));
    return ParseNetworkTables(segments, manholes, defaults);
}
