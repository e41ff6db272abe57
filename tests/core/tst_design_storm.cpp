// The Chicago design storm: blocks against hand calculations from the published formula
// parameters, the checks of the inputs, and the SWMM input and rain-gauge data files read
// back section by section; the storm command of stormcalc-cli.
#include "calc/DesignStorm.h"
#include "calc/IdfTable.h"
#include "catalogue/Catalogue.h"
#include "common/Numbers.h"
#include "common/TextFile.h"
#include "tests/common/CliRunner.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestSession.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using DesignStorm::Field;

namespace {

// A storm of the built-in catalogue through the engine's formula step.
DesignStorm::Outcome stormOf(const QString &catalogue, const QString &province, const QString &city,
                             const DesignStorm::Input &input, bool mainOnly = false)
{
    TestSession engine(catalogue, QStringLiteral("/nonexistent/f.txt"), QStringLiteral("/nonexistent/p.ini"));
    const CityLoadResult load = engine.loadCity(province, city, mainOnly, -1);
    DesignStorm::Source source;
    source.province = province;
    source.city = city;
    source.showMainOnly = mainOnly;
    source.formulaEntry = engine.engine().selectedEntry();
    source.calcType = load.calcType;
    return DesignStorm::compute(engine.engine(), source, input);
}

double relativeGap(double a, double b)
{
    return std::fabs(a - b) / std::max(1e-300, std::max(std::fabs(a), std::fabs(b)));
}

// "H:MM" or "H:MM:SS" in seconds; -1 when it is neither.
qint64 clockSeconds(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+):(\\d\\d)(?::(\\d\\d))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60
           + (m.captured(3).isEmpty() ? 0 : m.captured(3).toLongLong());
}

} // namespace

class TestDesignStorm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void blocksMatchHandCalculation_data();
    void blocksMatchHandCalculation();
    void symmetricAtHalf();
    void buildFromKnownCurve();
    void tableCityUsesItsFormula();
    void warnsOutsideTheFormulasRange();
    void warnsPastTheLongestKnownDuration();
    void badInputs_data();
    void badInputs();
    void cityRulesOnP();
    void noFormulaForDuration();
    void formulaFailureHasOnePrefix();
    void swmmFileReadsBack_data();
    void swmmFileReadsBack();
    void rainDataFile();
    void swmmRefusesStepsItCannotWrite();
    void cliStormCsvAndFiles();
    void cliBadInputsWriteNothing_data();
    void cliBadInputsWriteNothing();
    void peakOnABlockEdge_data();
    void peakOnABlockEdge();
    void cliStormOnOrdinaryInputs();
    void roundChartScales_data();
    void roundChartScales();
    void statusInEveryOutput();
    void verifiedOutputsCarryNoStatus();

private:
    QTemporaryDir m_dir;
    QString m_catalogue = Catalogue::ResourcePath.toString();
    std::unique_ptr<FixtureCatalogue> m_fixture;
};

void TestDesignStorm::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // 平凉 refuses P = 1 and 4; 海口 converts P; 长历时市 has only formulas for T > 180.
    m_fixture = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
        {QStringLiteral("storm.csv"),
         QStringLiteral("id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior\n"
                        "1,甘肃,平凉,4369,1000,0.8,,8,0.7,,,总公式,,,1\n"
                        "2,海南,海口,4369,1000,0.8,,8,0.7,,,总公式,,,1\n"
                        "3,测试省,长历时市,4369,1000,0,,8,0.7,,,长历时,T>180|T≤1440,,1\n"
                        "4,测试省,坏公式市,4369,1000x,0.8,,8,0.7,,,坏公式,,,1\n")},
        {QStringLiteral("autocity.csv"),
         QStringLiteral("autocityid,province,city,calc_type,deleted\n1,测试省,长历时市,2,\n")}});
}

// Hand values (python3, double precision) from the published parameters; H(t) = i·t with
// i = 0.006·q mm/min, cumulative before the peak r·H(d/r), after it (1 − r)·H(d/(1 − r)).
// 上海: q = 1600(1 + 0.846 lg P)/(t + 7)^0.656 (style one, manual city).
// 广州(中心城区) P = 5: chosen by the conditions P=5|T≤180, q = 14788.685/(t + 31.311)^0.928.
// 深圳(西部) P = 4: a city of table lookup, whose formula by the conditions is the interval
// formula with range variables 167(67.931 − 10.04 ln(P − 0.378)), 31.178 − 1.281 ln(P − 0.836),
// 0.986 − 0.106 ln(P − 0.247), each written "###0.#####" (9186.54419, 29.7025, 0.84581; the
// evaluator's e is 2.71828).
void TestDesignStorm::blocksMatchHandCalculation_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("totalMm");
    QTest::addColumn<double>("firstMm");
    QTest::addColumn<int>("peakBlock");
    QTest::addColumn<double>("peakMm");
    QTest::addColumn<double>("lastMm");
    QTest::newRow("style one: 上海") << "上海" << "上海" << 3.0 << 67.39293827159102 << 1.1095622959855227 << 9
                                   << 12.819009497707942 << 1.0949315700373177;
    QTest::newRow("chosen by conditions: 广州(中心城区)")
        << "广东" << "广州(中心城区)" << 5.0 << 101.00485036492275 << 1.1934696357126384 << 9 << 15.537888102416826
        << 1.1645640312523398;
    QTest::newRow("range variables, table city: 深圳(西部)")
        << "广东" << "深圳(西部流域和水系)" << 4.0 << 95.64321792116613 << 1.3621014992049396 << 9
        << 13.484978367980453 << 1.3344984874599248;
}

