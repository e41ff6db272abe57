// One catalogue connection per process: every session (the main window's, the printer's,
// the IDF and design-storm windows', the command's) reads through it, the file is opened
// once, no copy of it is made, and sessions over it keep their own city, selection and
// calculation record.
#include "calc/CatalogueConnection.h"
#include "calc/DesignStorm.h"
#include "calc/IdfTable.h"
#include "calc/StormEngine.h"
#include "detail/CalcBook.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// q = a1 (1 + c lg P) / (t + b)^n in L/(s·ha), the fixture's formulas of type 4369.
double hand(double a1, double c, double b, double n, double P, double t)
{
    return a1 * (1 + c * std::log10(P)) / std::pow(t + b, n);
}

CalcRequest bookRequest(const QString &city)
{
    CalcRequest r;
    r.mode = 3;
    r.province = QStringLiteral("测试省");
    r.city = city;
    r.repeatYear = QStringLiteral("3");
    r.stormTime = QStringLiteral("10");
    r.flowArea = QStringLiteral("10000");
    r.runoffCoefficient = QStringLiteral("0.5");
    r.material = QStringLiteral("明沟");
    r.stormTimeCaption = QStringLiteral("降雨历时t(分钟)：");
    r.hengGuanPoDuCaption = QStringLiteral("排出管坡度(‰)：");
    return r;
}

} // namespace

class TestCatalogueConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openedOnceAcrossSessions();
    void sessionsAreIndependent_data();
    void sessionsAreIndependent();
    void reopenReachesEverySession();
    void sessionNeedsAnOpenConnection();

private:
    std::unique_ptr<FixtureCatalogue> m_fixture;
    QTemporaryDir m_dir;
    std::unique_ptr<StormEngine> sessionOver(const std::shared_ptr<CatalogueConnection> &connection);
};

void TestCatalogueConnection::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
}

std::unique_ptr<StormEngine> TestCatalogueConnection::sessionOver(const std::shared_ptr<CatalogueConnection> &connection)
{
    return StormEngine::openSession({connection, m_dir.filePath(QStringLiteral("none.txt")),
                                     m_dir.filePath(QStringLiteral("none.ini"))},
                                    BookText::fixedEstimate());
}

void TestCatalogueConnection::openedOnceAcrossSessions()
{
    // A temporary folder of this test alone: other tests running at the same time make and
    // remove their own files in the system's one.
    const TestFiles::PrivateTempFolder privateTemp;
    QVERIFY(privateTemp.isValid());
    QCOMPARE(QDir::tempPath(), QDir(privateTemp.path()).canonicalPath());
    const QStringList tempBefore = TestFiles::filesUnder(QDir::tempPath());
    const QStringList catalogueBefore = TestFiles::filesUnder(m_fixture->dir());

    const int processBefore = CatalogueConnection::processOpenCount();
    // The main window's session opens the connection.
    StormEngine main(BookText::fixedEstimate());
    main.setUserFormulaFile(m_dir.filePath(QStringLiteral("none.txt")));
    main.setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(main.openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    const std::shared_ptr<CatalogueConnection> connection = main.connection();
    QCOMPARE(connection->openCount(), 1);
    main.loadCityList(QStringLiteral("测试省"));
    main.loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false);

    // The printer, the IDF window and the design-storm window each calculate on a session
    // of their own over it, all alive at once.
    const std::unique_ptr<StormEngine> printer = sessionOver(connection);
    printer->loadCityEntry(QStringLiteral("测试省"), QStringLiteral("手动市"), false, 0);
    const CalcOutcome book = CalcBook::calculate(*printer, bookRequest(QStringLiteral("手动市")), true);
    QCOMPARE(book.status, CalcOutcome::Status::Ok);
    QVERIFY(!book.book.isEmpty());

    const std::unique_ptr<StormEngine> idf = sessionOver(connection);
    idf->loadCityEntry(QStringLiteral("测试省"), QStringLiteral("自动五"), false, -1);
    const IdfTable::Query query{QStringLiteral("测试省"), QStringLiteral("自动五"), false, idf->selectedEntry()};
    const IdfTable::Table table = IdfTable::compute(*idf, query, IdfTable::standardPeriods(), IdfTable::tableDurations());
    QVERIFY(table.cells.at(0).at(0).ok);

    const std::unique_ptr<StormEngine> storm = sessionOver(connection);
    const CityLoadResult load = storm->loadCityEntry(QStringLiteral("测试省"), QStringLiteral("手动市"), false, -1);
    DesignStorm::Source source{QStringLiteral("测试省"), QStringLiteral("手动市"), false, storm->selectedEntry(),
                               load.calcType};
    const DesignStorm::Outcome outcome = DesignStorm::compute(*storm, source, {3, 120, 5, 0.4});
    QVERIFY2(outcome.ok, qPrintable(outcome.message));

    // While they live: no file came up beside the catalogue or in the temporary folder.
    QCOMPARE(TestFiles::filesUnder(m_fixture->dir()), catalogueBefore);
    QCOMPARE(TestFiles::filesUnder(QDir::tempPath()), tempBefore);
    // One open of the file, through the one connection, for the whole process.
    QCOMPARE(connection->openCount(), 1);
    QCOMPARE(CatalogueConnection::processOpenCount() - processBefore, 1);
    QCOMPARE(printer->connection(), connection);
    QCOMPARE(idf->connection(), connection);
    QCOMPARE(storm->connection(), connection);
}

