/*
 * Checks the number helpers in Numbers against data tables: text formatting, parsing, rounding,
 * and the two three-unit converters. Each _data function declares columns with addColumn and adds
 * named rows with newRow. QtTest then calls the matching test function once per row, and QFETCH
 * reads that row's columns by name and type. Formatted texts must match string for string. Rounded
 * doubles go through QCOMPARE. The converters write back through all three of their arguments and
 * are checked within qFuzzyCompare's tolerance.
 */
#include "common/Numbers.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void formatG_data();
    void formatG();
    void parseNumber_data();
    void parseNumber();
    void formatHash5_data();
    void formatHash5();
    void roundDecimals_data();
    void roundDecimals();
    void formatDecimals_data();
    void formatDecimals();
    void convertIntensity_data();
    void convertIntensity();
    void convertFlow_data();
    void convertFlow();
};

// The rows pin down the output format. Values keep 15 significant digits and drop trailing zeros.
// Plain notation runs from 1E-5 up to just below 1E15. Outside that range the value is written
// with "E", no plus sign and no leading exponent zeros.
void TestNumbers::formatG_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    // -0.0 equals 0.0 but carries a sign bit, and this row demands that no "-0" is written.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("integer") << 5.0 << "5";
    QTest::newRow("ten") << 10.0 << "10";
    QTest::newRow("fraction") << 0.65 << "0.65";
    QTest::newRow("negative") << -2.5 << "-2.5";
    // 0.1 + 0.2 is 0.30000000000000004 in double; cut to 15 significant digits it reads 0.3.
    QTest::newRow("15 digits") << 0.1 + 0.2 << "0.3";
    QTest::newRow("3.528") << 3.528 << "3.528";
    QTest::newRow("1e-5 fixed") << 0.00001 << "0.00001";
    // 0.00001 is the smallest value still written plainly; one decade lower the exponent form
    // starts.
    QTest::newRow("below 1e-5") << 0.000001 << "1E-6";
    QTest::newRow("below 1e-5 fraction") << 0.0000015 << "1.5E-6";
    // This value has exactly 15 digits and stays plain, while 1e15 on the next row needs 16 and
    // turns to the exponent form.
    QTest::newRow("large fixed") << 123456789012345.0 << "123456789012345";
    QTest::newRow("1e15") << 1e15 << "1E15";
    QTest::newRow("1.5e20") << 1.5e20 << "1.5E20";
    QTest::newRow("pi") << 3.14159265358979 << "3.14159265358979";
    QTest::newRow("third") << 1.0 / 3.0 << "0.333333333333333";
    // Rounded at the 15th significant digit, sixteen nines carry into the units place and read
    // "1".
    QTest::newRow("round up") << 0.9999999999999999 << "1";
    QTest::newRow("largest") << 1.7976931348623157e308 << "1.79769313486232E308";
    QTest::newRow("tiny negative") << -1.5e-300 << "-1.5E-300";
    QTest::newRow("subnormal") << 4.9406564584124654e-324 << "4.94065645841247E-324";
    // The 15 kept digits end in ...832, and the 16th digit, 1, rounds down, so 403.59409975083215
    // becomes 403.594099750832.
    QTest::newRow("16 digits of a result") << 403.59409975083215 << "403.594099750832";
}

void TestNumbers::formatG()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Numbers::formatG(value), text);
}

// Accepts only a complete decimal number with optional sign, point and exponent. Text that does
// not read as a finite double is refused.
void TestNumbers::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("int") << "25" << true << 25.0;
    QTest::newRow("point") << "2.5" << true << 2.5;
    QTest::newRow("lead point") << ".8" << true << 0.8;
    QTest::newRow("trail point") << "5." << true << 5.0;
    QTest::newRow("exp") << "1E-6" << true << 1e-6;
    QTest::newRow("neg") << "-3" << true << -3.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("dot") << "." << false << 0.0;
    // The comma is never taken as a decimal separator, whatever the locale.
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    // 1e309 lies beyond the largest finite double (about 1.8e308), so it is refused rather than
    // read as infinity.
    QTest::newRow("overflow") << "1e309" << false << 0.0;
    QTest::newRow("bare exp") << "1e" << false << 0.0;
    // No leading whitespace is skipped.
    QTest::newRow("blank") << " 1" << false << 0.0;
}

