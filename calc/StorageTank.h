#pragma once
// Volumes of a rainwater detention tank (雨水调蓄池) and the time to empty it:
// - peak shaving, from a design storm: every block brings Qin = ψ·F·i (i the block's average
//   intensity, F in ha, Qin in m³/s) against the constant outflow Q′ that the downstream
//   pipes carry; V = Σ max(0, Qin − Q′)·Δt;
// - runoff-pollution control: V = 10·D·F·ψ·β (D the captured depth in mm, F in ha, β the
//   safety factor 1.1 to 1.5);
// - emptying: t0 = V / (3600·Q′·η) hours (Q′ in m³/s, η the emptying efficiency 0.3 to 0.9).
// Each calculation writes a short book in the manner of the main calculation's book; its
// last line is "V=<volume> m3".
#include "calc/DesignStorm.h"

#include <QString>
#include <optional>

namespace StorageTank {

constexpr double minBeta = 1.1;
constexpr double maxBeta = 1.5;
constexpr double minEfficiency = 0.3;
constexpr double maxEfficiency = 0.9;

enum class Field { None, Area, Psi, Outflow, Capture, Beta, Efficiency };

// "[汇水面积F(ha)]", "[综合径流系数ψ]", "[排放流量Q′(L/s)]", "[截流雨量D(mm)]",
// "[安全系数β]", "[放空效率η]".
QString labelOf(Field field);

// A refused input: the field and the balloon text, and why (for the command line).
struct InputError {
    Field field = Field::None;
    QString text;
    QString reason;
    QString line() const;
};

// Peak shaving: the storm's blocks against the outflow.
struct PeakInput {
    double areaHa = 0;
    double psi = 0;
    double outflowLs = 0;                   // Q′, L/s
    std::optional<double> efficiency;       // η: with it the book gives the emptying time
};

// Runoff-pollution control.
struct PollutionInput {
    double captureMm = 0;                   // D
    double areaHa = 0;
    double psi = 0;
    double beta = 0;
    std::optional<double> outflowLs;        // Q′ and η together give the emptying time
    std::optional<double> efficiency;
};

struct Result {
    double volumeM3 = 0;
    bool hasEmptying = false;
    double emptyingH = 0;
    // Peak shaving only: the largest inflow and the blocks whose inflow passes Q′.
    double peakInflowM3s = 0;
    int firstOverBlock = -1;
    int lastOverBlock = -1;
    int overBlocks = 0;
    QString book;          // "\r\n" line ends
};

// Checks: F above 0, ψ above 0 and at most 1, Q′ above 0, D above 0, β from 1.1 to 1.5,
// η from 0.3 to 0.9; for pollution control Q′ and η come together or not at all.
std::optional<InputError> checkPeak(const PeakInput &input);
std::optional<InputError> checkPollution(const PollutionInput &input);

// The calculations; the input must have passed its check (std::invalid_argument otherwise).
Result peakShaving(const DesignStorm::Storm &storm, const PeakInput &input);
Result pollutionControl(const PollutionInput &input);

// The emptying time in hours of a volume at an outflow (L/s) and efficiency.
double emptyingHours(double volumeM3, double outflowLs, double efficiency);

// "V=<volume> m3", the volume rounded to 2 decimals.
QString volumeLine(double volumeM3);

} // namespace StorageTank
