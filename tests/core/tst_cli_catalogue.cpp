// The command-line program over the built-in catalogue: the lists, the intensity of the
// formula step, the book and the catalogue self-test.
#include "tests/common/CliRunner.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the program against a program folder and a data folder of its own, so a user formulas
// file or user pipes file beside the built program (or in the user's data folder) never
// changes what the built-in catalogue gives. userFormulas, when given, is copied in as the
// user formulas file.
CliResult runIsolated(const QStringList &args, const QString &userFormulas = {}, const QString &workDir = {},
                      const QStringList &extraEnv = {})
{
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    if (!userFormulas.isEmpty())
        QFile::copy(userFormulas, programDir.filePath(QStringLiteral("自定义暴雨强度公式.txt")));
    QStringList env{QStringLiteral("STORMCALC_PROGRAM_DIR=") + programDir.path(),
                    QStringLiteral("STORMCALC_DATA_DIR=") + dataDir.path(),
                    QStringLiteral("STORMCALC_LAYOUT=portable")};
    return runCli(args, workDir, env + extraEnv);
}

// The book's lines with every run of blanks made one blank: the columns are padded to
// pixel widths of the window's font, which the numbers do not depend on.
QStringList squeezedLines(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n')))
        out << line.simplified();
    return out;
}

} // namespace

class TestCliCatalogue : public QObject {
    Q_OBJECT
private slots:
    void formulaOptionChoosesTheEntry_data();
    void formulaOptionChoosesTheEntry();
    void lists_data();
    void lists();
    void intensity_data();
    void intensity();
    void refusals_data();
    void refusals();
    void bookModes_data();
    void bookModes();
    void selftestHasNoErrors();
    void noTemporaryCatalogueLeft();
    void userFileBesideProgramIsIgnored();
    void citiesDifferingInWidthStayApart();
    void bookNumbers_data();
    void bookNumbers();
    void intensityOfLookupNamesNoFlow();
    void lookupBookOfModeThreeHasItsFlow();
    void haikouConversionInTheBookOnly();
};

void TestCliCatalogue::lists_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("contains");
    QTest::newRow("provinces in pinyin order") << QStringList{"provinces"} << "北京" << "重庆\n广东\n";
    QTest::newRow("cities") << QStringList{"cities", "广东"} << "广州(从化区)" << "深圳(西部流域和水系)\n";
    QTest::newRow("formulas") << QStringList{"formulas", "上海", "上海"}
                              << "公式一 总公式\tq=1600(1+0.846lgP)/(t+7)^0.656 (L/s.ha)\t" << "";
    QTest::newRow("automatic city ends with 临时") << QStringList{"formulas", "广东", "深圳(西部流域和水系)"}
                                                  << "公式一 P=1年公式\tq=12140.566/(t+33.494)^1.016 (L/s.ha)\tP=1|T≤180"
                                                  << "\n临时\t\t\n";
}

void TestCliCatalogue::lists()
{
    QFETCH(QStringList, args);
    QFETCH(QString, firstLine);
    QFETCH(QString, contains);
    const CliResult r = runIsolated(args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.section(QLatin1Char('\n'), 0, 0), firstLine);
    QVERIFY(r.out.contains(contains));
}

void TestCliCatalogue::intensity_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("bookLine");
    QTest::newRow("manual city") << QStringList{"上海", "上海", "-P", "5", "-t", "10"} << "q=396.922177173069"
                                 << "计算过程：";
    // The Shenzhen depth table: 3.7 years and 10.2 minutes look up P = 3 and t = 10.
    QTest::newRow("table lookup") << QStringList{"广东", "深圳(西部流域和水系)", "-P", "3.7", "-t", "10.2"}
                                  << "q=377.716666666667"
                                  << "依据重现期P=3.7年，降雨历时t=10.2分钟进行数据库查询……";
    QTest::newRow("range variables") << QStringList{"广东", "广州(从化区)", "-P", "2.5", "-t", "10"}
                                     << "q=391.204336832601" << "区间变量计算：";
}

void TestCliCatalogue::intensity()
{
    QFETCH(QStringList, args);
    QFETCH(QString, q);
    QFETCH(QString, bookLine);
    const CliResult r = runIsolated(QStringList{"intensity"} + args);
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.contains(bookLine));
    QCOMPARE(lines.at(lines.size() - 3), q);
    QVERIFY(lines.at(lines.size() - 2).startsWith(QStringLiteral("i(mm/min)=")));
    QVERIFY(lines.last().startsWith(QStringLiteral("i(mm/h)=")));
}

