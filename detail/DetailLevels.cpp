/*
 * Computes the invert, depth and cover levels along a chain of segments, and reads and writes the
 * level inputs as key=value lines. ComputeChainLevels checks the inputs in a fixed order and
 * returns the first refusal as a message. It then walks the segments from upstream, deriving each
 * segment's upstream invert from the previous segment's downstream end, the joining rule and the
 * cover. Water depths come from WaterDepthAtDesignFlow, a bisection over relativeFlow. The
 * ShiftLevelsFor* functions keep groundLevels indexed by manhole as segments are inserted,
 * appended, removed or swapped. ChainLevelLines and ParseChainLevelLines write and read the same
 * keys.
 */
#include "detail/DetailLevels.h"

#include "detail/DelimitedText.h"
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace {

// The key names shared by ChainLevelLines and ParseChainLevelLines. Matching on read ignores case.
const QString kGroundKey = QStringLiteral("地面标高");
const QString kStartInvertKey = QStringLiteral("起点管内底标高");
const QString kStartDepthKey = QStringLiteral("起点埋深");
const QString kMinCoverKey = QStringLiteral("最小覆土");
const QString kJoinKey = QStringLiteral("衔接方式");
const QString kLiningKey = QStringLiteral("明渠护面");

// Segment r is named by its two manholes, so segment 2 reads "2-3".
QString segmentName(int r)
{
    return QStringLiteral("%1-%2").arg(r).arg(r + 1);
}

// The discharge of the section at water depth y, up to a common factor (the roughness and
// the slope): a circle of diameter h, or the segment's ditch.
double relativeFlow(const TDetailCalcData &d, double h, double y)
{
    if (IsDitch(d.D_管道材质))
        return DitchSection(IsOpenDitch(d.D_管道材质), d.D_沟边坡系数, 0.001, 1.0, y, d.D_沟底宽_m).flow;
    // A depth at or above h is capped at the full circle, so the fill ratio passed to
    // CircularSection never exceeds 1.
    if (y >= h)
        return CircularSection(h * 1000.0, 1.0, 1.0, 1.0).flow;
    return CircularSection(h * 1000.0, y / h, 1.0, 1.0).flow;
}

// A finite number from a text; false for a blank text or any other.
bool readValue(const QString &text, double *value)
{
    // Trims first, so " 12.5 " is accepted. A parsed NaN or infinity is rejected.
    return Numbers::parseNumber(text.trimmed(), value) && std::isfinite(*value);
}

QString m2(double v)
{
    return Numbers::formatDecimals(2, v);
}

bool inRange(double v, double low, double high)
{
    return v >= low && v <= high;
}

QString rangeText(double low, double high)
{
    return QStringLiteral("%1～%2 m").arg(Numbers::formatG(low), Numbers::formatG(high));
}

// Pads the ground levels to one per manhole of a chain of n segments.
void padGround(QStringList &ground, int n)
{
    // Pads with blanks up to n+1 entries, so the Shift functions index a full list even when fewer
    // levels were given. A longer list is left as it is.
    while (ground.size() < n + 1)
        ground.append(QString());
}

ChainLevels refuse(const QString &message)
{
    // A refusal: ok stays false and segments stays empty; only the message is set.
    ChainLevels out;
    out.message = message;
    return out;
}

// The value of the first line named `key` (ignoring case), or nullopt.
std::optional<QString> keyValue(const QStringList &lines, const QString &key)
{
    for (const QString &t : lines) {
        // Lines without '=' are skipped. The name is trimmed before comparing, but the value after
        // '=' is returned untrimmed, so callers trim it where needed.
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(t).left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return t.mid(eq + 1);
    }
    return std::nullopt;
}

QString fieldText(const QString &text)
{
    // Quotes a ground level that holds the '|' separator or begins with a quote, so it does not
    // break the joined line apart.
    if (text.contains(QLatin1Char('|')) || text.startsWith(QLatin1Char('"')))
        return DelimitedText::quote(text);
    return text;
}

} // namespace

