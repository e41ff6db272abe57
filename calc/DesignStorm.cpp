/*
 * Builds a Chicago-type design storm from a city's rainfall-intensity formula and writes it out as
 * a table, CSV lines, a SWMM input and SWMM rain data. compute checks the input, has the
 * StormEngine run the formula for P and the whole duration T, and keeps the settled formula in a
 * FormulaCurve. When the formula's range variables depend on t, the raw record is kept as well.
 * build then splits that curve's depth H(t) into n blocks around the peak r·T. Bad input returns
 * an InputError naming the field, and formula failures return a message.
 */
#include "calc/DesignStorm.h"

#include "calc/SwmmText.h"
#include "common/Messages.h"

#include "calc/CalcSteps.h"
#include "catalogue/AutoChoice.h"
#include "catalogue/DataStatus.h"
#include "catalogue/FormulaText.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QDateTime>
#include <cmath>

using Numbers::formatG;

namespace DesignStorm {

namespace {

// Blocks must be a whole number of steps: T / Δt within this relative tolerance.
constexpr double kMultipleTolerance = 1e-9;

// The field's label becomes balloon text, and the reason stays separate for InputError::line.
InputError refuse(Field field, const QString &reason)
{
    return InputError{field, Messages::balloonText(labelOf(field)), reason};
}

// The depth H(t) of the settled formula: its expression evaluated for P and t, converted to
// mm/min by the formula's unit and multiplied by t.
struct FormulaCurve {
    TFormulaObject formula;
    TFormulaObject rangeSource; // evaluated anew for every t when its range variables use t
    bool rangeUsesT = false;
    double P = 0;

    // When rangeUsesT is set, the range variables are evaluated and the formula text rebuilt for
    // each t, so coefficients that depend on t follow it. Otherwise the settled formula is
    // evaluated directly. Evaluation errors are rethrown with P and t in the message.
    double intensityMmMin(double t) const
    {
        double value = 0;
        try {
            if (rangeUsesT) {
                TFormulaObject work;
                QString scratch;
                FormulaText::EvalRangeVariables(rangeSource, work, P, t, scratch);
                FormulaText::BuildFormulaText(work);
                value = FormulaText::Evaluate(work, P, t);
            } else {
                value = FormulaText::Evaluate(formula, P, t);
            }
        } catch (const StormError &e) {
            throw StormError(QStringLiteral("暴雨强度公式在P=%1年、t=%2分钟处无法计算（%3）")
                                 .arg(formatG(P), formatG(t), Messages::withoutErrorPrefix(e.message())));
        }
        double q = 0, mmMin = 0, mmH = 0;
        // The value goes into the field of the formula's unit and the others stay 0, so
        // convertIntensity yields mm/min. A formula without a unit cannot be converted and is
        // refused.
        switch (FormulaTypeBits::unitOf(formula.Formula_Type)) {
        case FormulaTypeBits::Unit::MmH: mmH = value; break;
        case FormulaTypeBits::Unit::MmMin: mmMin = value; break;
        case FormulaTypeBits::Unit::LSha: q = value; break;
        case FormulaTypeBits::Unit::None: throw StormError(QStringLiteral("公式没有注明强度单位"));
        }
        Numbers::convertIntensity(q, mmMin, mmH);
        return mmMin;
    }