void TestCliCatalogue::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no formula for P and t") << QStringList{"intensity", "广东", "广州(中心城区)", "-P", "200", "-t", "10"}
                                            << "没有对应的公式";
    QTest::newRow("bad P") << QStringList{"intensity", "上海", "上海", "-P", "0", "-t", "10"}
                           << "出错：[重现期P]数值有误，请检查！";
    QTest::newRow("unknown city") << QStringList{"intensity", "上海", "北京", "-P", "2", "-t", "10"} << "上海没有这个市/地：北京；上海的城市有：上海";
    QTest::newRow("unknown province") << QStringList{"cities", "火星"} << "没有这个省/直辖市：火星；省/直辖市有：北京、重庆、广东、广西、海南、湖北、湖南、江苏、上海、浙江";
    QTest::newRow("book with a refused field") << QStringList{"book", "上海", "上海", "--mode", "1", "--F", "."}
                                               << "出错：[汇水面积F]数值有误，请检查！";
    QTest::newRow("book with a ditch in mode 1") << QStringList{"book", "上海", "上海", "--mode", "1", "--material", "矩形明沟"}
                                                 << "没有这种管道材质：矩形明沟";
}

void TestCliCatalogue::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliResult r = runIsolated(args);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), message);
}

void TestCliCatalogue::bookModes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("sections");
    QTest::newRow("mode 1") << QStringList{"--mode", "1"} << QStringList{"[流量计算]", "[立管计算]", "[排出管计算(充满度1.0)]"};
    QTest::newRow("mode 2") << QStringList{"--mode", "2"}
                            << QStringList{"[悬吊管计算(充满度0.8)]", "[立管计算]", "[排出管计算(充满度1.0)]"};
    QTest::newRow("mode 3 pipe") << QStringList{"--mode", "3"} << QStringList{"[管道计算(充满度1.0)]"};
    QTest::newRow("mode 3 open trapezoid") << QStringList{"--mode", "3", "--material", "梯形明沟"}
                                           << QStringList{"边坡系数 = 2", "[明沟计算]", "明沟水深 = "};
    QTest::newRow("mode 3 covered rectangle") << QStringList{"--mode", "3", "--material", "矩形暗沟"}
                                              << QStringList{"[暗沟计算(充满度1.0)]", "暗沟深度 = "};
}

void TestCliCatalogue::bookModes()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, sections);
    const CliResult r = runIsolated(QStringList{"book", "上海", "上海"} + args);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith(QStringLiteral("计算过程：\n暴雨强度公式：\n      q=1600(1+0.846lgP)/(t+7)^0.656 (L/s.ha)\n")));
    qsizetype at = 0;
    for (const QString &s : sections) {
        const qsizetype found = r.out.indexOf(s, at);
        QVERIFY2(found >= 0, qPrintable(s));
        at = found;
    }
}

void TestCliCatalogue::selftestHasNoErrors()
{
    QTemporaryDir dir;
    const CliResult r = runIsolated({"selftest", "--out", dir.filePath("testResult.txt")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QStringLiteral("\n错误：0\n")));
    QVERIFY(QFile::exists(dir.filePath("testResult.txt")));
}

void TestCliCatalogue::noTemporaryCatalogueLeft()
{
    QTemporaryDir tmp;
    const CliResult r = runIsolated({"provinces"}, {}, {}, {QStringLiteral("TMPDIR=") + tmp.path()});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList());
}

// The isolation above holds: a user formulas file beside the program does not reach a run
// made through runIsolated(), but does reach one that names that folder.
void TestCliCatalogue::userFileBesideProgramIsIgnored()
{
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    QVERIFY(QFile::copy(TestPaths::testData(QStringLiteral("userformulas/width_city.txt")),
                        programDir.filePath(QStringLiteral("自定义暴雨强度公式.txt"))));
    const QStringList env{QStringLiteral("STORMCALC_PROGRAM_DIR=") + programDir.path(),
                          QStringLiteral("STORMCALC_DATA_DIR=") + dataDir.path(),
                          QStringLiteral("STORMCALC_LAYOUT=portable")};
    const CliResult withFile = runCli({"formulas", "重庆", "渝中区"}, {}, env);
    QCOMPARE(withFile.exitCode, 0);
    QVERIFY2(withFile.out.contains(QStringLiteral("自定义\tq=1800(1+0.6lgP)/(t+8)^0.65 (L/s.ha)")),
             qPrintable(withFile.out));
    const CliResult isolated = runIsolated({"formulas", "重庆", "渝中区"});
    QCOMPARE(isolated.exitCode, 0);
    QVERIFY(!isolated.out.contains(QStringLiteral("自定义")));
}

