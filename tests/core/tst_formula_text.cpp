/*
 * Tests the FormulaText functions that turn a formula record's type bits and parameter texts into
 * a display text and an evaluator text, along with the steps around them. EvalParamExpression
 * evaluates one parameter text with P and t. EvalRangeVariables evaluates a record's parameters
 * into a scratch record and a book of lines, with the same error messages. BuildFormulaText then
 * fills A_显示公式 and A_计算公式 and returns Captions, and Evaluate, or SubstitutePt followed by
 * TFormula::Calc, gives the value; every test that calls Evaluate builds the record first. The
 * helpers rewriteExpression, numberText and bottom1Width are checked alone, and the formula and
 * intensity commands are run through runCli, with failures expected as StormError carrying exact
 * messages.
 */
#include "catalogue/FormulaText.h"
#include "catalogue/UnitFormula.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "tests/common/CliRunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace FormulaText;

namespace {

// Sets only the type and the five parameters a1, c, a1c, b and n; every other field keeps its
// default, so callers that need an id, titles or other texts set them afterwards, as
// rangeVariables does.
TFormulaObject makeFormula(int type, const QString &a1, const QString &c, const QString &a1c, const QString &b,
                           const QString &n)
{
    TFormulaObject f;
    f.Formula_Type = type;
    f.a1 = a1;
    f.c = c;
    f.a1c = a1c;
    f.b = b;
    f.n = n;
    return f;
}

// The evaluator's constant e, as the evaluator holds it.
constexpr double kE = 2.71828;

// Base-10 logarithm from natural logs, used for expected values of the lg bit, e.g. lg(5) ≈
// 0.69897.
double lg(double x) { return std::log(x) / std::log(10.0); }
// Divides by log(kE) rather than by 1, so it matches the evaluator's ln: ln 2.71828 ≈ 0.99999933,
// which makes lnE(5) about 6.7e-7 relative above std::log(5), a gap qFuzzyCompare would catch.
double lnE(double x) { return std::log(x) / std::log(kE); }

// Hand values below are literals worked out apart from this code (python3 and bc -l, with
// ln x = ln x / ln 2.71828 as the evaluator's constant e gives it); they agree to about
// 1e-13 with what the evaluator's doubles give.
bool closeTo(double got, double want) { return std::fabs(got - want) <= 1e-11 * std::fabs(want); }

} // namespace

// QtTest runs the private slots in declaration order; a slot named X_data fills the table that
// slot X then reads row by row with QFETCH. No slot shares state with another: each makes its own
// records, books and temporary directories.
class TestFormulaText : public QObject {
    Q_OBJECT
private slots:
    void evalParamExpression_data();
    void evalParamExpression();
    void evalParamExpressionFailure_data();
    void evalParamExpressionFailure();
    // The slots without a _data partner check one scenario each: a failure halfway through range
    // variables, range variables feeding BuildFormulaText, and building again after changes.
    void rangeVariables_data();
    void rangeVariables();
    void rangeVariablesFailureKeepsBook();
    void rangeVariablesThenBuild();
    void buildShapes_data();
    void buildShapes();
    void buildEdgeCases_data();
    void buildEdgeCases();
    void rewriteExpression_data();
    void rewriteExpression();
    void bottom1Width_data();
    void bottom1Width();
    void buildRepeatedAndChanged();
    void numberTextAgainAndAgain();
    void numberTextIsPlain_data();
    void numberTextIsPlain();
    void substitutePt_data();
    void substitutePt();
    void evaluate_data();
    void evaluate();
    void evaluateFailure_data();
    void evaluateFailure();
    // The cli slots run the program's own command line and read its standard output and error
    // rather than calling the functions.
    void cli_data();
    void cli();
    void cliErrors_data();
    void cliErrors();
    void factorsAgainstLogarithms_data();
    void factorsAgainstLogarithms();
    void factorsAgainstLogarithmsCli_data();
    void factorsAgainstLogarithmsCli();
    void factorsAgainstLogarithmsInUserFormula();
    void logarithmWithoutReadingRefused_data();
    void logarithmWithoutReadingRefused();
};

// The result text is the value rounded to five decimals with trailing zeros dropped: "2LNP" at P =
// 2 is 2*ln 2/ln 2.71828 = 1.3862953…, which rounds to 1.38630 and prints as "1.3863", and
// "(8+0.1*T)" at t = 10 prints "9".
void TestFormulaText::evalParamExpression_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("result");
    // 0.6 + 0.05*lg 2 = 0.6 + 0.05*0.30103 = 0.6150515, rounded to 0.61505; the next row shows the
    // name and the letter are read in either case.
    QTest::newRow("lg of P") << "(0.6+0.05LGP)" << 2.0 << 10.0 << "0.61505";
    QTest::newRow("lower case") << "(0.6+0.05lgp)" << 2.0 << 10.0 << "0.61505";
    QTest::newRow("ln uses e 2.71828") << "2LNP" << 2.0 << 10.0 << "1.3863";
    QTest::newRow("t") << "(8+0.1*T)" << 2.0 << 10.0 << "9";
    QTest::newRow("lower t") << "(8+0.1*t)" << 2.0 << 10.0 << "9";
    QTest::newRow("P and t") << "(P*t)" << 0.5 << 3.0 << "1.5";
    QTest::newRow("plain number") << "0.8114" << 2.0 << 10.0 << "0.8114";
    QTest::newRow("rounded to five decimals") << "1/3" << 2.0 << 10.0 << "0.33333";
    QTest::newRow("leading minus") << "-1.25" << 2.0 << 10.0 << "-1.25";
    // A number straight before LG multiplies it: 2*lg 100 = 4.
    QTest::newRow("lg of 100") << "2LG100" << 2.0 << 10.0 << "4";
    // With P = 2, lG(P*5) is lg 10 = 1, times 2 gives "2"; a P inside the brackets is substituted
    // as well.
    QTest::newRow("mixed case, P inside lg") << "(2lG(P*5))" << 2.0 << 10.0 << "2";
    // With P = 1 and t = 2.5 the sum is 2.5 + 2.5 + 1 + 1 = 7, so every occurrence of either
    // letter in either case is replaced.
    QTest::newRow("both letters twice") << "(t+T+p+P)" << 1.0 << 2.5 << "7";
    // 3*ln 100 − 2*lg 100 = 13.815520… − 4 = 9.815520…, printed as 9.81552.
    QTest::newRow("ln and lg together") << "3lN100-2Lg100" << 2.0 << 10.0 << "9.81552";
    // A number straight before "(" multiplies it: 2*(1+lg 2), 167*(1+0.8 ln 2), 2*(1+10).
    QTest::newRow("number before bracket with lg") << "2(1+LGP)" << 2.0 << 10.0 << "2.60206";
    // 167*(1 + 0.8*0.6931476) = 167*1.5545181 = 259.60453, the ln again using 2.71828.
    QTest::newRow("number before bracket with ln") << "167(1+0.8lnP)" << 2.0 << 10.0 << "259.60453";
    // P before a bracket multiplies it: 2*(1 + 10) = 22.
    QTest::newRow("P before bracket") << "P(1+T)" << 2.0 << 10.0 << "22";
    QTest::newRow("number, blank, bracket") << "2 (1+LGP)" << 2.0 << 10.0 << "2.60206";
    // A logarithm with no factor before it is the logarithm alone: lg 2, 1 + lg 2.
    QTest::newRow("lg without factor") << "LGP" << 2.0 << 10.0 << "0.30103";
    QTest::newRow("lg after plus") << "(1+LGP)" << 2.0 << 10.0 << "1.30103";
    // A number written against P or t multiplies it: 2000 + 100*2, 8 + 0.1*10.
    QTest::newRow("number before P") << "(2000+100P)" << 2.0 << 10.0 << "2200";
    QTest::newRow("number before t") << "(8+0.1T)" << 2.0 << 10.0 << "9";
    // A closing bracket straight before P multiplies as well: (1+1)*2 = 4.
    QTest::newRow("bracket before P") << "(1+1)P" << 2.0 << 10.0 << "4";
    // Brackets side by side multiply too (the evaluator's product of side-by-side values):
    // 2*3, 2*3, 2*3, lg 10 * 2, (1 + lg 2) * 2.
    QTest::newRow("bracket after bracket") << "(2)(3)" << 2.0 << 10.0 << "6";
    // "2." followed by "(3)" still multiplies to 6, though rewriteExpression leaves this text as
    // written.
    QTest::newRow("number with a point before bracket") << "2.(3)" << 2.0 << 10.0 << "6";
    QTest::newRow("number after bracket") << "(2)3" << 2.0 << 10.0 << "6";
    // LG(10) is 1 and the bracket after it multiplies: 1*2 = 2.
    QTest::newRow("bracket after lg of a bracket") << "LG(10)(2)" << 2.0 << 10.0 << "2";
    QTest::newRow("bracket after a sum with lg") << "(1+LGP)(2)" << 2.0 << 10.0 << "2.60206";
}

