#pragma once
// The level columns of the segment grid: shown after the 24 columns only when the chain
// has levels that could be computed. A chain without levels, or with refused level inputs,
// keeps the 24 columns exactly as before.
#include "detail/DetailLevels.h"
#include "detail/DetailRows.h"

#include <QStringList>

// The headers of the level columns, in order: ground level, invert level and burial depth
// at both ends, and the drop at the upstream manhole.
QStringList LevelColumnHeaders();

// The level cells of one segment, in the order of LevelColumnHeaders(): levels with 3
// decimals, depths and the drop with 2 (no drop: empty).
QStringList LevelCells(const SegmentLevels &segment);

// Appends the level columns to every row of `grid` (header texts in row 0, a segment's
// levels in its row, empty cells in rows without a segment) and their widths (header
// width + 10). Does nothing when `levels` is null or not ok.
void AppendLevelColumns(DetailGridTexts &grid, const ChainLevels *levels, const TextMeasure &measure);