QString ManholeJoinText(ManholeJoin join)
{
    return join == ManholeJoin::WaterToWater ? QStringLiteral("水面平接") : QStringLiteral("管顶平接");
}

std::optional<ManholeJoin> ManholeJoinFromText(const QString &text)
{
    const QString t = text.trimmed();
    // A blank rule defaults to crown-to-crown. Any other text gives nullopt, which
    // ParseChainLevelLines keeps in unknownJoin.
    if (t.isEmpty() || t == ManholeJoinText(ManholeJoin::CrownToCrown))
        return ManholeJoin::CrownToCrown;
    if (t == ManholeJoinText(ManholeJoin::WaterToWater))
        return ManholeJoin::WaterToWater;
    return std::nullopt;
}

QString ManholeName(int k)
{
    return QStringLiteral("检查井%1").arg(k);
}

double SectionHeight(const TDetailCalcData &d)
{
    if (IsDitch(d.D_管道材质))
        return d.D_沟深度_m;
    // Pipe sizes are in mm: D_内径mm 300 gives h = 0.3 m. A 0 falls back to D_管径mm, and 0 for both
    // gives h = 0, which ComputeChainLevels refuses.
    return (d.D_内径mm > 0 ? d.D_内径mm : d.D_管径mm) / 1000.0;
}

std::optional<double> WaterDepthAtDesignFlow(const TDetailCalcData &d)
{
    const double h = SectionHeight(d);
    const double flow = d.D_设计流量_ls;
    const double capacity = d.D_排水能力_ls;
    // The negated comparisons also catch NaN.
    if (!(h > 0) || !std::isfinite(h))
        return std::nullopt;
    // The capacity comes with the calculation; without it the water depth is not known.
    if (!(capacity > 0) || !std::isfinite(capacity) || !std::isfinite(flow))
        return std::nullopt;
    // Zero or negative flow means an empty section.
    if (!(flow > 0))
        return 0.0;
    // A flow at or over capacity fills the section without any search.
    if (flow >= capacity)
        return h;
    // The depth whose discharge is flow / capacity of the discharge at h. A part-full circle
    // carries most near 0.938 of its diameter (more than full), so the search runs below that
    // peak, where the discharge grows with the depth; a ditch's grows all the way to h.
    const bool ditch = IsDitch(d.D_管道材质);
    // The target scales the full-section discharge: flow 40 l/s against capacity 80 l/s asks for
    // half of relativeFlow at h.
    const double target = flow / capacity * relativeFlow(d, h, h);
    double low = 0;
    double high = ditch ? h : 0.9381 * h;
    // If even the upper bound carries less than the target, the full height is returned.
    if (!(relativeFlow(d, h, high) >= target))
        return h;
    // Each halving moves low to a depth that carries less than the target, and high to one that
    // carries at least the target. The loop stops after 200 halvings or once the interval is under
    // 1e-12 m. Returning high gives a depth whose discharge reaches the target.
    for (int i = 0; i < 200 && high - low > 1e-12; ++i) {
        const double mid = (low + high) / 2;
        if (relativeFlow(d, h, mid) < target)
            low = mid;
        else
            high = mid;
    }
    return high;
}

void ShiftLevelsForInsert(ChainLevelInputs &in, int segmentsBefore, int row)
{
    // Nothing shifts when no ground levels were given, and a row outside 1..segmentsBefore is
    // ignored.
    if (in.groundLevels.isEmpty() || row < 1 || row > segmentsBefore)
        return;
    // Example: 3 segments with g1..g4, insert at row 2 gives g1, g2, blank, g3, g4. The new
    // segment runs from manhole 2 to the blank manhole 3, and the old second segment now starts
    // there.
    padGround(in.groundLevels, segmentsBefore);
    // The new segment's downstream manhole, between it and the segment it was put before.
    in.groundLevels.insert(row, QString());
}

void ShiftLevelsForAppend(ChainLevelInputs &in, int segmentsBefore)
{
    if (in.groundLevels.isEmpty())
        return;
    padGround(in.groundLevels, segmentsBefore);
    // Only a list of exactly n+1 gains the new last manhole; a list already longer is left as it
    // is.
    if (in.groundLevels.size() == segmentsBefore + 1)
        in.groundLevels.append(QString());
}

