#include "detail/RuleChecks.h"
#include "calc/StormEngine.h"

#include "detail/DetailRows.h"
#include "detail/DetailNetwork.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"

#include <cmath>

namespace RuleChecks {

namespace {

const QString outdoor = QStringLiteral("GB 50014-2021");
const QString building = QStringLiteral("GB 50015-2019");
const QString crlf = QStringLiteral("\r\n");

// A small allowance for values that are equal to a limit but stored slightly off it.
constexpr double kTolerance = 1e-9;

} // namespace

// The limits, each cited by its standard and by what it sets. No clause numbers are cited:
// none was checked against the standards' text here, and a calculation book must not carry a
// citation it cannot stand behind. A limit whose clause has been checked may name it in
// `clause` with `clauseChecked` set; the message then cites it.
//
// GB 50014-2021 《室外排水设计标准》, its hydraulic calculation of sewers and channels:
//   maximum velocity of drainage pipes: metal 10.0 m/s, non-metal 5.0 m/s;
//   maximum velocity of rainwater open channels by lining, for water depths of 0.4 m to
//          1.0 m; below 0.4 m × 0.85, above 1.0 m and below 2.0 m × 1.25, from 2.0 m × 1.40.
//          The ditch's lining is not known here, so the highest value (concrete; limestone
//          and medium sandstone, 4.0 m/s) is used: a ditch over it is too fast whatever its
//          lining;
//   minimum velocity: rainwater pipes at full flow 0.75 m/s, open channels 0.4 m/s;
//   minimum size and the slope that goes with it: rainwater pipes 300 mm, slope 0.002 for
//          plastic pipes and 0.003 for other pipes. The slope is that of the minimum size,
//          so it is held against pipes of that size class only (nominal diameter below
//          350 mm: DN300, dn315, D325); larger pipes answer to the velocity minimum alone.
// GB 50015-2019 《建筑给水排水设计标准》, its rainwater drainage of buildings: a gravity roof
// drainage suspended pipe is designed for part-full flow (filling not above 0.8) with a
// velocity of at least 0.75 m/s, and the buried discharge pipe may be designed full with a
// velocity of at least 0.75 m/s. The standard's table of minimum sizes and slopes of
// rainwater pipes in buildings is not encoded: its values could not be checked.
const QList<Limit> &limits()
{
    static const QList<Limit> table = [] {
        QList<Limit> t;
        // No limit cites a clause (see above).
        auto add = [&t](Element e, Quantity q, Bound b, MaterialClass m, double value, const QString &standard,
                        const QString &subject, const QString &note = {}) {
            Limit l{e, q, b, m, value, standard, QString(), subject, false, note};
            t << l;
            return &t.last();
        };
        // Outdoor rainwater pipes.
        add(Element::OutdoorPipe, Quantity::Velocity, Bound::Min, MaterialClass::Any, 0.75, outdoor,
            QStringLiteral("雨水管道满流时的最小设计流速"));
        add(Element::OutdoorPipe, Quantity::Velocity, Bound::Max, MaterialClass::Metal, 10.0, outdoor,
            QStringLiteral("金属管道的最大设计流速"));
        add(Element::OutdoorPipe, Quantity::Velocity, Bound::Max, MaterialClass::NonMetal, 5.0, outdoor,
            QStringLiteral("非金属管道的最大设计流速"));
        add(Element::OutdoorPipe, Quantity::Diameter, Bound::Min, MaterialClass::Any, 300, outdoor,
            QStringLiteral("雨水管的最小管径"));
        add(Element::OutdoorPipe, Quantity::Slope, Bound::Min, MaterialClass::Plastic, 2, outdoor,
            QStringLiteral("最小管径塑料雨水管的最小设计坡度"))
            ->diameterBelow = 350;
        add(Element::OutdoorPipe, Quantity::Slope, Bound::Min, MaterialClass::NonPlastic, 3, outdoor,
            QStringLiteral("最小管径雨水管（非塑料管）的最小设计坡度"))
            ->diameterBelow = 350;
        // Outdoor open channels.
        add(Element::OpenChannel, Quantity::Velocity, Bound::Min, MaterialClass::Any, 0.4, outdoor,
            QStringLiteral("明渠的最小设计流速"));
        const QString lining = QStringLiteral("按混凝土护面");
        Limit *l = add(Element::OpenChannel, Quantity::Velocity, Bound::Max, MaterialClass::Any, 3.4, outdoor,
                       QStringLiteral("雨水明渠的最大设计流速"),
                       lining + QStringLiteral("，水深小于0.4m乘以0.85"));
        l->depthTo = 0.4;
        l = add(Element::OpenChannel, Quantity::Velocity, Bound::Max, MaterialClass::Any, 4.0, outdoor,
                QStringLiteral("雨水明渠的最大设计流速"),
                lining + QStringLiteral("，水深0.4m～1.0m"));
        l->depthFrom = 0.4;
        l->depthTo = 1.0;
        l->depthToIncluded = true;
        l = add(Element::OpenChannel, Quantity::Velocity, Bound::Max, MaterialClass::Any, 5.0, outdoor,
                QStringLiteral("雨水明渠的最大设计流速"),
                lining + QStringLiteral("，水深大于1.0m且小于2.0m乘以1.25"));
        l->depthFrom = 1.0;
        l->depthFromIncluded = false;
        l->depthTo = 2.0;
        l = add(Element::OpenChannel, Quantity::Velocity, Bound::Max, MaterialClass::Any, 5.6, outdoor,
                QStringLiteral("雨水明渠的最大设计流速"),
                lining + QStringLiteral("，水深不小于2.0m乘以1.40"));
        l->depthFrom = 2.0;
        // Gravity roof drainage in buildings.
        add(Element::RoofSuspendedPipe, Quantity::Velocity, Bound::Min, MaterialClass::Any, 0.75, building,
            QStringLiteral("重力流屋面雨水悬吊管的最小流速"));
        add(Element::RoofDischargePipe, Quantity::Velocity, Bound::Min, MaterialClass::Any, 0.75, building,
            QStringLiteral("重力流屋面雨水埋地管（满流）的最小流速"));
        return t;
    }();
    return table;
}

bool isPlasticMaterial(const QString &material)
{
    const QString upper = material.toUpper();
    for (const char *mark : {"PVC", "PE", "PP", "ABS"}) {
        if (upper.contains(QLatin1String(mark)))
            return true;
    }
    return material.contains(QStringLiteral("塑")) || material.contains(QStringLiteral("聚"));
}

bool isMetalMaterial(const QString &material)
{
    if (isPlasticMaterial(material) || material.contains(QStringLiteral("玻璃钢"))
        || material.contains(QStringLiteral("混凝土")))
        return false;
    return material.contains(QStringLiteral("铁")) || material.contains(QStringLiteral("钢"))
           || material.contains(QStringLiteral("铜")) || material.contains(QStringLiteral("金属"));
}

namespace {

bool materialMatches(MaterialClass c, const QString &material)
{
    switch (c) {
    case MaterialClass::Any: return true;
    case MaterialClass::Metal: return isMetalMaterial(material);
    case MaterialClass::NonMetal: return !isMetalMaterial(material);
    case MaterialClass::Plastic: return isPlasticMaterial(material);
    case MaterialClass::NonPlastic: return !isPlasticMaterial(material);
    }
    return false;
}

double measuredValue(const Measured &m, Quantity q)
{
    switch (q) {
    case Quantity::Velocity: return std::isnan(m.velocity) ? m.velocity : Numbers::roundDecimals(2, m.velocity);
    case Quantity::Diameter: return m.diameter;
    case Quantity::Slope: return m.slope;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

QString quantityName(Quantity q)
{
    switch (q) {
    case Quantity::Velocity: return QStringLiteral("流速");
    case Quantity::Diameter: return QStringLiteral("管径");
    case Quantity::Slope: return QStringLiteral("坡度");
    }
    return {};
}

QString unitOf(Quantity q)
{
    switch (q) {
    case Quantity::Velocity: return QStringLiteral("m/s");
    case Quantity::Diameter: return QStringLiteral("mm");
    case Quantity::Slope: return QStringLiteral("‰");
    }
    return {};
}

} // namespace

QList<Finding> check(const Measured &m)
{
    QList<Finding> out;
    for (const Limit &l : limits()) {
        if (l.element != m.element || !materialMatches(l.material, m.material))
            continue;
        const double value = measuredValue(m, l.quantity);
        if (std::isnan(value))
            continue;
        if (l.depthFrom > 0 || l.depthTo != kNoLimit) {
            if (std::isnan(m.depth))
                continue;
            const bool above = l.depthFromIncluded ? m.depth >= l.depthFrom : m.depth > l.depthFrom;
            const bool below = l.depthToIncluded ? m.depth <= l.depthTo : m.depth < l.depthTo;
            if (!above || !below)
                continue;
        }
        if (l.diameterBelow != kNoLimit && (std::isnan(m.diameter) || m.diameter >= l.diameterBelow))
            continue;
        Finding f;
        f.limit = l;
        f.part = m.part;
        f.value = value;
        f.violated = l.bound == Bound::Min ? value < l.value - kTolerance : value > l.value + kTolerance;
        out << f;
    }
    return out;
}

QString findingText(const Finding &f)
{
    const Limit &l = f.limit;
    const QString unit = unitOf(l.quantity);
    const QString value = Numbers::formatG(f.value) + unit;
    const QString limit = Numbers::formatG(l.value) + unit;
    QString verb;
    if (f.violated)
        verb = l.bound == Bound::Min ? QStringLiteral("小于") : QStringLiteral("大于");
    else
        verb = l.bound == Bound::Min ? QStringLiteral("不小于") : QStringLiteral("不大于");
    QString text = (f.violated ? QStringLiteral("× ") : QStringLiteral("√ ")) + f.part + quantityName(l.quantity)
                   + QLatin1Char(' ') + value + QLatin1Char(' ') + verb + l.subject + QLatin1Char(' ') + limit;
    if (!l.note.isEmpty())
        text += QStringLiteral("（") + l.note + QStringLiteral("）");
    // The rule is cited by what it sets (the subject above) and its standard; a clause number
    // only when it was checked against the standard's text.
    text += QStringLiteral("（") + l.standard;
    if (l.clauseChecked && !l.clause.isEmpty())
        text += QLatin1Char(' ') + l.clause;
    text += QStringLiteral("）");
    return text;
}

QList<Measured> measuredOf(const TAllData &a, int mode)
{
    QList<Measured> out;
    if (mode < 1 || mode > 3)
        return out;
    if (mode == 2 && a.A_悬吊管状态) {
        Measured m;
        m.element = Element::RoofSuspendedPipe;
        m.part = QStringLiteral("悬吊管");
        m.material = a.A_管道材质;
        m.velocity = a.A_悬吊管流速_ms;
        m.diameter = a.A_悬吊管管径;
        m.slope = a.A_悬吊管坡度;
        out << m;
    }
    if (!a.A_横管状态)
        return out;
    Measured m;
    m.material = a.A_管道材质;
    if (mode == 3 && IsDitch(a.A_管道材质)) {
        if (!IsOpenDitch(a.A_管道材质))
            return out; // covered ditches: see the note of the book section
        m.element = Element::OpenChannel;
        m.part = QStringLiteral("明沟");
        m.velocity = a.A_明沟流速_ms;
        m.depth = a.A_明沟水深_m;
        m.slope = a.A_横管坡度;
    } else {
        m.element = mode == 3 ? Element::OutdoorPipe : Element::RoofDischargePipe;
        m.part = mode == 3 ? QStringLiteral("管道") : QStringLiteral("排出管");
        m.velocity = a.A_横管流速_ms;
        m.diameter = a.A_横管管径;
        m.slope = a.A_横管坡度;
    }
    out << m;
    return out;
}

QList<Finding> checkCalculation(const TAllData &all, int mode)
{
    QList<Finding> out;
    for (const Measured &m : measuredOf(all, mode))
        out << check(m);
    return out;
}

bool appliesTo(const CalcOutcome &outcome, int mode)
{
    return mode >= 1 && mode <= 3 && outcome.status == CalcOutcome::Status::Ok && !outcome.noFormula
           && !outcome.lookedUp;
}

QString bookSection(const TAllData &all, int mode)
{
    if (mode < 1 || mode > 3)
        return {};
    QString out = QStringLiteral("[规范校核]") + crlf;
    const QList<Finding> findings = checkCalculation(all, mode);
    for (const Finding &f : findings)
        out += QStringLiteral("  ") + findingText(f) + crlf;
    if (mode == 3 && all.A_横管状态 && IsDitch(all.A_管道材质) && !IsOpenDitch(all.A_管道材质))
        out += QStringLiteral("  暗沟：标准未单列暗渠的流速限值，未作校核") + crlf;
    else if (findings.isEmpty())
        out += QStringLiteral("  没有可校核的计算结果") + crlf;
    return out + crlf;
}

// --- the segment table ---------------------------------------------------------------------

int detailColumnOf(Quantity quantity)
{
    switch (quantity) {
    case Quantity::Velocity: return 21;
    case Quantity::Diameter: return 18;
    case Quantity::Slope: return 20;
    }
    return 21;
}

QList<Finding> checkSegment(const TDetailCalcData &d, const QString &part)
{
    if (std::fabs(d.D_流速_ms) <= 1e-12)
        return {};
    Measured m;
    m.part = part;
    m.material = d.D_管道材质.trimmed();
    m.velocity = d.D_流速_ms;
    m.slope = d.D_坡度千分之;
    if (IsDitch(m.material)) {
        if (!IsOpenDitch(m.material))
            return {};
        m.element = Element::OpenChannel;
        m.depth = d.D_沟深度_m;
    } else {
        m.element = Element::OutdoorPipe;
        if (std::fabs(d.D_管径mm) > 1e-12)
            m.diameter = d.D_管径mm;
    }
    return check(m);
}

QList<CellFinding> detailCellFindings(const DetailCalcList &list)
{
    QList<CellFinding> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int row = static_cast<int>(i + 1);
        const QString part = QStringLiteral("管段") + SegmentNumberOf(list, static_cast<int>(i));
        for (const Finding &f : checkSegment(list.at(i), part)) {
            if (!f.violated)
                continue;
            const int column = detailColumnOf(f.limit.quantity);
            bool merged = false;
            for (CellFinding &c : out) {
                if (c.row == row && c.column == column) {
                    c.toolTip += QLatin1Char('\n') + findingText(f);
                    merged = true;
                }
            }
            if (!merged)
                out << CellFinding{row, column, findingText(f)};
        }
    }
    return out;
}

} // namespace RuleChecks
