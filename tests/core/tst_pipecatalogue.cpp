// Pipe materials from the catalogue and the user pipes file, the material list, the ditch
// kinds, the riser table and the editor's save, on a small encrypted fixture catalogue.
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueDb.h"
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/StormError.h"
#include "tests/common/FixtureCatalogue.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

namespace {

// Fixture rows for the pipe table, with its column names spelled as the code reads them (Diamter,
// CrudeRadio). Series are '|'-separated, and the PE管 row has an empty middle entry, which
// sectionNameIsCaseSensitive expects back.
const QString pipeCsv = QStringLiteral(
    "PipeName,Diamter,InnerDiamter,Prefix,CrudeRadio,PipeType\n"
    "塑料管,110|160|200|315|400,103.6|150.6|188.2|299.6|380.4,dn,0.009,塑料管\n"
    "铸铁管,100|150|300|400,103|152|314|400,DN,0.013,铸铁管\n"
    "钢管,219|325|426,207|311|410,D,0.012,钢管\n"
    "PE管,110||200,103.6||188.2,dn,0.01,塑料管\n");

// Riser capacities per pipe type in the flow column; 12.34 and 12.35 sit next to each other so
// that findRiser can test comparison at two decimals. 钢管 has no rows at all.
const QString riserCsv = QStringLiteral(
    "pipename,diameter,pre,flow\n"
    "塑料管,75×2.3,dn,4.5\n"
    "塑料管,110×3.2,dn,12.34\n"
    "塑料管,125×3.7,dn,12.35\n"
    "塑料管,160×4.7,dn,34.7\n"
    "铸铁管,100,DN,9.5\n"
    "铸铁管,150,DN,27.8\n");

// The catalogue names in the order of the pipe.csv rows, which is the order FillPipeList is
// expected to list them.
const QStringList catalogueNames = {QStringLiteral("塑料管"), QStringLiteral("铸铁管"), QStringLiteral("钢管"),
                                    QStringLiteral("PE管")};

QByteArray gbk(const QString &text)
{
    // The user pipes file is written and compared as GBK bytes, so expected texts are encoded the
    // same way before comparison.
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields the "<missing>" marker instead of empty bytes, so a
    // failed comparison shows the cause.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestPipeCatalogue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void catalogueMaterial();
    void userSectionOverridesCatalogue();
    void userSectionFields_data();
    void userSectionFields();
    void sectionNameIsCaseSensitive();
    void unknownMaterialIsEmpty();
    void oddNamesAreBound();
    void splitSeries_data();
    void splitSeries();
    void listWithoutUserFile();
    void listWithUserSections_data();
    void listWithUserSections();
    void manySections();
    void ditchNames_data();
    void ditchNames();
    void addAndRemoveDitchKinds_data();
    void addAndRemoveDitchKinds();
    void findRiser_data();
    void findRiser();
    void saveNewMaterial();
    void saveOverrideKeepsCatalogueAndOtherSections();
    void saveFailureNamesFile();
    void sourcesReadThroughTheRule();
    void shippedPipeClasses_data();
    void shippedPipeClasses();

private:
    // The file lives in the per-test folder and exists only after writeUserFile or
    // SavePipeMaterial creates it.
    QString userFile() const { return m_dir->filePath(UserPipesFileName()); }
    void writeUserFile(const QString &text) const
    {
        QFile file(userFile());
        // A failed QVERIFY here returns only from this helper, and nothing is written.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gbk(text));
    }

    // The fixture catalogue and the connection m_db stay open for the whole test case: they are
    // connected in initTestCase and closed in cleanupTestCase.
    std::unique_ptr<FixtureCatalogue> m_catalogue;
    CatalogueDb m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPipeCatalogue::initTestCase()
{
    // The encrypted fixture is built from the two CSV texts, keyed by table file name.
    m_catalogue = std::make_unique<FixtureCatalogue>(
        QHash<QString, QString>{{QStringLiteral("pipe.csv"), pipeCsv}, {QStringLiteral("table_g.csv"), riserCsv}});
    m_db.connect(Catalogue::connectionSettings(m_catalogue->path()));
}

void TestPipeCatalogue::init()
{
    // Each test gets a new folder, so a user pipes file written by one test never reaches the
    // next; replacing the pointer deletes the old folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPipeCatalogue::cleanupTestCase()
{
    m_db.close();
}

void TestPipeCatalogue::catalogueMaterial()
{
    // With no user file present, every field comes from the catalogue row.
    const PipeMaterial m = LoadPipeMaterial(m_db, userFile(), QStringLiteral("塑料管"));
    QCOMPARE(m.name, QStringLiteral("塑料管"));
    QCOMPARE(m.nominal, QStringList({"110", "160", "200", "315", "400"}));
    QCOMPARE(m.inner, QStringList({"103.6", "150.6", "188.2", "299.6", "380.4"}));
    QCOMPARE(m.prefix, QStringLiteral("dn"));
    QCOMPARE(m.roughness, 0.009);
    QCOMPARE(m.roughnessText, QStringLiteral("0.009"));
    QCOMPARE(m.pipeType, QStringLiteral("塑料管"));
    // Loading a material must not create the user file.
    QVERIFY(!QFile::exists(userFile()));
}

void TestPipeCatalogue::userSectionOverridesCatalogue()
{
    // The 塑料管 section replaces the catalogue row for that name, and the 钢管 section before it must
    // not be confused with it.
    writeUserFile(QStringLiteral("[钢管]\r\nDiamter=300|400\r\n\r\n"
                                 "[塑料管]\r\nDiamter=300|500\r\nInnerDiamter=290|480\r\nPrefix=De\r\n"
                                 "CrudeRadio=0.0100\r\nPipeType=铸铁管\r\n"));
    const PipeMaterial m = LoadPipeMaterial(m_db, userFile(), QStringLiteral("塑料管"));
    QCOMPARE(m.nominal, QStringList({"300", "500"}));
    QCOMPARE(m.inner, QStringList({"290", "480"}));
    QCOMPARE(m.prefix, QStringLiteral("De"));
    QCOMPARE(m.roughness, 0.01);
    // The roughness text is kept exactly as written, while roughness holds the parsed value.
    QCOMPARE(m.roughnessText, QStringLiteral("0.0100"));
    QCOMPARE(m.pipeType, QStringLiteral("铸铁管"));

    // The calculations use the user's series: 300 is now the first entry of at least 300.
    const PipeResult r = SelectDiameter(m, true, 0.001, 1.0, 3);
    QVERIFY(r.success);
    QCOMPARE(r.nominal, 300.0);
    QCOMPARE(r.calcDiameter, 290.0);
    QCOMPARE(r.prefix, QStringLiteral("De"));
    // Other materials still come from the catalogue.
    QCOMPARE(LoadPipeMaterial(m_db, userFile(), QStringLiteral("铸铁管")).prefix, QStringLiteral("DN"));
}

// Each row is the body of a [铸铁管] section. Once that section exists, the catalogue row is ignored
// even for keys the section lacks; "missing keys" gives empty fields and zero, not catalogue
// values.
void TestPipeCatalogue::userSectionFields_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("nominal");
    QTest::addColumn<QStringList>("inner");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<double>("roughness");
    QTest::addColumn<QString>("roughnessText");
    QTest::addColumn<QString>("pipeType");

    QTest::newRow("missing keys") << "" << QStringList() << QStringList() << "" << 0.0 << "" << "";
    // Roughness that cannot be parsed becomes 0.0, while the text keeps what the file says.
    QTest::newRow("unreadable roughness") << "CrudeRadio=abc\r\n" << QStringList() << QStringList() << "" << 0.0
                                          << "abc" << "";
    // A trailing '|' gives a trailing empty entry, and empty places keep their position in both
    // series.
    QTest::newRow("empty places kept") << "Diamter=110||200|\r\nInnerDiamter=|103\r\nCrudeRadio=0.011\r\n"
                                       << QStringList({"110", "", "200", ""}) << QStringList({"", "103"}) << ""
                                       << 0.011 << "0.011" << "";
    // Key names match in any letter case.
    QTest::newRow("keys ignore case") << "diamter=110\r\nPREFIX=dn\r\npipetype=钢管\r\n" << QStringList({"110"})
                                      << QStringList() << "dn" << 0.0 << "" << "钢管";
}

void TestPipeCatalogue::userSectionFields()
{
    QFETCH(QString, section);
    QFETCH(QStringList, nominal);
    QFETCH(QStringList, inner);
    QFETCH(QString, prefix);
    QFETCH(double, roughness);
    QFETCH(QString, roughnessText);
    QFETCH(QString, pipeType);
    writeUserFile(QStringLiteral("[铸铁管]\r\n") + section);
    const PipeMaterial m = LoadPipeMaterial(m_db, userFile(), QStringLiteral("铸铁管"));
    QCOMPARE(m.nominal, nominal);
    QCOMPARE(m.inner, inner);
    QCOMPARE(m.prefix, prefix);
    QCOMPARE(m.roughness, roughness);
    QCOMPARE(m.roughnessText, roughnessText);
    QCOMPARE(m.pipeType, pipeType);
    // A zero roughness is enough to make SelectDiameter fail.
    if (roughness == 0)
        QVERIFY(!SelectDiameter(m, false, 0.001, 1.0, 3).success);
}

void TestPipeCatalogue::sectionNameIsCaseSensitive()
{
    // The section [pe管] differs from the catalogue's PE管 only in case; the override matches the
    // name exactly, so PE管 still comes from the catalogue.
    writeUserFile(QStringLiteral("[pe管]\r\nDiamter=300\r\nInnerDiamter=300\r\nPrefix=x\r\nCrudeRadio=0.02\r\n"));
    const PipeMaterial catalogue = LoadPipeMaterial(m_db, userFile(), QStringLiteral("PE管"));
    QCOMPARE(catalogue.nominal, QStringList({"110", "", "200"}));
    QCOMPARE(catalogue.prefix, QStringLiteral("dn"));
    const PipeMaterial user = LoadPipeMaterial(m_db, userFile(), QStringLiteral("pe管"));
    QCOMPARE(user.prefix, QStringLiteral("x"));
}

void TestPipeCatalogue::unknownMaterialIsEmpty()
{
    writeUserFile(QStringLiteral("[塑料管]\r\nPrefix=dn\r\n"));
    // A name found neither in the catalogue nor in the file keeps its name and leaves every other
    // field empty, so each hydraulic function reports failure.
    const PipeMaterial m = LoadPipeMaterial(m_db, userFile(), QStringLiteral("不存在的管材"));
    QCOMPARE(m.name, QStringLiteral("不存在的管材"));
    QVERIFY(m.nominal.isEmpty() && m.inner.isEmpty() && m.prefix.isEmpty() && m.pipeType.isEmpty());
    QCOMPARE(m.roughness, 0.0);
    QVERIFY(!SelectDiameter(m, false, 0.001, 1.0, 3).success);
    QVERIFY(!CapacityOfDiameter(m, false, 300, 1.0, 3).success);
    QVERIFY(!SlopeForDiameter(m, false, 300, 0.001, 1.0).success);
}

void TestPipeCatalogue::oddNamesAreBound()
{
    // Names reach SQL only as parameters: quotes select nothing and break nothing.
    const PipeMaterial m = LoadPipeMaterial(m_db, userFile(), QStringLiteral("塑料管\" OR \"1\"=\"1"));
    QVERIFY(m.nominal.isEmpty());
    // Both quote styles are tried, since either could end a string literal in SQL.
    QVERIFY(!FindRiser(m_db, QStringLiteral("塑料管' OR '1'='1"), 1.0).found);
    QVERIFY(!FindRiser(m_db, QStringLiteral("塑料管\" OR \"1\"=\"1"), 1.0).found);
    // A normal look-up still works after those names.
    QCOMPARE(LoadPipeMaterial(m_db, userFile(), QStringLiteral("钢管")).prefix, QStringLiteral("D"));
}

void TestPipeCatalogue::splitSeries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    // Empty text yields an empty list, not one empty entry; every other text keeps all its empty
    // entries.
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one") << "110" << QStringList({"110"});
    QTest::newRow("three") << "110|160|200" << QStringList({"110", "160", "200"});
    QTest::newRow("empty middle") << "110||200" << QStringList({"110", "", "200"});
    QTest::newRow("empty ends") << "|110|" << QStringList({"", "110", ""});
    QTest::newRow("only separator") << "|" << QStringList({"", ""});
}

void TestPipeCatalogue::splitSeries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(SplitSeries(text), entries);
    // For each non-empty result, joining with '|' gives the original text back, so the split loses
    // nothing.
    if (!entries.isEmpty())
        QCOMPARE(entries.join(u'|'), text);
}

