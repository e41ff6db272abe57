#pragma once
// Manning's formula for circular pipes (full or partly filled) and for rectangular and
// trapezoidal ditches (open, or covered and running full), and the searches built on it.
//
// Units: pipe diameters in mm, pipe slopes in per mille (10 means 0.010), the ditch
// gradient as a plain fraction (0.005), ditch widths and depths in m, velocities in m/s;
// the pipe searches take and give flows in m3/s, the ditch depth search in L/s.
//
// None of the searches throws: a series entry that is empty or not a number, an empty
// series (an unknown material), a roughness of 0, a filling ratio outside (0, 1] or any
// other arithmetic that leaves the finite numbers gives a failed result instead.
#include "hydraulics/PipeCatalogue.h"

#include <QString>

// Whether a Manning roughness can be used: a finite number above 0.
bool UsableRoughness(double roughness);

// The balloon of the pipe editor's roughness that is not a number above 0:
// "出错：[粗糙系数n]数值有误，粗糙系数必须是大于0的数！"
QString PipeRoughnessText();

// Why no section of a known material (one with diameters) can be computed, in Chinese,
// naming the material and the field: a roughness that is not a number above 0
// ("管道材质“PVC-U排水管”的粗糙系数n为“0”，粗糙系数必须是大于0的数，请在“编辑管道参数”中修改").
// Empty when the material can be sized; the callers say this instead of "no diameter
// carries the flow".
QString PipeMaterialProblem(const PipeMaterial &material);

// The hydraulic quantities of one cross-section.
struct SectionResult {
    double area = 0;      // A, m2
    double perimeter = 0; // P, wetted perimeter, m
    double radius = 0;    // R = A / P, m
    double velocity = 0;  // v, m/s
    double flow = 0;      // Q, m3/s
};

struct PipeResult {
    bool success = false;
    double flow = 0;         // Q, m3/s
    double velocity = 0;     // v, m/s
    double nominal = 0;      // nominal diameter as a number
    double calcDiameter = 0; // calculation diameter, mm
    QString prefix;          // the material's diameter symbol
    double slope = 0;        // per mille; set by SlopeForDiameter
};

struct DitchResult {
    bool success = false;
    double depth = 0;    // h, m
    double velocity = 0; // v, m/s
    double flow = 0;     // Q, L/s
};

// A circular pipe of calculation diameter D (mm), filling ratio f (exactly 1: the full
// circle), slope S (per mille) and roughness n.
SectionResult CircularSection(double diameterMm, double filling, double slopePermille, double roughness);

// A ditch of bottom width B (m), side slope m (0 for a rectangle), gradient J, roughness n
// and water depth h (m). A covered ditch runs full: its cover is part of the perimeter.
SectionResult DitchSection(bool open, double sideSlope, double gradient, double roughness, double depth,
                           double bottomWidth);

// The first entry of the series with a nominal diameter of at least 300 whose section at
// the filling ratio and slope carries the flow.
PipeResult SelectDiameter(const PipeMaterial &material, bool byInner, double flowM3s, double filling,
                          double slopePermille);
PipeResult SelectDiameter(const PipeMaterialSource &source, const QString &name, bool byInner, double flowM3s,
                          double filling, double slopePermille);

// The capacity of the first entry whose nominal diameter equals the given one exactly.
PipeResult CapacityOfDiameter(const PipeMaterial &material, bool byInner, double nominal, double filling,
                              double slopePermille);
PipeResult CapacityOfDiameter(const PipeMaterialSource &source, const QString &name, bool byInner, double nominal,
                              double filling, double slopePermille);

// The velocity limit of a pipe type in m/s: 5 for the non-metallic types "塑料管" and
// "混凝土管", 10 otherwise (metal pipes).
double VelocityLimit(const QString &pipeType);

// The smallest whole slope from 2 per mille up at which the diameter (the last entry when
// the nominal diameter is not in the series) carries the flow; fails when the velocity
// passes the limit of the pipe type first (VelocityLimit) or when 10000 slopes do not
// suffice.
PipeResult SlopeForDiameter(const PipeMaterial &material, bool byInner, double nominal, double flowM3s,
                            double filling);
PipeResult SlopeForDiameter(const PipeMaterialSource &source, const QString &name, bool byInner, double nominal,
                            double flowM3s, double filling);

// The depth, in steps of 1 mm accumulated one by one from 0, at which the ditch first
// carries the flow (L/s); fails beyond 1000000 steps (1000 m) with depth, velocity and
// flow 0. A flow of 0 gives depth 0 at once.
DitchResult DitchDepthForFlow(bool open, double sideSlope, double gradient, double roughness, double bottomWidth,
                              double flowLs);

// The same search as the plain step-by-step loop: the reference that DitchDepthForFlow
// reproduces exactly, kept for tests and benchmarks.
DitchResult DitchDepthForFlowLiteral(bool open, double sideSlope, double gradient, double roughness,
                                     double bottomWidth, double flowLs);

// The depth after k steps of 1 mm added one at a time from 0, as the loop computes it.
double AccumulatedDepth(int steps);
