#include "catalogue/FormulaText.h"

#include "common/CpuState.h"

#include "catalogue/UnitFormula.h"
#include "common/Numbers.h"

#include <cmath>
#include <cstring>

namespace FormulaText {

namespace {

bool isDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

bool isOperatorOrParen(QChar ch)
{
    switch (ch.unicode()) {
    case u'+': case u'-': case u'*': case u'/': case u'^': case u'g': case u'(': case u')':
        return true;
    default:
        return false;
    }
}

// The last non-blank character of the text, or a null QChar.
QChar lastNonBlank(const QString &text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) != QLatin1Char(' '))
            return text.at(i);
    }
    return {};
}

// The next non-blank character from position i on, or a null QChar.
QChar nextNonBlank(const QString &text, qsizetype i)
{
    for (; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char(' '))
            return text.at(i);
    }
    return {};
}

// True when a value ends just before: an operand character (a digit, ".", a letter other
// than the "g" operator, a constant) or a closing parenthesis.
bool endsValue(QChar ch)
{
    return !ch.isNull() && (ch == QLatin1Char(')') || !isOperatorOrParen(ch));
}

// True when a value starts here: an operand character or an opening parenthesis.
bool startsValue(QChar ch)
{
    return !ch.isNull() && (ch == QLatin1Char('(') || !isOperatorOrParen(ch));
}

// True when the last non-blank character of the text is a digit.
bool endsInDigit(const QString &text)
{
    const QChar ch = lastNonBlank(text);
    return !ch.isNull() && isDigit(ch);
}

// Quantity text from the type bits: i wins over q when both are set.
QString quantityText(int type)
{
    if (type & FormulaTypeBits::QuantityI)
        return QStringLiteral("i=");
    if (type & FormulaTypeBits::QuantityQ)
        return QStringLiteral("q=");
    return {};
}

QString logText(int type)
{
    if (type & FormulaTypeBits::LogLg)
        return QStringLiteral("lg");
    if (type & FormulaTypeBits::LogLn)
        return QStringLiteral("ln");
    return {};
}

QString unitText(int type)
{
    switch (FormulaTypeBits::unitOf(type)) {
    case FormulaTypeBits::Unit::MmH:
        return QStringLiteral("(mm/h)");
    case FormulaTypeBits::Unit::MmMin:
        return QStringLiteral("(mm/min)");
    case FormulaTypeBits::Unit::LSha:
        return QStringLiteral("(L/s.ha)");
    case FormulaTypeBits::Unit::None:
        break;
    }
    return {};
}

// Style one lets b carry its own sign; an unsigned b is added.
QString signedB(const QString &b)
{
    if (b.startsWith(QLatin1Char('+')) || b.startsWith(QLatin1Char('-')))
        return b;
    return QLatin1Char('+') + b;
}

// The patterns are joined piece by piece: QString::arg would reinterpret a "%1" that a
// parameter text might contain.
QString join(std::initializer_list<QString> parts)
{
    QString s;
    for (const QString &p : parts)
        s += p;
    return s;
}

Captions buildFormulaTextUncached(TFormulaObject &formula);

} // namespace

QString numberText(double value)
{
    // A calculation writes the same P and t again and again (the expression, the range
    // variables, and every calculation of a sweep or a key release): the last few texts are
    // kept per thread, by the value's exact bits.
    struct Slot {
        quint64 bits = 0;
        bool used = false;
        QString text;
    };
    thread_local Slot kept[4];
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Slot &slot = kept[(bits ^ (bits >> 29) ^ (bits >> 52)) & 3];
    if (!slot.used || slot.bits != bits) {
        slot.text = Numbers::formatG(value);
        // The evaluator reads plain decimals only: a value that "%g" writes with an
        // exponent (below 0.00001, from 1E15 up) is written with the same 15 significant
        // digits in full instead, the decimal point moved by the exponent.
        const qsizetype e = slot.text.indexOf(QLatin1Char('E'));
        if (e > 0 && std::isfinite(value)) {
            QString mantissa = slot.text.left(e);
            const int exponent = slot.text.mid(e + 1).toInt();
            const bool negative = mantissa.startsWith(QLatin1Char('-'));
            if (negative)
                mantissa.remove(0, 1);
            const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
            const QString digits = QString(mantissa).remove(QLatin1Char('.'));
            const qsizetype at = (point < 0 ? mantissa.size() : point) + exponent; // digits before the point
            QString plain;
            if (at <= 0)
                plain = QStringLiteral("0.") + QString(-at, QLatin1Char('0')) + digits;
            else if (at >= digits.size())
                plain = digits + QString(at - digits.size(), QLatin1Char('0'));
            else
                plain = digits.left(at) + QLatin1Char('.') + digits.mid(at);
            slot.text = negative ? QLatin1Char('-') + plain : plain;
        }
        slot.bits = bits;
        slot.used = true;
    }
    return slot.text;
}

