// Province and city names as people type them: "浙江省" and "杭州市" for 浙江 and 杭州, the
// nearest names offered for a name the lists lack, on their own and in the command line.
#include "catalogue/CatalogueNames.h"
#include "tests/common/CliRunner.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The lists hold names already stripped of suffixes, as the catalogue stores them.
const QStringList provinces = {QStringLiteral("上海"), QStringLiteral("北京"), QStringLiteral("广东"),
                               QStringLiteral("广西"), QStringLiteral("浙江"), QStringLiteral("重庆")};
// 宁波 appears only with a bracketed zone, while 台州 appears both alone and with a zone. The match
// rows turn on these two cases.
const QStringList zhejiang = {QStringLiteral("杭州"),         QStringLiteral("宁波(三江片)"), QStringLiteral("宁波(北仑)"),
                              QStringLiteral("宁海"),         QStringLiteral("温州"),         QStringLiteral("嘉兴"),
                              QStringLiteral("台州(黄岩)"),   QStringLiteral("台州")};

// Runs the command-line program with its program and data directories pointed at new temporary
// directories in the portable layout. Nothing already on the machine can then change the output;
// the directories last only for this call.
CliResult runIsolated(const QStringList &args)
{
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    return runCli(args, {},
                  {QStringLiteral("STORMCALC_PROGRAM_DIR=") + programDir.path(),
                   QStringLiteral("STORMCALC_DATA_DIR=") + dataDir.path(), QStringLiteral("STORMCALC_LAYOUT=portable")});
}

} // namespace

class TestCatalogueNames : public QObject {
    Q_OBJECT
private slots:
    void baseName_data();
    void baseName();
    void match_data();
    void match();
    void commandLineTakesTypedNames_data();
    void commandLineTakesTypedNames();
    void commandLineSuggests_data();
    void commandLineSuggests();
};

void TestCatalogueNames::baseName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("省") << "浙江省" << "浙江";
    QTest::newRow("市") << "杭州市" << "杭州";
    // The ethnic part of the name goes with 自治区, not only the suffix itself.
    QTest::newRow("自治区 with its people") << "广西壮族自治区" << "广西";
    QTest::newRow("维吾尔自治区") << "新疆维吾尔自治区" << "新疆";
    QTest::newRow("特别行政区") << "香港特别行政区" << "香港";
    QTest::newRow("地区") << "阿里地区" << "阿里";
    QTest::newRow("县") << "象山县" << "象山";
    // Brackets mark a zone within a city, so nothing is stripped there.
    QTest::newRow("a district in brackets stays") << "广州(从化区)" << "广州(从化区)";
    // A name that is only a suffix is kept as it is rather than reduced to empty text.
    QTest::newRow("a name that is only a suffix") << "市" << "市";
    // Blanks are trimmed before the suffix is removed.
    QTest::newRow("blanks") << " 上海市 " << "上海";
}

void TestCatalogueNames::baseName()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(CatalogueNames::baseName(name), base);
}

void TestCatalogueNames::match_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("suggestions");
    // name is the listed entry taken, or empty when none is. suggestions is the ordered list
    // offered instead, empty whenever a name is taken.
    QTest::newRow("as listed") << "浙江" << provinces << "浙江" << QStringList();
    QTest::newRow("浙江省") << "浙江省" << provinces << "浙江" << QStringList();
    QTest::newRow("广西壮族自治区") << "广西壮族自治区" << provinces << "广西" << QStringList();
    QTest::newRow("重庆市") << "重庆市" << provinces << "重庆" << QStringList();
    QTest::newRow("杭州市") << "杭州市" << zhejiang << "杭州" << QStringList();
    // 宁波 is listed by its parts only: they come first (the shorter first), then the name
    // one character away.
    QTest::newRow("宁波") << "宁波" << zhejiang << ""
                          << QStringList({"宁波(北仑)", "宁波(三江片)", "宁海"});
    QTest::newRow("宁波市") << "宁波市" << zhejiang << ""
                            << QStringList({"宁波(北仑)", "宁波(三江片)", "宁海"});
    // 台州 is listed: typed exactly it is taken, though 台州(黄岩) begins the same.
    QTest::newRow("台州市") << "台州市" << zhejiang << "台州" << QStringList();
    // A name with nothing close gets neither a match nor suggestions.
    QTest::newRow("nothing alike") << "火星" << provinces << "" << QStringList();
}

