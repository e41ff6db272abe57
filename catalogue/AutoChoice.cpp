/*
 * Reads the P-t condition texts of formulas, tests them against a calculation's return period P
 * and duration t, reports the terms that fail, and interpolates a formula between two published
 * return periods. parseCondition splits a condition on '|' into terms, each a number plus the
 * operator it uses for P and for T. ConditionHolds keeps those parses in a per-thread cache, while
 * UnmetConditionText and LongestKnownDuration parse each term on its own. InterpolateFormula reads
 * both P values through ConditionP and passes them to InterpolateValue for a1, b and n.
 */
#include "catalogue/AutoChoice.h"
#include "catalogue/DataStatus.h"

#include "common/Numbers.h"
#include "common/StormError.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace AutoChoice {

QString conversionError(const QString &text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

double toNumber(const QString &text)
{
    double v = 0;
    // The text is trimmed before it is parsed, so " 2.5 " reads as 2.5, but the error quotes the
    // text as it was given.
    if (!Numbers::parseNumber(text.trimmed(), &v))
        throw StormError(conversionError(text));
    return v;
}

namespace {

enum class Op { None, Eq, Gt, Ge, Lt, Le };

// The first operator of the list "X=", "X>", "X≥", "X<", "X≤" that the term contains.
Op findOp(const QString &term, QChar letter)
{
    // The operators are tried in this order and the first match wins, so "P≥2" yields Ge because
    // only "P≥" occurs in it.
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
    // None falls through to false, so an operator that was never found can never make a term hold.
    case Op::None: break;
    }
    return false;
}

} // namespace

namespace {

// A condition read once: its terms, or the conversion error of its first unreadable term.
struct ParsedCondition {
    struct Term {
        Op pOp = Op::None;
        Op tOp = Op::None;
        double number = 0;
    };
    bool always = false;
    QString error;
    QList<Term> terms;
};

ParsedCondition parseCondition(const QString &condition)
{
    ParsedCondition parsed;
    // A blank condition is marked always, and no terms are parsed.
    if (condition.trimmed().isEmpty()) {
        parsed.always = true;
        return parsed;
    }
    for (const QString &raw : condition.split(QLatin1Char('|'))) {
        const QString term = raw.trimmed().toUpper();
        double number = 0;
        // The number is everything after the first two characters, the letter and its operator:
        // "P≥2" reads "2".
        if (!Numbers::parseNumber(term.mid(2).trimmed(), &number)) {
            parsed.error = conversionError(term.mid(2));
            return parsed;
        }
        // Each term records the operator found for P and the one found for T; for "P=2", tOp stays
        // None.
        parsed.terms.append({findOp(term, u'P'), findOp(term, u'T'), number});
    }
    return parsed;
}

} // namespace

bool ConditionHolds(const QString &condition, double P, double t)
{
    // The automatic choice tests the same few conditions on every calculation; each text
    // is read once per thread.
    thread_local QHash<QString, ParsedCondition> known;
    auto it = known.constFind(condition);
    if (it == known.cend()) {
        // At 4096 distinct texts the whole cache is dropped rather than trimmed, which bounds
        // memory when many different conditions are tested.
        if (known.size() >= 4096)
            known.clear();
        it = known.insert(condition, parseCondition(condition));
    }
    const ParsedCondition &parsed = *it;
    if (parsed.always)
        return true;
    // The parse error is cached too, so it is thrown again on every call with the same text, not
    // only on the first.
    if (!parsed.error.isNull())
        throw StormError(parsed.error);
    // Every term must hold; a term holds for P or for t (a term naming both counts twice).
    qsizetype held = 0;
    for (const ParsedCondition::Term &term : parsed.terms) {
        if (term.pOp != Op::None && test(term.pOp, P, term.number))
            ++held;
        if (term.tOp != Op::None && test(term.tOp, t, term.number))
            ++held;
    }
    // held counts matches, not terms: "P≥2|T≤120" with P 5 and t 60 gives held 2, equal to the 2
    // terms, so true; with P 1, held is 1 and the result is false.
    return held == parsed.terms.size();
}

QString outOfRangePrefix()
{
    return QStringLiteral("超出公式适用范围：");
}

QString UnmetConditionText(const QString &condition, double P, double t, const QString &durationName)
{
    QStringList periodTerms;
    QStringList durationTerms;
    // Each term is parsed alone, so blank and unreadable terms are skipped instead of thrown. A
    // term is listed under P or under t according to which of its operators fails.
    for (const QString &raw : condition.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString term = raw.trimmed();
        if (term.isEmpty())
            continue;
        const ParsedCondition parsed = parseCondition(term);
        if (parsed.always || !parsed.error.isNull() || parsed.terms.size() != 1)
            continue;
        const ParsedCondition::Term &one = parsed.terms.first();
        if (one.pOp != Op::None && !test(one.pOp, P, one.number))
            periodTerms << term;
        if (one.tOp != Op::None && !test(one.tOp, t, one.number))
            durationTerms << term;
    }
    // Failing terms are joined with "、" inside each part, and the P and t parts are joined with
    // "；".
    QStringList parts;
    if (!periodTerms.isEmpty())
        parts << QStringLiteral("重现期P=%1年不满足%2").arg(Numbers::formatG(P), periodTerms.join(QStringLiteral("、")));
    if (!durationTerms.isEmpty())
        parts << QStringLiteral("%1=%2分钟不满足%3")
                     .arg(durationName, Numbers::formatG(t), durationTerms.join(QStringLiteral("、")));
    return parts.join(QStringLiteral("；"));
}

