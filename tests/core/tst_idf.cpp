// Intensity-duration-frequency tables: every value equals the intensity the main
// calculation gives for the same P and t (manual and automatic cities, direct lookup),
// gaps where the calculation has no formula or fails, the CSV, TSV, aligned-text and xlsx
// forms, and the command-line program's "idf".
#include "calc/IdfTable.h"
#include "common/ZipArchive.h"
#include "common/Numbers.h"
#include "tests/common/CliRunner.h"
#include "tests/common/Csv.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"
#include "tests/common/TestSession.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>
#include <cmath>

using IdfTable::Unit;

// QtTest runs initTestCase once before the other private slots, so both catalogues and the
// temporary directory exist when any test starts; a failure there stops the whole run.
class TestIdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tableEqualsMainCalculation_data();
    void tableEqualsMainCalculation();
    void gapsWhereNoFormula_data();
    void gapsWhereNoFormula();
    void failingFormulaLeavesGaps();
    void lookupCityUsesTable();
    void selectionIsKept();
    void texts();
    void xlsxWorkbook();
    void sessionLoadsCityEntry();
    void cliManualCity();
    void cliAutomaticCityGaps();
    void cliCsv();
    void cliBadLists_data();
    void cliBadLists();

private:
    // Catalogue read from the test data folder "engine"; open() uses it whenever no other
    // catalogue path is given.
    std::unique_ptr<FixtureCatalogue> m_fixture;
    std::unique_ptr<FixtureCatalogue> m_own; // cities with one formula per P, interpolation, a failing formula
    // Holds paths for user formula and pipe files that are never created, so every engine starts
    // without user data; xlsxWorkbook also writes its file here.
    QTemporaryDir m_dir;
    std::unique_ptr<StormEngine> open(const QString &catalogue = {});
};

// Builds m_own from two in-memory CSV texts: 每P市 has one formula per P of 2, 3 and 5, 插值市 has
// three rows for P of 2, 5 and 10, and 失败市 has a single formula. Only 每P市 and 插值市 appear in
// autocity.csv, with calc_type 4 and 1.
void TestIdf::initTestCase()
{
    m_fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    m_own = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
        {QStringLiteral("storm.csv"),
         QStringLiteral("id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior\n"
                        "1,测试省,每P市,4369,1000,0,,5,0.6,,,P=2年,P=2,,1\n"
                        "2,测试省,每P市,4369,1100,0,,5,0.6,,,P=3年,P=3,,2\n"
                        "3,测试省,每P市,4369,1200,0,,5,0.6,,,P=5年,P=5,,3\n"
                        "4,测试省,插值市,4369,1000,0,,5,0.6,,出处P,P=2年,P=2,,1\n"
                        "5,测试省,插值市,4369,1300,0,,6,0.66,,出处P,P=5年,P=5,,2\n"
                        "6,测试省,插值市,4369,1500,0,,8,0.7,,出处P,P=10年,P=10,,3\n"
                        // a1 = 1000·lg(P − 2): no number below P = 2, minus infinity at 2, zero at 3.
                        "7,测试省,失败市,4369,(1000*LG(P-2)),0,,8,0.7,,,总公式,,,1\n")},
        {QStringLiteral("autocity.csv"),
         QStringLiteral("autocityid,province,city,calc_type,deleted\n1,测试省,每P市,4,\n2,测试省,插值市,1,\n")}});
    QVERIFY(m_dir.isValid());
}

// Each call makes a new engine, so tests that compare two calculations never share selection or
// loaded-city state.
std::unique_ptr<StormEngine> TestIdf::open(const QString &catalogue)
{
    auto e = std::make_unique<StormEngine>(BookText::fixedEstimate());
    e->setUserFormulaFile(m_dir.filePath(QStringLiteral("none.txt")));
    e->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    // An empty argument means the shared fixture catalogue. A failed open only logs a warning, and
    // the test then fails on its later comparisons instead.
    const OpenCatalogueResult r = e->openCatalogue(catalogue.isEmpty() ? m_fixture->path() : catalogue);
    if (r.status != OpenCatalogueResult::Status::Ok)
        qWarning() << r.message;
    return e;
}

