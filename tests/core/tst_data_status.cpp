// The data status of catalogue formulas: the catalogue column (and catalogues without it),
// the status through the engine into the book, and the command line's status lines.
#include "calc/StormEngine.h"
#include "catalogue/AutoChoice.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/CatalogueDb.h"
#include "catalogue/DataStatus.h"
#include "common/StormError.h"
#include "tests/common/CliRunner.h"
#include "tests/common/FixtureCatalogue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lists the fifteen storm columns without the status column. It is used both to head the CSV
// sources and, as a select list, to copy the table without status in
// catalogueWithoutTheColumnReadsVerified.
const QString header = QStringLiteral("id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior");

// One formula per status; 空白市 leaves the field empty.
QString stormCsvWithStatus()
{
    // Status is always the last column. Row 4 ends with a trailing comma, so its status field is
    // present but empty.
    return header + QStringLiteral(",status\n")
           + QStringLiteral("1,测试省,核对市,4369,2001,0.811,,8,0.711,核对市区,核对来源,总公式,,,1,verified\n"
                            "2,测试省,转引市,4642,57.694,,53.476,31.546,1.008,转引市区,转引来源,总公式,,,1,secondary\n"
                            "3,测试省,旧公式市,4369,1750,0.740,,10.400,0.730,旧市区,旧来源,总公式,,,1,legacy\n"
                            "4,测试省,空白市,4369,2001,0.811,,8,0.711,核对市区,核对来源,总公式,,,1,\n");
}

// The same formulas as an earlier catalogue source wrote them: no status column.
QString stormCsvWithoutStatus()
{
    // SkipEmptyParts drops the empty piece after the final newline, so each remaining line ends in
    // a status field that can be cut.
    QStringList lines = stormCsvWithStatus().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Cuts each line at its last comma. The header loses ",status"; row 1 loses ",verified"; row 4
    // loses only its empty field and keeps the fifteen others.
    for (QString &line : lines)
        line = line.left(line.lastIndexOf(QLatin1Char(',')));
    // The join leaves no newline after the last row, so one is added back to end the text as
    // stormCsvWithStatus does.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Supplies the material 钢筋混凝土管 that book() asks the engine to use.
const QString pipeCsv = QStringLiteral("PipeName,Diamter,InnerDiamter,Prefix,CrudeRadio,PipeType\n"
                                       "钢筋混凝土管,300|400|500|600,300|400|500|600,d,0.013,塑料管\n");

// Maps each source file name to its text, as FixtureCatalogue takes it. Only the storm text
// differs between the catalogues built here.
QHash<QString, QString> sources(const QString &storm)
{
    return {{QStringLiteral("storm.csv"), storm}, {QStringLiteral("pipe.csv"), pipeCsv}};
}

// The book and the intensity output show this line. The --sources column of the formulas command
// shows only its middle clause, without "数据状态：" and without the closing advice.
const QString secondaryLine = QStringLiteral("数据状态：单一转引资料，未经核对原文，设计前请核对当地最新发布文本");
const QString legacyLine = QStringLiteral("数据状态：旧公式，已被新发布的公式取代，设计前请核对当地最新发布文本");

} // namespace

// Lets FormulaStatus be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(FormulaStatus)

class TestDataStatus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statusOfEachFormula_data();
    void statusOfEachFormula();
    void unknownWordIsRefusedByTheGenerator();
    void sourceWithoutTheColumnBuilds();
    void catalogueWithoutTheColumnReadsVerified();
    void bookLineFollowsTheSource_data();
    void bookLineFollowsTheSource();
    void verifiedBookIsUnchanged();
    void userFormulaCarriesNoNote();
    void interpolationTakesTheWeakerStatus_data();
    void interpolationTakesTheWeakerStatus();
    void cliFormulasWithSources();
    void cliIntensityNamesTheStatus_data();
    void cliIntensityNamesTheStatus();

private:
    // Built once in initTestCase from the sources with the status column, and shared by every test
    // that opens the current catalogue.
    std::unique_ptr<FixtureCatalogue> m_catalogue;
    // Holds the user formula files. It also names a pipes file that is never created.
    QTemporaryDir m_dir;
    // Returns an engine on the given catalogue. When userLines is non-empty, the engine also reads
    // them as its user formula file.
    std::unique_ptr<StormEngine> open(const QString &catalogue, const QStringList &userLines = {});
    // Runs the outdoor estimate for a city of 测试省 and returns the book text.
    QString book(StormEngine &engine, const QString &city);
};

