// The command-line program over the built-in catalogue: the lists, the intensity of the
// formula step, the book and the catalogue self-test.
#include "tests/common/CliRunner.h"

#include <QTemporaryDir>
#include <QtTest>

class TestCliCatalogue : public QObject {
    Q_OBJECT
private slots:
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
    const CliResult r = runCli(args);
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
    const CliResult r = runCli(QStringList{"intensity"} + args);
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
    QTest::newRow("no formula for P and t") << QStringList{"intensity", "广东", "广州(中心城区)", "-P", "2", "-t", "2000"}
                                            << "没有对应的公式";
    QTest::newRow("bad P") << QStringList{"intensity", "上海", "上海", "-P", "0", "-t", "10"}
                           << "出错：[重现期P]数值有误，请检查！";
    QTest::newRow("unknown city") << QStringList{"intensity", "上海", "北京", "-P", "2", "-t", "10"} << "上海没有这个市/地：北京";
    QTest::newRow("unknown province") << QStringList{"cities", "火星"} << "没有这个省/直辖市：火星";
    QTest::newRow("book with a refused field") << QStringList{"book", "上海", "上海", "--mode", "1", "--F", "."}
                                               << "出错：[汇水面积F]数值有误，请检查！";
    QTest::newRow("book with a ditch in mode 1") << QStringList{"book", "上海", "上海", "--mode", "1", "--material", "矩形明沟"}
                                                 << "没有这种管道材质：矩形明沟";
}

void TestCliCatalogue::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliResult r = runCli(args);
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
    const CliResult r = runCli(QStringList{"book", "上海", "上海"} + args);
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
    const CliResult r = runCli({"selftest", "--out", dir.filePath("testResult.txt")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QStringLiteral("\n错误：0\n")));
    QVERIFY(QFile::exists(dir.filePath("testResult.txt")));
}

void TestCliCatalogue::noTemporaryCatalogueLeft()
{
    QTemporaryDir tmp;
    const CliResult r = runCli({"provinces"}, {}, {QStringLiteral("TMPDIR=") + tmp.path()});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestCliCatalogue)
#include "tst_cli_catalogue.moc"