    double depthMm(double t) const
    {
        const double i = intensityMmMin(t);
        const double h = i * t;
        // H = i·t. A negative or non-finite intensity or depth stops the storm with the t at which
        // it occurred.
        if (!std::isfinite(i) || !std::isfinite(h) || i < 0)
            throw StormError(QStringLiteral("公式在t=%1分钟处没有可用的数值").arg(formatG(Numbers::roundDecimals(4, t))));
        return h;
    }
};

bool mentionsT(const QString &text)
{
    // A plain search for the letter in either case. Any t or T in the text marks the record as
    // depending on t.
    return text.contains(QLatin1Char('t'), Qt::CaseInsensitive);
}

// The storm against the formula's stated validity: the terms of its condition that P or T
// do not meet, and T past the longest duration the formula is known to cover.
QStringList rangeWarnings(const QString &condition, double P, double T)
{
    QStringList out;
    // The storm's T is checked as the duration under the name 降雨总历时T, so unmet terms mention it by
    // that name.
    const QString unmet = AutoChoice::UnmetConditionText(condition, P, T, QStringLiteral("降雨总历时T"));
    if (!unmet.isEmpty())
        out << AutoChoice::outOfRangePrefix() + unmet;
    const double longest = AutoChoice::LongestKnownDuration(condition);
    // The extra T warning is added only when the condition check has not already named T. When the
    // condition mentions no T at all, the warning adds the assumed 5 to 180 minute range.
    if (T > longest && !unmet.contains(QStringLiteral("降雨总历时T")))
        out << AutoChoice::outOfRangePrefix()
                   + QStringLiteral("降雨总历时T=%1分钟超过公式所依据的最长降雨历时%2分钟%3，长历时的雨量为外推值")
                         .arg(formatG(T), formatG(longest),
                              condition.contains(QLatin1Char('T'), Qt::CaseInsensitive) ? QString()
                                                                                        : QStringLiteral("（公式未注明适用历时，按编制历时5～180分钟计）"));
    return out;
}

using SwmmText::clock;
using SwmmText::clockLong;

// The storm starts at midnight of this day in both files.
QDateTime stormStart()
{
    // A fixed UTC midnight, so both files get the same timestamps whatever the local time zone.
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
}

// Δt in whole seconds, or -1.
qint64 wholeSeconds(double minutes)
{
    // The step must round to a whole number of seconds, and at least 1. Example: 0.5 min gives 30
    // s and 1/3 min gives 20 s. For 0.01 min, 0.6 s rounds to 1 but differs from it by 0.4, so the
    // result is −1.
    const double s = minutes * 60.0;
    const double r = std::round(s);
    if (r < 1 || std::fabs(s - r) > 1e-6)
        return -1;
    return static_cast<qint64>(r);
}

int displayWidth(const QString &text)
{
    // Characters from U+2E80 up count as two columns, so Chinese headings align with numbers in
    // monospaced text.
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

} // namespace

QString InputError::line() const
{
    // The reason, when there is one, follows in full-width parentheses.
    return reason.isEmpty() ? text : text + QStringLiteral("（") + reason + QStringLiteral("）");
}

QString labelOf(Field field)
{
    switch (field) {
    case Field::RepeatYear: return QStringLiteral("[重现期P]");
    case Field::Duration: return QStringLiteral("[降雨总历时T(分钟)]");
    case Field::Step: return QStringLiteral("[时间步长Δt(分钟)]");
    case Field::Peak: return QStringLiteral("[雨峰位置系数r]");
    case Field::None: break;
    }
    // Field::None, and any value without a case, gives an empty label.
    return {};
}

std::optional<InputError> readInput(const InputTexts &texts, const QString &city, Input *input)
{
    Input in;
    // P goes through ReadCalcValue so that the per-city rules on P apply. The other three inputs
    // only need to parse here, and checkInput tests their ranges. *input is written only when
    // every check passes.
    if (!CalcSteps::ReadCalcValue(texts.repeatYear, labelOf(Field::RepeatYear), city, &in.P))
        return refuse(Field::RepeatYear, {});
    if (!Numbers::parseNumber(texts.duration.trimmed(), &in.durationMin))
        return refuse(Field::Duration, QStringLiteral("不是数值"));
    if (!Numbers::parseNumber(texts.step.trimmed(), &in.stepMin))
        return refuse(Field::Step, QStringLiteral("不是数值"));
    if (!Numbers::parseNumber(texts.peak.trimmed(), &in.peak))
        return refuse(Field::Peak, QStringLiteral("不是数值"));
    if (const auto error = checkInput(in, city))
        return error;
    *input = in;
    return std::nullopt;
}

std::optional<InputError> checkInput(const Input &in, const QString &city)
{
    double P = 0;
    // P is formatted and read back, so a value given directly, for example from the command line,
    // meets the same positive and per-city rules as typed text.
    if (!std::isfinite(in.P) || !CalcSteps::ReadCalcValue(formatG(in.P), labelOf(Field::RepeatYear), city, &P))
        return refuse(Field::RepeatYear, {});
    if (const QString problem = CalcSteps::RangeProblem(CalcSteps::Quantity::RepeatYear, in.P); !problem.isEmpty())
        return refuse(Field::RepeatYear, problem);
    if (!std::isfinite(in.durationMin) || !(in.durationMin > 0))
        return refuse(Field::Duration, QStringLiteral("降雨总历时须大于0"));
    if (in.durationMin > maxDurationMin)
        return refuse(Field::Duration, QStringLiteral("降雨总历时不能超过%1分钟").arg(formatG(maxDurationMin)));
    if (!std::isfinite(in.stepMin) || !(in.stepMin > 0))
        return refuse(Field::Step, QStringLiteral("时间步长须大于0"));
    // Too many blocks are refused before rounding. Example: T = 180 and Δt = 7 give 25.71, which
    // rounds to 26. Since 26·7 = 182 is not 180, that input is refused at the next check.
    const double blocks = in.durationMin / in.stepMin;
    if (blocks > maxBlocks + 0.5)
        return refuse(Field::Step, QStringLiteral("时段数不能超过%1").arg(maxBlocks));
    const double n = std::round(blocks);
    // The relative tolerance absorbs binary error. T = 0.3 and Δt = 0.1 give 2.9999999999999996,
    // which rounds to 3. The product 3·0.1 = 0.30000000000000004 differs by far less than 1e-9·T,
    // so the input is accepted.
    if (n < 1 || std::fabs(n * in.stepMin - in.durationMin) > kMultipleTolerance * in.durationMin)
        return refuse(Field::Step, QStringLiteral("降雨总历时须为时间步长的整数倍"));
    if (!std::isfinite(in.peak) || in.peak < minPeak || in.peak > maxPeak)
        return refuse(Field::Peak, QStringLiteral("雨峰位置系数须在%1～%2之间").arg(formatG(minPeak), formatG(maxPeak)));
    return std::nullopt;
}

Storm build(const Input &input, const DepthCurve &depth)
{
    Storm storm;
    storm.input = input;
    const double T = input.durationMin;
    const double r = input.peak;
    // n repeats checkInput's rounding. The step is recomputed as T/n so the blocks tile T exactly.
    const int n = static_cast<int>(std::round(T / input.stepMin));
    storm.blockCount = n;
    storm.stepMin = T / n;
    // Times are the decimal numbers the inputs stand for: r·T and the block edges k·T/n are
    // taken to their 15 significant digits, so that an edge on the peak (r = 0.35, T = 180,
    // Δt = 1: r·T = 62.99999999999999 in binary) is the peak itself.
    const auto exact = [](double minutes) { return Numbers::roundDecimals(12, minutes); };
    const double tp = exact(r * T);
    storm.peakMin = tp;
    // The whole storm depth H(T). It is also the side depth at both ends, which gives a cumulative
    // 0 at s = 0 and H(T) at s = T.
    storm.totalMm = depth(T);
    if (!std::isfinite(storm.totalMm) || storm.totalMm < 0)
        throw StormError(QStringLiteral("公式在t=%1分钟处没有可用的数值").arg(formatG(T)));

    // The block ends, and at each the depth on its side of the peak: before the peak
    // H((tp − s)/r), after it H((s − tp)/(1 − r)). The two ends of the storm take H(T) itself.
    QList<double> ends(n + 1);
    QList<double> sideDepth(n + 1);
    for (int k = 0; k <= n; ++k) {
        // The last edge is T itself. The inner edges are rounded like tp, so an edge that should
        // fall on the peak compares equal to it.
        const double s = k == n ? T : exact(T * k / n);
        ends[k] = s;
        // At the peak the time measured from it is zero, so the side depth there is 0.
        if (k == 0 || k == n)
            sideDepth[k] = storm.totalMm;
        else if (s == tp)
            sideDepth[k] = 0;
        else if (s < tp)
            sideDepth[k] = depth((tp - s) / r);
        else
            sideDepth[k] = depth((s - tp) / (1 - r));
    }
    // Cumulative depth at edge k. Before the peak it is r·H(T) − r·H((tp−s)/r), and after it
    // r·H(T) + (1−r)·H((s−tp)/(1−r)). At s = tp both give r·H(T).
    auto cumulativeAt = [&](int k) {
        const double s = ends.at(k);
        return s <= tp ? r * storm.totalMm - r * sideDepth.at(k) : r * storm.totalMm + (1 - r) * sideDepth.at(k);
    };

    storm.blocks.reserve(n);
    for (int k = 0; k < n; ++k) {
        const double a = ends.at(k);
        const double b = ends.at(k + 1);
        Block block;
        block.startMin = a;
        block.endMin = b;
        // Each block's depth is the difference of the cumulative depths at its two edges. For the
        // block spanning the peak, that difference reduces to r·side(k) + (1−r)·side(k+1).
        if (b <= tp) {
            block.depthMm = r * (sideDepth.at(k) - sideDepth.at(k + 1));
        } else if (a >= tp) {
            block.depthMm = (1 - r) * (sideDepth.at(k + 1) - sideDepth.at(k));
        } else {
            block.depthMm = r * sideDepth.at(k) + (1 - r) * sideDepth.at(k + 1);
        }
        // Marks the first block whose span contains tp, so a peak lying on the edge between two
        // blocks goes to the earlier block.
        if (a <= tp && tp <= b && storm.peakBlock < 0)
            storm.peakBlock = k;
        // A negative depth means the formula's H(t) falls as t grows somewhere inside that block.
        if (!std::isfinite(block.depthMm) || block.depthMm < 0)
            throw StormError(QStringLiteral("第%1时段（%2～%3分钟）的雨量不是正数：公式的累计雨量在此处不随历时增加")
                                 .arg(k + 1)
                                 .arg(formatG(Numbers::roundDecimals(4, a)), formatG(Numbers::roundDecimals(4, b))));
        double q = 0;
        // Block intensity is depth/Δt in mm/min, converted to mm/h and L/(s·ha).
        double mmMin = block.depthMm / storm.stepMin;
        double mmH = 0;
        Numbers::convertIntensity(q, mmMin, mmH);
        block.intensityLSha = q;
        block.intensityMmH = mmH;
        block.cumulativeMm = cumulativeAt(k + 1);
        storm.blocks << block;
    }
    return storm;
}

Outcome compute(StormEngine &engine, const Source &source, const Input &input)
{
    Outcome out;
    if (const auto error = checkInput(input, source.city)) {
        out.inputError = error;
        return out;
    }
    // A formulaEntry of 0 or more overrides the engine's current entry. The same selection is
    // applied again after the formula step, so the engine ends on it.
    const int selected = source.formulaEntry >= 0 ? source.formulaEntry : engine.selectedEntry();
    engine.selectEntry(selected);
    // The formula step once, for P and the storm's whole duration.
    CalcResult result;
    try {
        // A StormError here becomes an Error outcome and is handled in the switch below, like any
        // other failed step.
        result = engine.intensity({source.province, source.city, input.P, input.durationMin, source.showMainOnly, true});
    } catch (const StormError &e) {
        result.outcome.status = CalcOutcome::Status::Error;
        result.outcome.message = Messages::errorTextOnce(e.message());
    }
    const CalcOutcome &step = result.outcome;
    const TAllData &all = result.record;
    FormulaInfo info;
    info.province = source.province;
    info.city = source.city;
    // Read after the formula step, so it names the entry that step actually used.
    const int used = engine.selectedEntry();
    if (used >= 0 && used < engine.formulaEntries().size())
        info.entry = engine.formulaEntries().at(used).text;
    const TFormulaObject *current = engine.currentFormula();
    FormulaCurve curve;
    if (current)
        curve.formula = *current;
    if (used >= 0 && used < engine.formulaEntries().size()) {
        const int record = engine.formulaEntries().at(used).record;
        if (record >= 0 && record < engine.cityFormulas().size()) {
            const TFormulaObject &r = engine.cityFormulas().at(record).second;
            // The raw record is kept only when its range variables apply and one of a1, c, a1c, b
            // or n mentions t. Otherwise every t uses the coefficients settled for T.
            if (FormulaText::rangeVariablesApply(r)
                && (mentionsT(r.a1) || mentionsT(r.c) || mentionsT(r.a1c) || mentionsT(r.b) || mentionsT(r.n))) {
                curve.rangeSource = r;
                curve.rangeUsesT = true;
            }
        }
    }
    curve.P = all.A_重现期; // after the city's rule on P
    engine.selectEntry(selected);

    switch (step.status) {
    case CalcOutcome::Status::Ok:
        break;
    case CalcOutcome::Status::Refused:
        // A Refused step shows the engine's own message as the text. An InputError outcome gives
        // the plain refusal of P.
        out.inputError = InputError{Field::RepeatYear, step.message, {}};
        return out;
    case CalcOutcome::Status::InputError:
        out.inputError = refuse(Field::RepeatYear, {});
        return out;
    case CalcOutcome::Status::Stopped:
        out.message = Messages::errorText(QStringLiteral("没有对应的公式"));
        return out;
    case CalcOutcome::Status::Error:
        // One "出错：", then what failed and why.
        out.message = Messages::errorText(QStringLiteral("暴雨强度公式在P=%1年、t=%2分钟处无法计算（%3）")
                                              .arg(formatG(input.P), formatG(input.durationMin),
                                                   step.message.isEmpty() ? QStringLiteral("计算出错")
                                                                          : Messages::withoutErrorPrefix(step.message)));
        return out;
    }
    // A storm needs a continuous curve H(t). A table lookup, a missing formula or no current
    // formula all end here with a message.
    if (step.noFormula || step.lookedUp || !current) {
        out.message = Messages::errorText(QStringLiteral("没有对应的公式（P=%1年，t=%2分钟）").arg(formatG(input.P), formatG(input.durationMin)));
        return out;
    }

    info.display = curve.formula.A_显示公式;
    info.source = curve.formula.A_source;
    info.condition = curve.formula.A_condition;
    info.status = curve.formula.A_status;
    info.P = curve.P;
    // The selection counts as automatic only when calcType is 0 or more and not only main formulas
    // are shown. For calcType 3, the note says that the city's intensity comes from a lookup
    // table, so the storm uses the formula for P instead.
    const bool automatic = source.calcType >= 0 && !source.showMainOnly;
    if (automatic && source.calcType == 3)
        info.note = QStringLiteral("该市的暴雨强度按查算表取值；雨型须为连续曲线，故按该市P=%1年的公式计算")
                        .arg(formatG(curve.P));
    else if (automatic)
        info.note = QStringLiteral("公式按P=%1年、t=T=%2分钟自动选择").arg(formatG(curve.P), formatG(input.durationMin));
    // When the city's rule changed P, the conversion line is appended, for example "由2年换算为2.541年",
    // after a full-width semicolon if a note already exists.
    if (curve.P != input.P)
        info.note += (info.note.isEmpty() ? QString() : QStringLiteral("；"))
                     + CalcSteps::PeriodConversionLine(source.city + QStringLiteral("市"), input.P, curve.P);
    info.warnings = rangeWarnings(info.condition, curve.P, input.durationMin);

    try {
        // A t of 0 or less gives a depth of 0 without evaluating the formula.
        out.storm = build(input, [&curve](double t) { return t > 0 ? curve.depthMm(t) : 0.0; });
    } catch (const StormError &e) {
        out.message = Messages::errorTextOnce(e.message());
        return out;
    }
    out.storm.formula = info;
    out.ok = true;
    return out;
}

// --- chart scales -------------------------------------------------------------------------

AxisScale roundScale(double largest, int intervals)
{
    // An invalid maximum or interval count returns the scale unchanged. Example: largest = 37 with
    // 5 intervals gives raw 7.4 and power 1. The first multiple not below 7.4 is 10, so step = 10,
    // count = ceil(3.7) = 4, and top = 40.
    AxisScale scale;
    if (!std::isfinite(largest) || !(largest > 0) || intervals < 1)
        return scale;
    const double raw = largest / intervals;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * power;
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // The small tolerance lets a raw value of exactly m·power choose m itself, rather than the
        // next multiple.
        if (m * power >= raw * (1 - 1e-12)) {
            step = m * power;
            break;
        }
    }
    // The top: the first whole number of steps that is not below the data.
    const double count = std::ceil(largest / step - 1e-9);
    scale.step = step;
    // The top is at least one step, even when the data is tiny.
    scale.top = std::max(1.0, count) * step;
    return scale;
}

double timeLabelStep(const Storm &storm, int maxLabels)
{
    const double T = storm.input.durationMin;
    const double dt = storm.stepMin;
    if (!(dt > 0) || !(T > 0) || maxLabels < 1)
        return T;
    // A label step must be one or more whole blocks, so that labels fall on block edges.
    auto wholeBlocks = [dt](double minutes) {
        const double blocks = minutes / dt;
        return blocks >= 1 - 1e-9 && std::fabs(blocks - std::round(blocks)) < 1e-9;
    };
    // Example: T = 180, Δt = 5, maxLabels = 10. The values 1 and 2 are not whole blocks. 5 gives
    // 36 labels, 10 gives 18 and 15 gives 12, while 20 gives 9, so 20 is returned.
    static const double roundMinutes[] = {1, 2, 5, 10, 15, 20, 30, 60, 120, 180, 240, 360, 720, 1440, 2880, 4320, 7200, 14400};
    for (const double m : roundMinutes) {
        if (wholeBlocks(m) && T / m <= maxLabels + 1e-9)
            return m;
    }
    // Δt itself is not a round number of minutes: every few blocks.
    for (const int k : {1, 2, 4, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000}) {
        if (T / (k * dt) <= maxLabels + 1e-9)
            return k * dt;
    }
    // When nothing fits, there is a single label step covering the whole storm.
    return T;
}

// --- texts and files -------------------------------------------------------------------------

QString statusLine(const Storm &storm)
{
    return DataStatus::bookLine(storm.formula.status);
}

QString inputSummary(const Storm &storm)
{
    return QStringLiteral("P=%1年，T=%2分钟，Δt=%3分钟，r=%4")
        .arg(formatG(storm.input.P), formatG(storm.input.durationMin), formatG(storm.input.stepMin),
             formatG(storm.input.peak));
}

QStringList headingLines(const Storm &storm)
{
    const FormulaInfo &f = storm.formula;
    QStringList lines;
    lines << QStringLiteral("芝加哥雨型设计暴雨：%1-%2").arg(f.province, f.city);
    if (!f.display.trimmed().isEmpty())
        lines << QStringLiteral("暴雨强度公式：%1").arg(f.display);
    if (!f.entry.trimmed().isEmpty())
        lines << QStringLiteral("公式：%1").arg(f.entry);
    if (!f.source.trimmed().isEmpty())
        lines << QStringLiteral("公式出处：%1").arg(f.source);
    if (!statusLine(storm).isEmpty())
        lines << statusLine(storm);
    if (!f.condition.trimmed().isEmpty())
        lines << QStringLiteral("适用条件：%1").arg(f.condition);
    if (!f.note.isEmpty())
        lines << f.note;
    lines << QStringLiteral("重现期P=%1年  降雨总历时T=%2分钟  时间步长Δt=%3分钟  雨峰位置系数r=%4  雨峰时刻tp=%5分钟")
                 .arg(formatG(storm.input.P), formatG(storm.input.durationMin), formatG(storm.input.stepMin),
                      formatG(storm.input.peak), formatG(Numbers::roundDecimals(4, storm.peakMin)));
    lines << QStringLiteral("总雨量H(T)=%1mm，时段数%2").arg(formatG(Numbers::roundDecimals(3, storm.totalMm))).arg(storm.blockCount);
    lines << f.warnings;
    return lines;
}

QString toText(const Storm &storm)
{
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("时段"), QStringLiteral("起(min)"), QStringLiteral("止(min)"),
                        QStringLiteral("雨量(mm)"), QStringLiteral("雨强(mm/h)"), QStringLiteral("雨强(L/(s·ha))"),
                        QStringLiteral("累计(mm)")};
    for (qsizetype k = 0; k < storm.blocks.size(); ++k) {
        const Block &b = storm.blocks.at(k);
        rows << QStringList{QString::number(k + 1),
                            formatG(Numbers::roundDecimals(4, b.startMin)),
                            formatG(Numbers::roundDecimals(4, b.endMin)),
                            Numbers::formatDecimals(3, b.depthMm),
                            Numbers::formatDecimals(2, b.intensityMmH),
                            Numbers::formatDecimals(2, b.intensityLSha),
                            Numbers::formatDecimals(3, b.cumulativeMm)};
    }
    // Mean intensity over the storm is H/T·60 in mm/h. Dividing by 0.36 gives L/(s·ha), since 1
    // mm/h over a hectare is 1/0.36 L/s.
    const double meanMmH = storm.totalMm / storm.input.durationMin * 60;
    rows << QStringList{QStringLiteral("合计"), QStringLiteral("0"), formatG(storm.input.durationMin),
                        Numbers::formatDecimals(3, storm.totalMm), Numbers::formatDecimals(2, meanMmH),
                        Numbers::formatDecimals(2, meanMmH / 0.36), Numbers::formatDecimals(3, storm.totalMm)};
    // Column widths come from the widest cell in display columns. The first column is
    // left-aligned, and the others are right-aligned after two spaces.
    QList<int> widths(rows.first().size(), 0);
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths.at(c), displayWidth(row.at(c)));
    QString out = headingLines(storm).join(QLatin1Char('\n')) + QLatin1Char('\n');
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QString pad(widths.at(c) - displayWidth(row.at(c)), QLatin1Char(' '));
            line += c == 0 ? row.at(c) + pad : QStringLiteral("  ") + pad + row.at(c);
        }
        out += line + QLatin1Char('\n');
    }
    return out;
}