void TestDataStatus::initTestCase()
{
    m_catalogue = std::make_unique<FixtureCatalogue>(sources(stormCsvWithStatus()));
}

// Each engine gets its own file name, with a random number, so user lines written for one test are
// never read by another.
std::unique_ptr<StormEngine> TestDataStatus::open(const QString &catalogue, const QStringList &userLines)
{
    auto engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    const QString userFile = m_dir.filePath(QStringLiteral("user-%1.txt").arg(QRandomGenerator::global()->generate()));
    // With no user lines nothing is written, and the engine is pointed at a file that does not
    // exist.
    if (!userLines.isEmpty()) {
        QFile f(userFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(userLines.join(QStringLiteral("\r\n")).toUtf8().prepend("\xEF\xBB\xBF"));
    }
    engine->setUserFormulaFile(userFile);
    engine->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    const OpenCatalogueResult r = engine->openCatalogue(catalogue);
    // A failed open only warns. The test's own checks then report what went wrong with the engine.
    if (r.status != OpenCatalogueResult::Status::Ok)
        qWarning() << r.message;
    return engine;
}

// The book of the outdoor estimate for P = 2 a, t = 10 min.
QString TestDataStatus::book(StormEngine &engine, const QString &city)
{
    // The province's city list is loaded before the city; every test here keeps this order before
    // reading cityFormulas() or calculating.
    engine.loadCityList(QStringLiteral("测试省"));
    engine.loadCity(QStringLiteral("测试省"), city, false);
    CalcRequest r;
    r.mode = 3;
    r.province = QStringLiteral("测试省");
    r.city = city;
    r.repeatYear = QStringLiteral("2");
    r.stormTime = QStringLiteral("10");
    r.material = QStringLiteral("钢筋混凝土管");
    const CalcOutcome out = engine.calculate(r);
    // On failure the warning is printed and out.book is still returned, so the callers' text
    // checks fail with their own messages.
    if (out.status != CalcOutcome::Status::Ok)
        qWarning() << out.message;
    return out.book;
}

void TestDataStatus::statusOfEachFormula_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<FormulaStatus>("status");
    QTest::addColumn<QString>("note");
    // The note is the short form of the status. It is empty for a verified formula.
    QTest::newRow("verified") << "核对市" << FormulaStatus::Verified << "";
    QTest::newRow("secondary") << "转引市" << FormulaStatus::Secondary << "数据未经核对原文";
    QTest::newRow("legacy") << "旧公式市" << FormulaStatus::Legacy << "旧公式";
    // A row whose status field is empty reads as verified.
    QTest::newRow("empty field") << "空白市" << FormulaStatus::Verified << "";
}

void TestDataStatus::statusOfEachFormula()
{
    QFETCH(QString, city);
    QFETCH(FormulaStatus, status);
    QFETCH(QString, note);
    auto engine = open(m_catalogue->path());
    engine->loadCityList(QStringLiteral("测试省"));
    engine->loadCity(QStringLiteral("测试省"), city, false);
    // Each test city has exactly one catalogue formula, so first() is the one whose status is
    // checked.
    QCOMPARE(engine->cityFormulas().size(), 1);
    QCOMPARE(engine->cityFormulas().first().second.A_status, status);
    QCOMPARE(DataStatus::note(status), note);
}

void TestDataStatus::unknownWordIsRefusedByTheGenerator()
{
    // The storm table is the second in tables(); the name check fails loudly if that order
    // changes.
    const CatalogueBuilder::Table &storm = CatalogueBuilder::tables().at(1);
    QCOMPARE(storm.tableName, QStringLiteral("storm"));
    const QString bad = header + QStringLiteral(",status\n1,P,C,4369,1,0,,1,1,,,,,,1,checked\n");
    try {
        CatalogueBuilder::readTable(storm, bad.toUtf8());
        QFAIL("an unknown status word was accepted");
    } catch (const StormError &e) {
        QCOMPARE(e.message(), QStringLiteral("storm.csv:2: status must be verified, secondary or legacy, found \"checked\""));
    }
    // Whatever the generator let through, the program never takes an unknown word for verified.
    QCOMPARE(DataStatus::fromCatalogue(QStringLiteral("checked")), FormulaStatus::Secondary);
    // The word is matched after surrounding spaces are trimmed, so " legacy " still reads as
    // legacy.
    QCOMPARE(DataStatus::fromCatalogue(QStringLiteral(" legacy ")), FormulaStatus::Legacy);
}

