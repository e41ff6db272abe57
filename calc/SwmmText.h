#pragma once
// Pieces of SWMM 5 input files that the design storm's file and the network's model write
// alike: times, and the rain as gauge RG1 reading the intensity series TS1 block by block.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace SwmmText {

// "H:MM" for whole minutes, "H:MM:SS" otherwise; hours run past 24.
QString clock(qint64 seconds);
// "HH:MM:SS".
QString clockLong(qint64 seconds);

// The [RAINGAGES] section of gauge RG1 (intensity in mm/h, blocks of `stepSeconds`), then a
// blank line.
QStringList rainGaugeSection(qint64 stepSeconds);

// The [TIMESERIES] section TS1: one line per block with its intensity as written in
// `intensities` (mm/h), then 0 at the end of the rain.
QStringList rainSeriesSection(qint64 stepSeconds, const QStringList &intensities);

} // namespace SwmmText
