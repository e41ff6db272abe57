/*
 * Builds a reviewer's findings for calculated segments and renders them as grid cell tooltips,
 * plain lines, a command-line section and the text for one segment. findingsOf computes the
 * chain's or network's levels once, then checks each list item in turn. Each check puts the
 * capacity finding first, then the rule, lining and level findings sorted by kind. For a network
 * it renames segments by their manholes and appends the drops into junctions. Values are compared
 * as rounded for display, with a 1e-9 margin, so a value equal to its limit passes.
 */
#include "detail/DetailFindings.h"
#include "detail/DetailNetwork.h"

#include "detail/DetailLinings.h"
#include "detail/DetailRows.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace DetailFindings {

namespace {

// The capacity is held against the design flow as the grid shows both. Pipes are sized at
// full flow by the outdoor standard; a ditch at its effective water depth is the
// calculation's own rule, which no standard sets: it cites none.
QString capacityText(const Finding &f, bool ditch)
{
    // The shortfall and its percentage arrive already computed in the finding; only the cited rule
    // appended below differs between a ditch and a pipe.
    QString text = QStringLiteral("× 管段%1排水能力 %2L/s 小于设计流量 %3L/s，不足 %4L/s（%5%）")
                       .arg(f.segment, Numbers::formatDecimals(2, f.value), Numbers::formatDecimals(2, f.limit),
                            Numbers::formatDecimals(2, f.shortfall), Numbers::formatDecimals(1, f.shortfallPercent));
    if (ditch)
        text += QStringLiteral("（沟渠按有效水深计算的排水能力应不小于设计流量）");
    else
        text += QStringLiteral("（雨水管道按满流计算，排水能力应不小于设计流量）（GB 50014-2021）");
    return text;
}

// A flow as the grid shows it (2 decimals), read back.
double shown(double flow)
{
    // Rounds through the two-decimal text so a comparison matches what the grid shows, e.g. 3.456
    // becomes "3.46" and then 3.46.
    return Numbers::formatDecimals(2, flow).toDouble();
}

// Only velocity tells its two bounds apart; a slope or diameter limit maps to its low kind
// whatever its bound. The return after the switch covers a value outside the enum.
Kind kindOf(const RuleChecks::Limit &l)
{
    switch (l.quantity) {
    case RuleChecks::Quantity::Velocity:
        return l.bound == RuleChecks::Bound::Min ? Kind::VelocityLow : Kind::VelocityHigh;
    case RuleChecks::Quantity::Slope: return Kind::SlopeLow;
    case RuleChecks::Quantity::Diameter: return Kind::DiameterLow;
    }
    return Kind::VelocityLow;
}

// The rank used by the stable sort in findingsOfSegment: both velocity kinds share rank 1 and both
// drop kinds share rank 6, so within a rank the order of insertion stands. 7 is for a value
// outside the enum.
int order(Kind k)
{
    switch (k) {
    case Kind::Capacity: return 0;
    case Kind::VelocityLow:
    case Kind::VelocityHigh: return 1;
    case Kind::DiameterLow: return 2;
    case Kind::SlopeLow: return 3;
    case Kind::LiningUnknown: return 4;
    case Kind::Freeboard: return 5;
    case Kind::DropShaftAdvised:
    case Kind::DropShaftRequired: return 6;
    }
    return 7;
}

// The lining's maximum velocity for an open ditch, held against the velocity as the grid shows it.
std::optional<Finding> liningFinding(const TDetailCalcData &d, int row, const DetailLinings::Lining &lining)
{
    const double depth = d.D_沟深度_m;
    // Both the limit (lining maximum times the depth factor) and the velocity are rounded to two
    // decimals before comparing. With a limit of 4.00, a velocity of 4.004 rounds to 4.00 and
    // gives no finding.
    const double limit = Numbers::roundDecimals(2, lining.maxVelocity * DetailLinings::depthFactor(depth));
    const double velocity = Numbers::roundDecimals(2, d.D_流速_ms);
    if (!(velocity > limit + 1e-9))
        return std::nullopt;
    Finding f;
    f.row = row;
    f.segment = SegmentNumber(row);
    f.kind = Kind::VelocityHigh;
    f.column = RuleChecks::detailColumnOf(RuleChecks::Quantity::Velocity);
    f.value = velocity;
    f.limit = limit;
    f.text = QStringLiteral("× 管段%1流速 %2m/s 大于护面为“%3”的明渠的最大设计流速 %4m/s（%5）（GB 50014-2021；%6）")
                 .arg(f.segment, Numbers::formatG(velocity), lining.name, Numbers::formatG(limit),
                      DetailLinings::depthRangeText(depth), DetailLinings::sourceNote());
    return f;
}

// A network's manhole as the findings name it: "检查井Y3".
QString ManholeLabel(const QString &name)
{
    return QStringLiteral("检查井") + name;
}

// The manholes at both ends of a segment as the findings name them.
struct Ends {
    QString up;
    QString down;
};

// Chain manholes are named by position: the segment on grid row r runs from manhole r to manhole r
// + 1.
Ends chainEnds(int row)
{
    return {ManholeName(row), ManholeName(row + 1)};
}

QString dropAdvice(bool required)
{
    return required ? QStringLiteral("应设跌水井") : QStringLiteral("宜设跌水井");
}

const QString kDropRule = QStringLiteral("（检查井处上下游管内底高差即跌水水头为1.0m～2.0m时宜设跌水井，"
                                         "大于2.0m时应设跌水井）（GB 50014-2021）");

// The findings of a segment's levels: the freeboard of an open ditch, and in a chain the drop
// at its upstream manhole (a network's drops are those of its junctions, networkDrops).
QList<Finding> levelFindings(int row, const SegmentLevels &s, const Ends &ends, bool chainDrop)
{
    QList<Finding> out;
    const QString number = SegmentNumber(row);
    // The freeboard applies only to an open ditch. Each end is checked on its own, and its finding
    // goes on that end's burial-depth column. The text shows the unrounded value formatted to two
    // decimals.
    if (s.open) {
        const auto freeboard = [&](const QString &manhole, double value, int column) {
            const double shownValue = shown(value);
            if (!(shownValue < kOpenDitchFreeboard - 1e-9))
                return;
            Finding f;
            f.row = row;
            f.segment = number;
            f.kind = Kind::Freeboard;
            f.column = column;
            f.value = shownValue;
            f.limit = kOpenDitchFreeboard;
            f.text = QStringLiteral("× 管段%1在%2处明渠超高 %3m 小于 0.20m（明渠的超高，即设计水面至地面的高度，不得小于0.2m）"
                                    "（GB 50014-2021）")
                         .arg(number, manhole, Numbers::formatDecimals(2, value));
            out << f;
        };
        freeboard(ends.up, s.freeboardUp(), kDepthUpColumn);
        freeboard(ends.down, s.freeboardDown(), kDepthDownColumn);
    }
    const double drop = shown(s.step);
    // chainDrop is false for a network, whose drops come from networkDrops instead. A drop of 1.50
    // m gives DropShaftAdvised with limit 1.0, 2.30 m gives DropShaftRequired with limit 2.0, and
    // exactly 1.00 m gives nothing.
    if (chainDrop && drop > kDropShaftAdvised + 1e-9) {
        const bool required = drop > kDropShaftRequired + 1e-9;
        Finding f;
        f.row = row;
        f.segment = number;
        f.kind = required ? Kind::DropShaftRequired : Kind::DropShaftAdvised;
        f.column = kDropColumn;
        f.value = drop;
        f.limit = required ? kDropShaftRequired : kDropShaftAdvised;
        f.text = QStringLiteral("× 管段%1在%2处跌水 %3m，%4").arg(number, ends.up, Numbers::formatDecimals(2, s.step),
                                                                  dropAdvice(required))
                 + kDropRule;
        out << f;
    }
    return out;
}

// A network's drops into its junctions over 1 m, each on the row of the segment leaving the
// junction, naming the arriving segment that drops; by row.
QHash<int, QList<Finding>> networkDrops(const DetailCalcList &list, const QList<ManholeDrop> &drops)
{
    QHash<int, QList<Finding>> out;
    for (const ManholeDrop &d : drops) {
        const double drop = shown(d.height);
        const int outgoing = d.outgoing;
        // A drop whose outgoing index is outside the list is skipped. Otherwise outgoing + 1 turns
        // that list index into the grid row that carries the finding.
        if (!(drop > kDropShaftAdvised + 1e-9) || outgoing < 0 || outgoing >= list.size())
            continue;
        const bool required = drop > kDropShaftRequired + 1e-9;
        Finding f;
        f.row = outgoing + 1;
        f.segment = SegmentNumberOf(list, outgoing);
        f.kind = required ? Kind::DropShaftRequired : Kind::DropShaftAdvised;
        f.column = kDropColumn;
        f.value = drop;
        f.limit = required ? kDropShaftRequired : kDropShaftAdvised;
        f.text = QStringLiteral("× 管段%1在%2处跌水 %3m（上游管段%4），%5")
                     .arg(f.segment, ManholeLabel(d.manhole), Numbers::formatDecimals(2, d.height),
                          SegmentNumberOf(list, d.segment), dropAdvice(required))
                 + kDropRule;
        // Keyed by grid row, so several segments dropping into one junction gather on the row of
        // the segment leaving it.
        out[f.row] << f;
    }
    return out;
}

} // namespace

