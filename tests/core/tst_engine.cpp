// The engine of the main calculation over a small encrypted fixture catalogue: lists,
// city loading, every kind of automatic choice, the city rules and the book.
#include "calc/CalcSteps.h"
#include "calc/StormEngine.h"
#include "common/StormError.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/GoldenBooks.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>
#include <type_traits>
#include <cmath>

// Each test builds its own engine through open(), so the only state carried between tests is the
// fixture catalogue and the temporary folder holding the user files.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void roughnessZeroIsNamedInTheBook_data();
    void roughnessZeroIsNamedInTheBook();
    void engineIsNeitherCopiedNorMoved();
    void engineNeedsAMeasure();
    void goldenBooksUnderAGuiApplication_data();
    void goldenBooksUnderAGuiApplication();
    void provinceAndCityLists();
    void narrowing_data();
    void narrowing();
    void manualCity();
    void manualCityBook();
    void formulaUnits();
    void autoByConditions_data();
    void autoByConditions();
    void autoNoneState();
    void interpolation_data();
    void interpolation();
    void tableLookup_data();
    void tableLookup();
    void lookupFallsBackToFormula();
    void calcTypeZeroComputesNothing();
    void mainOnlyKeepsMainFormula();
    void mainOnlyCancelledForType5();
    void returnPeriodList();
    void pingliangRefused_data();
    void pingliangRefused();
    void haikouConvertsP();
    void rangeVariables();
    void inputErrors_data();
    void inputErrors();
    void readCalcValue_data();
    void readCalcValue();
    void returnPeriodPM_data();
    void returnPeriodPM();
    void userFormulas();
    void hostileNamesInUserFile();
    void modeBooks();

private:
    // Made once in initTestCase from the fixture folder; every engine opens the catalogue at its
    // path.
    std::unique_ptr<FixtureCatalogue> m_fixture;
    // Holds the user formula and pipe files the tests write, removed with the test object.
    QTemporaryDir m_dir;
    // Builds an engine with the fixed text measure, points its user files into m_dir and opens the
    // catalogue. userLines, when given, become the user formula file.
    std::unique_ptr<StormEngine> open(const QStringList &userLines = {});
    // Fills the fields every test needs; the rest stay at CalcRequest's defaults.
    CalcRequest request(const QString &city, const QString &P, const QString &t, int mode = 1) const;
};

void TestEngine::engineIsNeitherCopiedNorMoved()
{
    // An engine owns its catalogue connection: a copy would close it twice.
    QVERIFY(!std::is_copy_constructible_v<StormEngine>);
    QVERIFY(!std::is_copy_assignable_v<StormEngine>);
    QVERIFY(!std::is_move_constructible_v<StormEngine>);
    QVERIFY(!std::is_move_assignable_v<StormEngine>);
}

void TestEngine::engineNeedsAMeasure()
{
    // The book's measure comes from whoever makes the engine: no default, no empty one.
    QVERIFY(!std::is_default_constructible_v<StormEngine>);
    QVERIFY(!(std::is_convertible_v<BookText::TextMeasure, StormEngine>));
    // An empty measure is refused at construction with std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, StormEngine(BookText::TextMeasure{}));
    // A measure of 7 per character, so "abc" measures 21.
    StormEngine e([](const QString &t) { return int(t.size()) * 7; });
    // Setting an empty measure later is refused the same way.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, e.setTextWidth({}));
    // The refused measure left the given one in place.
    QCOMPARE(e.textWidth()(QStringLiteral("abc")), 21);
    e.setTextWidth(BookText::fixedEstimate());
    // The fixed estimate gives 18 for one Latin and one Chinese character.
    QCOMPARE(e.textWidth()(QStringLiteral("P年")), 18);
}

// tst_golden_books computes these books without a QGuiApplication; this program runs with
// one, and the fixed measure gives the same books.
void TestEngine::goldenBooksUnderAGuiApplication_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : GoldenBooks::cases())
        QTest::newRow(qPrintable(name)) << name;
}

void TestEngine::goldenBooksUnderAGuiApplication()
{
    QFETCH(QString, name);
    // The running application must be a QGuiApplication, or this run would not differ from the one
    // without it.
    QVERIFY(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    // firstDifference returns an empty string when the books match, and otherwise a description
    // printed on its own line.
    const QString difference = GoldenBooks::firstDifference(GoldenBooks::expectedBook(name),
                                                             GoldenBooks::computeBook(name, BookText::fixedEstimate()));
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("\n") + difference));
}

void TestEngine::initTestCase()
{
    m_fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    // A missing catalogue fails the whole case here rather than in each test.
    QVERIFY(QFile::exists(m_fixture->path()));
}

