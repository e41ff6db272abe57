#include "detail/DetailFindings.h"

#include "detail/DetailRows.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"

#include <algorithm>
#include <cmath>

namespace DetailFindings {

namespace {

// The capacity is held against the design flow as the grid shows both. Pipes are sized at
// full flow by the outdoor standard; a ditch at its effective water depth is the
// calculation's own rule, which no standard sets: it cites none.
QString capacityText(const Finding &f, bool ditch)
{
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
    return Numbers::formatDecimals(2, flow).toDouble();
}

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

int order(Kind k)
{
    switch (k) {
    case Kind::Capacity: return 0;
    case Kind::VelocityLow:
    case Kind::VelocityHigh: return 1;
    case Kind::DiameterLow: return 2;
    case Kind::SlopeLow: return 3;
    }
    return 4;
}

} // namespace

QList<Finding> findingsOfSegment(const TDetailCalcData &d, int row)
{
    QList<Finding> out;
    // A segment without a velocity was never calculated.
    if (std::fabs(d.D_流速_ms) <= 1e-12)
        return out;
    const QString number = SegmentNumber(row);
    const double flow = shown(d.D_设计流量_ls);
    const double capacity = shown(d.D_排水能力_ls);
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
        out << f;
    }
    QList<Finding> rules;
    for (const RuleChecks::Finding &r : RuleChecks::checkSegment(d, QStringLiteral("管段") + number)) {
        if (!r.violated)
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
    std::stable_sort(rules.begin(), rules.end(),
                     [](const Finding &a, const Finding &b) { return order(a.kind) < order(b.kind); });
    return out << rules;
}

QList<Finding> findingsOf(const DetailCalcList &list)
{
    QList<Finding> out;
    for (qsizetype i = 0; i < list.size(); ++i)
        out << findingsOfSegment(list.at(i), static_cast<int>(i + 1));
    return out;
}

QList<RuleChecks::CellFinding> cellsOf(const QList<Finding> &findings)
{
    QList<RuleChecks::CellFinding> out;
    for (const Finding &f : findings) {
        bool merged = false;
        for (RuleChecks::CellFinding &c : out) {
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
    return texts.isEmpty() ? QStringLiteral("无") : texts.join(QLatin1Char('\n'));
}

} // namespace DetailFindings