void ShiftLevelsForRemove(ChainLevelInputs &in, int segmentsBefore, int row)
{
    if (in.groundLevels.isEmpty() || row < 1 || row > segmentsBefore)
        return;
    padGround(in.groundLevels, segmentsBefore);
    // Removing row r drops index r, the ground level of manhole r+1, so the following segment now
    // starts at manhole r.
    in.groundLevels.removeAt(row);
}

void ShiftLevelsForSwap(ChainLevelInputs &in, int segmentsBefore, int row)
{
    if (in.groundLevels.isEmpty() || row < 1 || row + 1 > segmentsBefore)
        return;
    padGround(in.groundLevels, segmentsBefore);
    // Indices row and row+1 are manholes row+1 and row+2, the downstream manholes of the two
    // swapped segments, so each segment keeps its own. The guard makes both rows exist.
    in.groundLevels.swapItemsAt(row, row + 1);
}

ChainLevels ComputeChainLevels(const DetailCalcList &list, const ChainLevelInputs &inputs)
{
    const int n = static_cast<int>(list.size());
    // Checks run in order, and the first failure returns its message. An empty list is refused
    // before any input is read.
    if (n == 0)
        return refuse(QStringLiteral("没有管段，无法计算标高"));

    if (!inputs.unknownJoin.isEmpty())
        return refuse(QStringLiteral("衔接方式“%1”不是“管顶平接”或“水面平接”").arg(inputs.unknownJoin.trimmed()));

    // Ground levels, one per manhole.
    if (inputs.groundLevels.size() > n + 1)
        return refuse(QStringLiteral("给出了%1个地面标高，%2个管段只有%3个检查井")
                          .arg(inputs.groundLevels.size())
                          .arg(n)
                          .arg(n + 1));
    // Only more than n+1 levels are refused outright. A shorter list reads as blanks through
    // value(), so the absent manholes are reported as missing.
    QList<double> ground(n + 1, 0.0);
    QStringList missing;
    // Blank levels are gathered so one message names them all. A non-number or an out-of-range
    // level refuses at once.
    for (int k = 1; k <= n + 1; ++k) {
        const QString text = inputs.groundLevels.value(k - 1).trimmed();
        if (text.isEmpty()) {
            missing.append(ManholeName(k));
            continue;
        }
        if (!readValue(text, &ground[k - 1]))
            return refuse(QStringLiteral("%1的地面标高“%2”不是数值").arg(ManholeName(k), text));
        if (!inRange(ground[k - 1], kLowestLevel, kHighestLevel))
            return refuse(QStringLiteral("%1的地面标高%2超出范围（%3）")
                              .arg(ManholeName(k), text, rangeText(kLowestLevel, kHighestLevel)));
    }
    if (!missing.isEmpty())
        return refuse(QStringLiteral("%1没有地面标高").arg(missing.join(QStringLiteral("、"))));

    double minCover = 0;
    // A blank minimum cover fails readValue and is refused as not a number.
    if (!readValue(inputs.minCover, &minCover))
        return refuse(QStringLiteral("最小覆土“%1”不是数值").arg(inputs.minCover.trimmed()));
    if (minCover < 0)
        return refuse(QStringLiteral("最小覆土%1 m为负数").arg(Numbers::formatG(minCover)));
    if (minCover > kGreatestDepth)
        return refuse(QStringLiteral("最小覆土%1 m超出范围（%2）")
                          .arg(inputs.minCover.trimmed(), rangeText(0, kGreatestDepth)));

    // Lengths within what a drawing can hold.
    for (int r = 1; r <= n; ++r) {
        const double length = list[r - 1].D_管段长度_m;
        // The negated test also refuses a NaN length.
        if (!(length >= 0 && length <= kLongestSegment))
            return refuse(QStringLiteral("管段%1的长度%2 m超出范围（%3）")
                              .arg(segmentName(r), Numbers::formatG(length), rangeText(0, kLongestSegment)));
    }

    // Every segment needs its section.
    QList<double> height(n, 0.0);
    for (int r = 1; r <= n; ++r) {
        height[r - 1] = SectionHeight(list[r - 1]);
        if (!(height[r - 1] > 0) || !std::isfinite(height[r - 1]))
            return refuse(QStringLiteral("管段%1还没有%2，请先计算")
                              .arg(segmentName(r), IsDitch(list[r - 1].D_管道材质) ? QStringLiteral("有效水深")
                                                                                  : QStringLiteral("管径")));
    }
    // The water depths at the design flows.
    QList<double> water(n, 0.0);
    for (int r = 1; r <= n; ++r) {
        const std::optional<double> y = WaterDepthAtDesignFlow(list[r - 1]);
        if (!y && inputs.join == ManholeJoin::WaterToWater)
            return refuse(QStringLiteral("管段%1还没有排水能力，无法按水面平接计算，请先计算").arg(segmentName(r)));
        // Under crown-to-crown an unknown water depth is not needed and is taken as the full
        // height.
        water[r - 1] = y.value_or(height[r - 1]);
    }

    // The start at manhole 1.
    const bool startIsDepth = inputs.startKind == ChainLevelInputs::Start::Depth;
    const QString startLabel = startIsDepth ? kStartDepthKey : kStartInvertKey;
    double start = 0;
    if (inputs.startValue.trimmed().isEmpty())
        return refuse(QStringLiteral("%1没有%2").arg(ManholeName(1), startLabel));
    if (!readValue(inputs.startValue, &start))
        return refuse(QStringLiteral("%1的%2“%3”不是数值").arg(ManholeName(1), startLabel, inputs.startValue.trimmed()));
    if (startIsDepth && start < 0)
        return refuse(QStringLiteral("%1的%2%3 m为负数").arg(ManholeName(1), startLabel, Numbers::formatG(start)));
    if (startIsDepth && start > kGreatestDepth)
        return refuse(QStringLiteral("%1的%2%3 m超出范围（%4）")
                          .arg(ManholeName(1), startLabel, inputs.startValue.trimmed(), rangeText(0, kGreatestDepth)));
    if (!startIsDepth && !inRange(start, kLowestLevel, kHighestLevel))
        return refuse(QStringLiteral("%1的%2%3超出范围（%4）")
                          .arg(ManholeName(1), startLabel, inputs.startValue.trimmed(),
                               rangeText(kLowestLevel, kHighestLevel)));
    // A depth counts down from manhole 1's ground: ground 12.0 and depth 1.5 give invert 10.5.
    const double firstInvert = startIsDepth ? ground[0] - start : start;
    if (firstInvert > ground[0])
        return refuse(QStringLiteral("%1的管内底标高%2高于地面标高%3")
                          .arg(ManholeName(1), Numbers::formatDecimals(3, firstInvert),
                               Numbers::formatDecimals(3, ground[0])));
    // A crown exactly at the ground passes within 1e-9. The message shows the resulting negative
    // cover.
    if (firstInvert + height[0] > ground[0] + 1e-9)
        return refuse(QStringLiteral("%1的管顶高于地面，覆土为负（%2 m）")
                          .arg(ManholeName(1), m2(ground[0] - firstInvert - height[0])));

    ChainLevels out;
    out.ok = true;
    out.segments.reserve(n);
    for (int r = 1; r <= n; ++r) {
        const TDetailCalcData &d = list[r - 1];
        SegmentLevels s;
        s.height = height[r - 1];
        s.water = water[r - 1];
        // Slope 5‰ over 100 m gives a fall of 0.5 m.
        s.fall = d.D_坡度千分之 * d.D_管段长度_m / 1000.0;
        s.groundUp = ground[r - 1];
        s.groundDown = ground[r];
        s.open = IsOpenDitch(d.D_管道材质);
        if (r == 1) {
            s.invertUp = firstInvert;
        } else {
            const SegmentLevels &up = out.segments.back();
            // Crown-to-crown example: upstream height 0.3 at downstream invert 10.0 has crown
            // 10.3, so a 0.4 section joins at 9.9.
            const double joined = inputs.join == ManholeJoin::CrownToCrown ? up.crownDown() - s.height
                                                                            : up.waterDown() - s.water;
            // Never above the upstream downstream invert, so a smaller or shallower section does
            // not start higher.
            const double byRule = std::min(joined, up.invertDown);
            // A covered section keeps the minimum cover over its crown, an open ditch the
            // freeboard over its water surface.
            const double top = s.open ? s.water : s.height;
            const double needed = s.open ? kOpenDitchFreeboard : minCover;
            // The second term is the downstream cover rearranged: invertUp − fall ≤ groundDown −
            // needed − top gives invertUp ≤ groundDown − needed − top + fall.
            const double byCover = std::min(s.groundUp - needed - top, s.groundDown - needed - top + s.fall);
            // Example: byRule 9.9, ground 12.0 and 10.3, minCover 0.7, top 0.4, fall 0.5 give
            // byCover min(10.9, 9.7) = 9.7, so invertUp is 9.7.
            s.invertUp = std::min(byRule, byCover);
            // With the numbers above, step = 10.0 − 9.7 = 0.3 m is the whole lowering against the
            // upstream invert.
            s.step = up.invertDown - s.invertUp;
            // drop is only the part beyond the joining rule: 9.9 − 9.7 = 0.2 m. It is 0 when the
            // rule alone gives enough cover.
            s.drop = byRule - s.invertUp;
        }
        // The first segment is not lowered for cover; its covers are only noted below.
        s.invertDown = s.invertUp - s.fall;
        s.depthUp = s.groundUp - s.invertUp;
        s.depthDown = s.groundDown - s.invertDown;
        s.coverUp = s.groundUp - s.crownUp();
        s.coverDown = s.groundDown - s.crownDown();
        // Lengths and slopes are the segments' own; a chain that runs out of the levels a
        // drawing or a table can hold is refused rather than shown.
        for (const double level : {s.invertUp, s.invertDown}) {
            // Inverts may lie down to kLowestLevel − kGreatestDepth, −600 m. A non-finite fall
            // from the segment's slope or length also refuses here.
            if (!std::isfinite(level) || level < kLowestLevel - kGreatestDepth || level > kHighestLevel)
                return refuse(QStringLiteral("管段%1的管内底标高超出范围（%2），请检查管段长度和坡度")
                                  .arg(segmentName(r), rangeText(kLowestLevel - kGreatestDepth, kHighestLevel)));
        }
        if (r == 1) {
            // For an open first ditch only a crown above the ground is noted; no freeboard is
            // checked there.
            const double needed = s.open ? 0.0 : minCover;
            const auto note = [&](int k, double cover) {
                if (cover < 0)
                    out.notes.append(QStringLiteral("管段%1在%2处管顶高于地面（覆土%3 m）")
                                         .arg(segmentName(r), ManholeName(k), m2(cover)));
                else if (cover < needed - 1e-9)
                    out.notes.append(QStringLiteral("管段%1在%2处覆土%3 m，小于最小覆土%4 m")
                                         .arg(segmentName(r), ManholeName(k), m2(cover), m2(needed)));
            };
            note(1, s.coverUp);
            note(2, s.coverDown);
        }
        // Each segment is appended before the next one reads it back through back().
        out.segments.append(s);
    }
    return out;
}