void TestPipeCatalogue::listWithoutUserFile()
{
    QCOMPARE(FillPipeList(m_db, userFile()), catalogueNames);
}

void TestPipeCatalogue::listWithUserSections_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("added");
    // User sections are appended after the catalogue names from the last section to the first,
    // skipping any name already listed in any letter case. For the case row, going backwards, 新管a
    // is added, 新管B is added, pe管 matches PE管 and 新管A matches 新管a.
    QTest::newRow("A then B lists B, A") << "[A]\r\nPrefix=a\r\n[B]\r\nPrefix=b\r\n" << QStringList({"B", "A"});
    QTest::newRow("catalogue names are not repeated") << "[塑料管]\r\n[新管]\r\n[钢管]\r\n" << QStringList({"新管"});
    QTest::newRow("names compared ignoring case")
        << "[新管A]\r\n[pe管]\r\n[新管B]\r\n[新管a]\r\n" << QStringList({"新管a", "新管B"});
    QTest::newRow("empty file") << "" << QStringList();
}

void TestPipeCatalogue::listWithUserSections()
{
    QFETCH(QString, file);
    QFETCH(QStringList, added);
    writeUserFile(file);
    QCOMPARE(FillPipeList(m_db, userFile()), catalogueNames + added);
}

// A generated file of 100000 sections (every hundredth repeats an earlier name in other
// letter case, every thousandth a catalogue name): the list and a material look-up come out
// as for a small file. The expected list is built here from the generation rule.
void TestPipeCatalogue::manySections()
{
    constexpr int count = 100000;
    QString text;
    text.reserve(count * 60);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name = QStringLiteral("Pipe%1").arg(i);
        // The thousandth case is tested first because those indexes also end in 99; i = 999
        // becomes pe管, while i = 199 becomes PIPE149, repeating Pipe149 in capitals.
        if (i % 1000 == 999)
            name = QStringLiteral("pe管");
        else if (i % 100 == 99)
            name = QStringLiteral("PIPE%1").arg(i - 50);
        names << name;
        // Both series hold the same two numbers, 100 + i % 7 and 200 + i % 11, so the values
        // expected for any section follow from its index.
        text += QStringLiteral("[%1]\r\nDiamter=%2|%3\r\nInnerDiamter=%2|%3\r\nPrefix=p\r\nCrudeRadio=0.011\r\nPipeType=钢管\r\n")
                    .arg(name)
                    .arg(100 + i % 7)
                    .arg(200 + i % 11);
    }
    writeUserFile(text);

    // From the last section to the first, skipping a name already listed in any letter case.
    QStringList expected = catalogueNames;
    QStringList lower;
    for (const QString &n : catalogueNames)
        lower << n.toLower();
    // The set starts with the catalogue names in lower case, so user sections repeating them are
    // skipped.
    QSet<QString> seen(lower.cbegin(), lower.cend());
    for (int i = count - 1; i >= 0; --i) {
        if (seen.contains(names.at(i).toLower()))
            continue;
        seen.insert(names.at(i).toLower());
        expected << names.at(i);
    }
    const QStringList list = FillPipeList(m_db, userFile());
    QCOMPARE(list.size(), expected.size());
    QCOMPARE(list, expected);
    // 99 % of the sections are listed: the hundredth ones repeat an earlier section (of the
    // first 99 990 names, 900 repeat and 100 are "pe管").
    QCOMPARE(list.size(), catalogueNames.size() + count - 1000);

    // Section 99998 is not a repeat (99998 % 100 is 98); 99998 % 7 is 3 and 99998 % 11 is 8, so
    // nominal is 103|208.
    const PipeMaterial last = LoadPipeMaterial(m_db, userFile(), QStringLiteral("Pipe99998"));
    QCOMPARE(last.nominal, QStringList({QString::number(100 + 99998 % 7), QString::number(200 + 99998 % 11)}));
    QCOMPARE(last.pipeType, QStringLiteral("钢管"));
    QCOMPARE(last.roughness, 0.011);
    // "PIPE149" has a section of exactly its name, so the file overrides; its keys are read
    // as the profile functions read them, from the first section of the name in any case
    // ("Pipe149", section 149).
    const PipeMaterial upper = LoadPipeMaterial(m_db, userFile(), QStringLiteral("PIPE149"));
    // 149 % 7 is 2 and 149 % 11 is 6, giving 102|206 from section 149 rather than the values of
    // section 199.
    QCOMPARE(upper.nominal, QStringList({QString::number(100 + 149 % 7), QString::number(200 + 149 % 11)}));
}

