// The sanity screen over every shipped formula, and the secondary formulas of the test
// data file (tests/data/storm_formulas) against the catalogue source.
//
// The screen (FormulaScreen) asks whether a formula gives intensities a designer could meet:
// finite and positive, rising with P, falling with t, and q(2 a, 10 min) between 100 and
// 800 L/(s·ha). Every row of resources/catalogue/storm.csv must pass it, and rows with the
// usual transcription errors must fail it. The data file test reads the formulas as the
// research printed them and finds each one in the catalogue with exactly those parameters.
#include "tests/common/Csv.h"
#include "tests/common/TestPaths.h"

#include "catalogue/DataStatus.h"
#include "catalogue/FormulaObject.h"
#include "catalogue/FormulaScreen.h"

#include <QtTest>
#include <cmath>
#include <functional>

namespace {

QList<Csv::Row> readOrFail(const QString &path)
{
    QString error;
    const QList<Csv::Row> rows = Csv::readFile(path, &error);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return rows;
}

TFormulaObject formulaFromRow(const Csv::Row &row)
{
    TFormulaObject f;
    f.id = row.value(QStringLiteral("id"));
    f.a1 = row.value(QStringLiteral("a1"));
    f.c = row.value(QStringLiteral("c"));
    f.a1c = row.value(QStringLiteral("a1c"));
    f.b = row.value(QStringLiteral("b"));
    f.n = row.value(QStringLiteral("n"));
    f.Formula_Type = row.value(QStringLiteral("type")).toInt();
    f.A_condition = row.value(QStringLiteral("condition"));
    return f;
}

// The catalogue's name of a place of the data file: the city itself (or "全市") under the
// city's name, a part of a city as 城市(片区), a county or county-level city under its own name.
QString placeName(const QString &city, const QString &zone)
{
    // Zones of the data file that are parts of a city: Ningbo's zone and districts, the city
    // districts 定海 (舟山) and 黄岩 (台州), and the mountain station 南岳山 of 衡阳.
    static const QStringList cityParts = {QStringLiteral("三江片"), QStringLiteral("鄞州"), QStringLiteral("镇海"),
                                          QStringLiteral("北仑"),   QStringLiteral("定海"), QStringLiteral("黄岩"),
                                          QStringLiteral("南岳山")};
    if (zone == city || zone == QStringLiteral("全市"))
        return city;
    if (cityParts.contains(zone))
        return city + QLatin1Char('(') + zone + QLatin1Char(')');
    return zone;
}

// The parameter names a mutation changes, and how.
using Mutation = std::function<void(TFormulaObject &)>;

QString &pTerm(TFormulaObject &f)
{
    return (f.Formula_Type & FormulaTypeBits::StyleTwo) ? f.a1c : f.c;
}

} // namespace

Q_DECLARE_METATYPE(Mutation)

class TestCatalogueScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void shippedFormulaPassesTheScreen_data();
    void shippedFormulaPassesTheScreen();
    void transcriptionErrorFailsTheScreen_data();
    void transcriptionErrorFailsTheScreen();
    void screenFollowsTheFormulasOwnRanges();
    void intensityMatchesAHandValue();
    void flaggedRowsAreShippedAsSecondary();
    void secondaryFormulaIsInTheCatalogue_data();
    void secondaryFormulaIsInTheCatalogue();
    void onlyTheDataFileIsShippedUnverified();

private:
    QList<Csv::Row> m_formulaRows;
    QHash<QString, Csv::Row> m_byId;
    QList<Csv::Row> m_secondary;
};

void TestCatalogueScreen::initTestCase()
{
    m_formulaRows = readOrFail(TestPaths::sourceDir() + QStringLiteral("/resources/catalogue/storm.csv"));
    for (const Csv::Row &row : std::as_const(m_formulaRows))
        m_byId.insert(row.value(QStringLiteral("id")), row);
    const QString data = TestPaths::testData(QStringLiteral("storm_formulas/cn_storm_formulas_secondary.csv"));
    QVERIFY2(QFile::exists(data), qPrintable(data));
    m_secondary = readOrFail(data);
    QCOMPARE(m_secondary.size(), 80);
}