// A user city whose name differs from a catalogue city only in the width of its brackets is
// a city of its own: it is listed beside the catalogue city and its formula can be chosen.
void TestCliCatalogue::citiesDifferingInWidthStayApart()
{
    const QString file = TestPaths::testData(QStringLiteral("userformulas/width_city.txt"));
    const CliResult cities = runIsolated({"cities", "重庆"}, file);
    QCOMPARE(cities.exitCode, 0);
    const QStringList names = cities.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype half = names.indexOf(QStringLiteral("北碚区(嘉陵江以北)"));
    const qsizetype full = names.indexOf(QStringLiteral("北碚区（嘉陵江以北）"));
    QVERIFY2(half >= 0 && full >= 0, qPrintable(cities.out));
    QCOMPARE(full, half + 1); // side by side, the half-width one first
    QCOMPARE(names.count(QStringLiteral("渝中区")), 1); // the same name is one city

    const CliResult user = runIsolated({"formulas", "重庆", "北碚区（嘉陵江以北）"}, file);
    QCOMPARE(user.exitCode, 0);
    QCOMPARE(user.out, QStringLiteral("公式一 自定义\tq=2000(1+0.5lgP)/(t+10)^0.7 (L/s.ha)\t\n"));
    const CliResult catalogue = runIsolated({"formulas", "重庆", "北碚区(嘉陵江以北)"}, file);
    QCOMPARE(catalogue.exitCode, 0);
    QCOMPARE(catalogue.out, QStringLiteral("公式一 总公式\tq=1111(1+0.945lgP)/(t+9.713)^0.561 (L/s.ha)\t\n"));

    // Its intensity is its own formula's: 2000*(1+0.5*lg 5)/(10+10)^0.7 = 331.49506009714
    const CliResult q = runIsolated({"intensity", "重庆", "北碚区（嘉陵江以北）", "-P", "5", "-t", "10"}, file);
    QCOMPARE(q.exitCode, 0);
    QVERIFY2(q.out.contains(QStringLiteral("\nq=331.4950600971")), qPrintable(q.out));
}