QList<Finding> findingsOfSegment(const TDetailCalcData &d, int row)
{
    // With no lining and no levels, only the capacity and RuleChecks findings can appear.
    return findingsOfSegment(d, row, QString(), nullptr);
}

namespace {

// Declared ahead so that the public four-argument overload can call the internal one defined
// further down.
QList<Finding> findingsOfSegment(const TDetailCalcData &d, int row, const QString &lining, const SegmentLevels *levels,
                                 const Ends &ends, bool chainDrop);

} // namespace

QList<Finding> findingsOfSegment(const TDetailCalcData &d, int row, const QString &lining,
                                 const SegmentLevels *levels)
{
    // The public overload always treats the segment as part of a chain: positional manhole names
    // and the drop checked at the upstream manhole.
    return findingsOfSegment(d, row, lining, levels, chainEnds(row), true);
}

namespace {

QList<Finding> findingsOfSegment(const TDetailCalcData &d, int row, const QString &lining, const SegmentLevels *levels,
                                 const Ends &ends, bool chainDrop)
{
    QList<Finding> out;
    // A segment without a velocity was never calculated.
    if (std::fabs(d.D_流速_ms) <= 1e-12)
        return levels ? levelFindings(row, *levels, ends, chainDrop) : out;
    const QString number = SegmentNumber(row);
    const double flow = shown(d.D_设计流量_ls);
    const double capacity = shown(d.D_排水能力_ls);
    // Only a capacity strictly below the flow, after rounding, is a finding. For example, flow
    // 10.00 and capacity 9.50 give a shortfall of 0.50 and 5.0 %.
    if (capacity < flow) {
        Finding f;
        f.row = row;
        f.segment = number;
        f.kind = Kind::Capacity;
        f.column = kCapacityColumn;
        f.value = capacity;
        f.limit = flow;
        f.shortfall = shown(flow - capacity);
        f.shortfallPercent = f.shortfall / flow * 100.0;
        f.text = capacityText(f, IsDitch(d.D_管道材质.trimmed()));
        // The capacity finding stays in `out` and is not sorted with `rules`, so it always comes
        // first for its segment.
        out << f;
    }
    const bool openDitch = IsOpenDitch(d.D_管道材质.trimmed());
    const QString liningName = lining.trimmed();
    const std::optional<DetailLinings::Lining> named =
        openDitch && !liningName.isEmpty() ? DetailLinings::find(liningName) : std::nullopt;
    QList<Finding> rules;
    for (const RuleChecks::Finding &r : RuleChecks::checkSegment(d, QStringLiteral("管段") + number)) {
        if (!r.violated)
            continue;
        // A named lining sets the maximum itself (the table's highest, concrete, is the default).
        if (named && r.limit.quantity == RuleChecks::Quantity::Velocity && r.limit.bound == RuleChecks::Bound::Max)
            continue;
        Finding f;
        f.row = row;
        f.segment = number;
        f.kind = kindOf(r.limit);
        f.column = RuleChecks::detailColumnOf(r.limit.quantity);
        f.value = r.value;
        f.limit = r.limit.value;
        f.text = RuleChecks::findingText(r);
        rules << f;
    }
    if (named) {
        if (const std::optional<Finding> f = liningFinding(d, row, *named))
            rules << *f;
    } else if (openDitch && !liningName.isEmpty()) {
        Finding f;
        f.row = row;
        f.segment = number;
        f.kind = Kind::LiningUnknown;
        f.column = kMaterialColumn;
        f.text = QStringLiteral("× 管段%1的明渠护面“%2”不在护面流速表中，最大流速按混凝土护面校核").arg(number, liningName);
        rules << f;
    }
    if (levels)
        rules << levelFindings(row, *levels, ends, chainDrop);
    // stable_sort keeps the insertion order within one rank. The rule findings therefore keep the
    // order RuleChecks gave them, ahead of the lining finding and then the level findings.
    std::stable_sort(rules.begin(), rules.end(),
                     [](const Finding &a, const Finding &b) { return order(a.kind) < order(b.kind); });
    return out << rules;
}

} // namespace

