/*
 * Turns the segment list into a drainage tree and answers questions about it. OrderNetwork checks
 * a named table in a fixed order and refuses with a message at the first failure: missing or equal
 * names, then two segments leaving one manhole, then a circle, then more than one outfall. If
 * every check passes, it builds, for each segment, the segments arriving at it and a calculation
 * order that puts every source first. A table without names becomes a chain in list order.
 * TimeSettingSegment and TimePathText walk the arriving lists upstream by time, while
 * PathToOutfall inverts those lists to walk downstream.
 */
#include "detail/DetailNetwork.h"

#include <functional>
#include <queue>
#include <vector>

#include <QHash>
#include <QSet>

namespace {

// Names are trimmed here, so every comparison and message below ignores surrounding spaces.
QString up(const TDetailCalcData &s) { return s.D_起点井.trimmed(); }
QString down(const TDetailCalcData &s) { return s.D_终点井.trimmed(); }

QString nameOf(const TDetailCalcData &s) { return up(s) + QLatin1Char('-') + down(s); }

// A count of 2 gives the word 两 in the message; any other count is written in digits, so 3 gives
// "3".
QString countText(qsizetype count)
{
    return count == 2 ? QStringLiteral("两") : QString::number(count);
}

// A refusal leaves ok false and order, arriving and outfallSegment empty or -1, but sets network,
// since only a named table is ever refused.
NetworkOrder refuse(const QString &message)
{
    NetworkOrder o;
    o.network = true;
    o.message = message;
    return o;
}

} // namespace

QString UpstreamManholeOf(const DetailCalcList &list, int index)
{
    if (index < 0 || index >= list.size())
        return {};
    // A chain numbers its manholes from 1: item 0 runs from 1 to 2, and item 4 runs from 5 to 6.
    if (!hasManholeNames(list))
        return QString::number(index + 1);
    return up(list.at(index));
}

QString DownstreamManholeOf(const DetailCalcList &list, int index)
{
    if (index < 0 || index >= list.size())
        return {};
    if (!hasManholeNames(list))
        return QString::number(index + 2);
    return down(list.at(index));
}

QString SegmentNumberOf(const DetailCalcList &list, int index)
{
    if (index >= 0 && index < list.size() && hasManholeNames(list))
        return nameOf(list.at(index));
    // An out-of-range index or an unnamed table falls back to chain numbering, so index 2 gives
    // "3-4".
    return QStringLiteral("%1-%2").arg(index + 1).arg(index + 2);
}

QString NetworkFlowMethodText(NetworkFlowMethod method)
{
    return method == NetworkFlowMethod::AreaSum ? QStringLiteral("面积叠加") : QStringLiteral("流量叠加");
}

std::optional<NetworkFlowMethod> NetworkFlowMethodFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t == QStringLiteral("流量叠加"))
        return NetworkFlowMethod::FlowSum;
    if (t == QStringLiteral("面积叠加"))
        return NetworkFlowMethod::AreaSum;
    return std::nullopt;
}

bool NotSmallerApplies(const DetailCalcList &list, const NetworkInputs &inputs)
{
    return inputs.notSmallerThanUpstream && hasManholeNames(list);
}

