#pragma once
// Cities whose formulas the catalogue gives per zone: "广州" became "广州(从化区)",
// "广州(中心城区)", …, whose intensities differ by several per cent. A place saved under the
// city's plain name (an older data file, settings, a command line) names no zone: taking
// the first zone would compute with a formula nobody chose, so the calculation asks which
// zone is meant instead (the command line refuses and lists the zones, the window can
// offer them as a choice).
#include <QString>
#include <QStringList>

namespace CityZones {

// The entries of the city list that are zones of `city`: "<city>(<zone>)" (also with
// full-width brackets), in list order. Empty when the list holds the city itself, or no
// zone of it.
QStringList zonesOf(const QStringList &cityList, const QString &city);

// The question for the window: "广东-广州的暴雨强度公式按分区给出，请选择分区：".
QString question(const QString &province, const QString &city);

// The refusal of the command line: "广东-广州的暴雨强度公式按分区给出，请用 --city 指定分区：
// 广州(从化区)、广州(番禺区)、…".
QString refusal(const QString &province, const QString &city, const QStringList &zones);

} // namespace CityZones
