/*
 * Holds a fixed table of open-channel linings with their maximum velocities, a lookup by exact
 * trimmed name, and the water-depth factor with a matching text for its range.
 */
#include "detail/DetailLinings.h"

namespace DetailLinings {

const QList<Lining> &table()
{
    // resources/channel_velocity/max_velocity.csv, row by row.
    static const QList<Lining> rows{
        {QStringLiteral("粗砂或低塑性粉质粘土"), 0.8},
        {QStringLiteral("粉质粘土"), 1.0},
        {QStringLiteral("粘土"), 1.2},
        {QStringLiteral("草皮护面"), 1.6},
        {QStringLiteral("干砌块石"), 2.0},
        {QStringLiteral("浆砌块石或浆砌砖"), 3.0},
        {QStringLiteral("石灰岩和中砂岩"), 4.0},
        {QStringLiteral("混凝土"), 4.0},
    };
    // rows is a function-local static, built once on the first call, so the returned reference
    // stays valid.
    return rows;
}

std::optional<Lining> find(const QString &name)
{
    const QString t = name.trimmed();
    // The trimmed name must equal a table name exactly; there is no case folding and no partial
    // match.
    for (const Lining &l : table()) {
        if (l.name == t)
            return l;
    }
    return std::nullopt;
}

double depthFactor(double depth)
{
    // At the boundaries, depths of 0.4 and 1.0 m take 1.0 and 2.0 m takes 1.40. Concrete's 4.0 m/s
    // at a 1.5 m depth scales to 4.0 × 1.25 = 5.0 m/s.
    if (depth < 0.4)
        return 0.85;
    if (depth <= 1.0)
        return 1.0;
    if (depth < 2.0)
        return 1.25;
    return 1.40;
}

QString depthRangeText(double depth)
{
    // The branches use the same bounds as depthFactor, so the text names the factor applied.
    if (depth < 0.4)
        return QStringLiteral("水深小于0.4m乘以0.85");
    if (depth <= 1.0)
        return QStringLiteral("水深0.4m～1.0m");
    if (depth < 2.0)
        return QStringLiteral("水深大于1.0m且小于2.0m乘以1.25");
    return QStringLiteral("水深不小于2.0m乘以1.40");
}

QString sourceNote()
{
    return QStringLiteral("护面最大流速取自GB 50014表值的转载（讲义），未经标准原文核对");
}

} // namespace DetailLinings
