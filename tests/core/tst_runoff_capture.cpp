// The annual runoff volume capture rate of a daily rainfall record: the reading of the
// record, the curve in both directions, and the command line.
//
// Hand values, ten days of 1, 2, 3, 5, 8, 10, 15, 20, 30 and 50 mm: the days above 2 mm are
// 3 … 50, eight days, 141 mm in all.
//   H = 10 mm: (3 + 5 + 8 + 10 + 4·10) / 141 = 66/141 = 46.8085 %
//   H = 25 mm: (3 + 5 + 8 + 10 + 15 + 20 + 2·25) / 141 = 111/141 = 78.7234 %
//   75 %: 0.75·141 = 105.75 lies between H = 20 (101) and H = 30 (121), where the captured
//         depth is 61 + 2·H, so H = (105.75 − 61) / 2 = 22.375 mm
//   60 %: 84.6 between H = 10 (66) and 15 (86): 26 + 4·H, H = 14.65 mm
//   90 %: 126.9 between H = 30 (121) and 50 (141): 91 + H, H = 35.9 mm
// The synthetic record (tests/data/capture/synthetic_1991_2020.csv, 30 years, written by a
// seeded random generator) was checked with an independent Python calculation that finds H
// by bisection on Σmin(day, H)/Σday; its values are the literals below.
#include "tests/common/CliRunner.h"
#include "tests/common/TestPaths.h"

#include "calc/RunoffCapture.h"
#include "common/StormError.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

// Each slot with a _data suffix feeds rows to the slot of the same name without it.
class TestRunoffCapture : public QObject
{
    Q_OBJECT
private slots:
    void rateOfDepthByHand_data();
    void rateOfDepthByHand();
    void depthOfRateByHand_data();
    void depthOfRateByHand();
    void directionsAreInverse();
    void lineForms_data();
    void lineForms();
    void refusedRecords_data();
    void refusedRecords();
    void shortRecordAndMissingDaysAreNamed();
    void fileInGbkAndUtf8();
    void syntheticRecordMatchesIndependentValues_data();
    void syntheticRecordMatchesIndependentValues();
    void commandLine_data();
    void commandLine();
};