void TestNumbers::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // The starting value -1 differs from every expected value, so a success that never writes v
    // fails the compare. On failure rows v is not checked.
    double v = -1;
    QCOMPARE(Numbers::parseNumber(text, &v), ok);
    if (ok)
        QCOMPARE(v, value);
}

// The rows expect at most five decimals, trailing zeros and a bare point dropped, and never the
// exponent form.
void TestNumbers::formatHash5_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("2.5") << 2.5 << "2.5";
    // 3.000004 rounds to 3.00000, and with its zeros and point removed it reads "3".
    QTest::newRow("3.000004") << 3.000004 << "3";
    QTest::newRow("0.1234567") << 0.1234567 << "0.12346";
    QTest::newRow("-1.25") << -1.25 << "-1.25";
    QTest::newRow("0.61505") << 0.6150514997831991 << "0.61505";
    QTest::newRow("half up") << 0.000005 << "0.00001";
    QTest::newRow("tiny") << 0.000004 << "0";
    // The result rounds to zero and loses its minus sign.
    QTest::newRow("tiny negative") << -0.000004 << "0";
    // 9.999999 rounds to 10.00000, carrying into the integer part.
    QTest::newRow("carry") << 9.999999 << "10";
    QTest::newRow("large") << 1e20 << "100000000000000000000";
    QTest::newRow("integer") << 2011.0 << "2011";
}

void TestNumbers::formatHash5()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Numbers::formatHash5(value), text);
}

void TestNumbers::roundDecimals_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("3.5279 to 3") << 3 << 3.52794 << 3.528;
    QTest::newRow("half away") << 2 << 2.345 << 2.35;
    QTest::newRow("half away negative") << 2 << -2.345 << -2.35;
    // 1.005 and 2.675 are stored just below their halves, yet they are expected to round up.
    // roundDecimals therefore follows the decimal the literal spells, while formatDecimals writes
    // "1.00" for the same 1.005.
    QTest::newRow("1.005") << 2 << 1.005 << 1.01;
    QTest::newRow("noise") << 2 << 2.675 << 2.68;
    // 2.5 goes to 3, so halves round away from zero, not to even.
    QTest::newRow("zero decimals") << 0 << 2.5 << 3.0;
    QTest::newRow("small") << 3 << 0.0004 << 0.0;
    QTest::newRow("keeps") << 3 << 6.5 << 6.5;
}

void TestNumbers::roundDecimals()
{
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(Numbers::roundDecimals(decimals, value), rounded);
}

// Texts carry exactly the given number of decimals, padded with zeros, from the exact stored
// binary value rounded half away from zero.
void TestNumbers::formatDecimals_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.005 stored below") << 2 << 1.005 << "1.00";
    QTest::newRow("2.345") << 2 << 2.345 << "2.35";
    QTest::newRow("-2.345") << 2 << -2.345 << "-2.35";
    QTest::newRow("zero") << 2 << 0.0 << "0.00";
    // -0.001 rounds to zero and is written without a minus sign.
    QTest::newRow("tiny negative") << 2 << -0.001 << "0.00";
    QTest::newRow("three") << 3 << 0.74896 << "0.749";
    // With no decimals, 299.5 is an exact half and carries to "300".
    QTest::newRow("none") << 0 << 299.5 << "300";
    QTest::newRow("pad") << 2 << 52.9 << "52.90";
    // 0.125 is exact in binary, so it is a true half and goes up to "0.13".
    QTest::newRow("exact half") << 2 << 0.125 << "0.13";
    QTest::newRow("0.285 stored below") << 2 << 0.285 << "0.28";
    QTest::newRow("large") << 2 << 123456.789 << "123456.79";
    // Halves stored a little below themselves, which a scaling in double would round up
    // (1.045 * 100 is 104.5 exactly in double). The texts are those of the exact stored
    // values rounded half away from zero: 1.045 is stored as 1.04499999999999992894...,
    // 0.15 as 0.14999999999999999444..., 0.0045 as 0.00449999999999999965...
    QTest::newRow("1.045 stored below") << 2 << 1.045 << "1.04";
    QTest::newRow("-1.045 stored below") << 2 << -1.045 << "-1.04";
    QTest::newRow("0.245 stored below") << 2 << 0.245 << "0.24";
    QTest::newRow("0.075 stored below") << 2 << 0.075 << "0.07";
    QTest::newRow("0.15 one decimal") << 1 << 0.15 << "0.1";
    QTest::newRow("-0.35 one decimal") << 1 << -0.35 << "-0.3";
    QTest::newRow("10.45 one decimal") << 1 << 10.45 << "10.4";
    QTest::newRow("0.0045 three decimals") << 3 << 0.0045 << "0.004";
    QTest::newRow("0.0075 three decimals") << 3 << 0.0075 << "0.007";
}