QStringList ChainLevelLines(const ChainLevelInputs &inputs)
{
    QStringList ground;
    for (const QString &g : inputs.groundLevels)
        ground.append(fieldText(g));
    const bool depth = inputs.startKind == ChainLevelInputs::Start::Depth;
    // The start line uses the key that startKind selects. An unrecognised join text is written
    // back verbatim, so a later compute still refuses it.
    QStringList lines{kGroundKey + QLatin1Char('=') + ground.join(QLatin1Char('|')),
                      (depth ? kStartDepthKey : kStartInvertKey) + QLatin1Char('=') + inputs.startValue,
                      kMinCoverKey + QLatin1Char('=') + inputs.minCover,
                      kJoinKey + QLatin1Char('=')
                          + (inputs.unknownJoin.isEmpty() ? ManholeJoinText(inputs.join) : inputs.unknownJoin)};
    // Only a named lining adds a line: files without one stay as they were.
    if (!inputs.lining.isEmpty())
        lines << kLiningKey + QLatin1Char('=') + inputs.lining;
    return lines;
}

std::optional<ChainLevelInputs> ParseChainLevelLines(const QStringList &lines)
{
    const std::optional<QString> ground = keyValue(lines, kGroundKey);
    if (!ground)
        return std::nullopt;
    ChainLevelInputs in;
    // The ground levels are split on '|', the separator that fieldText quotes around.
    in.groundLevels = DelimitedText::split(*ground, QLatin1Char('|'), false);
    // When both start lines exist, the invert line wins. With neither, the defaults stay (depth
    // kind, empty value), and ComputeChainLevels refuses the blank start.
    if (const auto v = keyValue(lines, kStartInvertKey)) {
        in.startKind = ChainLevelInputs::Start::Invert;
        in.startValue = *v;
    } else if (const auto d = keyValue(lines, kStartDepthKey)) {
        in.startKind = ChainLevelInputs::Start::Depth;
        in.startValue = *d;
    }
    // Without this line the default minimum cover of 0.7 stays.
    if (const auto c = keyValue(lines, kMinCoverKey))
        in.minCover = *c;
    if (const auto l = keyValue(lines, kLiningKey))
        in.lining = l->trimmed();
    if (const auto j = keyValue(lines, kJoinKey)) {
        const std::optional<ManholeJoin> join = ManholeJoinFromText(*j);
        if (join)
            in.join = *join;
        else
            in.unknownJoin = *j;
    }
    return in;
}