void TestDesignStorm::blocksMatchHandCalculation()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(double, P);
    QFETCH(double, totalMm);
    QFETCH(double, firstMm);
    QFETCH(int, peakBlock);
    QFETCH(double, peakMm);
    QFETCH(double, lastMm);
    const DesignStorm::Outcome o = stormOf(m_catalogue, province, city, {P, 120, 5, 0.4});
    QVERIFY2(o.ok, qPrintable(o.message));
    const DesignStorm::Storm &s = o.storm;
    QCOMPARE(s.blockCount, 24);
    QCOMPARE(s.blocks.size(), 24);
    QVERIFY2(relativeGap(s.totalMm, totalMm) < 1e-9, qPrintable(Numbers::formatG(s.totalMm)));
    QVERIFY(relativeGap(s.blocks.first().depthMm, firstMm) < 1e-9);
    QVERIFY(relativeGap(s.blocks.at(peakBlock).depthMm, peakMm) < 1e-9);
    QVERIFY(relativeGap(s.blocks.last().depthMm, lastMm) < 1e-9);

    double sum = 0;
    int largest = 0;
    for (int k = 0; k < s.blocks.size(); ++k) {
        const DesignStorm::Block &b = s.blocks.at(k);
        sum += b.depthMm;
        QVERIFY(std::fabs(b.cumulativeMm - sum) < 1e-9);
        QVERIFY(std::fabs(b.intensityMmH - b.depthMm / 5 * 60) < 1e-9);
        QVERIFY(std::fabs(b.intensityLSha - b.depthMm / 5 / 0.006) < 1e-9);
        QCOMPARE(b.startMin, 5.0 * k);
        QCOMPARE(b.endMin, 5.0 * (k + 1));
        if (b.depthMm > s.blocks.at(largest).depthMm)
            largest = k;
    }
    QVERIFY2(std::fabs(sum - s.totalMm) < 1e-9, qPrintable(Numbers::formatG(sum - s.totalMm)));
    QCOMPARE(largest, peakBlock);
    QCOMPARE(s.peakBlock, peakBlock);
    QVERIFY(s.blocks.at(largest).startMin <= s.peakMin && s.peakMin <= s.blocks.at(largest).endMin);
    QCOMPARE(s.peakMin, 48.0);
}

void TestDesignStorm::symmetricAtHalf()
{
    // T = 125 min with Δt = 5: tp = 62.5 lies inside block 13 of 25.
    const DesignStorm::Outcome o = stormOf(m_catalogue, QStringLiteral("上海"), QStringLiteral("上海"), {3, 125, 5, 0.5});
    QVERIFY2(o.ok, qPrintable(o.message));
    const auto &b = o.storm.blocks;
    QCOMPARE(b.size(), 25);
    for (int k = 0; k < b.size(); ++k)
        QVERIFY2(std::fabs(b.at(k).depthMm - b.at(b.size() - 1 - k).depthMm) < 1e-12, qPrintable(QString::number(k)));
    QCOMPARE(o.storm.peakBlock, 12);
    // The same with T = 120: the peak at a block end, the two blocks beside it equal; hand
    // value of the first block 1.100706189585651 mm.
    const DesignStorm::Outcome even = stormOf(m_catalogue, QStringLiteral("上海"), QStringLiteral("上海"), {3, 120, 5, 0.5});
    QVERIFY(even.ok);
    QVERIFY(relativeGap(even.storm.blocks.first().depthMm, 1.100706189585651) < 1e-9);
    QVERIFY(std::fabs(even.storm.blocks.at(11).depthMm - even.storm.blocks.at(12).depthMm) < 1e-12);
    QVERIFY(relativeGap(even.storm.blocks.at(11).depthMm, 10.503254732746981) < 1e-9);
}

void TestDesignStorm::buildFromKnownCurve()
{
    // H(t) = 10·sqrt(t): T = 10, Δt = 2, r = 0.3, tp = 3 inside the second block.
    // Block 1 [0,2]: 0.3·(H(10) − H(1/0.3·1)) = 3·(sqrt(10) − sqrt(10/3)).
    // Block 2 [2,4]: 0.3·H(1/0.3) + 0.7·H(1/0.7) = 3·sqrt(10/3) + 7·sqrt(10/7).
    const DesignStorm::Storm s = DesignStorm::build({2, 10, 2, 0.3}, [](double t) { return 10 * std::sqrt(t); });
    QCOMPARE(s.blocks.size(), 5);
    QVERIFY(std::fabs(s.blocks.at(0).depthMm - 3 * (std::sqrt(10.0) - std::sqrt(10.0 / 3))) < 1e-12);
    QVERIFY(std::fabs(s.blocks.at(1).depthMm - (3 * std::sqrt(10.0 / 3) + 7 * std::sqrt(10.0 / 7))) < 1e-12);
    // Block 5 [8,10]: 0.7·(H(7/0.7) − H(5/0.7)).
    QVERIFY(std::fabs(s.blocks.at(4).depthMm - 7 * (std::sqrt(10.0) - std::sqrt(50.0 / 7))) < 1e-12);
    QCOMPARE(s.peakBlock, 1);
    QVERIFY(std::fabs(s.blocks.last().cumulativeMm - 10 * std::sqrt(10.0)) < 1e-12);
    // A depth curve that falls somewhere gives no storm.
    QVERIFY_THROWS_EXCEPTION(StormError,
                             DesignStorm::build({2, 10, 2, 0.3}, [](double t) { return t < 5 ? t : 10 - t; }));
}

