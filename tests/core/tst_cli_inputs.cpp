// The inputs of the calculations as the command line and the modes take them: physical
// ranges named by field, help texts in Chinese, one "出错：" per message, cities now given per
// zone, and formulas used outside their stated conditions.
#include "calc/CalcSteps.h"
#include "calc/CityZones.h"
#include "catalogue/AutoChoice.h"
#include "tests/common/CliRunner.h"

#include <QtTest>

// Runs stormcalc-cli through runCli and checks its exit code, stdout and stderr. It also calls
// CalcSteps, CityZones and AutoChoice directly, so each message is checked both where it is made
// and where the user sees it. Each slot ending in _data feeds the slot of the same name without
// the suffix, by Qt Test's naming rule.
class TestCliInputs : public QObject {
    Q_OBJECT
private slots:
    void helpIsChinese();
    void rangesOfTheInputs_data();
    void rangesOfTheInputs();
    void outOfRangeOnTheCommandLine_data();
    void outOfRangeOnTheCommandLine();
    void zonesOfASplitCity();
    void splitCityOnTheCommandLine();
    void unmetConditions_data();
    void unmetConditions();
    void bookSaysOutsideTheConditions();
};

// Checks that --help exits 0, uses the Chinese usage and command headings with no English heading
// left, and keeps the English command and option names. Usage and unknown-option errors go to
// stderr with exit code 1.
void TestCliInputs::helpIsChinese()
{
    const CliResult r = runCli({"--help"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("用法：stormcalc-cli 命令 [参数]")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("命令：\n")));
    QVERIFY(!r.out.contains(QStringLiteral("Usage")));
    QVERIFY(!r.out.contains(QStringLiteral("Commands")));
    // Only help lines that begin with two spaces and one of the six command names are checked for
    // PROVINCE or FILE placeholders; any other line of the help may still contain them.
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("  storm ")) || line.startsWith(QStringLiteral("  storage "))
            || line.startsWith(QStringLiteral("  idf ")) || line.startsWith(QStringLiteral("  book "))
            || line.startsWith(QStringLiteral("  intensity ")) || line.startsWith(QStringLiteral("  detail ")))
            QVERIFY2(!line.contains(QStringLiteral("PROVINCE")) && !line.contains(QStringLiteral("FILE")), qPrintable(line));
    }
    // Command and option names stay.
    QVERIFY(r.out.contains(QStringLiteral("  storm 省 市 -P P --duration 总历时 --step 步长")));
    // The storm command is otherwise complete, so the only error is the option; stderr must be
    // exactly that one line with its newline and nothing else.
    const CliResult unknown = runCli({"storm", "上海", "上海", "--frobnicate"});
    QCOMPARE(unknown.exitCode, 1);
    QCOMPARE(unknown.err, QStringLiteral("未知选项：--frobnicate\n"));
    // A province without a city is too few positional arguments: the command's own usage line
    // starts stderr rather than the general help.
    const CliResult usage = runCli({"storm", "上海"});
    QCOMPARE(usage.exitCode, 1);
    QVERIFY2(usage.err.startsWith(QStringLiteral("用法：storm 省 市 -P P")), qPrintable(usage.err));
}

