/*
 * Covers GetInitials, ChineseNumeral, sortedUniqueNames, namesEqual and compareNames. The helpers
 * turn two-byte GBK codes into characters, so rows can name codes, and each code-based test first
 * checks that the code decodes to one character that encodes back to the same bytes. GetInitials
 * gives each GB 2312 Chinese character the capital of its reading. It copies characters that take
 * one byte and drops square brackets, two-byte symbols and characters with no GBK form. The name
 * tests check that case is ignored while full-width forms stay distinct.
 */
#include "catalogue/Initials.h"
#include "catalogue/NameSort.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

namespace {

// High byte first: 0xB0A1 becomes the lead byte 0xB0 followed by the trail byte 0xA1.
QByteArray codeBytes(int code)
{
    QByteArray bytes;
    bytes.append(char(code >> 8));
    bytes.append(char(code & 0xFF));
    return bytes;
}

// The character of one two-byte GBK code, so that the tests name codes, not glyphs.
QString gbkCharacter(int code)
{
    // No error check here; callers compare the result's size and its re-encoding to reject
    // substitutes.
    QStringDecoder decoder("GBK");
    return decoder.decode(codeBytes(code));
}

QByteArray gbkBytes(const QString &text)
{
    // No error check here either; callers compare the result with the expected bytes or size.
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

} // namespace

class TestInitials : public QObject {
    Q_OBJECT
private slots:
    void getInitials_data();
    void getInitials();
    void levelOneBoundaries_data();
    void levelOneBoundaries();
    void levelTwoCharacters_data();
    void levelTwoCharacters();
    void codesWithoutLetter_data();
    void codesWithoutLetter();
    void everyGb2312CharacterHasOneLetter();
    void typedKeyNarrowsNames_data();
    void typedKeyNarrowsNames();
    void chineseNumeral_data();
    void chineseNumeral();
    void sortedUniqueNames_data();
    void sortedUniqueNames();
    void namesEqual_data();
    void namesEqual();
};

// Each Chinese character in a name gives one capital. ASCII letters keep their case, and digits,
// blanks, dashes and parentheses are copied. ASCII square brackets are dropped. Two-byte symbols,
// GBK characters outside GB 2312 and characters with no GBK form add nothing. The exact name 重庆
// keys as CQ, while 重 elsewhere gives Z.
void TestInitials::getInitials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("chongqing whole name") << u"重庆"_qs << u"CQ"_qs;
    QTest::newRow("chongqing city") << u"重庆市"_qs << u"ZQS"_qs;
    // The leading blank makes the text differ from the whole name, so the special CQ reading does
    // not apply and the blank is copied.
    QTest::newRow("chongqing padded is not the whole name") << u" 重庆"_qs << u" ZQ"_qs;
    QTest::newRow("nanjing") << u"南京"_qs << u"NJ"_qs;
    QTest::newRow("beijing") << u"北京"_qs << u"BJ"_qs;
    QTest::newRow("brackets removed") << u"北京[市]"_qs << u"BJS"_qs;
    QTest::newRow("ascii brackets removed") << u"[a]b]"_qs << u"ab"_qs;
    QTest::newRow("parentheses kept") << u"启东(长历时)"_qs << u"QD(CLS)"_qs;
    QTest::newRow("latin and digits copied") << u"A1号b"_qs << u"A1Hb"_qs;
    QTest::newRow("typed lower case kept") << u"nj"_qs << u"nj"_qs;
    QTest::newRow("typed capitals") << u"NJ"_qs << u"NJ"_qs;
    QTest::newRow("blank and dash copied") << u"呼和浩特 -1"_qs << u"HHHT -1"_qs;
    QTest::newRow("shen") << u"参"_qs << u"S"_qs;
    QTest::newRow("level two in a name") << u"亳州"_qs << u"BZ"_qs;
    QTest::newRow("full-width parentheses add nothing") << u"启东（长历时）"_qs << u"QDCLS"_qs;
    QTest::newRow("middle dot adds nothing") << u"阿·勒"_qs << u"AL"_qs;
    QTest::newRow("gbk-only character adds nothing") << u"丂z"_qs << u"z"_qs;
    QTest::newRow("character outside gbk adds nothing") << u"a😀b"_qs << u"ab"_qs;
    // A character whose GBK form is a single byte is copied like ASCII.
    QTest::newRow("one-byte euro copied") << u"x€"_qs << u"x€"_qs;
}

void TestInitials::getInitials()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(GetInitials(name), key);
}