void TestCatalogueScreen::shippedFormulaPassesTheScreen_data()
{
    QTest::addColumn<QString>("id");
    for (const Csv::Row &row : std::as_const(m_formulaRows))
        QTest::newRow(qPrintable(QStringLiteral("#%1 %2 %3").arg(row.value(QStringLiteral("id")), row.value(QStringLiteral("city")),
                                                                row.value(QStringLiteral("title")))))
            << row.value(QStringLiteral("id"));
}

void TestCatalogueScreen::shippedFormulaPassesTheScreen()
{
    QFETCH(QString, id);
    const FormulaScreen::Result r = FormulaScreen::Screen(formulaFromRow(m_byId.value(id)));
    QVERIFY2(r.ok, qPrintable(r.reason));
    QVERIFY(r.reason.isEmpty());
    QVERIFY(r.q2y10Valid && r.q2y10 >= 100 && r.q2y10 <= 800);
}

// Each row is a shipped formula with one error of the kind a transcription makes.
void TestCatalogueScreen::transcriptionErrorFailsTheScreen_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<QString>("reasonPart"); // a part of the reason, when it is certain

    const Mutation swapBN = [](TFormulaObject &f) { std::swap(f.b, f.n); };
    // The digit before the point (or the last one) is lost: 57.694 reads 5.694, 1600 reads 160.
    const Mutation loseDigitOfA = [](TFormulaObject &f) {
        const qsizetype point = f.a1.indexOf(QLatin1Char('.'));
        f.a1.remove((point < 0 ? f.a1.size() : point) - 1, 1);
    };
    const Mutation cReadAsZero = [](TFormulaObject &f) { pTerm(f) = QStringLiteral("0.0"); };
    const Mutation addDigitToA = [](TFormulaObject &f) {
        const qsizetype point = f.a1.indexOf(QLatin1Char('.'));
        f.a1.insert(point < 0 ? f.a1.size() : point, QLatin1Char('0'));
    };
    const Mutation losePointOfN = [](TFormulaObject &f) { f.n.remove(QLatin1Char('.')); };
    const Mutation negativeC = [](TFormulaObject &f) { pTerm(f).prepend(QLatin1Char('-')); };
    const Mutation negativeB = [](TFormulaObject &f) { f.b.prepend(QLatin1Char('-')); };

    // 5101 杭州 (i, style two), 5201 宁波(三江片) (q, style one), 7301 武汉 (i, style one),
    // 7101 南京 (the row the data file flags), 4001 上海 (verified).
    const QString range = QStringLiteral("不在100～800之间");
    QTest::newRow("杭州 b and n swapped") << "5101" << swapBN << range;
    QTest::newRow("宁波 b and n swapped") << "5201" << swapBN << range;
    QTest::newRow("武汉 b and n swapped") << "7301" << swapBN << range;
    QTest::newRow("上海 b and n swapped") << "4001" << swapBN << range;
    QTest::newRow("杭州 A lost a digit") << "5101" << loseDigitOfA << range;
    QTest::newRow("上海 A lost a digit") << "4001" << loseDigitOfA << range;
    QTest::newRow("宁波 A with a digit too many") << "5201" << addDigitToA << range;
    QTest::newRow("南京 A with a digit too many") << "7101" << addDigitToA << range;
    QTest::newRow("武汉 n lost its point") << "7301" << losePointOfN << QString();
    // The evaluator has no sign after an operator: "+-0.846" is no expression.
    QTest::newRow("杭州 C with a minus") << "5101" << negativeC << QStringLiteral("无法计算");
    QTest::newRow("上海 C with a minus") << "4001" << negativeC << QStringLiteral("无法计算");
    QTest::newRow("杭州 C read as 0.0") << "5101" << cReadAsZero << QStringLiteral("q不随重现期增大");
    QTest::newRow("宁波 C read as 0.0") << "5201" << cReadAsZero << QStringLiteral("q不随重现期增大");
    // t + b below zero at 10 min: a negative base with a fractional exponent.
    QTest::newRow("宁波 b with a minus") << "5201" << negativeB << QStringLiteral("无法计算");
    // Style two writes b after "t+": a signed b is no expression the evaluator reads.
    QTest::newRow("杭州 b with a minus") << "5101" << negativeB << QStringLiteral("无法计算");
}