namespace {

// The parameter text for the evaluator, in capitals: every "LN" becomes "eg" and every
// "LG" "10g" (the evaluator has no functions: logarithms are its "g" operator with base
// e or 10), with a "*" before it when a factor stands there; then every P and every T
// becomes its number, again with a "*" after a factor, and a "*" goes between a number and
// a "(" that follows it. One pass
// does what the replacements in that order do: the two patterns cannot overlap, and neither
// the replacements nor the number texts hold a letter that a later replacement looks for.
QString paramText(const QString &parameter, const QString &pText, const QString &tText)
{
    const QString upper = parameter.toUpper();
    QString text;
    text.reserve(upper.size() + 16);
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const char16_t ch = upper.at(i).unicode();
        if (ch == u'L' && i + 1 < upper.size() && (upper.at(i + 1) == u'N' || upper.at(i + 1) == u'G')) {
            // The "*" is the product with a factor written before the logarithm (0.05LGP);
            // with none before it ("(1+LGP)", "LGP") a "*" would leave the product without
            // its left operand.
            if (endsValue(lastNonBlank(text)))
                text += QLatin1Char('*');
            text += upper.at(i + 1) == u'N' ? QLatin1String("eg") : QLatin1String("10g");
            ++i;
        } else if (ch == u'P' || ch == u'T') {
            // "0.05P" is a product: without the "*" the digits would run together (0.052).
            if (endsValue(lastNonBlank(text)))
                text += QLatin1Char('*');
            text += ch == u'P' ? pText : tText;
        } else {
            // A number straight before "(" is a product ("2(1+LGP)", "P(1+T)" once P is
            // in); the "*" is written out, as the other products of this text are.
            if (ch == u'(' && endsInDigit(text))
                text += QLatin1Char('*');
            text += upper.at(i);
        }
    }
    return text;
}

QString evalParamText(const QString &parameter, const QString &pText, const QString &tText, QString *book)
{
    const double value = TFormula().Calc(paramText(parameter, pText, tText));
    const QString result = Numbers::formatHash5(value);
    if (book)
        *book += result + QStringLiteral("\r\n");
    return result;
}

} // namespace

QString EvalParamExpression(const QString &parameter, double P, double t, QString *book)
{
    return evalParamText(parameter, numberText(P), numberText(t), book);
}

bool rangeVariablesApply(const TFormulaObject &formula)
{
    const QChar open = QLatin1Char('(');
    return formula.a1.contains(open) && formula.b.contains(open) && formula.n.contains(open)
           && formula.a1 != QLatin1String("@");
}

bool EvalRangeVariables(const TFormulaObject &current, TFormulaObject &work, double P, double t, QString &book)
{
    if (!rangeVariablesApply(current))
        return false;

    // The city's record stays as loaded; only the scratch record gets the values.
    work.Formula_Type = current.Formula_Type;
    work.a1 = current.a1;
    work.c = current.c;
    work.a1c = current.a1c;
    work.b = current.b;
    work.n = current.n;
    work.A_title = current.A_title;
    work.A_source = current.A_source;
    work.A_Area = current.A_Area;
    work.A_condition = current.A_condition;
    work.A_status = current.A_status;

    book += QStringLiteral("区间变量计算：\r\n");

    struct Param {
        QString *field;
        QString label;
        bool skipZero;
    };
    const Param params[] = {
        {&work.a1, QStringLiteral("      167A = "), false},
        {&work.c, QStringLiteral("      c = "), true},
        {&work.a1c, QStringLiteral("      Ac = "), false},
        {&work.b, QStringLiteral("      b = "), false},
        {&work.n, QStringLiteral("      n = "), false},
    };
    const QString pText = numberText(P);
    const QString tText = numberText(t);
    for (const Param &p : params) {
        const QString trimmed = p.field->trimmed();
        // A c of "0" means the formula has no P term; it is neither shown nor evaluated.
        if (trimmed.isEmpty() || (p.skipZero && trimmed == QLatin1String("0")))
            continue;
        book += p.label + *p.field + QStringLiteral(" = ");
        *p.field = evalParamText(*p.field, pText, tText, &book);
    }
    return true;
}