void TestCatalogueConnection::sessionsAreIndependent_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("q");
    // 自动五: P ≤ 10 takes 1000 (1 + 0.5 lg P) / (t + 5)^0.6, P > 10 the formula of 2000.
    QTest::newRow("low P") << QStringLiteral("自动五") << 5.0 << 15.0 << hand(1000, 0.5, 5, 0.6, 5, 15);
    QTest::newRow("high P") << QStringLiteral("自动五") << 20.0 << 15.0 << hand(2000, 0.5, 5, 0.6, 20, 15);
    // 二类市: the 分区公式 for P > 10.
    QTest::newRow("other city") << QStringLiteral("二类市") << 20.0 << 30.0 << hand(2800, 0.6, 9, 0.7, 20, 30);
}

void TestCatalogueConnection::sessionsAreIndependent()
{
    QFETCH(QString, city);
    QFETCH(double, P);
    QFETCH(double, t);
    QFETCH(double, q);

    auto connection = std::make_shared<CatalogueConnection>();
    QCOMPARE(connection->open(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    const std::unique_ptr<StormEngine> first = sessionOver(connection);
    const std::unique_ptr<StormEngine> second = sessionOver(connection);

    // The first session: 手动市 with its second formula (分区公式) chosen.
    first->loadCityEntry(QStringLiteral("测试省"), QStringLiteral("手动市"), false, 0);
    const CalcResult mine = first->intensity({QStringLiteral("测试省"), QStringLiteral("手动市"), 3, 10, false, false});
    QCOMPARE(mine.outcome.status, CalcOutcome::Status::Ok);
    const double firstQ = hand(2001, 0.811, 8, 0.711, 3, 10);
    QVERIFY2(std::fabs(mine.record.A_暴雨强度_LSha - firstQ) < 1e-9 * firstQ,
             qPrintable(QString::number(mine.record.A_暴雨强度_LSha, 'g', 17)));
    first->selectEntry(1);
    const QVector<FormulaEntry> entriesBefore = first->formulaEntries();
    const TAllData recordBefore = first->allData();

    // The second session, another city, calculates.
    second->loadCityEntry(QStringLiteral("测试省"), city, false, -1);
    const CalcResult other = second->intensity({QStringLiteral("测试省"), city, P, t, false, false});
    QCOMPARE(other.outcome.status, CalcOutcome::Status::Ok);
    QVERIFY2(std::fabs(other.record.A_暴雨强度_LSha - q) < 1e-9 * q,
             qPrintable(QString::number(other.record.A_暴雨强度_LSha, 'g', 17)));
    QCOMPARE(second->curCity(), city);

    // The first session's city, list, selection and record are as they were.
    QCOMPARE(first->curCity(), QStringLiteral("手动市"));
    QCOMPARE(first->selectedEntry(), 1);
    QCOMPARE(first->formulaEntries().size(), entriesBefore.size());
    for (qsizetype i = 0; i < entriesBefore.size(); ++i)
        QCOMPARE(first->formulaEntries().at(i).text, entriesBefore.at(i).text);
    QCOMPARE(first->allData().City, recordBefore.City);
    QCOMPARE(first->allData().A_重现期, recordBefore.A_重现期);
    QCOMPARE(first->allData().A_降雨历时, recordBefore.A_降雨历时);
    QCOMPARE(first->allData().A_暴雨强度_LSha, recordBefore.A_暴雨强度_LSha);
    QCOMPARE(first->allData().A_暴雨强度_MmH, recordBefore.A_暴雨强度_MmH);

    // And the first session calculates on with its own choice (the 分区公式, in mm/min).
    const CalcResult again = first->intensity({QStringLiteral("测试省"), QStringLiteral("手动市"), 3, 10, false, false});
    QCOMPARE(again.outcome.status, CalcOutcome::Status::Ok);
    QCOMPARE(first->selectedEntry(), 1);
    QCOMPARE(again.record.City, QStringLiteral("手动市"));
    // 分区公式: i = (10.5 + 8.2 lg P) / (t + 12)^0.7 mm/min.
    const double zoned = (10.5 + 8.2 * std::log10(3.0)) / std::pow(22.0, 0.7);
    QVERIFY2(std::fabs(again.record.A_暴雨强度_MmMin - zoned) < 1e-9 * zoned,
             qPrintable(QString::number(again.record.A_暴雨强度_MmMin, 'g', 17)));
    QCOMPARE(second->curCity(), city);
    QCOMPARE(second->allData().A_暴雨强度_LSha, other.record.A_暴雨强度_LSha);
}

void TestCatalogueConnection::reopenReachesEverySession()
{
    StormEngine main(BookText::fixedEstimate());
    QCOMPARE(main.openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    const std::unique_ptr<StormEngine> tool = sessionOver(main.connection());
    tool->loadCityEntry(QStringLiteral("测试省"), QStringLiteral("手动市"), false, 0);
    const CalcResult before = tool->intensity({QStringLiteral("测试省"), QStringLiteral("手动市"), 3, 10, false, false});

    // The program replaces its catalogue: the main session reopens the one connection.
    const quint64 generation = main.connection()->generation();
    QCOMPARE(main.openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    QCOMPARE(main.connection()->openCount(), 2);
    QVERIFY(main.connection()->generation() != generation);
    const CalcResult after = tool->intensity({QStringLiteral("测试省"), QStringLiteral("手动市"), 3, 10, false, false});
    QCOMPARE(after.outcome.status, CalcOutcome::Status::Ok);
    QCOMPARE(after.record.A_暴雨强度_LSha, before.record.A_暴雨强度_LSha);
    QCOMPARE(main.catalogueUpdateDate(), QStringLiteral("2024/01/01"));
}

void TestCatalogueConnection::sessionNeedsAnOpenConnection()
{
    auto connection = std::make_shared<CatalogueConnection>();
    QVERIFY_THROWS_EXCEPTION(StormError, sessionOver(connection));
    QCOMPARE(connection->open(m_dir.filePath(QStringLiteral("missing.db"))).status,
             OpenCatalogueResult::Status::MissingFile);
    QVERIFY_THROWS_EXCEPTION(StormError, sessionOver(connection));
    QVERIFY_THROWS_EXCEPTION(StormError, StormEngine::openSession({}, BookText::fixedEstimate()));
}

QTEST_MAIN(TestCatalogueConnection)
#include "tst_catalogue_connection.moc"
