#include "calc/StorageFormulas.h"

#include "calc/StorageTank.h"
#include "calc/StormEngine.h"
#include "catalogue/DataStatus.h"
#include "catalogue/FormulaText.h"
#include "common/StormError.h"
#include "common/Numbers.h"

#include <cmath>
#include <stdexcept>

namespace StorageFormulas {

namespace {

const QString crlf = QStringLiteral("\r\n");

QString g(double v)
{
    return Numbers::formatG(v);
}

QString g4(double v)
{
    return Numbers::formatG(Numbers::roundDecimals(4, v));
}

bool positive(double v)
{
    return std::isfinite(v) && v > 0;
}

// Physical limits of the inputs: beyond them a number is a slip, not a design.
constexpr double maxAreaHa = 1e6;
constexpr double maxDurationMin = 14400;
constexpr double maxFlowLs = 1e8;
constexpr double maxRainfallMm = 2000;

void appendNotes(QString &book, const QStringList &notes)
{
    for (const QString &n : notes)
        book += QStringLiteral("      注意：") + n + crlf;
}

} // namespace

QString InputError::line() const
{
    return QStringLiteral("[%1]%2").arg(field, reason);
}

std::optional<InputError> checkPeak(const PeakInput &input)
{
    if (!positive(input.tMin) || input.tMin > maxDurationMin)
        return InputError{QStringLiteral("降雨历时t(分钟)"), QStringLiteral("应大于0且不大于%1").arg(maxDurationMin)};
    if (!positive(input.areaHa) || input.areaHa > maxAreaHa)
        return InputError{QStringLiteral("汇水面积F(ha)"), QStringLiteral("应大于0且不大于%1").arg(g(maxAreaHa))};
    if (!positive(input.psi) || input.psi > 1)
        return InputError{QStringLiteral("综合径流系数ψ"), QStringLiteral("应大于0且不大于1")};
    if (!positive(input.outflowLs) || input.outflowLs > maxFlowLs)
        return InputError{QStringLiteral("排放流量Q′(L/s)"), QStringLiteral("应大于0")};
    if (!positive(input.qLSha))
        return InputError{QStringLiteral("暴雨强度q(L/s·ha)"), QStringLiteral("应大于0")};
    if (!std::isfinite(input.b) || input.b < 0 || !positive(input.n))
        return InputError{QStringLiteral("暴雨强度公式的b、n"), QStringLiteral("应为b≥0、n>0的数值")};
    const double qmaxLs = input.psi * input.qLSha * input.areaHa;
    const double alpha = input.outflowLs / qmaxLs;
    if (!(alpha < 1))
        return InputError{QStringLiteral("排放流量Q′(L/s)"),
                          QStringLiteral("不小于进流量峰值Qmax=%1L/s（出流比α须小于1），无需削峰调蓄").arg(g4(qmaxLs))};
    return std::nullopt;
}

PeakResult peakShaving(const PeakInput &input)
{
    if (checkPeak(input))
        throw std::invalid_argument("StorageFormulas::peakShaving: unchecked input");
    PeakResult r;
    r.qmaxLs = input.psi * input.qLSha * input.areaHa;
    r.qmaxM3Min = r.qmaxLs * 60.0 / 1000.0;
    r.alpha = input.outflowLs / r.qmaxLs;
    r.factor = 0.65 / std::pow(input.n, 1.2) + (input.b / input.tMin) * 0.5 / (input.n + 0.2) + 1.10;
    r.volumeM3 = -r.factor * std::log10(r.alpha + 0.3) * r.qmaxM3Min * input.tMin;
    // From α = 0.7 on, lg(α + 0.3) is no longer negative: the formula asks for no volume.
    const bool noVolume = !(r.volumeM3 > 0);
    if (noVolume)
        r.volumeM3 = 0;

    const double shown = Numbers::roundDecimals(2, r.volumeM3);
    QString book = QStringLiteral("计算过程：") + crlf;
    book += QStringLiteral("雨水调蓄池（削峰调蓄，按室外排水设计标准的调蓄容积公式）：") + crlf;
    book += QStringLiteral("其中：") + crlf;
    if (!input.formulaText.isEmpty())
        book += QStringLiteral("      暴雨强度公式：%1").arg(input.formulaText) + crlf;
    if (!input.statusLine.isEmpty())
        book += QStringLiteral("      ") + input.statusLine + crlf;
    book += QStringLiteral("      暴雨强度公式参数 b = %1，n = %2").arg(g(input.b), g(input.n)) + crlf;
    book += QStringLiteral("      降雨历时 t = %1min，暴雨强度 q = %2L/(s·ha)").arg(g(input.tMin), g4(input.qLSha)) + crlf;
    book += QStringLiteral("      汇水面积 F = %1ha").arg(g(input.areaHa)) + crlf;
    book += QStringLiteral("      综合径流系数ψ = %1").arg(g(input.psi)) + crlf;
    book += QStringLiteral("      排放流量 Q′ = %1L/s").arg(g(input.outflowLs)) + crlf;
    book += QStringLiteral("计算 ： ") + crlf;
    book += QStringLiteral("      进流量峰值 Qmax = ψ*q*F = %1L/s = %2m3/min").arg(g4(r.qmaxLs), g4(r.qmaxM3Min)) + crlf;
    book += QStringLiteral("      出流比 α = Q′/Qmax = %1").arg(g4(r.alpha)) + crlf;
    book += QStringLiteral("      V = -[0.65/n^1.2 + (b/t)*0.5/(n+0.2) + 1.10]*lg(α+0.3)*Qmax*t") + crlf;
    book += QStringLiteral("      =-[0.65/%1^1.2 + (%2/%3)*0.5/(%1+0.2) + 1.10]*lg(%4+0.3)*%5*%3")
                .arg(g(input.n), g(input.b), g(input.tMin), g4(r.alpha), g4(r.qmaxM3Min))
            + crlf;
    if (noVolume)
        book += QStringLiteral("      出流比α=%1≥0.7，lg(α+0.3)≥0，按此公式无需削峰调蓄容积").arg(g4(r.alpha)) + crlf;
    else
        book += QStringLiteral("      =%1(m3)").arg(g(shown)) + crlf;
    book += StorageTank::volumeLine(r.volumeM3) + crlf;
    r.book = book;
    return r;
}

std::optional<BN> plainBN(const QString &b, const QString &n)
{
    BN bn;
    if (!Numbers::parseNumber(b.trimmed(), &bn.b) || !Numbers::parseNumber(n.trimmed(), &bn.n))
        return std::nullopt;
    if (!std::isfinite(bn.b) || !std::isfinite(bn.n) || bn.b < 0 || bn.n <= 0)
        return std::nullopt;
    return bn;
}

QString notApplicableText(const QString &why)
{
    return QStringLiteral("暴雨强度公式不是q=A(1+ClgP)/(t+b)^n的形式，规范的调蓄容积公式不适用：%1").arg(why);
}

QString betaNote(double beta)
{
    if (beta >= StorageTank::minBeta && beta <= StorageTank::maxBeta)
        return {};
    return QStringLiteral("安全系数β=%1不在规范给出的1.1～1.5之间").arg(g(beta));
}

QString efficiencyNote(double efficiency)
{
    if (efficiency >= StorageTank::minEfficiency && efficiency <= StorageTank::maxEfficiency)
        return {};
    return QStringLiteral("放空效率η=%1不在规范给出的0.3～0.9之间").arg(g(efficiency));
}

QString pollutionRainfallNote(double mm)
{
    if (mm >= 4 && mm <= 8)
        return {};
    return QStringLiteral("径流污染控制的设计降雨量%1mm不在规范给出的4～8mm之间").arg(g(mm));
}

SettledFormula settleFormula(StormEngine &engine, const QString &province, const QString &city, double P,
                             double tMin, bool showMainOnly)
{
    SettledFormula s;
    const CalcResult result = engine.intensity({province, city, P, tMin, showMainOnly, true});
    const CalcOutcome &o = result.outcome;
    if (o.status == CalcOutcome::Status::InputError) {
        s.why = o.balloon + (o.balloonReason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(o.balloonReason));
        return s;
    }
    if (o.status != CalcOutcome::Status::Ok || o.noFormula) {
        s.why = o.message.isEmpty() ? QStringLiteral("没有对应P=%1年、t=%2分钟的公式").arg(g(P), g(tMin)) : o.message;
        return s;
    }
    const TFormulaObject *f = engine.currentFormula();
    if (!f) {
        s.why = QStringLiteral("没有对应P=%1年、t=%2分钟的公式").arg(g(P), g(tMin));
        return s;
    }
    s.qLSha = result.record.A_暴雨强度_LSha;
    s.display = f->A_显示公式;
    s.statusLine = DataStatus::bookLine(f->A_status);
    if (f->a1.trimmed() == QLatin1String("@")) {
        s.why = notApplicableText(QStringLiteral("公式是用户写的表达式"));
        return s;
    }
    QString b = f->b;
    QString n = f->n;
    try {
        TFormulaObject work;
        QString book;
        if (FormulaText::EvalRangeVariables(*f, work, P, tMin, book)) {
            b = work.b;
            n = work.n;
        }
    } catch (const StormError &e) {
        s.why = e.message();
        return s;
    }
    s.bn = plainBN(b, n);
    if (!s.bn)
        s.why = notApplicableText(QStringLiteral("参数b=“%1”、n=“%2”不是数值").arg(b, n));
    if (!(s.qLSha > 0) || !std::isfinite(s.qLSha)) {
        s.bn.reset();
        s.why = QStringLiteral("暴雨强度q不是大于0的数值");
    }
    return s;
}

QString comparisonText(double massBalanceM3, double standardM3)
{
    QString text = QStringLiteral("两种方法的比较：") + crlf;
    text += QStringLiteral("      设计暴雨逐时段质量平衡 V=%1m3，规范调蓄容积公式 V=%2m3")
                .arg(g(Numbers::roundDecimals(2, massBalanceM3)), g(Numbers::roundDecimals(2, standardM3)));
    if (standardM3 > 0)
        text += QStringLiteral("，前者为后者的%1倍").arg(g(Numbers::roundDecimals(2, massBalanceM3 / standardM3)));
    text += crlf;
    text += QStringLiteral("      质量平衡把整场设计暴雨每个时段的来水都与恒定的排放流量相减并累计，不计管渠汇流对洪峰的削减，"
                           "也假定排放一开始就达到Q′，所得容积偏大，可作上限；")
            + crlf;
    text += QStringLiteral("      规范公式按汇流历时t内的来水过程线与出流比α推得，本计算采用规范公式的结果。") + crlf;
    return text;
}

std::optional<InputError> checkCombined(const CombinedInput &input)
{
    if (!positive(input.tiH) || input.tiH > 240)
        return InputError{QStringLiteral("调蓄时间ti(h)"), QStringLiteral("应大于0且不大于240")};
    if (!std::isfinite(input.n0) || input.n0 < 0 || input.n0 > 100)
        return InputError{QStringLiteral("系统原截流倍数n0"), QStringLiteral("应在0～100之间")};
    if (!std::isfinite(input.n) || input.n > 100)
        return InputError{QStringLiteral("调蓄后截流倍数n"), QStringLiteral("应不大于100")};
    if (!(input.n > input.n0))
        return InputError{QStringLiteral("调蓄后截流倍数n"), QStringLiteral("应大于系统原截流倍数n0=%1").arg(g(input.n0))};
    if (!positive(input.dryFlowLs) || input.dryFlowLs > maxFlowLs)
        return InputError{QStringLiteral("旱流污水量Qdr(L/s)"), QStringLiteral("应大于0")};
    if (!positive(input.beta) || input.beta > 10)
        return InputError{QStringLiteral("安全系数β"), QStringLiteral("应大于0且不大于10")};
    return std::nullopt;
}

Result combinedOverflow(const CombinedInput &input)
{
    if (checkCombined(input))
        throw std::invalid_argument("StorageFormulas::combinedOverflow: unchecked input");
    Result r;
    const double qdrM3s = input.dryFlowLs / 1000.0;
    r.volumeM3 = 3600.0 * input.tiH * (input.n - input.n0) * qdrM3s * input.beta;
    if (const QString note = betaNote(input.beta); !note.isEmpty())
        r.notes << note;
    QString book = QStringLiteral("计算过程：") + crlf;
    book += QStringLiteral("雨水调蓄池（合流制溢流污染控制）：") + crlf;
    book += QStringLiteral("其中：") + crlf;
    book += QStringLiteral("      调蓄时间 ti = %1h").arg(g(input.tiH)) + crlf;
    book += QStringLiteral("      调蓄后截流倍数 n = %1").arg(g(input.n)) + crlf;
    book += QStringLiteral("      系统原截流倍数 n0 = %1").arg(g(input.n0)) + crlf;
    book += QStringLiteral("      旱流污水量 Qdr = %1L/s = %2m3/s").arg(g(input.dryFlowLs), g(qdrM3s)) + crlf;
    book += QStringLiteral("      安全系数β = %1").arg(g(input.beta)) + crlf;
    appendNotes(book, r.notes);
    book += QStringLiteral("计算 ： ") + crlf;
    book += QStringLiteral("      V = 3600*ti*(n-n0)*Qdr*β") + crlf;
    book += QStringLiteral("      =3600*%1*(%2-%3)*%4*%5").arg(g(input.tiH), g(input.n), g(input.n0), g(qdrM3s), g(input.beta))
            + crlf;
    book += QStringLiteral("      =%1(m3)").arg(g(Numbers::roundDecimals(2, r.volumeM3))) + crlf;
    book += StorageTank::volumeLine(r.volumeM3) + crlf;
    r.book = book;
    return r;
}

std::optional<InputError> checkSource(const SourceInput &input)
{
    if (!positive(input.rainfallMm) || input.rainfallMm > maxRainfallMm)
        return InputError{QStringLiteral("设计降雨量H(mm)"), QStringLiteral("应大于0且不大于%1").arg(g(maxRainfallMm))};
    if (!positive(input.psi) || input.psi > 1)
        return InputError{QStringLiteral("雨量径流系数ψ"), QStringLiteral("应大于0且不大于1")};
    if (!positive(input.areaHa) || input.areaHa > maxAreaHa)
        return InputError{QStringLiteral("汇水面积F(ha)"), QStringLiteral("应大于0且不大于%1").arg(g(maxAreaHa))};
    return std::nullopt;
}

Result sourceControl(const SourceInput &input)
{
    if (checkSource(input))
        throw std::invalid_argument("StorageFormulas::sourceControl: unchecked input");
    Result r;
    r.volumeM3 = 10.0 * input.rainfallMm * input.psi * input.areaHa;
    QString book = QStringLiteral("计算过程：") + crlf;
    book += QStringLiteral("源头控制调蓄容积（年径流总量控制）：") + crlf;
    book += QStringLiteral("其中：") + crlf;
    book += QStringLiteral("      设计降雨量 H = %1mm%2")
                .arg(g(input.rainfallMm),
                     input.rainfallFrom.isEmpty() ? QString() : QStringLiteral("（%1）").arg(input.rainfallFrom))
            + crlf;
    book += QStringLiteral("      雨量径流系数ψ = %1").arg(g(input.psi)) + crlf;
    book += QStringLiteral("      汇水面积 F = %1ha").arg(g(input.areaHa)) + crlf;
    book += QStringLiteral("计算 ： ") + crlf;
    book += QStringLiteral("      V = 10*H*ψ*F") + crlf;
    book += QStringLiteral("      =10*%1*%2*%3").arg(g(input.rainfallMm), g(input.psi), g(input.areaHa)) + crlf;
    book += QStringLiteral("      =%1(m3)").arg(g(Numbers::roundDecimals(2, r.volumeM3))) + crlf;
    book += StorageTank::volumeLine(r.volumeM3) + crlf;
    r.book = book;
    return r;
}

} // namespace StorageFormulas