// The key numbers of the books of modes 1 to 3 against hand calculations (python3, written
// down as literals) for 上海's formula q = 1600(1+0.846 lgP)/(t+7)^0.656:
// - mode 1 and 2, P 3, t 10: q = 1600*(1+0.846*lg 3)/17^0.656 = 350.10849 -> 350.108 L/(s·ha),
//   126.039 mm/h -> 126; Q = k*ψ*q*F/10000 = 1.5*0.9*350.10849*2000/10000 = 94.529 -> 94.53 L/s;
//   per pipe 94.529/2 = 47.26 L/s; the riser is the first plastic row of Table_G carrying it
//   (dn200×5.9, 62.8 L/s); the discharge pipe the first PVC-U size of at least 300 (dn315,
//   D 0.315 m, n 0.010) at 10‰ full: Q = A R^(2/3) S^(1/2) / n = 143.18 L/s, v = 1.84 m/s; the
//   suspended pipe at 5‰ and filling 0.8 (θ = arccos(1-2*0.8), A = d²(2θ-2 sinθ cosθ)/8,
//   P = dθ): 98.96 L/s, 1.48 m/s.
// - mode 3, P 2, t 15, F 30000, ψ 0.7: q = 264.25347 -> 264.253 (95.13 mm/h -> 95); Q = 554.93 L/s;
//   concrete (n 0.013) at 3‰ full: d300 to d700 carry less, d800 carries 724.28 L/s at 1.44 m/s.
// - mode 3, trapezoidal open ditch, B 0.5 m, m 1.5, n 0.015, J 2‰, two ditches: 277.47 L/s
//   each; the smallest depth in whole millimetres that carries it is 0.304 m (278.36 L/s,
//   0.96 m/s).
void TestCliCatalogue::bookNumbers_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("lines"); // in this order, blanks squeezed
    const QStringList roof{"-P", "3", "-t", "10", "--F", "2000", "--psi", "0.9", "--k", "1.5", "--n", "2"};
    const QStringList flow{"暴雨强度 q = 350.108(L/S.ha) = 126(mm/H)", "总雨水流量Q = K*ψ*q*F/10000",
                           "= 1.5*0.9*350.108*2000/10000 = 94.53(L/s)", "单雨水管(沟)流量 = Q/n = 94.53/2 = 47.26(L/s)"};
    const QStringList riser{"[立管计算]", "最小管径 = dn200×5.9 排水能力 = 62.8(L/s)"};
    const QStringList discharge{"[排出管计算(充满度1.0)]", "最小管径 = dn315 排水能力 = 143.18(L/s) 流速 = 1.84(m/s)"};
    QTest::newRow("mode 1") << (QStringList{"--mode", "1"} + roof)
                            << (QStringList{"重现期 P = 3年 降雨历时 t = 10分钟", "汇水面积 F = 2000m2 综合径流系数ψ = 0.9",
                                            "流量校正系数 k = 1.5"}
                                + flow + riser + discharge);
    QTest::newRow("mode 2") << (QStringList{"--mode", "2", "--slope2", "5"} + roof)
                            << (QStringList{"悬吊管坡度 = 5‰"} + flow
                                + QStringList{"[悬吊管计算(充满度0.8)]",
                                              "最小管径 = dn315 排水能力 = 98.96(L/s) 流速 = 1.48(m/s)"}
                                + riser + discharge);
    QTest::newRow("mode 3 pipe")
        << QStringList{"--mode", "3", "-P", "2", "-t", "15", "--F", "30000", "--psi", "0.7", "--slope", "3"}
        << QStringList{"暴雨强度 q = 264.253(L/S.ha) = 95(mm/H)", "= 1*0.7*264.253*30000/10000 = 554.93(L/s)",
                       "单雨水管(沟)流量 = Q/n = 554.93/1 = 554.93(L/s)", "[管道计算(充满度1.0)]",
                       "最小管径 = d800 排水能力 = 724.28(L/s) 流速 = 1.44(m/s)"};
    QTest::newRow("mode 3 open ditch")
        << QStringList{"--mode", "3", "-P", "2", "-t", "15", "--F", "30000", "--psi", "0.7", "--n", "2", "--slope", "2",
                       "--material", "梯形明沟", "--width", "0.5", "--roughness", "0.015", "--side-slope", "1.5"}
        << QStringList{"粗糙系数 = 0.015 边坡系数 = 1.5", "= 1*0.7*264.253*30000/10000 = 554.93(L/s)",
                       "单雨水管(沟)流量 = Q/n = 554.93/2 = 277.47(L/s)", "[明沟计算]",
                       "明沟水深 = 0.304(m) 排水能力 = 278.36(L/s) 流速 = 0.96(m/s)"};
}

void TestCliCatalogue::bookNumbers()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, lines);
    const CliResult r = runIsolated(QStringList{"book", "上海", "上海"} + args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList book = squeezedLines(r.out);
    qsizetype at = 0;
    for (const QString &line : lines) {
        const qsizetype found = book.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(line + QStringLiteral("\n--- in ---\n") + r.out));
        at = found + 1;
    }
}

// The intensity command takes P and t only: a book of an intensity read from the table
// shows what it looked up, and no flow built from k, ψ and F it never had.
void TestCliCatalogue::formulaOptionChoosesTheEntry_data()
{
    QTest::addColumn<QStringList>("args");
    const QStringList place{"重庆", "巴南区"};
    QTest::newRow("intensity") << QStringList{"intensity"} + place + QStringList{"-P", "2", "-t", "10"};
    QTest::newRow("idf") << QStringList{"idf"} + place;
    QTest::newRow("book") << QStringList{"book"} + place;
    QTest::newRow("storm") << QStringList{"storm"} + place + QStringList{"-P", "2", "--duration", "60", "--step", "5"};
}