// Loads the province's city list and then the city; an entry of -1 leaves whatever entry loadCity
// selected.
static void loadCity(StormEngine &e, const QString &province, const QString &city, int entry = -1)
{
    e.loadCityList(province);
    e.loadCity(province, city, false);
    if (entry >= 0)
        e.selectEntry(entry);
}

// The main calculation of mode 3 for P and t: the intensities of its record.
static QList<double> mainIntensities(StormEngine &e, const QString &city, int entry, double P, double t)
{
    // Reloads the city and entry on every call, so each P and t is computed against the same
    // selected formula that the table was asked for.
    loadCity(e, QStringLiteral("测试省"), city, entry);
    CalcRequest r;
    r.mode = 3;
    r.province = QStringLiteral("测试省");
    r.city = city;
    // P and t go in as text through formatG because the request carries them as strings.
    r.repeatYear = Numbers::formatG(P);
    r.stormTime = Numbers::formatG(t);
    r.material = QStringLiteral("钢筋混凝土管");
    const CalcOutcome o = e.calculate(r);
    // An empty list marks a failed or formula-less calculation; callers treat any size other than
    // three as a mismatch.
    if (o.status != CalcOutcome::Status::Ok || o.noFormula)
        return {};
    // The order q in L/(s·ha), then mm/min, then mm/h matches the c.q, c.mmMin and c.mmH
    // comparisons made by callers.
    return {e.allData().A_暴雨强度_LSha, e.allData().A_暴雨强度_MmMin, e.allData().A_暴雨强度_MmH};
}

// An entry of -1 leaves the formula to the automatic choice; own switches to the m_own catalogue.
void TestIdf::tableEqualsMainCalculation_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("own");
    QTest::newRow("manual, total formula (L/s·ha)") << QStringLiteral("手动市") << 0 << false;
    QTest::newRow("manual, second formula (mm/min)") << QStringLiteral("手动市") << 1 << false;
    QTest::newRow("automatic by P (P≤10, P>10)") << QStringLiteral("自动五") << -1 << false;
    QTest::newRow("range variables in P") << QStringLiteral("区间市") << 0 << false;
    QTest::newRow("automatic with interpolation") << QStringLiteral("插值市") << -1 << true;
}

void TestIdf::tableEqualsMainCalculation()
{
    QFETCH(QString, city);
    QFETCH(int, entry);
    QFETCH(bool, own);
    const QString catalogue = own ? m_own->path() : QString();
    // The table and the expected values come from separate engines, so the calculations run on one
    // cannot change the state the other used.
    auto table = open(catalogue);
    loadCity(*table, QStringLiteral("测试省"), city, entry);
    IdfTable::Query q{QStringLiteral("测试省"), city, false, entry};
    const IdfTable::Table t =
        IdfTable::compute(*table, q, IdfTable::standardPeriods(), IdfTable::tableDurations());
    // One row of cells per standard return period; each row then holds one cell per duration.
    QCOMPARE(t.cells.size(), IdfTable::standardPeriods().size());

    auto main = open(catalogue);
    for (qsizetype pi = 0; pi < t.periods.size(); ++pi) {
        for (qsizetype ti = 0; ti < t.durations.size(); ++ti) {
            const IdfTable::Cell &c = t.cells.at(pi).at(ti);
            const QList<double> expected = mainIntensities(*main, city, entry, t.periods.at(pi), t.durations.at(ti));
            // Every cell here must be computed; the failure message shows P, t and the cell's
            // reason.
            QVERIFY2(c.ok && expected.size() == 3,
                     qPrintable(QStringLiteral("P=%1 t=%2 %3").arg(t.periods.at(pi)).arg(t.durations.at(ti)).arg(c.reason)));
            QCOMPARE(c.q, expected.at(0));
            QCOMPARE(c.mmMin, expected.at(1));
            QCOMPARE(c.mmH, expected.at(2));
            // The L/(s·ha) text is the value with two decimals, so a rounding change in cellText
            // shows up here.
            QCOMPARE(IdfTable::cellText(c, Unit::LSha), Numbers::formatDecimals(2, expected.at(0)));
        }
    }
    // The automatic choice takes the second formula above P = 10.
    if (city == QStringLiteral("自动五")) {
        // The indices assume standardPeriods lists 10 fifth and 20 sixth; only the first duration
        // is checked, because the formula choice depends on P.
        QVERIFY(t.cells.at(4).at(0).formula.contains(QStringLiteral("低重现期"))); // P = 10
        QVERIFY(t.cells.at(5).at(0).formula.contains(QStringLiteral("高重现期"))); // P = 20
    }
}

