#include "detail/DetailDataFile.h"

#include <iterator>
#include "common/MakerServer.h"

#include "detail/DelimitedText.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace {

const QString kFileMark = QStringLiteral("室外详细计算文件");
const QString kV100 = QStringLiteral("版本号1.00");
const QString kV110 = QStringLiteral("版本号1.10");
const QString kV120 = QStringLiteral("版本号1.20");
const QString kV130 = QStringLiteral("版本号1.30");
const QString kV140 = QStringLiteral("版本号1.40");
const QString kV150 = QStringLiteral("版本号1.50");
// What a 1.50 header names besides its own version: the older layout its first lines hold.
const QString kCompatible = QStringLiteral("兼容");

// The keys of the network lines of a 1.50 file.
const QString kMethodKey = QStringLiteral("管网计算方法");
const QString kNotSmallerKey = QStringLiteral("管径不小于上游");
const QString kSegmentNamesKey = QStringLiteral("井段");
const QString kManholeCountKey = QStringLiteral("检查井数");
const QString kManholeKey = QStringLiteral("检查井");

// Positions (from 1) of the two text fields of a segment text.
constexpr int kMaterialField = 13;
constexpr int kPrefixField = 18;

// A line of the file on its way through the conversions, with the number of the file's own
// line it came from, so that an error can name it (0 for a line the conversion made up).
struct Line {
    QString text;
    int origin = 0;
};
using Lines = std::vector<Line>;

[[noreturn]] void fail(int line, const QString &what)
{
    if (line > 0)
        throw StormError(QStringLiteral("数据文件第%1行：%2").arg(line).arg(what));
    throw StormError(QStringLiteral("数据文件有误：%1").arg(what));
}

// The record's fields in the order of the segment text (positions 1 to 28).
std::array<double *, 28> numberFields(TDetailCalcData &d)
{
    return {&d.D_管段长度_m, &d.D_本段汇水面积_ha, &d.D_转输汇水面积_ha, &d.D_重现期_y,
            &d.D_汇流时间_min, &d.D_管内时间_min, &d.D_暴雨强度_lsha, &d.D_本段径流系数,
            &d.D_综合径流系数, &d.D_单位流量lsha, &d.D_附加流量_ls, &d.D_设计流量_ls,
            nullptr, &d.D_粗糙系数, &d.D_沟底宽_m, &d.D_沟深度_m,
            &d.D_沟边坡系数, nullptr, &d.D_管径mm, &d.D_内径mm,
            &d.D_坡度千分之, &d.D_流速_ms, &d.D_排水能力_ls, &d.D_管道坡降_m,
            &d.D_支管汇水面积_ha, &d.D_支管径流系数, &d.D_支管设计流量_ls, &d.D_支管降雨历时_min};
}

bool readNumber(const QString &text, double *value)
{
    return Numbers::parseNumber(text.trimmed(), value);
}

// ---- key=value lines -------------------------------------------------------------------

