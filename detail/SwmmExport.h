#pragma once
// A designed drainage network as a SWMM 5 input file, for a check of the design with a
// dynamic-wave model under a design storm.
//
// The model is built from a neutral record (SwmmExport::Network) that any table can fill:
// the links with their sections and levels, the manholes with their ground levels and plan
// positions, and the rain. NetworkFromChain fills it from a calculated segment table.
//
// What the file holds and by which rules:
// - Identifiers are ASCII: manholes J1, J2, … in the order in which the links first name
//   them (a chain's manhole k is Jk), conduits C1, C2, … and subcatchments S1, S2, … in
//   link order, a branch area B<k> at link k's upstream manhole. The users' names (Chinese
//   or not) stand in the comment line before each object, which SWMM's editor shows as the
//   object's description, and in the mapping block at the top of the file. The file is GBK
//   with CR LF, like the program's other SWMM files; the engine reads the title and the
//   comments as bytes and never looks into them.
// - A manhole that no link leaves is an OUTFALL (FREE), every other one a JUNCTION. Its
//   invert is the lowest invert of the link ends there; each link end lies above it by its
//   offset (LINK_OFFSETS DEPTH), so a drop (跌水) at a manhole is the offset of the
//   arriving link. The maximum depth reaches the ground; a manhole without a ground level
//   gets 0, which SWMM takes as the crown of its highest link (surcharge there floods).
// - Without inverts the levels come from the slopes: the outfall's invert is the datum
//   (the outfall's ground − the minimum cover 0.7 m − the last section's height when its
//   ground is known, else 0.00 m), each link falls by slope × length and the links join
//   crown to crown at a manhole, never below the link leaving it. A warning says so.
// - Each link's own area drains to its upstream manhole as one subcatchment; the branch
//   area (支管) as a second one. Imperviousness from the runoff coefficient ψ by mixing the
//   middle values of the standard's table for hard surfaces (ψ = 0.90) and green land
//   (ψ = 0.15): %imperv = clamp((ψ − 0.15) / (0.90 − 0.15), 0, 1) × 100. Width = √A (a
//   square area whose overland flow runs across one side), slope 0.5 %, Manning's n 0.013
//   impervious / 0.15 pervious, depression storage 2 mm / 5 mm, 25 % of the impervious area
//   without storage, Horton infiltration 75 → 6 mm/h, decay 4 /h.
// - Sections: a pipe is CIRCULAR of its calculation diameter, an open rectangular ditch
//   RECT_OPEN, a covered one RECT_CLOSED, both trapezoidal ditches TRAPEZOIDAL (SWMM has no
//   closed trapezoid; the cover of 梯形暗沟 is left out), each of its designed depth.
//   Manning's n: the material's for a pipe, the ditch's own for a ditch.
// - An additional flow (附加流量) enters its upstream manhole as a constant inflow.
// - The rain is one INTENSITY gauge fed by the storm's blocks (mm/h). The simulation runs
//   two hours past the rain, to the next whole hour; the routing step is 5 s with variable
//   steps, the report step one minute. FLOW_UNITS LPS, FLOW_ROUTING DYNWAVE.
// - Coordinates: the manholes' X/Y when every manhole has them, else a layout along the
//   links: x grows downstream by the link lengths, a branch lies beside the line it joins.
#include "detail/DetailCalcData.h"
#include "detail/DetailLevels.h"
#include "detail/NetworkTables.h"
#include "hydraulics/PipeCatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace DesignStorm {
struct Storm;
}

namespace SwmmExport {

enum class Shape {
    Circular,    // CIRCULAR: diameter
    RectOpen,    // RECT_OPEN: depth × width (open rectangular ditch)
    Trapezoidal, // TRAPEZOIDAL: depth, bottom width, side slope m (horizontal : vertical) on both sides
    RectClosed,  // RECT_CLOSED: depth × width (covered rectangular ditch)
};

struct Link {
    QString label;        // the segment as the user knows it ("1-2", "Y1-Y2")
    QString upstream;     // manhole names as the user wrote them
    QString downstream;
    double lengthM = 0;
    double manningN = 0;
    Shape shape = Shape::Circular;
    double diameterM = 0; // Circular
    double widthM = 0;    // bottom width of a ditch
    double depthM = 0;    // depth of a ditch section
    double sideSlope = 0; // Trapezoidal
    double slopePermil = 0; // used when the inverts are not given
    std::optional<double> invertUp;
    std::optional<double> invertDown;
    std::optional<double> groundUp;
    std::optional<double> groundDown;
    double areaHa = 0;       // own area, drains to the upstream manhole
    double psi = 0;          // its runoff coefficient
    double branchAreaHa = 0; // a branch joining at the upstream manhole
    double branchPsi = 0;
    double extraFlowLs = 0;  // additional flow entering at the upstream manhole
    double dropUp = 0;       // drop at the upstream manhole (informative; the inverts carry it)

    double height() const { return shape == Shape::Circular ? diameterM : depthM; }
};

struct Manhole {
    QString name;
    std::optional<double> ground;
    std::optional<double> x;
    std::optional<double> y;
};

struct Rain {
    double stepMin = 0;          // block length, a whole number of seconds
    QList<double> intensityMmH;  // one value per block, from the start of the storm
};

struct Network {
    QStringList title;  // the first lines of [TITLE]
    QString status;     // the formula's data status line, empty when verified
    QList<Link> links;
    QList<Manhole> manholes; // may be empty or incomplete: names come from the links
    Rain rain;
    QStringList warnings;    // what the building of the record assumed
};

// The rule above, in percent.
double ImperviousPercent(double psi);

// The ASCII identifiers of a network.
struct Ids {
    QStringList nodeNames;   // the users' names in the order of their identifiers J1, J2, …
    QList<int> linkUp;       // per link: index into nodeNames
    QList<int> linkDown;
    QList<bool> outfall;     // per node
    QString node(int i) const { return QStringLiteral("J%1").arg(i + 1); }
    static QString link(int k) { return QStringLiteral("C%1").arg(k + 1); }
    static QString subcatchment(int k) { return QStringLiteral("S%1").arg(k + 1); }
    static QString branch(int k) { return QStringLiteral("B%1").arg(k + 1); }
    int nodeIndex(const QString &name) const { return nodeNames.indexOf(name); }
};
Ids IdsOf(const Network &network);

// The lines of the input file. Throws StormError (Chinese) for a network it cannot write:
// no link, a link from a manhole to itself, a length, roughness or section not above 0, a
// loop, a manhole with two links leaving it, no rain or a step that is no whole number of
// seconds. Warnings about assumed levels are added to `warnings` when given.
QStringList InputLines(const Network &network, QStringList *warnings = nullptr);

// Writes the lines as GBK text with CR LF, atomically; throws StormError naming the file.
void WriteInputFile(const QString &path, const QStringList &lines);

// The record of a calculated segment table. Manholes are the segments' 起点井/终点井 when
// the table carries names, else 1 … n+1 along the chain. `levels`, when given, are the
// chain's levels (one per segment) and set inverts and ground levels; `manholes` adds ground
// levels and X/Y by name. Pipes take Manning's n of their material from `materials`
// (0.013 with a warning when the material has none); ditches their own n. Throws
// StormError naming the segment that has no section yet (not calculated).
Network NetworkFromChain(const DetailCalcList &list, const QList<SegmentLevels> *levels,
                         const NetworkManholeList &manholes, const PipeMaterialSource &materials,
                         const DesignStorm::Storm &storm, const QString &placeTitle);

} // namespace SwmmExport
