/*
 * Turns a calculated drainage chain into the text of a SWMM input file. NetworkFromChain reads
 * each segment into a link with its section, roughness, areas and optional levels. InputLines then
 * numbers the manholes (IdsOf) and refuses, by throwing StormError before any line exists, a
 * network whose shape or values SWMM could not run (checkNetwork). It then derives inverts,
 * manhole depths and link offsets and writes the sections in order, ending with plan coordinates.
 * Later steps walk downstream through the single link leaving each manhole, so they need
 * checkNetwork to have refused loops and forks first. WriteInputFile only hands the finished lines
 * to the file writer.
 */
#include "detail/SwmmExport.h"

#include "calc/SwmmText.h"

#include "calc/DesignStorm.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QHash>
#include <limits>
#include <algorithm>
#include <cmath>

namespace SwmmExport {

namespace {

using Numbers::formatG;

// ImperviousPercent maps a runoff coefficient linearly between these two values: ψ 0.15 gives 0 %,
// ψ 0.90 gives 100 %, and anything outside that range is clamped.
constexpr double kPsiPervious = 0.15;   // green land, the middle of 0.10 … 0.20
constexpr double kPsiImpervious = 0.90; // roofs and pavements, the middle of 0.85 … 0.95
// Cover in m above the crown at an outfall when inverts are derived: ground 5.00 and pipe height
// 0.5 give an outfall invert of 5.00 − 0.7 − 0.5 = 3.80.
constexpr double kMinCover = 0.7;       // the datum rule of a network without inverts
// Written as the %Slope of every subcatchment. kDefaultPipeN replaces a pipe material's missing or
// non-positive roughness and is reported in the warnings.
constexpr double kSlopePercent = 0.5;
constexpr double kDefaultPipeN = 0.013;

// A number for the file: rounded to `decimals`, no trailing zeros.
QString num(double value, int decimals = 4)
{
    // Rounding first keeps floating noise out of the file: 1.234567 with 4 decimals gives 1.2346,
    // and 2.5000 gives 2.5.
    return formatG(Numbers::roundDecimals(decimals, value));
}

using SwmmText::clock;
using SwmmText::clockLong;

bool positive(double v)
{
    // False for NaN, infinities, zero and negatives, so one test covers both a missing value and a
    // meaningless one.
    return std::isfinite(v) && v > 0;
}

QString shapeLine(const Link &l)
{
    // Geom1 is the diameter or the depth and Geom2 the width. A trapezoid writes its side slope as
    // both Geom3 and Geom4, so both banks are equal. The last field is one barrel.
    switch (l.shape) {
    case Shape::Circular:
        return QStringLiteral("CIRCULAR %1 0 0 0 1").arg(num(l.diameterM));
    case Shape::RectOpen:
        return QStringLiteral("RECT_OPEN %1 %2 0 0 1").arg(num(l.depthM), num(l.widthM));
    case Shape::Trapezoidal:
        return QStringLiteral("TRAPEZOIDAL %1 %2 %3 %3 1").arg(num(l.depthM), num(l.widthM), num(l.sideSlope));
    case Shape::RectClosed:
        return QStringLiteral("RECT_CLOSED %1 %2 0 0 1").arg(num(l.depthM), num(l.widthM));
    }
    return {};
}

// A user's text for a comment: one line, no control characters.
QString commentText(const QString &text)
{
    // Each control character, newline included, becomes a space, so a label typed with a line
    // break cannot split a data line or end a comment early.
    QString t = text;
    for (QChar &c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return t.trimmed();
}

// Per manhole: its lowest link invert and its depth. Per link: how far each end lies above the
// invert of its manhole, as LINK_OFFSETS DEPTH expects.
struct Levels {
    QList<double> nodeInvert;
    QList<double> nodeDepth; // 0: up to the highest crown
    QList<double> inOffset;
    QList<double> outOffset;
};

} // namespace

double ImperviousPercent(double psi)
{
    // Example: ψ 0.60 gives (0.60 − 0.15) / 0.75 = 0.6, so 60 % impervious.
    const double f = (psi - kPsiPervious) / (kPsiImpervious - kPsiPervious);
    return std::clamp(f, 0.0, 1.0) * 100.0;
}

Ids IdsOf(const Network &network)
{
    Ids ids;
    // Indices follow the first appearance of a name, upstream before downstream, so equal names
    // share one node. Links 1-2 and 2-3 give nodes 1, 2, 3 with linkUp [0,1] and linkDown [1,2].
    auto add = [&ids](const QString &name) {
        int i = ids.nodeNames.indexOf(name);
        if (i < 0) {
            ids.nodeNames << name;
            i = int(ids.nodeNames.size()) - 1;
        }
        return i;
    };
    for (const Link &l : network.links) {
        ids.linkUp << add(l.upstream);
        ids.linkDown << add(l.downstream);
    }
    // An outfall is any node that no link leaves; in that chain only node 3.
    for (int i = 0; i < ids.nodeNames.size(); ++i)
        ids.outfall << !ids.linkUp.contains(i);
    return ids;
}

namespace {

// Checks the network's shape: every manhole has at most one link leaving it and every
// path ends at an outfall.
void checkNetwork(const Network &n, const Ids &ids)
{
    if (n.links.isEmpty())
        throw StormError(QStringLiteral("没有管段，无法生成SWMM模型"));
    for (int k = 0; k < n.links.size(); ++k) {
        const Link &l = n.links.at(k);
        const QString which = QStringLiteral("管段%1").arg(l.label);
        if (l.upstream.trimmed().isEmpty() || l.downstream.trimmed().isEmpty())
            throw StormError(which + QStringLiteral("没有起点井或终点井"));
        if (ids.linkUp.at(k) == ids.linkDown.at(k))
            throw StormError(which + QStringLiteral("的起点井与终点井相同"));
        if (!positive(l.lengthM))
            throw StormError(which + QStringLiteral("的长度须大于0"));
        if (!positive(l.manningN))
            throw StormError(which + QStringLiteral("的粗糙系数须大于0"));
        // A zero vertical size means the segment was never sized, hence the message asking to
        // calculate first. A circular section needs no width.
        if (!positive(l.height()) || (l.shape != Shape::Circular && !positive(l.widthM)))
            throw StormError(which + QStringLiteral("还没有断面尺寸（请先计算）"));
        if (l.shape == Shape::Trapezoidal && !(std::isfinite(l.sideSlope) && l.sideSlope >= 0))
            throw StormError(which + QStringLiteral("的边坡系数有误"));
        if (!std::isfinite(l.areaHa) || l.areaHa < 0 || !std::isfinite(l.branchAreaHa) || l.branchAreaHa < 0)
            throw StormError(which + QStringLiteral("的汇水面积有误"));
        if (!std::isfinite(l.extraFlowLs) || l.extraFlowLs < 0)
            throw StormError(which + QStringLiteral("的附加流量有误"));
        if (!std::isfinite(l.slopePermil) || l.slopePermil < 0)
            throw StormError(which + QStringLiteral("的坡度有误"));
        // leaving() and the walks below use indexOf, which would see only the first of two leaving
        // links, so a fork is refused here.
        for (int j = 0; j < k; ++j)
            if (ids.linkUp.at(j) == ids.linkUp.at(k))
                throw StormError(QStringLiteral("井%1有两条出水管段（%2、%3），SWMM模型要求每个井只有一个下游")
                                     .arg(l.upstream, n.links.at(j).label, l.label));
    }
    // Following the links downstream from every manhole must reach an outfall.
    for (int start = 0; start < ids.nodeNames.size(); ++start) {
        int node = start;
        // A path without a loop passes each link at most once, so more steps than links can only
        // mean the walk is circling.
        for (int steps = 0; !ids.outfall.at(node); ++steps) {
            if (steps > n.links.size())
                throw StormError(QStringLiteral("管段连成了环（经过井%1），无法生成SWMM模型").arg(ids.nodeNames.at(start)));
            node = ids.linkDown.at(ids.linkUp.indexOf(node));
        }
    }
    // The storm step is written in whole seconds (llround in InputLines). A step of 0.3333 min,
    // which is 19.998 s, is therefore refused rather than silently shifted.
    const double step = n.rain.stepMin * 60.0;
    if (n.rain.intensityMmH.isEmpty() || !positive(step) || std::fabs(step - std::round(step)) > 1e-6)
        throw StormError(QStringLiteral("设计暴雨的时间步长须为整秒数"));
    for (double i : n.rain.intensityMmH)
        if (!std::isfinite(i) || i < 0)
            throw StormError(QStringLiteral("设计暴雨的雨强有误"));
}

// The link leaving a node, -1 at an outfall.
int leaving(const Ids &ids, int node)
{
    // indexOf finds the only leaving link, since checkNetwork refused a second one.
    return int(ids.linkUp.indexOf(node));
}

// The inverts of both ends of every link: as given, or from the slopes (see the header).
void linkInverts(const Network &n, const Ids &ids, QList<double> &up, QList<double> &down, QStringList &warnings)
{
    const int count = int(n.links.size());
    up = QList<double>(count, 0);
    down = QList<double>(count, 0);
    // Given inverts are used only when every link has both ends. One missing end discards all
    // given values and every link is derived from slopes.
    bool allGiven = true;
    for (const Link &l : n.links)
        allGiven = allGiven && l.invertUp && l.invertDown;
    if (allGiven) {
        for (int k = 0; k < count; ++k) {
            up[k] = *n.links.at(k).invertUp;
            down[k] = *n.links.at(k).invertDown;
        }
        return;
    }
    // From the outfalls upstream: a link is placed once the link leaving its downstream
    // manhole is placed.
    QList<bool> placed(count, false);
    QStringList datums;
    // Each pass places the links whose downstream link is already placed, so the outfall links
    // come first and n links need at most n passes.
    for (int done = 0; done < count;) {
        const int before = done;
        for (int k = 0; k < count; ++k) {
            if (placed.at(k))
                continue;
            const Link &l = n.links.at(k);
            const int next = leaving(ids, ids.linkDown.at(k));
            double invertDown = 0;
            if (next < 0) {
                const std::optional<double> ground = l.groundDown;
                // Without a ground level at the outfall its invert is 0, so the derived levels are
                // relative to it.
                invertDown = ground ? *ground - kMinCover - l.height() : 0.0;
                datums << QStringLiteral("%1=%2m").arg(l.downstream, Numbers::formatDecimals(2, invertDown));
            } else {
                if (!placed.at(next))
                    continue;
                const double nextUp = up.at(next);
                // Crowns are matched to the leaving link, but an invert is never put below it.
                // Leaving invert 10.00 with height 0.6 and this height 0.4 give 10.20; this height
                // 0.8 would give 9.80, so 10.00 is kept.
                invertDown = std::max(nextUp, nextUp + n.links.at(next).height() - l.height());
            }
            down[k] = invertDown;
            // The slope is in ‰: 5 ‰ over 40 m raises the upstream end by 0.20 m.
            up[k] = invertDown + l.slopePermil * l.lengthM / 1000.0;
            placed[k] = true;
            ++done;
        }
        if (done == before)
            break; // a loop; checkNetwork refuses it before this is reached
    }
    warnings << QStringLiteral("没有管内底标高：按坡度自出口推算（出口管内底标高%1，出口有地面标高时取地面标高减%2m再减管高），"
                               "各井处管顶平接")
                    .arg(datums.join(QStringLiteral("、")), formatG(kMinCover));
}

Levels levelsOf(const Network &n, const Ids &ids, QStringList &warnings)
{
    QList<double> up, down;
    linkInverts(n, ids, up, down, warnings);
    const int nodes = int(ids.nodeNames.size());
    Levels lv;
    // Infinity is always replaced, since every node is an end of at least one link.
    lv.nodeInvert = QList<double>(nodes, std::numeric_limits<double>::infinity());
    for (int k = 0; k < n.links.size(); ++k) {
        double &a = lv.nodeInvert[ids.linkUp.at(k)];
        a = std::min(a, up.at(k));
        double &b = lv.nodeInvert[ids.linkDown.at(k)];
        b = std::min(b, down.at(k));
    }
    // Ground levels: the manhole table first, then the links' ends.
    QList<std::optional<double>> ground(nodes);
    // The first ground found wins: a manhole table entry over any link end, then the first link in
    // order.
    for (const Manhole &m : n.manholes) {
        const int i = ids.nodeIndex(m.name);
        if (i >= 0 && m.ground)
            ground[i] = m.ground;
    }
    for (int k = 0; k < n.links.size(); ++k) {
        const Link &l = n.links.at(k);
        if (!ground.at(ids.linkUp.at(k)) && l.groundUp)
            ground[ids.linkUp.at(k)] = l.groundUp;
        if (!ground.at(ids.linkDown.at(k)) && l.groundDown)
            ground[ids.linkDown.at(k)] = l.groundDown;
    }
    lv.nodeDepth = QList<double>(nodes, 0);
    QStringList withoutGround;
    for (int i = 0; i < nodes; ++i) {
        // The highest crown at the manhole: a ground below it cannot be right.
        double crown = lv.nodeInvert.at(i);
        // Starting from the node invert, the crown is raised to the top of every link end at the
        // manhole.
        for (int k = 0; k < n.links.size(); ++k) {
            if (ids.linkUp.at(k) == i)
                crown = std::max(crown, up.at(k) + n.links.at(k).height());
            if (ids.linkDown.at(k) == i)
                crown = std::max(crown, down.at(k) + n.links.at(k).height());
        }
        // Only a ground above every crown sets the depth. Otherwise the depth stays 0 and the
        // manhole is reported, unless it is an outfall, which has no depth field.
        if (ground.at(i) && *ground.at(i) > crown)
            lv.nodeDepth[i] = *ground.at(i) - lv.nodeInvert.at(i);
        else if (!ids.outfall.at(i))
            withoutGround << ids.nodeNames.at(i);
    }
    if (!withoutGround.isEmpty())
        warnings << QStringLiteral("井%1没有高于管顶的地面标高：井深取到最高管顶，满管即溢流").arg(withoutGround.join(QStringLiteral("、")));
    for (int k = 0; k < n.links.size(); ++k) {
        // Never negative, since the node invert is the minimum of its link ends.
        lv.inOffset << up.at(k) - lv.nodeInvert.at(ids.linkUp.at(k));
        lv.outOffset << down.at(k) - lv.nodeInvert.at(ids.linkDown.at(k));
    }
    return lv;
}

// Plan positions: the manholes' own when all have them, else a layout along the links.
QList<QPair<double, double>> positionsOf(const Network &n, const Ids &ids)
{
    const int nodes = int(ids.nodeNames.size());
    QList<QPair<double, double>> pos(nodes);
    int given = 0;
    for (int i = 0; i < nodes; ++i) {
        for (const Manhole &m : n.manholes) {
            // A manhole counts only when it has both x and y.
            if (m.name == ids.nodeNames.at(i) && m.x && m.y) {
                pos[i] = {*m.x, *m.y};
                ++given;
                break;
            }
        }
    }
    // Positions are taken only when every node has them; one missing discards all, and the whole
    // network is laid out.
    if (given == nodes)
        return pos;
    // Distance of every manhole from its outfall along the links.
    QList<double> toOutfall;
    for (int i = 0; i < nodes; ++i) {
        double d = 0;
        // Walks downstream adding lengths; it ends because checkNetwork refused loops.
        for (int node = i, k = leaving(ids, node); k >= 0; node = ids.linkDown.at(k), k = leaving(ids, node))
            d += n.links.at(k).lengthM;
        toOutfall << d;
    }
    // x runs with the flow: the farthest manhole sits at 0 and every outfall at the longest
    // distance.
    const double longest = *std::max_element(toOutfall.cbegin(), toOutfall.cend());
    double spacing = 0;
    // Lanes are half the longest link apart, so parallel branches do not overlap at plan scale.
    for (const Link &l : n.links)
        spacing = std::max(spacing, l.lengthM);
    // Lanes: the first link arriving at a manhole keeps the manhole's lane, every further one
    // opens a new lane beside it; each outfall starts a lane.
    QList<int> lane(nodes, -1);
    int lanes = 0;
    QList<bool> keeps(nodes, false);
    for (int i = 0; i < nodes; ++i)
        if (ids.outfall.at(i))
            lane[i] = lanes++;
    bool changed = true;
    // Repeats until no lane changes. Each change gives one manhole without a lane a lane, so this
    // ends after at most as many passes as there are manholes.
    while (changed) {
        changed = false;
        for (int k = 0; k < n.links.size(); ++k) {
            const int u = ids.linkUp.at(k);
            const int d = ids.linkDown.at(k);
            if (lane.at(u) >= 0 || lane.at(d) < 0)
                continue;
            if (!keeps.at(d)) {
                keeps[d] = true;
                lane[u] = lane.at(d);
            } else {
                lane[u] = lanes++;
            }
            changed = true;
        }
    }
    for (int i = 0; i < nodes; ++i)
        pos[i] = {longest - toOutfall.at(i), -spacing * 0.5 * std::max(0, lane.at(i))};
    return pos;
}

} // namespace

QStringList InputLines(const Network &network, QStringList *warnings)
{
    const Ids ids = IdsOf(network);
    // Everything is checked before a line is built; a failure throws and nothing is returned.
    checkNetwork(network, ids);
    // The network's own warnings come first, then those of the level derivation. The same list is
    // handed back and written as comments.
    QStringList notes = network.warnings;
    const Levels lv = levelsOf(network, ids, notes);
    if (warnings)
        *warnings = notes;

    const qint64 step = std::llround(network.rain.stepMin * 60.0);
    const qint64 stormSeconds = step * network.rain.intensityMmH.size();
    // The run lasts the storm plus two hours, rounded up to a whole hour. 24 blocks of 5 min give
    // 7200 s; adding 7200 gives 14400 s, an end time of 04:00:00 on the start day.
    const qint64 endSeconds = ((stormSeconds + 7200 + 3599) / 3600) * 3600;
    const qint64 endDays = endSeconds / 86400;
    const QString startDate = QStringLiteral("01/01/2024");
    // Whole days beyond the start go into the day of the end date, two digits wide.
    const QString endDate = QStringLiteral("01/%1/2024").arg(1 + endDays, 2, 10, QLatin1Char('0'));
    // Wet steps are at most a minute, and shorter when the rain step is shorter.
    const qint64 wetStep = std::min<qint64>(60, step);

    QStringList l;
    l << QStringLiteral("[TITLE]");
    for (const QString &t : network.title)
        l << commentText(t);
    if (!network.status.isEmpty())
        l << commentText(network.status);
    l << QString();
    // These comment lines map each SWMM name to the manhole or segment it stands for, since the
    // data lines use ids rather than the user's names.
    l << QStringLiteral(";;井号对照（SWMM中的节点名 = 井号）");
    for (int i = 0; i < ids.nodeNames.size(); ++i)
        l << QStringLiteral(";;%1 = %2").arg(ids.node(i), commentText(ids.nodeNames.at(i)));
    l << QStringLiteral(";;管段对照（SWMM中的管段名 = 管段）");
    for (int k = 0; k < network.links.size(); ++k)
        l << QStringLiteral(";;%1 = %2").arg(Ids::link(k), commentText(network.links.at(k).label));
    for (const QString &w : std::as_const(notes))
        l << QStringLiteral(";;注：") + commentText(w);
    l << QString();

    l << QStringLiteral("[OPTIONS]");
    l << QStringLiteral("FLOW_UNITS LPS");
    l << QStringLiteral("INFILTRATION HORTON");
    l << QStringLiteral("FLOW_ROUTING DYNWAVE");
    l << QStringLiteral("LINK_OFFSETS DEPTH");
    l << QStringLiteral("ALLOW_PONDING NO");
    l << QStringLiteral("START_DATE %1").arg(startDate);
    l << QStringLiteral("START_TIME 00:00:00");
    l << QStringLiteral("REPORT_START_DATE %1").arg(startDate);
    l << QStringLiteral("REPORT_START_TIME 00:00:00");
    l << QStringLiteral("END_DATE %1").arg(endDate);
    l << QStringLiteral("END_TIME %1").arg(clockLong(endSeconds % 86400));
    l << QStringLiteral("WET_STEP %1").arg(clockLong(wetStep));
    l << QStringLiteral("DRY_STEP 00:05:00");
    l << QStringLiteral("ROUTING_STEP 0:00:05");
    l << QStringLiteral("REPORT_STEP 00:01:00");
    l << QStringLiteral("VARIABLE_STEP 0.75");
    l << QStringLiteral("INERTIAL_DAMPING PARTIAL");
    l << QStringLiteral("NORMAL_FLOW_LIMITED BOTH");
    l << QStringLiteral("MIN_SURFAREA 1.14");
    l << QString();

    l << SwmmText::rainGaugeSection(step);

    // Subcatchments: the own area of every link with one, and its branch area.
    struct Sub {
        QString id;
        QString comment;
        int node;
        double area;
        double psi;
    };
    QList<Sub> subs;
    // Each link can give two subcatchments, its own area and its branch area, both draining to the
    // link's upstream manhole. A zero area gives none.
    for (int k = 0; k < network.links.size(); ++k) {
        const Link &lk = network.links.at(k);
        if (lk.areaHa > 0)
            subs << Sub{Ids::subcatchment(k), QStringLiteral("管段%1本段汇水面积").arg(commentText(lk.label)),
                        ids.linkUp.at(k), lk.areaHa, lk.psi};
        if (lk.branchAreaHa > 0)
            subs << Sub{Ids::branch(k), QStringLiteral("管段%1支管汇水面积").arg(commentText(lk.label)),
                        ids.linkUp.at(k), lk.branchAreaHa, lk.branchPsi};
    }
    l << QStringLiteral("[SUBCATCHMENTS]");
    l << QStringLiteral(";;Name RainGage Outlet Area(ha) %Imperv Width(m) %Slope CurbLen");
    for (const Sub &s : std::as_const(subs)) {
        l << QStringLiteral(";") + s.comment + QStringLiteral("，ψ=") + formatG(s.psi);
        // The width is the side of a square of that area: 1 ha, which is 10000 m², gives 100 m.
        l << QStringLiteral("%1 RG1 %2 %3 %4 %5 %6 0")
                 .arg(s.id, ids.node(s.node), num(s.area, 6), num(ImperviousPercent(s.psi), 2),
                      num(std::sqrt(s.area * 10000.0), 2), formatG(kSlopePercent));
    }
    l << QString();
    l << QStringLiteral("[SUBAREAS]");
    l << QStringLiteral(";;Subcatchment N-Imperv N-Perv S-Imperv S-Perv PctZero RouteTo");
    // Surface roughness, depression storage and Horton parameters are the same fixed values for
    // every subcatchment.
    for (const Sub &s : std::as_const(subs))
        l << QStringLiteral("%1 0.013 0.15 2 5 25 OUTLET").arg(s.id);
    l << QString();
    l << QStringLiteral("[INFILTRATION]");
    l << QStringLiteral(";;Subcatchment MaxRate MinRate Decay DryTime MaxInfil");
    for (const Sub &s : std::as_const(subs))
        l << QStringLiteral("%1 75 6 4 7 0").arg(s.id);
    l << QString();

    l << QStringLiteral("[JUNCTIONS]");
    l << QStringLiteral(";;Name Elevation MaxDepth InitDepth SurDepth Aponded");
    for (int i = 0; i < ids.nodeNames.size(); ++i) {
        if (ids.outfall.at(i))
            continue;
        l << QStringLiteral(";井") + commentText(ids.nodeNames.at(i));
        // The elevation is the lowest invert at the manhole. MaxDepth 0 leaves the depth to the
        // highest crown, as noted in Levels.
        l << QStringLiteral("%1 %2 %3 0 0 0").arg(ids.node(i), num(lv.nodeInvert.at(i)), num(lv.nodeDepth.at(i)));
    }
    l << QString();
    l << QStringLiteral("[OUTFALLS]");
    l << QStringLiteral(";;Name Elevation Type Gated");
    for (int i = 0; i < ids.nodeNames.size(); ++i) {
        if (!ids.outfall.at(i))
            continue;
        l << QStringLiteral(";井") + commentText(ids.nodeNames.at(i)) + QStringLiteral("（出口）");
        // Outfalls discharge freely at their invert, with no gate.
        l << QStringLiteral("%1 %2 FREE NO").arg(ids.node(i), num(lv.nodeInvert.at(i)));
    }
    l << QString();

    l << QStringLiteral("[CONDUITS]");
    l << QStringLiteral(";;Name FromNode ToNode Length(m) Roughness InOffset OutOffset InitFlow MaxFlow");
    for (int k = 0; k < network.links.size(); ++k) {
        const Link &lk = network.links.at(k);
        QString comment = QStringLiteral(";管段") + commentText(lk.label);
        // A drop at the upstream end appears only in this comment; the offsets come from the
        // levels.
        if (lk.dropUp > 0)
            comment += QStringLiteral("，起点跌水%1m").arg(Numbers::formatDecimals(2, lk.dropUp));
        l << comment;
        l << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 0 0")
                 .arg(Ids::link(k), ids.node(ids.linkUp.at(k)), ids.node(ids.linkDown.at(k)), num(lk.lengthM, 3),
                      num(lk.manningN, 5), num(lv.inOffset.at(k)), num(lv.outOffset.at(k)));
    }
    l << QString();
    l << QStringLiteral("[XSECTIONS]");
    l << QStringLiteral(";;Link Shape Geom1 Geom2 Geom3 Geom4 Barrels");
    for (int k = 0; k < network.links.size(); ++k)
        l << Ids::link(k) + QLatin1Char(' ') + shapeLine(network.links.at(k));
    l << QString();

    // Additional flows: a constant inflow at the upstream manhole.
    QList<double> extra(ids.nodeNames.size(), 0);
    for (int k = 0; k < network.links.size(); ++k)
        extra[ids.linkUp.at(k)] += network.links.at(k).extraFlowLs;
    for (double &v : extra)
        v = Numbers::roundDecimals(4, v); // a flow below 0.0001 L/s is none
    // The section is written only when some manhole still has a flow after rounding.
    if (std::any_of(extra.cbegin(), extra.cend(), [](double v) { return v > 0; })) {
        l << QStringLiteral("[INFLOWS]");
        l << QStringLiteral(";;Node Constituent TimeSeries Type Mfactor Sfactor Baseline");
        for (int i = 0; i < extra.size(); ++i)
            if (extra.at(i) > 0)
                l << QStringLiteral("%1 FLOW \"\" FLOW 1.0 1.0 %2").arg(ids.node(i), num(extra.at(i), 4));
        l << QString();
    }

    QStringList intensities;
    for (double i : network.rain.intensityMmH)
        intensities << num(i, 4);
    l << SwmmText::rainSeriesSection(step, intensities);
    l << QString();

    l << QStringLiteral("[REPORT]");
    l << QStringLiteral("INPUT NO");
    l << QStringLiteral("CONTINUITY YES");
    l << QStringLiteral("FLOWSTATS YES");
    l << QStringLiteral("CONTROLS NO");
    l << QStringLiteral("SUBCATCHMENTS ALL");
    l << QStringLiteral("NODES ALL");
    l << QStringLiteral("LINKS ALL");
    l << QString();

    const QList<QPair<double, double>> pos = positionsOf(network, ids);
    // pos is never empty here, since checkNetwork refused a network without links.
    double minX = pos.first().first, maxX = minX, minY = pos.first().second, maxY = minY;
    for (const auto &p : pos) {
        minX = std::min(minX, p.first);
        maxX = std::max(maxX, p.first);
        minY = std::min(minY, p.second);
        maxY = std::max(maxY, p.second);
    }
    // The map is padded by 5 % of its larger extent, at least 0.5 m, so a single point or a
    // one-line layout still gets an area.
    const double margin = std::max({maxX - minX, maxY - minY, 10.0}) * 0.05;
    l << QStringLiteral("[MAP]");
    l << QStringLiteral("DIMENSIONS %1 %2 %3 %4")
             .arg(num(minX - margin, 2), num(minY - margin, 2), num(maxX + margin, 2), num(maxY + margin, 2));
    l << QStringLiteral("UNITS Meters");
    l << QString();
    l << QStringLiteral("[COORDINATES]");
    l << QStringLiteral(";;Node X-Coord Y-Coord");
    for (int i = 0; i < pos.size(); ++i)
        l << QStringLiteral("%1 %2 %3").arg(ids.node(i), num(pos.at(i).first, 3), num(pos.at(i).second, 3));
    return l;
}

void WriteInputFile(const QString &path, const QStringList &lines)
{
    TextFile::writeNew(path, lines);
}

Network NetworkFromChain(const DetailCalcList &list, const QList<SegmentLevels> *levels,
                         const NetworkManholeList &manholes, const PipeMaterialSource &materials,
                         const DesignStorm::Storm &storm, const QString &placeTitle)
{
    Network n;
    // With manhole names, a blank start takes the previous segment's end (or k+1 for the first)
    // and a blank end takes k+2. Without names the segments are chained 1-2, 2-3, ….
    const bool named = hasManholeNames(list);
    // Levels are used only when there is one entry per segment; otherwise inverts are derived from
    // slopes in InputLines.
    const bool withLevels = levels && levels->size() == list.size();
    QStringList defaultN;
    for (int k = 0; k < list.size(); ++k) {
        const TDetailCalcData &d = list.at(k);
        Link l;
        if (named) {
            l.upstream = d.D_起点井.trimmed();
            if (l.upstream.isEmpty())
                l.upstream = k > 0 ? n.links.at(k - 1).downstream : QString::number(k + 1);
            l.downstream = d.D_终点井.trimmed();
            if (l.downstream.isEmpty())
                l.downstream = QString::number(k + 2);
        } else {
            l.upstream = QString::number(k + 1);
            l.downstream = QString::number(k + 2);
        }
        l.label = l.upstream + QLatin1Char('-') + l.downstream;
        l.lengthM = d.D_管段长度_m;
        l.slopePermil = d.D_坡度千分之;
        l.areaHa = d.D_本段汇水面积_ha;
        l.psi = d.D_本段径流系数;
        l.branchAreaHa = d.D_支管汇水面积_ha;
        l.branchPsi = d.D_支管径流系数;
        l.extraFlowLs = d.D_附加流量_ls;
        if (IsDitch(d.D_管道材质)) {
            l.manningN = d.D_粗糙系数;
            l.widthM = d.D_沟底宽_m;
            l.depthM = d.D_沟深度_m;
            if (IsTrapezoidDitch(d.D_管道材质)) {
                l.shape = Shape::Trapezoidal;
                l.sideSlope = d.D_沟边坡系数;
            } else {
                l.shape = IsOpenDitch(d.D_管道材质) ? Shape::RectOpen : Shape::RectClosed;
            }
            // A ditch gets its depth only from a calculation, so zero means it is not yet sized.
            if (!(l.depthM > 0))
                throw StormError(QStringLiteral("管段%1还没有沟深（请先计算）").arg(l.label));
        } else {
            l.shape = Shape::Circular;
            // The inner diameter is preferred; the nominal one is used when no inner diameter is
            // stored.
            const double mm = d.D_内径mm > 0 ? d.D_内径mm : d.D_管径mm;
            l.diameterM = mm / 1000.0;
            if (!(mm > 0))
                throw StormError(QStringLiteral("管段%1还没有管径（请先计算）").arg(l.label));
            l.manningN = materials ? materials(d.D_管道材质).roughness : 0.0;
            // A material without a usable roughness gets the default and is listed once in the
            // warning.
            if (!positive(l.manningN)) {
                l.manningN = kDefaultPipeN;
                if (!defaultN.contains(d.D_管道材质))
                    defaultN << d.D_管道材质;
            }
        }
        if (withLevels) {
            const SegmentLevels &s = levels->at(k);
            l.invertUp = s.invertUp;
            l.invertDown = s.invertDown;
            l.groundUp = s.groundUp;
            l.groundDown = s.groundDown;
            l.dropUp = s.drop;
        }
        n.links << l;
    }
    for (const NetworkManhole &m : manholes)
        n.manholes << Manhole{m.name.trimmed(), m.ground, m.x, m.y};
    if (!defaultN.isEmpty())
        n.warnings << QStringLiteral("管道材质%1没有粗糙系数，按n=%2计").arg(defaultN.join(QStringLiteral("、")), formatG(kDefaultPipeN));

    // The title names the place, the storm's inputs and its total depth rounded to 3 decimals.
    // Each storm block then gives one rain intensity, in order.
    n.title << QStringLiteral("室外详算管网模型校核 %1，芝加哥雨型设计暴雨 %2，总雨量%3mm")
                   .arg(placeTitle, DesignStorm::inputSummary(storm), formatG(Numbers::roundDecimals(3, storm.totalMm)));
    n.status = DesignStorm::statusLine(storm);
    n.rain.stepMin = storm.stepMin;
    for (const DesignStorm::Block &b : storm.blocks)
        n.rain.intensityMmH << b.intensityMmH;
    return n;
}

} // namespace SwmmExport