void TestCatalogueNames::match()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    QFETCH(QStringList, suggestions);
    const CatalogueNames::Match m = CatalogueNames::match(typed, names);
    QCOMPARE(m.name, name);
    QCOMPARE(m.suggestions, suggestions);
}

// Every command that takes a province or a city takes the suffixed names.
void TestCatalogueNames::commandLineTakesTypedNames_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("formulas") << QStringList{"formulas", "浙江省", "杭州市"} << QStringList{"formulas", "浙江", "杭州"};
    QTest::newRow("cities") << QStringList{"cities", "浙江省"} << QStringList{"cities", "浙江"};
    QTest::newRow("intensity") << QStringList{"intensity", "上海市", "上海市", "-P", "3", "-t", "15"}
                               << QStringList{"intensity", "上海", "上海", "-P", "3", "-t", "15"};
    QTest::newRow("idf") << QStringList{"idf", "浙江省", "杭州市"} << QStringList{"idf", "浙江", "杭州"};
    QTest::newRow("book") << QStringList{"book", "北京市", "北京市", "--mode", "3"}
                          << QStringList{"book", "北京", "北京", "--mode", "3"};
    QTest::newRow("export-formulas") << QStringList{"export-formulas", "--province", "浙江省", "--city", "杭州市"}
                                     << QStringList{"export-formulas", "--province", "浙江", "--city", "杭州"};
}

void TestCatalogueNames::commandLineTakesTypedNames()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, listed);
    // The suffix-free form must succeed, so that a failure in the typed form cannot pass by
    // matching an error.
    const CliResult expected = runIsolated(listed);
    QCOMPARE(expected.exitCode, 0);
    const CliResult got = runIsolated(typed);
    QVERIFY2(got.exitCode == 0, qPrintable(got.err));
    // Typed and listed names must give identical output.
    QCOMPARE(got.out, expected.out);
}

void TestCatalogueNames::commandLineSuggests_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // 宁波 is given per zone: the zones are listed, none is taken.
    QTest::newRow("宁波") << QStringList{"formulas", "浙江", "宁波"}
                          << "浙江-宁波的暴雨强度公式按分区给出，请用 --city 指定分区：宁波(北仑)、宁波(三江片)、宁波(鄞州)、宁波(镇海)";
    // Province and city suffixes are removed before the zones are listed, giving the same message
    // as the plain names.
    QTest::newRow("宁波市") << QStringList{"formulas", "浙江省", "宁波市"}
                            << "浙江-宁波的暴雨强度公式按分区给出，请用 --city 指定分区：宁波(北仑)、宁波(三江片)、宁波(鄞州)、宁波(镇海)";
    // These suggestions come from the full zone list, so their order differs from the shorter list
    // in the match rows.
    QTest::newRow("a slip") << QStringList{"formulas", "浙江", "宁波x"}
                            << "浙江没有这个市/地：宁波x；是否要找：宁海、宁波(北仑)、宁波(鄞州)、宁波(镇海)、宁波(三江片)";
    // When a province has few cities, the whole list follows the message instead of suggestions.
    QTest::newRow("a short list is named whole") << QStringList{"intensity", "上海", "北京", "-P", "2", "-t", "10"}
                                                 << "上海没有这个市/地：北京；上海的城市有：上海";
    // An unknown province gets the nearest names and then every province.
    QTest::newRow("an unknown province") << QStringList{"cities", "浙西"}
                                         << "没有这个省/直辖市：浙西；是否要找：广西、浙江；省/直辖市有：北京、重庆、广东、广西、"
                                            "海南、湖北、湖南、江苏、上海、浙江";
}

void TestCatalogueNames::commandLineSuggests()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliResult r = runIsolated(args);
    // A name that cannot be taken exits with code 1 and the message on standard error, compared
    // without surrounding blanks.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), message);
}

QTEST_GUILESS_MAIN(TestCatalogueNames)
#include "tst_catalogue_names.moc"
