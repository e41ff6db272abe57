#pragma once
// What a reviewer finds wrong with a calculated segment chain, segment by segment:
//   - a capacity below the design flow (the shortfall in L/s and in % of the design flow);
//   - a velocity below the self-cleansing minimum or above the material's maximum;
//   - a slope below the minimum that goes with the pipe's diameter (and a pipe below the
//     minimum size);
// and, with the chain's level inputs (findingsOf with levels):
//   - an open ditch faster than the maximum of its named lining (明渠护面, DetailLinings.h),
//     scaled by the water depth as the standard scales it; a lining the table does not know;
//   - an open ditch whose water surface is less than the freeboard (明渠超高, 0.2 m) below
//     the ground at either end;
//   - a drop at a manhole (the upstream segment's downstream invert above this segment's
//     upstream invert) over 1 m, where a drop manhole (跌水井) is advised, or over 2 m, where
//     it is required.
// The velocity, slope and size limits are those of RuleChecks, cited as RuleChecks cites
// them (by what the limit sets and its standard; a clause number only where it was checked).
// Values are compared as the grid shows them: flows and capacities with 2 decimals,
// velocities with 2 decimals; a value equal to its limit meets it.
#include "detail/DetailCalcData.h"
#include "detail/DetailLevels.h"
#include "detail/NetworkLevels.h"
#include "detail/NetworkTables.h"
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
    LiningUnknown,     // a lining the table does not know (its velocity is checked as concrete)
    Freeboard,         // an open ditch's water surface less than 0.2 m below the ground
    DropShaftAdvised,  // a drop over 1 m at the upstream manhole: a drop manhole is advised
    DropShaftRequired, // a drop over 2 m: a drop manhole is required
};

struct Finding {
    int row = 0;       // grid row (from 1); the segment is list item row - 1
    QString segment;   // its number, "1-2"
    Kind kind = Kind::Capacity;
    int column = 0;    // the grid column that shows the value
    double value = 0;  // capacity L/s, velocity m/s, slope ‰, diameter mm, freeboard or drop m, as compared
    double limit = 0;  // the design flow (L/s) or the rule's limit
    double shortfall = 0;        // capacity only: design flow − capacity, L/s
    double shortfallPercent = 0; // capacity only: shortfall / design flow × 100
    QString text;      // "× 管段1-2…", the rule cited
};

// The grid column of the capacity ("排水能力L/s").
constexpr int kCapacityColumn = 22;
// The grid column of the material (an unknown lining).
constexpr int kMaterialColumn = 17;
// The level columns (DetailLevelColumns.h, after the 24): the burial depths at the upstream
// and downstream ends (a freeboard there) and the drop.
constexpr int kDepthUpColumn = 28;
constexpr int kDepthDownColumn = 29;
constexpr int kDropColumn = 30;
// The limits: the freeboard of an open ditch and the drops that ask for a drop manhole, m.
constexpr double kDropShaftAdvised = 1.0;
constexpr double kDropShaftRequired = 2.0;

// The findings of every calculated segment (one with a velocity), in row order and, within
// a segment, capacity, velocity, diameter, slope.
QList<Finding> findingsOf(const DetailCalcList &list);

// The same with the chain's level inputs (absent: as above): the lining they name, and when
// their levels compute, the freeboards and drops.
QList<Finding> findingsOf(const DetailCalcList &list, const std::optional<ChainLevelInputs> &chain);
// A network (segments with manhole names) takes its levels over its tree with the manholes'
// ground levels of `network` (NetworkLevels.h): its manholes are named as the user named them,
// and a drop is that of an arriving segment into a junction, found on the row of the segment
// leaving the junction and naming the arriving one. A chain ignores `network`.
QList<Finding> findingsOf(const DetailCalcList &list, const std::optional<ChainLevelInputs> &chain,
                          const NetworkInputs &network);

// The findings of one segment (list item row - 1).
QList<Finding> findingsOfSegment(const TDetailCalcData &segment, int row);
// With the chain's lining (empty: none named) and the segment's levels (null: none).
QList<Finding> findingsOfSegment(const TDetailCalcData &segment, int row, const QString &lining,
                                 const SegmentLevels *levels);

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