void TestPipeCatalogue::ditchNames_data()
{
    // Each row names a material and the expected answers of the four predicates. A name counts as
    // a ditch only if it contains one of the four whole DitchKinds names; a name holding only the
    // first or second half of one is not a ditch.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ditch");
    QTest::addColumn<bool>("trapezoid");
    QTest::addColumn<bool>("rectangular");
    QTest::addColumn<bool>("open");

    QTest::newRow("矩形明沟") << "矩形明沟" << true << false << true << true;
    QTest::newRow("梯形明沟") << "梯形明沟" << true << true << false << true;
    QTest::newRow("矩形暗沟") << "矩形暗沟" << true << false << true << false;
    QTest::newRow("梯形暗沟") << "梯形暗沟" << true << true << false << false;
    QTest::newRow("kind inside a longer name") << "新梯形明沟2" << true << true << false << true;
    QTest::newRow("矩形 without a kind") << "矩形钢管" << false << false << false << false;
    QTest::newRow("明沟 alone") << "明沟" << false << false << false << false;
    QTest::newRow("pipe") << "塑料管" << false << false << false << false;
    QTest::newRow("empty") << "" << false << false << false << false;
}

void TestPipeCatalogue::ditchNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ditch);
    QFETCH(bool, trapezoid);
    QFETCH(bool, rectangular);
    QFETCH(bool, open);
    QCOMPARE(IsDitch(name), ditch);
    QCOMPARE(IsTrapezoidDitch(name), trapezoid);
    QCOMPARE(IsRectangularDitch(name), rectangular);
    QCOMPARE(IsOpenDitch(name), open);
}

