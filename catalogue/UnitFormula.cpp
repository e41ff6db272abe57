// The expression evaluator.
//
// The text goes through two steps: a shunting-yard pass that turns it into a postfix token
// list (ToPostfix), and a stack machine that evaluates that list (EvalPostfix). The grammar is
// deliberately small and some of its rules are visible in the results and must be kept:
//   - only the space character is a blank, and it is skipped everywhere, inside numbers too;
//   - every character that is not a blank, an operator or a parenthesis is an operand
//     character, so "2P", "1,5" or "ln" become single operand tokens that fail later;
//   - a leading "+" or "-" gets a "0" in front; there is no other unary sign;
//   - every operator is left-associative (2^3^2 is 64);
//   - values written side by side multiply, as "*" written there would: a value (an operand
//     or a closed parenthesis) followed by "(" or by an operand, so 2(3), (2)(3), (2)3 and
//     2.(3) are 6, and 2^3(2) is 16 like 2^3*(2). Blanks still join operand characters
//     ("1 000" is 1000), so "2 3" is the one operand 23;
//   - a text without any value ("()", blanks) gives 0; the evaluation never ends with two
//     values left over, which could only be answered with a wrong number;
//   - "/" by zero gives 0.
//
// Operand tokens are converted to values while the postfix list is built, but an
// unrecognised operand only fails when the evaluation reaches it, so the first failure in
// postfix order wins, as it would when converting operands lazily.
//
// Arithmetic faults. Values are doubles; "^" and "g" are worked out in the x87 80-bit extended
// format (long double) and rounded to double, so that for example 10g1000 is exactly 3. Faults
// carry the classic texts of the x87 floating-point exceptions, with invalid operation,
// division by zero and overflow trapped and underflow ignored:
//   ln 0                                      -> "Floating point division by zero"
//   ln of a negative number                   -> "Invalid floating point operation"
//   log to base 1 (ln L = 0), ln R != 0       -> "Floating point division by zero"   (x/0)
//   1g1 (ln R = ln L = 0)                     -> "Invalid floating point operation"  (0/0)
//   negative base, non-integral exponent      -> "Invalid floating point operation"
//   0 to a negative integral power (1/0)      -> "Floating point division by zero"
//   any result beyond the double range        -> "Floating point overflow"
//   any NaN result                            -> "Invalid floating point operation"
//   results below the double range            -> 0 or a denormal, no fault (underflow masked)
// ln R is taken before ln L, so the fault of the argument is reported first (0g-1 is invalid,
// -1g0 division by zero). An integral power is decided on the true value: 0.5^-1e9 overflows
// and 2^-1e9 is 0, even where the extended intermediate of the squaring left the range.
// A number text too large for a double (1e400) is no number at all: "无法识别的数值!".
#include "catalogue/UnitFormula.h"

#include "common/StormError.h"
#include "common/Messages.h"

#include <QStringView>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace {

QString msgUnrecognised() { return QStringLiteral("无法识别的数值!"); }
QString msgUnbalanced() { return QStringLiteral("Unbalanced stack or queue operation"); }
QString msgZeroDivide() { return QStringLiteral("Floating point division by zero"); }
QString msgInvalidOp() { return QStringLiteral("Invalid floating point operation"); }
QString msgOverflow() { return QStringLiteral("Floating point overflow"); }

// Every failure after the empty-text check reaches the caller as "出错：" + its own text.
[[noreturn]] void fail(const QString &inner)
{
    throw StormError(Messages::errorText(inner));
}

constexpr char16_t Blank = u' ';

bool isOperator(char16_t c)
{
    return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'^' || c == u'g';
}

bool IsOperandChar(char16_t c)
{
    return c != Blank && c != u'(' && c != u')' && !isOperator(c);
}