std::unique_ptr<StormEngine> TestEngine::open(const QStringList &userLines)
{
    auto engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    // A random name gives each engine its own user formula file; with no lines the file is never
    // created.
    const QString userFile = m_dir.filePath(QStringLiteral("user-%1.txt").arg(QRandomGenerator::global()->generate()));
    if (!userLines.isEmpty()) {
        QFile f(userFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(userLines.join(QStringLiteral("\r\n")).toUtf8().prepend("\xEF\xBB\xBF"));
    }
    engine->setUserFormulaFile(userFile);
    // A pipes file name that the tests never create.
    engine->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    const OpenCatalogueResult r = engine->openCatalogue(m_fixture->path());
    // A failed open only logs a warning; the test using the engine then fails on its own checks.
    if (r.status != OpenCatalogueResult::Status::Ok)
        qWarning() << r.message;
    return engine;
}

CalcRequest TestEngine::request(const QString &city, const QString &P, const QString &t, int mode) const
{
    CalcRequest r;
    r.mode = mode;
    // Province 测试省 by default; the Gansu and Hainan tests overwrite it.
    r.province = QStringLiteral("测试省");
    r.city = city;
    r.repeatYear = P;
    r.stormTime = t;
    // The default material is a pipe; tests that need a ditch replace it.
    r.material = QStringLiteral("PVC-U雨水管");
    return r;
}

// Loads the province's city list and then the city, the order used throughout these tests.
static void loadCity(StormEngine &e, const QString &province, const QString &city, bool mainOnly = false)
{
    e.loadCityList(province);
    e.loadCity(province, city, mainOnly);
}

// The captions of the formula entries in list order, the form the tests compare.
static QStringList entryTexts(const StormEngine &e)
{
    QStringList out;
    for (const FormulaEntry &x : e.formulaEntries())
        out << x.text;
    return out;
}

void TestEngine::provinceAndCityLists()
{
    auto e = open();
    // Provinces come in the order of their keys AH, CSS, GS, HN, and the two lists match position
    // for position.
    QCOMPARE(e->provinces(), QStringList({"安徽", "测试省", "甘肃", "海南"}));
    QCOMPARE(e->provinceKeys(), QStringList({"AH", "CSS", "GS", "HN"}));
    // The count is returned as text and includes the hidden rows.
    QCOMPARE(e->catalogueFormulaCount(), QStringLiteral("21")); // hidden rows counted
    const QStringList cities = e->loadCityList(QStringLiteral("测试省"));
    QVERIFY(!cities.contains(QStringLiteral("隐藏市"))); // its only formula is hidden
    QVERIFY(cities.contains(QStringLiteral("手动市")));
    // Nine visible cities in 测试省 once 隐藏市 is left out.
    QCOMPARE(cities.size(), 9);
}

void TestEngine::narrowing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty gives all") << "" << QStringList({"安徽", "测试省", "甘肃", "海南"});
    // Letters match the start of a key in either case: "h" finds HN but not AH, whose H is second,
    // and "cs" finds CSS. A Chinese character matches the name.
    QTest::newRow("small letters") << "h" << QStringList({"海南"});
    QTest::newRow("two letters") << "cs" << QStringList({"测试省"});
    QTest::newRow("chinese") << "甘" << QStringList({"甘肃"});
    QTest::newRow("no match") << "zz" << QStringList();
}

void TestEngine::narrowing()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    auto e = open();
    // narrowByInitials is static and takes the names and keys as parallel lists.
    QCOMPARE(StormEngine::narrowByInitials(e->provinces(), e->provinceKeys(), typed), expected);
}

void TestEngine::manualCity()
{
    auto e = open();
    e->loadCityList(QStringLiteral("测试省"));
    const CityLoadResult r = e->loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false);
    QVERIFY(r.loaded);
    QCOMPARE(r.calcType, -1); // its autocity row is marked deleted
    // Two formulas, the main one and a zone one; the first is selected.
    QCOMPARE(entryTexts(*e), QStringList({"公式一 总公式", "公式二 分区公式"}));
    QCOMPARE(r.notice, QStringLiteral("[测试省-手动市] 共包括2个公式"));
    QVERIFY(r.listEnabled);
    QVERIFY(r.modifyEnabled);
    QCOMPARE(e->selectedEntry(), 0);

    // Loading an unknown city fails and empties the entry list, so the previous city's entries do
    // not remain.
    const CityLoadResult stale = e->loadCity(QStringLiteral("测试省"), QStringLiteral("不存在"), false);
    QVERIFY(!stale.loaded);
    QVERIFY(e->formulaEntries().isEmpty());
}

