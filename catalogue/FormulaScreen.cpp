#include "catalogue/FormulaScreen.h"

#include "catalogue/AutoChoice.h"
#include "catalogue/FormulaText.h"
#include "common/Numbers.h"
#include "common/StormError.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace FormulaScreen {

namespace {

const QList<double> DefaultPeriods = {1, 2, 3, 5, 10, 20, 30, 50, 100};
const QList<double> DefaultDurations = {5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180};
// A condition may allow long durations; the screen then follows it up to one day.
const QList<double> WideDurations = {5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180, 240, 360, 720, 1440};

// The numbers of the condition's terms on one letter ("P≥2|T≤120": P gives 2).
QList<double> termNumbers(const QString &condition, QChar letter, bool *any)
{
    QList<double> numbers;
    *any = false;
    for (const QString &raw : condition.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString term = raw.trimmed().toUpper();
        if (!term.startsWith(letter))
            continue;
        *any = true;
        static const QRegularExpression number(QStringLiteral("[0-9]+(\\.[0-9]*)?"));
        const QRegularExpressionMatch m = number.match(term);
        if (m.hasMatch())
            numbers << m.captured(0).toDouble();
    }
    return numbers;
}

// The grid values of one variable that the condition allows (the other held at a value
// the condition allows too).
QList<double> allowed(const TFormulaObject &f, bool periods)
{
    const QString condition = f.A_condition.trimmed();
    const QChar letter = periods ? QLatin1Char('P') : QLatin1Char('T');
    bool stated = false;
    const QList<double> own = termNumbers(condition, letter, &stated);
    if (!stated)
        return periods ? DefaultPeriods : DefaultDurations;
    QList<double> candidates = (periods ? DefaultPeriods : WideDurations) + own;
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    // The other variable at the first of its own grid values that the condition allows.
    bool otherStated = false;
    QList<double> others = termNumbers(condition, periods ? QLatin1Char('T') : QLatin1Char('P'), &otherStated);
    others = (periods ? WideDurations : DefaultPeriods) + others;
    QList<double> out;
    for (double other : std::as_const(others)) {
        for (double v : std::as_const(candidates)) {
            if (v > 0 && AutoChoice::ConditionHolds(condition, periods ? v : other, periods ? other : v))
                out << v;
        }
        if (!out.isEmpty())
            break;
    }
    return out;
}

// Whether the formula's value depends on P at all (a single-return-period formula has no
// P term: its c or Ac is the text "0" and no parameter mentions P).
bool dependsOnP(const TFormulaObject &f)
{
    if ((f.a1 + f.c + f.a1c + f.b + f.n).contains(QLatin1Char('P'), Qt::CaseInsensitive))
        return true;
    if (f.a1.trimmed() == QLatin1String("@"))
        return false;
    if (f.Formula_Type & FormulaTypeBits::StyleTwo)
        return f.a1c.trimmed() != QLatin1String("0");
    return f.c.trimmed() != QLatin1String("0");
}

QString g(double v)
{
    return Numbers::formatG(v);
}

} // namespace

double IntensityLSha(const TFormulaObject &catalogueFormula, double P, double t)
{
    TFormulaObject work;
    QString book;
    TFormulaObject formula =
        FormulaText::EvalRangeVariables(catalogueFormula, work, P, t, book) ? work : catalogueFormula;
    FormulaText::BuildFormulaText(formula);
    const double value = FormulaText::Evaluate(formula, P, t);
    double q = 0, iMmMin = 0, iMmH = 0;
    switch (FormulaTypeBits::unitOf(formula.Formula_Type)) {
    case FormulaTypeBits::Unit::MmH:
        iMmH = value;
        break;
    case FormulaTypeBits::Unit::MmMin:
        iMmMin = value;
        break;
    case FormulaTypeBits::Unit::LSha:
        q = value;
        break;
    case FormulaTypeBits::Unit::None:
        throw StormError(QStringLiteral("公式类型没有单位"));
    }
    Numbers::convertIntensity(q, iMmMin, iMmH);
    return q;
}

double ReferencePeriod(const QList<double> &periods)
{
    if (periods.isEmpty() || periods.contains(2.0))
        return 2;
    double best = periods.first();
    for (double P : periods)
        if (std::abs(std::log(P / 2)) < std::abs(std::log(best / 2)))
            best = P;
    return best;
}

QList<double> ScreenPeriods(const TFormulaObject &formula)
{
    return allowed(formula, true);
}

QList<double> ScreenDurations(const TFormulaObject &formula)
{
    return allowed(formula, false);
}

Result Screen(const TFormulaObject &formula)
{
    Result r;
    try {
        const QList<double> periods = ScreenPeriods(formula);
        const QList<double> durations = ScreenDurations(formula);
        if (periods.isEmpty() || durations.isEmpty()) {
            r.reason = QStringLiteral("适用条件不含任何可检查的P、t");
            return r;
        }
        r.checkP = ReferencePeriod(periods);
        const double q = IntensityLSha(formula, r.checkP, 10);
        if (std::isfinite(q)) {
            r.q2y10 = q;
            r.q2y10Valid = true;
        }
        const bool rises = dependsOnP(formula);
        QList<QList<double>> grid; // [P][t]
        for (double P : periods) {
            QList<double> row;
            for (double t : durations) {
                const double v = IntensityLSha(formula, P, t);
                if (!std::isfinite(v) || v <= 0) {
                    r.reason = QStringLiteral("q(P=%1年, t=%2分钟) = %3，不是正数").arg(g(P), g(t), g(v));
                    return r;
                }
                row << v;
            }
            grid << row;
        }
        for (qsizetype i = 0; i < periods.size(); ++i) {
            for (qsizetype j = 1; j < durations.size(); ++j) {
                if (!(grid[i][j] < grid[i][j - 1])) {
                    r.reason = QStringLiteral("q不随降雨历时减小：P=%1年时 t=%2→%3分钟，q=%4→%5")
                                   .arg(g(periods[i]), g(durations[j - 1]), g(durations[j]), g(grid[i][j - 1]),
                                        g(grid[i][j]));
                    return r;
                }
            }
        }
        for (qsizetype i = 1; i < periods.size(); ++i) {
            for (qsizetype j = 0; j < durations.size(); ++j) {
                const bool ok = rises ? grid[i][j] > grid[i - 1][j] : grid[i][j] >= grid[i - 1][j];
                if (!ok) {
                    r.reason = QStringLiteral("q不随重现期增大：t=%1分钟时 P=%2→%3年，q=%4→%5")
                                   .arg(g(durations[j]), g(periods[i - 1]), g(periods[i]), g(grid[i - 1][j]),
                                        g(grid[i][j]));
                    return r;
                }
            }
        }
        if (!r.q2y10Valid || r.q2y10 < MinQ2y10 || r.q2y10 > MaxQ2y10) {
            r.reason = QStringLiteral("q(%1年, 10分钟) = %2 L/(s·ha)，不在%3～%4之间")
                           .arg(g(r.checkP), g(Numbers::roundDecimals(1, r.q2y10)), g(MinQ2y10), g(MaxQ2y10));
            return r;
        }
    } catch (const StormError &e) {
        r.reason = QStringLiteral("无法计算：") + e.message();
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace FormulaScreen