int Priority(char16_t c)
{
    switch (c) {
    case u'+':
    case u'-':
        return 1;
    case u'*':
    case u'/':
        return 2;
    case u'^':
    case u'g':
        return 3;
    default:
        return 0;
    }
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// digits, optionally "." and digits (either side may be empty, not both), optionally
// "E"/"e" and at least one digit. No sign, no blanks, "." is the only separator.
bool IsNumber(std::u16string_view t)
{
    std::size_t i = 0;
    const std::size_t n = t.size();
    std::size_t mantissaDigits = 0;
    while (i < n && isDigit(t[i]))
        ++i, ++mantissaDigits;
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && isDigit(t[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        const std::size_t expStart = i;
        while (i < n && isDigit(t[i]))
            ++i;
        if (i == expStart)
            return false;
    }
    return i == n;
}

// Decides, for a number text that std::from_chars found out of range, whether it is too large
// (true) or too small (false). Out of range only happens hundreds of decades away from 1, so
// the sign of the rough decimal order is enough.
bool isTooLarge(std::string_view s)
{
    std::size_t i = 0;
    std::int64_t order = 0;
    bool seenNonZero = false;
    while (i < s.size() && s[i] != '.' && s[i] != 'e' && s[i] != 'E') {
        if (s[i] != '0')
            seenNonZero = true;
        if (seenNonZero)
            ++order;
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] != 'e' && s[i] != 'E') {
            if (seenNonZero)
                break;
            if (s[i] != '0')
                seenNonZero = true;
            else
                --order;
            ++i;
        }
        while (i < s.size() && s[i] != 'e' && s[i] != 'E')
            ++i;
    }
    if (i < s.size()) {
        std::int64_t exponent = 0;
        for (++i; i < s.size(); ++i)
            exponent = exponent > 1'000'000'000'000 ? exponent : exponent * 10 + (s[i] - '0');
        order += exponent;
    }
    return order > 0;
}

// The nearest double to a text that IsNumber accepted (C-locale rules, whatever the
// process locale is). False when the value is beyond the double range.
bool numberValue(std::u16string_view t, double &value)
{
    char small[64];
    std::string large;
    char *chars = small;
    if (t.size() > sizeof small) {
        large.resize(t.size());
        chars = large.data();
    }
    for (std::size_t i = 0; i < t.size(); ++i)
        chars[i] = static_cast<char>(t[i]); // IsNumber let through ASCII only
    const auto r = std::from_chars(chars, chars + t.size(), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        if (isTooLarge(std::string_view(chars, t.size())))
            return false;
        value = 0.0; // below the smallest denormal: the nearest double is 0
        return true;
    }
    return r.ec == std::errc() && r.ptr == chars + t.size();
}

enum class TokenKind : std::uint8_t { Operator, Value, Unknown };

struct Token {
    double value;
    char16_t op;
    TokenKind kind;
};

// The constants of one evaluation. A few are copied into a list once, since walking a hash
// visits every slot of its table and a lookup would build a QString key for each token.
struct Constants {
    explicit Constants(const QHash<QString, double> &table) : hash(table)
    {
        if (table.size() <= 16) {
            for (auto it = table.cbegin(); it != table.cend(); ++it)
                few.append({it.key(), it.value()});
            small = true;
        }
    }
    const QHash<QString, double> &hash;
    QVarLengthArray<std::pair<QString, double>, 16> few;
    bool small = false;
};

// ValueOf: a number, else a constant, else unrecognised (reported when it is evaluated).
Token ValueOf(std::u16string_view t, const Constants &constants)
{
    double v = 0.0;
    if (IsNumber(t))
        return numberValue(t, v) ? Token{v, 0, TokenKind::Value} : Token{0.0, 0, TokenKind::Unknown};
    const QStringView view(t.data(), static_cast<qsizetype>(t.size()));
    if (constants.small) {
        for (const auto &[name, value] : constants.few)
            if (name == view)
                return Token{value, 0, TokenKind::Value};
        return Token{0.0, 0, TokenKind::Unknown};
    }
    const auto it = constants.hash.constFind(view.toString());
    return it != constants.hash.cend() ? Token{*it, 0, TokenKind::Value} : Token{0.0, 0, TokenKind::Unknown};
}