void TestEngine::manualCityBook()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("手动市"));
    const CalcOutcome o = e->calculate(request(QStringLiteral("手动市"), QStringLiteral("5"), QStringLiteral("5")));
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    QVERIFY(o.showBook);
    QVERIFY(o.book.startsWith(QStringLiteral("计算过程：\r\n暴雨强度公式：\r\n      q=2001(1+0.811lgP)/(t+8)^0.711 (L/s.ha)\r\n"
                                             "      公式出处：测试出处一\r\n      适用地区：手动市区\r\n其中：\r\n")));
    QVERIFY(!o.book.contains(QStringLiteral("适用条件")));
    // With P = 5 and t = 5 the expected intensity is 2001(1 + 0.811 lg 5) / (5 + 8)^0.711,
    // compared to a relative 1e-9.
    const double q = 2001 * (1 + 0.811 * std::log10(5.0)) / std::pow(13.0, 0.711);
    QVERIFY(qAbs(e->allData().A_暴雨强度_LSha - q) < 1e-9 * q);
    // The replace yields 2001(1+0.811lgP), the formula's own numerator.
    QCOMPARE(o.captions.numerator, QStringLiteral("2011(1+0.811lgP)").replace(QStringLiteral("2011"), QStringLiteral("2001")));
    // In mode 1 the book goes on to the riser and discharge pipe sections.
    QVERIFY(o.book.contains(QStringLiteral("[立管计算]")));
    QVERIFY(o.book.contains(QStringLiteral("[排出管计算(充满度1.0)]")));
}

void TestEngine::formulaUnits()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("手动市"));
    e->selectEntry(1); // i in mm/min, style two
    const CalcOutcome o = e->calculate(request(QStringLiteral("手动市"), QStringLiteral("2"), QStringLiteral("10")));
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    // With P = 2 and t = 10: i = (10.5 + 8.2 lg 2) / (10 + 12)^0.7 mm/min.
    const double i = (10.5 + 8.2 * std::log10(2.0)) / std::pow(22.0, 0.7);
    const TAllData &a = e->allData();
    QVERIFY(qAbs(a.A_暴雨强度_MmMin - i) < 1e-12);
    // 1 mm/min over a hectare is 10000 L per 60 s, so L/s·ha = i / 60 × 10000 and mm/h = i × 60.
    QVERIFY(qAbs(a.A_暴雨强度_LSha - i / 60 * 10000) < 1e-9);
    QVERIFY(qAbs(a.A_暴雨强度_MmH - i * 60) < 1e-9);
    QVERIFY(o.book.contains(QStringLiteral("i=(10.5+8.2lgP)/(t+12)^0.7 (mm/min)")));
}

void TestEngine::autoByConditions_data()
{
    QTest::addColumn<QString>("P");
    QTest::addColumn<int>("selected");
    // P = 1 and P = 10 give the city's first entry, P = 10.5 its second.
    QTest::newRow("P=10 picks the first") << "10" << 0;
    QTest::newRow("P=10.5 picks the second") << "10.5" << 1;
    QTest::newRow("P=1") << "1" << 0;
}

void TestEngine::autoByConditions()
{
    QFETCH(QString, P);
    QFETCH(int, selected);
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("自动五"));
    // The list ends with a 临时 entry before any calculation.
    QCOMPARE(entryTexts(*e).last(), QStringLiteral("临时"));
    const CalcOutcome o = e->calculate(request(QStringLiteral("自动五"), P, QStringLiteral("10")));
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    QCOMPARE(e->selectedEntry(), selected);
    // The chosen formula's id is 10 for the first entry and 11 for the second.
    QCOMPARE(e->currentFormula()->id, QString::number(10 + selected));
}

void TestEngine::autoNoneState()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("六类市"));
    // t = 150 lies outside every formula's condition, so no formula is chosen.
    CalcOutcome o = e->calculate(request(QStringLiteral("六类市"), QStringLiteral("3"), QStringLiteral("150")));
    QVERIFY(o.noFormula);
    // The panel hides its parts and shows only the caption, and the book stays empty.
    QVERIFY(!o.panelPartsVisible);
    QCOMPARE(o.panelCaption, QStringLiteral("没有对应的公式"));
    QCOMPARE(o.book, QString());
    QCOMPARE(entryTexts(*e).last(), QStringLiteral("没有对应的公式"));
    // A 没有对应的公式 entry is added at the end and selected.
    QCOMPARE(e->selectedEntry(), e->formulaEntries().size() - 1);
    // t within the condition: calculated.
    o = e->calculate(request(QStringLiteral("六类市"), QStringLiteral("3"), QStringLiteral("120")));
    // The same engine calculates again once t is 120.
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    QVERIFY(!o.noFormula);
}

void TestEngine::interpolation_data()
{
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("a1");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("n");
    // P = 5 uses the catalogue's own formula. P = 3 lies between 2 and 5, and P = 20 and P = 1 lie
    // beyond the range, so their parameters are worked out and compared as text.
    QTest::newRow("published P") << "5" << "公式二 P=5年" << "1300" << "6" << "0.66";
    QTest::newRow("between 2 and 5") << "3" << "插值法公式 P=3" << "1100" << "5.33333" << "0.62";
    QTest::newRow("extrapolated above") << "20" << "插值法公式 P=20" << "1900" << "12" << "0.78";
    QTest::newRow("extrapolated below") << "1" << "插值法公式 P=1" << "900" << "4.66667" << "0.58";
}