QStringList csvLines(const Storm &storm)
{
    QStringList lines;
    if (!statusLine(storm).isEmpty())
        lines << QStringLiteral("# ") + statusLine(storm);
    // CSV values use formatG on the unrounded numbers, unlike the rounded table.
    lines << QStringLiteral("start_min,end_min,depth_mm,intensity_mm_h,intensity_l_s_ha,cumulative_mm");
    for (const Block &b : storm.blocks) {
        lines << QStringList{formatG(b.startMin),     formatG(b.endMin),        formatG(b.depthMm),
                             formatG(b.intensityMmH), formatG(b.intensityLSha), formatG(b.cumulativeMm)}
                     .join(QLatin1Char(','));
    }
    return lines;
}

QString stationName()
{
    return QStringLiteral("STA01");
}

QStringList swmmInputLines(const Storm &storm, double areaHa)
{
    if (!std::isfinite(areaHa) || !(areaHa > 0))
        throw StormError(QStringLiteral("汇水面积须大于0"));
    // SWMM counts time in seconds, so the step must be a whole number of seconds.
    const qint64 step = wholeSeconds(storm.stepMin);
    if (step < 0)
        throw StormError(QStringLiteral("SWMM的时间以秒计，时间步长须为整秒数"));
    const qint64 stormSeconds = step * storm.blockCount;
    // Two hours after the rain for the runoff to drain, up to the next whole hour.
    const qint64 endSeconds = ((stormSeconds + 7200 + 3599) / 3600) * 3600;
    const QDateTime start = stormStart();
    const QDateTime end = start.addSecs(endSeconds);
    // The wet and report steps are at most 60 s and never exceed the rain step. The routing step
    // is at most 30 s and never exceeds the wet step.
    const qint64 wetStep = std::min<qint64>(60, step);
    const qint64 routingStep = std::min<qint64>(30, wetStep);
    const qint64 reportStep = std::min<qint64>(60, step);
    const QString date = QStringLiteral("MM/dd/yyyy");
    const FormulaInfo &f = storm.formula;

    QStringList l;
    l << QStringLiteral("[TITLE]");
    l << QStringLiteral("芝加哥雨型设计暴雨 %1-%2 %3，总雨量%4mm")
             .arg(f.province, f.city, inputSummary(storm), formatG(Numbers::roundDecimals(3, storm.totalMm)));
    if (!statusLine(storm).isEmpty())
        l << statusLine(storm);
    l << QString();
    l << QStringLiteral("[OPTIONS]");
    l << QStringLiteral("FLOW_UNITS LPS");
    l << QStringLiteral("INFILTRATION HORTON");
    l << QStringLiteral("FLOW_ROUTING KINWAVE");
    l << QStringLiteral("START_DATE %1").arg(start.toString(date));
    l << QStringLiteral("START_TIME %1").arg(clockLong(0));
    l << QStringLiteral("REPORT_START_DATE %1").arg(start.toString(date));
    l << QStringLiteral("REPORT_START_TIME %1").arg(clockLong(0));
    l << QStringLiteral("END_DATE %1").arg(end.toString(date));
    l << QStringLiteral("END_TIME %1").arg(clockLong(end.time().msecsSinceStartOfDay() / 1000));
    l << QStringLiteral("WET_STEP %1").arg(clockLong(wetStep));
    l << QStringLiteral("DRY_STEP %1").arg(clockLong(300));
    l << QStringLiteral("ROUTING_STEP %1").arg(clockLong(routingStep));
    l << QStringLiteral("REPORT_STEP %1").arg(clockLong(reportStep));
    l << QString();
    l << SwmmText::rainGaugeSection(step);
    l << QStringLiteral("[SUBCATCHMENTS]");
    l << QStringLiteral(";;Name RainGage Outlet Area(ha) %Imperv Width(m) %Slope CurbLen");
    // A square catchment: the width is the side of the area in m². For example, 2 ha gives √20000
    // = 141.42 m.
    const double width = Numbers::roundDecimals(2, std::sqrt(areaHa * 10000.0));
    l << QStringLiteral("S1 RG1 O1 %1 100 %2 0.5 0").arg(formatG(areaHa), formatG(width));
    l << QString();
    l << QStringLiteral("[SUBAREAS]");
    l << QStringLiteral(";;Subcatchment N-Imperv N-Perv S-Imperv S-Perv PctZero RouteTo");
    l << QStringLiteral("S1 0.013 0.1 0 0 100 OUTLET");
    l << QString();
    l << QStringLiteral("[INFILTRATION]");
    l << QStringLiteral(";;Subcatchment MaxRate MinRate Decay DryTime MaxInfil");
    l << QStringLiteral("S1 3 0.5 4 7 0");
    l << QString();
    l << QStringLiteral("[OUTFALLS]");
    l << QStringLiteral(";;Name Elevation Type Gated");
    l << QStringLiteral("O1 0 FREE NO");
    l << QString();
    QStringList intensities;
    // One mm/h intensity per block, in block order, for the rain series.
    for (const auto &block : storm.blocks)
        intensities << formatG(block.intensityMmH);
    l << SwmmText::rainSeriesSection(step, intensities);
    return l;
}

QStringList swmmRainDataLines(const Storm &storm)
{
    const qint64 step = wholeSeconds(storm.stepMin);
    // The rain data file records times to the minute only, so the step must be a whole number of
    // minutes.
    if (step < 0 || step % 60 != 0)
        throw StormError(QStringLiteral("SWMM雨量数据文件以分钟记时，时间步长须为整分钟"));
    QStringList lines;
    if (!statusLine(storm).isEmpty())
        lines << QStringLiteral(";") + statusLine(storm);
    const QDateTime start = stormStart();
    for (int k = 0; k < storm.blocks.size(); ++k) {
        const QDateTime at = start.addSecs(step * k);
        // Each line gives the station, then the year, month, day, hour and minute of the block's
        // start, then the block's depth in mm.
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(stationName())
                     .arg(at.date().year())
                     .arg(at.date().month())
                     .arg(at.date().day())
                     .arg(at.time().hour())
                     .arg(at.time().minute())
                     .arg(formatG(storm.blocks.at(k).depthMm));
    }
    return lines;
}

void writeLines(const QString &fileName, const QStringList &lines)
{
    TextFile::writeNew(fileName, lines);
}

} // namespace DesignStorm