// Each row runs twice: once with a book that already holds a line, to show only the result and
// "\r\n" are appended, and once with nullptr, to show the book is optional and does not change the
// value. Any StormError turns into a test failure carrying its message.
void TestFormulaText::evalParamExpression()
{
    QFETCH(QString, parameter);
    QFETCH(double, P);
    QFETCH(double, t);
    QFETCH(QString, result);
    QString book = QStringLiteral("before\r\n");
    QString got;
    try {
        got = EvalParamExpression(parameter, P, t, &book);
    } catch (const StormError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(got, result);
    QCOMPARE(book, QStringLiteral("before\r\n") + result + QStringLiteral("\r\n"));
    // Without a book the value is the same.
    QCOMPARE(EvalParamExpression(parameter, P, t, nullptr), result);
}

// Unknown letters and unreadable brackets share one message, while an empty text has a message of
// its own.
void TestFormulaText::evalParamExpressionFailure_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown letter") << "(1+Q)" << "出错：无法识别的数值!";
    // No reading: a bracket closed before any is open, and one that never closes.
    QTest::newRow("closed, then opened") << ")(" << "出错：无法识别的数值!";
    QTest::newRow("empty") << "" << "无效的表达式";
}

// The book must still read "x" after the throw, so a failing text adds nothing to it, not even a
// partial line.
void TestFormulaText::evalParamExpressionFailure()
{
    QFETCH(QString, parameter);
    QFETCH(QString, message);
    QString book = QStringLiteral("x");
    try {
        EvalParamExpression(parameter, 2, 10, &book);
        QFAIL("no error");
    } catch (const StormError &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(book, QStringLiteral("x"));
}

// Rows decide when range variables apply and what the book and the work record receive. Every
// applying row has a1, b and n in brackets; leaving any of the three unbracketed, or an a1 of "@",
// makes EvalRangeVariables return false. The c and a1c texts need no brackets.
void TestFormulaText::rangeVariables_data()
{
    QTest::addColumn<QString>("a1");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("a1c");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("n");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QStringList>("values"); // a1, c, a1c, b, n of the work record

    // Every applying book starts with this heading, then one indented line per evaluated parameter
    // in the order a1, c, a1c, b, n, labelled 167A, c, Ac, b and n.
    const QString head = QStringLiteral("区间变量计算：\r\n");
    // a1 = 2000 + 100*lg 2 = 2030.10300, printed 2030.103, and b = 8 + 0.1*10 = 9. A c of "0" gets
    // no book line and is copied unchanged; the empty a1c gets neither a line nor a value.
    QTest::newRow("a1 b n, c zero skipped")
        << "(2000+100LGP)" << "0" << "" << "(8+0.1*T)" << "(0.6+0.05LGP)" << true
        << head + QStringLiteral("      167A = (2000+100LGP) = 2030.103\r\n"
                                 "      b = (8+0.1*T) = 9\r\n"
                                 "      n = (0.6+0.05LGP) = 0.61505\r\n")
        << QStringList{"2030.103", "0", "", "9", "0.61505"};
    // The zero test on c ignores surrounding blanks, and the skipped " 0 " is copied with its
    // blanks kept.
    QTest::newRow("c zero with blanks skipped")
        << "(2000)" << " 0 " << "" << "(8)" << "(0.7)" << true
        << head + QStringLiteral("      167A = (2000) = 2000\r\n      b = (8) = 8\r\n      n = (0.7) = 0.7\r\n")
        << QStringList{"2000", " 0 ", "", "8", "0.7"};
    // "0.0" is not the text "0", so it is evaluated and the work record gets "0".
    QTest::newRow("c 0.0 evaluated")
        << "(2000)" << "0.0" << "" << "(8)" << "(0.7)" << true
        << head + QStringLiteral("      167A = (2000) = 2000\r\n      c = 0.0 = 0\r\n"
                                 "      b = (8) = 8\r\n      n = (0.7) = 0.7\r\n")
        << QStringList{"2000", "0", "", "8", "0.7"};
    // A c of blanks only is skipped like an empty one; a1c is evaluated and booked as Ac: 500*10 =
    // 5000.
    QTest::newRow("style two a1c, blank c skipped")
        << "(1000+P)" << "  " << "(500*T)" << "(5)" << "(0.5+0.1)" << true
        << head + QStringLiteral("      167A = (1000+P) = 1002\r\n      Ac = (500*T) = 5000\r\n"
                                 "      b = (5) = 5\r\n      n = (0.5+0.1) = 0.6\r\n")
        << QStringList{"1002", "  ", "5000", "5", "0.6"};
    QTest::newRow("a1 zero is evaluated") // only c has the zero rule
        << "(0)" << "" << "0" << "(8)" << "(1)" << true
        << head + QStringLiteral("      167A = (0) = 0\r\n      Ac = 0 = 0\r\n      b = (8) = 8\r\n      n = (1) = 1\r\n")
        << QStringList{"0", "", "0", "8", "1"};
    // Rows that do not apply leave the book and values columns empty, and the test checks that
    // nothing was written instead.
    QTest::newRow("b without paren") << "(2000)" << "0.8" << "" << "8" << "(0.7)" << false << QString()
        << QStringList();
    QTest::newRow("a1 without paren") << "2000" << "0.8" << "" << "(8)" << "(0.7)" << false << QString()
        << QStringList();
    QTest::newRow("n without paren") << "(2000)" << "0.8" << "" << "(8)" << "0.7" << false << QString()
        << QStringList();
    // An a1 of "@" marks a quotient, and range variables never apply to it even though c, a1c, b
    // and n are all bracketed.
    QTest::newRow("quotient") << "@" << "(1)" << "(2)" << "(8)" << "(0.7)" << false << QString() << QStringList();
}

// current carries an id and the A_ text fields so the test can see which of them reach work.
// EvalRangeVariables and rangeVariablesApply must agree on whether range variables apply, and
// current must keep its parameters: the evaluated texts go only into work.
void TestFormulaText::rangeVariables()
{
    QFETCH(QString, a1);
    QFETCH(QString, c);
    QFETCH(QString, a1c);
    QFETCH(QString, b);
    QFETCH(QString, n);
    QFETCH(bool, applies);
    QFETCH(QString, book);
    QFETCH(QStringList, values);

    // The type 0x1111 must reach work.Formula_Type unchanged when range variables apply.
    TFormulaObject current = makeFormula(0x1111, a1, c, a1c, b, n);
    current.id = QStringLiteral("123");
    current.A_title = QStringLiteral("标题");
    current.A_source = QStringLiteral("出处");
    current.A_Area = QStringLiteral("地区");
    current.A_condition = QStringLiteral("P<=10");
    const TFormulaObject original = current;

    TFormulaObject work;
    QString text = QStringLiteral("开始\r\n");
    QCOMPARE(EvalRangeVariables(current, work, 2, 10, text), applies);
    QCOMPARE(rangeVariablesApply(current), applies);
    QCOMPARE(current.a1, original.a1);
    QCOMPARE(current.n, original.n);
    // When nothing applies, text keeps only its first line and work stays as default-constructed:
    // empty a1 and n and type 0.
    if (!applies) {
        QCOMPARE(text, QStringLiteral("开始\r\n"));
        QVERIFY(work.a1.isEmpty() && work.n.isEmpty() && work.Formula_Type == 0);
        return;
    }
    QCOMPARE(text, QStringLiteral("开始\r\n") + book);
    // Evaluated parameters hold their result strings, while skipped ones keep their original text.
    QCOMPARE((QStringList{work.a1, work.c, work.a1c, work.b, work.n}), values);
    QCOMPARE(work.Formula_Type, 0x1111);
    QCOMPARE(work.A_title, QStringLiteral("标题"));
    QCOMPARE(work.A_source, QStringLiteral("出处"));
    QCOMPARE(work.A_Area, QStringLiteral("地区"));
    QCOMPARE(work.A_condition, QStringLiteral("P<=10"));
    QVERIFY(work.id.isEmpty()); // the scratch record never gets an id
}

// c "(1+Q)" fails after a1 has already been evaluated. The book keeps the heading, the a1 line and
// "c = (1+Q) = " from the failing line, so each label and text reach the book before its value is
// evaluated, and the throw leaves them there.
void TestFormulaText::rangeVariablesFailureKeepsBook()
{
    const TFormulaObject current =
        makeFormula(0x1111, QStringLiteral("(2000+100LGP)"), QStringLiteral("(1+Q)"), QString(),
                    QStringLiteral("(8)"), QStringLiteral("(0.7)"));
    TFormulaObject work;
    QString book;
    try {
        EvalRangeVariables(current, work, 2, 10, book);
        QFAIL("no error");
    } catch (const StormError &e) {
        QCOMPARE(e.message(), QStringLiteral("出错：无法识别的数值!"));
    }
    QCOMPARE(book, QStringLiteral("区间变量计算：\r\n      167A = (2000+100LGP) = 2030.103\r\n      c = (1+Q) = "));
}

// Range variables feed BuildFormulaText: work holds the numbers, so both texts carry 2030.103, 9
// and 0.61505 in place of the bracketed parameters. c stays "0", so there is no P term and the
// value is 2030.103/(10+9)^0.61505.
void TestFormulaText::rangeVariablesThenBuild()
{
    const TFormulaObject current = makeFormula(0x1111, QStringLiteral("(2000+100LGP)"), QStringLiteral("0"), QString(),
                                               QStringLiteral("(8+0.1*T)"), QStringLiteral("(0.6+0.05LGP)"));
    TFormulaObject work;
    QString book;
    QVERIFY(EvalRangeVariables(current, work, 2, 10, book));
    BuildFormulaText(work);
    QCOMPARE(work.A_显示公式, QStringLiteral("q=2030.103/(t+9)^0.61505 (L/s.ha)"));
    QCOMPARE(work.A_计算公式, QStringLiteral("2030.103/(t+9)^(0.61505)"));
    QVERIFY(qFuzzyCompare(Evaluate(work, 2, 10), 2030.103 / std::pow(19.0, 0.61505)));
}

// Makes one row for each shape, quantity, unit and logarithm, 6*2*3*3 = 108 rows. The type ORs a
// style bit (0x100 or 0x200), a quantity bit (0x1 for q=, 0x2 for i=), unit bits (0x10, 0x20,
// 0x30) and a logarithm bit (0x1000 lg, 0x2000 ln, or none); e.g. 0x100|0x1|0x10|0x1000 = 0x1111 =
// 4369.
void TestFormulaText::buildShapes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("params"); // a1, c, a1c, b, n
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("numerator");
    QTest::addColumn<QString>("denominator");
    QTest::addColumn<QString>("exponent");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("expression");

    // numerator and body are display texts in which "{L}" becomes "lg", "ln" or nothing. The three
    // expr texts are what the evaluator receives for each choice: lg P becomes "(10gP)", ln P
    // becomes "(egP)", and with no logarithm bit "**P" is left.
    struct Shape {
        const char *name;
        int style;
        QStringList params;
        QString numerator; // "{L}" stands for the logarithm text
        QString denominator;
        QString exponent;
        QString body;
        QString exprLg, exprLn, exprNone;
    };
    // Style one builds a1(1+c{L}P)/(t+b)^n and style two (a1+a1c{L}P)/(t+b)^n; a c of "0" in style
    // one, or an a1c of "0" in style two, drops the P term. A quotient ("@" as a1) puts c over
    // a1c, brackets each in the expression and has no exponent caption; an a1c of "1" drops the
    // divisor. Quotient texts hold no {L}, so the logarithm bits change nothing there.
    const Shape shapes[] = {
        {"style two", 0x200, {"2500", "", "1200", "10", "0.65"}, "2500+1200{L}P", "(t+10)", "0.65",
         "(2500+1200{L}P)/(t+10)^0.65", "(2500+1200*(10gP))/(t+10)^(0.65)", "(2500+1200*(egP))/(t+10)^(0.65)",
         "(2500+1200**P)/(t+10)^(0.65)"},
        {"style two a1c 0", 0x200, {"2500", "", "0", "10", "0.65"}, "2500", "(t+10)", "0.65", "(2500)/(t+10)^0.65",
         "(2500)/(t+10)^(0.65)", "(2500)/(t+10)^(0.65)", "(2500)/(t+10)^(0.65)"},
        {"style one", 0x100, {"2011", "0.811", "", "8", "0.711"}, "2011(1+0.811{L}P)", "(t+8)", "0.711",
         "2011(1+0.811{L}P)/(t+8)^0.711", "2011*(1+0.811*(10gP))/(t+8)^(0.711)",
         "2011*(1+0.811*(egP))/(t+8)^(0.711)", "2011*(1+0.811**P)/(t+8)^(0.711)"},
        {"style one c 0", 0x100, {"2011", "0", "", "8", "0.711"}, "2011", "(t+8)", "0.711", "2011/(t+8)^0.711",
         "2011/(t+8)^(0.711)", "2011/(t+8)^(0.711)", "2011/(t+8)^(0.711)"},
        {"quotient", 0x100, {"@", "167*(1+0.8*lgP)", "(t+10)^0.7", "", ""}, "167*(1+0.8*lgP)", "(t+10)^0.7", "",
         "167*(1+0.8*lgP)/(t+10)^0.7", "(167*(1+0.8*(10gP)))/((t+10)^0.7)", "(167*(1+0.8*(10gP)))/((t+10)^0.7)",
         "(167*(1+0.8*(10gP)))/((t+10)^0.7)"},
        {"quotient a1c 1", 0x200, {"@", "167*(1+0.8*lgP)", "1", "", ""}, "167*(1+0.8*lgP)", "1", "",
         "167*(1+0.8*lgP)", "(167*(1+0.8*(10gP)))", "(167*(1+0.8*(10gP)))", "(167*(1+0.8*(10gP)))"},
    };
    const struct {
        const char *name;
        int bits;
    } quantities[] = {{"q=", 0x1}, {"i=", 0x2}};
    const struct {
        const char *text;
        int bits;
    } units[] = {{"(L/s.ha)", 0x10}, {"(mm/min)", 0x20}, {"(mm/h)", 0x30}};
    const struct {
        const char *text;
        int bits;
    } logs[] = {{"lg", 0x1000}, {"ln", 0x2000}, {"", 0}};

    for (const Shape &s : shapes) {
        for (const auto &q : quantities) {
            for (const auto &u : units) {
                for (const auto &l : logs) {
                    const QString L = QString::fromLatin1(l.text);
                    // Picks the expected evaluator text by the logarithm bit, with none meaning
                    // the "**P" form.
                    const QString expr = l.bits == 0x1000 ? s.exprLg : l.bits == 0x2000 ? s.exprLn : s.exprNone;
                    QString numerator = s.numerator;
                    QString body = s.body;
                    numerator.replace(QStringLiteral("{L}"), L);
                    body.replace(QStringLiteral("{L}"), L);
                    const QString unit = QString::fromLatin1(u.text);
                    // The display expected is quantity, body, a blank and the unit, e.g. "q=" +
                    // "2011(1+0.811lgP)/(t+8)^0.711" + " " + "(L/s.ha)".
                    QTest::addRow("%s/%s/%s/%s", s.name, q.name, u.text, l.bits ? l.text : "none")
        << (s.style | q.bits | u.bits | l.bits) << s.params << QString::fromLatin1(q.name) << numerator
        << s.denominator << s.exponent << unit
        << QString::fromLatin1(q.name) + body + QLatin1Char(' ') + unit << expr;
                }
            }
        }
    }
}