void TestEngine::interpolation()
{
    QFETCH(QString, P);
    QFETCH(QString, entry);
    QFETCH(QString, a1);
    QFETCH(QString, b);
    QFETCH(QString, n);
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("插值市"));
    const CalcOutcome o = e->calculate(request(QStringLiteral("插值市"), P, QStringLiteral("10")));
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    // The selected entry's caption names the formula, e.g. 插值法公式 P=3 for an interpolated one.
    QCOMPARE(e->formulaEntries().at(e->selectedEntry()).text, entry);
    const TFormulaObject *f = e->currentFormula();
    QCOMPARE(f->a1, a1);
    QCOMPARE(f->b, b);
    QCOMPARE(f->n, n);
    const bool interpolated = entry.startsWith(QStringLiteral("插值法"));
    // The book carries the interpolation line only for an interpolated formula.
    QCOMPARE(o.book.contains(QStringLiteral("公式重现期没有符合要求的，用插值法确定公式\r\n")), interpolated);
    if (interpolated) {
        // An interpolated formula has no catalogue id, its title is P=<P> and its source 出处P.
        QVERIFY(f->id.isEmpty());
        QCOMPARE(f->A_title, QStringLiteral("P=") + P);
        QCOMPARE(f->A_source, QStringLiteral("出处P"));
    }
}

void TestEngine::tableLookup_data()
{
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("t");
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("rowLines"); // the row read, and the note when it lies below P or t
    QTest::newRow("3.7 and 10.2 look up 3 and 10, mm/min")
        << "3.7" << "10.2" << "200"
        << "按P=3年、t=10分钟查表\r\n注意：表中没有所求的行，取其下的行（P=3年低于所求P=3.7年，t=10分钟低于所求t=10.2分钟），"
           "未作插值，所取暴雨强度低于P=3.7年的值。\r\n";
    QTest::newRow("mm/h") << "2" << "10" << "200" << "按P=2年、t=10分钟查表\r\n";
    QTest::newRow("L/s.ha") << "5" << "10" << "250.5" << "按P=5年、t=10分钟查表\r\n";
    QTest::newRow("only t below the row: no word on the intensity")
        << "5" << "10.5" << "250.5" << "按P=5年、t=10分钟查表\r\n注意：表中没有所求的行，取其下的行（t=10分钟低于所求t=10.5分钟），未作插值。\r\n";
}

void TestEngine::tableLookup()
{
    QFETCH(QString, P);
    QFETCH(QString, t);
    QFETCH(QString, q);
    QFETCH(QString, rowLines);
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("查表市"));
    // 查表市 answers from the catalogue's table instead of a formula.
    const CalcOutcome o = e->calculate(request(QStringLiteral("查表市"), P, t));
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    QVERIFY(o.lookedUp);
    // The panel shows the looked-up q in L/s.ha and hides the formula parts.
    QCOMPARE(o.panelCaption, QStringLiteral("q = %1 (L/s.ha)").arg(q));
    QVERIFY(!o.panelPartsVisible);
    QCOMPARE(entryTexts(*e).last(), QStringLiteral("直接查表"));
    // Arguments fill %1 to %4 by number, so rowLines lands at %4, before the found intensity %3.
    const QString expected = QStringLiteral("计算过程：\r\n依据重现期P=%1年，降雨历时t=%2分钟进行数据库查询……\r\n%4"
                                            "在数据库中查询到测试省-查表市暴雨强度：%3 (L/s.ha)\r\n数据出处：查表出处\r\n"
                                            "适用地区：查表区\r\n其中：\r\n")
                                 .arg(P, t, q, rowLines);
    QVERIFY2(o.book.startsWith(expected), qPrintable(o.book));
    QVERIFY(o.book.contains(QStringLiteral("      暴雨强度q = %1(L/S.ha)\r\n").arg(q)));
    // The book ends with a flow line in L/s.
    QVERIFY(o.book.endsWith(QStringLiteral("(L/s)\r\n")));
}

void TestEngine::lookupFallsBackToFormula()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("查表市"));
    // P = 4 has no table row, so the book reports that and goes on with the formula.
    const CalcOutcome o = e->calculate(request(QStringLiteral("查表市"), QStringLiteral("4"), QStringLiteral("10")));
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    QVERIFY(!o.lookedUp);
    QVERIFY(o.book.startsWith(QStringLiteral("计算过程：\r\n依据重现期P=4年，降雨历时t=10分钟进行数据库查询……\r\n"
                                             "没有在数据库中查询到测试省-查表市对应暴雨强度,按公式计算\r\n暴雨强度公式：")));
}

void TestEngine::calcTypeZeroComputesNothing()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("零市"));
    // 零市 computes nothing: the calculation stops with only the book's first line.
    const CalcOutcome o = e->calculate(request(QStringLiteral("零市"), QStringLiteral("3"), QStringLiteral("10")));
    QCOMPARE(o.status, CalcOutcome::Status::Stopped);
    QCOMPARE(o.book, QStringLiteral("计算过程：\r\n"));
}

