// The P-t conditions of the automatic formula choice, and the interpolation between two
// published formulas.
#include "catalogue/AutoChoice.h"
#include "common/StormError.h"

#include <QtTest>

using namespace AutoChoice;

// Table-driven tests for the automatic formula choice's P-t conditions and for interpolating
// between two formulas. Each `_data` slot fills named columns, and the slot of the same name
// fetches them row by row. A condition holds when it is blank or when every `|`-separated term
// holds for the given P and t. A term with an unknown letter is false, not an error. A term whose
// number cannot be read throws `StormError`, and its message quotes the text after the
// one-character operator. `InterpolateValue` returns text, compared exactly.
class TestAutoChoice : public QObject {
    Q_OBJECT
private slots:
    void conditionHolds_data();
    void conditionHolds();
    void conditionErrors_data();
    void conditionErrors();
    void interpolateValue_data();
    void interpolateValue();
};

void TestAutoChoice::conditionHolds_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("t");
    QTest::addColumn<bool>("holds");
    QTest::newRow("empty") << "" << 3.0 << 10.0 << true;
    QTest::newRow("blanks") << "   " << 3.0 << 10.0 << true;
    QTest::newRow("P equal") << "P=10" << 10.0 << 5.0 << true;
    QTest::newRow("P equal, other P") << "P=10" << 10.5 << 5.0 << false;
    QTest::newRow("P at most, on the bound") << "P≤10" << 10.0 << 5.0 << true;
    QTest::newRow("P above") << "P>10" << 10.5 << 5.0 << true;
    QTest::newRow("P above, on the bound") << "P>10" << 10.0 << 5.0 << false;
    QTest::newRow("two terms hold") << "P≥2|T≤120" << 2.0 << 120.0 << true;
    QTest::newRow("second term fails") << "P≥2|T≤120" << 2.0 << 121.0 << false;
    QTest::newRow("first term fails") << "P≥2|T≤120" << 1.0 << 60.0 << false;
    // Blanks around terms and lower-case `p` and `t` are accepted.
    QTest::newRow("lower case") << " p<5 | t>1" << 4.0 << 2.0 << true;
    QTest::newRow("t less") << "T<30" << 4.0 << 29.9 << true;
    // A letter other than P or T gives false rather than an error.
    QTest::newRow("no operator") << "X=5" << 5.0 << 5.0 << false;
    // Evaluated again with other values: the reading of a text does not keep its answer.
    QTest::newRow("P≥2|T≤120 again") << "P≥2|T≤120" << 5.0 << 10.0 << true;
    QTest::newRow("P=10 again") << "P=10" << 3.0 << 5.0 << false;
}

void TestAutoChoice::conditionHolds()
{
    QFETCH(QString, condition);
    QFETCH(double, P);
    QFETCH(double, t);
    QFETCH(bool, holds);
    QCOMPARE(ConditionHolds(condition, P, t), holds);
    // The second call with the same arguments must give the same answer as the first.
    QCOMPARE(ConditionHolds(condition, P, t), holds);
}

void TestAutoChoice::conditionErrors_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "P≥|T≤120" << "'' is not a valid floating point value";
    // The quoted text comes back upper-cased: "ten" is reported as 'TEN'.
    QTest::newRow("letters") << "P=ten" << "'TEN' is not a valid floating point value";
    QTest::newRow("second term") << "P≥2|T≤1 2" << "'1 2' is not a valid floating point value";
    QTest::newRow("empty term") << "P≥2|" << "'' is not a valid floating point value";
    // Only one character is taken as the operator, so in ">=1" the number read is "=1".
    QTest::newRow("two-character operator") << "p<5 | t>=1" << "'=1' is not a valid floating point value";
}

void TestAutoChoice::conditionErrors()
{
    QFETCH(QString, condition);
    QFETCH(QString, message);
    // The same message every time, whatever P and t are.
    for (double P : {1.0, 5.0, 100.0}) {
        try {
            ConditionHolds(condition, P, 10);
            QFAIL("no error");
        } catch (const StormError &e) {
            QCOMPARE(e.message(), message);
        }
    }
}

void TestAutoChoice::interpolateValue_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<double>("P1");
    QTest::addColumn<double>("P2");
    QTest::addColumn<double>("P");
    QTest::addColumn<QString>("value");
    // Straight-line interpolation on P: 1000 + (1300 − 1000) × (3 − 2) / (5 − 2) = 1100.
    QTest::newRow("between") << "1000" << "1300" << 2.0 << 5.0 << 3.0 << "1100";
    // P beyond P2 extrapolates: 1000 + 300 × (8 − 2) / 3 = 1600.
    QTest::newRow("beyond") << "1000" << "1300" << 2.0 << 5.0 << 8.0 << "1600";
    // P below P1 also extrapolates: 0.7 + 0.1 × (1 − 2) / 3 = 0.666…, written here as "0.66667".
    QTest::newRow("below") << "0.7" << "0.8" << 2.0 << 5.0 << 1.0 << "0.66667";
}

void TestAutoChoice::interpolateValue()
{
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(double, P1);
    QFETCH(double, P2);
    QFETCH(double, P);
    QFETCH(QString, value);
    QCOMPARE(InterpolateValue(lower, upper, P1, P2, P), value);
}

QTEST_GUILESS_MAIN(TestAutoChoice)
#include "tst_autochoice.moc"