// BuildFormulaText returns the caption pieces and writes both texts into the same record; all
// seven are compared. params.value() gives an empty string for any missing entry.
void TestFormulaText::buildShapes()
{
    QFETCH(int, type);
    QFETCH(QStringList, params);
    QFETCH(QString, quantity);
    QFETCH(QString, numerator);
    QFETCH(QString, denominator);
    QFETCH(QString, exponent);
    QFETCH(QString, unit);
    QFETCH(QString, display);
    QFETCH(QString, expression);

    TFormulaObject f = makeFormula(type, params.value(0), params.value(1), params.value(2), params.value(3), params.value(4));
    const Captions cap = BuildFormulaText(f);
    QCOMPARE(cap.quantity, quantity);
    QCOMPARE(cap.numerator, numerator);
    QCOMPARE(cap.denominator, denominator);
    QCOMPARE(cap.exponent, exponent);
    QCOMPARE(cap.unit, unit);
    QCOMPARE(f.A_显示公式, display);
    QCOMPARE(f.A_计算公式, expression);
}

void TestFormulaText::buildRepeatedAndChanged()
{
    // Building again gives the same texts; a change of any one part gives the new texts,
    // and going back gives the first ones again.
    const auto build = [](int type, const QString &a1, const QString &c, const QString &a1c, const QString &b,
                          const QString &n) {
        TFormulaObject f = makeFormula(type, a1, c, a1c, b, n);
        const Captions cap = BuildFormulaText(f);
        return QStringList{cap.quantity, cap.numerator, cap.denominator, cap.exponent, cap.unit, f.A_显示公式,
                           f.A_计算公式};
    };
    // 4369 is 0x1111: q=, L/s.ha, style one, lg.
    const QStringList first = build(4369, "2011", "0.811", "", "8", "0.711");
    QCOMPARE(first.at(5), QStringLiteral("q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)"));
    QCOMPARE(build(4369, "2011", "0.811", "", "8", "0.711"), first);
    // Each entry changes exactly one input: n, b, c, a1, and finally the type with lg swapped for
    // ln, 0x1111 ^ 0x1000 ^ 0x2000 = 0x2111.
    const QStringList changes[] = {
        build(4369, "2011", "0.811", "", "8", "0.712"), build(4369, "2011", "0.811", "", "9", "0.711"),
        build(4369, "2011", "0.812", "", "8", "0.711"), build(4369, "2012", "0.811", "", "8", "0.711"),
        build(4369 ^ 0x1000 ^ 0x2000, "2011", "0.811", "", "8", "0.711"),
    };
    // After each changed build, the first inputs must still give the first texts.
    for (const QStringList &changed : changes) {
        QVERIFY(changed != first);
        QCOMPARE(build(4369, "2011", "0.811", "", "8", "0.711"), first);
    }
    QCOMPARE(changes[0].at(5), QStringLiteral("q=2011(1+0.811lgP)/(t+8)^0.712 (L/s.ha)"));
    QCOMPARE(changes[4].at(5), QStringLiteral("q=2011(1+0.811lnP)/(t+8)^0.711 (L/s.ha)"));
}