NetworkOrder OrderNetwork(const DetailCalcList &list)
{
    const int n = static_cast<int>(list.size());
    if (!hasManholeNames(list)) {
        NetworkOrder o;
        o.ok = true;
        for (int i = 0; i < n; ++i) {
            o.order.append(i);
            // Each chain segment receives only its predecessor, so list order is already
            // sources-first; an empty list gives outfallSegment -1.
            o.arriving.append(i > 0 ? QList<int>{i - 1} : QList<int>{});
        }
        o.outfallSegment = n - 1;
        return o;
    }

    // Both names, and two different ones.
    for (int i = 0; i < n; ++i) {
        const TDetailCalcData &s = list.at(i);
        if (up(s).isEmpty() && down(s).isEmpty())
            return refuse(QStringLiteral("第%1行管段没有起点井和终点井名称").arg(i + 1));
        if (up(s).isEmpty())
            return refuse(QStringLiteral("第%1行管段（终点井%2）缺少起点井名称").arg(i + 1).arg(down(s)));
        if (down(s).isEmpty())
            return refuse(QStringLiteral("第%1行管段（起点井%2）缺少终点井名称").arg(i + 1).arg(up(s)));
        if (up(s) == down(s))
            return refuse(QStringLiteral("管段%1的起点井与终点井是同一个井%2").arg(nameOf(s), up(s)));
    }

    // At most one segment leaves a manhole.
    QHash<QString, int> leaving; // manhole -> the segment leaving it
    for (int i = 0; i < n; ++i) {
        // The first segment seen leaving a manhole is recorded; a second one triggers a refusal
        // that names every segment leaving it, for example both A-B and A-C.
        const QString u = up(list.at(i));
        if (!leaving.contains(u)) {
            leaving.insert(u, i);
            continue;
        }
        QStringList names;
        for (int j = 0; j < n; ++j)
            if (up(list.at(j)) == u)
                names << nameOf(list.at(j));
        return refuse(QStringLiteral("井%1有%2条出流管段：%3").arg(u, countText(names.size()), names.join(QStringLiteral("、"))));
    }

    // No circle: following the segments down from any manhole ends at an outfall. Each
    // segment is walked once: a walk stops at a segment already known to reach an outfall.
    std::vector<char> state(list.size(), 0); // 0 not yet seen, 1 on the walk being made, 2 reaches an outfall
    // State 1 marks segments on the current walk, so meeting one again is a circle, and state 2
    // lets a later walk stop early. For A-B, B-C, C-A, the walk from item 0 marks 0, 1 and 2, then
    // reaches item 0 again at state 1.
    for (int i = 0; i < n; ++i) {
        QList<int> path;
        int k = i;
        // k becomes -1 once the downstream manhole has no leaving segment, that is, at an outfall.
        while (k >= 0 && state[k] == 0) {
            state[k] = 1;
            path.append(k);
            k = leaving.value(down(list.at(k)), -1);
        }
        if (k >= 0 && state[k] == 1) {
            QStringList names;
            // Naming starts where k first appears in the path, so segments that only flow into the
            // loop are left out.
            for (qsizetype p = path.indexOf(k); p < path.size(); ++p)
                names << nameOf(list.at(path.at(p)));
            return refuse(QStringLiteral("管段形成环路：%1").arg(names.join(QStringLiteral("、"))));
        }
        for (int m : std::as_const(path))
            state[m] = 2;
    }

    // One outfall.
    QStringList outfalls;
    int outfallSegment = -1;
    for (int i = 0; i < n; ++i) {
        const QString d = down(list.at(i));
        // An outfall is a downstream manhole that no segment leaves; with a single outfall,
        // outfallSegment is the first segment in list order that ends there.
        if (!leaving.contains(d) && !outfalls.contains(d)) {
            outfalls << d;
            outfallSegment = i;
        }
    }
    if (outfalls.size() > 1) {
        QStringList parts;
        for (const QString &o : std::as_const(outfalls)) {
            QStringList names;
            for (int i = 0; i < n; ++i) {
                // the segments draining to this outfall
                int k = i;
                // This walk ends because circles were already refused above.
                while (leaving.contains(down(list.at(k))))
                    k = leaving.value(down(list.at(k)));
                if (down(list.at(k)) == o)
                    names << nameOf(list.at(i));
            }
            parts << QStringLiteral("%1（%2）").arg(o, names.join(QStringLiteral("、")));
        }
        return refuse(QStringLiteral("管网只能有一个出水口，现有%1个：%2，管段没有全部汇到同一出水口")
                          .arg(outfalls.size())
                          .arg(parts.join(QStringLiteral("；"))));
    }

    NetworkOrder o;
    o.ok = true;
    o.network = true;
    o.outfallSegment = outfallSegment;
    o.arriving.resize(n);
    // j ascends, so each arriving list is in list order.
    for (int j = 0; j < n; ++j) {
        const int i = leaving.value(down(list.at(j)), -1);
        if (i >= 0)
            o.arriving[i].append(j); // in list order
    }
    // Sources first: repeatedly the first segment in list order whose arriving segments are
    // done (the ready segments kept smallest first).
    std::vector<int> pending(list.size(), 0);
    // A min-heap always releases the smallest ready index first. With 0 A-C, 1 B-C, 2 C-D, the
    // ready set is {0,1}; after 0 and 1 are taken, pending[2] drops to 0, giving the order 0, 1,
    // 2.
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (int i = 0; i < n; ++i) {
        pending[i] = static_cast<int>(o.arriving.at(i).size());
        if (pending[i] == 0)
            ready.push(i);
    }
    while (!ready.empty()) {
        const int i = ready.top();
        ready.pop();
        o.order.append(i);
        const int next = leaving.value(down(list.at(i)), -1);
        // Each segment has at most one next segment, so each decrement matches exactly one
        // arriving entry.
        if (next >= 0 && --pending[next] == 0)
            ready.push(next);
    }
    return o;
}

