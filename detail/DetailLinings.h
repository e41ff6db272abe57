#pragma once
// The linings (护面) of open channels and the maximum design velocity of each, for a water
// depth of 0.4 m to 1.0 m, with the depth factors of the outdoor drainage standard: water
// depth below 0.4 m × 0.85, above 1.0 m and below 2.0 m × 1.25, from 2.0 m × 1.40.
//
// Source of the values: resources/channel_velocity (max_velocity.csv and SOURCE.md): a
// lecture's copy of the table of GB 50014 《室外排水设计标准》, not checked against the
// standard's own text. The findings cite the rule by what it sets and name the lining.
#include <QList>
#include <QString>
#include <optional>

namespace DetailLinings {

struct Lining {
    QString name;       // "草皮护面"
    double maxVelocity; // m/s at a water depth of 0.4 m to 1.0 m
};

// The table, in the order of the source (the weakest lining first).
const QList<Lining> &table();

// The lining of that name (exact, after trimming); nullopt for any other text.
std::optional<Lining> find(const QString &name);

// The factor of the maximum velocity for a water depth h (m).
double depthFactor(double depth);

// A text of the depth range the factor belongs to: "水深小于0.4m乘以0.85", "水深0.4m～1.0m",
// "水深大于1.0m且小于2.0m乘以1.25", "水深不小于2.0m乘以1.40".
QString depthRangeText(double depth);

// Where the values come from, for the user: "护面最大流速取自GB 50014的转载（讲义），未经标准原文核对".
QString sourceNote();

} // namespace DetailLinings