void TestDataStatus::sourceWithoutTheColumnBuilds()
{
    const CatalogueBuilder::Table &storm = CatalogueBuilder::tables().at(1);
    const QList<QVariantList> rows = CatalogueBuilder::readTable(storm, stormCsvWithoutStatus().toUtf8());
    // All four rows are read even though the header has only fifteen names.
    QCOMPARE(rows.size(), 4);
    for (const QVariantList &row : rows) {
        // A row still gets one value for every table column. The missing status is filled with a
        // null value, which the last() check relies on.
        QCOMPARE(row.size(), storm.columns.size());
        QVERIFY(row.last().isNull());
    }
    // A row may not leave out a column its header names.
    const QString shortRow = header + QStringLiteral(",status\n1,P,C,4369,1,0,,1,1,,,,,,1\n");
    // Here the header names status but the row has only fifteen fields, so reading is refused
    // rather than padded.
    QVERIFY_THROWS_EXCEPTION(StormError, CatalogueBuilder::readTable(storm, shortRow.toUtf8()));

    FixtureCatalogue old(sources(stormCsvWithoutStatus()));
    auto engine = open(old.path());
    // The city list is reloaded before each city, as in book(). Every city, secondary and legacy
    // ones included, reads as verified when the column is absent.
    for (const QString &city : {QStringLiteral("核对市"), QStringLiteral("转引市"), QStringLiteral("旧公式市")}) {
        engine->loadCityList(QStringLiteral("测试省"));
        engine->loadCity(QStringLiteral("测试省"), city, false);
        QCOMPARE(engine->cityFormulas().first().second.A_status, FormulaStatus::Verified);
    }
}

// A catalogue file of an earlier build has no status column at all.
void TestDataStatus::catalogueWithoutTheColumnReadsVerified()
{
    // Built with the status column, then rewritten below into the shape an earlier build made.
    FixtureCatalogue old(sources(stormCsvWithStatus()));
    {
        // db goes out of scope at the closing brace, before the engine opens the same file.
        CatalogueDb db;
        db.connect(Catalogue::connectionSettings(old.path()));
        // The table as an earlier build made it (this SQLite has no DROP COLUMN).
        db.open(QStringLiteral("CREATE TABLE storm_old AS SELECT ") + header + QStringLiteral(" FROM storm"));
        db.open(QStringLiteral("DROP TABLE storm"));
        db.open(QStringLiteral("ALTER TABLE storm_old RENAME TO storm"));
        db.open(QStringLiteral("SELECT * FROM storm"));
        QVERIFY(!db.hasColumn(QStringLiteral("status")));
        // The fifteen columns are exactly the header's names.
        QCOMPARE(db.columnCount(), 15);
    }
    auto engine = open(old.path());
    engine->loadCityList(QStringLiteral("测试省"));
    engine->loadCity(QStringLiteral("测试省"), QStringLiteral("转引市"), false);
    QCOMPARE(engine->cityFormulas().first().second.A_status, FormulaStatus::Verified);
    // The status also stays out of the book when the catalogue has no column for it.
    QVERIFY(!book(*engine, QStringLiteral("转引市")).contains(QStringLiteral("数据状态")));
}

void TestDataStatus::bookLineFollowsTheSource_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("line");
    QTest::newRow("secondary") << "转引市" << "转引来源" << secondaryLine;
    QTest::newRow("legacy") << "旧公式市" << "旧来源" << legacyLine;
    QTest::newRow("verified") << "核对市" << "核对来源" << "";
}

