#pragma once
// Number texts and conversions used everywhere: one implementation of each.
#include <QString>

namespace Numbers {

// "%g": the shortest text with up to 15 significant digits, "." as separator, no trailing
// zeros; exponent form ("1E-6", "1.5E20") below 0.00001 and from 1E15 up.
QString formatG(double value);

// Reads a number written by formatG (or any plain decimal text, "." separator).
// Returns false when the text is no number.
bool parseNumber(const QString &text, double *value);

// "###0.#####": at least one integer digit, no grouping, at most five decimals after
// rounding half away from zero, no trailing zeros, no point without a fraction.
QString formatHash5(double value);

// RoundDecimals: the value rounded to d decimals, half away from zero, taken from its
// 15-significant-digit text.
double roundDecimals(int decimals, double value);

// FormatDecimals: text with exactly d decimals, rounded as Int(v / f + 0.5) * f in
// extended precision (1.005 gives "1.00", 2.345 gives "2.35", -2.345 gives "-2.35").
QString formatDecimals(int decimals, double value);

// ConvertIntensity: completes the other two from the first non-zero one in the order
// q (L/(s·ha)), i (mm/min), i (mm/h).
void convertIntensity(double &qLSha, double &iMmMin, double &iMmH);

// ConvertFlow: completes the other two from the first non-zero one in the order
// L/s, m3/h, m3/s. Nothing changes when all three are zero.
void convertFlow(double &ls, double &m3s, double &m3h);

} // namespace Numbers
