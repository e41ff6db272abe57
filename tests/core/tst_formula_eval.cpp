/*
 * Exercises the expression evaluator TFormula::Calc and the command-line "eval" command that
 * prints its results. calc_data holds one row per expression, with either the exact double it must
 * return or the full message of the StormError it must throw. Other tests check the ConstValue
 * table: its two built-in constants, constants added by a caller, and that the table survives a
 * failed call. A seeded random test feeds thousands of short texts and accepts only finite values
 * or one of the five known messages. cliEval runs the program through runCli and checks stdout,
 * stderr and the exit code.
 */
#include "catalogue/UnitFormula.h"
#include "common/StormError.h"
#include "tests/common/CliRunner.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

namespace {

// Failures are matched on the whole message, so a changed prefix or wording breaks every row that
// uses these; the fuzz test also takes these five as the only allowed messages.
const QString kUnrecognised = QStringLiteral("出错：无法识别的数值!");
const QString kUnbalanced = QStringLiteral("出错：Unbalanced stack or queue operation");
const QString kZeroDivide = QStringLiteral("出错：Floating point division by zero");
const QString kInvalidOp = QStringLiteral("出错：Invalid floating point operation");
const QString kOverflow = QStringLiteral("出错：Floating point overflow");

// Builds the long repeated inputs of the large-text rows, for example "(1+" repeated 100000 times.
QString repeated(const QString &piece, int times) { return piece.repeated(times); }

} // namespace

class TestFormulaEval : public QObject {
    Q_OBJECT
private slots:
    void calc_data();
    void calc();
    void constants();
    void userConstants();
    void typicalFormulaMatchesClosedForm();
    void evaluatorIsReusableAfterFailure();
    void arbitraryTextNeverCrashes();
    void cliEval_data();
    void cliEval();
};