void TestDataStatus::bookLineFollowsTheSource()
{
    QFETCH(QString, city);
    QFETCH(QString, source);
    QFETCH(QString, line);
    auto engine = open(m_catalogue->path());
    const QStringList lines = book(*engine, city).split(QStringLiteral("\r\n"));
    // The book lines are CRLF-separated. The source line is found by its six-space indent and
    // text; a result of -1 means it is missing.
    const qsizetype at = lines.indexOf(QStringLiteral("      公式出处：") + source);
    QVERIFY(at > 0);
    if (line.isEmpty()) {
        // For a verified formula nothing is inserted, so the area line follows the source line
        // directly.
        QVERIFY(lines.at(at + 1).startsWith(QStringLiteral("      适用地区：")));
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("数据状态")));
    } else {
        QCOMPARE(lines.at(at + 1), QStringLiteral("      ") + line);
        // The status line appears exactly once in the book.
        QCOMPARE(lines.filter(QStringLiteral("数据状态")).size(), 1);
    }
}

// A verified formula's book is the book an old catalogue gives for the same formula.
void TestDataStatus::verifiedBookIsUnchanged()
{
    // The catalogue without the column stands in for the old catalogue. Both engines compute the
    // same city, so only the status handling can differ.
    FixtureCatalogue old(sources(stormCsvWithoutStatus()));
    auto before = open(old.path());
    auto now = open(m_catalogue->path());
    const QString expected = book(*before, QStringLiteral("核对市"));
    QVERIFY(expected.contains(QStringLiteral("      公式出处：核对来源\r\n      适用地区：核对市区\r\n")));
    QCOMPARE(book(*now, QStringLiteral("核对市")), expected);
    // An empty field reads as verified: the same book, whatever the city is called.
    QString blank = book(*now, QStringLiteral("空白市"));
    // Row 4 copies row 1's numbers, source and area, so renaming the city must give the same book.
    blank.replace(QStringLiteral("空白市"), QStringLiteral("核对市"));
    QCOMPARE(blank, expected);
}

// A user line with a catalogue id replaces the formula: the numbers are the user's own.
void TestDataStatus::userFormulaCarriesNoNote()
{
    // The line reuses catalogue id 2 and the same numbers as 转引市's row. The only change is
    // therefore the status, which becomes User.
    auto engine = open(m_catalogue->path(), {QStringLiteral("2|测试省|转引市|4642|57.694||53.476|31.546|1.008")});
    const QString text = book(*engine, QStringLiteral("转引市"));
    QCOMPARE(engine->cityFormulas().size(), 1);
    // Still one formula: the user line replaces the catalogue one rather than adding a second.
    QCOMPARE(engine->cityFormulas().first().second.A_status, FormulaStatus::User);
    QVERIFY(!text.contains(QStringLiteral("数据状态")));
    QVERIFY(text.contains(QStringLiteral("i=(57.694+53.476lgP)/(t+31.546)^1.008 (mm/min)")));
}

void TestDataStatus::interpolationTakesTheWeakerStatus_data()
{
    QTest::addColumn<FormulaStatus>("lower");
    QTest::addColumn<FormulaStatus>("upper");
    QTest::addColumn<FormulaStatus>("result");
    QTest::newRow("both verified") << FormulaStatus::Verified << FormulaStatus::Verified << FormulaStatus::Verified;
    QTest::newRow("upper secondary") << FormulaStatus::Verified << FormulaStatus::Secondary << FormulaStatus::Secondary;
    QTest::newRow("lower legacy") << FormulaStatus::Legacy << FormulaStatus::Secondary << FormulaStatus::Legacy;
    QTest::newRow("user and verified") << FormulaStatus::User << FormulaStatus::Verified << FormulaStatus::User;
}