// The list puts values next to close ones, such as 0.1+0.2 beside 0.3 and -0.0 beside 0.0,
// together with infinity, 1/3 and repeats, and every value but two is expected to match formatG.
// NaN is checked once after the loops, where its expected text is "NAN", the same as SubstitutePt
// writes.
void TestFormulaText::numberTextAgainAndAgain()
{
    // The texts of values met before come back right whatever came in between.
    const QList<double> values = {5, 10, 3.7, 10.2, 0.1 + 0.2, -0.0, 0.0, 1e-7, 2.5e300, 5, 3.7, qInf(), 10,
                                  1.0 / 3.0, 5, 0.3, 10.2, 120, 1, 2, 3, 4, 5, 6, 7, 8, 3.7, -2.5, 10};
    for (int round = 0; round < 3; ++round) {
        for (const double v : values) {
            // Values "%g" writes with an exponent come out in full (see numberTextIsPlain).
            const QString expected = v == 1e-7      ? QStringLiteral("0.0000001")
                                     : v == 2.5e300 ? QStringLiteral("25") + QString(299, QLatin1Char('0'))
                                                    : Numbers::formatG(v);
            QCOMPARE(numberText(v), expected);
        }
    }
    QCOMPARE(numberText(qQNaN()), QStringLiteral("NAN"));
}

// A number put into a formula text never takes an exponent form, which the evaluator
// cannot read: a storm's block edge 7.105427357601e-15 min from its peak is written in full
// and the expression evaluates. Expected texts written by hand from the 15 significant digits.
void TestFormulaText::numberTextIsPlain_data()
{
    // Each expected text keeps the significant digits up to 15 and no more: 7.105427357601002e-15
    // at 15 digits is 7.10542735760100e-15, and dropping the trailing zeros leaves the 13 digits
    // "7105427357601".
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("edge next to the peak") << 7.105427357601002e-15 << "0.000000000000007105427357601";
    QTest::newRow("1e-5") << 1e-5 << "0.00001";
    QTest::newRow("1.5e-6") << 1.5e-6 << "0.0000015";
    QTest::newRow("negative") << -2.25e-9 << "-0.00000000225";
    // 1e15 has 16 digits and is still written out in full.
    QTest::newRow("1e15") << 1e15 << "1000000000000000";
    QTest::newRow("plain stays") << 63.0 << "63";
}

// Besides the exact text, no 'e' or 'E' may appear. The evaluator check runs only for values
// strictly between 0 and 1 (here 7.1e-15, 1e-5 and 1.5e-6). It compares TFormula().Calc on the
// substituted text with 1000/(t+8)^0.7 at a relative tolerance of 1e-9.
void TestFormulaText::numberTextIsPlain()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numberText(value), text);
    QVERIFY(!numberText(value).contains(QLatin1Char('E'), Qt::CaseInsensitive));
    // The evaluator reads it: t in 1000/(t+8)^0.7 at t = value.
    const double expected = 1000.0 / std::pow(value + 8.0, 0.7);
    if (value > 0 && value < 1)
        QVERIFY(std::fabs(TFormula().Calc(SubstitutePt(QStringLiteral("1000/(T+8)^0.7"), 2, value)) - expected)
                < 1e-9 * expected);
}