void TestDesignStorm::tableCityUsesItsFormula()
{
    // P = 5 and T = 60 are in 深圳's table, yet the storm takes the formula for P = 5.
    const DesignStorm::Outcome o =
        stormOf(m_catalogue, QStringLiteral("广东"), QStringLiteral("深圳(西部流域和水系)"), {5, 60, 5, 0.4});
    QVERIFY2(o.ok, qPrintable(o.message));
    QVERIFY(o.storm.formula.note.contains(QStringLiteral("查算表")));
    QVERIFY(o.storm.formula.entry.contains(QStringLiteral("P=5年")));
    QVERIFY(o.storm.formula.warnings.isEmpty());
    // The formula P=5|T≤180 of 西部: q = 8777.687/(t + 29.351)^0.821, H(60) by hand; the
    // table's 60-minute value would differ by 0.2 % (1 mm/min taken as 166.67 L/(s·ha)).
    QVERIFY(relativeGap(o.storm.totalMm, 79.03691302858401) < 1e-9);
}

void TestDesignStorm::warnsOutsideTheFormulasRange()
{
    // The main formula of 广州 is for T ≤ 180 and P from 2 to 100.
    const DesignStorm::Outcome o =
        stormOf(m_catalogue, QStringLiteral("广东"), QStringLiteral("广州(中心城区)"), {1.5, 240, 10, 0.4}, true);
    QVERIFY2(o.ok, qPrintable(o.message));
    const QString all = o.storm.formula.warnings.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("超出公式适用范围：重现期P=1.5年不满足P≥2；降雨总历时T=240分钟不满足T≤180")),
             qPrintable(all));
    // The heading, and so the window and the terminal, says it.
    QVERIFY(DesignStorm::headingLines(o.storm).join(QLatin1Char('\n')).contains(all));
    const DesignStorm::Outcome inRange =
        stormOf(m_catalogue, QStringLiteral("广东"), QStringLiteral("广州(中心城区)"), {5, 120, 10, 0.4}, true);
    QVERIFY(inRange.ok);
    QVERIFY(inRange.storm.formula.warnings.isEmpty());
}

// A formula that names no duration is known for the durations it was fitted to, 5 to 180
// minutes: 杭州's 24-hour storm says it is extrapolated, its 3-hour storm says nothing.
// 武汉's formula is stated up to T≤1440: a 24-hour storm is within it.
void TestDesignStorm::warnsPastTheLongestKnownDuration()
{
    const DesignStorm::Outcome day =
        stormOf(m_catalogue, QStringLiteral("浙江"), QStringLiteral("杭州"), {5, 1440, 10, 0.4});
    QVERIFY2(day.ok, qPrintable(day.message));
    const QString all = day.storm.formula.warnings.join(QLatin1Char('\n'));
    QVERIFY2(all.startsWith(QStringLiteral("超出公式适用范围：降雨总历时T=1440分钟超过公式所依据的最长降雨历时180分钟")),
             qPrintable(all));
    const DesignStorm::Outcome three =
        stormOf(m_catalogue, QStringLiteral("浙江"), QStringLiteral("杭州"), {5, 180, 10, 0.4});
    QVERIFY(three.ok);
    QVERIFY(three.storm.formula.warnings.isEmpty());
    const DesignStorm::Outcome wuhan =
        stormOf(m_catalogue, QStringLiteral("湖北"), QStringLiteral("武汉"), {5, 1440, 10, 0.4});
    QVERIFY2(wuhan.ok, qPrintable(wuhan.message));
    QVERIFY(wuhan.storm.formula.warnings.isEmpty());
}

void TestDesignStorm::badInputs_data()
{
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("T");
    QTest::addColumn<QString>("dt");
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("field");
    QTest::newRow("T not a multiple of Δt") << "3" << "120" << "7" << "0.4" << "上海" << int(Field::Step);
    QTest::newRow("Δt zero") << "3" << "120" << "0" << "0.4" << "上海" << int(Field::Step);
    QTest::newRow("Δt negative") << "3" << "120" << "-5" << "0.4" << "上海" << int(Field::Step);
    QTest::newRow("Δt no number") << "3" << "120" << "5分" << "0.4" << "上海" << int(Field::Step);
    QTest::newRow("T zero") << "3" << "0" << "5" << "0.4" << "上海" << int(Field::Duration);
    QTest::newRow("T huge") << "3" << "1e300" << "5" << "0.4" << "上海" << int(Field::Duration);
    QTest::newRow("more than 10000 blocks") << "3" << "12000" << "1" << "0.4" << "上海" << int(Field::Step);
    QTest::newRow("tiny step") << "3" << "120" << "0.0001" << "0.4" << "上海" << int(Field::Step);
    QTest::newRow("r below 0.1") << "3" << "120" << "5" << "0.05" << "上海" << int(Field::Peak);
    QTest::newRow("r above 0.9") << "3" << "120" << "5" << "0.95" << "上海" << int(Field::Peak);
    QTest::newRow("P zero") << "0" << "120" << "5" << "0.4" << "上海" << int(Field::RepeatYear);
    QTest::newRow("P negative") << "-2" << "120" << "5" << "0.4" << "上海" << int(Field::RepeatYear);
    QTest::newRow("P 1 in 成都") << "1" << "120" << "5" << "0.4" << "成都" << int(Field::RepeatYear);
    QTest::newRow("P tiny") << "1e-20" << "120" << "5" << "0.4" << "上海" << int(Field::RepeatYear);
    QTest::newRow("P past 1000 years") << "1001" << "120" << "5" << "0.4" << "上海" << int(Field::RepeatYear);
}