QList<Finding> findingsOf(const DetailCalcList &list)
{
    return findingsOf(list, std::nullopt);
}

QList<Finding> findingsOf(const DetailCalcList &list, const std::optional<ChainLevelInputs> &chain)
{
    return findingsOf(list, chain, NetworkInputs{});
}

QList<Finding> findingsOf(const DetailCalcList &list, const std::optional<ChainLevelInputs> &chain,
                          const NetworkInputs &networkInputs)
{
    // A list with manhole names is treated as a network. Levels are computed only when chain
    // inputs are given and the list is not empty.
    const bool network = hasManholeNames(list);
    std::optional<ChainLevels> levels;
    QList<ManholeDrop> drops;
    if (chain && !list.isEmpty()) {
        ChainLevels computed;
        if (network) {
            // A network's levels over its tree, its ground levels by manhole name.
            NetworkLevels n = ComputeNetworkLevels(list, *chain, networkInputs);
            computed = std::move(n.levels);
            drops = std::move(n.drops);
        } else {
            computed = ComputeChainLevels(list, *chain);
        }
        // Levels are used only when they compute and give one entry per segment, which keeps
        // levels->segments.at(i) aligned with list item i. Otherwise the network drops are dropped
        // too, so no level findings appear at all.
        if (computed.ok && computed.segments.size() == list.size())
            levels = std::move(computed);
        else
            drops.clear();
    }
    // The lining comes from the chain inputs; without them no lining check runs.
    const QString lining = chain ? chain->lining : QString();
    const QHash<int, QList<Finding>> dropsByRow = networkDrops(list, drops);
    QList<Finding> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int row = static_cast<int>(i + 1);
        const int index = static_cast<int>(i);
        // A network's ends are the user's manhole names; a chain's ends are positional.
        const Ends ends = network ? Ends{ManholeLabel(UpstreamManholeOf(list, index)), ManholeLabel(DownstreamManholeOf(list, index))}
                                  : chainEnds(row);
        QList<Finding> found =
            findingsOfSegment(list.at(i), row, lining, levels ? &levels->segments.at(i) : nullptr, ends, !network);
        if (network) {
            // A network names its segments by their manholes.
            const QString name = SegmentNumberOf(list, index);
            for (Finding &f : found) {
                // The texts were built with the positional segment number, so the replacement
                // swaps in the manhole-based name. The drops are appended afterwards because
                // networkDrops already uses that name.
                f.text.replace(QStringLiteral("管段") + f.segment, QStringLiteral("管段") + name);
                f.segment = name;
            }
            found << dropsByRow.value(row);
        }
        out << found;
    }
    return out;
}