void TestCliCatalogue::formulaOptionChoosesTheEntry()
{
    // 巴南区 has one formula: --formula 1 computes with it, --formula 2 names what is missing
    // instead of computing with another entry.
    QFETCH(QStringList, args);
    const CliResult one = runIsolated(args + QStringList{"--formula", "1"});
    QCOMPARE(one.exitCode, 0);
    const CliResult two = runIsolated(args + QStringList{"--formula", "2"});
    QCOMPARE(two.exitCode, 1);
    QCOMPARE(two.err.trimmed(), QStringLiteral("没有公式2：该城市共有1项"));
    QVERIFY(two.out.isEmpty());
}

void TestCliCatalogue::intensityOfLookupNamesNoFlow()
{
    const CliResult r = runIsolated({"intensity", "广东", "深圳(西部流域和水系)", "-P", "3.7", "-t", "10.2"});
    QCOMPARE(r.exitCode, 0);
    const QStringList book = squeezedLines(r.out);
    QVERIFY2(book.contains(QStringLiteral("重现期 P = 3.7年 降雨历时 t = 10.2分钟")), qPrintable(r.out));
    QVERIFY(book.contains(QStringLiteral("暴雨强度q = 377.717(L/S.ha)")));
    for (const char *absent : {"综合径流系数", "汇水面积", "流量校正系数", "雨水流量", "(L/s)"})
        QVERIFY2(!r.out.contains(QString::fromUtf8(absent)), absent);
    QVERIFY(book.contains(QStringLiteral("q=377.716666666667")));
}

// In a book of mode 3 the same looked-up intensity gives the flow with the book's own k, ψ
// and F: Q = 1*0.65*377.717*500/10000 = 12.2758 -> 12.28 L/s.
void TestCliCatalogue::lookupBookOfModeThreeHasItsFlow()
{
    const CliResult r = runIsolated({"book", "广东", "深圳(西部流域和水系)", "--mode", "3", "-P", "3.7", "-t", "10.2"});
    QCOMPARE(r.exitCode, 0);
    const QStringList book = squeezedLines(r.out);
    QVERIFY2(book.contains(QStringLiteral("综合径流系数ψ = 0.65")), qPrintable(r.out));
    QVERIFY(book.contains(QStringLiteral("=1*0.65*377.717*500/10000")));
    QVERIFY(book.contains(QStringLiteral("=12.28(L/s)")));
}

// The Haikou return-period conversion is said in the book and nowhere else: the self-test's
// sweep (P 1 to 20 and 25 to 50 by 5, each over t = 1 to 120) writes no debug line to
// standard error, even with Qt's debug output switched on.
void TestCliCatalogue::haikouConversionInTheBookOnly()
{
    QTemporaryDir files;
    const QString userFile = files.filePath(QStringLiteral("formulas.txt"));
    QFile f(userFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // GBK bytes of "60001|海南|海口|4369|2000|0.5||10|0.7".
    f.write(QByteArray("60001|\xba\xa3\xc4\xcf|\xba\xa3\xbf\xda|4369|2000|0.5||10|0.7\r\n"));
    f.close();
    const CliResult r = runIsolated({"selftest", "--out", files.filePath(QStringLiteral("testResult.txt"))}, userFile,
                                    {}, {QStringLiteral("QT_LOGGING_RULES=default.debug=true")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err.left(2000)));
    QVERIFY2(!r.err.contains(QStringLiteral("修正重现期")), qPrintable(r.err.left(2000)));

    // The book of P = 2 says why it computes with 2.541 (ReturnPeriodPM(2): ln PM − ln(PM − 1)
    // = 0.5 gives PM = e^0.5/(e^0.5 − 1) = 2.5415, python3), and standard error stays empty.
    const CliResult book = runIsolated({"book", "海南", "海口", "--mode", "1", "-P", "2", "-t", "5"}, userFile, {},
                                       {QStringLiteral("QT_LOGGING_RULES=default.debug=true")});
    QVERIFY2(book.exitCode == 0, qPrintable(book.out + book.err));
    QVERIFY2(book.out.contains(QStringLiteral("计算过程：\n重现期按海口市规定由2年换算为2.541年\n")), qPrintable(book.out));
    QVERIFY2(book.err.isEmpty(), qPrintable(book.err));
}

QTEST_MAIN(TestCliCatalogue)
#include "tst_cli_catalogue.moc"
