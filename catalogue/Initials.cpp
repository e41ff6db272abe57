#include "catalogue/Initials.h"

#include <QStringEncoder>

#include <algorithm>
#include <iterator>

namespace {

// GB2312 orders its level-one characters (0xB0A1 to 0xD7F9) by pinyin, so the first
// letter of a character follows from the first code of each letter. There is no I,
// U or V among the initials.
struct LetterStart {
    quint16 code;
    char letter;
};
constexpr LetterStart kLevelOneStarts[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'},
    {0xB7A2, 'F'}, {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'},
    {0xC0AC, 'L'}, {0xC2E8, 'M'}, {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'},
    {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'}, {0xCBFA, 'T'}, {0xCDDA, 'W'},
    {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
constexpr quint16 kLevelOneFirst = 0xB0A1;
constexpr quint16 kLevelOneLast = 0xD7F9;
// 参 sits among the C readings (can) but is keyed by shen, as in place names.
constexpr quint16 kShenCode = 0xB2CE;

// Level two (lead bytes 0xD8 to 0xF7) is ordered by radical, so it needs a table:
// one row per lead byte, one letter per trail byte 0xA1..0xFE.
constexpr int kLevelTwoRows = 32;
constexpr int kCellsPerRow = 94;
constexpr uchar kLevelTwoFirstLead = 0xD8;
constexpr char kLevelTwo[kLevelTwoRows][kCellsPerRow + 1] = {
#include "catalogue/Gb2312Level2Initials.inc"
};
static_assert(sizeof(kLevelTwo) == kLevelTwoRows * (kCellsPerRow + 1));

constexpr uchar kTrailFirst = 0xA1;
constexpr uchar kTrailLast = 0xFE;

char levelOneLetter(quint16 code)
{
    if (code == kShenCode)
        return 'S';
    const auto next = std::upper_bound(std::begin(kLevelOneStarts), std::end(kLevelOneStarts), code,
                                       [](quint16 c, const LetterStart &s) { return c < s.code; });
    return std::prev(next)->letter;
}

// The letter of one two-byte GBK code, or 0 when the code adds nothing (symbols,
// GBK-only characters, unassigned and user-defined codes).
char twoByteLetter(uchar lead, uchar trail)
{
    if (trail < kTrailFirst || trail > kTrailLast)
        return 0;
    const quint16 code = quint16((lead << 8) | trail);
    if (code >= kLevelOneFirst && code <= kLevelOneLast)
        return levelOneLetter(code);
    if (lead >= kLevelTwoFirstLead && lead < kLevelTwoFirstLead + kLevelTwoRows)
        return kLevelTwo[lead - kLevelTwoFirstLead][trail - kTrailFirst];
    return 0;
}

inline bool isBracket(char16_t c)
{
    return c == u'[' || c == u']';
}

} // namespace

QString GetInitials(const QString &name)
{
    if (name == u"重庆")
        return QStringLiteral("CQ");

    QString key;
    key.reserve(name.size());

    // Typed keys are plain letters: no need to go through the code page for them.
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (QChar c : name) {
            if (!isBracket(c.unicode()))
                key.append(c);
        }
        return key;
    }

    // This runs for every name on every key typed into the province and city boxes,
    // so the converter is opened once per thread. A character that GBK cannot encode
    // comes out as a zero byte and adds nothing.
    thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::ConvertInvalidToNull);
    encoder.resetState();
    const QByteArray bytes = encoder.encode(name);

    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar b = p[i];
        if (b < 0x80) {
            if (b != 0 && !isBracket(b))
                key.append(QChar(b));
            ++i;
        } else if (b == 0x80) {
            key.append(QChar(0x20AC)); // the code page's one-byte euro sign
            ++i;
        } else if (b == 0xFF) {
            ++i; // never a lead byte
        } else {
            if (i + 1 >= n)
                break;
            if (const char letter = twoByteLetter(b, p[i + 1]))
                key.append(QLatin1Char(letter));
            i += 2;
        }
    }
    return key;
}

QString ChineseNumeral(int k)
{
    static constexpr char16_t kNumerals[] = u"一二三四五六七八九十";
    if (k < 1 || k > 99)
        return QString::number(k);
    if (k <= 10)
        return QString(QChar(kNumerals[k - 1]));
    const int tens = k / 10;
    const int ones = k % 10;
    QString text;
    if (tens > 1)
        text.append(QChar(kNumerals[tens - 1]));
    text.append(QChar(kNumerals[9]));
    if (ones != 0)
        text.append(QChar(kNumerals[ones - 1]));
    return text;
}