void TestEngine::mainOnlyKeepsMainFormula()
{
    auto e = open();
    e->loadCityList(QStringLiteral("测试省"));
    // With mainOnly set, only the main formula is loaded and modifying it is disabled.
    const CityLoadResult r = e->loadCity(QStringLiteral("测试省"), QStringLiteral("二类市"), true);
    QCOMPARE(entryTexts(*e), QStringList({"公式一 总公式"}));
    QVERIFY(r.listEnabled);
    QVERIFY(!r.modifyEnabled);
    CalcRequest req = request(QStringLiteral("二类市"), QStringLiteral("20"), QStringLiteral("10"));
    req.showMainOnly = true;
    const CalcOutcome o = e->calculate(req);
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    QCOMPARE(e->currentFormula()->id, QStringLiteral("50")); // the main formula, although P>10
}

void TestEngine::mainOnlyCancelledForType5()
{
    auto e = open();
    e->loadCityList(QStringLiteral("测试省"));
    // 自动五 has no main formula, so the option is cancelled: the result asks the caller to uncheck
    // it, warns and disables the list.
    const CityLoadResult r = e->loadCity(QStringLiteral("测试省"), QStringLiteral("自动五"), true);
    QVERIFY(r.uncheckMainOnly);
    QCOMPARE(r.warning, QStringLiteral("测试省-自动五 不包含总公式!\n总公式优先选项已取消！"));
    QCOMPARE(entryTexts(*e).last(), QStringLiteral("临时"));
    QVERIFY(!r.listEnabled);
}

void TestEngine::returnPeriodList()
{
    auto e = open();
    e->loadCityList(QStringLiteral("测试省"));
    const CityLoadResult r = e->loadCity(QStringLiteral("测试省"), QStringLiteral("四类市"), false);
    // 四类市 offers a fixed list of return periods, 2, 3 and 5.
    QVERIFY(r.repeatYearVisible);
    QCOMPARE(r.repeatYears, QStringList({"2", "3", "5"}));
    const CalcOutcome o = e->calculate(request(QStringLiteral("四类市"), QStringLiteral("3"), QStringLiteral("10")));
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    // P = 3 selects formula 61.
    QCOMPARE(e->currentFormula()->id, QStringLiteral("61"));
}

void TestEngine::pingliangRefused_data()
{
    QTest::addColumn<QString>("P");
    QTest::addColumn<bool>("refused");
    // Only P = 1 and P = 4 are refused for 平凉; 4.5 and 3 compute.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("4") << "4" << true;
    QTest::newRow("4.5") << "4.5" << false;
    QTest::newRow("3") << "3" << false;
}

void TestEngine::pingliangRefused()
{
    QFETCH(QString, P);
    QFETCH(bool, refused);
    auto e = open();
    loadCity(*e, QStringLiteral("甘肃"), QStringLiteral("平凉"));
    CalcRequest r = request(QStringLiteral("平凉"), P, QStringLiteral("10"));
    // request() fills 测试省, so the province is set here to match the loaded city.
    r.province = QStringLiteral("甘肃");
    const CalcOutcome o = e->calculate(r);
    if (refused) {
        QCOMPARE(o.status, CalcOutcome::Status::Refused);
        QCOMPARE(o.message, QStringLiteral("出错：甘肃-平凉的重现期不能为1年或4年"));
        // A refusal reports its message and leaves the book empty.
        QVERIFY(o.book.isEmpty());
    } else {
        QCOMPARE(o.status, CalcOutcome::Status::Ok);
    }
}

void TestEngine::haikouConvertsP()
{
    auto e = open();
    loadCity(*e, QStringLiteral("海南"), QStringLiteral("海口"));
    CalcRequest r = request(QStringLiteral("海口"), QStringLiteral("3"), QStringLiteral("10"));
    r.province = QStringLiteral("海南");
    const CalcOutcome o = e->calculate(r);
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    // 3 years converts to 3.528, the value returnPeriodPM expects from ReturnPeriodPM(3), compared
    // exactly.
    QCOMPARE(e->allData().A_重现期, 3.528);
    QVERIFY(o.book.contains(QStringLiteral("重现期 P = 3.528年")));
    // The book says where 3.528 comes from, right after its first line.
    QVERIFY2(o.book.startsWith(QStringLiteral("计算过程：\r\n重现期按海口市规定由3年换算为3.528年\r\n")),
             qPrintable(o.book));
}

