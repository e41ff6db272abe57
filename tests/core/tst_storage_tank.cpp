// Detention tank volumes: peak shaving from the design storm, runoff-pollution control and
// the emptying time, each against a hand calculation; the refused inputs; the storage
// command of stormcalc-cli.
#include "calc/DesignStorm.h"
#include "calc/IdfTable.h"
#include "calc/StorageTank.h"
#include "catalogue/Catalogue.h"
#include "common/Numbers.h"
#include "tests/common/CliRunner.h"
#include "tests/common/TestSession.h"

#include <QtTest>
#include <cmath>

using StorageTank::Field;

namespace {

// Checks StorageTank's detention volumes against hand calculations: peak shaving balances a 上海
// design storm block by block, pollution control multiplies depth, area, ψ and β, and a given Q′
// with η adds an emptying time. Each result is compared in value and in lines of its
// CRLF-separated book. Refusal rows go through both the check function, which must name the field
// and message, and the compute function, which must throw std::invalid_argument for the same
// input. The CLI tests run the storage subcommand and check exit code and output shape. The storm
// helper rebuilds the storm from the catalogue on every call.
DesignStorm::Storm shanghaiStorm()
{
    // The session reads the catalogue's resource path; the other two paths do not exist.
    TestSession engine(Catalogue::ResourcePath.toString(), QStringLiteral("/nonexistent/f.txt"), QStringLiteral("/nonexistent/p.ini"));
    const CityLoadResult load = engine.loadCity(QStringLiteral("上海"), QStringLiteral("上海"), false, -1);
    DesignStorm::Source source{QStringLiteral("上海"), QStringLiteral("上海"), false, engine.engine().selectedEntry(),
                               load.calcType};
    // P = 3, T = 120 min, Δt = 5 min, r = 0.4, the storm the hand calculation above peakShaving
    // assumes.
    const DesignStorm::Outcome o = DesignStorm::compute(engine.engine(), source, {3, 120, 5, 0.4});
    // qFatal aborts the whole run, since every peak-shaving test depends on this storm.
    if (!o.ok)
        qFatal("no storm");
    return o.storm;
}

} // namespace

class TestStorageTank : public QObject {
    Q_OBJECT
private slots:
    void peakShaving();
    void peakShavingBelowOutflow();
    void pollutionControl();
    void emptyingTime();
    void refusedInputs_data();
    void refusedInputs();
    void cli_data();
    void cli();
    void cliRefuses_data();
    void cliRefuses();
};

// Hand calculation (python3) of the 上海 storm P = 3 a, T = 120 min, Δt = 5 min, r = 0.4 with
// F = 2 ha, ψ = 0.9, Q′ = 100 L/s: Qin = 0.9·2·10⁴·h/1000/300 m³/s for each block depth h;
// V = Σ max(0, Qin − 0.1)·300 = 562.9087277487474 m³; blocks 5 to 17 pass Q′; the largest
// inflow 0.7691405698624766 m³/s; with η = 0.5, t0 = 562.91/(3600·0.1·0.5) = 3.12727… h.
void TestStorageTank::peakShaving()
{
    const DesignStorm::Storm storm = shanghaiStorm();
    // Area 2 ha, ψ 0.9, Q′ 100 L/s and η 0.5; Q′ = 0.1 m³/s is what each block's inflow is
    // compared with.
    const StorageTank::Result r = StorageTank::peakShaving(storm, {2, 0.9, 100, 0.5});
    QVERIFY(std::fabs(r.volumeM3 - 562.9087277487474) < 1e-9);
    // Block indices are zero-based: 4 and 16 appear in the book as blocks 5 to 17, and 13 = 16 − 4
    // + 1 means every block in that span exceeds Q′.
    QCOMPARE(r.firstOverBlock, 4);
    QCOMPARE(r.lastOverBlock, 16);
    QCOMPARE(r.overBlocks, 13);
    QVERIFY(std::fabs(r.peakInflowM3s - 0.7691405698624766) < 1e-12);
    QVERIFY(r.hasEmptying);
    // The emptying time uses V rounded to 562.91: 562.91/180 = 3.127277…, whereas the unrounded
    // 562.9087/180 = 3.127270…, which the 1e-12 tolerance tells apart.
    QVERIFY(std::fabs(r.emptyingH - 3.1272777777777776) < 1e-12);
    const QStringList lines = r.book.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QStringLiteral("计算过程："));
    QVERIFY(lines.contains(QStringLiteral("      最大进流量 Qin = 0.7691(m3/s)")));
    QVERIFY(lines.contains(QStringLiteral("      Qin > Q′ 的时段：第5～17时段中的13个")));
    QVERIFY(lines.contains(QStringLiteral("      =562.91(m3)")));
    QVERIFY(lines.contains(QStringLiteral("      =562.91/(3600*0.1*0.5)")));
    QVERIFY(lines.contains(QStringLiteral("      =3.13(h)")));
    QCOMPARE(lines.last(), QStringLiteral("V=562.91 m3"));
}