double checked(long double v)
{
    const double d = static_cast<double>(v);
    if (std::isnan(d))
        fail(msgInvalidOp());
    if (std::isinf(d))
        fail(msgOverflow());
    return d;
}

long double lnOf(double x)
{
    if (x == 0.0)
        fail(msgZeroDivide());
    if (x < 0.0 || std::isnan(x))
        fail(msgInvalidOp());
    return std::log(static_cast<long double>(x));
}

// L to an integral power R, by squaring in extended precision: the same products as repeated
// multiplication, in logarithmic time, so 2^1e9 does not hang. Works on the double R directly,
// so any integral R (up to 1.8e308) is taken.
double integralPower(double L, double R)
{
    long double x = L;
    long double acc = 1.0L;
    double n = std::fabs(R);
    while (n > 0.0) {
        const double half = std::floor(n / 2.0);
        if (n - 2.0 * half != 0.0)
            acc *= x;
        n = half;
        if (n > 0.0) {
            x *= x;
            // 0, 1 and infinity square to themselves; the highest bit of n is still to come,
            // so the product takes x once more and nothing else changes it.
            if (x == 0.0L || x == 1.0L || std::isinf(x)) {
                acc *= x;
                break;
            }
        }
    }
    if (R >= 0.0)
        return checked(acc);
    if (L == 0.0)
        fail(msgZeroDivide()); // 1 / 0
    if (std::isinf(acc))
        return std::signbit(acc) ? -0.0 : 0.0; // the true value is far below the double range
    if (acc == 0.0L)
        fail(msgOverflow()); // the true value is far beyond the double range
    return checked(1.0L / acc);
}

double ApplyOperator(char16_t op, double L, double R)
{
    switch (op) {
    case u'+':
        return checked(L + R);
    case u'-':
        return checked(L - R);
    case u'*':
        return checked(L * R);
    case u'/':
        return R == 0.0 ? 0.0 : checked(L / R);
    case u'^':
        if (std::isfinite(R) && R == std::trunc(R))
            return integralPower(L, R);
        if (L == 0.0)
            return 0.0;
        if (L < 0.0)
            fail(msgInvalidOp());
        return checked(std::pow(static_cast<long double>(L), static_cast<long double>(R)));
    case u'g': {
        const long double lnR = lnOf(R);
        const long double lnL = lnOf(L);
        if (lnL == 0.0L)
            fail(lnR == 0.0L ? msgInvalidOp() : msgZeroDivide());
        return checked(lnR / lnL);
    }
    default:
        return 0.0;
    }
}

using TokenList = QVarLengthArray<Token, 64>;

template <typename T, qsizetype N>
T popLast(QVarLengthArray<T, N> &stack)
{
    const T top = stack.last();
    stack.removeLast();
    return top;
}