namespace {

// Returns a header line and then ten rows dated 2001-06-01 to 2001-06-10 carrying the hand-value
// depths. arg(i + 1, 2, 10, '0') pads the day to two digits.
QStringList tenDays()
{
    QStringList lines{QStringLiteral("日期,日雨量(mm)")};
    const QList<double> depths{1, 2, 3, 5, 8, 10, 15, 20, 30, 50};
    for (int i = 0; i < depths.size(); ++i)
        lines << QStringLiteral("2001-06-%1,%2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(depths.at(i));
    return lines;
}

// Each call parses tenDays() again and builds a fresh curve, so no test sees another's curve.
RunoffCapture::Curve tenDaysCurve()
{
    return RunoffCapture::buildCurve(RunoffCapture::parseRecord(tenDays(), QStringLiteral("ten.csv")));
}

// A failed write calls qFatal, which ends the whole test run rather than a single row.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// H = 3 caps every counted day at 3, giving 8 × 3 = 24. H = 2 gives 8 × 2 = 16. The 1 and 2 mm
// days add nothing, because only the 141 mm of the eight larger days is counted. H = 0 gives 0,
// and any H from the largest day upward gives 1.
void TestRunoffCapture::rateOfDepthByHand_data()
{
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("rate");
    QTest::newRow("H = 10") << 10.0 << 66.0 / 141;
    QTest::newRow("H = 25") << 25.0 << 111.0 / 141;
    QTest::newRow("H = 3, the smallest day") << 3.0 << 24.0 / 141;
    QTest::newRow("H = 2, below every day taken") << 2.0 << 16.0 / 141;
    QTest::newRow("H = 50, the largest day") << 50.0 << 1.0;
    QTest::newRow("H = 80, above every day") << 80.0 << 1.0;
    QTest::newRow("H = 0") << 0.0 << 0.0;
}

// QCOMPARE on doubles is a relative fuzzy comparison, so a ratio computed in another order still
// matches.
void TestRunoffCapture::rateOfDepthByHand()
{
    QFETCH(double, depth);
    QFETCH(double, rate);
    QCOMPARE(RunoffCapture::rateOfDepth(tenDaysCurve(), depth), rate);
}

// 66/141 falls exactly on the 10 mm day, and 100 % maps to the largest day, 50 mm. The other rows
// use the interpolations worked out at the top of the file.
void TestRunoffCapture::depthOfRateByHand_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("depth");
    QTest::newRow("75 %") << 0.75 << 22.375;
    QTest::newRow("60 %") << 0.60 << 14.65;
    QTest::newRow("90 %") << 0.90 << 35.9;
    QTest::newRow("66/141 at a day") << 66.0 / 141 << 10.0;
    QTest::newRow("100 %") << 1.0 << 50.0;
}

void TestRunoffCapture::depthOfRateByHand()
{
    QFETCH(double, rate);
    QFETCH(double, depth);
    QVERIFY2(qAbs(RunoffCapture::depthOfRate(tenDaysCurve(), rate) - depth) < 1e-12,
             qPrintable(QString::number(RunoffCapture::depthOfRate(tenDaysCurve(), rate), 'g', 17)));
}

// For each whole percent from 1 to 99, converting a rate to a depth and back must return the rate
// within 1e-12. The opposite round trip, depth to rate to depth, is not tested.
void TestRunoffCapture::directionsAreInverse()
{
    const RunoffCapture::Curve curve = tenDaysCurve();
    for (int percent = 1; percent < 100; ++percent) {
        const double r = percent / 100.0;
        QVERIFY2(qAbs(RunoffCapture::rateOfDepth(curve, RunoffCapture::depthOfRate(curve, r)) - r) < 1e-12,
                 qPrintable(QString::number(percent)));
    }
}

// Covers comma, blank, tab and semicolon separators, and ISO, slash, compact, Chinese,
// split-column and full-width dates. With a leading station number, the first field is not taken
// as the year.
void TestRunoffCapture::lineForms_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("depth");
    QTest::newRow("ISO, comma") << QStringLiteral("2001-07-15,35.2") << QDate(2001, 7, 15) << 35.2;
    QTest::newRow("slashes, blank") << QStringLiteral("2001/7/5 12") << QDate(2001, 7, 5) << 12.0;
    QTest::newRow("compact, tab") << QStringLiteral("20010715\t0.4") << QDate(2001, 7, 15) << 0.4;
    QTest::newRow("semicolon") << QStringLiteral("2001-07-15;8") << QDate(2001, 7, 15) << 8.0;
    QTest::newRow("Chinese date") << QStringLiteral("2001年7月15日 8.5") << QDate(2001, 7, 15) << 8.5;
    QTest::newRow("three columns") << QStringLiteral("2001 7 15 21.7") << QDate(2001, 7, 15) << 21.7;
    QTest::newRow("station and three columns") << QStringLiteral("58362 2001 7 15 21.7") << QDate(2001, 7, 15) << 21.7;
    QTest::newRow("full-width digits") << QStringLiteral("２００１－０７－１５，３５．２") << QDate(2001, 7, 15) << 35.2;
}

// A header line precedes each data line, so parseRecord must pass over a leading non-data line and
// still return exactly one day.
void TestRunoffCapture::lineForms()
{
    QFETCH(QString, line);
    QFETCH(QDate, date);
    QFETCH(double, depth);
    const RunoffCapture::Record r =
        RunoffCapture::parseRecord({QStringLiteral("站号 年 月 日 雨量"), line}, QStringLiteral("x.txt"));
    QCOMPARE(r.days.size(), 1);
    QCOMPARE(r.days.first().date, date);
    QCOMPARE(r.days.first().depthMm, depth);
}