// Each expected string is one row per P with one character per duration: "v" for a computed cell,
// otherwise the gap text. For example "vv——" means t = 60 and 120 are computed while 121 and 180
// are gaps.
void TestIdf::gapsWhereNoFormula_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QList<double>>("periods");
    QTest::addColumn<QList<double>>("durations");
    QTest::addColumn<QStringList>("expected"); // per P, per t: "v" value or "—"
    QTest::addColumn<bool>("own");
    // One formula for t ≤ 120 only.
    QTest::newRow("conditions on t") << QStringLiteral("测试省") << QStringLiteral("六类市") << QList<double>{2}
                                     << QList<double>{60, 120, 121, 180} << QStringList{"vv——"} << false;
    // One formula per P (2, 3, 5): other P have none.
    QTest::newRow("one formula per P") << QStringLiteral("测试省") << QStringLiteral("每P市")
                                       << QList<double>{1, 2, 3, 4, 5, 10} << QList<double>{10}
                                       << QStringList{"—", "v", "v", "—", "v", "—"} << true;
    // A formula without unit bits gives no intensity.
    QTest::newRow("formula without a unit") << QStringLiteral("测试省") << QStringLiteral("四类市")
                                            << QList<double>{2, 3} << QList<double>{10} << QStringList{"—", "—"} << false;
    // calc_type 0 computes nothing.
    QTest::newRow("nothing computed") << QStringLiteral("测试省") << QStringLiteral("零市") << QList<double>{2, 5}
                                      << QList<double>{10} << QStringList{"—", "—"} << false;
    // P of 1 or 4 is refused for this city.
    QTest::newRow("refused return periods") << QStringLiteral("甘肃") << QStringLiteral("平凉")
                                            << QList<double>{1, 2, 4, 5} << QList<double>{10}
                                            << QStringList{"—", "v", "—", "v"} << false;
}

void TestIdf::gapsWhereNoFormula()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QList<double>, periods);
    QFETCH(QList<double>, durations);
    QFETCH(QStringList, expected);
    QFETCH(bool, own);
    auto e = open(own ? m_own->path() : QString());
    loadCity(*e, province, city);
    // Always uses the automatic entry (-1), so gaps come from the city's formulas and conditions,
    // not from a chosen entry.
    const IdfTable::Table t = IdfTable::compute(*e, {province, city, false, -1}, periods, durations);
    QStringList got;
    for (const QList<IdfTable::Cell> &row : t.cells) {
        QString s;
        for (const IdfTable::Cell &c : row)
            s += c.ok ? QStringLiteral("v") : IdfTable::cellText(c, Unit::MmH);
        got << s;
    }
    QCOMPARE(got, expected);
    // Every gap must carry a reason, so the table can explain why a cell is empty.
    for (const QList<IdfTable::Cell> &row : t.cells) {
        for (const IdfTable::Cell &c : row) {
            if (!c.ok)
                QVERIFY(!c.reason.isEmpty());
        }
    }
}