// The rows test both sides of every letter boundary. The table has no I, U or V, so the letter
// before J is H and the letter before W is T.
void TestInitials::levelOneBoundaries_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("letter");
    struct Start {
        int code;
        int before;
        const char *letter;
        const char *previous;
    };
    // Each letter's first code and the code just before it (the last of the previous letter).
    const Start starts[] = {
        {0xB0C5, 0xB0C4, "B", "A"}, {0xB2C1, 0xB2C0, "C", "B"}, {0xB4EE, 0xB4ED, "D", "C"},
        {0xB6EA, 0xB6E9, "E", "D"}, {0xB7A2, 0xB7A1, "F", "E"}, {0xB8C1, 0xB8C0, "G", "F"},
        {0xB9FE, 0xB9FD, "H", "G"}, {0xBBF7, 0xBBF6, "J", "H"}, {0xBFA6, 0xBFA5, "K", "J"},
        {0xC0AC, 0xC0AB, "L", "K"}, {0xC2E8, 0xC2E7, "M", "L"}, {0xC4C3, 0xC4C2, "N", "M"},
        {0xC5B6, 0xC5B5, "O", "N"}, {0xC5BE, 0xC5BD, "P", "O"}, {0xC6DA, 0xC6D9, "Q", "P"},
        {0xC8BB, 0xC8BA, "R", "Q"}, {0xC8F6, 0xC8F5, "S", "R"}, {0xCBFA, 0xCBF9, "T", "S"},
        {0xCDDA, 0xCDD9, "W", "T"}, {0xCEF4, 0xCEF3, "X", "W"}, {0xD1B9, 0xD1B8, "Y", "X"},
        {0xD4D1, 0xD4D0, "Z", "Y"},
    };
    QTest::newRow("first level-one code") << 0xB0A1 << u"A"_qs;
    for (const Start &s : starts) {
        // The row name is formatted with the code in hex, e.g. "B first B0C5".
        QTest::addRow("%s first %X", s.letter, s.code) << s.code << QString::fromLatin1(s.letter);
        QTest::addRow("%s last %X", s.previous, s.before) << s.before << QString::fromLatin1(s.previous);
    }
    QTest::newRow("last level-one code") << 0xD7F9 << u"Z"_qs;
    // One code inside the C range gives S, while the codes on either side still give C, so the
    // exception covers that single code only.
    QTest::newRow("shen exception") << 0xB2CE << u"S"_qs;
    QTest::newRow("before shen") << 0xB2CD << u"C"_qs;
    QTest::newRow("after shen") << 0xB2CF << u"C"_qs;
}

// Decoding must give exactly one character that encodes back to the same two bytes, so a
// replacement character cannot pass as a real one.
void TestInitials::levelOneBoundaries()
{
    QFETCH(int, code);
    QFETCH(QString, letter);
    const QString character = gbkCharacter(code);
    QCOMPARE(character.size(), 1);
    QCOMPARE(gbkBytes(character), codeBytes(code));
    QCOMPARE(GetInitials(character), letter);
}

// levelTwo says whether the character's lead byte lies in 0xD8..0xF7, as checked below. The last
// three rows are level-one characters kept as a control.
void TestInitials::levelTwoCharacters_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<bool>("levelTwo");
    QTest::addColumn<QString>("letter");
    QTest::newRow("亳") << u"亳"_qs << true << u"B"_qs;
    QTest::newRow("衢") << u"衢"_qs << true << u"Q"_qs;
    QTest::newRow("濮") << u"濮"_qs << true << u"P"_qs;
    QTest::newRow("漯") << u"漯"_qs << true << u"L"_qs;
    QTest::newRow("儋") << u"儋"_qs << true << u"D"_qs;
    QTest::newRow("泸") << u"泸"_qs << true << u"L"_qs;
    QTest::newRow("婺") << u"婺"_qs << true << u"W"_qs;
    QTest::newRow("歙") << u"歙"_qs << true << u"S"_qs;
    QTest::newRow("黟") << u"黟"_qs << true << u"Y"_qs;
    QTest::newRow("溧") << u"溧"_qs << true << u"L"_qs;
    QTest::newRow("睢") << u"睢"_qs << true << u"S"_qs;
    QTest::newRow("涿") << u"涿"_qs << true << u"Z"_qs;
    QTest::newRow("圳") << u"圳"_qs << true << u"Z"_qs;
    QTest::newRow("珲") << u"珲"_qs << true << u"H"_qs;
    QTest::newRow("first level-two code") << gbkCharacter(0xD8A1) << true << u"C"_qs;
    QTest::newRow("last level-two code") << gbkCharacter(0xF7FE) << true << u"Z"_qs;
    QTest::newRow("邯 is level one") << u"邯"_qs << false << u"H"_qs;
    QTest::newRow("郴 is level one") << u"郴"_qs << false << u"C"_qs;
    QTest::newRow("蓟 is level one") << u"蓟"_qs << false << u"J"_qs;
}

