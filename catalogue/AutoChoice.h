#pragma once
// The pure parts of the automatic formula choice: P-t conditions, the return period of a
// "P=" formula, and the interpolation of a formula between two published ones.
#include "catalogue/FormulaObject.h"

#include <QString>

namespace AutoChoice {

// True when every term of the condition holds for P and t ("P≥2|T≤120"; "≥" U+2265,
// "≤" U+2264; terms read in capitals; an empty condition holds always). Throws StormError
// with the conversion error when a term's number cannot be read.
bool ConditionHolds(const QString &condition, double P, double t);

// The stated validity of a formula against the P and t of a calculation: the terms of its
// condition that P or t do not meet, as "重现期P=1年不满足P≥2；降雨历时t=3分钟不满足T≥5"
// ("" when every term holds, when the condition is empty, or when a term cannot be read:
// the choice reports that one itself). `durationName` names t ("降雨历时t", "降雨总历时T").
QString UnmetConditionText(const QString &condition, double P, double t,
                           const QString &durationName = QStringLiteral("降雨历时t"));

// The longest duration in minutes that a formula is known to cover: the largest number of
// its "T≤", "T<" and "T=" terms, else 180 (the formulas are fitted to durations of 5 to
// 180 minutes unless their conditions say otherwise).
double LongestKnownDuration(const QString &condition);

// The start of every text that says so: "超出公式适用范围：".
QString outOfRangePrefix();

// The P of a formula whose condition is the single term "P=<number>": the condition
// without its first two characters, read as a number. Throws StormError otherwise.
double ConditionP(const QString &condition);

// InterpolateValue: lower + (upper − lower) / (P2 − P1) × (P − P1) in extended precision,
// written "###0.#####". Throws StormError when a text is no number or P1 equals P2.
QString InterpolateValue(const QString &lower, const QString &upper, double P1, double P2, double P);

// InterpolateFormula: `work` becomes the lower formula with a1, b and n interpolated to P
// and the title and condition "P=%g".
void InterpolateFormula(const TFormulaObject &lower, const TFormulaObject &upper, double P, TFormulaObject &work);

// The text of the platform's conversion error for a text that is no number.
QString conversionError(const QString &text);

// Reads a decimal number as the platform's conversion does (blanks at both ends
// ignored); throws StormError with conversionError otherwise.
double toNumber(const QString &text);

// The table row that a direct lookup reads for P and t: each cut to a whole number toward
// zero (P 2.9 reads the row of P = 2).
double LookupRowP(double P);
double LookupRowT(double t);

// The book lines (each ended by CR LF) that name the row read for P and t:
// "按P=2年、t=10分钟查表", and, when the row lies below the P or t asked for, one line
// saying so (below in P the tabulated intensity is lower than the one asked for).
QString LookupRowLines(double P, double t);

} // namespace AutoChoice