// Each refusal names the line by its 1-based position among the lines given. 32766 and −1 both
// fall outside 0 to 2000 mm. A dateless line after data has begun is refused, whereas a header
// before the data is skipped. An impossible date such as 2001-02-30 is treated as no date.
void TestRunoffCapture::refusedRecords_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("part");
    QTest::newRow("non-numeric day") << QStringList{QStringLiteral("2001-01-01,3"), QStringLiteral("2001-01-02,缺测")}
                                     << QStringLiteral("第2行的日雨量不是数值");
    QTest::newRow("empty depth") << QStringList{QStringLiteral("2001-01-01,3"), QStringLiteral("2001-01-02,")}
                                 << QStringLiteral("第2行的日雨量不是数值");
    QTest::newRow("missing value code") << QStringList{QStringLiteral("2001-01-01,32766")}
                                        << QStringLiteral("第1行的日雨量不在0～2000mm之间");
    QTest::newRow("negative") << QStringList{QStringLiteral("2001-01-01,-1")}
                              << QStringLiteral("第1行的日雨量不在0～2000mm之间");
    QTest::newRow("repeated day") << QStringList{QStringLiteral("2001-01-01,3"), QStringLiteral("2001-01-01,4")}
                                  << QStringLiteral("第2行的日期与前面的行重复");
    QTest::newRow("line without a date after the data")
        << QStringList{QStringLiteral("2001-01-01,3"), QStringLiteral("合计,3")} << QStringLiteral("第2行没有可识别的日期");
    QTest::newRow("impossible date") << QStringList{QStringLiteral("2001-01-01,3"), QStringLiteral("2001-02-30,3")}
                                     << QStringLiteral("第2行没有可识别的日期");
    QTest::newRow("no data") << QStringList{QStringLiteral("日期,雨量")} << QStringLiteral("没有日期和日雨量的数据行");
}

// QFAIL is reached only if parseRecord returns. Every refusal must also name the file.
void TestRunoffCapture::refusedRecords()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, part);
    try {
        RunoffCapture::parseRecord(lines, QStringLiteral("rain.csv"));
        QFAIL("accepted");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(part), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("rain.csv")), qPrintable(e.message()));
    }
}

// Two years is below the 30 asked for, so the first warning appears. The second lists the gaps as
// date ranges between the first and last day.
void TestRunoffCapture::shortRecordAndMissingDaysAreNamed()
{
    const RunoffCapture::Record r = RunoffCapture::parseRecord(
        {QStringLiteral("2001-01-01,3"), QStringLiteral("2001-01-02,4"), QStringLiteral("2001-01-05,5"),
         QStringLiteral("2002-12-31,1")},
        QStringLiteral("rain.csv"));
    QCOMPARE(r.years, (QList<int>{2001, 2002}));
    // 2001-01-01 … 2002-12-31 are 730 days, of which 4 are in the file.
    QCOMPARE(r.missingDays, 726);
    QCOMPARE(r.warnings.size(), 2);
    QCOMPARE(r.warnings.at(0), QStringLiteral("资料只有2年（2001—2002年），宜采用不少于30年的日雨量资料"));
    QVERIFY2(r.warnings.at(1).startsWith(QStringLiteral("资料缺726日（2001-01-03至2001-01-04、2001-01-06至2002-12-30）")),
             qPrintable(r.warnings.at(1)));
}

// GBK and UTF-8 bytes of the same text must read alike, with the title and header lines before the
// data skipped. /dev/zero reports no size and never ends, so only the reading limit stops it.
void TestRunoffCapture::fileInGbkAndUtf8()
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("气象站日雨量表\n站号 年 月 日 降水量(mm)\n58362 2001 6 1 10\n58362 2001 6 2 20\n");
    QStringEncoder gbk("GBK");
    const QString gbkPath = writeFile(dir, QStringLiteral("gbk.txt"), gbk.encode(text));
    const QString utf8Path = writeFile(dir, QStringLiteral("utf8.txt"), text.toUtf8());
    for (const QString &path : {gbkPath, utf8Path}) {
        const RunoffCapture::Record r = RunoffCapture::readRecord(path);
        QCOMPARE(r.days.size(), 2);
        QCOMPARE(r.days.at(1).depthMm, 20.0);
    }
    // A device has no size: the reading stops one byte past the limit.
    try {
        RunoffCapture::readRecord(QStringLiteral("/dev/zero"));
        QFAIL("accepted");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("超过16 MB")), qPrintable(e.message()));
    }
}

void TestRunoffCapture::syntheticRecordMatchesIndependentValues_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("depth");
    QTest::newRow("60 %") << 0.60 << 11.808524590164268;
    QTest::newRow("70 %") << 0.70 << 16.24125373134359;
    QTest::newRow("75 %") << 0.75 << 19.396653144015545;
    QTest::newRow("80 %") << 0.80 << 23.72567335243548;
    QTest::newRow("85 %") << 0.85 << 30.324063926940653;
    QTest::newRow("90 %") << 0.90 << 41.63948275862094;
}

