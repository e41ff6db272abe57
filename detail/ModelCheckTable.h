#pragma once
// The model check's findings placed on the segment table, for the grid, the strip under it
// and the workbook's reviewer's sheet:
//   - a segment's own finding (peak flow over its full-flow capacity, time surcharged) goes
//     to its capacity cell ("排水能力L/s");
//   - a flooded manhole goes to the number cell of the segment that leaves it, and for the
//     outfall (no segment leaves it) to each segment that reaches it;
//   - the rest (continuity, the engine's notes, "all well") belongs to the model as a whole.
// Segments are list indices (table order); the model's link k is list item k.
#include "detail/ModelCheck.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ModelCheck {

struct TableFinding {
    int segment = -1; // list index
    int column = 0;   // grid column
    QString text;     // "[模型校核] …"
    bool operator==(const TableFinding &other) const = default;
};

struct TableFindings {
    QList<TableFinding> cells;
    QStringList model; // the findings of the whole model, in the check's order
    QStringList lines; // every finding, in the check's order (the strip, the command line)

    // The texts placed on one segment, in the check's order.
    QStringList segmentTexts(int segment) const;
    bool operator==(const TableFindings &other) const = default;
};

// The grid's column of the segment number ("Y1-Y2" in a network).
constexpr int kNumberColumn = 0;

TableFindings PlaceOnTable(const QList<Finding> &findings, const SwmmExport::Network &network);

} // namespace ModelCheck
