#pragma once
// The segment table as a drainage network: a tree of segments draining to one outfall.
//
// A table whose segments carry no manhole names is a chain: segment i (list index, from 0)
// runs from manhole i+1 to manhole i+2 and receives segment i-1. A table with names is a
// network: a segment receives every segment whose downstream manhole (终点井) is its upstream
// manhole (起点井). The network must be a tree draining to one outfall:
//   - every segment has both names, and they differ;
//   - at most one segment leaves any manhole;
//   - no circle;
//   - every segment reaches the same outfall (one outfall only).
// Rows stay in the user's order; the calculation walks the segments from the sources to
// the outfall (OrderNetwork).
#include "detail/DetailCalcData.h"
#include "detail/NetworkTables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct NetworkOrder {
    bool ok = false;
    QString message;            // the refusal, naming the manholes (no "出错：" prefix)
    QList<int> order;           // list indices, every segment after the segments arriving at it
    QList<QList<int>> arriving; // per list index: the segments ending at its upstream manhole, in list order
    int outfallSegment = -1;    // the segment that ends at the outfall
    bool network = false;       // the table carries manhole names
};

// The order of the calculation and the segments arriving at each segment; a chain without
// names is always ok (order 0..n-1). A refused network has an empty order.
NetworkOrder OrderNetwork(const DetailCalcList &list);

// The upstream / downstream manhole of list item `index`: the names of a network, the
// numbers index+1 / index+2 of a chain.
QString UpstreamManholeOf(const DetailCalcList &list, int index);
QString DownstreamManholeOf(const DetailCalcList &list, int index);

// The segment number of list item `index` as the grid shows it: "起点井-终点井" in a
// network, "1-2", "2-3", … in a chain.
QString SegmentNumberOf(const DetailCalcList &list, int index);

// The name of a flow method: "流量叠加" / "面积叠加"; nullopt for another text.
QString NetworkFlowMethodText(NetworkFlowMethod method);
std::optional<NetworkFlowMethod> NetworkFlowMethodFromText(const QString &text);

// Whether the table's not-smaller rule applies: never for a chain without names.
bool NotSmallerApplies(const DetailCalcList &list, const NetworkInputs &inputs);

// The arriving segment that set the time of concentration of list item `index` (the
// longest of upstream time + flow time; the first in list order on a tie), -1 at a source.
// Read from the calculated records.
int TimeSettingSegment(const DetailCalcList &list, const NetworkOrder &order, int index);

// The path that set the time of concentration at the upstream manhole of `index`, from its
// source: "Y1-Y2 → Y2-Y3"; "t1（起端）" at a source.
QString TimePathText(const DetailCalcList &list, const NetworkOrder &order, int index);

// The path from the segment leaving manhole `from` to the outfall, as list indices; an empty
// `from` takes the longest path (by length, the first source in list order on a tie). Empty
// when no segment leaves `from` or the network is refused.
QList<int> PathToOutfall(const DetailCalcList &list, const NetworkOrder &order, const QString &from);