void TestInitials::levelTwoCharacters()
{
    QFETCH(QString, character);
    QFETCH(bool, levelTwo);
    QFETCH(QString, letter);
    const QByteArray bytes = gbkBytes(character);
    QCOMPARE(bytes.size(), 2);
    const uchar lead = uchar(bytes[0]);
    QCOMPARE(lead >= 0xD8 && lead <= 0xF7, levelTwo);
    QCOMPARE(GetInitials(character), letter);
}

// Codes that decode and re-encode cleanly but give no letter. They are GBK extension codes, with a
// lead byte below 0xA1 or a trail byte below 0xA1, the code just after the last level-one code
// 0xD7F9, and symbol, kana, Greek and user-defined rows.
void TestInitials::codesWithoutLetter_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("gbk-only, lead below 0xA1") << 0x8140;
    QTest::newRow("gbk-only, level-one lead, low trail") << 0xB140;
    QTest::newRow("gbk-only, level-two lead, low trail") << 0xD840;
    QTest::newRow("unassigned end of row 55") << 0xD7FA;
    QTest::newRow("symbol middle dot") << 0xA1A4;
    QTest::newRow("full-width parenthesis") << 0xA3A8;
    QTest::newRow("hiragana") << 0xA4A2;
    QTest::newRow("greek") << 0xA6C1;
    QTest::newRow("user-defined area") << 0xAAA1;
}

void TestInitials::codesWithoutLetter()
{
    QFETCH(int, code);
    const QString character = gbkCharacter(code);
    QCOMPARE(character.size(), 1);
    QCOMPARE(gbkBytes(character), codeBytes(code));
    QCOMPARE(GetInitials(character), QString());
    // The character must also add nothing between ASCII letters: "A" + it + "B" gives "AB".
    QCOMPARE(GetInitials(u"A"_qs + character + u"B"_qs), u"AB"_qs);
}

void TestInitials::everyGb2312CharacterHasOneLetter()
{
    // Rows 16 to 87 hold the 6763 Chinese characters; every one must give one capital
    // (level two has a reading for each character, so no blank turns up).
    int checked = 0;
    // 72 lead bytes (0xB0..0xF7) times 94 trail bytes (0xA1..0xFE) make 6768 codes. The skip below
    // drops 0xD7FA..0xD7FE, which leaves 6763.
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const int code = (lead << 8) | trail;
            if (code > 0xD7F9 && code < 0xD8A1)
                continue;
            const QString key = GetInitials(gbkCharacter(code));
            if (key.size() != 1 || key[0] < u'A' || key[0] > u'Z')
                QFAIL(qPrintable(QStringLiteral("code %1 gives \"%2\"").arg(code, 4, 16).arg(key)));
            ++checked;
        }
    }
    QCOMPARE(checked, 6763);
}

// The typed initials must begin the name's key. 重庆 alone keys as CQ while 重庆市 keys as ZQS, so "zq"
// matches only the longer name.
void TestInitials::typedKeyNarrowsNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("nj matches 南京") << u"nj"_qs << u"南京"_qs << true;
    QTest::newRow("nj misses 南通") << u"nj"_qs << u"南通"_qs << false;
    QTest::newRow("n matches 南通") << u"n"_qs << u"南通"_qs << true;
    QTest::newRow("南 matches 南通") << u"南"_qs << u"南通"_qs << true;
    QTest::newRow("南 misses 无锡") << u"南"_qs << u"无锡"_qs << false;
    QTest::newRow("cq matches 重庆") << u"cq"_qs << u"重庆"_qs << true;
    QTest::newRow("zq misses 重庆") << u"zq"_qs << u"重庆"_qs << false;
    QTest::newRow("zq matches 重庆市") << u"zq"_qs << u"重庆市"_qs << true;
    QTest::newRow("padded typing trimmed") << u" sz "_qs << u"苏州"_qs << true;
}

void TestInitials::typedKeyNarrowsNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    // The boxes key the typed text the same way as the names, in capitals.
    const QString typedKey = GetInitials(typed.trimmed().toUpper());
    QCOMPARE(GetInitials(name).startsWith(typedKey), matches);
}

// 1..99 come out as Chinese numerals, with 10..19 starting with 十 and no leading 一. 0, 100 and
// negative numbers come out as plain decimals.
void TestInitials::chineseNumeral_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("numeral");
    QTest::newRow("1") << 1 << u"一"_qs;
    QTest::newRow("2") << 2 << u"二"_qs;
    QTest::newRow("9") << 9 << u"九"_qs;
    QTest::newRow("10") << 10 << u"十"_qs;
    QTest::newRow("11") << 11 << u"十一"_qs;
    QTest::newRow("19") << 19 << u"十九"_qs;
    QTest::newRow("20") << 20 << u"二十"_qs;
    QTest::newRow("21") << 21 << u"二十一"_qs;
    QTest::newRow("30") << 30 << u"三十"_qs;
    QTest::newRow("55") << 55 << u"五十五"_qs;
    QTest::newRow("90") << 90 << u"九十"_qs;
    QTest::newRow("99") << 99 << u"九十九"_qs;
    QTest::newRow("0 as number") << 0 << u"0"_qs;
    QTest::newRow("100 as number") << 100 << u"100"_qs;
    QTest::newRow("negative as number") << -3 << u"-3"_qs;
}

