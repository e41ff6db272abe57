/*
 * Computes invert, depth and cover levels over a network, plus the drops at its junctions.
 * ComputeNetworkLevels first checks the list, the network order, the joining rule, every manhole's
 * ground level, the minimum cover and the start value. It refuses with a message at the first
 * problem. It then walks the segments in OrderNetwork's order and reads the finished levels of
 * every arriving segment. That order must therefore put each segment after all segments arriving
 * at its upstream manhole. NetworkDropLines turns the recorded drops into printable lines.
 */
#include "detail/NetworkLevels.h"
#include "detail/DetailNetwork.h"

#include "common/Numbers.h"
#include "hydraulics/PipeCatalogue.h"

#include <QHash>
#include <cmath>

namespace {

// Only the message is set; the result's ok flag keeps its default.
NetworkLevels refused(const QString &message)
{
    NetworkLevels out;
    out.levels.message = message;
    return out;
}

bool readNumber(const QString &text, double *value)
{
    // Surrounding spaces are ignored. Empty text, text that is not a number, infinity and NaN all
    // return false.
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

} // namespace

NetworkLevels ComputeNetworkLevels(const DetailCalcList &list, const ChainLevelInputs &inputs,
                                   const NetworkInputs &network)
{
    const int n = static_cast<int>(list.size());
    if (n == 0)
        return refused(QStringLiteral("没有管段，无法计算标高"));
    const NetworkOrder order = OrderNetwork(list);
    if (!order.ok)
        return refused(order.message);
    if (!inputs.unknownJoin.isEmpty())
        return refused(QStringLiteral("衔接方式“%1”不是“管顶平接”或“水面平接”").arg(inputs.unknownJoin.trimmed()));

    // Ground levels by manhole name.
    QHash<QString, double> ground;
    for (const NetworkManhole &m : network.manholes) {
        if (m.ground)
            ground.insert(m.name.trimmed(), *m.ground);
    }
    QStringList missing;
    for (int i = 0; i < n; ++i) {
        // Collects each manhole without a ground level once, in the order the segments first use
        // it, so one message names them all.
        for (const QString &name : {UpstreamManholeOf(list, i), DownstreamManholeOf(list, i)}) {
            if (!ground.contains(name) && !missing.contains(name))
                missing << name;
        }
    }
    if (!missing.isEmpty())
        return refused(QStringLiteral("井%1没有地面标高").arg(missing.join(QStringLiteral("、井"))));
    // Every level in the table is range-checked, including manholes that no segment uses. Written
    // as !(a && b), the test also refuses NaN.
    for (auto it = ground.cbegin(); it != ground.cend(); ++it) {
        if (!(it.value() >= kLowestLevel && it.value() <= kHighestLevel))
            return refused(QStringLiteral("井%1的地面标高%2超出范围").arg(it.key(), Numbers::formatG(it.value())));
    }

    double minCover = 0;
    if (!readNumber(inputs.minCover, &minCover) || minCover < 0 || minCover > kGreatestDepth)
        return refused(QStringLiteral("最小覆土“%1”不是0～100之间的数值").arg(inputs.minCover.trimmed()));
    const bool startIsDepth = inputs.startKind == ChainLevelInputs::Start::Depth;
    double start = 0;
    if (!readNumber(inputs.startValue, &start))
        return refused(QStringLiteral("起端的%1“%2”不是数值")
                           .arg(startIsDepth ? QStringLiteral("起点埋深") : QStringLiteral("起点管内底标高"),
                                inputs.startValue.trimmed()));

    NetworkLevels out;
    QList<SegmentLevels> levels(n);
    for (int i : order.order) {
        const TDetailCalcData &d = list.at(i);
        SegmentLevels s;
        s.height = SectionHeight(d);
        if (!(s.height > 0) || !std::isfinite(s.height))
            return refused(QStringLiteral("管段%1还没有%2，请先计算")
                               .arg(SegmentNumberOf(list, i), IsDitch(d.D_管道材质) ? QStringLiteral("有效水深")
                                                                                      : QStringLiteral("管径")));
        const std::optional<double> y = WaterDepthAtDesignFlow(d);
        if (!y && inputs.join == ManholeJoin::WaterToWater)
            return refused(QStringLiteral("管段%1还没有排水能力，无法按水面平接计算，请先计算").arg(SegmentNumberOf(list, i)));
        // Without a water depth, which only the crown-to-crown rule allows, the water surface is
        // taken at the full section height.
        s.water = y.value_or(s.height);
        // Fall over the segment in metres: 3 ‰ over 50 m gives 0.15 m.
        s.fall = d.D_坡度千分之 * d.D_管段长度_m / 1000.0;
        s.groundUp = ground.value(UpstreamManholeOf(list, i));
        s.groundDown = ground.value(DownstreamManholeOf(list, i));
        s.open = IsOpenDitch(d.D_管道材质);
        const QList<int> &arriving = order.arriving.at(i);
        if (arriving.isEmpty()) {
            // A source segment starts at the given value. As a depth it is measured down from the
            // ground: ground 10.00 and depth 1.50 give an invert of 8.50.
            s.invertUp = startIsDepth ? s.groundUp - start : start;
        } else {
            // The lowest arriving segment by the joining rule.
            const auto joinLevel = [&](const SegmentLevels &up) {
                return inputs.join == ManholeJoin::CrownToCrown ? up.crownDown() : up.waterDown();
            };
            // On equal join levels the first arriving segment is kept.
            int lowest = arriving.first();
            for (int j : arriving)
                if (joinLevel(levels.at(j)) < joinLevel(levels.at(lowest)))
                    lowest = j;
            const SegmentLevels &up = levels.at(lowest);
            // The outgoing invert that puts its crown, or its water surface, level with the lowest
            // arriving one. Crown-to-crown example: an arriving crown of 8.60 and an outgoing pipe
            // 0.80 high give 7.80.
            const double joined = joinLevel(up) - (inputs.join == ManholeJoin::CrownToCrown ? s.height : s.water);
            const double byRule = std::min(joined, up.invertDown);
            const double top = s.open ? s.water : s.height;
            const double needed = s.open ? kOpenDitchFreeboard : minCover;
            // Both ends need the cover, or a ditch's freeboard. The downstream limit adds the fall
            // back because invertDown is invertUp − fall. Example: ground 10.0 / 9.8, cover 0.7,
            // height 0.8, fall 0.15 gives min(8.50, 8.45), so 8.45.
            const double byCover = std::min(s.groundUp - needed - top, s.groundDown - needed - top + s.fall);
            s.invertUp = std::min(byRule, byCover);
            // step is how far the outgoing invert lies below the arriving invert. drop is how far
            // cover forced it below the joining rule.
            s.step = up.invertDown - s.invertUp;
            s.drop = byRule - s.invertUp;
            // Every arriving segment is recorded, even with a drop of zero or less.
            // NetworkDropLines leaves those out.
            for (int j : arriving)
                out.drops << ManholeDrop{UpstreamManholeOf(list, i), j, levels.at(j).invertDown - s.invertUp, i};
        }
        s.invertDown = s.invertUp - s.fall;
        s.depthUp = s.groundUp - s.invertUp;
        s.depthDown = s.groundDown - s.invertDown;
        s.coverUp = s.groundUp - s.crownUp();
        s.coverDown = s.groundDown - s.crownDown();
        // Only source segments get a cover note: they keep the given start, while junction
        // segments were already lowered to the cover. Open ditches are not checked, and 1e-9
        // absorbs rounding.
        if (arriving.isEmpty() && s.coverUp < minCover - 1e-9 && !s.open)
            out.levels.notes << QStringLiteral("管段%1在井%2处覆土%3 m，小于最小覆土%4 m")
                                    .arg(SegmentNumberOf(list, i), UpstreamManholeOf(list, i),
                                         Numbers::formatDecimals(2, s.coverUp), Numbers::formatDecimals(2, minCover));
        levels[i] = s;
    }
    out.levels.ok = true;
    out.levels.segments = levels;
    return out;
}

QStringList NetworkDropLines(const DetailCalcList &list, const NetworkLevels &levels)
{
    QStringList lines;
    for (const ManholeDrop &d : levels.drops) {
        // Drops of 5 mm or less, including zero and negative ones, are not printed.
        if (d.height > 0.005)
            lines << QStringLiteral("井%1：管段%2跌水 %3 m")
                         .arg(d.manhole, SegmentNumberOf(list, d.segment), Numbers::formatDecimals(2, d.height));
    }
    return lines;
}
