#pragma once
// The outdoor drainage standard's own formulas for storage volumes, beside the mass balance
// on the design storm of StorageTank:
// - peak shaving (削峰调蓄): V = −[0.65/n^1.2 + (b/t)·0.5/(n + 0.2) + 1.10]·lg(α + 0.3)·Qmax·t,
//   V in m³, b and n of the storm formula q = A(1 + C·lgP)/(t + b)^n, t the duration in min,
//   Qmax the inflow peak in m³/min (ψ·q·F at t), α the outflow over the inflow peak (0 < α < 1);
// - overflow control of a combined sewer (合流制溢流控制): V = 3600·ti·(n − n0)·Qdr·β, ti the
//   storage time in h, n the intercepting ratio after storage, n0 the system's own, Qdr the
//   dry-weather flow (entered in L/s), β the safety factor;
// - source control (源头控制): V = 10·H·ψ·F, H the design rainfall in mm (from the capture
//   rate of the city's daily record, or typed), ψ the volume runoff coefficient, F in ha.
// Each writes a short book in the manner of StorageTank's, its last line "V=<volume> m3".
// Inputs outside the ranges that the standard gives (β 1.1–1.5, η 0.3–0.9, a pollution
// control rainfall of 4–8 mm) are computed, and the book says that they lie outside.
#include <QString>

class StormEngine;
#include <QStringList>
#include <optional>

namespace StorageFormulas {

// A refused input: the field's label in brackets and why ("[出流比α]应大于0且小于1").
struct InputError {
    QString field;
    QString reason;
    QString line() const;
};

// Peak shaving by the standard's formula.
struct PeakInput {
    double b = 0;            // of the storm formula, min
    double n = 0;            // of the storm formula
    double tMin = 0;         // the duration (time of concentration) t, min
    double qLSha = 0;        // the intensity q(P, t), L/(s·ha)
    double areaHa = 0;       // F
    double psi = 0;          // ψ
    double outflowLs = 0;    // Q′, the outflow the downstream pipes carry
    QString formulaText;     // the storm formula as the book shows it
    QString statusLine;      // the formula's data status ("数据状态：…"), empty when verified
};
struct PeakResult {
    double qmaxLs = 0;       // ψ·q·F
    double qmaxM3Min = 0;
    double alpha = 0;
    double factor = 0;       // the bracket
    double volumeM3 = 0;
    QString book;            // "\r\n" line ends
};
std::optional<InputError> checkPeak(const PeakInput &input);
// The input must have passed its check (std::invalid_argument otherwise).
PeakResult peakShaving(const PeakInput &input);

// The b and n of a formula of the form q = A(1 + C·lgP)/(t + b)^n, as plain numbers; none when
// the texts are no plain numbers (a formula by intervals, an expression of the user's).
struct BN {
    double b = 0;
    double n = 0;
};
std::optional<BN> plainBN(const QString &b, const QString &n);
// "暴雨强度公式不是q=A(1+ClgP)/(t+b)^n的形式，规范的调蓄容积公式不适用：…"
QString notApplicableText(const QString &why);

// The formula that the calculation settles for P and t (the city's rules and automatic
// choice included; a table city gets its formula by the conditions), its b and n, and the
// intensity q(P, t). `why` tells why the standard's formula does not apply when bn is none.
struct SettledFormula {
    std::optional<BN> bn;
    double qLSha = 0;
    QString display;
    QString statusLine;   // "数据状态：…" of a formula that is not verified, else empty
    QString why;          // notApplicableText(...) or the calculation's failure
};
SettledFormula settleFormula(StormEngine &engine, const QString &province, const QString &city, double P,
                             double tMin, bool showMainOnly);

// The paragraph that compares the two peak-shaving volumes: which one the book takes and
// why they differ.
QString comparisonText(double massBalanceM3, double standardM3);

// Overflow control of a combined sewer.
struct CombinedInput {
    double tiH = 0;          // ti
    double n = 0;            // intercepting ratio after storage
    double n0 = 0;           // the system's own intercepting ratio
    double dryFlowLs = 0;    // Qdr
    double beta = 0;         // β
};
struct Result {
    double volumeM3 = 0;
    QStringList notes;       // inputs outside the standard's ranges
    QString book;
};
std::optional<InputError> checkCombined(const CombinedInput &input);
Result combinedOverflow(const CombinedInput &input);

// Source control.
struct SourceInput {
    double rainfallMm = 0;   // H
    double psi = 0;          // ψ (the volume coefficient 雨量径流系数)
    double areaHa = 0;       // F
    QString rainfallFrom;    // how H was found ("年径流总量控制率75%，…"), or empty when typed
};
std::optional<InputError> checkSource(const SourceInput &input);
Result sourceControl(const SourceInput &input);

// The standard's ranges, as notes for a book (empty when inside).
QString betaNote(double beta);             // 1.1–1.5
QString efficiencyNote(double efficiency); // 0.3–0.9
QString pollutionRainfallNote(double mm);  // 4–8 mm

} // namespace StorageFormulas