void TestInitials::chineseNumeral()
{
    QFETCH(int, k);
    QFETCH(QString, numeral);
    QCOMPARE(ChineseNumeral(k), numeral);
}

// Chinese names sort by reading, so 重庆 sorts under C, between 北京 and 福建. Duplicates are dropped,
// with case variants keeping the first spelling. Order ignores case, but full-width forms count as
// different names.
void TestInitials::sortedUniqueNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    const QStringList provinces = {u"安徽"_qs, u"北京"_qs, u"重庆"_qs, u"福建"_qs,
                                   u"广东"_qs, u"江苏"_qs, u"上海"_qs, u"浙江"_qs};
    QTest::newRow("empty") << QStringList() << QStringList();
    QTest::newRow("pinyin order") << QStringList{u"浙江"_qs, u"上海"_qs, u"江苏"_qs, u"重庆"_qs,
                                                 u"广东"_qs, u"北京"_qs, u"福建"_qs, u"安徽"_qs}
                                  << provinces;
    QTest::newRow("doubles once") << QStringList{u"上海"_qs, u"北京"_qs, u"上海"_qs, u"北京"_qs, u"安徽"_qs}
                                  << QStringList{u"安徽"_qs, u"北京"_qs, u"上海"_qs};
    // The list is rebuilt without 广东 (index 4), which is then appended at the end; sorting must
    // put it back in place.
    QTest::newRow("user province sorted in") << (provinces.mid(0, 4) + provinces.mid(5) + QStringList{u"广东"_qs})
                                             << provinces;
    QTest::newRow("case-insensitive order") << QStringList{u"b"_qs, u"C"_qs, u"a"_qs}
                                            << QStringList{u"a"_qs, u"b"_qs, u"C"_qs};
    QTest::newRow("case doubles keep the first") << QStringList{u"Abc"_qs, u"abc"_qs, u"ABC"_qs}
                                                 << QStringList{u"Abc"_qs};
    // Full-width brackets make another name: both stay, side by side, half-width first.
    QTest::newRow("width keeps both") << QStringList{u"北碚区(嘉陵江以南)"_qs, u"北碚区（嘉陵江以北）"_qs,
                                                     u"北碚区(嘉陵江以北)"_qs}
                                      << QStringList{u"北碚区(嘉陵江以北)"_qs, u"北碚区（嘉陵江以北）"_qs,
                                                     u"北碚区(嘉陵江以南)"_qs};
    // ＡＢ and ａｂ are case variants of each other, so only the first, ＡＢ, stays. ab is a separate
    // name and sorts before it.
    QTest::newRow("full-width letters are not half-width")
        << QStringList{u"ＡＢ"_qs, u"ab"_qs, u"ａｂ"_qs} << QStringList{u"ab"_qs, u"ＡＢ"_qs};
}

void TestInitials::sortedUniqueNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    QCOMPARE(::sortedUniqueNames(names), sorted);
}

// Equality ignores case, including full-width letters, but not width, accents or length.
void TestInitials::namesEqual_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same chinese") << u"北京"_qs << u"北京"_qs << true;
    QTest::newRow("different chinese") << u"北京"_qs << u"南京"_qs << false;
    QTest::newRow("case only") << u"abc"_qs << u"ABC"_qs << true;
    QTest::newRow("accent differs") << u"a"_qs << u"á"_qs << false;
    QTest::newRow("longer") << u"重庆"_qs << u"重庆市"_qs << false;
    QTest::newRow("full-width bracket") << u"北碚区（嘉陵江以北）"_qs << u"北碚区(嘉陵江以北)"_qs << false;
    QTest::newRow("full-width letter") << u"Ａ区"_qs << u"A区"_qs << false;
    QTest::newRow("full-width case only") << u"Ａ区"_qs << u"ａ区"_qs << true;
}

void TestInitials::namesEqual()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(::namesEqual(a, b), equal);
    // compareNames must return 0 exactly for the pairs namesEqual accepts.
    QCOMPARE(compareNames(a, b) == 0, equal);
}

// Defines main() with a QCoreApplication. The .moc include compiles the meta-object code for the
// class declared in this file.
QTEST_GUILESS_MAIN(TestInitials)
#include "tst_initials.moc"
