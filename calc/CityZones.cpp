/*
 * Finds the zone entries of a city in the catalogue's city list and builds the question and
 * refusal texts shown when a plain city name is given. If the plain name itself appears in the
 * list, no zones are returned.
 */
#include "calc/CityZones.h"

namespace CityZones {

QStringList zonesOf(const QStringList &cityList, const QString &city)
{
    const QString name = city.trimmed();
    if (name.isEmpty() || cityList.contains(name))
        return {};
    QStringList zones;
    for (const QString &entry : cityList) {
        // Both bracket forms count. "广州" matches "广州(从化区)" and "广州（从化区）", but not an entry whose
        // name continues before the bracket.
        const bool halfWidth = entry.startsWith(name + QLatin1Char('(')) && entry.endsWith(QLatin1Char(')'));
        const bool fullWidth = entry.startsWith(name + QChar(0xFF08)) && entry.endsWith(QChar(0xFF09));
        if (halfWidth || fullWidth)
            zones << entry;
    }
    return zones;
}

QString question(const QString &province, const QString &city)
{
    return QStringLiteral("%1-%2的暴雨强度公式按分区给出，请选择分区：").arg(province, city);
}

QString refusal(const QString &province, const QString &city, const QStringList &zones)
{
    return QStringLiteral("%1-%2的暴雨强度公式按分区给出，请用 --city 指定分区：%3")
        .arg(province, city, zones.join(QStringLiteral("、")));
}

} // namespace CityZones
