#pragma once
// Steps of the main calculation that need no catalogue: input validation, the 海口
// return-period conversion, the intensity and flow of DesignFlow, and the book lines.
#include "calc/AllData.h"
#include "catalogue/FormulaObject.h"

#include <QString>
#include <functional>

namespace CalcSteps {

// ReadCalcInput without the window: the text read as a decimal number (blanks at both
// ends ignored). Fails for no number, 0 or a negative number (no input of the calculation
// can be negative: an area, a coefficient or a count below 0 gives negative flows); for
// the label "[重现期P]" also when P is not above 0, and for the cities "成都" and "广汉"
// when P is not above 1.
bool ReadCalcValue(const QString &text, const QString &label, const QString &city, double *value);

// "[" + caption without its final character (the colon) + "]".
QString LabelFromCaption(const QString &caption);

// The physical ranges of the calculation inputs. A value outside its range gives
// results that mean nothing (an area of 1E308 m² gives an infinite flow), so every
// calculation of the program and the command line refuses it, naming the field.
enum class Quantity {
    RepeatYear,        // P, years: 0.1 … 1000
    Duration,          // t, t1, minutes: above 0 … 1440
    StormDuration,     // T of a design storm, minutes: above 0 … 14400
    FlowK,             // k: above 0 … 10
    AreaM2,            // F, m²: above 0 … 1E10 (1E6 ha)
    AreaHa,            // F, ha: above 0 … 1E6
    RunoffCoefficient, // ψ: above 0 … 1
    Count,             // n: above 0 … 1000
    Slope,             // ‰: above 0 … 1000
    DitchWidth,        // m: above 0 … 100
    Roughness,         // n: above 0 … 1
    SideSlope,         // m: above 0 … 100
    Outflow,           // Q′, L/s: above 0 … 1E6
    Capture,           // D, mm: above 0 … 1000
};

// "" when the value lies in the range of the quantity, else the cause, e.g.
// "重现期须在0.1～1000年之间" or "汇水面积须大于0且不超过1000000ha" (numbers "%g").
QString RangeProblem(Quantity quantity, double value);

// ReturnPeriodPM: solves ln PM − ln(PM − 1) = 1 / PE by Newton's method, rounded to 3
// decimals (3 gives 3.528). Throws StormError("PE必须大于0") for PE not above 0.
double ReturnPeriodPM(double PE);

// The book line of a city's return-period conversion:
// "重现期按海口市规定由2年换算为2.541年" (numbers "%g").
QString PeriodConversionLine(const QString &cityName, double given, double converted);

// DesignFlow steps 2 to 6 on the evaluated value: intensities by the formula's unit,
// unit flow, total flow and (except in mode 4) the flow per pipe.
void FillIntensityAndFlows(TAllData &data, int formulaType, double value, int mode);

// DesignFlow step 7: "暴雨强度公式：" and the formula's display, source, area and
// condition lines.
void AppendFormulaHeader(QString &book, const TFormulaObject &formula);

// WriteLookupFlowBook: the flow part of the book for an intensity read from a table.
void WriteLookupFlowBook(QString &book, const TAllData &data, double q,
                         const std::function<int(const QString &)> &measure);

// The same book without the flow, for the formula step alone (P and t are its only
// inputs): the P and t line and the intensity.
void WriteLookupIntensityBook(QString &book, const TAllData &data, double q,
                              const std::function<int(const QString &)> &measure);

} // namespace CalcSteps