void TestEngine::rangeVariables()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("区间市"));
    const CalcOutcome o = e->calculate(request(QStringLiteral("区间市"), QStringLiteral("2"), QStringLiteral("10")));
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    // The book opens with the range variables, each with its expression, before the formula.
    QVERIFY2(o.book.startsWith(QStringLiteral("计算过程：\r\n区间变量计算：\r\n      167A = 167*(10+2LN(P+0.5)) = ")),
             qPrintable(o.book));
    // With P = 2: 0.6 + 0.05 × lg 2 = 0.6 + 0.05 × 0.30103 = 0.61505.
    QVERIFY(o.book.contains(QStringLiteral("      n = (0.6+0.05LGP) = 0.61505\r\n")));
    QVERIFY(e->currentFormula()->id.isEmpty()); // WorkFormula
    QCOMPARE(e->cityFormulas().first().second.n, QStringLiteral("(0.6+0.05LGP)")); // list record unchanged
}

void TestEngine::inputErrors_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("balloon");
    // An empty value, a lone dot, zero, letters, a decimal comma, overflow (1e309), nan and inf
    // are each refused at the named field.
    QTest::newRow("P empty") << 1 << "P" << "" << "出错：[重现期P]数值有误，请检查！";
    QTest::newRow("P dot") << 1 << "P" << "." << "出错：[重现期P]数值有误，请检查！";
    QTest::newRow("P zero") << 1 << "P" << "0" << "出错：[重现期P]数值有误，请检查！";
    QTest::newRow("t letters") << 1 << "t" << "abc" << "出错：[降雨历时t(分钟)]数值有误，请检查！";
    QTest::newRow("F zero") << 1 << "F" << "0" << "出错：[汇水面积F]数值有误，请检查！";
    QTest::newRow("psi comma") << 1 << "psi" << "0,65" << "出错：[综合径流系数ψ]数值有误，请检查！";
    QTest::newRow("n empty") << 3 << "n" << "" << "出错：[管道数量]数值有误，请检查！";
    QTest::newRow("k huge") << 1 << "k" << "1e309" << "出错：[流量校正系数k]数值有误，请检查！";
    QTest::newRow("suspended") << 2 << "slope2" << ".." << "出错：[悬吊管坡度]数值有误，请检查！";
    QTest::newRow("slope mode 1") << 1 << "slope" << "" << "出错：[排出管坡度(‰)]数值有误，请检查！";
    QTest::newRow("ditch width") << 3 << "width" << "0" << "出错：[明沟宽度]数值有误，请检查！";
    QTest::newRow("ditch roughness") << 3 << "roughness" << "nan" << "出错：[明沟粗糙系数]数值有误，请检查！";
    QTest::newRow("side slope") << 3 << "side" << "inf" << "出错：[边坡系数]数值有误，请检查！";
    // A minus sign cannot be typed, but a value from a file, the command line or the
    // settings can carry one: every mode refuses it at its field instead of giving
    // negative flows.
    QTest::newRow("F negative, mode 1") << 1 << "F" << "-500" << "出错：[汇水面积F]数值有误，请检查！";
    QTest::newRow("F negative, mode 2") << 2 << "F" << "-0.5" << "出错：[汇水面积F]数值有误，请检查！";
    QTest::newRow("F negative, mode 3") << 3 << "F" << " -500 " << "出错：[汇水面积F]数值有误，请检查！";
    QTest::newRow("psi negative, mode 1") << 1 << "psi" << "-0.65" << "出错：[综合径流系数ψ]数值有误，请检查！";
    QTest::newRow("psi negative, mode 3") << 3 << "psi" << "-1e-3" << "出错：[综合径流系数ψ]数值有误，请检查！";
    QTest::newRow("n negative") << 2 << "n" << "-2" << "出错：[管道数量]数值有误，请检查！";
    QTest::newRow("k negative") << 1 << "k" << "-1" << "出错：[流量校正系数k]数值有误，请检查！";
    QTest::newRow("t negative") << 3 << "t" << "-10" << "出错：[降雨历时t(分钟)]数值有误，请检查！";
    QTest::newRow("slope negative") << 3 << "slope" << "-5" << "出错：[排出管坡度(‰)]数值有误，请检查！";
    QTest::newRow("ditch width negative") << 3 << "width" << "-0.4" << "出错：[明沟宽度]数值有误，请检查！";
}

void TestEngine::inputErrors()
{
    QFETCH(int, mode);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, balloon);
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("手动市"));
    CalcRequest r = request(QStringLiteral("手动市"), QStringLiteral("5"), QStringLiteral("5"), mode);
    // Mode 3 with a trapezoidal ditch brings the ditch width, roughness and side slope fields into
    // play.
    if (mode == 3)
        r.material = QStringLiteral("梯形明沟");
    // Maps the row's field name to the request member it overwrites; any name not listed, here
    // "side", falls through to the side slope.
    QString *target = field == "P" ? &r.repeatYear : field == "t" ? &r.stormTime : field == "F" ? &r.flowArea
                    : field == "psi" ? &r.runoffCoefficient : field == "n" ? &r.pipeNum : field == "k" ? &r.flowK
                    : field == "slope2" ? &r.xuanDiaoGuanPoDu : field == "slope" ? &r.hengGuanPoDu
                    : field == "width" ? &r.gouKuan : field == "roughness" ? &r.gouCuCaoXiShu : &r.bianPoXiShu;
    *target = text;
    const CalcOutcome o = e->calculate(r);
    // A bad field stops the calculation with its balloon message and no book.
    QCOMPARE(o.status, CalcOutcome::Status::InputError);
    QCOMPARE(o.balloon, balloon);
    QVERIFY(o.book.isEmpty());
}