// Rows are P = 1, 2, 3, 5, 10. The first three give no number, minus infinity and zero, and all
// three must be gaps. P = 5 gives a1 = 1000·lg 3 ≈ 477 and P = 10 gives 1000·lg 8 ≈ 903, both
// positive intensities.
void TestIdf::failingFormulaLeavesGaps()
{
    auto e = open(m_own->path());
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("失败市"));
    const IdfTable::Table t =
        IdfTable::compute(*e, {QStringLiteral("测试省"), QStringLiteral("失败市"), false, -1}, {1, 2, 3, 5, 10}, {5, 60});
    for (int p = 0; p < 3; ++p) {
        for (const IdfTable::Cell &c : t.cells.at(p)) {
            QVERIFY(!c.ok);
            QCOMPARE(IdfTable::cellText(c, Unit::LSha), QStringLiteral("—"));
        }
    }
    for (int p = 3; p < 5; ++p) {
        for (const IdfTable::Cell &c : t.cells.at(p))
            QVERIFY(c.ok && c.q > 0);
    }
    // The admitted periods are the row indices 3 and 4, which are P = 5 and P = 10, the only rows
    // with any computed cell.
    QCOMPARE(t.admittedPeriods(), (QList<int>{3, 4}));
}

// Durations are 10 and 15. The stored values sit at t = 10 for the first three P, and every other
// cell must match the formula result of the main calculation.
void TestIdf::lookupCityUsesTable()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("查表市"));
    const IdfTable::Table t =
        IdfTable::compute(*e, {QStringLiteral("测试省"), QStringLiteral("查表市"), false, -1}, {2, 3, 5, 10}, {10, 15});
    // The stored values: 72 mm/h and 1.2 mm/min are both 200 L/(s·ha); 250.5 is stored in L/(s·ha).
    QVERIFY(t.cells.at(0).at(0).lookedUp);
    QCOMPARE(t.cells.at(0).at(0).q, 200.0);
    QCOMPARE(t.cells.at(1).at(0).q, 200.0);
    QCOMPARE(t.cells.at(2).at(0).q, 250.5);
    QCOMPARE(t.cells.at(2).at(0).formula, QStringLiteral("直接查表"));
    // Everything else comes from the formula, as the main calculation falls back.
    auto main = open();
    for (int p = 0; p < 4; ++p) {
        const IdfTable::Cell &c = t.cells.at(p).at(1);
        QVERIFY(c.ok && !c.lookedUp);
        // value(0) yields 0 when the main calculation returned nothing, so a missing expected
        // value fails the comparison unless q is also 0.
        QCOMPARE(c.q, mainIntensities(*main, QStringLiteral("查表市"), -1, t.periods.at(p), 15).value(0));
    }
    // P = 10 at t = 10 must come from the formula, so a lookup applies only where a stored value
    // exists.
    QVERIFY(!t.cells.at(3).at(0).lookedUp);
}

// compute must leave the engine's selected entry as it found it. This is checked once with a
// manual entry of 1 while the query asks for -1, and once for the automatic city.
void TestIdf::selectionIsKept()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("手动市"), 1);
    IdfTable::compute(*e, {QStringLiteral("测试省"), QStringLiteral("手动市"), false, -1}, {2, 5}, {5});
    QCOMPARE(e->selectedEntry(), 1);
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("自动五"));
    const int before = e->selectedEntry();
    IdfTable::compute(*e, {QStringLiteral("测试省"), QStringLiteral("自动五"), false, -1}, {2, 50}, {5});
    QCOMPARE(e->selectedEntry(), before);
}