ChainLevelInputs LoadChainLevels(const QString &path)
{
    QByteArray bytes;
    QString reason;
    // A read failure throws with the reader's reason appended.
    if (TextFile::tryReadBytes(path, bytes, &reason) != TextFile::ReadStatus::Ok)
        throw StormError(QStringLiteral("无法读取标高文件“%1”。%2").arg(path, reason));
    // Written by hand, so besides the data file's encodings plain UTF-8 is taken too.
    QStringList lines;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(bytes);
    // Bytes that detectEncoding takes for GBK but that decode as valid UTF-8 are read as UTF-8.
    // Everything else goes through TextFile::decode.
    if (TextFile::detectEncoding(bytes) == TextFile::Encoding::Gbk && !utf8.hasError())
        lines = TextFile::splitLines(asUtf8);
    else
        lines = TextFile::decode(bytes).lines;
    const std::optional<ChainLevelInputs> in = ParseChainLevelLines(lines);
    if (!in)
        throw StormError(QStringLiteral("标高文件“%1”中没有“%2=”一行").arg(path, kGroundKey));
    return *in;
}

QStringList ChainLevelsTable(const ChainLevels &levels)
{
    QStringList out;
    out << QStringList{QStringLiteral("管段编号"), QStringLiteral("地面标高(上)m"), QStringLiteral("地面标高(下)m"),
                       QStringLiteral("管内底标高(上)m"), QStringLiteral("管内底标高(下)m"), QStringLiteral("埋深(上)m"),
                       QStringLiteral("埋深(下)m"), QStringLiteral("覆土(上)m"), QStringLiteral("覆土(下)m"),
                       QStringLiteral("跌水m")}
               .join(QLatin1Char('\t'));
    // Rows follow the segment order. A refused result has no segments and gives only the header
    // line.
    for (int r = 1; r <= levels.segments.size(); ++r) {
        const SegmentLevels &s = levels.segments[r - 1];
        const auto m3 = [](double v) { return Numbers::formatDecimals(3, v); };
        // As in LevelCells, a drop not above 1e-9 m shows as a blank field.
        out << QStringList{segmentName(r), m3(s.groundUp), m3(s.groundDown), m3(s.invertUp), m3(s.invertDown),
                           m2(s.depthUp), m2(s.depthDown), m2(s.coverUp), m2(s.coverDown),
                           s.drop > 1e-9 ? m2(s.drop) : QString()}
                   .join(QLatin1Char('\t'));
    }
    return out;
}