void TestFormulaText::buildEdgeCases_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("params"); // a1, c, a1c, b, n
    QTest::addColumn<QStringList>("captions"); // numerator, denominator, exponent
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("expression");

    // The display keeps a1 against its bracket, while the expression gets a "*" before "(" and
    // before the logarithm.
    QTest::newRow("worked example") << 0x1111 << QStringList{"2011", "0.811", "", "8", "0.711"}
        << QStringList{"2011(1+0.811lgP)", "(t+8)", "0.711"}
        << "q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)"
        << "2011*(1+0.811*(10gP))/(t+8)^(0.711)";
    // Style one writes b's own sign: "-2" gives "(t-2)" and "+3" gives "(t+3)", while an unsigned
    // "8" gets a "+".
    QTest::newRow("style one b -2") << 0x1111 << QStringList{"2011", "0.811", "", "-2", "0.711"}
        << QStringList{"2011(1+0.811lgP)", "(t-2)", "0.711"}
        << "q=2011(1+0.811lgP)/(t-2)^0.711 (L/s.ha)"
        << "2011*(1+0.811*(10gP))/(t-2)^(0.711)";
    QTest::newRow("style one b +3") << 0x1111 << QStringList{"2011", "0.811", "", "+3", "0.711"}
        << QStringList{"2011(1+0.811lgP)", "(t+3)", "0.711"}
        << "q=2011(1+0.811lgP)/(t+3)^0.711 (L/s.ha)"
        << "2011*(1+0.811*(10gP))/(t+3)^(0.711)";
    QTest::newRow("style one b 8") << 0x1111 << QStringList{"2011", "0.811", "", "8", "0.711"}
        << QStringList{"2011(1+0.811lgP)", "(t+8)", "0.711"}
        << "q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)"
        << "2011*(1+0.811*(10gP))/(t+8)^(0.711)";
    // Only the first character is checked for a sign: the leading blank hides the minus, so a "+"
    // is added and the text reads "(t+ -2)".
    QTest::newRow("style one b with leading blank gets +") << 0x1111 << QStringList{"2011", "0", "", " -2", "0.711"}
        << QStringList{"2011", "(t+ -2)", "0.711"}
        << "q=2011/(t+ -2)^0.711 (L/s.ha)"
        << "2011/(t+ -2)^(0.711)";
    QTest::newRow("style one c 0") << 0x1111 << QStringList{"2011", "0", "", "8", "0.711"}
        << QStringList{"2011", "(t+8)", "0.711"}
        << "q=2011/(t+8)^0.711 (L/s.ha)" << "2011/(t+8)^(0.711)";
    QTest::newRow("style one c 0 with blanks") << 0x1111 << QStringList{"2011", " 0 ", "", "8", "0.711"}
        << QStringList{"2011", "(t+8)", "0.711"}
        << "q=2011/(t+8)^0.711 (L/s.ha)" << "2011/(t+8)^(0.711)";
    // "0.0" is not "0" by text, so the P term stays, with a zero factor.
    QTest::newRow("style one c 0.0 keeps P") << 0x1111 << QStringList{"2011", "0.0", "", "8", "0.711"}
        << QStringList{"2011(1+0.0lgP)", "(t+8)", "0.711"}
        << "q=2011(1+0.0lgP)/(t+8)^0.711 (L/s.ha)"
        << "2011*(1+0.0*(10gP))/(t+8)^(0.711)";
    // Style two always writes "+" before b, so "-2" becomes "(t+-2)", a text evaluateFailure shows
    // the evaluator refuses.
    QTest::newRow("style two b -2 unsigned") << 0x1211 << QStringList{"2500", "", "1200", "-2", "0.65"}
        << QStringList{"2500+1200lgP", "(t+-2)", "0.65"}
        << "q=(2500+1200lgP)/(t+-2)^0.65 (L/s.ha)"
        << "(2500+1200*(10gP))/(t+-2)^(0.65)";
    // The zero test on a1c ignores blanks, as the one on c does.
    QTest::newRow("style two a1c 0 with blanks") << 0x1211 << QStringList{"2500", "", " 0", "10", "0.65"}
        << QStringList{"2500", "(t+10)", "0.65"}
        << "q=(2500)/(t+10)^0.65 (L/s.ha)" << "(2500)/(t+10)^(0.65)";
    // 0x1311 sets both style bits; style two is built and c is not used.
    QTest::newRow("both styles: style two first") << 0x1311 << QStringList{"2500", "0.8", "1200", "10", "0.65"}
        << QStringList{"2500+1200lgP", "(t+10)", "0.65"}
        << "q=(2500+1200lgP)/(t+10)^0.65 (L/s.ha)"
        << "(2500+1200*(10gP))/(t+10)^(0.65)";
    // Quotient rows give four params, so n comes out empty. The expression brackets c and a1c
    // separately, as in "(2011)/((t+8)^0.711)".
    QTest::newRow("quotient a1c not 1") << 0x1111 << QStringList{"@", "2011", "(t+8)^0.711", ""}
        << QStringList{"2011", "(t+8)^0.711", ""}
        << "q=2011/(t+8)^0.711 (L/s.ha)" << "(2011)/((t+8)^0.711)";
    // An a1c of "1", blanks ignored as the next row shows, leaves c alone; "1.0" is not "1" by
    // text and so divides.
    QTest::newRow("quotient a1c 1") << 0x1111 << QStringList{"@", "2011", "1", ""}
        << QStringList{"2011", "1", ""} << "q=2011 (L/s.ha)" << "(2011)";
    QTest::newRow("quotient a1c 1 with blanks") << 0x1111 << QStringList{" @ ", "2011", " 1 ", ""}
        << QStringList{"2011", " 1 ", ""}
        << "q=2011 (L/s.ha)" << "(2011)";
    QTest::newRow("quotient a1c 1.0 divides") << 0x1111 << QStringList{"@", "2011", "1.0", ""}
        << QStringList{"2011", "1.0", ""}
        << "q=2011/1.0 (L/s.ha)" << "(2011)/(1.0)";
    // 0x11 has neither style bit, yet the quotient is built, so "@" is checked before the style
    // bits.
    QTest::newRow("quotient without style bits") << 0x11 << QStringList{"@", "2011", "(t+8)", ""}
        << QStringList{"2011", "(t+8)", ""}
        << "q=2011/(t+8) (L/s.ha)" << "(2011)/((t+8))";
    // "1.5(2)" goes into the expression as written and gets a "*" before its bracket.
    QTest::newRow("1.5(2) gets *") << 0x1111 << QStringList{"1.5(2)", "0", "", "8", "0.711"}
        << QStringList{"1.5(2)", "(t+8)", "0.711"}
        << "q=1.5(2)/(t+8)^0.711 (L/s.ha)" << "1.5*(2)/(t+8)^(0.711)";
    // b is unbracketed, so these are no range variables and the texts go in as written: n "(0.7)"
    // gains the expression's own brackets too, giving "^((0.7))".
    QTest::newRow("range text kept unchanged") << 0x1111 << QStringList{"(2000)", "0", "", "8", "(0.7)"}
        << QStringList{"(2000)", "(t+8)", "(0.7)"}
        << "q=(2000)/(t+8)^(0.7) (L/s.ha)" << "(2000)/(t+8)^((0.7))";
    // 0x1132 has unit bits 0x30, giving mm/h, and quantity bit 0x2, giving i=.
    QTest::newRow("unit 0x30 is mm/h") << 0x1132 << QStringList{"20", "0.8", "", "8", "0.7"}
        << QStringList{"20(1+0.8lgP)", "(t+8)", "0.7"}
        << "i=20(1+0.8lgP)/(t+8)^0.7 (mm/h)" << "20*(1+0.8*(10gP))/(t+8)^(0.7)";
    // Quantity bits 0x3 together give "i=".
    QTest::newRow("both quantity bits: i") << 0x1113 << QStringList{"2011", "0", "", "8", "0.711"}
        << QStringList{"2011", "(t+8)", "0.711"}
        << "i=2011/(t+8)^0.711 (L/s.ha)" << "2011/(t+8)^(0.711)";
    // With no style bit and no "@", nothing is built: empty captions and expression, and a display
    // holding only the quantity, a blank and the unit.
    QTest::newRow("no style bit") << 0x1011 << QStringList{"2011", "0.811", "", "8", "0.711"}
        << QStringList{"", "", ""} << "q= (L/s.ha)" << "";
    // With no quantity or unit bits both are empty, so the display starts with the formula and
    // ends in a lone blank.
    QTest::newRow("no quantity, no unit") << 0x100 << QStringList{"2011", "0", "", "8", "0.711"}
        << QStringList{"2011", "(t+8)", "0.711"} << "2011/(t+8)^0.711 "
        << "2011/(t+8)^(0.711)";
}

// Both texts start as "old" to show BuildFormulaText overwrites them even with an empty result.
// The display must begin with the quantity and end with a blank and the unit, and a1 and b must
// stay as given.
void TestFormulaText::buildEdgeCases()
{
    QFETCH(int, type);
    QFETCH(QStringList, params);
    QFETCH(QStringList, captions);
    QFETCH(QString, display);
    QFETCH(QString, expression);

    TFormulaObject f = makeFormula(type, params.value(0), params.value(1), params.value(2), params.value(3), params.value(4));
    f.A_显示公式 = QStringLiteral("old");
    f.A_计算公式 = QStringLiteral("old");
    const Captions cap = BuildFormulaText(f);
    QCOMPARE((QStringList{cap.numerator, cap.denominator, cap.exponent}), captions);
    QCOMPARE(f.A_显示公式, display);
    // The display text is framed by the quantity and, after a blank, the unit.
    QVERIFY(display.startsWith(cap.quantity));
    QVERIFY(display.endsWith(QLatin1Char(' ') + cap.unit));
    QCOMPARE(f.A_计算公式, expression);
    QCOMPARE(f.a1, params[0]); // the parameters themselves are not touched
    QCOMPARE(f.b, params[3]);
}