void TestDesignStorm::badInputs()
{
    QFETCH(QString, P);
    QFETCH(QString, T);
    QFETCH(QString, dt);
    QFETCH(QString, r);
    QFETCH(QString, city);
    QFETCH(int, field);
    DesignStorm::Input input;
    const auto error = DesignStorm::readInput({P, T, dt, r}, city, &input);
    QVERIFY(error.has_value());
    QCOMPARE(int(error->field), field);
    QCOMPARE(error->text, QStringLiteral("出错：%1数值有误，请检查！").arg(DesignStorm::labelOf(Field(field))));
    // The numbers themselves are refused the same way by the calculation.
    double p = 0, t = 0, d = 0, k = 0;
    if (city == QStringLiteral("上海") && Numbers::parseNumber(P, &p) && Numbers::parseNumber(T, &t)
        && Numbers::parseNumber(dt, &d) && Numbers::parseNumber(r, &k)) {
        const DesignStorm::Outcome o = stormOf(m_catalogue, QStringLiteral("上海"), city, {p, t, d, k});
        QVERIFY(!o.ok);
        QVERIFY(o.inputError.has_value());
        QCOMPARE(int(o.inputError->field), field);
        QVERIFY(o.storm.blocks.isEmpty());
    }
    // A good input passes.
    QVERIFY(!DesignStorm::readInput({QStringLiteral("3"), QStringLiteral("120"), QStringLiteral("2.5"),
                                     QStringLiteral("0.1")},
                                    city, &input));
}

void TestDesignStorm::cityRulesOnP()
{
    // 平凉 refuses P = 4 through the main calculation's rule.
    const DesignStorm::Outcome o = stormOf(m_fixture->path(), QStringLiteral("甘肃"), QStringLiteral("平凉"), {4, 60, 5, 0.4});
    QVERIFY(!o.ok);
    QVERIFY(o.inputError.has_value());
    QCOMPARE(int(o.inputError->field), int(Field::RepeatYear));
    QCOMPARE(o.inputError->text, QStringLiteral("出错：甘肃-平凉的重现期不能为1年或4年"));
    QVERIFY(stormOf(m_fixture->path(), QStringLiteral("甘肃"), QStringLiteral("平凉"), {4.5, 60, 5, 0.4}).ok);
    // 海口 converts P = 3 to 3.528: H(T) = 0.006·1000(1 + 0.8 lg 3.528)/(60 + 8)^0.7·60.
    const DesignStorm::Outcome hk = stormOf(m_fixture->path(), QStringLiteral("海南"), QStringLiteral("海口"), {3, 60, 5, 0.4});
    QVERIFY2(hk.ok, qPrintable(hk.message));
    QCOMPARE(hk.storm.formula.P, 3.528);
    const double expected = 0.006 * 1000 * (1 + 0.8 * std::log10(3.528)) / std::pow(68.0, 0.7) * 60;
    QVERIFY(relativeGap(hk.storm.totalMm, expected) < 1e-12);
    QVERIFY2(hk.storm.formula.note.contains(QStringLiteral("重现期按海口市规定由3年换算为3.528年")),
             qPrintable(hk.storm.formula.note));
}

// A formula the evaluator cannot read: one "出错：", naming the formula, P, T and the cause
// (it was "出错：出错：无法识别的数值!").
void TestDesignStorm::formulaFailureHasOnePrefix()
{
    const DesignStorm::Outcome o =
        stormOf(m_fixture->path(), QStringLiteral("测试省"), QStringLiteral("坏公式市"), {3, 120, 5, 0.4});
    QVERIFY(!o.ok);
    QVERIFY(!o.inputError);
    QVERIFY2(o.message.startsWith(QStringLiteral("出错：暴雨强度公式在P=3年、t=120分钟处无法计算（")), qPrintable(o.message));
    QCOMPARE(o.message.count(QStringLiteral("出错")), 1);
}

void TestDesignStorm::noFormulaForDuration()
{
    // Only formulas for T > 180: a 120-minute storm has none, and says so.
    const DesignStorm::Outcome o =
        stormOf(m_fixture->path(), QStringLiteral("测试省"), QStringLiteral("长历时市"), {3, 120, 5, 0.4});
    QVERIFY(!o.ok);
    QVERIFY(!o.inputError);
    QVERIFY2(o.message.startsWith(QStringLiteral("出错：没有对应的公式")), qPrintable(o.message));
    QVERIFY(stormOf(m_fixture->path(), QStringLiteral("测试省"), QStringLiteral("长历时市"), {3, 240, 5, 0.4}).ok);
}