// Shunting-yard with this evaluator's own rules: an operator pops while the stack top has a
// priority not lower than its own, ")" without "(" is ignored, an unmatched "(" ends up
// in the token list (where it fails as an unrecognised operand), and a value that follows a
// value without an operator between them gets the "*" of their product.
void ToPostfix(std::u16string_view text, bool leadingZero, const Constants &constants, TokenList &tokens)
{
    QVarLengthArray<char16_t, 64> stack;
    std::u16string compact; // an operand with blanks inside, without them

    // The operand buffer is the span [opBegin, opEnd) of the text; blanks in it are skipped.
    std::size_t opBegin = 0;
    std::size_t opEnd = 0;
    bool opHasBlanks = false;
    auto flush = [&] {
        if (opBegin == opEnd)
            return;
        std::u16string_view operand = text.substr(opBegin, opEnd - opBegin);
        if (opHasBlanks) {
            compact.clear();
            for (char16_t c : operand)
                if (c != Blank)
                    compact.push_back(c);
            operand = compact;
        }
        tokens.append(ValueOf(operand, constants));
        opBegin = opEnd = 0;
        opHasBlanks = false;
    };
    auto emitOperator = [&](char16_t c) { tokens.append(Token{0.0, c, TokenKind::Operator}); };
    auto pushOperator = [&](char16_t c) {
        const int priority = Priority(c);
        while (!stack.isEmpty() && Priority(stack.last()) >= priority)
            emitOperator(popLast(stack));
        stack.append(c);
    };
    // True when the last thing read was a whole value: an operand, or a ")" closing one.
    bool valueEnded = false;

    if (leadingZero)
        tokens.append(Token{0.0, 0, TokenKind::Value}); // the "0" put in front of a leading sign

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == Blank)
            continue;
        if (IsOperandChar(c)) {
            if (opBegin == opEnd) {
                if (valueEnded)
                    pushOperator(u'*'); // (2)3
                opBegin = i;
            } else if (i != opEnd) {
                opHasBlanks = true;
            }
            opEnd = i + 1;
            continue;
        }
        if (opBegin != opEnd) {
            flush();
            valueEnded = true;
        }
        if (c == u'(') {
            if (valueEnded)
                pushOperator(u'*'); // 2(3), (2)(3)
            stack.append(c);
            valueEnded = false;
        } else if (c == u')') {
            // A closed parenthesis is a value when its inside ended with one.
            while (!stack.isEmpty()) {
                const char16_t top = popLast(stack);
                if (top == u'(')
                    break;
                emitOperator(top);
            }
        } else {
            pushOperator(c);
            valueEnded = false;
        }
    }
    flush();
    while (!stack.isEmpty()) {
        const char16_t top = popLast(stack);
        if (top == u'(')
            tokens.append(ValueOf(u"(", constants));
        else
            emitOperator(top);
    }
}

double EvalPostfix(const TokenList &tokens, const Constants &constants)
{
    if (tokens.size() == 1) {
        Token only = tokens.first();
        if (only.kind == TokenKind::Operator)
            only = ValueOf(std::u16string_view(&only.op, 1), constants);
        if (only.kind == TokenKind::Unknown)
            fail(msgUnrecognised());
        return only.value;
    }
    QVarLengthArray<double, 64> stack;
    double result = 0.0;
    for (const Token &t : tokens) {
        switch (t.kind) {
        case TokenKind::Value:
            stack.append(t.value);
            break;
        case TokenKind::Unknown:
            fail(msgUnrecognised());
        case TokenKind::Operator: {
            if (stack.size() < 2)
                fail(msgUnbalanced());
            const double R = popLast(stack);
            double &L = stack.last(); // replaced by the operator's value
            result = ApplyOperator(t.op, L, R);
            L = result;
            break;
        }
        }
    }
    // Every value is taken by an operator (side by side they multiply), so a value left over
    // means a reading this evaluator has no number for: refused, never a wrong value.
    if (stack.size() > 1)
        fail(msgUnrecognised());
    return result;
}

} // namespace

TFormula::TFormula()
{
    // Built once and shared: every evaluation creates an evaluator, and a copy of a shared
    // table costs a reference count, not two hash insertions.
    static const QHash<QString, double> constants = [] {
        QHash<QString, double> table;
        table.reserve(2);
        table.insert(QStringLiteral("\u220F"), 3.1415926);
        table.insert(QStringLiteral("e"), 2.71828);
        return table;
    }();
    ConstValue = constants;
}

double TFormula::Calc(const QString &AFormulaStr) const
{
    if (AFormulaStr.isEmpty())
        throw StormError(QStringLiteral("无效的表达式"));
    const std::u16string_view text(reinterpret_cast<const char16_t *>(AFormulaStr.utf16()),
                                   static_cast<std::size_t>(AFormulaStr.size()));
    const bool leadingZero = text.front() == u'+' || text.front() == u'-';
    TokenList tokens;
    if (text.size() + 1 > static_cast<std::size_t>(tokens.capacity()))
        tokens.reserve(static_cast<qsizetype>(text.size() / 2 + 2));
    const Constants constants(ConstValue);
    ToPostfix(text, leadingZero, constants, tokens);
    return EvalPostfix(tokens, constants);
}
