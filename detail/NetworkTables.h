#pragma once
// The tables a network is read from: the segments with their manhole names and, optionally,
// the manholes with their ground levels and plan coordinates. A manhole table is keyed by the
// names the segments use.
#include "detail/DetailCalcData.h"

#include <QList>
#include <QString>
#include <optional>

struct NetworkManhole {
    QString name;                  // 井号
    std::optional<double> ground;  // 地面标高, m
    std::optional<double> x;       // plan coordinates, m
    std::optional<double> y;

    bool operator==(const NetworkManhole &other) const = default;
};

using NetworkManholeList = QList<NetworkManhole>;

// How a network's design flow is formed.
enum class NetworkFlowMethod {
    FlowSum, // "流量叠加": the sum of the flows of everything upstream, each with its own P and t
    AreaSum, // "面积叠加": q(t) at the design point times the sum of ψ·F upstream
};

// The network settings of a table, saved with it.
struct NetworkInputs {
    NetworkManholeList manholes;                       // may be empty: names come from the segments
    NetworkFlowMethod method = NetworkFlowMethod::FlowSum;
    // A pipe is not smaller than the largest pipe arriving at its upstream manhole. On by
    // default for a table with manhole names; a chain without names never applies it.
    bool notSmallerThanUpstream = true;

    bool operator==(const NetworkInputs &other) const = default;
};

// True when any segment carries a manhole name: the table is a network.
inline bool hasManholeNames(const DetailCalcList &segments)
{
    for (const TDetailCalcData &s : segments)
        if (!s.D_起点井.isEmpty() || !s.D_终点井.isEmpty())
            return true;
    return false;
}