// The first line (after the header) whose name, the text before its first "=", equals the
// key ignoring case; -1 when there is none.
int findKey(const Lines &lines, const QString &key)
{
    for (size_t i = 1; i < lines.size(); ++i) {
        const QString &t = lines[i].text;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(t).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QString valueAt(const Lines &lines, int index)
{
    const QString &t = lines[index].text;
    return t.mid(t.indexOf(QLatin1Char('=')) + 1);
}

// A missing key reads as an empty value.
QString textKey(const Lines &lines, const QString &key)
{
    const int i = findKey(lines, key);
    return i < 0 ? QString() : valueAt(lines, i);
}

int requireKey(const Lines &lines, const QString &key)
{
    const int i = findKey(lines, key);
    if (i < 0)
        throw StormError(QStringLiteral("数据文件缺少“%1”一行").arg(key));
    return i;
}

double numberKey(const Lines &lines, const QString &key)
{
    const int i = requireKey(lines, key);
    const QString value = valueAt(lines, i);
    double v = 0;
    if (!readNumber(value, &v))
        fail(lines[i].origin, QStringLiteral("“%1”的值“%2”不是数值").arg(key, value));
    return v;
}

// "按内径计算": a number (true when not 0) or True / False.
bool boolKey(const Lines &lines, const QString &key)
{
    const int i = requireKey(lines, key);
    const QString value = valueAt(lines, i).trimmed();
    double v = 0;
    if (readNumber(value, &v))
        return v != 0;
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    fail(lines[i].origin, QStringLiteral("“%1”的值“%2”不是逻辑值").arg(key, value));
}

// "管段数": a whole number no larger than the file can hold (one line per segment).
int segmentCount(const Lines &lines, int fileLineCount)
{
    const QString key = QStringLiteral("管段数");
    const int i = requireKey(lines, key);
    const QString value = valueAt(lines, i).trimmed();
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok || n < 0)
        fail(lines[i].origin, QStringLiteral("管段数“%1”不是有效的整数").arg(value));
    if (n > static_cast<qlonglong>(lines.size()))
        fail(lines[i].origin, QStringLiteral("管段数%1大于文件的行数%2，文件不完整").arg(n).arg(fileLineCount));
    return static_cast<int>(n);
}

// The first line of each name, as findKey finds it, looked up at once: a file of many
// segments is read in one pass instead of one search per segment.
class KeyIndex {
public:
    explicit KeyIndex(const Lines &lines)
    {
        m_first.reserve(static_cast<qsizetype>(lines.size()));
        for (size_t i = 1; i < lines.size(); ++i) {
            const QString &t = lines[i].text;
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString name = t.left(eq).toCaseFolded();
            if (!m_first.contains(name))
                m_first.insert(name, static_cast<int>(i));
        }
    }
    // -1 when no line has the name.
    int find(const QString &key) const { return m_first.value(key.toCaseFolded(), -1); }

private:
    QHash<QString, int> m_first;
};

// The index of the line of segment j; a cut-short file ends before it.
int segmentLine(const KeyIndex &keys, int j, int fileLineCount)
{
    const int i = keys.find(QString::number(j));
    if (i < 0)
        throw StormError(QStringLiteral("数据文件不完整：第%1行之后缺少管段%2的数据行“%2=…”")
                             .arg(fileLineCount)
                             .arg(j));
    return i;
}

// The name of field `pos` (1-based) of a segment text, as the segment's fields are called.
QString segmentFieldName(int pos)
{
    static const char16_t *const names[] = {
        u"管段长度",     u"本段汇水面积", u"转输汇水面积", u"重现期",     u"汇流时间",     u"管内时间",
        u"暴雨强度",     u"本段径流系数", u"平均径流系数", u"单位流量",   u"附加流量",     u"设计流量",
        u"管道材质",     u"粗糙系数",     u"沟底宽",       u"有效水深",   u"边坡系数",     u"管径前缀",
        u"管径",         u"内径",         u"坡度",         u"流速",       u"排水能力",     u"管道坡降",
        u"支管汇水面积", u"支管径流系数", u"支管设计流量", u"支管降雨历时"};
    if (pos < 1 || pos > int(std::size(names)))
        return {};
    return QString::fromUtf16(names[pos - 1]);
}

// A segment text of `fieldCount` fields; `subject` names the segment in the messages.
TDetailCalcData parseSegment(const QString &text, int fieldCount, const QString &subject)
{
    const QStringList fields = DelimitedText::split(text, QLatin1Char('|'), false);
    if (fields.size() != fieldCount)
        throw StormError(QStringLiteral("%1应有%2项数据，实有%3项").arg(subject).arg(fieldCount).arg(fields.size()));
    TDetailCalcData d = NewDetailCalcData();
    const auto numbers = numberFields(d);
    for (int pos = 1; pos <= fieldCount; ++pos) {
        const QString &f = fields[pos - 1];
        if (pos == kMaterialField || pos == kPrefixField) {
            // Names go into the grid, the workbook and the drawings, which cannot hold control characters.
            if (std::any_of(f.cbegin(), f.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
                throw StormError(QStringLiteral("%1的第%2项（%3）含有控制字符")
                                     .arg(subject)
                                     .arg(pos)
                                     .arg(pos == kMaterialField ? QStringLiteral("管道材质") : QStringLiteral("管径前缀")));
            (pos == kMaterialField ? d.D_管道材质 : d.D_管径前缀) = f;
        } else if (!readNumber(f, numbers[pos - 1]))
            throw StormError(QStringLiteral("%1的第%2项[%3]“%4”不是数值").arg(subject).arg(pos).arg(segmentFieldName(pos), f));
    }
    return d;
}

QString quotedIfNeeded(const QString &text)
{
    if (text.contains(QLatin1Char('|')) || text.startsWith(QLatin1Char('"')))
        return DelimitedText::quote(text);
    return text;
}

// ---- the conversions of older versions ---------------------------------------------------

// 1.00 → 1.10: the additional-flow list, all zeros, becomes list 10 (line 13), where the
// 1.10 reading takes the additional flow from.
void convert100(Lines &lines)
{
    if (lines.size() < 20)
        throw StormError(QStringLiteral("数据文件不完整：版本1.00的文件应有20行，只有%1行")
                             .arg(lines.size()));
    const qsizetype items = DelimitedText::split(lines[2].text, QLatin1Char(','), true).size();
    QStringList zeros{QStringLiteral("附加流量L/s")};
    for (qsizetype k = 1; k < items; ++k)
        zeros.append(QStringLiteral("0"));
    lines.insert(lines.begin() + 2 + 10, Line{zeros.join(QLatin1Char(',')), 0});
    lines[0].text.replace(kV100, kV110, Qt::CaseInsensitive);
}

// 1.10 → a 1.30 header with segment texts in the 1.20 layout (24 fields), built from the 19
// column lists of lines 3 to 21. Display texts left blank for a zero value read as 0.
void convert110(Lines &lines)
{
    if (lines.size() < 21)
        throw StormError(QStringLiteral("数据文件不完整：版本1.10的文件应有21行，只有%1行")
                             .arg(lines.size()));
    std::array<QStringList, 19> lists;
    std::array<int, 19> origin{};
    for (int c = 0; c < 19; ++c) {
        lists[c] = DelimitedText::split(lines[2 + c].text, QLatin1Char(','), true);
        origin[c] = lines[2 + c].origin;
    }
    const int count = static_cast<int>(lists[0].size()) - 1;
    if (count < 1)
        fail(origin[0], QStringLiteral("文件中没有管段数据"));
    for (int c = 0; c < 19; ++c) {
        if (lists[c].size() != count + 1)
            fail(origin[c], QStringLiteral("列表应有%1项（标题和%2段），实有%3项")
                                .arg(count + 1)
                                .arg(count)
                                .arg(lists[c].size()));
    }

    // A number taken from item j of list c (or a piece of it); blank reads as 0.
    auto number = [&](int c, int j, const QString &piece) {
        const QString t = piece.trimmed();
        if (t.isEmpty())
            return QStringLiteral("0");
        double v = 0;
        if (!Numbers::parseNumber(t, &v))
            fail(origin[c], QStringLiteral("第%1段的“%2”不是数值").arg(j).arg(t));
        return t;
    };
    // The text after `marker` up to the next blank or the end; empty without the marker.
    auto after = [](const QString &text, const QString &marker) {
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            return QString();
        const qsizetype from = at + marker.size();
        const qsizetype blank = text.indexOf(QLatin1Char(' '), from);
        return blank < 0 ? text.mid(from) : text.mid(from, blank - from);
    };

    Lines out;
    out.push_back(lines[0]);
    out.push_back({QStringLiteral("省="), 0});
    out.push_back({QStringLiteral("市="), 0});
    out.push_back({QStringLiteral("重现期=") + number(3, 1, lists[3][1]), origin[3]});
    out.push_back({QStringLiteral("地面集水时间t1=") + number(4, 1, lists[4][1]), origin[4]});
    out.push_back({QStringLiteral("默认管道材质="), 0});
    out.push_back({QStringLiteral("按内径计算=-1"), 0});
    out.push_back({QStringLiteral("默认坡度=") + number(15, 1, lists[15][1]), origin[15]});
    out.push_back({QStringLiteral("管段数=") + QString::number(count), origin[0]});

    for (int j = 1; j <= count; ++j) {
        QStringList f;
        for (int c = 0; c <= 11; ++c)
            f.append(number(c, j, lists[c][j]));
        const QString shown = lists[12][j];
        const QString size = lists[13][j];
        const QString inner = lists[14][j];
        if (IsDitch(shown)) {
            const qsizetype n = shown.indexOf(QStringLiteral(" n="));
            f.append(quotedIfNeeded(n < 0 ? shown : shown.left(n)));
            f.append(number(12, j, after(shown, QStringLiteral("n="))));
            f.append(number(13, j, size));
            QString depth;
            if (!inner.trimmed().isEmpty()) {
                const qsizetype x = inner.indexOf(QStringLiteral("×"));
                depth = x < 0 ? inner : inner.mid(x + 1);
            }
            f.append(number(14, j, depth));
            f.append(number(12, j, IsTrapezoidDitch(shown) ? after(shown, QStringLiteral("m=")) : QString()));
            f.append(QString());
            f.append(QStringLiteral("0"));
            f.append(QStringLiteral("0"));
        } else {
            QString prefix;
            QString digits;
            for (QChar ch : size) {
                if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
                    digits.append(ch);
                else
                    prefix.append(ch);
            }
            f.append(quotedIfNeeded(shown));
            f.append(QStringLiteral("0"));
            f.append(QStringLiteral("0"));
            f.append(QStringLiteral("0"));
            f.append(QStringLiteral("0"));
            f.append(quotedIfNeeded(prefix));
            f.append(number(13, j, digits));
            f.append(number(14, j, inner));
        }
        for (int c = 15; c <= 18; ++c)
            f.append(number(c, j, lists[c][j]));
        out.push_back({QString::number(j) + QLatin1Char('=') + f.join(QLatin1Char('|')), origin[0]});
    }
    lines = std::move(out);
}

// 1.20 → 1.30: every segment text gains the four branch fields, all zero.
void convert120(Lines &lines, int fileLineCount)
{
    const int count = segmentCount(lines, fileLineCount);
    const KeyIndex keys(lines);
    for (int j = 1; j <= count; ++j) {
        const int i = segmentLine(keys, j, fileLineCount);
        const qsizetype fields = DelimitedText::split(valueAt(lines, i), QLatin1Char('|'), false).size();
        if (fields != 24)
            fail(lines[i].origin, QStringLiteral("管段%1应有24项数据，实有%2项").arg(j).arg(fields));
        lines[i].text += QStringLiteral("|0|0|0|0");
    }
    lines[0].text.replace(kV120, kV130, Qt::CaseInsensitive);
    lines[0].text.replace(kV110, kV130, Qt::CaseInsensitive);
}

DetailFileContent read130(const Lines &lines, int fileLineCount)
{
    DetailFileContent content;
    DetailFileSettings s;
    s.province = textKey(lines, QStringLiteral("省"));
    s.city = textKey(lines, QStringLiteral("市"));
    s.repeatYear = Numbers::formatDecimals(2, numberKey(lines, QStringLiteral("重现期")));
    s.stormTime = Numbers::formatDecimals(2, numberKey(lines, QStringLiteral("地面集水时间t1")));
    s.pipeMaterial = textKey(lines, QStringLiteral("默认管道材质"));
    s.calcByInner = boolKey(lines, QStringLiteral("按内径计算"));
    s.defaultSlope = Numbers::formatDecimals(3, numberKey(lines, QStringLiteral("默认坡度")));
    const int count = segmentCount(lines, fileLineCount);
    content.segments.reserve(count);
    const KeyIndex keys(lines);
    for (int j = 1; j <= count; ++j) {
        const int i = segmentLine(keys, j, fileLineCount);
        try {
            content.segments.append(parseSegment(valueAt(lines, i), 28, QStringLiteral("管段%1").arg(j)));
        } catch (const StormError &e) {
            fail(lines[i].origin, e.message());
        }
    }
    content.settings = s;
    return content;
}


// ---- the network lines of a 1.50 file ---------------------------------------------------

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString methodText(NetworkFlowMethod method)
{
    return method == NetworkFlowMethod::AreaSum ? QStringLiteral("面积叠加") : QStringLiteral("流量叠加");
}

// An optional number as a field: empty when not given.
QString optionalField(const std::optional<double> &value)
{
    return value ? Numbers::formatG(*value) : QString();
}

// The name of a manhole as it may stand in the file; `subject` names its place in messages.
QString checkedName(const QString &name, const QString &subject)
{
    if (hasControlCharacter(name))
        throw StormError(QStringLiteral("%1含有控制字符").arg(subject));
    return name;
}

std::optional<double> optionalNumber(const QString &field, const QString &subject, int line)
{
    const QString t = field.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    double v = 0;
    if (!readNumber(t, &v))
        fail(line, QStringLiteral("%1“%2”不是数值").arg(subject, t));
    return v;
}

// Reads the network lines into `content` (segments already read).
void readNetwork(const Lines &lines, DetailFileContent &content)
{
    const KeyIndex keys(lines);
    NetworkInputs network;
    if (const int i = findKey(lines, kMethodKey); i >= 0) {
        const QString value = valueAt(lines, i).trimmed();
        if (value == methodText(NetworkFlowMethod::FlowSum))
            network.method = NetworkFlowMethod::FlowSum;
        else if (value == methodText(NetworkFlowMethod::AreaSum))
            network.method = NetworkFlowMethod::AreaSum;
        else
            fail(lines[i].origin, QStringLiteral("“%1”的值“%2”不是“流量叠加”或“面积叠加”").arg(kMethodKey, value));
    }
    if (findKey(lines, kNotSmallerKey) >= 0)
        network.notSmallerThanUpstream = boolKey(lines, kNotSmallerKey);

    for (qsizetype j = 1; j <= content.segments.size(); ++j) {
        const QString key = kSegmentNamesKey + QString::number(j);
        const int i = keys.find(key);
        if (i < 0)
            throw StormError(QStringLiteral("数据文件缺少管段%1的检查井名称一行“%2=…”").arg(j).arg(key));
        const QStringList names = DelimitedText::split(valueAt(lines, i), QLatin1Char('|'), false);
        if (names.size() != 2)
            fail(lines[i].origin, QStringLiteral("管段%1的检查井名称应有2项（起点井|终点井），实有%2项").arg(j).arg(names.size()));
        TDetailCalcData &s = content.segments[j - 1];
        try {
            s.D_起点井 = checkedName(names[0], QStringLiteral("管段%1的起点井名称").arg(j));
            s.D_终点井 = checkedName(names[1], QStringLiteral("管段%1的终点井名称").arg(j));
        } catch (const StormError &e) {
            fail(lines[i].origin, e.message());
        }
    }

    if (const int c = findKey(lines, kManholeCountKey); c >= 0) {
        const QString value = valueAt(lines, c).trimmed();
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok || n < 0 || n > static_cast<qlonglong>(lines.size()))
            fail(lines[c].origin, QStringLiteral("检查井数“%1”不是有效的整数").arg(value));
        network.manholes.reserve(n);
        for (qlonglong k = 1; k <= n; ++k) {
            const QString key = kManholeKey + QString::number(k);
            const int i = keys.find(key);
            if (i < 0)
                throw StormError(QStringLiteral("数据文件不完整：缺少检查井%1的数据行“%2=…”").arg(k).arg(key));
            const QStringList f = DelimitedText::split(valueAt(lines, i), QLatin1Char('|'), false);
            if (f.size() != 4)
                fail(lines[i].origin, QStringLiteral("检查井%1应有4项数据（井号|地面标高|X|Y），实有%2项").arg(k).arg(f.size()));
            NetworkManhole m;
            try {
                m.name = checkedName(f[0], QStringLiteral("检查井%1的井号").arg(k));
            } catch (const StormError &e) {
                fail(lines[i].origin, e.message());
            }
            const QString subject = QStringLiteral("检查井%1的").arg(k);
            m.ground = optionalNumber(f[1], subject + QStringLiteral("地面标高"), lines[i].origin);
            m.x = optionalNumber(f[2], subject + QStringLiteral("X坐标"), lines[i].origin);
            m.y = optionalNumber(f[3], subject + QStringLiteral("Y坐标"), lines[i].origin);
            network.manholes.append(m);
        }
    }
    content.network = network;
}

} // namespace

QStringList NetworkDataLines(const DetailCalcList &list, const NetworkInputs &network)
{
    QStringList lines;
    lines.reserve(3 + list.size() + network.manholes.size());
    lines << kMethodKey + QLatin1Char('=') + methodText(network.method)
          << kNotSmallerKey + QLatin1Char('=') + (network.notSmallerThanUpstream ? QStringLiteral("-1") : QStringLiteral("0"));
    for (qsizetype j = 0; j < list.size(); ++j) {
        const TDetailCalcData &s = list[j];
        const QString from = checkedName(s.D_起点井, QStringLiteral("管段%1的起点井名称").arg(j + 1));
        const QString to = checkedName(s.D_终点井, QStringLiteral("管段%1的终点井名称").arg(j + 1));
        lines << kSegmentNamesKey + QString::number(j + 1) + QLatin1Char('=') + quotedIfNeeded(from) + QLatin1Char('|')
                     + quotedIfNeeded(to);
    }
    lines << kManholeCountKey + QLatin1Char('=') + QString::number(network.manholes.size());
    for (qsizetype k = 0; k < network.manholes.size(); ++k) {
        const NetworkManhole &m = network.manholes[k];
        const QString name = checkedName(m.name, QStringLiteral("检查井%1的井号").arg(k + 1));
        lines << kManholeKey + QString::number(k + 1) + QLatin1Char('=')
                     + QStringList{quotedIfNeeded(name), optionalField(m.ground), optionalField(m.x), optionalField(m.y)}
                           .join(QLatin1Char('|'));
    }
    return lines;
}

namespace {
} // namespace

QString DetailDataToText(const TDetailCalcData &d)
{
    TDetailCalcData copy = d;
    const auto numbers = numberFields(copy);
    QStringList fields;
    fields.reserve(28);
    for (int pos = 1; pos <= 28; ++pos) {
        if (pos == kMaterialField)
            fields.append(quotedIfNeeded(d.D_管道材质));
        else if (pos == kPrefixField)
            fields.append(quotedIfNeeded(d.D_管径前缀));
        else
            fields.append(Numbers::formatG(*numbers[pos - 1]));
    }
    return fields.join(QLatin1Char('|'));
}

TDetailCalcData DetailDataFromText(const QString &text, int fieldCount)
{
    return parseSegment(text, fieldCount, QStringLiteral("管段数据"));
}

QStringList DetailDataFileLines(const DetailFileSettings &settings, const DetailCalcList &list)
{
    QStringList lines;
    lines.reserve(9 + list.size());
    lines << QStringLiteral("室外详细计算文件，版本号1.30，") + MakerServer::host()
          << QStringLiteral("省=") + settings.province
          << QStringLiteral("市=") + settings.city
          << QStringLiteral("重现期=") + settings.repeatYear
          << QStringLiteral("地面集水时间t1=") + settings.stormTime
          << QStringLiteral("默认管道材质=") + settings.pipeMaterial
          << QStringLiteral("按内径计算=") + (settings.calcByInner ? QStringLiteral("-1") : QStringLiteral("0"))
          << QStringLiteral("默认坡度=") + settings.defaultSlope
          << QStringLiteral("管段数=") + QString::number(list.size());
    for (qsizetype j = 0; j < list.size(); ++j)
        lines << QString::number(j + 1) + QLatin1Char('=') + DetailDataToText(list[j]);
    return lines;
}

QStringList DetailDataFileLines(const DetailFileSettings &settings, const DetailCalcList &list,
                                const ChainLevelInputs &levels)
{
    QStringList lines = DetailDataFileLines(settings, list);
    lines[0].replace(kV130, kV140);
    lines << ChainLevelLines(levels);
    return lines;
}

QStringList DetailDataFileLines(const DetailFileSettings &settings, const DetailCalcList &list,
                                const std::optional<ChainLevelInputs> &levels,
                                const std::optional<NetworkInputs> &network)
{
    QStringList lines = levels ? DetailDataFileLines(settings, list, *levels) : DetailDataFileLines(settings, list);
    if (!hasManholeNames(list))
        return lines;
    // The header keeps the older version it holds after the words "兼容": a reader of that
    // version finds it there.
    const QString older = levels ? kV140 : kV130;
    lines[0].replace(older, kV150 + QStringLiteral("，") + kCompatible + older);
    lines << NetworkDataLines(list, network.value_or(NetworkInputs{}));
    return lines;
}

void SaveDetailData(const QString &path, const DetailFileSettings &settings, const DetailCalcList &list,
                    const std::optional<ChainLevelInputs> &levels, const std::optional<NetworkInputs> &network)
{
    if (list.isEmpty())
        throw StormError(DetailFileMessages::nothingToSave());
    TextFile::writeNew(path, DetailDataFileLines(settings, list, levels, network));
}

QString SaveDetailDataAs130(const QString &path, const DetailFileSettings &settings, const DetailCalcList &list,
                            const std::optional<ChainLevelInputs> &levels)
{
    if (list.isEmpty())
        throw StormError(DetailFileMessages::nothingToSave());
    TextFile::writeNew(path, DetailDataFileLines(settings, list));
    QStringList notices;
    if (levels)
        notices << DetailFileMessages::levelsLeftOut();
    if (hasManholeNames(list))
        notices << DetailFileMessages::networkLeftOut();
    return notices.join(QLatin1Char('\n'));
}

void SaveDetailData(const QString &path, const DetailFileSettings &settings, const DetailCalcList &list)
{
    SaveDetailData(path, settings, list, std::nullopt, std::nullopt);
}

DetailFileLoad ParseDetailData(const QStringList &fileLines)
{
    DetailFileLoad result;
    if (fileLines.isEmpty() || !fileLines.first().contains(kFileMark))
        return result;
    result.isDetailFile = true;

    const int fileLineCount = static_cast<int>(fileLines.size());
    Lines lines;
    lines.reserve(fileLines.size());
    for (int i = 0; i < fileLineCount; ++i)
        lines.push_back({fileLines[i], i + 1});

    // Each step looks at line 1 again, so an old file passes through every later step.
    QString version;
    bool fromColumns = false;
    // 1.50 is 1.40 or 1.30 (named in its header) followed by the network lines.
    const bool network = lines[0].text.contains(kV150, Qt::CaseInsensitive);
    if (network) {
        version = QStringLiteral("1.50");
        lines[0].text.remove(kV150, Qt::CaseInsensitive);
        if (!lines[0].text.contains(kV140, Qt::CaseInsensitive) && !lines[0].text.contains(kV130, Qt::CaseInsensitive))
            return result; // no layout this program reads: an unknown version
    }
    // 1.40 is 1.30 followed by the level lines.
    bool levels = false;
    if (lines[0].text.contains(kV140, Qt::CaseInsensitive)) {
        if (version.isEmpty())
            version = QStringLiteral("1.40");
        levels = true;
        lines[0].text.replace(kV140, kV130, Qt::CaseInsensitive);
    }
    if (lines[0].text.contains(kV100, Qt::CaseInsensitive)) {
        version = QStringLiteral("1.00");
        convert100(lines);
    }
    if (lines[0].text.contains(kV110, Qt::CaseInsensitive)) {
        if (version.isEmpty())
            version = QStringLiteral("1.10");
        convert110(lines);
        fromColumns = true;
    }
    if (fromColumns || lines[0].text.contains(kV120, Qt::CaseInsensitive)) {
        if (version.isEmpty())
            version = QStringLiteral("1.20");
        convert120(lines, fileLineCount);
    }
    if (lines[0].text.contains(kV130, Qt::CaseInsensitive)) {
        if (version.isEmpty())
            version = QStringLiteral("1.30");
        result.content = read130(lines, fileLineCount);
        result.content.version = version;
        if (levels)
            result.content.levels = ParseChainLevelLines(fileLines);
        if (network)
            readNetwork(lines, result.content);
    }
    return result;
}

DetailFileLoad LoadDetailData(const QString &path)
{
    return ParseDetailData(TextFile::read(path).lines);
}

QString ProposedDetailFileName(const QDate &date)
{
    return QStringLiteral("室外详算数据") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

QString ForceTxtExtension(const QString &path)
{
    // The extension starts at the last dot of the file name (not of a folder).
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? path.left(dot) : path;
    return stem + QStringLiteral(".txt");
}

namespace DetailFileMessages {
QString nothingToSave() { return QStringLiteral("没有数据可以保存！"); }
QString loadQuestion() { return QStringLiteral("载入数据会使现有的数据丢失，继续吗？"); }
QString notDetailFile() { return QStringLiteral("该文件不是室外详细计算数据文件！！"); }
QString loaded() { return QStringLiteral("计算数据载入成功！"); }
QString notLoadedWithoutZone(const QString &path, const QString &province, const QString &city)
{
    return QStringLiteral("数据文件“%1”没有载入：%2-%3的暴雨强度公式按分区给出，没有选择分区。")
        .arg(QDir::toNativeSeparators(path), province, city);
}
QString networkLeftOut()
{
    return QStringLiteral("1.30格式不保存管网数据：各管段的起点井、终点井名称，检查井表和管网计算设置没有写入文件。");
}
QString levelsLeftOut()
{
    return QStringLiteral("1.30格式不保存标高数据：各检查井的地面标高、起点管内底标高或埋深、最小覆土和衔接方式没有写入文件。");
}
} // namespace DetailFileMessages