void TestCatalogueScreen::transcriptionErrorFailsTheScreen()
{
    QFETCH(QString, id);
    QFETCH(Mutation, mutate);
    QFETCH(QString, reasonPart);
    const TFormulaObject shipped = formulaFromRow(m_byId.value(id));
    QVERIFY(FormulaScreen::Screen(shipped).ok);
    TFormulaObject wrong = shipped;
    mutate(wrong);
    QVERIFY(wrong.a1 != shipped.a1 || wrong.c != shipped.c || wrong.a1c != shipped.a1c || wrong.b != shipped.b
            || wrong.n != shipped.n);
    const FormulaScreen::Result r = FormulaScreen::Screen(wrong);
    QVERIFY2(!r.ok, qPrintable(QStringLiteral("q(2,10) = %1").arg(r.q2y10)));
    QVERIFY(!r.reason.isEmpty());
    QVERIFY2(r.reason.contains(reasonPart), qPrintable(r.reason));
}

void TestCatalogueScreen::screenFollowsTheFormulasOwnRanges()
{
    TFormulaObject f;
    f.Formula_Type = 4369;
    f.a1 = QStringLiteral("2001");
    f.c = QStringLiteral("0.811");
    f.b = QStringLiteral("8");
    f.n = QStringLiteral("0.711");
    QCOMPARE(FormulaScreen::ScreenPeriods(f), (QList<double>{1, 2, 3, 5, 10, 20, 30, 50, 100}));
    QCOMPARE(FormulaScreen::ScreenDurations(f), (QList<double>{5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180}));

    f.A_condition = QStringLiteral("P≥2|P≤100|T≥5|T≤1440");
    QCOMPARE(FormulaScreen::ScreenPeriods(f), (QList<double>{2, 3, 5, 10, 20, 30, 50, 100}));
    QCOMPARE(FormulaScreen::ScreenDurations(f).last(), 1440.0);
    f.A_condition = QStringLiteral("P=5|T≤180");
    QCOMPARE(FormulaScreen::ScreenPeriods(f), (QList<double>{5}));
    f.A_condition = QStringLiteral("P≥10|P≤100|T>180|T≤1440");
    QCOMPARE(FormulaScreen::ScreenPeriods(f), (QList<double>{10, 20, 30, 50, 100}));
    QCOMPARE(FormulaScreen::ScreenDurations(f), (QList<double>{240, 360, 720, 1440}));

    // The check value's return period: 2 a, or the nearest one the formula allows.
    QCOMPARE(FormulaScreen::ReferencePeriod({1, 2, 3}), 2.0);
    QCOMPARE(FormulaScreen::ReferencePeriod({5}), 5.0);
    QCOMPARE(FormulaScreen::ReferencePeriod({10, 20, 30, 50, 100}), 10.0);
    QCOMPARE(FormulaScreen::ReferencePeriod({1, 3}), 3.0);

    // A single-return-period formula has no P term: level in P is fine for it, and only for it.
    TFormulaObject single = f;
    single.A_condition.clear();
    single.c = QStringLiteral("0");
    QVERIFY2(FormulaScreen::Screen(single).ok, qPrintable(FormulaScreen::Screen(single).reason));
    TFormulaObject level = f;
    level.A_condition.clear();
    level.c = QStringLiteral("0.0");
    QVERIFY(!FormulaScreen::Screen(level).ok);
}