void TestDesignStorm::swmmFileReadsBack_data()
{
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("dt");
    QTest::addColumn<double>("area");
    QTest::addColumn<QString>("interval");
    QTest::newRow("2 h in 5 min") << 120.0 << 5.0 << 1.0 << "0:05";
    QTest::newRow("26 h in 10 min, 3.5 ha") << 1560.0 << 10.0 << 3.5 << "0:10";
    QTest::newRow("30 min in 30 s") << 30.0 << 0.5 << 0.2 << "0:00:30";
}

void TestDesignStorm::swmmFileReadsBack()
{
    QFETCH(double, T);
    QFETCH(double, dt);
    QFETCH(double, area);
    QFETCH(QString, interval);
    const DesignStorm::Outcome o = stormOf(m_catalogue, QStringLiteral("上海"), QStringLiteral("上海"), {3, T, dt, 0.4});
    QVERIFY2(o.ok, qPrintable(o.message));
    const QString path = m_dir.filePath(QStringLiteral("storm.inp"));
    DesignStorm::writeLines(path, DesignStorm::swmmInputLines(o.storm, area));

    const QStringList lines = TextFile::read(path).lines;
    const QHash<QString, int> columns = {{QStringLiteral("[OPTIONS]"), 2},     {QStringLiteral("[RAINGAGES]"), 6},
                                         {QStringLiteral("[SUBCATCHMENTS]"), 8}, {QStringLiteral("[SUBAREAS]"), 7},
                                         {QStringLiteral("[INFILTRATION]"), 6},  {QStringLiteral("[OUTFALLS]"), 4},
                                         {QStringLiteral("[TIMESERIES]"), 3}};
    QHash<QString, QList<QStringList>> sections;
    QStringList order;
    QString section;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            section = trimmed;
            QVERIFY2(section == QStringLiteral("[TITLE]") || columns.contains(section), qPrintable(section));
            order << section;
            continue;
        }
        QVERIFY2(!section.isEmpty(), qPrintable(line));
        const QStringList fields = trimmed.split(QRegularExpression(QStringLiteral("\\s+")));
        if (section != QStringLiteral("[TITLE]"))
            QVERIFY2(fields.size() == columns.value(section), qPrintable(section + QLatin1Char(' ') + line));
        sections[section] << fields;
    }
    QCOMPARE(order, (QStringList{"[TITLE]", "[OPTIONS]", "[RAINGAGES]", "[SUBCATCHMENTS]", "[SUBAREAS]", "[INFILTRATION]",
                                 "[OUTFALLS]", "[TIMESERIES]"}));

    QHash<QString, QString> options;
    for (const QStringList &f : sections.value(QStringLiteral("[OPTIONS]")))
        options.insert(f.at(0), f.at(1));
    QCOMPARE(options.value(QStringLiteral("FLOW_UNITS")), QStringLiteral("LPS"));
    QCOMPARE(options.value(QStringLiteral("START_DATE")), QStringLiteral("01/01/2024"));
    QCOMPARE(options.value(QStringLiteral("START_TIME")), QStringLiteral("00:00:00"));
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    QDateTime end = QDateTime::fromString(options.value(QStringLiteral("END_DATE")) + QLatin1Char(' ')
                                              + options.value(QStringLiteral("END_TIME")),
                                          QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    end.setTimeSpec(Qt::UTC);
    QVERIFY(end.isValid());
    // Long enough for the runoff to drain: at least an hour after the rain.
    QVERIFY(start.secsTo(end) >= qint64(T * 60) + 3600);

    const QList<QStringList> gauges = sections.value(QStringLiteral("[RAINGAGES]"));
    QCOMPARE(gauges.size(), 1);
    QCOMPARE(gauges.first(), (QStringList{"RG1", "INTENSITY", interval, "1.0", "TIMESERIES", "TS1"}));
    QCOMPARE(clockSeconds(interval), qint64(std::llround(dt * 60)));
    const QStringList sub = sections.value(QStringLiteral("[SUBCATCHMENTS]")).first();
    QCOMPARE(sub.mid(0, 5), (QStringList{"S1", "RG1", "O1", Numbers::formatG(area), "100"}));
    QCOMPARE(sections.value(QStringLiteral("[OUTFALLS]")).first(), (QStringList{"O1", "0", "FREE", "NO"}));
    QCOMPARE(sections.value(QStringLiteral("[SUBAREAS]")).first().at(0), QStringLiteral("S1"));
    QCOMPARE(sections.value(QStringLiteral("[SUBAREAS]")).first().at(6), QStringLiteral("OUTLET"));

    // The series: from 0 to T in steps of Δt, the rain stopped at T, intensity·Δt adding up to H(T).
    const QList<QStringList> series = sections.value(QStringLiteral("[TIMESERIES]"));
    QCOMPARE(series.size(), o.storm.blockCount + 1);
    double depth = 0;
    for (int k = 0; k < series.size(); ++k) {
        QCOMPARE(series.at(k).at(0), QStringLiteral("TS1"));
        QCOMPARE(clockSeconds(series.at(k).at(1)), qint64(std::llround(k * dt * 60)));
        double value = 0;
        QVERIFY(Numbers::parseNumber(series.at(k).at(2), &value));
        if (k + 1 < series.size()) {
            QVERIFY(value > 0);
            depth += value * dt / 60;
        } else {
            QCOMPARE(value, 0.0);
            QCOMPARE(clockSeconds(series.at(k).at(1)), qint64(std::llround(T * 60)));
        }
    }
    QVERIFY2(std::fabs(depth - o.storm.totalMm) < 1e-9, qPrintable(Numbers::formatG(depth - o.storm.totalMm)));
}