// 六类市 has a formula only up to t = 120, so the t = 150 row is all gaps while the t = 5 row has
// values.
void TestIdf::texts()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("六类市"));
    const IdfTable::Table t =
        IdfTable::compute(*e, {QStringLiteral("测试省"), QStringLiteral("六类市"), false, -1}, {2, 5}, {5, 150});

    // A block has a heading row, then one row per duration: two durations give three rows, and
    // periods run across the columns.
    const QList<QStringList> rows = IdfTable::blockRows(t, Unit::MmMin);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), (QStringList{"历时t(min)", "P=2年", "P=5年"}));
    QCOMPARE(rows.at(1).at(0), QStringLiteral("5"));
    // mm/min values carry three decimals, one more than L/(s·ha).
    QCOMPARE(rows.at(1).at(1), Numbers::formatDecimals(3, t.cells.at(0).at(0).mmMin));
    QCOMPARE(rows.at(2).mid(1), (QStringList{"—", "—"}));

    // The first CSV line is the table title; each of the three unit blocks then starts with a
    // one-field title line, and those titles are collected in order.
    const QList<QStringList> csv = Csv::parse(IdfTable::toCsv(t));
    QCOMPARE(csv.first().first(), QStringLiteral("测试省-六类市 暴雨强度查算表"));
    QStringList titles;
    for (const QStringList &line : csv) {
        if (line.size() == 1 && line.first().startsWith(QStringLiteral("暴雨强度 ")))
            titles << line.first();
    }
    QCOMPARE(titles, (QStringList{"暴雨强度 q (L/(s·ha))", "暴雨强度 i (mm/min)", "暴雨强度 i (mm/h)"}));
    // Only csvBytes adds the UTF-8 byte order mark; toCsv returns text whose lines end in CRLF.
    QVERIFY(IdfTable::csvBytes(t).startsWith("\xEF\xBB\xBF"));
    QVERIFY(IdfTable::toCsv(t).contains(QStringLiteral("\r\n")));
    // A place whose name a spreadsheet would run as a formula stays text.
    IdfTable::Table named = t;
    // A place name beginning with '=' is written with a leading apostrophe, and the field is
    // quoted with its inner quotes doubled, so the title stays one text cell.
    named.province = QStringLiteral("=HYPERLINK(\"http://x\")");
    QVERIFY(IdfTable::toCsv(named).startsWith(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")-六类市 暴雨强度查算表\"\r\n")));

    // The TSV form separates fields with tabs and ends lines with a plain LF, and gaps keep their
    // "—" text.
    const QString tsv = IdfTable::toTsv(t);
    QVERIFY(tsv.contains(QStringLiteral("历时t(min)\tP=2年\tP=5年\n")));
    QVERIFY(tsv.contains(QStringLiteral("150\t—\t—\n")));

    // Aligned text: the numbers of a block end in the same column as their heading.
    const QStringList lines = IdfTable::toAlignedText(t).split(QLatin1Char('\n'));
    // Below the block title come the heading at head + 1, t = 5 at head + 2 and t = 150 at head +
    // 3. cells[1][0] is P = 5, the last column, so the t = 5 line must end with it.
    const qsizetype head = lines.indexOf(QStringLiteral("暴雨强度 q (L/(s·ha))"));
    QVERIFY(head > 0);
    const QString value = Numbers::formatDecimals(2, t.cells.at(1).at(0).q);
    QVERIFY(lines.at(head + 2).endsWith(value));
    QVERIFY(lines.at(head + 3).endsWith(QStringLiteral("—")));
}