// 杭州 by hand: i = (57.694 + 53.476·lg2)/(10 + 31.546)^1.008 = 1.72397564 mm/min = 287.329273 L/(s·ha).
void TestCatalogueScreen::intensityMatchesAHandValue()
{
    const TFormulaObject hangzhou = formulaFromRow(m_byId.value(QStringLiteral("5101")));
    QCOMPARE(m_byId.value(QStringLiteral("5101")).value(QStringLiteral("city")), QStringLiteral("杭州"));
    QVERIFY(std::abs(FormulaScreen::IntensityLSha(hangzhou, 2, 10) / 287.3292732770912 - 1) < 1e-9);
    QVERIFY(std::abs(FormulaScreen::Screen(hangzhou).q2y10 / 287.3292732770912 - 1) < 1e-9);
}

// The data file marks 南京 and 长沙 as unusual (n > 1.2, large b). They pass the screen, so
// they are shipped like the other secondary rows, unchanged and marked secondary.
void TestCatalogueScreen::flaggedRowsAreShippedAsSecondary()
{
    int flagged = 0;
    for (const Csv::Row &d : std::as_const(m_secondary)) {
        if (!d.value(QStringLiteral("status")).contains(QStringLiteral("unusual")))
            continue;
        ++flagged;
        const QString city = placeName(d.value(QStringLiteral("city")), d.value(QStringLiteral("zone")));
        bool found = false;
        for (const Csv::Row &row : std::as_const(m_formulaRows)) {
            if (row.value(QStringLiteral("city")) != city)
                continue;
            found = true;
            QCOMPARE(row.value(QStringLiteral("status")), QStringLiteral("secondary"));
            QVERIFY(FormulaScreen::Screen(formulaFromRow(row)).ok);
        }
        QVERIFY2(found, qPrintable(city));
    }
    QCOMPARE(flagged, 2);
}

void TestCatalogueScreen::secondaryFormulaIsInTheCatalogue_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_secondary.size(); ++i) {
        const Csv::Row &d = m_secondary.at(i);
        QTest::newRow(qPrintable(QStringLiteral("line %1: %2 %3 %4")
                                     .arg(d.line)
                                     .arg(d.value(QStringLiteral("province")), d.value(QStringLiteral("city")),
                                          d.value(QStringLiteral("zone")))))
            << i;
    }
}

