/*
 * Adds the seven level columns to a segment grid: the headers in row 0, each segment's formatted
 * levels in its row, and blank cells in rows past the last segment.
 */
#include "detail/DetailLevelColumns.h"

#include "common/Numbers.h"

QStringList LevelColumnHeaders()
{
    return {QStringLiteral("地面标高(上)m"),   QStringLiteral("地面标高(下)m"), QStringLiteral("管内底标高(上)m"),
            QStringLiteral("管内底标高(下)m"), QStringLiteral("埋深(上)m"),     QStringLiteral("埋深(下)m"),
            QStringLiteral("跌水m")};
}

QStringList LevelCells(const SegmentLevels &s)
{
    const auto m3 = [](double v) { return Numbers::formatDecimals(3, v); };
    const auto m2 = [](double v) { return Numbers::formatDecimals(2, v); };
    // A drop of 1e-9 m or less shows as a blank cell, not as 0.00.
    return {m3(s.groundUp), m3(s.groundDown), m3(s.invertUp), m3(s.invertDown),
            m2(s.depthUp),  m2(s.depthDown),  s.drop > 1e-9 ? m2(s.drop) : QString()};
}

void AppendLevelColumns(DetailGridTexts &grid, const ChainLevels *levels, const TextMeasure &measure)
{
    // Missing or refused levels, or a grid without its header row, leave the grid untouched.
    if (!levels || !levels->ok || grid.rows.isEmpty())
        return;
    const QStringList headers = LevelColumnHeaders();
    grid.rows[0] << headers;
    for (const QString &h : headers)
        grid.widths << measure(h) + 10;
    for (int r = 1; r < grid.rowCount(); ++r) {
        QStringList cells;
        // Row r shows segment r. Rows beyond the segments still get seven blank cells, so every
        // row gains the same number of cells as the headers.
        if (r - 1 < levels->segments.size()) {
            cells = LevelCells(levels->segments[r - 1]);
        } else {
            for (qsizetype c = 0; c < headers.size(); ++c)
                cells << QString();
        }
        grid.rows[r] << cells;
    }
}