// Each row: the expression and either its value or the full message of the failure.
void TestFormulaEval::calc_data()
{
    // Failure rows carry 0.0 as a value they never use; success rows carry an empty error, which
    // is how calc tells the two kinds apart.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");
    // Row names are plain C strings, while expressions take a QString so that non-ASCII and
    // generated texts can be passed.
    auto ok = [](const char *name, const QString &expr, double v) { QTest::newRow(name) << expr << v << QString(); };
    auto bad = [](const char *name, const QString &expr, const QString &msg) { QTest::newRow(name) << expr << 0.0 << msg; };

    // Left-associative at every priority; priorities and parentheses.
    ok("2^3^2", "2^3^2", 64);
    ok("3-2-1", "3-2-1", 0);
    ok("8/2/2", "8/2/2", 2);
    ok("1+2*3", "1+2*3", 7);
    ok("(1+2)*3", "(1+2)*3", 9);
    ok("2+3^2*2", "2+3^2*2", 20);
    ok("10-2^3", "10-2^3", 2);
    ok("g before *", "2*3g9", 4);
    // Leading sign: only at the very first character.
    ok("-2^2", "-2^2", -4);
    ok("+3", "+3", 3);
    ok("-5", "-5", -5);
    bad("--5", "--5", kUnbalanced);
    bad("blank then -5", " -5", kUnbalanced);
    bad("2*-3", "2*-3", kUnbalanced);
    bad("(-2)", "(-2)", kUnbalanced);
    bad("5+", "5+", kUnbalanced);
    bad("sign only", "-", kUnbalanced);
    // Logarithms.
    ok("10g100", "10g100", 2);
    ok("2g8", "2g8", 3);
    ok("10g1000", "10g1000", 3);
    ok("ege", "ege", 1);
    ok("2g1", "2g1", 0);
    bad("1g5", "1g5", kZeroDivide);
    bad("1g1", "1g1", kInvalidOp);
    bad("10g0", "10g0", kZeroDivide);
    bad("10g(0-1)", "10g(0-1)", kInvalidOp);
    bad("0g10", "0g10", kZeroDivide);
    bad("(0-1)g10", "(0-1)g10", kInvalidOp);
    bad("0g(0-1): argument first", "0g(0-1)", kInvalidOp);
    bad("(0-1)g0: argument first", "(0-1)g0", kZeroDivide);
    // Division by zero is no failure.
    ok("1/0", "1/0", 0);
    ok("5/(2-2)", "5/(2-2)", 0);
    ok("0/0", "0/0", 0);
    // Powers.
    ok("(0-2)^3", "(0-2)^3", -8);
    ok("(0-2)^2", "(0-2)^2", 4);
    ok("2^0", "2^0", 1);
    ok("0^0", "0^0", 1);
    ok("2^(0-2)", "2^(0-2)", 0.25);
    ok("10^(0-2)", "10^(0-2)", 0.01);
    ok("4^0.5", "4^0.5", 2);
    ok("0^0.5", "0^0.5", 0);
    ok("0^(0-0.5)", "0^(0-0.5)", 0);
    ok("10^308", "10^308", 1e308);
    ok("2^1023", "2^1023", std::ldexp(1.0, 1023));
    ok("2^(0-1074)", "2^(0-1074)", std::ldexp(1.0, -1074));
    ok("1^1e300", "1^1e300", 1);
    ok("(0-1)^1e300", "(0-1)^1e300", 1);
    ok("(0-1)^(1e15+1)", "(0-1)^(1e15+1)", -1);
    ok("0.5^1e9", "0.5^1e9", 0);
    ok("2^(0-1e9)", "2^(0-1e9)", 0);
    bad("(0-8)^(1/3)", "(0-8)^(1/3)", kInvalidOp);
    bad("0^(0-1)", "0^(0-1)", kZeroDivide);
    bad("2^1e9", "2^1e9", kOverflow);
    bad("2^1e300", "2^1e300", kOverflow);
    bad("0.5^(0-1e9)", "0.5^(0-1e9)", kOverflow);
    bad("10^309", "10^309", kOverflow);
    bad("2^1024", "2^1024", kOverflow);
    bad("10^400.5", "10^400.5", kOverflow);
    // Overflow of the plain operators; underflow is quiet.
    bad("1e308*10", "1e308*10", kOverflow);
    bad("1e308+1e308", "1e308+1e308", kOverflow);
    bad("0-1e308-1e308", "0-1e308-1e308", kOverflow);
    bad("1e200/(1/1e200)", "1e200/(1/1e200)", kOverflow);
    ok("1/1e200/1e200", "1/1e200/1e200", 0);
    // Constants.
    ok("∏", QStringLiteral("\u220F"), 3.1415926);
    ok("2*∏", QStringLiteral("2*\u220F"), 6.2831852);
    ok("e", "e", 2.71828);
    bad("∏∏", QStringLiteral("\u220F\u220F"), kUnrecognised);
    bad("E is no constant", "E", kUnrecognised);
    bad("PI", "PI", kUnrecognised);
    // Empty results, stray parentheses, juxtaposition.
    bad("empty", "", QStringLiteral("无效的表达式"));
    ok("blanks only", "   ", 0);
    ok("()", "()", 0);
    ok(")", ")", 0);
    ok("5)", "5)", 5);
    bad("(5", "(5", kUnrecognised);
    bad("(", "(", kUnrecognised);
    bad("operator alone", "*", kUnrecognised);
    bad("g alone", "g", kUnrecognised);
    // Values side by side multiply, with the priority of "*". These gave the value of the
    // last operator before (0, 7, 0, and 2.(3) 0): a wrong number without a word.
    ok("2(3)", "2(3)", 6);
    ok("2(3+4)", "2(3+4)", 14);
    ok("(2)(3)", "(2)(3)", 6);
    ok("(2)3", "(2)3", 6);
    ok("2.(3)", "2.(3)", 6);
    ok("2 (3)", "2 (3)", 6);
    ok("(2) 3", "(2) 3", 6);
    ok("(2)(3)(4)", "(2)(3)(4)", 24);
    ok("-2(3)", "-2(3)", -6);
    ok("e(2)", "e(2)", 5.43656);
    ok("(1+1)(2+3)", "(1+1)(2+3)", 10);
    // Juxtaposition ranks below "^": 2^3(2) is (2^3)*2 = 16, and 2(3)^2 is 2*9 = 18.
    ok("2^3(2)", "2^3(2)", 16);
    ok("1+2(3)", "1+2(3)", 7);
    ok("10g(10)(2)", "10g(10)(2)", 2);
    ok("(10g100)(0.5)", "(10g100)(0.5)", 1);
    ok("2(3)^2", "2(3)^2", 18);
    bad(")(", ")(", kUnrecognised);
    bad("2()", "2()", kUnbalanced);
    bad("lg(10)(2): no lg in the evaluator", "lg(10)(2)", kUnrecognised);
    // Blanks are dropped inside a number, so "2 3" is the single operand 23, not 2*3.
    ok("blanks inside a number stay one number", "2 3", 23);
    // Numbers.
    ok("1 000", "1 000", 1000);
    ok("1 . 5", "1 . 5", 1.5);
    ok("1e3", "1e3", 1000);
    ok("1E2", "1E2", 100);
    ok("5.", "5.", 5);
    ok(".8", ".8", 0.8);
    ok("0.1+0.2", "0.1+0.2", 0.1 + 0.2);
    bad("1e-3", "1e-3", kUnrecognised);
    bad("1e", "1e", kUnrecognised);
    bad("2e", "2e", kUnrecognised);
    bad("e2", "e2", kUnrecognised);
    bad(".", ".", kUnrecognised);
    bad("1.2.3", "1.2.3", kUnrecognised);
    bad("0x10", "0x10", kUnrecognised);
    bad("1e400 is no number", "1e400", kUnrecognised);
    ok("below the double range", "0." + QString(400, u'0') + "1", 0);
    bad("2P", "2P", kUnrecognised);
    bad("1,5", "1,5", kUnrecognised);
    bad("ln", "ln", kUnrecognised);
    bad("log", "log(10)", kUnrecognised);
    // The first failure in postfix order wins.
    bad("fault before unknown", "1g5+2P", kZeroDivide);
    bad("unknown before fault", "2P+1g5", kUnrecognised);
    // Arbitrary Unicode: only the space is a blank, everything else is an operand character.
    bad("tab", "1\t+2", kUnrecognised);
    bad("ideographic space", QStringLiteral("1\u3000+2"), kUnrecognised);
    bad("full-width digit", QStringLiteral("\uFF11+1"), kUnrecognised);
    bad("times sign", QStringLiteral("2\u00D73"), kUnrecognised);
    bad("Chinese", QStringLiteral("暴雨+1"), kUnrecognised);
    bad("emoji", QStringLiteral("\U0001F600+1"), kUnrecognised);
    bad("lone surrogate", QString(QChar(0xD800)) + "+1", kUnrecognised);
    bad("NUL", QString(QChar(0)) + "1", kUnrecognised);
    // Large texts.
    ok("1 MB sum", repeated("1+", 500000) + "1", 500001);
    ok("1 MB blanks", QString(1 << 20, u' '), 0);
    ok("number then 1 MB blanks", "5" + QString(1 << 20, u' '), 5);
    ok("1 MB fraction digits", "0." + QString(1 << 20, u'3'), 1.0 / 3.0);
    ok("1 MB fraction zeros", "0." + QString(1 << 20, u'0'), 0);
    bad("1 MB integer digits", QString(1 << 20, u'1'), kUnrecognised);
    bad("1 MB Chinese", QString(1 << 20, u'中'), kUnrecognised);
    ok("100000 nested parentheses", repeated("(", 100000) + "1+2" + repeated(")", 100000), 3);
    ok("100000 nested sums", repeated("(1+", 100000) + "1" + repeated(")", 100000), 100001);
    bad("100000 open parentheses", repeated("(", 100000) + "5", kUnrecognised);
    ok("100000 close parentheses", "5" + repeated(")", 100000), 5);
    ok("100000 empty pairs", repeated("()", 100000), 0);
    ok("100000 operators", "1" + repeated("-1", 100000), -99999);
    ok("100000 powers", "1" + repeated("^2", 100000), 1);
    bad("100000 products overflow", "2" + repeated("*2", 100000), kOverflow);
    bad("100000 signs", repeated("+", 100000), kUnbalanced);
    bad("100000 products without operands", repeated("*", 100000), kUnbalanced);
}