void TestDesignStorm::rainDataFile()
{
    // 26 hours at 10 minutes: the records run into the next day.
    const DesignStorm::Outcome o = stormOf(m_catalogue, QStringLiteral("上海"), QStringLiteral("上海"), {3, 1560, 10, 0.4});
    QVERIFY(o.ok);
    const QString path = m_dir.filePath(QStringLiteral("storm.dat"));
    DesignStorm::writeLines(path, DesignStorm::swmmRainDataLines(o.storm));
    const QStringList lines = TextFile::read(path).lines;
    QCOMPARE(lines.size(), 156);
    double depth = 0;
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int k = 0; k < lines.size(); ++k) {
        const QStringList f = lines.at(k).split(QLatin1Char(' '));
        QCOMPARE(f.size(), 7);
        QCOMPARE(f.at(0), QStringLiteral("STA01"));
        const QDateTime at = start.addSecs(600 * k);
        QCOMPARE(f.at(1).toInt(), at.date().year());
        QCOMPARE(f.at(2).toInt(), at.date().month());
        QCOMPARE(f.at(3).toInt(), at.date().day());
        QCOMPARE(f.at(4).toInt(), at.time().hour());
        QCOMPARE(f.at(5).toInt(), at.time().minute());
        double v = 0;
        QVERIFY(Numbers::parseNumber(f.at(6), &v));
        depth += v;
    }
    QCOMPARE(lines.last(), QStringLiteral("STA01 2024 1 2 1 50 ") + Numbers::formatG(o.storm.blocks.last().depthMm));
    QVERIFY(std::fabs(depth - o.storm.totalMm) < 1e-9);
}

void TestDesignStorm::swmmRefusesStepsItCannotWrite()
{
    // Δt = 0.25 min = 15 s: the input file writes seconds, the data file cannot.
    const DesignStorm::Outcome o = stormOf(m_catalogue, QStringLiteral("上海"), QStringLiteral("上海"), {3, 10, 0.25, 0.4});
    QVERIFY(o.ok);
    QVERIFY(DesignStorm::swmmInputLines(o.storm, 1).contains(QStringLiteral("RG1 INTENSITY 0:00:15 1.0 TIMESERIES TS1")));
    QVERIFY_THROWS_EXCEPTION(StormError, DesignStorm::swmmRainDataLines(o.storm));
    // 1/7 min is no whole number of seconds.
    const DesignStorm::Outcome odd = stormOf(m_catalogue, QStringLiteral("上海"), QStringLiteral("上海"), {3, 1, 1.0 / 7, 0.4});
    QVERIFY2(odd.ok, qPrintable(odd.message));
    QVERIFY_THROWS_EXCEPTION(StormError, DesignStorm::swmmInputLines(odd.storm, 1));
    QVERIFY_THROWS_EXCEPTION(StormError, DesignStorm::swmmInputLines(o.storm, 0));
    // A file that cannot be written is reported and nothing is left.
    const QString bad = m_dir.filePath(QStringLiteral("missing-folder/storm.inp"));
    QVERIFY_THROWS_EXCEPTION(StormError, DesignStorm::writeLines(bad, DesignStorm::swmmInputLines(o.storm, 1)));
    QVERIFY(!QFile::exists(bad));
}

void TestDesignStorm::cliStormCsvAndFiles()
{
    const QString inp = m_dir.filePath(QStringLiteral("cli.inp"));
    const QString dat = m_dir.filePath(QStringLiteral("cli.dat"));
    const CliResult r = runCli({"storm", "上海", "上海", "-P", "3", "--duration", "120", "--step", "5", "--csv", "--swmm", inp,
                                "--dat", dat, "--area", "2.5"});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 25);
    QCOMPARE(lines.first(), QStringLiteral("start_min,end_min,depth_mm,intensity_mm_h,intensity_l_s_ha,cumulative_mm"));
    double sum = 0;
    for (int k = 1; k < lines.size(); ++k) {
        const QStringList f = lines.at(k).split(QLatin1Char(','));
        QCOMPARE(f.size(), 6);
        sum += f.at(2).toDouble();
        QVERIFY(std::fabs(f.at(5).toDouble() - sum) < 1e-9);
    }
    QVERIFY(std::fabs(sum - 67.39293827159102) < 1e-9);
    QVERIFY(QFile::exists(inp));
    QVERIFY(TextFile::read(inp).lines.contains(QStringLiteral("S1 RG1 O1 2.5 100 158.11 0.5 0")));
    QCOMPARE(TextFile::read(dat).lines.size(), 24);

    // Without --csv: the table as text, with the totals.
    const CliResult text = runCli({"storm", "上海", "上海", "-P", "3", "--duration", "120", "--step", "5"});
    QCOMPARE(text.exitCode, 0);
    QVERIFY(text.out.contains(QStringLiteral("总雨量H(T)=67.393mm")));
    QVERIFY(text.out.contains(QRegularExpression(QStringLiteral("\\n10\\s+45\\s+50\\s+12\\.819\\s+153\\.83\\s+427\\.30\\s+32\\.781\\n"))));
    QVERIFY(text.out.contains(QRegularExpression(QStringLiteral("\\n合计\\s+0\\s+120\\s+67\\.393\\s"))));
    QVERIFY(runCli({"--help"}).out.contains(QStringLiteral("storm 省 市 -P P --duration 总历时 --step 步长")));
}