// "lgP" and "lnP" in any case become "(10gP)" and "(egP)", and "lg(" and "ln(" become "10g(" and
// "eg(", with a p inside turned to P. A "*" goes between a number, a closing bracket or a
// converted logarithm and a following "(", P, p, t or logarithm.
void TestFormulaText::rewriteExpression_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("digit before paren") << "2(3)" << "2*(3)";
    QTest::newRow("leading paren") << "(2)" << "(2)";
    // A bracket after a bracket or after "2." keeps its text: the evaluator multiplies
    // them (6 each; evalParamExpression and tst_formula_eval check the values).
    QTest::newRow("paren after paren") << "(2)(3)" << "(2)(3)";
    QTest::newRow("nested after digit") << "9((1))" << "9*((1))";
    QTest::newRow("dot before paren") << "2.(3)" << "2.(3)";
    // Outside a logarithm the case of p is kept.
    QTest::newRow("lower p keeps case") << "0.5p" << "0.5*p";
    QTest::newRow("upper P") << "0.5P" << "0.5*P";
    QTest::newRow("lgp any case") << "LgP" << "(10gP)";
    QTest::newRow("lg lower p") << "lgp" << "(10gP)";
    QTest::newRow("lg before paren") << "LG(P+1)" << "10g(P+1)";
    QTest::newRow("ln") << "lnP" << "(egP)";
    QTest::newRow("ln before paren") << "ln(p)" << "eg(P)";
    QTest::newRow("t untouched") << "(t+8)" << "(t+8)";
    QTest::newRow("empty") << "" << "";
    // A factor written straight against a logarithm keeps its product.
    QTest::newRow("number before ln") << "0.8lnP" << "0.8*(egP)";
    QTest::newRow("number before LG") << "100LGP" << "100*(10gP)";
    QTest::newRow("number before lg(") << "0.8lg(P+1)" << "0.8*10g(P+1)";
    // A closing bracket before ln gets a "*", as does the converted logarithm before an opening
    // bracket two rows down.
    QTest::newRow("bracket before ln") << "(2)lnP" << "(2)*(egP)";
    // The "*" goes straight before the logarithm, after the blank, so the blank stays where it
    // was.
    QTest::newRow("blank before ln") << "0.8 lnP" << "0.8 *(egP)";
    QTest::newRow("bracket after ln") << "lnP(t+1)" << "(egP)*(t+1)";
    QTest::newRow("operator around lg") << "1+lgP-2" << "1+(10gP)-2";
    QTest::newRow("number, blank, bracket") << "2 (3)" << "2 *(3)";
    QTest::newRow("number before t") << "(2t+10)" << "(2*t+10)";
    // A t after "(" or an operator gets no "*".
    QTest::newRow("t after operator") << "(t+10)^0.7" << "(t+10)^0.7";
}

void TestFormulaText::rewriteExpression()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(FormulaText::rewriteExpression(in), out);
}

// The expected widths fit d + (top − d − x)/2 with C++ integer division truncating toward zero: 40
// + 50/2 = 65, 40 + 51/2 = 65, 40 + (−20)/2 = 30, 40 + (−19)/2 = 40 − 9 = 31 where flooring would
// give 30, and 40 + 40/2 = 60.
void TestFormulaText::bottom1Width_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::newRow("even") << 100 << 40 << 10 << 65;
    QTest::newRow("odd rounds down") << 101 << 40 << 10 << 65;
    QTest::newRow("narrow top") << 30 << 40 << 10 << 30;
    QTest::newRow("negative odd toward zero") << 31 << 40 << 10 << 31;
    QTest::newRow("no exponent") << 80 << 40 << 0 << 60;
}

void TestFormulaText::bottom1Width()
{
    QFETCH(int, top);
    QFETCH(int, d);
    QFETCH(int, x);
    QFETCH(int, width);
    QCOMPARE(FormulaText::bottom1Width(top, d, x), width);
}

// P and t in either case are replaced by number text; the other letters, such as e and g, stay.
void TestFormulaText::substitutePt_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("result");
    QTest::newRow("worked example") << "2011*(1+0.811*(10gP))/(t+8)^(0.711)" << 5.0 << 10.0
        << "2011*(1+0.811*(10g5))/(10+8)^(0.711)";
    QTest::newRow("both cases") << "p+T+t+P" << 0.5 << 2.5 << "0.5+2.5+2.5+0.5";
    QTest::newRow("e and g stay") << "(egP)" << 3.0 << 1.0 << "(eg3)";
    // 1/3 is written to 15 significant digits.
    QTest::newRow("15 digits") << "P" << 1.0 / 3.0 << 1.0 << "0.333333333333333";
    // No separator goes between neighbouring substitutions: with P = 2 and t = 30, "Pt" becomes
    // "230".
    QTest::newRow("adjacent letters") << "Pt*tP" << 2.0 << 30.0 << "230*302";
    QTest::newRow("no letters") << "(1+2)" << 2.0 << 3.0 << "(1+2)";
    QTest::newRow("empty") << "" << 2.0 << 3.0 << "";
    // -0.5 keeps its sign and 1e-5 is written out in full.
    QTest::newRow("signs and exponents") << "P+t" << -0.5 << 1e-5 << "-0.5+0.00001";
    // Infinity and NaN come out as "INF" and "NAN".
    QTest::newRow("infinite and not a number") << "t/P" << qInf() << qQNaN() << "NAN/INF";
}

void TestFormulaText::substitutePt()
{
    QFETCH(QString, expression);
    QFETCH(double, P);
    QFETCH(double, t);
    QFETCH(QString, result);
    QCOMPARE(SubstitutePt(expression, P, t), result);
}

// Expected values come from the same parameters, worked with lg and lnE and compared with
// qFuzzyCompare.
void TestFormulaText::evaluate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("value");

    QTest::newRow("worked example") << 0x1111 << QStringList{"2011", "0.811", "", "8", "0.711"} << 5.0 << 10.0
        << 2011 * (1 + 0.811 * lg(5)) / std::pow(18.0, 0.711);
    QTest::newRow("ln uses 2.71828") << 0x2111 << QStringList{"2011", "0.811", "", "8", "0.711"} << 5.0 << 10.0
        << 2011 * (1 + 0.811 * lnE(5)) / std::pow(18.0, 0.711);
    QTest::newRow("style one b -2") << 0x1111 << QStringList{"2011", "0.811", "", "-2", "0.711"} << 2.0 << 10.0
        << 2011 * (1 + 0.811 * lg(2)) / std::pow(8.0, 0.711);
    QTest::newRow("style one c 0") << 0x1111 << QStringList{"2011", "0", "", "8", "0.711"} << 5.0 << 10.0
        << 2011 / std::pow(18.0, 0.711);
    QTest::newRow("style two") << 0x1211 << QStringList{"2500", "", "1200", "10", "0.65"} << 3.0 << 5.0
        << (2500 + 1200 * lg(3)) / std::pow(15.0, 0.65);
    QTest::newRow("quotient") << 0x1111 << QStringList{"@", "167*(1+0.8*lgP)", "(t+10)^0.7", "", ""} << 2.0 << 20.0
        << 167 * (1 + 0.8 * lg(2)) / std::pow(30.0, 0.7);
    // c is "0", b 8 and n 1 at t = 2: 1.5*2/(2+8)^1 = 3/10 = 0.3.
    QTest::newRow("1.5(2) multiplies") << 0x1111 << QStringList{"1.5(2)", "0", "", "8", "1"} << 2.0 << 2.0 << 0.3;
}

// Each row is built before Evaluate is called. qFuzzyCompare allows only a tiny relative
// difference, and a failure prints the value with 17 digits.
void TestFormulaText::evaluate()
{
    QFETCH(int, type);
    QFETCH(QStringList, params);
    QFETCH(double, P);
    QFETCH(double, t);
    QFETCH(double, value);
    TFormulaObject f = makeFormula(type, params.value(0), params.value(1), params.value(2), params.value(3), params.value(4));
    BuildFormulaText(f);
    const double got = Evaluate(f, P, t);
    QVERIFY2(qFuzzyCompare(got, value), qPrintable(QString::number(got, 'g', 17)));
}