// The check is an exact ==, not a fuzzy compare, so every value in the table must be the very
// double the evaluator produces. If a row expects an error but Calc returns, QVERIFY2 reports the
// value it got. If Calc throws on a success row, the message is compared with the empty expected
// error and the row fails.
void TestFormulaEval::calc()
{
    QFETCH(QString, expression);
    QFETCH(double, value);
    QFETCH(QString, error);
    const TFormula formula;
    try {
        const double result = formula.Calc(expression);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("expected failure %1, got %2").arg(error).arg(result, 0, 'g', 17)));
        QVERIFY2(result == value,
                 qPrintable(QStringLiteral("got %1, expected %2").arg(result, 0, 'g', 17).arg(value, 0, 'g', 17)));
    } catch (const StormError &e) {
        QCOMPARE(e.message(), error);
    }
}

void TestFormulaEval::constants()
{
    const TFormula formula;
    QCOMPARE(formula.ConstValue.size(), 2);
    QVERIFY(formula.ConstValue.value(QStringLiteral("\u220F")) == 3.1415926);
    QVERIFY(formula.ConstValue.value(QStringLiteral("e")) == 2.71828);
    // The constants as written, not the full-precision ones.
    QVERIFY(formula.Calc(QStringLiteral("\u220F")) != M_PI);
    QVERIFY(formula.Calc(QStringLiteral("e")) != M_E);
}

// Calc looks the constants up at call time, however many there are.
void TestFormulaEval::userConstants()
{
    // A caller may add a name such as "P" and use it in expressions.
    TFormula few;
    few.ConstValue.insert(QStringLiteral("P"), 5);
    QVERIFY(few.Calc(QStringLiteral("P*2")) == 10);

    // With forty added names K0 to K39, K7+K30 = 7+30 = 37. The built-in "e" still resolves, and
    // K40, which was never inserted, is unrecognised.
    TFormula many;
    for (int i = 0; i < 40; ++i)
        many.ConstValue.insert(QStringLiteral("K%1").arg(i), i);
    QVERIFY(many.Calc(QStringLiteral("K7+K30")) == 37);
    QVERIFY(many.Calc(QStringLiteral("e")) == 2.71828);
    try {
        many.Calc(QStringLiteral("K40"));
        QFAIL("K40 is no constant");
    } catch (const StormError &e) {
        QCOMPARE(e.message(), kUnrecognised);
    }
}

