/*
 * Checks calculation inputs, tests them against physical ranges, solves the return-period
 * conversion, fills the intensity and flow fields of a TAllData record, and appends text to a
 * calculation book. The functions keep no state of their own and are used in a chain.
 * ReadCalcValue and RangeProblem screen the input first. FillIntensityAndFlows then turns the
 * formula's value into intensities and flows. AppendFormulaHeader and the Write*Book functions add
 * CRLF-terminated lines to a book string that the caller owns.
 */
#include "calc/CalcSteps.h"

#include "calc/PadToWidth.h"
#include "catalogue/DataStatus.h"
#include "common/Numbers.h"
#include "common/StormError.h"

#include <QDebug>
#include <cmath>

using Numbers::formatG;

namespace CalcSteps {

namespace {
// Every book line ends with CRLF, whatever the platform.
const QString crlf = QStringLiteral("\r\n");
}

bool ReadCalcValue(const QString &text, const QString &label, const QString &city, double *value)
{
    double v = 0;
    // The text is trimmed before parsing. Text that does not parse fails, and so does an exact
    // zero. On any failure *value is left as it was.
    if (!Numbers::parseNumber(text.trimmed(), &v) || v == 0.0)
        return false;
    // No input of the calculation is negative (the fields take no minus sign when typed);
    // one that comes from a file, the command line or the settings would give negative
    // areas, coefficients and flows.
    if (v < 0)
        return false;
    if (label == QStringLiteral("[重现期P]")) {
        if (!(v > 0))
            return false; // lg P and ln P need P above 0
        // For these two cities P must also exceed 1. At P = 1, lg P is 0, and 0 raised to a
        // negative power is infinite.
        if ((city == QStringLiteral("成都") || city == QStringLiteral("广汉")) && !(v > 1))
            return false; // (lg P)^(-0.017) needs lg P above 0
    }
    *value = v;
    return true;
}

QString RangeProblem(Quantity quantity, double value)
{
    struct Range {
        const char16_t *name;
        double min;
        bool minIncluded;
        double max;
        const char16_t *unit;
    };
    // Kept only for a value outside the enumeration. A minimum of 0 (exclusive) with a maximum of
    // 0 admits nothing, so any value is reported.
    Range r{u"", 0, false, 0, u""};
    switch (quantity) {
    case Quantity::RepeatYear: r = {u"重现期", 0.1, true, 1000, u"年"}; break;
    case Quantity::Duration: r = {u"降雨历时", 0, false, 1440, u"分钟"}; break;
    case Quantity::StormDuration: r = {u"降雨总历时", 0, false, 14400, u"分钟"}; break;
    case Quantity::FlowK: r = {u"流量校正系数", 0, false, 10, u""}; break;
    case Quantity::AreaM2: r = {u"汇水面积", 0, false, 1e10, u"m²"}; break;
    case Quantity::AreaHa: r = {u"汇水面积", 0, false, 1e6, u"ha"}; break;
    case Quantity::RunoffCoefficient: r = {u"综合径流系数", 0, false, 1, u""}; break;
    case Quantity::Count: r = {u"数量", 0, false, 1000, u""}; break;
    case Quantity::Slope: r = {u"坡度", 0, false, 1000, u"‰"}; break;
    case Quantity::DitchWidth: r = {u"沟渠底宽", 0, false, 100, u"m"}; break;
    case Quantity::Roughness: r = {u"粗糙系数", 0, false, 1, u""}; break;
    case Quantity::SideSlope: r = {u"边坡系数", 0, false, 100, u""}; break;
    case Quantity::Outflow: r = {u"排放流量", 0, false, 1e6, u"L/s"}; break;
    case Quantity::Capture: r = {u"截流雨量", 0, false, 1000, u"mm"}; break;
    }
    // Only RepeatYear includes its minimum. P = 0.1 passes, while a duration of 0 fails because
    // its lower bound is exclusive.
    const bool above = r.minIncluded ? value >= r.min : value > r.min;
    // A NaN or infinite value is reported the same way as an out-of-range one.
    if (std::isfinite(value) && above && value <= r.max)
        return {};
    const QString name = QString::fromUtf16(r.name);
    const QString unit = QString::fromUtf16(r.unit);
    // An inclusive minimum gives the "between min and max" message. An exclusive one gives "above
    // min and not over max".
    if (r.minIncluded)
        return QStringLiteral("%1须在%2～%3%4之间").arg(name, formatG(r.min), formatG(r.max), unit);
    return QStringLiteral("%1须大于%2且不超过%3%4").arg(name, formatG(r.min), formatG(r.max), unit);
}

QString LabelFromCaption(const QString &caption)
{
    // Drops the caption's last character. For example, "重现期P：" becomes "[重现期P]", and an empty
    // caption gives "[]".
    return QLatin1Char('[') + caption.left(caption.size() - 1) + QLatin1Char(']');
}

double ReturnPeriodPM(double PE)
{
    if (!(PE > 0))
        throw StormError(QStringLiteral("PE必须大于0"));
    // For PE above 1, the start is e^(1/PE)/(e^(1/PE)−1), which is the closed-form root of ln PM −
    // ln(PM−1) = 1/PE, so Newton usually stops at the first check. For PE = 3: e^(1/3) = 1.3956,
    // and 1.3956/0.3956 gives 3.528. For PE up to 1 the iteration starts from 2.
    double PM = 2.0;
    if (PE > 1) {
        const double e = std::exp(1.0 / PE);
        PM = e / (e - 1.0);
    }
    // PM must stay above 1 so that ln(PM − 1) is defined.
    if (!(PM > 1.0000001))
        PM = 1.0000001;
    bool converged = false;
    for (int i = 0; i < 100; ++i) {
        const double F = std::log(PM) - std::log(PM - 1.0) - 1.0 / PE;
        if (std::fabs(F) < 1e-12) {
            converged = true;
            break;
        }
        // The derivative of F is 1/PM − 1/(PM−1), which is −1/(PM(PM−1)).
        const double dF = -1.0 / (PM * (PM - 1.0));
        const double step = F / dF;
        PM -= step;
        // A Newton step that lands at or below 1 is pulled back just above 1, into the domain of
        // the logarithm.
        if (!(PM > 1.0))
            PM = 1.0000001;
        if (std::fabs(step) < 1e-12) {
            converged = true;
            break;
        }
    }
    // After 100 iterations without convergence, only a debug warning is printed. The last iterate
    // is still rounded and returned.
    if (!converged)
        qDebug().noquote() << QStringLiteral("警告: 计算PM未完全收敛, PE=%1").arg(PE, 0, 'f', 6);
    return Numbers::roundDecimals(3, PM);
}

QString PeriodConversionLine(const QString &cityName, double given, double converted)
{
    return QStringLiteral("重现期按%1规定由%2年换算为%3年").arg(cityName, formatG(given), formatG(converted));
}

void FillIntensityAndFlows(TAllData &d, int formulaType, double value, int mode)
{
    using FormulaTypeBits::Unit;
    // Only the field in the formula's unit is set and the other two are zeroed, so
    // convertIntensity derives them from it. With Unit::None, all three previous values go into
    // the conversion.
    switch (FormulaTypeBits::unitOf(formulaType)) {
    case Unit::MmH:
        d.A_暴雨强度_MmH = value;
        d.A_暴雨强度_LSha = 0;
        d.A_暴雨强度_MmMin = 0;
        break;
    case Unit::MmMin:
        d.A_暴雨强度_MmMin = value;
        d.A_暴雨强度_LSha = 0;
        d.A_暴雨强度_MmH = 0;
        break;
    case Unit::LSha:
        d.A_暴雨强度_LSha = value;
        d.A_暴雨强度_MmMin = 0;
        d.A_暴雨强度_MmH = 0;
        break;
    case Unit::None:
        break; // the intensities keep the previous calculation's values
    }
    Numbers::convertIntensity(d.A_暴雨强度_LSha, d.A_暴雨强度_MmMin, d.A_暴雨强度_MmH);

    const double k = d.A_流量校正系数;
    const double psi = d.A_综合径流系数;
    const double q = d.A_暴雨强度_LSha;
    // The unit flow is per hectare. The total divides by 10000 because the area is in m². Example:
    // k = 1, ψ = 0.6, q = 300 L/(s·ha) and F = 20000 m² give a unit flow of 180 and a total of 360
    // L/s.
    d.A_单位雨水流量_ls = k * psi * q;
    d.A_总雨水流量_ls = k * psi * q * d.A_汇水面积 / 10000.0;
    // The m³ flows are cleared before the conversion, just as the intensities are.
    d.A_总雨水流量_m3s = 0;
    d.A_总雨水流量_m3h = 0;
    Numbers::convertFlow(d.A_总雨水流量_ls, d.A_总雨水流量_m3s, d.A_总雨水流量_m3h);
    // Mode 4 stops before the per-pipe flow, so the per-pipe fields keep whatever they held
    // before.
    if (mode == 4)
        return;
    d.A_雨水流量_ls = d.A_总雨水流量_ls / d.A_管道数量;
    d.A_雨水流量_m3s = 0;
    d.A_雨水流量_m3h = 0;
    Numbers::convertFlow(d.A_雨水流量_ls, d.A_雨水流量_m3s, d.A_雨水流量_m3h);
}

void AppendFormulaHeader(QString &book, const TFormulaObject &f)
{
    book += QStringLiteral("暴雨强度公式：") + crlf;
    book += QStringLiteral("      ") + f.A_显示公式 + crlf;
    if (!f.A_source.trimmed().isEmpty())
        book += QStringLiteral("      公式出处：") + f.A_source + crlf;
    // Adds the status line only when the data status gives one.
    if (!DataStatus::bookLine(f.A_status).isEmpty())
        book += QStringLiteral("      ") + DataStatus::bookLine(f.A_status) + crlf;
    if (!f.A_Area.trimmed().isEmpty())
        book += QStringLiteral("      适用地区：") + f.A_Area + crlf;
    if (!f.A_condition.trimmed().isEmpty())
        book += QStringLiteral("      适用条件：") + f.A_condition + crlf;
}

void WriteLookupIntensityBook(QString &book, const TAllData &d, double q,
                              const std::function<int(const QString &)> &measure)
{
    book += QStringLiteral("其中：") + crlf;
    // PadToWidth pads the P text to a width of 220, as measured by the caller's function, so the t
    // column lines up in the book.
    book += BookText::PadToWidth(QStringLiteral("      重现期         P = %1年").arg(formatG(d.A_重现期)), 220,
                                 QLatin1Char(' '), measure)
            + QStringLiteral("  降雨历时 t = %1分钟").arg(formatG(d.A_降雨历时)) + crlf;
    book += QStringLiteral("计算 ： ") + crlf;
    book += QStringLiteral("      暴雨强度q = %1(L/S.ha)").arg(formatG(Numbers::roundDecimals(3, q))) + crlf;
}

void WriteLookupFlowBook(QString &book, const TAllData &d, double q,
                         const std::function<int(const QString &)> &measure)
{
    const double k = d.A_流量校正系数;
    const double psi = d.A_综合径流系数;
    const double F = d.A_汇水面积;
    book += QStringLiteral("其中：") + crlf;
    book += BookText::PadToWidth(QStringLiteral("      重现期         P = %1年").arg(formatG(d.A_重现期)), 220,
                                 QLatin1Char(' '), measure)
            + QStringLiteral("  降雨历时 t = %1分钟").arg(formatG(d.A_降雨历时)) + crlf;
    book += BookText::PadToWidth(QStringLiteral("      流量校正系数k = %1").arg(formatG(k)), 220, QLatin1Char(' '),
                                 measure)
            + QStringLiteral("汇水面积 F = %1m2 ").arg(formatG(F)) + crlf;
    book += QStringLiteral("      综合径流系数ψ = %1 ").arg(formatG(psi)) + crlf;
    book += QStringLiteral("计算 ： ") + crlf;
    const double q3 = Numbers::roundDecimals(3, q);
    book += QStringLiteral("      暴雨强度q = %1(L/S.ha)").arg(formatG(q3)) + crlf;
    // Q is computed from q rounded to 3 decimals, which is the printed q. The shown arithmetic
    // therefore reproduces the printed result, itself rounded to 2 decimals.
    const double Q = Numbers::roundDecimals(2, q3 * (k * psi) * F / 10000.0);
    book += QStringLiteral("      雨水流量Q = K*ψ*q*F/10000") + crlf;
    book += QStringLiteral("      =%1*%2*%3*%4/10000").arg(formatG(k), formatG(psi), formatG(q3), formatG(F)) + crlf;
    book += QStringLiteral("      =%1(L/s)").arg(formatG(Q)) + crlf;
}

} // namespace CalcSteps