void TestFormulaText::evaluateFailure_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("message");
    // Without a logarithm bit the P term reads "**P", which the evaluator rejects.
    QTest::newRow("no log bit") << 0x111 << QStringList{"2011", "0.811", "", "8", "0.711"}
        << "出错：Unbalanced stack or queue operation";
    // b "-2" in style two gives "(t+-2)", which the evaluator refuses with the stack message.
    QTest::newRow("style two signed b") << 0x1211 << QStringList{"2500", "", "1200", "-2", "0.65"}
        << "出错：Unbalanced stack or queue operation";
    // The text "abc" as c goes into the expression as written and the evaluator cannot read it.
    QTest::newRow("text parameter") << 0x1111 << QStringList{"2011", "abc", "", "8", "0.711"}
        << "出错：无法识别的数值!";
    // b "8" is unbracketed, so a1 "(2000+Q)" is no range variable and its Q reaches the evaluator.
    QTest::newRow("invalid range text left in") << 0x1111 << QStringList{"(2000+Q)", "0", "", "8", "0.7"}
        << "出错：无法识别的数值!";
    // No style bit leaves the expression empty, and evaluating it gives the same message as
    // EvalParamExpression on "".
    QTest::newRow("no style bit: empty expression") << 0x1011 << QStringList{"2011", "0.811", "", "8", "0.711"}
        << "无效的表达式";
}

// Evaluate at P = 5 and t = 10 must throw; if it returns, the failure shows the built expression.
void TestFormulaText::evaluateFailure()
{
    QFETCH(int, type);
    QFETCH(QStringList, params);
    QFETCH(QString, message);
    TFormulaObject f = makeFormula(type, params.value(0), params.value(1), params.value(2), params.value(3), params.value(4));
    BuildFormulaText(f);
    try {
        Evaluate(f, 5, 10);
        QFAIL(qPrintable(QStringLiteral("no error for ") + f.A_计算公式));
    } catch (const StormError &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestFormulaText::cli_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("substituted");
    QTest::addColumn<double>("value");

    QTest::newRow("worked example")
        << QStringList{"formula", "--type", "4369", "--a1", "2011", "--c", "0.811", "--b", "8", "--n", "0.711", "-P",
                       "5", "-t", "10"}
        << "q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)" << "2011*(1+0.811*(10g5))/(10+8)^(0.711)"
        << 2011 * (1 + 0.811 * lg(5)) / std::pow(18.0, 0.711);
    // "0x1111" is read as hex, the same type as 4369.
    QTest::newRow("negative b, hex type")
        << QStringList{"formula", "--type", "0x1111", "--a1", "2011", "--c", "0.811", "--b", "-2", "--n", "0.711",
                       "-P", "2", "-t", "10"}
        << "q=2011(1+0.811lgP)/(t-2)^0.711 (L/s.ha)" << "2011*(1+0.811*(10g2))/(10-2)^(0.711)"
        << 2011 * (1 + 0.811 * lg(2)) / std::pow(8.0, 0.711);
    // 4642 = 0x1222: lg, style two, mm/min and i=. The value is (10 + 8*lg 3)/(8+12)^0.7.
    QTest::newRow("style two mm/min")
        << QStringList{"formula", "--type", "4642", "--a1", "10", "--a1c", "8", "--b", "12", "--n", "0.7", "-P", "3",
                       "-t", "8"}
        << "i=(10+8lgP)/(t+12)^0.7 (mm/min)" << "(10+8*(10g3))/(8+12)^(0.7)" << (10 + 8 * lg(3)) / std::pow(20.0, 0.7);
    // The "--type=4369" form is read too. a1, b and n are bracketed, so range variables are worked
    // out first and the printed texts carry their values.
    QTest::newRow("range variables")
        << QStringList{"formula", "--type=4369", "--a1", "(2000+100LGP)", "--c", "0", "--b", "(8+0.1*T)", "--n",
                       "(0.6+0.05LGP)", "-P", "2", "-t", "10"}
        << "q=2030.103/(t+9)^0.61505 (L/s.ha)" << "2030.103/(10+9)^(0.61505)" << 2030.103 / std::pow(19.0, 0.61505);
    // 17 = 0x11 is a quotient, and b and n may be left out.
    QTest::newRow("quotient without b and n")
        << QStringList{"formula", "--type", "17", "--a1", "@", "--c", "2011", "--a1c", "(t+8)^0.711", "-P", "5", "-t",
                       "10"}
        << "q=2011/(t+8)^0.711 (L/s.ha)" << "(2011)/((10+8)^0.711)" << 2011 / std::pow(18.0, 0.711);
}

// The command must exit 0 and print exactly three non-empty lines: the display text, the
// expression with P and t substituted, and the value. The value line must parse close to the
// expected value and be exactly formatG of what it parses to.
void TestFormulaText::cli()
{
    QFETCH(QStringList, args);
    QFETCH(QString, display);
    QFETCH(QString, substituted);
    QFETCH(double, value);
    const CliResult r = runCli(args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], display);
    QCOMPARE(lines[1], substituted);
    double got = 0;
    QVERIFY(Numbers::parseNumber(lines[2], &got));
    QVERIFY2(qFuzzyCompare(got, value), qPrintable(lines[2]));
    QCOMPARE(lines[2], Numbers::formatG(got));
}

void TestFormulaText::cliErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QStringList all{"formula", "--type", "4369", "--a1", "2011", "--c", "0.811", "--b", "8", "--n", "0.711",
                          "-P", "5", "-t", "10"};
    // The arguments with one option's value replaced, or the option left out when value is null.
    const auto with = [&all](const QString &option, const QString &value) {
        QStringList args = all;
        const qsizetype at = args.indexOf(option);
        if (value.isNull())
            args.remove(at, 2);
        else
            args[at + 1] = value;
        return args;
    };
    // Option problems are reported by naming the option in standard error.
    QTest::newRow("missing type") << with("--type", QString()) << "--type";
    // The type must be an integer: "4369.5" and "abc" are both refused.
    QTest::newRow("type not integer") << with("--type", "4369.5") << "--type";
    QTest::newRow("type text") << with("--type", "abc") << "--type";
    QTest::newRow("missing a1") << with("--a1", QString()) << "--a1";
    QTest::newRow("missing b") << with("--b", QString()) << "--b";
    QTest::newRow("missing n") << with("--n", QString()) << "--n";
    QTest::newRow("missing P") << with("-P", QString()) << "-P";
    QTest::newRow("missing t") << with("-t", QString()) << "-t";
    // A t that is not a number gives a message of its own rather than the option name.
    QTest::newRow("bad t") << with("-t", "x") << "出错：[降雨历时t(分钟)]数值有误，请检查！";
    QTest::newRow("evaluator error") << with("--c", "abc") << "出错：无法识别的数值!";
    QTest::newRow("range variable error")
        << QStringList{"formula", "--type", "4369", "--a1", "(1+Q)", "--b", "(8)", "--n", "(0.7)", "-P", "5", "-t", "10"}
        << "出错：无法识别的数值!";
    // An unknown option is refused and named as well.
    QTest::newRow("unknown option") << (all + QStringList{"--x", "1"}) << "--x";
}