void TestCliInputs::rangesOfTheInputs_data()
{
    // The Quantity enum is carried as an int column and cast back in the test. An empty problem
    // means the value is accepted; otherwise it is the exact range text that the command line
    // later puts in parentheses.
    QTest::addColumn<int>("quantity");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("problem");
    using Q = CalcSteps::Quantity;
    // Both ends of the repeat-year range are inclusive: 0.1 and 1000 pass, while 1e-20 and 1001
    // get the same message.
    QTest::newRow("P 0.1") << int(Q::RepeatYear) << 0.1 << "";
    QTest::newRow("P 1000") << int(Q::RepeatYear) << 1000.0 << "";
    QTest::newRow("P 1e-20") << int(Q::RepeatYear) << 1e-20 << "重现期须在0.1～1000年之间";
    QTest::newRow("P 1001") << int(Q::RepeatYear) << 1001.0 << "重现期须在0.1～1000年之间";
    // Duration 1440 is the inclusive upper bound; 1441 is refused.
    QTest::newRow("t 1440") << int(Q::Duration) << 1440.0 << "";
    QTest::newRow("t 1441") << int(Q::Duration) << 1441.0 << "降雨历时须大于0且不超过1440分钟";
    // The m² bound is 1e10 inclusive. The ha bound is 1e6, so infinity is refused by the same
    // message as any large value.
    QTest::newRow("F 1e10 m2") << int(Q::AreaM2) << 1e10 << "";
    QTest::newRow("F 1e308 m2") << int(Q::AreaM2) << 1e308 << "汇水面积须大于0且不超过10000000000m²";
    QTest::newRow("F 1e6 ha") << int(Q::AreaHa) << 1e6 << "";
    QTest::newRow("F inf ha") << int(Q::AreaHa) << qInf() << "汇水面积须大于0且不超过1000000ha";
    // The runoff coefficient bound is open at 0 and closed at 1: 1 passes, while 0 and 1.5 both
    // fail.
    QTest::newRow("ψ 1") << int(Q::RunoffCoefficient) << 1.0 << "";
    QTest::newRow("ψ 1.5") << int(Q::RunoffCoefficient) << 1.5 << "综合径流系数须大于0且不超过1";
    QTest::newRow("ψ 0") << int(Q::RunoffCoefficient) << 0.0 << "综合径流系数须大于0且不超过1";
    QTest::newRow("k 20") << int(Q::FlowK) << 20.0 << "流量校正系数须大于0且不超过10";
    QTest::newRow("slope 2000") << int(Q::Slope) << 2000.0 << "坡度须大于0且不超过1000‰";
    // A NaN outflow must produce the range message like any other out-of-range value, not an empty
    // string.
    QTest::newRow("outflow NaN") << int(Q::Outflow) << qQNaN() << "排放流量须大于0且不超过1000000L/s";
    QTest::newRow("capture 20") << int(Q::Capture) << 20.0 << "";
}

// RangeProblem returns an empty string for an accepted value, so every accepted row compares
// against an empty string.
void TestCliInputs::rangesOfTheInputs()
{
    QFETCH(int, quantity);
    QFETCH(double, value);
    QFETCH(QString, problem);
    QCOMPARE(CalcSteps::RangeProblem(static_cast<CalcSteps::Quantity>(quantity), value), problem);
}