int TimeSettingSegment(const DetailCalcList &list, const NetworkOrder &order, int index)
{
    if (index < 0 || index >= order.arriving.size())
        return -1;
    int best = -1;
    double longest = 0;
    for (int j : order.arriving.at(index)) {
        const double t = list.at(j).D_汇流时间_min + list.at(j).D_管内时间_min;
        // The strict > keeps the first in list order on a tie. With arriving segments 3 at 10+2
        // and 5 at 9+4, segment 5 wins with 13.
        if (best < 0 || t > longest) {
            best = j;
            longest = t;
        }
    }
    return best;
}

QString TimePathText(const DetailCalcList &list, const NetworkOrder &order, int index)
{
    QStringList path;
    int k = TimeSettingSegment(list, order, index);
    // The guard caps the upstream walk at n steps.
    int guard = static_cast<int>(list.size());
    while (k >= 0 && guard-- > 0) {
        // Prepending makes the text run from the source down to the segment arriving at index.
        path.prepend(SegmentNumberOf(list, k));
        k = TimeSettingSegment(list, order, k);
    }
    if (path.isEmpty())
        return QStringLiteral("t1（起端）");
    return QStringLiteral("t1 → ") + path.join(QStringLiteral(" → "));
}

QList<int> PathToOutfall(const DetailCalcList &list, const NetworkOrder &order, const QString &from)
{
    if (!order.ok || list.isEmpty())
        return {};
    const int n = static_cast<int>(list.size());
    // the segment each segment flows into
    QList<int> next(n, -1);
    // Each segment appears in at most one arriving list, so next has one value per segment; -1
    // marks the outfall.
    for (int i = 0; i < n; ++i)
        for (int j : order.arriving.at(i))
            next[j] = i;
    auto pathFrom = [&](int start) {
        QList<int> p;
        // The p.size() <= n condition caps a walk at n+1 steps.
        for (int k = start; k >= 0 && p.size() <= n; k = next.at(k))
            p.append(k);
        return p;
    };
    if (!from.trimmed().isEmpty()) {
        // Matching goes through UpstreamManholeOf, so in a chain "3" selects item 2.
        for (int i = 0; i < n; ++i)
            if (UpstreamManholeOf(list, i) == from.trimmed())
                return pathFrom(i);
        return {};
    }
    QList<int> best;
    // Starting at -1 lets a path of total length 0 still be chosen; only sources, whose arriving
    // list is empty, are tried, and the strict > keeps the first on a tie.
    double longest = -1;
    for (int i = 0; i < n; ++i) {
        if (!order.arriving.at(i).isEmpty())
            continue;
        const QList<int> p = pathFrom(i);
        double length = 0;
        for (int k : p)
            length += list.at(k).D_管段长度_m;
        if (length > longest) {
            longest = length;
            best = p;
        }
    }
    return best;
}
