#include "common/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Numbers {
namespace {

// A finite value as its 15 significant decimal digits: value = 0.D × 10^(exponent + 1)
// with D the digit string (no trailing zeros, at least one digit).
struct Digits15 {
    bool negative = false;
    std::string digits; // "0" for zero
    int exponent = 0;   // decimal exponent of the first digit
};

Digits15 toDigits15(double value)
{
    Digits15 d;
    if (value == 0.0) {
        d.digits = "0";
        return d;
    }
    char buf[64];
    // 15 significant digits, correctly rounded, as "d.dddddddddddddde±XX".
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 14);
    *res.ptr = '\0';
    const char *p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    char mant[32];
    int len = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.' && len < int(sizeof mant))
            mant[len++] = *p;
    d.exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    while (len > 1 && mant[len - 1] == '0')
        --len;
    d.digits.assign(mant, static_cast<std::size_t>(len));
    return d;
}

// Plain fixed text of the integer digit string `digits` scaled by 10^-fraction, with
// exactly `fraction` decimals (fraction >= 0).
std::string fixedText(const std::string &digits, int fraction)
{
    std::string s = digits;
    if (static_cast<int>(s.size()) <= fraction)
        s.insert(0, fraction - static_cast<int>(s.size()) + 1, '0');
    if (fraction > 0)
        s.insert(s.size() - fraction, 1, '.');
    return s;
}

// Rounds |value| (as its 15-digit text) half away from zero at `decimals` decimals and gives
// the integer digit string of value × 10^decimals (no sign), without leading zeros.
std::string roundedScaledDigits(const Digits15 &d, int decimals)
{
    if (d.digits == "0")
        return "0";
    // value = D × 10^(exponent - (len-1)); fraction digits of D:
    const int len = static_cast<int>(d.digits.size());
    const int fractionDigits = len - 1 - d.exponent;
    std::string scaled;
    if (fractionDigits <= decimals) {
        scaled = d.digits + std::string(decimals - fractionDigits, '0');
    } else {
        const int cut = fractionDigits - decimals; // digits dropped at the end
        std::string kept = cut < len ? d.digits.substr(0, len - cut) : std::string();
        const char firstDropped = cut <= len ? d.digits[len - cut] : '0';
        if (kept.empty())
            kept = "0";
        if (firstDropped >= '5') {
            int i = static_cast<int>(kept.size()) - 1;
            while (i >= 0) {
                if (kept[i] == '9') {
                    kept[i] = '0';
                    --i;
                } else {
                    ++kept[i];
                    break;
                }
            }
            if (i < 0)
                kept.insert(0, 1, '1');
        }
        scaled = kept;
    }
    const auto nz = scaled.find_first_not_of('0');
    return nz == std::string::npos ? std::string("0") : scaled.substr(nz);
}

} // namespace

QString formatG(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Digits15 d = toDigits15(value);
    if (d.digits == "0")
        return QStringLiteral("0");
    // At most a sign, 15 digits, a point, up to 20 zeros and an exponent: a fixed buffer.
    char out[64];
    int n = 0;
    const auto put = [&](const char *text, int count) {
        for (int i = 0; i < count; ++i)
            out[n++] = text[i];
    };
    const auto zeros = [&](int count) {
        for (int i = 0; i < count; ++i)
            out[n++] = '0';
    };
    const int len = static_cast<int>(d.digits.size());
    const char *digits = d.digits.data();
    if (d.negative)
        out[n++] = '-';
    if (d.exponent < -5 || d.exponent >= 15) {
        out[n++] = digits[0];
        if (len > 1) {
            out[n++] = '.';
            put(digits + 1, len - 1);
        }
        out[n++] = 'E';
        const auto res = std::to_chars(out + n, out + sizeof out, d.exponent);
        n = static_cast<int>(res.ptr - out);
    } else if (d.exponent < 0) {
        put("0.", 2);
        zeros(-d.exponent - 1);
        put(digits, len);
    } else {
        const int intDigits = d.exponent + 1;
        if (len <= intDigits) {
            put(digits, len);
            zeros(intDigits - len);
        } else {
            put(digits, intDigits);
            out[n++] = '.';
            put(digits + intDigits, len - intDigits);
        }
    }
    return QString::fromLatin1(out, n);
}