// Each failure must exit 1, print nothing to standard output, and carry the message somewhere in
// standard error.
void TestFormulaText::cliErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliResult r = runCli(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

// Parameters that put a factor straight against lg or ln (0.8lnP, 100LGP): the product is
// kept, so they evaluate to their mathematical value. P = 5 and t = 10 unless given.
void TestFormulaText::factorsAgainstLogarithms_data()
{
    // Expected values are literals checked with closeTo, a relative tolerance of 1e-11.
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("params"); // a1, c, a1c, b, n
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("value");
    // Quotient: (c)/(a1c) = 167*(1+0.8*ln 5)/(10+10)^0.7.
    QTest::newRow("quotient, 0.8lnP") << 0x11 << QStringList{"@", "167(1+0.8lnP)", "(t+10)^0.7", "", ""} << 5.0
                                      << 10.0 << 46.92089598515479;
    QTest::newRow("quotient, upper case and blanks")
        << 0x11 << QStringList{"@", "167 (1+0.8 LNP)", "(t+10)^0.7", "", ""} << 5.0 << 10.0 << 46.92089598515479;
    // 167*(1+0.8*lg 6)/20^0.7.
    QTest::newRow("quotient, 0.8lg(P+1)") << 0x11 << QStringList{"@", "167(1+0.8lg(P+1))", "(t+10)^0.7", "", ""}
                                          << 5.0 << 10.0 << 33.28019028449095;
    // 2011*(1+0.811*lg 5)/18^0.711, the worked example written as one quotient.
    QTest::newRow("quotient, 0.811lgP") << 0x11 << QStringList{"@", "2011(1+0.811lgP)", "(t+8)^0.711", "", ""}
                                        << 5.0 << 10.0 << 403.59409975083236;
    // An a1c of 1 means c alone: 100*ln 5*(10+1).
    QTest::newRow("quotient, factor after lnP") << 0x11 << QStringList{"@", "100lnP(t+1)", "1", "", ""} << 5.0
                                                << 10.0 << 1770.3828945303762;
    // Style one with c "0" builds a1/(t+b)^(n): (2000+100*lg 5)/(10+8)^(0.6+0.05*lg 5). The b
    // has no bracket, so these are no range variables and go into the expression as written.
    QTest::newRow("style one, 100LGP and 0.05LGP")
        << 0x1111 << QStringList{"(2000+100LGP)", "0", "", "8", "(0.6+0.05LGP)"} << 5.0 << 10.0
        << 330.3051466540985;
    // The same parameters at P = 3 and t = 20.
    QTest::newRow("style one, P 3 t 20")
        << 0x1111 << QStringList{"(2000+100LGP)", "0", "", "8", "(0.6+0.05LGP)"} << 3.0 << 20.0
        << 256.1241855332581;
    // A factor against t in the denominator: 167*(1+0.8*ln 5)/(2*10+10)^0.7.
    QTest::newRow("quotient, 2t") << 0x11 << QStringList{"@", "167(1+0.8lnP)", "(2t+10)^0.7", "", ""} << 5.0
                                  << 10.0 << 35.32664672648296;
    // Style two with a1c "0" builds (a1)/(t+b)^(n): (2000+100*ln 5)/(10+10)^0.7.
    QTest::newRow("style two, 100LNP") << 0x2211 << QStringList{"(2000+100LNP)", "", "0", "10", "0.7"} << 5.0
                                       << 10.0 << 265.4131860233236;
}

// A StormError fails the row with the built expression and its message, and a wrong value is shown
// with the expression and 17 digits.
void TestFormulaText::factorsAgainstLogarithms()
{
    QFETCH(int, type);
    QFETCH(QStringList, params);
    QFETCH(double, P);
    QFETCH(double, t);
    QFETCH(double, value);
    TFormulaObject f = makeFormula(type, params.value(0), params.value(1), params.value(2), params.value(3), params.value(4));
    BuildFormulaText(f);
    double got = 0;
    try {
        got = Evaluate(f, P, t);
    } catch (const StormError &e) {
        QFAIL(qPrintable(f.A_计算公式 + QStringLiteral(": ") + e.message()));
    }
    QVERIFY2(closeTo(got, value), qPrintable(f.A_计算公式 + QStringLiteral(" = ") + QString::number(got, 'g', 17)));
}

// The same parameters through the command line's formula command.
void TestFormulaText::factorsAgainstLogarithmsCli_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<double>("value");
    // Type 17 is a quotient, as in factorsAgainstLogarithms.
    QTest::newRow("quotient")
        << QStringList{"formula", "--type", "17", "--a1", "@", "--c", "167(1+0.8lnP)", "--a1c", "(t+10)^0.7", "-P", "5",
                       "-t", "10"}
        << 46.92089598515479;
    QTest::newRow("style one")
        << QStringList{"formula", "--type", "4369", "--a1", "(2000+100LGP)", "--c", "0", "--b", "8", "--n",
                       "(0.6+0.05LGP)", "-P", "5", "-t", "10"}
        << 330.3051466540985;
    // Range variables (a1, b and n bracketed): a1 = 167*(1+0.8*lg 2) = 207.21761 (five
    // decimals kept), then 207.21761/(10+8)^0.7.
    QTest::newRow("range variable with a factor before its bracket")
        << QStringList{"formula", "--type", "4369", "--a1", "(167(1+0.8LGP))", "--c", "0", "--b", "(8)", "--n", "(0.7)",
                       "-P", "2", "-t", "10"}
        << 27.399075353282125;
}

// Only the value line is compared, and the substituted expression goes into the failure message.
void TestFormulaText::factorsAgainstLogarithmsCli()
{
    QFETCH(QStringList, args);
    QFETCH(double, value);
    const CliResult r = runCli(args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    double got = 0;
    QVERIFY(Numbers::parseNumber(lines[2], &got));
    QVERIFY2(closeTo(got, value), qPrintable(lines[1] + QStringLiteral(" = ") + lines[2]));
}

// A user formula of that kind, as the main calculation evaluates it (the intensity command).
void TestFormulaText::factorsAgainstLogarithmsInUserFormula()
{
    // One directory holds the user formula file and the other serves as the data directory; both
    // are removed when the test ends.
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    // The file goes into the directory named by STORMCALC_PROGRAM_DIR below, so the intensity
    // command run with that environment reads this record.
    QFile file(programDir.filePath(QStringLiteral("自定义暴雨强度公式.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // GBK bytes of "50001|重庆|测试市|17|@|167(1+0.8lnP)|(t+10)^0.7||".
    file.write(QByteArray("50001|\xd6\xd8\xc7\xec|\xb2\xe2\xca\xd4\xca\xd0|17|@|167(1+0.8lnP)|(t+10)^0.7||\r\n"));
    file.close();
    const QStringList env{QStringLiteral("STORMCALC_PROGRAM_DIR=") + programDir.path(),
                          QStringLiteral("STORMCALC_DATA_DIR=") + dataDir.path(),
                          QStringLiteral("STORMCALC_LAYOUT=portable")};
    // Runs intensity for the two names in the record at P = 5 and t = 10.
    const CliResult r = runCli({"intensity", "重庆", "测试市", "-P", "5", "-t", "10"}, {}, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 3);
    // The q line is expected third from the end, and mid(2) drops "q=" before parsing. Type 17 and
    // the same c and a1c as the quotient row of factorsAgainstLogarithms must give its value.
    QVERIFY2(lines.at(lines.size() - 3).startsWith(QStringLiteral("q=")), qPrintable(r.out));
    double q = 0;
    QVERIFY(Numbers::parseNumber(lines.at(lines.size() - 3).mid(2), &q));
    QVERIFY2(closeTo(q, 46.92089598515479), qPrintable(r.out));
}

// A logarithm of something the rewriting does not know (t, or nothing) has no sound
// reading: the evaluator refuses it instead of giving a value.
void TestFormulaText::logarithmWithoutReadingRefused_data()
{
    // Each row puts into c a logarithm of t, of a number, of nothing or of 2P, and all four must
    // fail with the same message.
    QTest::addColumn<QStringList>("params");
    QTest::newRow("ln of t") << QStringList{"@", "167(1+0.8lnt)", "(t+10)^0.7", "", ""};
    QTest::newRow("lg of a number") << QStringList{"@", "167(1+0.8lg10)", "(t+10)^0.7", "", ""};
    QTest::newRow("lg of nothing") << QStringList{"@", "167(1+0.8lg)", "(t+10)^0.7", "", ""};
    QTest::newRow("ln of 2P") << QStringList{"@", "167(1+0.8ln(2P))", "(t+10)^0.7", "", ""};
}

// If Evaluate returns, the failure reports the value it gave; otherwise the message must be the
// unrecognised-value one.
void TestFormulaText::logarithmWithoutReadingRefused()
{
    QFETCH(QStringList, params);
    TFormulaObject f = makeFormula(0x11, params.value(0), params.value(1), params.value(2), params.value(3), params.value(4));
    BuildFormulaText(f);
    try {
        const double v = Evaluate(f, 5, 10);
        QFAIL(qPrintable(f.A_计算公式 + QStringLiteral(" gave ") + QString::number(v, 'g', 17)));
    } catch (const StormError &e) {
        QCOMPARE(e.message(), QStringLiteral("出错：无法识别的数值!"));
    }
}

// Builds a main that runs the slots under a QCoreApplication with no GUI; the .moc include
// supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFormulaText)
#include "tst_formula_text.moc"
