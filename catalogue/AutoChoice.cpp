#include "catalogue/AutoChoice.h"

#include "shell/Numbers.h"
#include "shell/StormError.h"

#include <QStringList>
#include <cmath>

namespace AutoChoice {

QString conversionError(const QString &text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

double toNumber(const QString &text)
{
    double v = 0;
    if (!Numbers::parseNumber(text.trimmed(), &v))
        throw StormError(conversionError(text));
    return v;
}

namespace {

enum class Op { None, Eq, Gt, Ge, Lt, Le };

// The first operator of the list "X=", "X>", "X≥", "X<", "X≤" that the term contains.
Op findOp(const QString &term, QChar letter)
{
    static const QChar ops[] = {u'=', u'>', u'\u2265', u'<', u'\u2264'};
    static const Op kinds[] = {Op::Eq, Op::Gt, Op::Ge, Op::Lt, Op::Le};
    for (int i = 0; i < 5; ++i) {
        const QChar pair[2] = {letter, ops[i]};
        if (term.contains(QStringView(pair, 2)))
            return kinds[i];
    }
    return Op::None;
}

bool test(Op op, double value, double number)
{
    switch (op) {
    case Op::Eq: return value == number;
    case Op::Gt: return value > number;
    case Op::Ge: return value >= number;
    case Op::Lt: return value < number;
    case Op::Le: return value <= number;
    case Op::None: break;
    }
    return false;
}

} // namespace

bool ConditionHolds(const QString &condition, double P, double t)
{
    if (condition.trimmed().isEmpty())
        return true;
    const QStringList terms = condition.split(QLatin1Char('|'));
    int held = 0;
    for (const QString &raw : terms) {
        const QString term = raw.trimmed().toUpper();
        const double number = toNumber(term.mid(2));
        const Op pOp = findOp(term, u'P');
        const Op tOp = findOp(term, u'T');
        if (pOp != Op::None && test(pOp, P, number))
            ++held;
        if (tOp != Op::None && test(tOp, t, number))
            ++held;
    }
    return held == terms.size();
}

double ConditionP(const QString &condition)
{
    return toNumber(condition.trimmed().mid(2));
}

QString InterpolateValue(const QString &lower, const QString &upper, double P1, double P2, double P)
{
    const long double lo = toNumber(lower);
    const long double up = toNumber(upper);
    if (P2 == P1)
        throw StormError(QStringLiteral("Floating point division by zero"));
    const long double v = lo + (up - lo) / (static_cast<long double>(P2) - P1) * (static_cast<long double>(P) - P1);
    return Numbers::formatHash5(static_cast<double>(v));
}

void InterpolateFormula(const TFormulaObject &lower, const TFormulaObject &upper, double P, TFormulaObject &work)
{
    const double P1 = ConditionP(lower.A_condition);
    const double P2 = ConditionP(upper.A_condition);
    TFormulaObject w;
    w.Formula_Type = lower.Formula_Type;
    w.a1 = InterpolateValue(lower.a1, upper.a1, P1, P2, P);
    w.c = lower.c;
    w.a1c = lower.a1c;
    w.b = InterpolateValue(lower.b, upper.b, P1, P2, P);
    w.n = InterpolateValue(lower.n, upper.n, P1, P2, P);
    w.A_source = lower.A_source;
    w.A_Area = lower.A_Area;
    w.A_title = QStringLiteral("P=%1").arg(Numbers::formatG(P));
    w.A_condition = w.A_title;
    work = w;
}

} // namespace AutoChoice