void TestStorageTank::peakShavingBelowOutflow()
{
    // Q′ above every block's inflow: nothing to store, and the book says so.
    const StorageTank::Result r = StorageTank::peakShaving(shanghaiStorm(), {2, 0.9, 800, std::nullopt});
    // 800 L/s = 0.8 m³/s exceeds the largest block inflow of about 0.769 m³/s, so no block
    // contributes.
    QCOMPARE(r.volumeM3, 0.0);
    QCOMPARE(r.overBlocks, 0);
    // With η absent no emptying time is computed.
    QVERIFY(!r.hasEmptying);
    QVERIFY(r.book.contains(QStringLiteral("无需调蓄")));
    QVERIFY(r.book.endsWith(QStringLiteral("V=0 m3\r\n")));
}

void TestStorageTank::pollutionControl()
{
    // V = 10·10·2·0.9·1.2 = 216 m³.
    const StorageTank::Result r = StorageTank::pollutionControl({10, 2, 0.9, 1.2, std::nullopt, std::nullopt});
    QVERIFY(std::fabs(r.volumeM3 - 216) < 1e-12);
    QVERIFY(!r.hasEmptying);
    QVERIFY(r.book.contains(QStringLiteral("      =10*10*2*0.9*1.2\r\n      =216(m3)\r\n")));
    QVERIFY(!r.book.contains(QStringLiteral("放空")));
    QVERIFY(r.book.endsWith(QStringLiteral("V=216 m3\r\n")));
}

void TestStorageTank::emptyingTime()
{
    // D = 12.5 mm, F = 3 ha, ψ = 0.75, β = 1.3: V = 10·12.5·3·0.75·1.3 = 365.625 m³, shown
    // 365.63; Q′ = 20 L/s, η = 0.6: t0 = 365.63/(3600·0.02·0.6) = 8.46365… h, shown 8.46.
    const StorageTank::Result r = StorageTank::pollutionControl({12.5, 3, 0.75, 1.3, 20.0, 0.6});
    QVERIFY(std::fabs(r.volumeM3 - 365.625) < 1e-9);
    QVERIFY(r.hasEmptying);
    // 3600·0.02·0.6 = 43.2, and V enters rounded to 365.63 as shown in the book, giving 8.4636… h.
    QVERIFY(std::fabs(r.emptyingH - 365.63 / 43.2) < 1e-12);
    QVERIFY(r.book.contains(QStringLiteral("      t0 = V/(3600*Q′*η)\r\n      =365.63/(3600*0.02*0.6)\r\n      =8.46(h)\r\n")));
    QVERIFY(r.book.endsWith(QStringLiteral("V=365.63 m3\r\n")));
    // 216/(3600·0.02·0.5) = 216/36 = 6 exactly, so an exact comparison holds.
    QCOMPARE(StorageTank::emptyingHours(216, 20, 0.5), 6.0);
}

void TestStorageTank::refusedInputs_data()
{
    QTest::addColumn<bool>("peak");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("psi");
    QTest::addColumn<double>("outflow");
    QTest::addColumn<double>("capture");
    QTest::addColumn<double>("beta");
    QTest::addColumn<double>("efficiency"); // NaN: not given
    QTest::addColumn<int>("field");
    // NaN marks an argument left out; refusedInputs turns it into std::nullopt for the optional
    // fields.
    const double none = std::nan("");
    // Peak rows leave capture and β at 0 because checkPeak does not take them.
    QTest::newRow("peak: area 0") << true << 0.0 << 0.9 << 100.0 << 0.0 << 0.0 << none << int(Field::Area);
    QTest::newRow("peak: ψ above 1") << true << 2.0 << 1.2 << 100.0 << 0.0 << 0.0 << none << int(Field::Psi);
    QTest::newRow("peak: outflow 0") << true << 2.0 << 0.9 << 0.0 << 0.0 << 0.0 << none << int(Field::Outflow);
    // η must lie within 0.3–0.9, as the CLI refusal below states; 0.95 is above it.
    QTest::newRow("peak: η 0.95") << true << 2.0 << 0.9 << 100.0 << 0.0 << 0.0 << 0.95 << int(Field::Efficiency);
    QTest::newRow("capture 0") << false << 2.0 << 0.9 << none << 0.0 << 1.2 << none << int(Field::Capture);
    // β is limited to 1.1–1.5, so 1.0 and 1.6 both fail on Beta.
    QTest::newRow("β 1.0") << false << 2.0 << 0.9 << none << 10.0 << 1.0 << none << int(Field::Beta);
    QTest::newRow("β 1.6") << false << 2.0 << 0.9 << none << 10.0 << 1.6 << none << int(Field::Beta);
    QTest::newRow("η 0.2") << false << 2.0 << 0.9 << 20.0 << 10.0 << 1.2 << 0.2 << int(Field::Efficiency);
    // Q′ and η must be given together: η alone is blamed on Outflow, Q′ alone on Efficiency.
    QTest::newRow("η without Q′") << false << 2.0 << 0.9 << none << 10.0 << 1.2 << 0.5 << int(Field::Outflow);
    QTest::newRow("Q′ without η") << false << 2.0 << 0.9 << 20.0 << 10.0 << 1.2 << none << int(Field::Efficiency);
    QTest::newRow("ψ negative") << false << 2.0 << -0.9 << none << 10.0 << 1.2 << none << int(Field::Psi);
}