void TestPipeCatalogue::addAndRemoveDitchKinds_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("added");   // after AddDitchKinds, twice
    QTest::addColumn<QStringList>("removed"); // after RemoveDitchKinds on the original list

    const QStringList kinds = {"矩形明沟", "梯形明沟", "矩形暗沟", "梯形暗沟"};
    const QStringList pipes = {"塑料管", "钢管"};
    // The rows show that the last entry decides: a list already ending in 梯形暗沟 is left as it is by
    // AddDitchKinds, even when it holds only that one name, while a list ending in anything else
    // gets all four kinds appended.
    QTest::newRow("empty") << QStringList() << kinds << QStringList();
    QTest::newRow("pipes") << pipes << pipes + kinds << pipes;
    QTest::newRow("pipes with kinds") << pipes + kinds << pipes + kinds << pipes;
    QTest::newRow("other last entry") << QStringList({"梯形暗沟", "钢管"}) << QStringList({"梯形暗沟", "钢管"}) + kinds
                                      << QStringList({"梯形暗沟", "钢管"});
    // RemoveDitchKinds takes off the trailing entries that are ditch kinds, which empties this
    // one-entry list.
    QTest::newRow("short list ending in the kind") << QStringList({"梯形暗沟"}) << QStringList({"梯形暗沟"})
                                                  << QStringList();
}

