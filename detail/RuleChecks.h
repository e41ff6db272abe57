#pragma once
// Design-rule checks of the sized drainage against the national standards for rainwater
// pipes and channels: GB 50014-2021 《室外排水设计标准》 for the outdoor modes and the
// detailed table, GB 50015-2019 《建筑给水排水设计标准》 for the roof modes. The checks
// never stop a calculation: the book gets a closing section "[规范校核]" and the segment
// table highlighted cells with the message as tooltip.
//
// Every limit lives in one table (limits()) with its standard and what it sets, which the
// messages cite; a clause number only where it was checked against the standard. A value is compared
// as the book and the grid show it: velocities rounded to 2 decimals; a value equal to a
// limit meets it.
#include "calc/AllData.h"
#include "detail/DetailCalcData.h"

#include <QList>
#include <QString>
#include <limits>

struct CalcOutcome;

namespace RuleChecks {

// What is checked.
enum class Element {
    OutdoorPipe,        // outdoor rainwater pipe, sized at full flow (modes 3 and 4)
    OpenChannel,        // outdoor open ditch (明沟)
    RoofSuspendedPipe,  // gravity roof drainage: suspended pipe at filling 0.8 (mode 2)
    RoofDischargePipe,  // gravity roof drainage: discharge pipe at full flow (modes 1 and 2)
};
enum class Quantity { Velocity, Diameter, Slope };
enum class Bound { Min, Max };
// Which materials a limit is for.
enum class MaterialClass { Any, Metal, NonMetal, Plastic, NonPlastic };

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

struct Limit {
    Element element;
    Quantity quantity;
    Bound bound;
    MaterialClass material;
    double value;                 // m/s, mm or ‰
    QString standard;             // "GB 50014-2021"
    QString clause;               // clause number, cited only when clauseChecked; empty: none
    QString subject;              // what the clause sets, for the message
    bool clauseChecked;           // the clause and value were checked against the standard's text
    QString note;                 // shown after the limit, may be empty
    // Channel velocities depend on the water depth h (m): the limit holds for h from
    // depthFrom to depthTo, each end included or not.
    double depthFrom = 0;
    bool depthFromIncluded = true;
    double depthTo = kNoLimit;
    bool depthToIncluded = false;
    // A slope minimum goes with the table's minimum size: it holds for pipes whose nominal
    // diameter is below this.
    double diameterBelow = kNoLimit;
};

// The table of limits.
const QList<Limit> &limits();

// Material classes by the material's name. Plastic: PVC, PE, PP, ABS or a name with "塑"
// or "聚"; metal: cast iron, steel, copper (not reinforced concrete, not glass-fibre "玻璃钢",
// not plastic).
bool isPlasticMaterial(const QString &material);
bool isMetalMaterial(const QString &material);

// One sized element as the calculation left it. NaN: not known, not checked.
struct Measured {
    Element element = Element::OutdoorPipe;
    QString part;        // how the book names it: "排出管", "悬吊管", "管道", "明沟", "管段1-2"
    QString material;
    double velocity = std::numeric_limits<double>::quiet_NaN();  // m/s
    double diameter = std::numeric_limits<double>::quiet_NaN();  // nominal, mm
    double slope = std::numeric_limits<double>::quiet_NaN();     // ‰
    double depth = std::numeric_limits<double>::quiet_NaN();     // water depth of a channel, m
};

struct Finding {
    Limit limit;
    QString part;
    double value = 0;     // the value compared (velocity rounded to 2 decimals)
    bool violated = false;
};

// Every limit of the table that applies to the element, met or not, in table order.
QList<Finding> check(const Measured &measured);

// "√ …" for a met limit, "× …" for a violated one: part, quantity, value, what the limit
// sets, the limit and the standard (with its clause only when that was checked).
QString findingText(const Finding &finding);

// The elements a calculation of modes 1 to 3 sized, read from the calculation record; an
// element whose sizing failed is left out.
QList<Measured> measuredOf(const TAllData &all, int mode);
QList<Finding> checkCalculation(const TAllData &all, int mode);

// Whether the record holds a sizing to check: modes 1 to 3, a complete calculation with a
// formula (a direct table lookup sizes nothing).
bool appliesTo(const CalcOutcome &outcome, int mode);

// The section appended after the book of modes 1 to 3: "[规范校核]", one line per check
// and a note for what is not checked, "\r\n" line ends. Empty outside modes 1 to 3. The
// caller appends it only when appliesTo() holds.
QString bookSection(const TAllData &all, int mode);

// --- the segment table ---------------------------------------------------------------------

// The column of the segment grid that shows the quantity (velocity 21, diameter 18, slope 20).
int detailColumnOf(Quantity quantity);

// The checks of one calculated segment; a segment without a velocity was not calculated
// and gives none.
QList<Finding> checkSegment(const TDetailCalcData &segment, const QString &part);

// The cells to highlight: grid row (from 1), column and the tooltip (the messages of the
// violated limits of that cell, one per line).
struct CellFinding {
    int row = 0;
    int column = 0;
    QString toolTip;
};
QList<CellFinding> detailCellFindings(const DetailCalcList &list);

} // namespace RuleChecks