// 10958 days is every day of 1991 to 2020 (30 × 365 + 8 leap days), so nothing is missing and no
// warning is given. 2633 of those days lie above 2 mm and form the curve.
void TestRunoffCapture::syntheticRecordMatchesIndependentValues()
{
    QFETCH(double, rate);
    QFETCH(double, depth);
    const RunoffCapture::Record r =
        RunoffCapture::readRecord(TestPaths::testData(QStringLiteral("capture/synthetic_1991_2020.csv")));
    QCOMPARE(r.days.size(), 10958);
    QCOMPARE(r.years.size(), 30);
    QVERIFY(r.warnings.isEmpty());
    const RunoffCapture::Curve c = RunoffCapture::buildCurve(r);
    QCOMPARE(c.sortedMm.size(), 2633);
    QVERIFY(qAbs(c.totalMm - 36098.2) < 1e-6);
    QVERIFY2(qAbs(RunoffCapture::depthOfRate(c, rate) - depth) < 1e-9,
             qPrintable(QString::number(RunoffCapture::depthOfRate(c, rate), 'g', 17)));
    // The other direction at independent points: 10, 22.5 and 33.3 mm.
    QVERIFY(qAbs(RunoffCapture::rateOfDepth(c, 10) * 100 - 54.63236394058429) < 1e-9);
    QVERIFY(qAbs(RunoffCapture::rateOfDepth(c, 22.5) * 100 - 78.76486916245136) < 1e-9);
    QVERIFY(qAbs(RunoffCapture::rateOfDepth(c, 33.3) * 100 - 86.62232465884702) < 1e-9);
}

// --rate 75 prints 22.375 as 22.38, --depth 25 prints 78.7234 % as 78.72 %, and with no option the
// table's 90 % line shows 35.9. Giving both directions, a rate of 100 or a depth of 0 each exits
// with code 1.
void TestRunoffCapture::commandLine_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine"); // of standard output, or a part of standard error
    QTest::newRow("--rate 75") << QStringList{QStringLiteral("--rate"), QStringLiteral("75")} << 0
                               << QStringLiteral("H=22.38 mm");
    QTest::newRow("--depth 25") << QStringList{QStringLiteral("--depth"), QStringLiteral("25")} << 0
                                << QStringLiteral("rate=78.72 %");
    QTest::newRow("--depth 10") << QStringList{QStringLiteral("--depth"), QStringLiteral("10")} << 0
                                << QStringLiteral("rate=46.81 %");
    QTest::newRow("table only") << QStringList{} << 0 << QStringLiteral("90                   35.9");
    QTest::newRow("both directions") << QStringList{QStringLiteral("--rate"), QStringLiteral("75"), QStringLiteral("--depth"),
                                                    QStringLiteral("25")}
                                     << 1 << QStringLiteral("用法：capture");
    QTest::newRow("rate 100") << QStringList{QStringLiteral("--rate"), QStringLiteral("100")} << 1
                              << QStringLiteral("[年径流总量控制率(%)]应大于0且小于100");
    QTest::newRow("depth 0") << QStringList{QStringLiteral("--depth"), QStringLiteral("0")} << 1
                             << QStringLiteral("[设计降雨量H(mm)]应大于0且不大于2000");
}

// Writes tenDays() as UTF-8 with "\n" line ends. On success it compares the last non-empty stdout
// line and the summary of 8 days, 141 mm and 2 removed, and it expects stderr to be empty. On
// failure only stderr is searched.
void TestRunoffCapture::commandLine()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("ten.csv"), tenDays().join(QLatin1Char('\n')).toUtf8());
    const CliResult r = runCli(QStringList{QStringLiteral("capture"), file} + options);
    QCOMPARE(r.exitCode, exitCode);
    if (exitCode == 0) {
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.last(), lastLine);
        QVERIFY(r.out.contains(QStringLiteral("计入的降雨日（日雨量大于2mm）：8日，总雨量141mm；扣除2日")));
        QVERIFY(r.err.isEmpty());
    } else {
        QVERIFY2(r.err.contains(lastLine), qPrintable(r.err));
    }
}

QTEST_GUILESS_MAIN(TestRunoffCapture)
#include "tst_runoff_capture.moc"