// Compares a full rainfall-intensity style expression with the same sum worked in <cmath>,
// allowing a relative error of 1e-13.
void TestFormulaEval::typicalFormulaMatchesClosedForm()
{
    const TFormula formula;
    const double value = formula.Calc(QStringLiteral("2011*(1+0.811*(10g5))/(10+8)^(0.711)"));
    const double expected = 2011 * (1 + 0.811 * std::log10(5.0)) / std::pow(18.0, 0.711);
    QVERIFY2(std::fabs(value - expected) <= 1e-13 * expected,
             qPrintable(QStringLiteral("%1 vs %2").arg(value, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    // With P and t put in as callers do, blanks and all.
    QVERIFY(std::fabs(formula.Calc(QStringLiteral("167 * 12 / (5 + 10) ^ 0.5")) - 167.0 * 12 / std::sqrt(15.0)) < 1e-12);
}

// Calc is called on a const object. After two throwing calls, a normal call must still give 6 and
// the constant table must still hold its two entries, so a failure leaves no parser state behind.
void TestFormulaEval::evaluatorIsReusableAfterFailure()
{
    const TFormula formula;
    QVERIFY_THROWS_EXCEPTION(StormError, formula.Calc(QStringLiteral("(5")));
    QVERIFY_THROWS_EXCEPTION(StormError, formula.Calc(QStringLiteral("2*-3")));
    QVERIFY(formula.Calc(QStringLiteral("2*3")) == 6);
    QCOMPARE(formula.ConstValue.size(), 2);
}

// Random texts over the evaluator's characters and arbitrary code points: every call either
// returns a finite value or fails with one of the known messages.
void TestFormulaEval::arbitraryTextNeverCrashes()
{
    // The alphabet mixes the evaluator's own characters with characters that must be rejected:
    // ",", "P" and an upper-case "E" outside a number.
    const QString alphabet = QStringLiteral("0123456789.eE +-*/^g()\u220F,P");
    const QSet<QString> known{kUnrecognised, kUnbalanced, kZeroDivide, kInvalidOp, kOverflow};
    // A fixed seed makes every run produce the same texts, so a failing text can be reproduced
    // from the printed message.
    QRandomGenerator rng(20240611);
    const TFormula formula;
    for (int round = 0; round < 5000; ++round) {
        QString text;
        const int length = 1 + int(rng.bounded(30));
        for (int i = 0; i < length; ++i) {
            // About one character in eight is a random UTF-16 code unit from 1 to 0xFFFF, which
            // can include lone surrogates. The others are drawn from the alphabet.
            if (rng.bounded(8) == 0)
                text += QChar(char16_t(rng.bounded(1, 0x10000)));
            else
                text += alphabet.at(int(rng.bounded(alphabet.size())));
        }
        try {
            const double v = formula.Calc(text);
            QVERIFY2(std::isfinite(v), qPrintable(text));
        } catch (const StormError &e) {
            QVERIFY2(known.contains(e.message()), qPrintable(text + QStringLiteral(" -> ") + e.message()));
        }
    }
}

// Words after "eval" form one expression, so "2 ^ 10" gives 1024. A success prints the value and
// exits with 0; the typical row expects 15 significant digits. A failure prints the message on
// stderr and exits with 1.
void TestFormulaEval::cliEval_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("leading minus") << QStringList{"eval", "-2^2"} << 0 << "-4\n" << "";
    QTest::newRow("several words") << QStringList{"eval", "2", "^", "10"} << 0 << "1024\n" << "";
    QTest::newRow("typical") << QStringList{"eval", "2011*(1+0.811*(10g5))/(10+8)^(0.711)"} << 0
                             << "403.594099750832\n" << "";
    QTest::newRow("fault") << QStringList{"eval", "1g5"} << 1 << "" << kZeroDivide + "\n";
    QTest::newRow("empty") << QStringList{"eval"} << 1 << "" << QStringLiteral("无效的表达式\n");
}

void TestFormulaEval::cliEval()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // runCli starts the program with these arguments and returns its exit code and its decoded
    // stdout and stderr.
    const CliResult r = runCli(args);
    QCOMPARE(r.err, err);
    QCOMPARE(r.out, out);
    QCOMPARE(r.exitCode, exitCode);
}

QTEST_GUILESS_MAIN(TestFormulaEval)
#include "tst_formula_eval.moc"
