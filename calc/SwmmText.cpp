/*
 * Formats clock times and the rain sections of SWMM input text. The gauge interval and every
 * series time go through clock, so both sections share one time format.
 */
#include "calc/SwmmText.h"

namespace SwmmText {

QString clock(qint64 seconds)
{
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    // Whole minutes drop the seconds field: 5400 s gives h 1, m 30, s 0, so "1:30"; 5405 s gives
    // "1:30:05".
    if (s == 0)
        return QStringLiteral("%1:%2").arg(h).arg(m, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString clockLong(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QStringList rainGaugeSection(qint64 stepSeconds)
{
    return {QStringLiteral("[RAINGAGES]"), QStringLiteral(";;Name Form Interval SCF Source"),
            QStringLiteral("RG1 INTENSITY %1 1.0 TIMESERIES TS1").arg(clock(stepSeconds)), QString()};
}

QStringList rainSeriesSection(qint64 stepSeconds, const QStringList &intensities)
{
    QStringList l{QStringLiteral("[TIMESERIES]"), QStringLiteral(";;Name Time(h:mm) Intensity(mm/h)")};
    for (qsizetype k = 0; k < intensities.size(); ++k)
        l << QStringLiteral("TS1 %1 %2").arg(clock(stepSeconds * k), intensities.at(k));
    // A closing zero after the last block ends the rain: three intensities with 600 s blocks end
    // with "TS1 0:30 0".
    l << QStringLiteral("TS1 %1 0").arg(clock(stepSeconds * intensities.size()));
    return l;
}

} // namespace SwmmText