// Both formulas differ only in a1 and the condition, P=2 and P=5. At P = 3, a1 = 2000 + (3000 −
// 2000)·(3 − 2)/(5 − 2) = 2333.33333, so a1 is interpolated linearly in P and printed to five
// decimals.
void TestDataStatus::interpolationTakesTheWeakerStatus()
{
    QFETCH(FormulaStatus, lower);
    QFETCH(FormulaStatus, upper);
    QFETCH(FormulaStatus, result);
    TFormulaObject a, b, work;
    a.Formula_Type = b.Formula_Type = 4369;
    a.a1 = QStringLiteral("2000");
    b.a1 = QStringLiteral("3000");
    a.b = b.b = QStringLiteral("10");
    a.n = b.n = QStringLiteral("0.7");
    a.c = b.c = QStringLiteral("0");
    a.A_condition = QStringLiteral("P=2");
    b.A_condition = QStringLiteral("P=5");
    a.A_status = lower;
    b.A_status = upper;
    AutoChoice::InterpolateFormula(a, b, 3, work);
    QCOMPARE(work.a1, QStringLiteral("2333.33333"));
    // The data rows rank the result as the weaker status: Legacy beats Secondary, Secondary beats
    // Verified, and User beats Verified.
    QCOMPARE(work.A_status, result);
}

void TestDataStatus::cliFormulasWithSources()
{
    // Runs the command line on the packaged catalogue, not the fixture. With --sources a formula
    // line has six tab-separated fields, the last being the status text.
    const CliResult r = runCli({"formulas", "浙江", "杭州", "--sources"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral("公式一 总公式\ti=(57.694+53.476lgP)/(t+31.546)^1.008 (mm/min)\t\t5101\t"
                                   "浙江省各城市暴雨强度公式表(建设发〔2008〕89号)\t单一转引资料，未经核对原文\n"));
    const CliResult legacy = runCli({"formulas", "北京", "北京", "--sources"});
    QCOMPARE(legacy.exitCode, 0);
    QVERIFY(legacy.out.endsWith(QStringLiteral("\t旧公式，已被新发布的公式取代\n")));
    // Without --sources the lines keep their three columns.
    const CliResult plain = runCli({"formulas", "浙江", "杭州"});
    // The third field stays empty, followed by a trailing tab.
    QCOMPARE(plain.out, QStringLiteral("公式一 总公式\ti=(57.694+53.476lgP)/(t+31.546)^1.008 (mm/min)\t\n"));
    // An automatic city's extra entry has no record: its columns stay empty.
    const CliResult automatic = runCli({"formulas", "广东", "深圳(西部流域和水系)", "--sources"});
    // The extra 临时 entry ends the output with five empty fields after its name.
    QVERIFY(automatic.out.endsWith(QStringLiteral("\n临时\t\t\t\t\t\n")));
    QVERIFY(automatic.out.contains(QStringLiteral("\t1101\t深圳市气象局")));
    // Catalogue formulas with verified status print 已核对 in the status field.
    QVERIFY(automatic.out.contains(QStringLiteral("\t已核对\n")));
}

void TestDataStatus::cliIntensityNamesTheStatus_data()
{
    QTest::addColumn<QStringList>("place");
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("line");
    // By hand: i = (57.694 + 53.476·lg2)/(10 + 31.546)^1.008 = 1.72397564 mm/min.
    QTest::newRow("杭州") << QStringList{"浙江", "杭州"} << "q=287.329273277091" << secondaryLine;
    // 2001(1 + 0.811·lg2)/18^0.711 = 318.8716869075 L/(s·ha).
    QTest::newRow("北京") << QStringList{"北京", "北京"} << "q=318.871686907" << legacyLine;
    // 1600(1 + 0.846·lg2)/17^0.656 = 312.950378 L/(s·ha).
    QTest::newRow("上海 (verified)") << QStringList{"上海", "上海"} << "q=312.95037" << "";
}

void TestDataStatus::cliIntensityNamesTheStatus()
{
    QFETCH(QStringList, place);
    QFETCH(QString, q);
    QFETCH(QString, line);
    const CliResult r = runCli(QStringList{"intensity"} + place + QStringList{"-P", "2", "-t", "10"});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Empty lines are skipped, so q is the third line from the end. Only a prefix is compared, so
    // the expected q may have fewer digits than printed.
    QVERIFY2(lines.at(lines.size() - 3).startsWith(q), qPrintable(lines.at(lines.size() - 3)));
    if (line.isEmpty()) {
        QVERIFY(!r.out.contains(QStringLiteral("数据状态")));
    } else {
        // The status line sits just above the q line and appears only once.
        QCOMPARE(lines.at(lines.size() - 4), line);
        QCOMPARE(lines.filter(QStringLiteral("数据状态")).size(), 1);
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDataStatus)
#include "tst_data_status.moc"