void TestEngine::readCalcValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("city");
    QTest::addColumn<bool>("ok");
    // P = 1 is refused for 成都 and 广汉 but accepted elsewhere, and 1.01 passes there. Negatives, -0,
    // blanks only, full-width digits and 10000 nines, beyond the double range, are refused;
    // surrounding blanks are not.
    QTest::newRow("P 1 elsewhere") << "1" << "[重现期P]" << "上海" << true;
    QTest::newRow("P 1 Chengdu") << "1" << "[重现期P]" << "成都" << false;
    QTest::newRow("P 1 Guanghan") << "1" << "[重现期P]" << "广汉" << false;
    QTest::newRow("P 1.01 Chengdu") << "1.01" << "[重现期P]" << "成都" << true;
    QTest::newRow("P negative") << "-2" << "[重现期P]" << "上海" << false;
    QTest::newRow("area negative") << "-500" << "[汇水面积F]" << "上海" << false;
    QTest::newRow("coefficient negative") << "-0.65" << "[综合径流系数ψ]" << "上海" << false;
    QTest::newRow("tiny negative") << "-1e-300" << "[汇水面积F]" << "上海" << false;
    QTest::newRow("blanks around") << " 2 " << "[汇水面积F]" << "上海" << true;
    QTest::newRow("spaces only") << "   " << "[汇水面积F]" << "上海" << false;
    QTest::newRow("full-width digits") << "２５" << "[汇水面积F]" << "上海" << false;
    QTest::newRow("minus zero") << "-0" << "[汇水面积F]" << "上海" << false;
    QTest::newRow("long digits") << QString(10000, QLatin1Char('9')) << "[汇水面积F]" << "上海" << false;
}

void TestEngine::readCalcValue()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(QString, city);
    QFETCH(bool, ok);
    // Only the returned flag is checked, not the value read.
    double v = 0;
    QCOMPARE(CalcSteps::ReadCalcValue(text, label, city, &v), ok);
}

void TestEngine::returnPeriodPM_data()
{
    QTest::addColumn<double>("PE");
    QTest::addColumn<double>("PM");
    // 3 → 3.528, 1 → 1.582 and 10 → 10.508, compared exactly.
    QTest::newRow("3") << 3.0 << 3.528;
    QTest::newRow("1") << 1.0 << 1.582;
    QTest::newRow("10") << 10.0 << 10.508;
}

void TestEngine::returnPeriodPM()
{
    QFETCH(double, PE);
    QFETCH(double, PM);
    QCOMPARE(CalcSteps::ReturnPeriodPM(PE), PM);
    // A return period of 0 is refused with StormError.
    QVERIFY_THROWS_EXCEPTION(StormError, CalcSteps::ReturnPeriodPM(0));
}

void TestEngine::userFormulas()
{
    // Lines are id|province|city|… fields; a line starting with // is a comment, and id 50001 adds
    // a province and city the catalogue lacks.
    auto e = open({QStringLiteral("// 注释"), QStringLiteral("1|测试省|手动市|4369|3000|0.5||10|0.7"),
                   QStringLiteral("50001|用户省|用户市|4369|1500|0.6||6|0.65"), QStringLiteral("0|2")});
    // The user's province joins the catalogue's list.
    QVERIFY(e->provinces().contains(QStringLiteral("用户省")));
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("手动市"));
    // id 1 is replaced by the user's line and moves to the end; id 2 is hidden.
    QCOMPARE(entryTexts(*e), QStringList({"公式一 自定义"}));
    // The user's a1 of 3000 replaces the catalogue's value for the formula.
    QCOMPARE(e->cityFormulas().first().second.a1, QStringLiteral("3000"));
    // The new province holds only the user's city.
    QCOMPARE(e->loadCityList(QStringLiteral("用户省")), QStringList({"用户市"}));
}

void TestEngine::hostileNamesInUserFile()
{
    // A name carrying a double quote, semicolons and a comment marker, used as both province and
    // city.
    const QString evil = QStringLiteral("x\"; DROP TABLE storm; --");
    auto e = open({QStringLiteral("50001|%1|%1|4369|1500|0.6||6|0.65").arg(evil)});
    // The name is listed exactly as written.
    QVERIFY(e->provinces().contains(evil));
    loadCity(*e, evil, evil);
    // Loading it gives the user's one formula.
    QCOMPARE(entryTexts(*e), QStringList({"公式一 自定义"}));
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("手动市"));
    QCOMPARE(entryTexts(*e).size(), 2); // the catalogue is untouched
}