void TestStorageTank::refusedInputs()
{
    QFETCH(bool, peak);
    QFETCH(double, area);
    QFETCH(double, psi);
    QFETCH(double, outflow);
    QFETCH(double, capture);
    QFETCH(double, beta);
    QFETCH(double, efficiency);
    QFETCH(int, field);
    auto opt = [](double v) { return std::isnan(v) ? std::nullopt : std::optional<double>(v); };
    std::optional<StorageTank::InputError> e;
    if (peak)
        e = StorageTank::checkPeak({area, psi, outflow, opt(efficiency)});
    else
        e = StorageTank::checkPollution({capture, area, psi, beta, opt(outflow), opt(efficiency)});
    QVERIFY(e.has_value());
    QCOMPARE(int(e->field), field);
    // The message is built from the field's label, so the reported field and text must agree.
    QCOMPARE(e->text, QStringLiteral("出错：%1数值有误，请检查！").arg(StorageTank::labelOf(Field(field))));
    // The compute functions reject the same input by throwing, so skipping the check cannot yield
    // a volume.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, peak ? StorageTank::peakShaving(shanghaiStorm(), {area, psi, outflow, opt(efficiency)})
                                                       : StorageTank::pollutionControl({capture, area, psi, beta, opt(outflow), opt(efficiency)}));
}

void TestStorageTank::cli_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("last");
    QTest::newRow("peak shaving") << QStringList{"上海", "上海", "-P", "3", "--duration", "120", "--step", "5", "--area",
                                                 "2", "--psi", "0.9", "--outflow", "100"}
                                  << "V=562.91 m3";
    QTest::newRow("pollution control") << QStringList{"--capture", "10", "--area", "2", "--psi", "0.9", "--beta", "1.2"}
                                       << "V=216 m3";
    QTest::newRow("with emptying") << QStringList{"--capture", "12.5", "--area", "3", "--psi", "0.75", "--beta", "1.3",
                                                  "--outflow", "20", "--efficiency", "0.6"}
                                   << "V=365.63 m3";
}

void TestStorageTank::cli()
{
    QFETCH(QStringList, args);
    QFETCH(QString, last);
    const CliResult r = runCli(QStringList{QStringLiteral("storage")} + args);
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Every successful run starts with the book's header line and ends with the V= line.
    QCOMPARE(lines.first(), QStringLiteral("计算过程："));
    QCOMPARE(lines.last(), last);
}

void TestStorageTank::cliRefuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("β") << QStringList{"--capture", "10", "--area", "2", "--psi", "0.9", "--beta", "2"}
                       << "出错：[安全系数β]数值有误，请检查！（安全系数须在1.1～1.5之间）";
    QTest::newRow("η") << QStringList{"--capture", "10", "--area", "2", "--psi", "0.9", "--beta", "1.2", "--outflow", "20",
                                      "--efficiency", "1"}
                       << "出错：[放空效率η]数值有误，请检查！（放空效率须在0.3～0.9之间）";
    // 120 min is not a whole multiple of a 7 min step, so the storm is refused and the step field
    // is named.
    QTest::newRow("storm step") << QStringList{"上海", "上海", "-P", "3", "--duration", "120", "--step", "7", "--area", "2",
                                               "--psi", "0.9", "--outflow", "100"}
                                << "出错：[时间步长Δt(分钟)]数值有误，请检查！（降雨总历时须为时间步长的整数倍）";
    // Peak shaving without --outflow is refused; with an empty message only the exit code and
    // output shape are checked.
    QTest::newRow("no outflow") << QStringList{"上海", "上海", "-P", "3", "--duration", "120", "--step", "5", "--area", "2",
                                               "--psi", "0.9"}
                                << "";
}

void TestStorageTank::cliRefuses()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliResult r = runCli(QStringList{QStringLiteral("storage")} + args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    // Exactly one newline on stderr means a single-line error message.
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    if (!message.isEmpty())
        QCOMPARE(r.err, message + QLatin1Char('\n'));
}

QTEST_MAIN(TestStorageTank)
#include "tst_storage_tank.moc"