QList<RuleChecks::CellFinding> cellsOf(const QList<Finding> &findings)
{
    QList<RuleChecks::CellFinding> out;
    for (const Finding &f : findings) {
        bool merged = false;
        for (RuleChecks::CellFinding &c : out) {
            // Every finding on the same cell joins that cell's single tooltip, one per line. The
            // first finding on a cell creates its entry, so cells appear in the order of their
            // first finding.
            if (c.row == f.row && c.column == f.column) {
                c.toolTip += QLatin1Char('\n') + f.text;
                merged = true;
            }
        }
        if (!merged)
            out << RuleChecks::CellFinding{f.row, f.column, f.text};
    }
    return out;
}

QStringList lines(const QList<Finding> &findings)
{
    QStringList out;
    for (const Finding &f : findings)
        out << f.text;
    return out;
}

QString section(const QList<Finding> &findings)
{
    QString out = QStringLiteral("[校核意见]\n");
    // An empty list still yields the heading, followed by the line for nothing found.
    if (findings.isEmpty())
        return out + QStringLiteral("  未发现问题\n");
    for (const Finding &f : findings)
        out += QStringLiteral("  ") + f.text + QLatin1Char('\n');
    return out;
}

QString segmentText(const QList<Finding> &findings, int row)
{
    QStringList texts;
    for (const Finding &f : findings) {
        if (f.row == row)
            texts << f.text;
    }
    // Keeps the findings' order for that grid row; "无" stands in when the row has none.
    return texts.isEmpty() ? QStringLiteral("无") : texts.join(QLatin1Char('\n'));
}

} // namespace DetailFindings