void TestDesignStorm::cliBadInputsWriteNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a multiple") << QStringList{"-P", "3", "--duration", "120", "--step", "7"}
                                    << "出错：[时间步长Δt(分钟)]数值有误，请检查！（降雨总历时须为时间步长的整数倍）";
    QTest::newRow("too many blocks") << QStringList{"-P", "3", "--duration", "10001", "--step", "1"}
                                     << "出错：[时间步长Δt(分钟)]数值有误，请检查！（时段数不能超过10000）";
    QTest::newRow("r") << QStringList{"-P", "3", "--duration", "120", "--step", "5", "--peak", "1"}
                       << "出错：[雨峰位置系数r]数值有误，请检查！（雨峰位置系数须在0.1～0.9之间）";
    QTest::newRow("P") << QStringList{"-P", "0", "--duration", "120", "--step", "5"} << "出错：[重现期P]数值有误，请检查！";
    // P = 1E-20 gave "出错：出错：无法识别的数值!": one prefix, the field and the cause.
    QTest::newRow("P tiny") << QStringList{"-P", "1e-20", "--duration", "120", "--step", "5"}
                            << "出错：[重现期P]数值有误，请检查！（重现期须在0.1～1000年之间）";
    // An area of 1E308 ha gave V = INF in the SWMM file.
    QTest::newRow("area") << QStringList{"-P", "3", "--duration", "120", "--step", "5", "--area", "1e308"}
                          << "出错：[汇水面积F(ha)]数值有误，请检查！（汇水面积须大于0且不超过1000000ha）";
    QTest::newRow("data file needs whole minutes")
        << QStringList{"-P", "3", "--duration", "10", "--step", "0.5"} << "SWMM雨量数据文件以分钟记时，时间步长须为整分钟";
}

void TestDesignStorm::cliBadInputsWriteNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    const QString inp = m_dir.filePath(QStringLiteral("bad.inp"));
    const QString dat = m_dir.filePath(QStringLiteral("bad.dat"));
    const CliResult r = runCli(QStringList{"storm", "上海", "上海"} + args + QStringList{"--swmm", inp, "--dat", dat});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, message + QLatin1Char('\n'));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(inp));
    QVERIFY(!QFile::exists(dat));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// Every r from 0.1 to 0.9 by 0.05 with T from 60 to 1440 minutes and steps of 0.5, 1 and 5
// minutes: the storm succeeds, no block is negative, and the blocks add up to H(T). r·T is
// often a block edge that binary arithmetic misses by 1E-14 (r = 0.35, T = 180: 62.99999999999999),
// which once reached the evaluator as "7.105427357601e-15" and failed.
// H(T) is computed here from the published formula of 上海, q = 1600(1 + 0.846 lg P)/(t + 7)^0.656
// L/(s·ha), i = 0.006·q mm/min, H = i·T; for P = 3, T = 180 python3 gives 78.42829933874451.
void TestDesignStorm::peakOnABlockEdge_data()
{
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("dt");
    for (const double T : {60.0, 120.0, 180.0, 360.0, 720.0, 1440.0}) {
        for (const double dt : {0.5, 1.0, 5.0}) {
            if (T / dt > DesignStorm::maxBlocks)
                continue;
            QTest::addRow("T=%g dt=%g", T, dt) << T << dt;
        }
    }
}

void TestDesignStorm::peakOnABlockEdge()
{
    QFETCH(double, T);
    QFETCH(double, dt);
    const double P = 3;
    const double H = 0.006 * 1600 * (1 + 0.846 * std::log10(P)) / std::pow(T + 7, 0.656) * T;
    if (T == 180)
        QVERIFY(relativeGap(H, 78.42829933874451) < 1e-13);
    TestSession engine(m_catalogue, QStringLiteral("/nonexistent/f.txt"), QStringLiteral("/nonexistent/p.ini"));
    const CityLoadResult load = engine.loadCity(QStringLiteral("上海"), QStringLiteral("上海"), false, -1);
    DesignStorm::Source source;
    source.province = QStringLiteral("上海");
    source.city = QStringLiteral("上海");
    source.formulaEntry = engine.engine().selectedEntry();
    source.calcType = load.calcType;
    for (int k = 0; k <= 16; ++k) {
        const double r = (10 + 5 * k) / 100.0;
        const DesignStorm::Outcome o = DesignStorm::compute(engine.engine(), source, {P, T, dt, r});
        QVERIFY2(o.ok, qPrintable(QStringLiteral("r=%1: %2").arg(r).arg(o.message)));
        const DesignStorm::Storm &s = o.storm;
        QCOMPARE(s.blockCount, static_cast<int>(std::lround(T / dt)));
        double sum = 0;
        for (const DesignStorm::Block &b : s.blocks) {
            QVERIFY(b.depthMm >= 0);
            sum += b.depthMm;
        }
        QVERIFY2(relativeGap(sum, H) < 1e-9, qPrintable(QStringLiteral("r=%1: %2 against %3").arg(r).arg(sum).arg(H)));
        QVERIFY(relativeGap(s.blocks.last().cumulativeMm, H) < 1e-9);
        QVERIFY(relativeGap(s.totalMm, H) < 1e-12);
        // The peak block holds r·T.
        const DesignStorm::Block &peak = s.blocks.at(s.peakBlock);
        QVERIFY(peak.startMin <= r * T + 1e-9 && r * T - 1e-9 <= peak.endMin);
    }
}