namespace {

// lg*P, lg(*P, ln*P and ln(*P (any case) become (10gP), 10g(P, (egP) and eg(P. A written
// form puts a factor straight against the logarithm ("0.8lnP", "100LGP", "lgP(t+1)"), and
// the product gets its "*" on either side, so the expression says in writing what it
// computes (the evaluator would also multiply 0.8(egP), values side by side).
QString rewriteLogarithms(const QString &text)
{
    struct Pattern {
        QLatin1String from;
        QLatin1String to;
        bool closed; // the replacement is a whole value, so a factor may follow it
    };
    static const Pattern patterns[] = {
        {QLatin1String("lg*P"), QLatin1String("(10gP)"), true},
        {QLatin1String("lg(*P"), QLatin1String("10g(P"), false},
        {QLatin1String("ln*P"), QLatin1String("(egP)"), true},
        {QLatin1String("ln(*P"), QLatin1String("eg(P"), false},
    };
    QString out;
    out.reserve(text.size() + 8);
    qsizetype i = 0;
    while (i < text.size()) {
        const Pattern *found = nullptr;
        if (text.at(i) == QLatin1Char('l') || text.at(i) == QLatin1Char('L')) {
            for (const Pattern &p : patterns) {
                if (QStringView(text).mid(i, p.from.size()).compare(p.from, Qt::CaseInsensitive) == 0) {
                    found = &p;
                    break;
                }
            }
        }
        if (!found) {
            out += text.at(i++);
            continue;
        }
        if (endsValue(lastNonBlank(out)))
            out += QLatin1Char('*');
        out += found->to;
        i += found->from.size();
        if (found->closed && startsValue(nextNonBlank(text, i)))
            out += QLatin1Char('*');
    }
    return out;
}

} // namespace

QString rewriteExpression(const QString &expression)
{
    // The implicit products of the written form get an explicit "*" (the evaluator would
    // multiply 2(3) too, but a stored expression says in writing what it computes; a
    // bracket after a bracket or after "2." is left to the evaluator).
    QString out;
    out.reserve(expression.size() + 8);
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar ch = expression.at(i);
        // The evaluator skips blanks, so "2 (3)" is the same juxtaposition as "2(3)".
        if (ch == QLatin1Char('(') && endsInDigit(out))
            out += QLatin1Char('*');
        // "2t" is a product too; once t is put in, the digits would run together (210).
        if ((ch == QLatin1Char('t') || ch == QLatin1Char('T')) && endsValue(lastNonBlank(out)))
            out += QLatin1Char('*');
        out += ch;
    }

    // "0.811P" is a product too. The letter keeps its case so the text still reads "P".
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out.at(i) == QLatin1Char('p') || out.at(i) == QLatin1Char('P'))
            out.insert(i, QLatin1Char('*'));
    }

    // Logarithms become the evaluator's "g" operator: 10gP, or egP with its constant e.
    // Every pattern begins with "l".
    if (!out.contains(QLatin1Char('l'), Qt::CaseInsensitive))
        return out;
    return rewriteLogarithms(out);
}

Captions BuildFormulaText(TFormulaObject &formula)
{
    // The texts depend on the type and the five parameters only. The calculation runs on
    // every key release with the same formula, so the last result is kept per thread.
    struct Last {
        bool valid = false;
        int type = 0;
        QString a1, c, a1c, b, n;
        Captions captions;
        QString display, expression;
    };
    thread_local Last last;
    if (last.valid && last.type == formula.Formula_Type && last.a1 == formula.a1 && last.c == formula.c
        && last.a1c == formula.a1c && last.b == formula.b && last.n == formula.n) {
        formula.A_显示公式 = last.display;
        formula.A_计算公式 = last.expression;
        return last.captions;
    }
    const Captions built = buildFormulaTextUncached(formula);
    last = Last{true, formula.Formula_Type, formula.a1, formula.c, formula.a1c, formula.b, formula.n,
                built, formula.A_显示公式, formula.A_计算公式};
    return built;
}