void TestNumbers::formatDecimals()
{
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Numbers::formatDecimals(decimals, value), text);
}

// Any one nonzero input fills in the other two. The rows fix the ratios: mm/h is 60 times mm/min
// (1.2 gives 72), and q is 1000/6, about 166.67, times mm/min (1.2 gives 200).
void TestNumbers::convertIntensity_data()
{
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("mmMin");
    QTest::addColumn<double>("mmH");
    QTest::addColumn<double>("expQ");
    QTest::addColumn<double>("expMmMin");
    QTest::addColumn<double>("expMmH");
    QTest::newRow("from q") << 200.0 << 0.0 << 0.0 << 200.0 << 1.2 << 72.0;
    QTest::newRow("from mm/min") << 0.0 << 1.2 << 0.0 << 200.0 << 1.2 << 72.0;
    QTest::newRow("from mm/h") << 0.0 << 0.0 << 72.0 << 200.0 << 1.2 << 72.0;
    // With no nonzero input, all three stay zero.
    QTest::newRow("all zero") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestNumbers::convertIntensity()
{
    QFETCH(double, q);
    QFETCH(double, mmMin);
    QFETCH(double, mmH);
    Numbers::convertIntensity(q, mmMin, mmH);
    QFETCH(double, expQ);
    QFETCH(double, expMmMin);
    QFETCH(double, expMmH);
    // The 1 is added to both sides because qFuzzyCompare cannot compare against 0.0, and the
    // all-zero rows would fail. The tolerance then applies relative to 1 + value.
    QVERIFY(qFuzzyCompare(1 + q, 1 + expQ));
    QVERIFY(qFuzzyCompare(1 + mmMin, 1 + expMmMin));
    QVERIFY(qFuzzyCompare(1 + mmH, 1 + expMmH));
}

// 10 L/s is 0.01 m3/s and 36 m3/h. Likewise 0.05297 m3/s gives 52.97 L/s and 0.05297 × 3600 =
// 190.692 m3/h.
void TestNumbers::convertFlow_data()
{
    QTest::addColumn<double>("ls");
    QTest::addColumn<double>("m3s");
    QTest::addColumn<double>("m3h");
    QTest::addColumn<double>("expLs");
    QTest::addColumn<double>("expM3s");
    QTest::addColumn<double>("expM3h");
    QTest::newRow("from L/s") << 10.0 << 0.0 << 0.0 << 10.0 << 0.01 << 36.0;
    QTest::newRow("36 m3/h is 10 L/s") << 0.0 << 0.0 << 36.0 << 10.0 << 0.01 << 36.0;
    QTest::newRow("from m3/s") << 0.0 << 0.05297 << 0.0 << 52.97 << 0.05297 << 190.692;
    // When all three are nonzero, L/s is the source, and the 5 and 5 are overwritten with 0.01 and
    // 36.
    QTest::newRow("L/s wins") << 10.0 << 5.0 << 5.0 << 10.0 << 0.01 << 36.0;
    QTest::newRow("all zero") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestNumbers::convertFlow()
{
    QFETCH(double, ls);
    QFETCH(double, m3s);
    QFETCH(double, m3h);
    QFETCH(double, expLs);
    QFETCH(double, expM3s);
    QFETCH(double, expM3h);
    Numbers::convertFlow(ls, m3s, m3h);
    QVERIFY(qFuzzyCompare(1 + ls, 1 + expLs));
    QVERIFY(qFuzzyCompare(1 + m3s, 1 + expM3s));
    QVERIFY(qFuzzyCompare(1 + m3h, 1 + expM3h));
}

// Builds main without creating any application object, which these free functions do not need.
QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