void TestEngine::modeBooks()
{
    auto e = open();
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("手动市"));
    CalcRequest r = request(QStringLiteral("手动市"), QStringLiteral("5"), QStringLiteral("5"), 2);
    CalcOutcome o = e->calculate(r);
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    // In mode 2 the book gives the suspended pipe, the riser and the discharge pipe sections in
    // that order, none at the very start.
    const qsizetype suspended = o.book.indexOf(QStringLiteral("[悬吊管计算(充满度0.8)]"));
    const qsizetype riser = o.book.indexOf(QStringLiteral("[立管计算]"));
    const qsizetype discharge = o.book.indexOf(QStringLiteral("[排出管计算(充满度1.0)]"));
    QVERIFY(suspended > 0 && suspended < riser && riser < discharge);
    // The suspended slope comes out as 10‰ with the request's other fields left at their defaults.
    QVERIFY(o.book.contains(QStringLiteral("      悬吊管坡度 = 10‰\r\n")));

    // Mode 3 with 矩形暗沟: the covered ditch section appears, the side slope is 0 and there is no
    // riser section.
    r = request(QStringLiteral("手动市"), QStringLiteral("3"), QStringLiteral("20"), 3);
    r.material = QStringLiteral("矩形暗沟");
    o = e->calculate(r);
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    QVERIFY(o.book.contains(QStringLiteral("[暗沟计算(充满度1.0)]\r\n    暗沟深度 = ")));
    QCOMPARE(e->allData().A_明沟边坡系数, 0.0);
    QVERIFY(!o.book.contains(QStringLiteral("[立管计算]")));

    r.material = QStringLiteral("梯形明沟");
    // Beyond 1000 m of depth: the largest area the calculation takes (1E10 m²) on a slope of
    // 1E-9 ‰ with roughness 1 (an area of 1E15 m² is refused now).
    r.flowArea = QStringLiteral("10000000000");
    r.hengGuanPoDu = QStringLiteral("0.000000001");
    r.gouCuCaoXiShu = QStringLiteral("1");
    // The flow then exceeds what the material can carry, and the book reports it while the
    // calculation still returns.
    o = e->calculate(r);
    QVERIFY(o.book.contains(QStringLiteral("[明沟计算]\r\n  × 雨水流量超出该管材最大管径排水能力！！\r\n  × 请增加管道数量或减少汇水面积\r\n\r\n")));

    // Mode 4 shows no book; the entered t of 20 becomes the ground collection time t1.
    r = request(QStringLiteral("手动市"), QStringLiteral("3"), QStringLiteral("20"), 4);
    o = e->calculate(r);
    QVERIFY(!o.showBook);
    QCOMPARE(e->allData().A_地面集水时间t1, 20.0);
}

void TestEngine::roughnessZeroIsNamedInTheBook_data()
{
    QTest::addColumn<int>("mode");
    // The same zero roughness is checked in three modes.
    QTest::newRow("roof, one outlet") << 1;
    QTest::newRow("roof, several outlets") << 2;
    QTest::newRow("outdoor estimate") << 3;
}

// A material whose roughness is 0 (a hand-edited user pipes file) is named in the book with
// that field, not as a flow beyond the material's largest diameter.
void TestEngine::roughnessZeroIsNamedInTheBook()
{
    QFETCH(int, mode);
    auto e = open();
    const QString pipes = m_dir.filePath(QStringLiteral("zero-roughness.ini"));
    {
        QFile f(pipes);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A pipes file in the engine's INI form for the default material, with its roughness key
        // CrudeRadio set to 0.
        f.write(QStringLiteral("[PVC-U雨水管]\r\nDiamter=300|400|500\r\nInnerDiamter=300|400|500\r\nPrefix=dn\r\n"
                               "CrudeRadio=0\r\nPipeType=塑料管\r\n")
                    .toUtf8()
                    .prepend("\xEF\xBB\xBF"));
    }
    // Replaces the none.ini set in open(), before the city is loaded and calculated.
    e->setUserPipesFile(pipes);
    loadCity(*e, QStringLiteral("测试省"), QStringLiteral("手动市"));
    const CalcOutcome o = e->calculate(request(QStringLiteral("手动市"), QStringLiteral("3"), QStringLiteral("5"), mode));
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    const QString named = QStringLiteral("  × 管道材质“PVC-U雨水管”的粗糙系数n为“0”，粗糙系数必须是大于0的数，请在“编辑管道参数”中修改\r\n");
    // The book must name the material and its zero roughness.
    QVERIFY2(o.book.contains(named), qPrintable(o.book));
    // The book must not report a flow beyond the largest diameter.
    QVERIFY2(!o.book.contains(QStringLiteral("超出该管材最大管径")), qPrintable(o.book));
}

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