void TestIdf::xlsxWorkbook()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("六类市"));
    const IdfTable::Table t =
        IdfTable::compute(*e, {QStringLiteral("测试省"), QStringLiteral("六类市"), false, -1}, {2}, {5, 150});
    // The workbook is unpacked as a zip archive to check that the package parts exist and that the
    // first sheet has the expected cells.
    const QList<ZipArchive::Entry> entries = ZipArchive::unpack(IdfTable::toXlsx(t));
    QStringList names;
    QString sheet;
    for (const ZipArchive::Entry &entry : entries) {
        names << entry.name;
        if (entry.name == QStringLiteral("xl/worksheets/sheet1.xml"))
            sheet = QString::fromUtf8(entry.data);
    }
    QVERIFY(names.contains(QStringLiteral("[Content_Types].xml")));
    QVERIFY(names.contains(QStringLiteral("xl/workbook.xml")));
    const QString q = Numbers::formatDecimals(2, t.cells.at(0).at(0).q);
    // Numbers go into the sheet as values with two decimals; gaps and block titles go in as inline
    // text.
    QVERIFY2(sheet.contains(QStringLiteral("<v>%1</v>").arg(q)), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("<t>—</t>")));
    QVERIFY(sheet.contains(QStringLiteral("<t>暴雨强度 i (mm/h)</t>")));

    const QString file = m_dir.filePath(QStringLiteral("表.xlsx"));
    IdfTable::writeFile(file, IdfTable::toXlsx(t));
    QVERIFY(QFileInfo(file).size() > 0);
    // Writing into a directory that does not exist must throw StormError, not fail silently.
    QVERIFY_THROWS_EXCEPTION(StormError, IdfTable::writeFile(m_dir.filePath(QStringLiteral("无此目录/表.csv")), "x"));
}

// Also checks failure cases: an unknown city or province, a missing database file and an unopened
// connection each throw StormError.
void TestIdf::sessionLoadsCityEntry()
{
    // A session of a window over the shared connection: the city, then the entry it was given.
    TestSession session(m_fixture->path(), m_dir.filePath(QStringLiteral("none.txt")),
                        m_dir.filePath(QStringLiteral("none.ini")));
    session.loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false, 1);
    QCOMPARE(session.engine().selectedEntry(), 1);
    // With an entry of -1 the session selects entry 0 again, rather than keeping the 1 from the
    // previous load.
    session.loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false, -1);
    QCOMPARE(session.engine().selectedEntry(), 0);
    QVERIFY_THROWS_EXCEPTION(StormError, session.loadCity(QStringLiteral("测试省"), QStringLiteral("无此市"), false, 0));
    QVERIFY_THROWS_EXCEPTION(StormError, session.loadCity(QStringLiteral("无此省"), QStringLiteral("手动市"), false, 0));
    QVERIFY_THROWS_EXCEPTION(StormError, TestSession(m_dir.filePath(QStringLiteral("missing.db"))));
    // A connection that is not open gives no session.
    QVERIFY_THROWS_EXCEPTION(StormError, StormEngine::openSession({std::make_shared<CatalogueConnection>(), {}, {}},
                                                                  BookText::fixedEstimate()));
}