bool parseNumber(const QString &text, double *value)
{
    const QByteArray bytes = text.toLatin1();
    const char *s = bytes.constData();
    const char *p = s;
    if (*p == '+' || *p == '-')
        ++p;
    bool digitsSeen = false;
    while (*p >= '0' && *p <= '9') {
        ++p;
        digitsSeen = true;
    }
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            ++p;
            digitsSeen = true;
        }
    }
    if (!digitsSeen)
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!(*p >= '0' && *p <= '9'))
            return false;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    if (*p != '\0' || p - s != bytes.size())
        return false;
    const double v = std::strtod(s, nullptr);
    if (!std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

QString formatHash5(double value)
{
    if (!std::isfinite(value))
        return formatG(value);
    const Digits15 d = toDigits15(value);
    const std::string scaled = roundedScaledDigits(d, 5);
    if (scaled == "0")
        return QStringLiteral("0");
    std::string text = fixedText(scaled, 5);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    if (d.negative)
        text.insert(0, 1, '-');
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

double roundDecimals(int decimals, double value)
{
    if (!std::isfinite(value))
        return value;
    if (decimals < 0)
        decimals = 0;
    const Digits15 d = toDigits15(value);
    const std::string scaled = roundedScaledDigits(d, decimals);
    std::string text = fixedText(scaled, decimals);
    if (d.negative && scaled != "0")
        text.insert(0, 1, '-');
    return std::strtod(text.c_str(), nullptr);
}

QString formatDecimals(int decimals, double value)
{
    if (!std::isfinite(value))
        return formatG(value);
    if (decimals < 0)
        decimals = 0;
    // Rounded on the stored value: the value as its 15-digit text, read back, then cut as
    // Int(v / f + 0.5) (Int(v / f - 0.5) below zero) with f = 10^-d, all in extended
    // precision. A decimal half stored below itself rounds down (1.005 gives "1.00", 1.045
    // "1.04", 0.15 with one decimal "0.1"); one stored above it rounds up (2.345 gives
    // "2.35"). Scaling in double instead would round 1.045 * 100 to exactly 104.5 and
    // wrongly give "1.05".
    double x = 0;
    parseNumber(formatG(value), &x);
    long double power = 1.0L;
    for (int i = 0; i < decimals; ++i)
        power *= 10.0L;
    const long double f = 1.0L / power;
    const long double scaled = static_cast<long double>(x) / f;
    const long double cut = scaled >= 0 ? truncl(scaled + 0.5L) : truncl(scaled - 0.5L);
    if (!(fabsl(cut) < 1e300L))
        return formatG(value);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0Lf", fabsl(cut));
    std::string digits = buf;
    std::string text = digits == "0" ? std::string("0") : digits;
    text = fixedText(text, decimals);
    if (cut < 0)
        text.insert(0, 1, '-');
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void convertIntensity(double &qLSha, double &iMmMin, double &iMmH)
{
    if (qLSha != 0.0) {
        iMmMin = qLSha / 10000.0 * 60.0;
        iMmH = iMmMin * 60.0;
    } else if (iMmMin != 0.0) {
        qLSha = iMmMin / 60.0 * 10000.0;
        iMmH = iMmMin * 60.0;
    } else if (iMmH != 0.0) {
        qLSha = iMmH / 60.0 / 60.0 * 10000.0;
        iMmMin = iMmH / 60.0;
    }
}

void convertFlow(double &ls, double &m3s, double &m3h)
{
    if (ls != 0.0) {
        m3h = ls * 3600.0 / 1000.0;
        m3s = ls / 1000.0;
    } else if (m3h != 0.0) {
        ls = m3h * 1000.0 / 3600.0;
        m3s = m3h / 3600.0;
    } else if (m3s != 0.0) {
        ls = m3s * 1000.0;
        m3h = m3s * 3600.0;
    }
}

} // namespace Numbers
