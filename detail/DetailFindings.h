#pragma once
// What a reviewer finds wrong with a calculated segment chain, segment by segment:
//   - a capacity below the design flow (the shortfall in L/s and in % of the design flow);
//   - a velocity below the self-cleansing minimum or above the material's maximum;
//   - a slope below the minimum that goes with the pipe's diameter (and a pipe below the
//     minimum size).
// The velocity, slope and size limits are those of RuleChecks, cited as RuleChecks cites
// them (by what the limit sets and its standard; a clause number only where it was checked).
// Values are compared as the grid shows them: flows and capacities with 2 decimals,
// velocities with 2 decimals; a value equal to its limit meets it.
#include "detail/DetailCalcData.h"
#include "detail/RuleChecks.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace DetailFindings {

enum class Kind {
    Capacity,     // capacity below the design flow
    VelocityLow,  // velocity below the minimum
    VelocityHigh, // velocity above the maximum
    SlopeLow,     // slope below the minimum of the diameter
    DiameterLow,  // nominal diameter below the minimum size
};

struct Finding {
    int row = 0;       // grid row (from 1); the segment is list item row - 1
    QString segment;   // its number, "1-2"
    Kind kind = Kind::Capacity;
    int column = 0;    // the grid column that shows the value
    double value = 0;  // capacity L/s, velocity m/s, slope ‰ or diameter mm, as compared
    double limit = 0;  // the design flow (L/s) or the rule's limit
    double shortfall = 0;        // capacity only: design flow − capacity, L/s
    double shortfallPercent = 0; // capacity only: shortfall / design flow × 100
    QString text;      // "× 管段1-2…", the rule cited
};

// The grid column of the capacity ("排水能力L/s").
constexpr int kCapacityColumn = 22;

// The findings of every calculated segment (one with a velocity), in row order and, within
// a segment, capacity, velocity, diameter, slope.
QList<Finding> findingsOf(const DetailCalcList &list);

// The findings of one segment (list item row - 1).
QList<Finding> findingsOfSegment(const TDetailCalcData &segment, int row);

// The cells to mark: one per grid cell, its hover text the findings of that cell, one a line.
QList<RuleChecks::CellFinding> cellsOf(const QList<Finding> &findings);

// The texts of the findings, one a finding.
QStringList lines(const QList<Finding> &findings);

// The command line's section after the totals: "[校核意见]", then each line indented by two
// blanks, or "  未发现问题" when there is nothing to report. Lines end with "\n".
QString section(const QList<Finding> &findings);

// The text of the segment's findings for the reviewer's sheet, one a line; "无" when none.
QString segmentText(const QList<Finding> &findings, int row);

} // namespace DetailFindings
