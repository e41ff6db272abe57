#pragma once
// A sanity screen of a storm-intensity formula: does it give intensities a drainage
// designer could meet at all? It catches transcription errors (b and n swapped, a digit
// lost or added, a sign lost) before a formula is shipped or imported; it proves nothing
// about the formula's source.
#include "catalogue/FormulaObject.h"

#include <QList>
#include <QString>

namespace FormulaScreen {

// The plausible range of q at P = 2 a and t = 10 min, L/(s·ha).
inline constexpr double MinQ2y10 = 100;
inline constexpr double MaxQ2y10 = 800;

struct Result {
    bool ok = false;
    QString reason;         // why the formula fails, in the interface's words; "" when ok
    double q2y10 = 0;       // q(checkP, 10 min) in L/(s·ha), when it could be computed
    bool q2y10Valid = false;
    double checkP = 2;      // 2 a, or the return period nearest to it that the formula allows
};

// The intensity in L/(s·ha) as the main calculation computes it: range variables, the
// expression text, the evaluator and the unit conversion. Throws StormError.
double IntensityLSha(const TFormulaObject &formula, double P, double t);

// The return periods (a) and durations (min) the screen walks for a formula: P 1-100 a
// and t 5-180 min, or the part of a wider grid (t up to 1440 min) that the formula's own
// condition allows, with the condition's own values added.
QList<double> ScreenPeriods(const TFormulaObject &formula);
QList<double> ScreenDurations(const TFormulaObject &formula);

// The return period of the check value: 2 a when the periods hold it, else the one nearest
// to it (a formula for P = 5 a only, or for 10-100 a, has no value at 2 a).
double ReferencePeriod(const QList<double> &periods);

// The screen: over those P and t, q is finite and positive, rises with P (stays level
// for a formula without any P term) and falls with t; and q(2 a, 10 min) lies between
// MinQ2y10 and MaxQ2y10 (at the reference period when the formula excludes 2 a; at 10 min
// always, a long-duration formula's shape carried down to it).
Result Screen(const TFormulaObject &formula);

} // namespace FormulaScreen