void TestCatalogueScreen::secondaryFormulaIsInTheCatalogue()
{
    QFETCH(int, index);
    const Csv::Row &d = m_secondary.at(index);
    const QString province = d.value(QStringLiteral("province"));
    const QString city = placeName(d.value(QStringLiteral("city")), d.value(QStringLiteral("zone")));
    QList<Csv::Row> rows;
    for (const Csv::Row &row : std::as_const(m_formulaRows))
        if (row.value(QStringLiteral("province")) == province && row.value(QStringLiteral("city")) == city)
            rows << row;
    QVERIFY2(rows.size() == 1, qPrintable(QStringLiteral("%1 formulas of %2-%3").arg(rows.size()).arg(province, city)));
    const Csv::Row &row = rows.first();

    // The shape and unit as printed decide the type bits and where C goes.
    const QString form = d.value(QStringLiteral("form"));
    const QString unit = d.value(QStringLiteral("unit"));
    int type = 0;
    bool styleTwo = false;
    if (form == QStringLiteral("i=(A+C*lgP)/(t+b)^n") && unit == QStringLiteral("mm/min")) {
        type = 0x22 | 0x200 | 0x1000;
        styleTwo = true;
    } else if (form == QStringLiteral("i=A(1+C*lgP)/(t+b)^n") && unit == QStringLiteral("mm/min")) {
        type = 0x22 | 0x100 | 0x1000;
    } else if (form == QStringLiteral("q=A1(1+C*lgP)/(t+b)^n") && unit == QStringLiteral("L/(s·hm2)")) {
        type = 0x11 | 0x100 | 0x1000;
    }
    QVERIFY2(type != 0, qPrintable(form + QLatin1Char(' ') + unit));
    QCOMPARE(row.value(QStringLiteral("type")).toInt(), type);

    // Exactly the printed texts.
    QCOMPARE(row.value(QStringLiteral("a1")), d.value(QStringLiteral("A")));
    QCOMPARE(row.value(styleTwo ? QStringLiteral("a1c") : QStringLiteral("c")), d.value(QStringLiteral("C")));
    QCOMPARE(row.value(styleTwo ? QStringLiteral("c") : QStringLiteral("a1c")), QString());
    QCOMPARE(row.value(QStringLiteral("b")), d.value(QStringLiteral("b")));
    QCOMPARE(row.value(QStringLiteral("n")), d.value(QStringLiteral("n")));

    // The status as the research gave it.
    const QString printedStatus = d.value(QStringLiteral("status"));
    const QString status = printedStatus.startsWith(QStringLiteral("legacy")) ? QStringLiteral("legacy") : QStringLiteral("secondary");
    QVERIFY(printedStatus.startsWith(QStringLiteral("legacy")) || printedStatus.startsWith(QStringLiteral("single secondary")));
    QCOMPARE(row.value(QStringLiteral("status")), status);

    // The cited publication is the source text, its English remarks written in Chinese.
    QString cited = d.value(QStringLiteral("cited_source"));
    for (const char *remark : {" (as cited)", " classic formula", " classic"})
        cited.remove(QLatin1String(remark));
    const QString source = row.value(QStringLiteral("source"));
    QVERIFY2(source.startsWith(cited), qPrintable(source + QStringLiteral(" / ") + cited));
    QVERIFY(!source.contains(QStringLiteral("cited")) && !source.contains(QStringLiteral("classic")));
    if (d.value(QStringLiteral("cited_source")).contains(QStringLiteral("as cited")))
        QVERIFY(source.contains(QStringLiteral("（转引）")));
    QVERIFY(source.contains(d.value(QStringLiteral("cited_year"))));

    // Stated ranges become the formula's condition.
    QString condition;
    const QStringList pRange = d.value(QStringLiteral("P_range")).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QStringList tRange = d.value(QStringLiteral("t_range")).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    QStringList terms;
    if (pRange.size() == 2)
        terms << QStringLiteral("P≥") + pRange.at(0) << QStringLiteral("P≤") + pRange.at(1);
    if (tRange.size() == 2)
        terms << QStringLiteral("T≥") + tRange.at(0) << QStringLiteral("T≤") + tRange.at(1);
    QCOMPARE(row.value(QStringLiteral("condition")), terms.join(QLatin1Char('|')));

    // A catalogue id, clear of the user formulas' ids.
    bool ok = false;
    const int id = row.value(QStringLiteral("id")).toInt(&ok);
    QVERIFY(ok && id > 0 && id < 50000);
}

// Every formula that is not verified comes from the data file, once; every other carries
// the word verified.
void TestCatalogueScreen::onlyTheDataFileIsShippedUnverified()
{
    int unverified = 0;
    for (const Csv::Row &row : std::as_const(m_formulaRows)) {
        const QString status = row.value(QStringLiteral("status"));
        QVERIFY2(status == QStringLiteral("verified") || status == QStringLiteral("secondary")
                     || status == QStringLiteral("legacy"),
                 qPrintable(row.value(QStringLiteral("id")) + QLatin1Char(' ') + status));
        QCOMPARE(DataStatus::key(DataStatus::fromCatalogue(status)), status);
        unverified += status != QStringLiteral("verified");
    }
    QCOMPARE(unverified, m_secondary.size());
}

QTEST_GUILESS_MAIN(TestCatalogueScreen)
#include "tst_catalogue_screen.moc"