// Each refused value names its field and the range, after a single "出错：".
void TestCliInputs::outOfRangeOnTheCommandLine_data()
{
    // The message column is the whole stderr line without its trailing newline, which the test
    // appends.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // The parenthesised text equals the RangeProblem text for the same value, e.g. the "F 1e308
    // m2" row above, so both tests fail together if the wording changes.
    QTest::newRow("book: area 1e308 m²")
        << QStringList{"book", "上海", "上海", "--mode", "3", "--F", "1e308"}
        << "出错：[汇水面积F]数值有误，请检查！（汇水面积须大于0且不超过10000000000m²）";
    QTest::newRow("book: ψ 1.5") << QStringList{"book", "上海", "上海", "--mode", "1", "--psi", "1.5"}
                                 << "出错：[综合径流系数ψ]数值有误，请检查！（综合径流系数须大于0且不超过1）";
    QTest::newRow("book: P 5000") << QStringList{"book", "上海", "上海", "--mode", "1", "-P", "5000"}
                                  << "出错：[重现期P]数值有误，请检查！（重现期须在0.1～1000年之间）";
    QTest::newRow("intensity: t 2000") << QStringList{"intensity", "上海", "上海", "-P", "3", "-t", "2000"}
                                       << "出错：[降雨历时t(分钟)]数值有误，请检查！（降雨历时须大于0且不超过1440分钟）";
    // Storage given --capture and no place takes the area in ha, so 1e308 is refused against the
    // 1e6 ha bound, not the m² one.
    QTest::newRow("storage: area 1e308 ha")
        << QStringList{"storage", "--capture", "10", "--area", "1e308", "--psi", "0.9", "--beta", "1.2"}
        << "出错：[汇水面积F(ha)]数值有误，请检查！（汇水面积须大于0且不超过1000000ha）";
    QTest::newRow("storage: outflow 1e300")
        << QStringList{"storage", "上海", "上海", "-P", "3", "--duration", "120", "--step", "5", "--area", "2", "--psi",
                       "0.9", "--outflow", "1e300"}
        << "出错：[排放流量Q′(L/s)]数值有误，请检查！（排放流量须大于0且不超过1000000L/s）";
    QTest::newRow("storage: capture 5000")
        << QStringList{"storage", "--capture", "5000", "--area", "2", "--psi", "0.9", "--beta", "1.2"}
        << "出错：[截流雨量D(mm)]数值有误，请检查！（截流雨量须大于0且不超过1000mm）";
    // For idf, a bad option value is reported as the option name and the raw value, with no "出错："
    // prefix, followed by the same range text.
    QTest::newRow("idf: P 1e-20") << QStringList{"idf", "上海", "上海", "--P", "1e-20"}
                                  << "选项 --P 的数值有误：1e-20（重现期须在0.1～1000年之间）";
    // The formula command, with coefficients given on the command line, refuses P exactly as book
    // does.
    QTest::newRow("formula: P 1e-20")
        << QStringList{"formula", "--type", "4369", "--a1", "2011", "--c", "0.811", "--b", "8", "--n", "0.711", "-P",
                       "1e-20", "-t", "10"}
        << "出错：[重现期P]数值有误，请检查！（重现期须在0.1～1000年之间）";
}

// Each case exits 1 with stderr equal to the row's message. The error prefix must appear only
// once, and stdout must not show an "INF" value.
void TestCliInputs::outOfRangeOnTheCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliResult r = runCli(args);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, message + QLatin1Char('\n'));
    QVERIFY(!r.err.contains(QStringLiteral("出错：出错：")));
    QVERIFY(!r.out.contains(QStringLiteral("INF")));
}

// zonesOf keeps, in list order, the entries that begin with the city directly followed by an ASCII
// or full-width opening bracket. So "广州市区" and the other city's zones are left out.
void TestCliInputs::zonesOfASplitCity()
{
    const QStringList list{QStringLiteral("广州(从化区)"), QStringLiteral("广州(中心城区)"), QStringLiteral("深圳(东部)"),
                           QStringLiteral("广州市区"), QStringLiteral("佛山（南海区）")};
    QCOMPARE(CityZones::zonesOf(list, QStringLiteral("广州")),
             (QStringList{QStringLiteral("广州(从化区)"), QStringLiteral("广州(中心城区)")}));
    QCOMPARE(CityZones::zonesOf(list, QStringLiteral("佛山")), QStringList{QStringLiteral("佛山（南海区）")});
    // A city the list holds itself, an unknown city and no city have no zones to ask for.
    QVERIFY(CityZones::zonesOf(list + QStringList{QStringLiteral("广州")}, QStringLiteral("广州")).isEmpty());
    // A city with no bracketed entries and an empty city name both yield an empty list.
    QVERIFY(CityZones::zonesOf(list, QStringLiteral("杭州")).isEmpty());
    QVERIFY(CityZones::zonesOf(list, QString()).isEmpty());
    // question joins province and city with a hyphen before the fixed prompt text.
    QCOMPARE(CityZones::question(QStringLiteral("广东"), QStringLiteral("广州")),
             QStringLiteral("广东-广州的暴雨强度公式按分区给出，请选择分区："));
}