void TestPipeCatalogue::addAndRemoveDitchKinds()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QCOMPARE(DitchKinds(), QStringList({"矩形明沟", "梯形明沟", "矩形暗沟", "梯形暗沟"}));
    QStringList a = list;
    AddDitchKinds(a);
    // The second call must add nothing, so appending is done only once.
    AddDitchKinds(a);
    QCOMPARE(a, added);
    QStringList r = list;
    RemoveDitchKinds(r);
    QCOMPARE(r, removed);
}

void TestPipeCatalogue::findRiser_data()
{
    QTest::addColumn<QString>("pipeType");
    QTest::addColumn<double>("flow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("capacity");

    // The rows show that FindRiser returns the first row of the type whose capacity is at least
    // the flow, with the flow compared at two decimals: 4.504 meets 4.5, but 4.505 passes it and
    // takes the 110 row. Zero or negative flow gets the smallest row; a flow above the largest, or
    // NaN, finds nothing.
    const QString plastic = QStringLiteral("塑料管");
    QTest::newRow("smallest") << plastic << 4.0 << "dn75×2.3" << 4.5;
    QTest::newRow("exactly equal") << plastic << 4.5 << "dn75×2.3" << 4.5;
    QTest::newRow("rounds down to an equal") << plastic << 4.504 << "dn75×2.3" << 4.5;
    QTest::newRow("rounds up past") << plastic << 4.505 << "dn110×3.2" << 12.34;
    QTest::newRow("12.341 compares as 12.34") << plastic << 12.341 << "dn110×3.2" << 12.34;
    QTest::newRow("12.345 compares as 12.35") << plastic << 12.345 << "dn125×3.7" << 12.35;
    QTest::newRow("largest exactly") << plastic << 34.7 << "dn160×4.7" << 34.7;
    QTest::newRow("above the largest") << plastic << 34.71 << "" << 0.0;
    QTest::newRow("zero flow") << plastic << 0.0 << "dn75×2.3" << 4.5;
    QTest::newRow("negative flow") << plastic << -3.0 << "dn75×2.3" << 4.5;
    QTest::newRow("other type") << QStringLiteral("铸铁管") << 10.0 << "DN150" << 27.8;
    QTest::newRow("type without rows") << QStringLiteral("钢管") << 1.0 << "" << 0.0;
    QTest::newRow("nan flow") << plastic << std::numeric_limits<double>::quiet_NaN() << "" << 0.0;
}

void TestPipeCatalogue::findRiser()
{
    QFETCH(QString, pipeType);
    QFETCH(double, flow);
    QFETCH(QString, text);
    QFETCH(double, capacity);
    const Riser riser = FindRiser(m_db, pipeType, flow);
    QCOMPARE(riser.text, text);
    QCOMPARE(riser.capacityLs, capacity);
    // found is true exactly when a riser text was produced.
    QCOMPARE(riser.found, !text.isEmpty());
}

void TestPipeCatalogue::saveNewMaterial()
{
    // The save writes a new section with the six keys in a fixed order, CRLF line ends and GBK
    // bytes.
    SavePipeMaterial(userFile(), QStringLiteral("新管"), {"110", "160", "200"}, {"103.6", "150.6", "188.2"},
                     QStringLiteral("dn"), QStringLiteral("0.0090"), QStringLiteral("塑料管"));
    QCOMPARE(readBytes(userFile()), gbk(QStringLiteral("[新管]\r\nDiamter=110|160|200\r\nInnerDiamter=103.6|150.6|188.2\r\n"
                                                       "Prefix=dn\r\nCrudeRadio=0.0090\r\nPipeType=塑料管\r\n")));
    const PipeMaterial m = LoadPipeMaterial(m_db, userFile(), QStringLiteral("新管"));
    QCOMPARE(m.nominal, QStringList({"110", "160", "200"}));
    QCOMPARE(m.inner, QStringList({"103.6", "150.6", "188.2"}));
    QCOMPARE(m.roughness, 0.009);
    QCOMPARE(m.roughnessText, QStringLiteral("0.0090"));
    // The saved section then shows up in the list after the catalogue names.
    QCOMPARE(FillPipeList(m_db, userFile()), catalogueNames + QStringList{QStringLiteral("新管")});
}

void TestPipeCatalogue::saveOverrideKeepsCatalogueAndOtherSections()
{
    // The file holds a comment line and another section before the one being replaced; the save
    // must keep both byte for byte.
    const QString before = QStringLiteral("; 自定义管道\r\n[新管]\r\nPrefix=x\r\n\r\n[塑料管]\r\nDiamter=1\r\nPrefix=old\r\n");
    writeUserFile(before);
    SavePipeMaterial(userFile(), QStringLiteral("塑料管"), {"110", "", "200"}, {"103.6", "150", ""},
                     QStringLiteral("dn"), QStringLiteral("0.009"), QStringLiteral("塑料管"));
    // Keys already in the section (Diamter, Prefix) are rewritten where they stand, and the
    // missing ones are appended at the end of the section in the order InnerDiamter, CrudeRadio,
    // PipeType.
    QCOMPARE(readBytes(userFile()),
             gbk(QStringLiteral("; 自定义管道\r\n[新管]\r\nPrefix=x\r\n\r\n[塑料管]\r\nDiamter=110||200\r\nPrefix=dn\r\n"
                                "InnerDiamter=103.6|150|\r\nCrudeRadio=0.009\r\nPipeType=塑料管\r\n")));
    const PipeMaterial m = LoadPipeMaterial(m_db, userFile(), QStringLiteral("塑料管"));
    QCOMPARE(m.nominal, QStringList({"110", "", "200"}));
    QCOMPARE(m.inner, QStringList({"103.6", "150", ""}));
    QVERIFY(!SelectDiameter(m, false, 0.001, 1.0, 3).success); // the empty entry makes it fail
    // The catalogue row stays as it was.
    m_db.open(QStringLiteral("SELECT * FROM pipe WHERE PipeName=?"), {QStringLiteral("塑料管")});
    QCOMPARE(m_db.text(QStringLiteral("Diamter")), QStringLiteral("110|160|200|315|400"));
}

void TestPipeCatalogue::saveFailureNamesFile()
{
    // The folder missing does not exist, so the file cannot be created there.
    const QString path = m_dir->filePath(QStringLiteral("missing/") + UserPipesFileName());
    try {
        SavePipeMaterial(path, QStringLiteral("新管"), {"110"}, {"103"}, QStringLiteral("dn"), QStringLiteral("0.01"),
                         QStringLiteral("塑料管"));
        QFAIL("the save did not fail");
    } catch (const StormError &e) {
        // The error message must contain the path in native separators.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    // A failed save leaves no partial file behind.
    QVERIFY(!QFile::exists(path));
}

void TestPipeCatalogue::sourcesReadThroughTheRule()
{
    // fresh reads the catalogue and the user file on each call; the cached source wraps another
    // source and, as the second half shows, keeps the material it read first.
    const PipeMaterialSource fresh = CatalogueMaterialSource(m_db, userFile());
    const PipeMaterialSource cached = CachedMaterialSource(CatalogueMaterialSource(m_db, userFile()));
    // The flow is what CircularSection gives for 314, the catalogue's inner value for nominal 300,
    // at roughness 0.013, so nominal 300 just carries it.
    const double flow = CircularSection(314, 1.0, 3, 0.013).flow;
    QCOMPARE(SelectDiameter(fresh, QStringLiteral("铸铁管"), true, flow, 1.0, 3).nominal, 300.0);
    QCOMPARE(SelectDiameter(cached, QStringLiteral("铸铁管"), true, flow, 1.0, 3).nominal, 300.0);

    // A save takes effect at the next calculation, except through a cache made before it.
    SavePipeMaterial(userFile(), QStringLiteral("铸铁管"), {"300", "400"}, {"300", "400"}, QStringLiteral("DN"),
                     QStringLiteral("0.013"), QStringLiteral("铸铁管"));
    // After the save, 300 has an inner value of only 300, too small for the flow, so 400 is
    // chosen; the cache still answers with the old series.
    QCOMPARE(SelectDiameter(fresh, QStringLiteral("铸铁管"), true, flow, 1.0, 3).nominal, 400.0);
    QCOMPARE(SelectDiameter(cached, QStringLiteral("铸铁管"), true, flow, 1.0, 3).nominal, 300.0);
}

// The catalogue built into the program: every material carries its true class, and the
// class decides the velocity limit of the slope search (concrete is non-metallic: 5 m/s).
void TestPipeCatalogue::shippedPipeClasses_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("pipeType");
    QTest::addColumn<double>("velocityLimit");
    QTest::newRow("reinforced concrete") << QStringLiteral(u"钢筋混凝土管") << QStringLiteral(u"混凝土管") << 5.0;
    QTest::newRow("concrete") << QStringLiteral(u"混凝土管") << QStringLiteral(u"混凝土管") << 5.0;
    QTest::newRow("PVC-U") << QStringLiteral(u"PVC-U排水管") << QStringLiteral(u"塑料管") << 5.0;
    QTest::newRow("HDPE") << QStringLiteral(u"HDPE双壁波纹管") << QStringLiteral(u"塑料管") << 5.0;
    QTest::newRow("ductile iron") << QStringLiteral(u"球墨铸铁管") << QStringLiteral(u"铸铁管") << 10.0;
    QTest::newRow("steel") << QStringLiteral(u"钢管") << QStringLiteral(u"钢管") << 10.0;
}

void TestPipeCatalogue::shippedPipeClasses()
{
    QFETCH(QString, material);
    QFETCH(QString, pipeType);
    QFETCH(double, velocityLimit);
    // The catalogue built into the program is written to a file and opened into a local
    // connection, separate from the fixture.
    const QString file = Catalogue::writeCatalogueFile();
    CatalogueDb db;
    QVERIFY(Catalogue::openCatalogue(db, file).result == Catalogue::OpenResult::Opened);
    const PipeMaterial m = LoadPipeMaterial(db, userFile(), material);
    // The catalogue is closed before the checks, so a failed check cannot leave it open.
    QVERIFY(Catalogue::closeCatalogue(db, file));
    QVERIFY2(!m.nominal.isEmpty(), qPrintable(material));
    QCOMPARE(m.pipeType, pipeType);
    // The velocity limit depends only on the class, and the rows expect 5.0 for concrete and
    // plastic and 10.0 for iron and steel.
    QCOMPARE(VelocityLimit(m.pipeType), velocityLimit);
}

QTEST_GUILESS_MAIN(TestPipeCatalogue)
#include "tst_pipecatalogue.moc"