double LongestKnownDuration(const QString &condition)
{
    double longest = -1;
    for (const QString &raw : condition.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const ParsedCondition parsed = parseCondition(raw.trimmed());
        if (parsed.always || !parsed.error.isNull() || parsed.terms.size() != 1)
            continue;
        const ParsedCondition::Term &one = parsed.terms.first();
        // Only upper bounds and exact values count; "T≥5" says nothing about the longest duration.
        // "T≤120|T≤1440" gives 1440.
        if (one.tOp == Op::Le || one.tOp == Op::Lt || one.tOp == Op::Eq)
            longest = std::max(longest, one.number);
    }
    // When no term gives a usable bound, or only bounds of zero or less, longest stays at -1 and
    // the fallback of 180 applies.
    return longest > 0 ? longest : 180.0;
}

double ConditionP(const QString &condition)
{
    // Reads what follows the first two characters, so "P=10" gives 10; anything unreadable there
    // throws through toNumber.
    return toNumber(condition.trimmed().mid(2));
}

QString InterpolateValue(const QString &lower, const QString &upper, double P1, double P2, double P)
{
    const long double lo = toNumber(lower);
    const long double up = toNumber(upper);
    // Both texts are read before this check, so a bad number is reported before an equal pair of P
    // values.
    if (P2 == P1)
        throw StormError(QStringLiteral("Floating point division by zero"));
    // Lower 10, upper 14, P1 2, P2 5 and P 3 give 10 + 4/3 × 1 = 11.33333, written with at most
    // five decimals.
    const long double v = lo + (up - lo) / (static_cast<long double>(P2) - P1) * (static_cast<long double>(P) - P1);
    return Numbers::formatHash5(static_cast<double>(v));
}

void InterpolateFormula(const TFormulaObject &lower, const TFormulaObject &upper, double P, TFormulaObject &work)
{
    const double P1 = ConditionP(lower.A_condition);
    const double P2 = ConditionP(upper.A_condition);
    // The result is built in a fresh object and assigned only at the end, so work is left
    // unchanged when an interpolation throws.
    TFormulaObject w;
    w.Formula_Type = lower.Formula_Type;
    w.a1 = InterpolateValue(lower.a1, upper.a1, P1, P2, P);
    // Type, c, a1c, source and area come from the lower formula unchanged; only a1, b and n vary
    // with P.
    w.c = lower.c;
    w.a1c = lower.a1c;
    w.b = InterpolateValue(lower.b, upper.b, P1, P2, P);
    w.n = InterpolateValue(lower.n, upper.n, P1, P2, P);
    w.A_source = lower.A_source;
    w.A_Area = lower.A_Area;
    w.A_status = DataStatus::weaker(lower.A_status, upper.A_status);
    w.A_title = QStringLiteral("P=%1").arg(Numbers::formatG(P));
    w.A_condition = w.A_title;
    work = w;
}

double LookupRowP(double P)
{
    // trunc cuts toward zero, so P 2.9 reads row 2 and never rounds up to row 3.
    return std::trunc(P);
}

double LookupRowT(double t)
{
    return std::trunc(t);
}

QString LookupRowLines(double P, double t)
{
    using Numbers::formatG;
    const QString crlf = QStringLiteral("\r\n");
    const double rowP = LookupRowP(P);
    const double rowT = LookupRowT(t);
    QString lines = QStringLiteral("按P=%1年、t=%2分钟查表").arg(formatG(rowP), formatG(rowT)) + crlf;
    QStringList below;
    // A note is written only when a row lies below the value asked for; whole values of P and t
    // give just the first line.
    if (rowP < P)
        below << QStringLiteral("P=%1年低于所求P=%2年").arg(formatG(rowP), formatG(P));
    if (rowT < t)
        below << QStringLiteral("t=%1分钟低于所求t=%2分钟").arg(formatG(rowT), formatG(t));
    if (!below.isEmpty()) {
        lines += QStringLiteral("注意：表中没有所求的行，取其下的行（") + below.join(QStringLiteral("，"))
                 + QStringLiteral("），未作插值");
        // Only a lower P adds the warning about intensity; a row cut in t alone does not.
        if (rowP < P)
            lines += QStringLiteral("，所取暴雨强度低于P=%1年的值").arg(formatG(P));
        lines += QStringLiteral("。") + crlf;
    }
    return lines;
}

} // namespace AutoChoice
