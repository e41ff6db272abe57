/*
 * Checks the inputs of the two detention-tank volumes and computes each volume with its book. Each
 * calculation first runs its own check again and throws std::invalid_argument on any refusal, so a
 * caller must check first and show the InputError. peakShaving adds up each design-storm block's
 * inflow above the constant outflow. pollutionControl takes the product 10·D·F·ψ·β. Both pass the
 * volume rounded to 2 decimals to appendEmptying, so the emptying time in the book matches the
 * printed volume, and both end the book with volumeLine.
 */
#include "calc/StorageTank.h"

#include "calc/StorageFormulas.h"
#include "common/Messages.h"

#include "calc/CalcSteps.h"
#include "common/Numbers.h"

#include <cmath>
#include <stdexcept>

using Numbers::formatG;
using Numbers::roundDecimals;

namespace StorageTank {

namespace {

// The line end of every book line, matching the "\r\n" that Result.book declares.
const QString crlf = QStringLiteral("\r\n");

// The text is the field's bracketed label passed through Messages::balloonText. The reason is the
// short explanation that line() appends for the command line.
InputError refuse(Field field, const QString &reason)
{
    return InputError{field, Messages::balloonText(labelOf(field)), reason};
}

// An empty RangeProblem string means the value is accepted. Area is checked before ψ and the first
// problem is returned, so only one error is reported at a time.
std::optional<InputError> checkCommon(double areaHa, double psi)
{
    if (const QString problem = CalcSteps::RangeProblem(CalcSteps::Quantity::AreaHa, areaHa); !problem.isEmpty())
        return refuse(Field::Area, problem);
    if (const QString problem = CalcSteps::RangeProblem(CalcSteps::Quantity::RunoffCoefficient, psi);
        !problem.isEmpty())
        return refuse(Field::Psi, problem);
    return std::nullopt;
}

// isfinite is needed because NaN fails both comparisons and would otherwise pass. Both bounds are
// inclusive, so 0.3 and 0.9 are accepted.
std::optional<InputError> checkEfficiency(double efficiency)
{
    if (!std::isfinite(efficiency) || efficiency < minEfficiency || efficiency > maxEfficiency)
        return refuse(Field::Efficiency,
                      QStringLiteral("放空效率须在%1～%2之间").arg(formatG(minEfficiency), formatG(maxEfficiency)));
    return std::nullopt;
}

// The book lines of the emptying time, from the volume as the book shows it.
void appendEmptying(QString &book, double volumeShown, double outflowLs, double efficiency, Result &result)
{
    // Used only for the printed line; emptyingHours does its own L/s to m³/s conversion.
    const double outflowM3s = outflowLs / 1000.0;
    result.hasEmptying = true;
    // Uses the shown volume, not the exact one. For example, 1234.567 m³ is shown as 1234.57, and
    // with Q′ 50 L/s and η 0.5 this gives 1234.57/(3600·0.05·0.5) = 1234.57/90 = 13.72 h.
    result.emptyingH = emptyingHours(volumeShown, outflowLs, efficiency);
    book += QStringLiteral("放空时间：") + crlf;
    book += QStringLiteral("      放空效率η = %1").arg(formatG(efficiency)) + crlf;
    book += QStringLiteral("      t0 = V/(3600*Q′*η)") + crlf;
    book += QStringLiteral("      =%1/(3600*%2*%3)").arg(formatG(volumeShown), formatG(outflowM3s), formatG(efficiency))
            + crlf;
    book += QStringLiteral("      =%1(h)").arg(formatG(roundDecimals(2, result.emptyingH))) + crlf;
}

} // namespace

// Gives the text alone when there is no reason, otherwise the text followed by the reason in
// full-width parentheses.
QString InputError::line() const
{
    return reason.isEmpty() ? text : text + QStringLiteral("（") + reason + QStringLiteral("）");
}

// Field::None breaks out of the switch and gets an empty label.
QString labelOf(Field field)
{
    switch (field) {
    case Field::Area: return QStringLiteral("[汇水面积F(ha)]");
    case Field::Psi: return QStringLiteral("[综合径流系数ψ]");
    case Field::Outflow: return QStringLiteral("[排放流量Q′(L/s)]");
    case Field::Capture: return QStringLiteral("[截流雨量D(mm)]");
    case Field::Beta: return QStringLiteral("[安全系数β]");
    case Field::Efficiency: return QStringLiteral("[放空效率η]");
    case Field::None: break;
    }
    return {};
}

// Checks in order area, ψ, outflow, then η only when it is given; the first failure wins.
std::optional<InputError> checkPeak(const PeakInput &input)
{
    if (const auto e = checkCommon(input.areaHa, input.psi))
        return e;
    if (const QString problem = CalcSteps::RangeProblem(CalcSteps::Quantity::Outflow, input.outflowLs);
        !problem.isEmpty())
        return refuse(Field::Outflow, problem);
    if (input.efficiency)
        return checkEfficiency(*input.efficiency);
    return std::nullopt;
}

// Checks in order capture depth, area and ψ, β, the Q′/η pairing, then each of the pair.
std::optional<InputError> checkPollution(const PollutionInput &input)
{
    if (const QString problem = CalcSteps::RangeProblem(CalcSteps::Quantity::Capture, input.captureMm);
        !problem.isEmpty())
        return refuse(Field::Capture, problem);
    if (const auto e = checkCommon(input.areaHa, input.psi))
        return e;
    if (!std::isfinite(input.beta) || input.beta < minBeta || input.beta > maxBeta)
        return refuse(Field::Beta, QStringLiteral("安全系数须在%1～%2之间").arg(formatG(minBeta), formatG(maxBeta)));
    // Exactly one of Q′ and η is given. The missing one is named: with Q′ present and η absent,
    // Efficiency is reported.
    if (input.outflowLs.has_value() != input.efficiency.has_value())
        return refuse(input.outflowLs ? Field::Efficiency : Field::Outflow,
                      QStringLiteral("计算放空时间须同时给出排放流量和放空效率"));
    if (input.outflowLs) {
        if (const QString problem = CalcSteps::RangeProblem(CalcSteps::Quantity::Outflow, *input.outflowLs);
            !problem.isEmpty())
            return refuse(Field::Outflow, problem);
    }
    if (input.efficiency)
        return checkEfficiency(*input.efficiency);
    return std::nullopt;
}

// Converts L/s to m³/s, then seconds to hours. For example, 900 m³ at 50 L/s and η 0.5 gives
// 900/(3600·0.05·0.5) = 900/90 = 10 h.
double emptyingHours(double volumeM3, double outflowLs, double efficiency)
{
    return volumeM3 / (3600.0 * (outflowLs / 1000.0) * efficiency);
}

// Rounds to 2 decimals before formatting, so this last line agrees with the "=…(m3)" line above
// it.
QString volumeLine(double volumeM3)
{
    return QStringLiteral("V=%1 m3").arg(formatG(roundDecimals(2, volumeM3)));
}

Result peakShaving(const DesignStorm::Storm &storm, const PeakInput &input)
{
    // A refused input throws rather than producing a volume from values out of range.
    if (checkPeak(input))
        throw std::invalid_argument("StorageTank::peakShaving: unchecked input");
    Result result;
    const double outflowM3s = input.outflowLs / 1000.0;
    const double stepS = storm.stepMin * 60.0;
    double volume = 0;
    // Only blocks whose inflow exceeds Q′ add volume. With ψ 0.6, q 200 L/(s·ha) and F 10 ha, the
    // inflow is 1.2 m³/s; against Q′ 0.5 m³/s over a 300 s step, that block adds 0.7·300 = 210 m³.
    for (int k = 0; k < storm.blocks.size(); ++k) {
        // ψ·q·F in L/s, q the block's average intensity in L/(s·ha).
        const double inflow = input.psi * storm.blocks.at(k).intensityLSha * input.areaHa / 1000.0;
        result.peakInflowM3s = std::max(result.peakInflowM3s, inflow);
        if (inflow > outflowM3s) {
            volume += (inflow - outflowM3s) * stepS;
            // The blocks over Q′ need not be contiguous, so the count is kept apart from the
            // first..last span. A value of -1 means no block has passed Q′ yet.
            if (result.firstOverBlock < 0)
                result.firstOverBlock = k;
            result.lastOverBlock = k;
            ++result.overBlocks;
        }
    }
    result.volumeM3 = volume;

    const DesignStorm::FormulaInfo &f = storm.formula;
    QString book = QStringLiteral("计算过程：") + crlf;
    book += QStringLiteral("雨水调蓄池（削峰调蓄）：") + crlf;
    book += QStringLiteral("其中：") + crlf;
    book += QStringLiteral("      设计暴雨：%1-%2，芝加哥雨型，%3").arg(f.province, f.city, DesignStorm::inputSummary(storm))
            + crlf;
    // The formula display is skipped when blank, and the status line is written only when
    // statusLine returns text.
    if (!f.display.trimmed().isEmpty())
        book += QStringLiteral("      暴雨强度公式：%1").arg(f.display) + crlf;
    if (!DesignStorm::statusLine(storm).isEmpty())
        book += QStringLiteral("      ") + DesignStorm::statusLine(storm) + crlf;
    for (const QString &w : f.warnings)
        book += QStringLiteral("      ") + w + crlf;
    book += QStringLiteral("      总雨量H(T) = %1mm").arg(formatG(roundDecimals(3, storm.totalMm))) + crlf;
    book += QStringLiteral("      汇水面积 F = %1ha").arg(formatG(input.areaHa)) + crlf;
    book += QStringLiteral("      综合径流系数ψ = %1").arg(formatG(input.psi)) + crlf;
    book += QStringLiteral("      排放流量 Q′ = %1L/s = %2m3/s").arg(formatG(input.outflowLs), formatG(outflowM3s)) + crlf;
    book += QStringLiteral("计算 ： ") + crlf;
    book += QStringLiteral("      方法：设计暴雨逐时段质量平衡，不计管渠汇流对洪峰的削减，所得容积偏大，可作上限"
                           "（规范的调蓄容积公式另见“削峰调蓄（规范公式）”）")
            + crlf;
    book += QStringLiteral("      各时段进流量 Qin = ψ*F*i/360 (m3/s)，i为时段平均雨强(mm/h)") + crlf;
    book += QStringLiteral("      最大进流量 Qin = %1(m3/s)").arg(formatG(roundDecimals(4, result.peakInflowM3s))) + crlf;
    // The book numbers blocks from 1, hence the +1 on the zero-based indices.
    if (result.overBlocks > 0)
        book += QStringLiteral("      Qin > Q′ 的时段：第%1～%2时段中的%3个")
                    .arg(result.firstOverBlock + 1)
                    .arg(result.lastOverBlock + 1)
                    .arg(result.overBlocks)
                + crlf;
    else
        book += QStringLiteral("      各时段进流量均不超过排放流量，无需调蓄") + crlf;
    book += QStringLiteral("      V = Σmax(0, Qin-Q′)*Δt，Δt = %1s").arg(formatG(roundDecimals(4, stepS))) + crlf;
    // One rounded value feeds both the printed result and the emptying time.
    const double shown = roundDecimals(2, volume);
    book += QStringLiteral("      =%1(m3)").arg(formatG(shown)) + crlf;
    // Q′ is always present in peak shaving, so η alone decides whether the emptying time appears.
    if (input.efficiency)
        appendEmptying(book, shown, input.outflowLs, *input.efficiency, result);
    book += volumeLine(volume) + crlf;
    result.book = book;
    return result;
}

Result pollutionControl(const PollutionInput &input)
{
    if (checkPollution(input))
        throw std::invalid_argument("StorageTank::pollutionControl: unchecked input");
    Result result;
    // One mm of rain over one ha is 10 m³. For example, D 5 mm, F 2 ha, ψ 0.8 and β 1.2 give
    // 10·5·2·0.8·1.2 = 96 m³.
    result.volumeM3 = 10.0 * input.captureMm * input.areaHa * input.psi * input.beta;
    QString book = QStringLiteral("计算过程：") + crlf;
    book += QStringLiteral("雨水调蓄池（径流污染控制）：") + crlf;
    book += QStringLiteral("其中：") + crlf;
    book += QStringLiteral("      截流雨量 D = %1mm").arg(formatG(input.captureMm)) + crlf;
    book += QStringLiteral("      汇水面积 F = %1ha").arg(formatG(input.areaHa)) + crlf;
    book += QStringLiteral("      综合径流系数ψ = %1").arg(formatG(input.psi)) + crlf;
    book += QStringLiteral("      安全系数β = %1").arg(formatG(input.beta)) + crlf;
    // A depth outside the standard's range is still computed; the book only carries a note.
    if (const QString note = StorageFormulas::pollutionRainfallNote(input.captureMm); !note.isEmpty())
        book += QStringLiteral("      注意：") + note + crlf;
    if (input.outflowLs)
        book += QStringLiteral("      排放流量 Q′ = %1L/s = %2m3/s").arg(formatG(*input.outflowLs), formatG(*input.outflowLs / 1000.0))
                + crlf;
    book += QStringLiteral("计算 ： ") + crlf;
    book += QStringLiteral("      V = 10*D*F*ψ*β") + crlf;
    book += QStringLiteral("      =10*%1*%2*%3*%4").arg(formatG(input.captureMm), formatG(input.areaHa), formatG(input.psi),
                                                      formatG(input.beta))
            + crlf;
    const double shown = roundDecimals(2, result.volumeM3);
    book += QStringLiteral("      =%1(m3)").arg(formatG(shown)) + crlf;
    // The check ensures Q′ and η come together, so this test passes only when both are present.
    if (input.outflowLs && input.efficiency)
        appendEmptying(book, shown, *input.outflowLs, *input.efficiency, result);
    book += volumeLine(result.volumeM3) + crlf;
    result.book = book;
    return result;
}

} // namespace StorageTank