// For each of three commands, a city whose formulas are given per zone, named without a zone,
// exits 1 with nothing on stdout. Stderr must list every zone in this exact order and tell the
// user to choose one with --city.
void TestCliInputs::splitCityOnTheCommandLine()
{
    const QString zones = QStringLiteral("广东-广州的暴雨强度公式按分区给出，请用 --city 指定分区：广州(从化区)、广州(番禺区)、"
                                         "广州(花都区)、广州(黄埔区)、广州(增城区)、广州(中心城区)\n");
    for (const QStringList &args : {QStringList{"intensity", "广东", "广州", "-P", "3", "-t", "10"},
                                    QStringList{"storm", "广东", "广州", "-P", "3", "--duration", "120", "--step", "5"},
                                    QStringList{"book", "广东", "广州", "--mode", "1"}}) {
        const CliResult r = runCli(args);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, zones);
        QVERIFY(r.out.isEmpty());
    }
}

void TestCliInputs::unmetConditions_data()
{
    // Columns: the formula's condition string, with terms separated by "|", then P, t, the
    // expected unmet-condition text and the longest duration the condition allows.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("longest");
    // P=1 fails P≥2 but meets P≤100, and t=3 fails T≥5 but meets T≤1440. The two failures are
    // joined by "；" in the order of the terms. T≤1440 makes 1440 the longest duration.
    QTest::newRow("武汉 P = 1, t = 3") << "P≥2|P≤100|T≥5|T≤1440" << 1.0 << 3.0
                                   << "重现期P=1年不满足P≥2；降雨历时t=3分钟不满足T≥5" << 1440.0;
    QTest::newRow("within") << "P≥2|P≤100|T≥5|T≤1440" << 2.0 << 5.0 << "" << 1440.0;
    // With no condition there is nothing to fail, and the longest known duration falls back to
    // 180.
    QTest::newRow("no condition") << "" << 1.0 << 3.0 << "" << 180.0;
    // Lower-case p terms are read as P: 20 meets p≥2 and fails p≤10. No T term means t is not
    // checked and the longest stays 180.
    QTest::newRow("lower case, two P terms") << "p≥2|p≤10" << 20.0 << 3.0 << "重现期P=20年不满足p≤10" << 180.0;
    // A strict T<120 term both refuses t=150 and sets the longest known duration to 120.
    QTest::newRow("T< only") << "T<120" << 3.0 << 150.0 << "降雨历时t=150分钟不满足T<120" << 120.0;
}

void TestCliInputs::unmetConditions()
{
    QFETCH(QString, condition);
    QFETCH(double, P);
    QFETCH(double, t);
    QFETCH(QString, text);
    QFETCH(double, longest);
    QCOMPARE(AutoChoice::UnmetConditionText(condition, P, t), text);
    QCOMPARE(AutoChoice::LongestKnownDuration(condition), longest);
}

// 武汉's formula states P≥2|P≤100|T≥5|T≤1440: P = 1 and t = 3 compute, and the book says they
// lie outside; P = 2 and t = 5 say nothing.
void TestCliInputs::bookSaysOutsideTheConditions()
{
    // Values outside the formula's stated conditions still compute (exit 0). The book output
    // prints the condition line directly followed by the out-of-range line, both indented six
    // spaces.
    const CliResult r = runCli({"book", "湖北", "武汉", "--mode", "1", "-P", "1", "-t", "3"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("      适用条件：P≥2|P≤100|T≥5|T≤1440\n"
                                           "      超出公式适用范围：重现期P=1年不满足P≥2；降雨历时t=3分钟不满足T≥5\n")),
             qPrintable(r.out.left(1200)));
    // P=2 and t=5 sit exactly on the lower bounds, so no out-of-range line is printed.
    const CliResult in = runCli({"book", "湖北", "武汉", "--mode", "1", "-P", "2", "-t", "5"});
    QVERIFY2(in.exitCode == 0, qPrintable(in.err));
    QVERIFY(!in.out.contains(QStringLiteral("超出公式适用范围")));
}

// Runs every private slot in declaration order.
QTEST_MAIN(TestCliInputs)
#include "tst_cli_inputs.moc"
