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

// True when any segment carries a manhole name: the table is a network.
inline bool hasManholeNames(const DetailCalcList &segments)
{
    for (const TDetailCalcData &s : segments)
        if (!s.D_起点井.isEmpty() || !s.D_终点井.isEmpty())
            return true;
    return false;
}