void TestDesignStorm::cliStormOnOrdinaryInputs()
{
    for (const char *step : {"1", "0.5"}) {
        const CliResult r = runCli({"storm", "上海", "上海", "-P", "3", "--duration", "180", "--step", step, "--peak", "0.35"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.err.isEmpty());
        QVERIFY2(r.out.contains(QStringLiteral("总雨量H(T)=78.428mm")), qPrintable(r.out.left(800)));
    }
}

// Round axis scales: at most five steps of 1, 2, 2.5 or 5 × 10^k up to a whole number of
// steps at or above the data; time labels every few blocks on round minutes.
void TestDesignStorm::roundChartScales_data()
{
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("step");
    QTest::newRow("depth 63.4") << 63.447 << 80.0 << 20.0;
    QTest::newRow("depth 76.4 (was 80.2 / 40.1)") << 76.4 << 80.0 << 20.0;
    QTest::newRow("intensity 156.5") << 156.52 << 200.0 << 50.0;
    QTest::newRow("exactly 100") << 100.0 << 100.0 << 20.0;
    QTest::newRow("small") << 0.37 << 0.4 << 0.1;
    QTest::newRow("nothing") << 0.0 << 1.0 << 1.0;
}

void TestDesignStorm::roundChartScales()
{
    QFETCH(double, largest);
    QFETCH(double, top);
    QFETCH(double, step);
    const DesignStorm::AxisScale s = DesignStorm::roundScale(largest);
    QVERIFY(std::fabs(s.top - top) < 1e-12);
    QVERIFY(std::fabs(s.step - step) < 1e-12);

    DesignStorm::Storm storm;
    storm.input.durationMin = 120;
    storm.stepMin = 5;
    QCOMPARE(DesignStorm::timeLabelStep(storm), 10.0);
    storm.input.durationMin = 1440;
    storm.stepMin = 1;
    QCOMPARE(DesignStorm::timeLabelStep(storm), 120.0);
    storm.input.durationMin = 180;
    storm.stepMin = 0.5;
    QCOMPARE(DesignStorm::timeLabelStep(storm), 15.0);
    storm.input.durationMin = 84;
    storm.stepMin = 7; // no round minute is a whole number of 7-minute blocks under 12 labels but 7 itself
    QCOMPARE(DesignStorm::timeLabelStep(storm), 7.0);
}

// 杭州's formula is a single secondary source: the terminal table, the CSV, the SWMM input
// file, the rain-gauge data file and the storage book all carry the book's status line.
void TestDesignStorm::statusInEveryOutput()
{
    const QString status = QStringLiteral("数据状态：单一转引资料，未经核对原文，设计前请核对当地最新发布文本");
    const QString inp = m_dir.filePath(QStringLiteral("hz.inp"));
    const QString dat = m_dir.filePath(QStringLiteral("hz.dat"));
    const CliResult r = runCli({"storm", "浙江", "杭州", "-P", "3", "--duration", "120", "--step", "5", "--swmm", inp,
                                "--dat", dat});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(status + QLatin1Char('\n')), qPrintable(r.out.left(800)));
    const QStringList inpLines = TextFile::read(inp).lines;
    QCOMPARE(inpLines.at(0), QStringLiteral("[TITLE]"));
    QCOMPARE(inpLines.at(2), status);
    QVERIFY(inpLines.at(3).isEmpty());
    const QStringList datLines = TextFile::read(dat).lines;
    QCOMPARE(datLines.size(), 25);
    QCOMPARE(datLines.first(), QStringLiteral(";") + status);
    QVERIFY(datLines.at(1).startsWith(QStringLiteral("STA01 2024 1 1 0 0 ")));
    const CliResult csv = runCli({"storm", "浙江", "杭州", "-P", "3", "--duration", "120", "--step", "5", "--csv"});
    QVERIFY(csv.out.startsWith(QStringLiteral("# ") + status + QStringLiteral("\nstart_min,")));
    const CliResult tank = runCli({"storage", "浙江", "杭州", "-P", "3", "--duration", "120", "--step", "5", "--area", "2",
                                   "--psi", "0.9", "--outflow", "100"});
    QVERIFY2(tank.exitCode == 0, qPrintable(tank.err));
    QVERIFY(tank.out.contains(QStringLiteral("      ") + status + QLatin1Char('\n')));
    const CliResult idf = runCli({"idf", "浙江", "杭州", "--P", "2,5", "--t", "5,10"});
    QVERIFY2(idf.exitCode == 0, qPrintable(idf.err));
    QVERIFY(idf.out.section(QLatin1Char('\n'), 1, 1).contains(status));
}

// A verified formula's outputs carry no status line (上海).
void TestDesignStorm::verifiedOutputsCarryNoStatus()
{
    const CliResult r = runCli({"storm", "上海", "上海", "-P", "3", "--duration", "120", "--step", "5", "--csv"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("start_min,")));
    const CliResult t = runCli({"storm", "上海", "上海", "-P", "3", "--duration", "120", "--step", "5"});
    QVERIFY(!t.out.contains(QStringLiteral("数据状态")));
}

QTEST_MAIN(TestDesignStorm)
#include "tst_design_storm.moc"