// The command-line program runs over the built-in catalogue.
static QString intensityOf(const QString &province, const QString &city, const QString &P, const QString &t)
{
    const CliResult r = runCli({QStringLiteral("intensity"), province, city, QStringLiteral("-P"), P,
                                QStringLiteral("-t"), t});
    static const QRegularExpression qLine(QStringLiteral("^q=(.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = qLine.match(r.out);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The P list is comma-separated and the t list space-separated, so both separators must be
// accepted.
void TestIdf::cliManualCity()
{
    const CliResult r = runCli({QStringLiteral("idf"), QStringLiteral("上海"), QStringLiteral("上海"),
                                QStringLiteral("--P"), QStringLiteral("2,5"), QStringLiteral("--t"), QStringLiteral("10 60")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("上海-上海 暴雨强度查算表\n")), qPrintable(r.out));
    double q = 0;
    QVERIFY(Numbers::parseNumber(intensityOf(QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("5"),
                                             QStringLiteral("60")),
                                 &q));
    // In the q block the heading follows the title, then t = 10 and then t = 60. P = 5 is the last
    // column, so the t = 60 line ends with the separately computed q.
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    const qsizetype head = lines.indexOf(QStringLiteral("暴雨强度 q (L/(s·ha))"));
    QVERIFY(head > 0);
    QVERIFY(lines.at(head + 1).contains(QStringLiteral("P=5年")));
    QVERIFY2(lines.at(head + 3).startsWith(QStringLiteral("60")), qPrintable(lines.at(head + 3)));
    QVERIFY2(lines.at(head + 3).endsWith(Numbers::formatDecimals(2, q)), qPrintable(lines.at(head + 3)));
}

void TestIdf::cliAutomaticCityGaps()
{
    // Guangzhou's formulas start at P = 1: P = 0.5 has none.
    const QString city = QStringLiteral("广州(中心城区)");
    // Periods keep the order given (2, 0.5, 10), so column 2 of each row is P = 0.5, which has no
    // formula.
    const CliResult r = runCli({QStringLiteral("idf"), QStringLiteral("广东"), city, QStringLiteral("--P"),
                                QStringLiteral("2,0.5,10"), QStringLiteral("--t"), QStringLiteral("30"), QStringLiteral("--csv")});
    QCOMPARE(r.exitCode, 0);
    const QList<QStringList> rows = Csv::parse(r.out);
    qsizetype block = -1;
    // Keeps the last row whose first field is the q block title; the row two below it is the t =
    // 30 row.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).value(0) == QStringLiteral("暴雨强度 q (L/(s·ha))"))
            block = i;
    }
    QVERIFY(block >= 0);
    const QStringList values = rows.at(block + 2);
    QCOMPARE(values.value(0), QStringLiteral("30"));
    QCOMPARE(values.value(2), QStringLiteral("—"));
    // Column 1 is P = 2 and column 3 is P = 10; each must equal the intensity command's q with two
    // decimals.
    for (const int column : {1, 3}) {
        const QString P = column == 1 ? QStringLiteral("2") : QStringLiteral("10");
        double q = 0;
        QVERIFY(Numbers::parseNumber(intensityOf(QStringLiteral("广东"), city, P, QStringLiteral("30")), &q));
        QCOMPARE(values.value(column), Numbers::formatDecimals(2, q));
    }
}

void TestIdf::cliCsv()
{
    // Without --P or --t the standard periods and the default durations are used.
    const CliResult r = runCli({QStringLiteral("idf"), QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("--csv")});
    QCOMPARE(r.exitCode, 0);
    const QList<QStringList> rows = Csv::parse(r.out);
    // Title, then three blocks of a title, a heading and the eleven durations.
    QCOMPARE(rows.size(), 1 + 3 * (2 + 11));
    // Row 0 is the table title and row 1 the first block title, so row 2 is the heading: one
    // duration column plus one per standard period, ending at P = 100.
    QCOMPARE(rows.at(2).size(), 1 + IdfTable::standardPeriods().size());
    QCOMPARE(rows.at(2).last(), QStringLiteral("P=100年"));
    // The last row is the final duration of the last block, t = 180.
    QCOMPARE(rows.last().first(), QStringLiteral("180"));
}

// Each row must be refused: a zero P, a non-number in t, a list with no numbers, and, with no
// extra arguments, an unknown city.
void TestIdf::cliBadLists_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("zero P") << QStringList{"--P", "0"};
    QTest::newRow("word in t") << QStringList{"--t", "5,x"};
    QTest::newRow("empty list") << QStringList{"--P", ","};
    QTest::newRow("unknown city") << QStringList{};
}

void TestIdf::cliBadLists()
{
    QFETCH(QStringList, args);
    // No extra arguments selects the unknown city; every other row uses a valid city, so only its
    // list is at fault.
    const QString city = args.isEmpty() ? QStringLiteral("无此市") : QStringLiteral("上海");
    const CliResult r = runCli(QStringList{QStringLiteral("idf"), QStringLiteral("上海"), city} + args);
    // A refusal exits with code 1, writes a message to stderr and prints nothing on stdout.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.err.trimmed().isEmpty());
    QVERIFY(r.out.isEmpty());
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestIdf)
#include "tst_idf.moc"