namespace {
Captions buildFormulaTextUncached(TFormulaObject &formula)
{
    const int type = formula.Formula_Type;
    const QString L = logText(type);
    const QString P = QStringLiteral("P");
    const QString &a1 = formula.a1;
    const QString &c = formula.c;
    const QString &a1c = formula.a1c;
    const QString &b = formula.b;
    const QString &n = formula.n;

    Captions cap;
    cap.quantity = quantityText(type);
    QString display = cap.quantity;
    QString expression;

    if (a1.trimmed() == QLatin1String("@")) {
        // Quotient: c and a1c hold whole expressions; an a1c of 1 means c alone.
        cap.numerator = c;
        cap.denominator = a1c;
        if (a1c.trimmed() != QLatin1String("1")) {
            display += join({c, QStringLiteral("/"), a1c});
            expression += join({QStringLiteral("("), c, QStringLiteral(")/("), a1c, QStringLiteral(")")});
        } else {
            display += c;
            expression += join({QStringLiteral("("), c, QStringLiteral(")")});
        }
    } else if (type & FormulaTypeBits::StyleTwo) {
        cap.denominator = join({QStringLiteral("(t+"), b, QStringLiteral(")")});
        cap.exponent = n;
        if (a1c.trimmed() != QLatin1String("0")) {
            cap.numerator = join({a1, QStringLiteral("+"), a1c, L, P});
            display += join({QStringLiteral("("), a1, QStringLiteral("+"), a1c, L, QStringLiteral("P)/(t+"), b,
                             QStringLiteral(")^"), n});
            expression += join({QStringLiteral("("), a1, QStringLiteral("+"), a1c, QStringLiteral("*"), L,
                                QStringLiteral("P)/(t+"), b, QStringLiteral(")^("), n, QStringLiteral(")")});
        } else {
            cap.numerator = a1;
            display += join({QStringLiteral("("), a1, QStringLiteral(")/(t+"), b, QStringLiteral(")^"), n});
            expression += join({QStringLiteral("("), a1, QStringLiteral(")/(t+"), b, QStringLiteral(")^("), n,
                                QStringLiteral(")")});
        }
    } else if (type & FormulaTypeBits::StyleOne) {
        const QString s = signedB(b);
        cap.denominator = join({QStringLiteral("(t"), s, QStringLiteral(")")});
        cap.exponent = n;
        if (c.trimmed() != QLatin1String("0")) {
            cap.numerator = join({a1, QStringLiteral("(1+"), c, L, QStringLiteral("P)")});
            display += join({a1, QStringLiteral("(1+"), c, L, QStringLiteral("P)/(t"), s, QStringLiteral(")^"), n});
            expression += join({a1, QStringLiteral("*(1+"), c, QStringLiteral("*"), L, QStringLiteral("P)/(t"), s,
                                QStringLiteral(")^("), n, QStringLiteral(")")});
        } else {
            cap.numerator = a1;
            display += join({a1, QStringLiteral("/(t"), s, QStringLiteral(")^"), n});
            expression += join({a1, QStringLiteral("/(t"), s, QStringLiteral(")^("), n, QStringLiteral(")")});
        }
    }

    cap.unit = unitText(type);
    display += QLatin1Char(' ') + cap.unit;

    formula.A_显示公式 = display;
    formula.A_计算公式 = rewriteExpression(expression);
    return cap;
}
} // namespace

int bottom1Width(int topWidth, int widthD, int widthX)
{
    // C++ integer division truncates toward zero, as the layout wants.
    return (topWidth - (widthD + widthX)) / 2 + widthD;
}

QString SubstitutePt(const QString &expression, double P, double t)
{
    // One pass does what replacing every t and then every p does: a number text holds
    // neither letter ("inf" and "nan" included), so the second replacement never sees the
    // first one's insertions.
    const QString tText = numberText(t);
    const QString pText = numberText(P);
    QString text;
    text.reserve(expression.size() + 2 * qMax(tText.size(), pText.size()));
    const QChar *begin = expression.constData();
    const QChar *end = begin + expression.size();
    const QChar *run = begin;
    for (const QChar *it = begin; it != end; ++it) {
        const char16_t ch = it->unicode();
        const QString *with = (ch == u't' || ch == u'T') ? &tText : (ch == u'p' || ch == u'P') ? &pText : nullptr;
        if (!with)
            continue;
        text.append(run, it - run);
        text.append(*with);
        run = it + 1;
    }
    text.append(run, end - run);
    return text;
}

double Evaluate(const TFormulaObject &formula, double P, double t)
{
    CpuState::clearUpperVectorState();
    return TFormula().Calc(SubstitutePt(formula.A_计算公式, P, t));
}

} // namespace FormulaText
