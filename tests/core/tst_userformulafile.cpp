#include "catalogue/UserFormulaFile.h"
#include "common/StormError.h"

#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

Q_DECLARE_METATYPE(UserLineKind)
Q_DECLARE_METATYPE(TextFile::Encoding)

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString fixture(const QString &name)
{
    return TestPaths::testData(QStringLiteral("userformulas/") + name);
}

TFormulaObject parameters(int type, const QString &a1, const QString &c, const QString &a1c, const QString &b,
                          const QString &n)
{
    TFormulaObject formula;
    formula.Formula_Type = type;
    formula.a1 = a1;
    formula.c = c;
    formula.a1c = a1c;
    formula.b = b;
    formula.n = n;
    return formula;
}

// Catalogue records of a city as loaded from the database, by id; a1 is "cat" + id.
CityFormulaRecords catalogueRecords(const QStringList &ids)
{
    CityFormulaRecords records;
    for (const QString &id : ids) {
        TFormulaObject formula;
        formula.id = id;
        formula.a1 = QStringLiteral("cat") + id;
        formula.Formula_Type = 4369;
        formula.A_title = QStringLiteral("总公式");
        formula.A_Area = QStringLiteral("市区");
        formula.A_source = QStringLiteral("规划");
        formula.A_condition = QStringLiteral("P=2");
        records.append({id, formula});
    }
    return records;
}

// "id:title:a1" of each record, in list order.
QStringList describe(const CityFormulaRecords &records)
{
    QStringList out;
    for (const auto &[id, formula] : records)
        out.append(id + ':' + formula.A_title + ':' + formula.a1);
    return out;
}

QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const StormError &error) {
        return error.message();
    }
    return {};
}

const QString line50001 = QStringLiteral("50001|江苏省|南京市|4369|2000|0.5||10|0.7");
const QString line50003 = QStringLiteral("50003|浙江省|宁波市|4625|1500||600|8|0.65");

} // namespace

class TestUserFormulaFile : public QObject {
    Q_OBJECT
private slots:
    void tableFieldsAfterTheNine();
    void modifyKeepsWhatTheTableBrought();
    void judgeLine_data();
    void judgeLine();
    void lineFields_data();
    void lineFields();
    void formulaFromLine();
    void formulaLineErrors_data();
    void formulaLineErrors();
    void missingFileIsEmpty();
    void fixtureRoundTrip_data();
    void fixtureRoundTrip();
    void fixtureContents();
    void utf16LeFixture();
    void onlyCommentsAndEmptyLines();
    void applyToCity_data();
    void applyToCity();
    void hiddenLineDefinitions_data();
    void hiddenLineDefinitions();
    void applyErrors_data();
    void applyErrors();
    void nextUserId_data();
    void nextUserId();
    void addFillsGaps();
    void addTrimsFields();
    void addRejects_data();
    void addRejects();
    void modify_data();
    void modify();
    void modifyErrors_data();
    void modifyErrors();
    void deleteFormula_data();
    void deleteFormula();
    void deleteErrors_data();
    void deleteErrors();
    void deletingModifiedCatalogueFormulaHidesBoth();
    void utf8FileStaysUtf8();
    void newFileIsGbkWithCrLf();
    void writeFailureKeepsFileAndLines_data();
    void writeFailureKeepsFileAndLines();
    void namesAreJustNames_data();
    void namesAreJustNames();
    void bytesThatAreNoGbkStay_data();
    void bytesThatAreNoGbkStay();
    void unwritableLineIsNamed_data();
    void unwritableLineIsNamed();
};

void TestUserFormulaFile::judgeLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<UserLineKind>("kind");
    QTest::newRow("empty") << "" << UserLineKind::Empty;
    QTest::newRow("blanks") << "  \t " << UserLineKind::Empty;
    QTest::newRow("comment") << "// 说明" << UserLineKind::Comment;
    QTest::newRow("indented comment") << "   //50001|a|b" << UserLineKind::Comment;
    QTest::newRow("one slash is no comment") << "/ 50001" << UserLineKind::Formula;
    QTest::newRow("hidden") << "0|1203|1207" << UserLineKind::Hidden;
    QTest::newRow("hidden with blanks") << "  0 | 1203" << UserLineKind::Hidden;
    QTest::newRow("hidden without ids") << "0" << UserLineKind::Hidden;
    QTest::newRow("00 is not the text 0") << "00|1203" << UserLineKind::Formula;
    QTest::newRow("leading zero id") << "0123|江苏省|南京市" << UserLineKind::Formula;
    QTest::newRow("formula") << line50001 << UserLineKind::Formula;
    QTest::newRow("anything else") << "abc" << UserLineKind::Formula;
}

void TestUserFormulaFile::judgeLine()
{
    QFETCH(QString, line);
    QFETCH(UserLineKind, kind);
    QCOMPARE(judgeUserLine(line), kind);
}

void TestUserFormulaFile::lineFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("blanks belong to fields") << "a| b |c" << QStringList{"a", " b ", "c"};
    QTest::newRow("line is trimmed first") << "  0| 12|13  " << QStringList{"0", " 12", "13"};
    QTest::newRow("empty fields") << "a||b|" << QStringList{"a", "", "b", ""};
    QTest::newRow("no separator") << "abc" << QStringList{"abc"};
    QTest::newRow("quotes are no quoting") << "\"a|b\"|c" << QStringList{"\"a", "b\"", "c"};
}

void TestUserFormulaFile::lineFields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(userLineFields(line), fields);
}

void TestUserFormulaFile::formulaFromLine()
{
    const TFormulaObject f =
        formulaFromUserLine(QStringLiteral(" 50004 | 江苏省 | 苏州市 | 4386 | 12.5 | 0.8 |  | 9 | 0.72 |extra"), 4);
    QCOMPARE(f.id, QStringLiteral("50004"));
    QCOMPARE(f.Formula_Type, 4386);
    QCOMPARE(f.a1, QStringLiteral("12.5"));
    QCOMPARE(f.c, QStringLiteral("0.8"));
    QCOMPARE(f.a1c, QString());
    QCOMPARE(f.b, QStringLiteral("9"));
    QCOMPARE(f.n, QStringLiteral("0.72"));
    QCOMPARE(f.A_title, QStringLiteral("自定义"));
    QVERIFY(f.A_Area.isEmpty() && f.A_source.isEmpty() && f.A_condition.isEmpty());
}

void TestUserFormulaFile::formulaLineErrors_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    QTest::newRow("eight fields") << "50001|江苏省|南京市|4369|2000|0.5||10" << QStringLiteral("9 个");
    QTest::newRow("type is text") << "50001|江苏省|南京市|q17|2000|0.5||10|0.7" << QStringLiteral("q17");
    QTest::newRow("type is empty") << "50001|江苏省|南京市| |2000|0.5||10|0.7" << QStringLiteral("类型");
    QTest::newRow("type is a fraction") << "50001|江苏省|南京市|4369.5|2000|0.5||10|0.7" << QStringLiteral("4369.5");
}

void TestUserFormulaFile::formulaLineErrors()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    const QString message = messageOf([&] { formulaFromUserLine(line, 7); });
    QVERIFY2(message.contains(QStringLiteral("第7行")), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.endsWith(line), qPrintable(message));
}

void TestUserFormulaFile::missingFileIsEmpty()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.txt");

    UserFormulaLines lines({line50001}, TextFile::Encoding::Utf8Bom);
    // Opening the catalogue leaves the lines alone when the file is gone...
    QVERIFY(!lines.loadIfExists(missing));
    QCOMPARE(lines.lines(), QStringList{line50001});
    // ...while load() reads a missing file as an empty one.
    lines.load(missing);
    QVERIFY(lines.lines().isEmpty());
    QCOMPARE(lines.encoding(), TextFile::Encoding::Gbk);
    QVERIFY(lines.provincesOfUserFile().isEmpty());
    QVERIFY(lines.hiddenIdsForCityFormulas().isEmpty());
    QVERIFY(lines.hiddenIdsForCityList().isEmpty());
}

void TestUserFormulaFile::fixtureRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<TextFile::Encoding>("encoding");
    QTest::newRow("gbk crlf") << "gbk_crlf.txt" << TextFile::Encoding::Gbk;
    QTest::newRow("utf8 with mark") << "utf8_bom.txt" << TextFile::Encoding::Utf8Bom;
}

void TestUserFormulaFile::fixtureRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(TextFile::Encoding, encoding);
    UserFormulaLines lines;
    lines.load(fixture(name));
    QCOMPARE(lines.encoding(), encoding);

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    lines.save(copy);
    QCOMPARE(readBytes(copy).toHex(), readBytes(fixture(name)).toHex());
}

void TestUserFormulaFile::fixtureContents()
{
    UserFormulaLines lines;
    lines.load(fixture("gbk_crlf.txt"));
    QCOMPARE(lines.lines().size(), 10);
    QCOMPARE(lines.provincesOfUserFile(), (QStringList{QStringLiteral("江苏省"), QStringLiteral("浙江省")}));
    QCOMPARE(lines.citiesOfProvince(QStringLiteral("江苏省")),
             (QStringList{QStringLiteral("南京市"), QStringLiteral("苏州市")}));
    QCOMPARE(lines.citiesOfProvince(QStringLiteral("浙江省")), QStringList{QStringLiteral("宁波市")});
    QVERIFY(lines.citiesOfProvince(QStringLiteral("广东省")).isEmpty());
    QCOMPARE(lines.hiddenIdsForCityList(), (QStringList{"1203", "1207"}));
    QCOMPARE(lines.hiddenIdsForCityFormulas(), (QStringList{"1203", "1207"}));
    QCOMPARE(lines.hiddenFormulaLineIndex(), 4);

    CityFormulaRecords nanjing = catalogueRecords({"1201", "1202", "1203"});
    lines.applyToCityFormulas(QStringLiteral("江苏省"), QStringLiteral("南京市"), nanjing);
    QCOMPARE(describe(nanjing), (QStringList{QStringLiteral("1202:总公式:cat1202"), QStringLiteral("50001:自定义:2000"),
                                             QStringLiteral("1201:自定义:2100")}));
}

void TestUserFormulaFile::utf16LeFixture()
{
    UserFormulaLines lines;
    lines.load(fixture("utf16le_bom.txt"));
    QCOMPARE(lines.encoding(), TextFile::Encoding::Utf16LeBom);
    QCOMPARE(lines.provincesOfUserFile(), QStringList{QStringLiteral("四川省")});
    CityFormulaRecords records;
    lines.applyToCityFormulas(QStringLiteral("四川省"), QStringLiteral("成都市"), records);
    QCOMPARE(describe(records), QStringList{QStringLiteral("50006:自定义:2500")});
}

void TestUserFormulaFile::onlyCommentsAndEmptyLines()
{
    const UserFormulaLines lines({"// 说明", "", "   ", "  // 0|1201", "//50001|江苏省|南京市|4369|1|1||1|1"});
    QVERIFY(lines.provincesOfUserFile().isEmpty());
    QVERIFY(lines.citiesOfProvince(QStringLiteral("江苏省")).isEmpty());
    QVERIFY(lines.hiddenIdsForCityList().isEmpty());
    QVERIFY(lines.hiddenIdsForCityFormulas().isEmpty());
    QCOMPARE(lines.hiddenFormulaLineIndex(), -1);
    CityFormulaRecords records = catalogueRecords({"1201", "1202"});
    lines.applyToCityFormulas(QStringLiteral("江苏省"), QStringLiteral("南京市"), records);
    QCOMPARE(describe(records), describe(catalogueRecords({"1201", "1202"})));
    QCOMPARE(lines.nextUserId(), 50001);
}

void TestUserFormulaFile::applyToCity_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("catalogue");
    QTest::addColumn<QStringList>("expected");

    const QStringList cat{"1201", "1202"};
    QTest::newRow("no user lines") << QStringList() << cat << QStringList{"1201:总公式:cat1201", "1202:总公式:cat1202"};
    QTest::newRow("user formula appended")
        << QStringList{"50001|P|C|4369|7|0.5||10|0.7"} << cat
        << QStringList{"1201:总公式:cat1201", "1202:总公式:cat1202", "50001:自定义:7"};
    QTest::newRow("same id twice: only the later")
        << QStringList{"50001|P|C|4369|1|0.5||10|0.7", "50002|P|C|4369|5|0.5||10|0.7", "50001|P|C|4369|2|0.5||10|0.7"}
        << QStringList() << QStringList{"50002:自定义:5", "50001:自定义:2"};
    QTest::newRow("catalogue id: once, user parameters, at the end")
        << QStringList{"1201|P|C|4369|9|0.5||10|0.7"} << cat
        << QStringList{"1202:总公式:cat1202", "1201:自定义:9"};
    QTest::newRow("other city and province ignored")
        << QStringList{"50001|P|D|4369|1|0.5||10|0.7", "50002|Q|C|4369|2|0.5||10|0.7", "50003|P"} << cat
        << QStringList{"1201:总公式:cat1201", "1202:总公式:cat1202"};
    QTest::newRow("fields trimmed for matching")
        << QStringList{"  50001 | P |  C |4369| 7 |0.5||10|0.7  "} << QStringList() << QStringList{"50001:自定义:7"};
    QTest::newRow("names compared exactly") << QStringList{"50001|p|C|4369|7|0.5||10|0.7"} << QStringList()
                                            << QStringList();
    QTest::newRow("hidden catalogue formula") << QStringList{"0|1202"} << cat << QStringList{"1201:总公式:cat1201"};
    QTest::newRow("hidden fields compared untrimmed")
        << QStringList{"0| 1202|1201"} << cat << QStringList{"1202:总公式:cat1202"};
    QTest::newRow("hidden id also hides the user line")
        << QStringList{"1201|P|C|4369|9|0.5||10|0.7", "0|1201"} << cat << QStringList{"1202:总公式:cat1202"};
    QTest::newRow("only the first hidden line counts")
        << QStringList{"0|1201", "0|1202"} << cat << QStringList{"1202:总公式:cat1202"};
    QTest::newRow("a commented hidden line does not count")
        << QStringList{"// 0|1201", "", "0|1202"} << cat << QStringList{"1201:总公式:cat1201"};
    QTest::newRow("hidden line after the formulas")
        << QStringList{"50001|P|C|4369|7|0.5||10|0.7", "0|50001"} << cat
        << QStringList{"1201:总公式:cat1201", "1202:总公式:cat1202"};
}

void TestUserFormulaFile::applyToCity()
{
    QFETCH(QStringList, file);
    QFETCH(QStringList, catalogue);
    QFETCH(QStringList, expected);
    const UserFormulaLines lines(file);
    CityFormulaRecords records = catalogueRecords(catalogue);
    lines.applyToCityFormulas("P", "C", records);
    QCOMPARE(describe(records), expected);
    for (const auto &[id, formula] : records) {
        QCOMPARE(formula.id, id);
        if (formula.A_title == QStringLiteral("自定义"))
            QVERIFY(formula.A_Area.isEmpty() && formula.A_source.isEmpty() && formula.A_condition.isEmpty());
    }
}

void TestUserFormulaFile::hiddenLineDefinitions_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("forCityList");
    QTest::addColumn<QStringList>("forCityFormulas");
    QTest::newRow("same line, blanks matter only for the formulas")
        << QStringList{"0| 1202|1201"} << QStringList{"1202", "1201"} << QStringList{" 1202", "1201"};
    // The city list takes the first line that starts with "0", even a formula line.
    QTest::newRow("formula line starting with 0")
        << QStringList{"50001|P|C|4369|1|1||1|1", "01|P|X|4369|7|0.5||10|0.7", "0|1201"}
        << QStringList{"P", "X", "4369", "7", "0.5", "10", "0.7"} << QStringList{"1201"};
    QTest::newRow("00 line") << QStringList{"00|1203", "0|1201"} << QStringList{"1203"} << QStringList{"1201"};
    QTest::newRow("blank first field") << QStringList{" 0 |1201"} << QStringList{"1201"} << QStringList{"1201"};
    QTest::newRow("none") << QStringList{"50001|P|C|4369|1|1||1|1"} << QStringList() << QStringList();
}

void TestUserFormulaFile::hiddenLineDefinitions()
{
    QFETCH(QStringList, file);
    QFETCH(QStringList, forCityList);
    QFETCH(QStringList, forCityFormulas);
    const UserFormulaLines lines(file);
    QCOMPARE(lines.hiddenIdsForCityList(), forCityList);
    QCOMPARE(lines.hiddenIdsForCityFormulas(), forCityFormulas);
}

void TestUserFormulaFile::applyErrors_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("errorPart");
    const QStringList bad{"// 注释", "50001|P|C|4369|1|1||1|1", "50002|P|C|4369|2|1||1", "50003|P|D|q|3|1||1|1"};
    QTest::newRow("too few fields") << bad << "C" << QStringLiteral("第3行");
    QTest::newRow("type not an integer") << bad << "D" << QStringLiteral("第4行");
    QTest::newRow("another city loads") << bad << "E" << QString();
}

void TestUserFormulaFile::applyErrors()
{
    QFETCH(QStringList, file);
    QFETCH(QString, city);
    QFETCH(QString, errorPart);
    const UserFormulaLines lines(file);
    CityFormulaRecords records = catalogueRecords({"1201"});
    const QString message = messageOf([&] { lines.applyToCityFormulas("P", city, records); });
    if (errorPart.isEmpty()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        return;
    }
    QVERIFY2(message.contains(errorPart), qPrintable(message));
    const int lineIndex = errorPart.mid(1, errorPart.size() - 2).toInt() - 1;
    QVERIFY2(message.contains(file.at(lineIndex)), qPrintable(message));
    QCOMPARE(describe(records), describe(catalogueRecords({"1201"})));
}

void TestUserFormulaFile::nextUserId_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<int>("id");
    QTest::newRow("empty") << QStringList() << 50001;
    QTest::newRow("gap") << QStringList{"50001|a", "50003|b"} << 50002;
    QTest::newRow("no gap") << QStringList{"50002|a", "50001|b"} << 50003;
    QTest::newRow("catalogue ids do not count") << QStringList{"49999|a", "1201|b"} << 50001;
    QTest::newRow("hidden ids do not count") << QStringList{"0|50001|50002"} << 50001;
    QTest::newRow("comments do not count") << QStringList{"// 50001|a", "", "50002|b"} << 50001;
    QTest::newRow("integer value counts") << QStringList{" 050001 |a"} << 50002;
    QTest::newRow("ids far above") << QStringList{"60000|a"} << 50001;
}

void TestUserFormulaFile::nextUserId()
{
    QFETCH(QStringList, file);
    QFETCH(int, id);
    QCOMPARE(UserFormulaLines(file).nextUserId(), id);
}

void TestUserFormulaFile::addFillsGaps()
{
    UserFormulaLines lines({"// 我的公式", line50001, "", line50003});
    const TFormulaObject f = parameters(4369, "2000", "0.5", "", "10", "0.7");
    QCOMPARE(lines.addFormula(QStringLiteral("江苏省"), QStringLiteral("无锡市"), f), 50002);
    QCOMPARE(lines.addFormula(QStringLiteral("江苏省"), QStringLiteral("无锡市"), f), 50004);
    QCOMPARE(lines.lines(), (QStringList{"// 我的公式", line50001, "", line50003,
                                         QStringLiteral("50002|江苏省|无锡市|4369|2000|0.5||10|0.7"),
                                         QStringLiteral("50004|江苏省|无锡市|4369|2000|0.5||10|0.7")}));
}

void TestUserFormulaFile::addTrimsFields()
{
    UserFormulaLines lines;
    const TFormulaObject f = parameters(4625, " 1500 ", "", " 600\t", " 8", "0.65 ");
    QCOMPARE(lines.addFormula(QStringLiteral(" 浙江省 "), QStringLiteral("宁波市  "), f), 50001);
    QCOMPARE(lines.lines(), QStringList{QStringLiteral("50001|浙江省|宁波市|4625|1500||600|8|0.65")});
}

void TestUserFormulaFile::addRejects_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("a1");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("first field not an integer")
        << QStringList{line50001, "abc|P|C|4369|1|1||1|1"} << "1" << QStringLiteral("第2行");
    QTest::newRow("empty first field") << QStringList{"|P|C|4369|1|1||1|1"} << "1" << QStringLiteral("第1行");
    QTest::newRow("field with a bar") << QStringList{line50001} << "1|2" << QStringLiteral("1|2");
    QTest::newRow("field with a line break") << QStringList{line50001} << "1\n2" << QStringLiteral("换行");
}

void TestUserFormulaFile::addRejects()
{
    QFETCH(QStringList, file);
    QFETCH(QString, a1);
    QFETCH(QString, errorPart);
    UserFormulaLines lines(file);
    const QString message =
        messageOf([&] { lines.addFormula("P", "C", parameters(4369, a1, "0.5", "", "10", "0.7")); });
    QVERIFY2(message.contains(errorPart), qPrintable(message));
    QCOMPARE(lines.lines(), file);
}

void TestUserFormulaFile::modify_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("expected");
    const QString newLine = QStringLiteral("%1|江苏省|南京市|4370|2200|0.6||11|0.8");
    QTest::newRow("user formula keeps its id and moves to the end")
        << QStringList{"// c", line50001, "", line50003} << "50001"
        << QStringList{"// c", "", line50003, newLine.arg(50001)};
    QTest::newRow("catalogue formula gets a line with its id")
        << QStringList{line50001} << "1201" << QStringList{line50001, newLine.arg(1201)};
    QTest::newRow("every line of the id goes, comments stay")
        << QStringList{"1201|a|b|17|1|1||1|1", "// 1201|old", "1201|c|d|17|1|1||1|1"} << "1201"
        << QStringList{"// 1201|old", newLine.arg(1201)};
    QTest::newRow("integer comparison") << QStringList{" 01201 |a|b|17|1|1||1|1"} << "1201"
                                        << QStringList{newLine.arg(1201)};
    QTest::newRow("id read as an integer") << QStringList{line50001} << " 50001 " << QStringList{newLine.arg(50001)};
    QTest::newRow("hidden line stays") << QStringList{"0|1201", "1201|a|b|17|1|1||1|1"} << "1201"
                                       << QStringList{"0|1201", newLine.arg(1201)};
}

void TestUserFormulaFile::modify()
{
    QFETCH(QStringList, file);
    QFETCH(QString, id);
    QFETCH(QStringList, expected);
    UserFormulaLines lines(file);
    lines.modifyFormula(id, QStringLiteral("江苏省"), QStringLiteral("南京市"),
                        parameters(4370, "2200", "0.6", "", "11", "0.8"));
    QCOMPARE(lines.lines(), expected);
}

void TestUserFormulaFile::modifyErrors_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("id");
    QTest::newRow("empty id (interpolated formula)") << QStringList{line50001} << "";
    QTest::newRow("id not an integer") << QStringList{line50001} << "5000x";
    QTest::newRow("first field not an integer") << QStringList{line50001, "x1|P|C|17|1|1||1|1"} << "50001";
}

void TestUserFormulaFile::modifyErrors()
{
    QFETCH(QStringList, file);
    QFETCH(QString, id);
    UserFormulaLines lines(file);
    QVERIFY_THROWS_EXCEPTION(StormError,
                             lines.modifyFormula(id, "P", "C", parameters(17, "1", "1", "", "1", "1")));
    QCOMPARE(lines.lines(), file);
}

void TestUserFormulaFile::deleteFormula_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("removed");
    QTest::newRow("user formula: hidden line unchanged")
        << QStringList{"// c", line50001, "0|1203", line50003} << "50001" << QStringList{"// c", "0|1203", line50003}
        << true;
    QTest::newRow("catalogue formula, no hidden line") << QStringList{"// c", line50001} << "1201"
                                                       << QStringList{"// c", line50001, "0|1201"} << false;
    QTest::newRow("catalogue formula, hidden line gets the id")
        << QStringList{"0|1203", line50001} << "1201" << QStringList{"0|1203|1201", line50001} << false;
    QTest::newRow("hidden line with blanks") << QStringList{"  0|1203  "} << "1201" << QStringList{"0|1203|1201"}
                                             << false;
    QTest::newRow("modified catalogue formula: line goes, id hidden")
        << QStringList{"1201|P|C|17|1|1||1|1"} << "1201" << QStringList{"0|1201"} << true;
    QTest::newRow("only the first line of the id")
        << QStringList{"50001|a|b|17|1|1||1|1", "50001|c|d|17|1|1||1|1"} << "50001"
        << QStringList{"50001|c|d|17|1|1||1|1"} << true;
    QTest::newRow("text comparison of the first field")
        << QStringList{"050001|a|b|17|1|1||1|1"} << "50001" << QStringList{"050001|a|b|17|1|1||1|1"} << false;
    QTest::newRow("blanks around the first field") << QStringList{" 50001 |a|b|17|1|1||1|1"} << "50001"
                                                   << QStringList() << true;
    QTest::newRow("comments are skipped") << QStringList{"//1201|x", "1201|P|C|17|1|1||1|1"} << "1201"
                                          << QStringList{"//1201|x", "0|1201"} << true;
    QTest::newRow("first field read from the id's integer")
        << QStringList{"1201|P|C|17|1|1||1|1"} << "01201" << QStringList{"0|1201"} << true;
    QTest::newRow("id 50000 is a user id") << QStringList{"50000|P|C|17|1|1||1|1"} << "50000" << QStringList()
                                           << true;
}

void TestUserFormulaFile::deleteFormula()
{
    QFETCH(QStringList, file);
    QFETCH(QString, id);
    QFETCH(QStringList, expected);
    QFETCH(bool, removed);
    UserFormulaLines lines(file);
    QCOMPARE(lines.deleteFormula(id), removed);
    QCOMPARE(lines.lines(), expected);
}

void TestUserFormulaFile::deleteErrors_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty id") << "";
    QTest::newRow("blank id") << "  ";
    QTest::newRow("text id") << "abc";
}

void TestUserFormulaFile::deleteErrors()
{
    QFETCH(QString, id);
    const QStringList file{line50001, "0|1203"};
    UserFormulaLines lines(file);
    QVERIFY_THROWS_EXCEPTION(StormError, lines.deleteFormula(id));
    QCOMPARE(lines.lines(), file);
}

void TestUserFormulaFile::deletingModifiedCatalogueFormulaHidesBoth()
{
    UserFormulaLines lines({"// 用户公式"});
    const QStringList catalogue{"1201", "1202"};
    lines.modifyFormula("1201", "P", "C", parameters(4369, "9", "0.5", "", "10", "0.7"));

    CityFormulaRecords records = catalogueRecords(catalogue);
    lines.applyToCityFormulas("P", "C", records);
    QCOMPARE(describe(records), (QStringList{"1202:总公式:cat1202", "1201:自定义:9"}));

    QVERIFY(lines.deleteFormula("1201"));
    QCOMPARE(lines.lines(), (QStringList{"// 用户公式", "0|1201"}));
    records = catalogueRecords(catalogue);
    lines.applyToCityFormulas("P", "C", records);
    QCOMPARE(describe(records), QStringList{"1202:总公式:cat1202"});
}

void TestUserFormulaFile::utf8FileStaysUtf8()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    QVERIFY(QFile::copy(fixture("utf8_bom.txt"), path));

    UserFormulaLines lines;
    lines.load(path);
    const QStringList before = lines.lines();
    QCOMPARE(lines.addFormula(QStringLiteral("广东省"), QStringLiteral("珠海市"),
                              parameters(4369, "2800", "0.5", "", "11", "0.7")),
             50001);
    lines.save(path);

    const QByteArray bytes = readBytes(path);
    const QByteArray original = readBytes(fixture("utf8_bom.txt"));
    QVERIFY(bytes.startsWith(QByteArray::fromHex("efbbbf")));
    // The old lines are untouched, byte for byte; the new one follows in UTF-8.
    QVERIFY(bytes.startsWith(original));
    QCOMPARE(bytes.mid(original.size()), QStringLiteral("50001|广东省|珠海市|4369|2800|0.5||11|0.7\r\n").toUtf8());

    UserFormulaLines again;
    again.load(path);
    QCOMPARE(again.encoding(), TextFile::Encoding::Utf8Bom);
    QCOMPARE(again.lines(), before + QStringList{QStringLiteral("50001|广东省|珠海市|4369|2800|0.5||11|0.7")});
}

void TestUserFormulaFile::newFileIsGbkWithCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    UserFormulaLines lines;
    lines.load(path);
    lines.addFormula(QStringLiteral("江苏省"), QStringLiteral("南京市"), parameters(4369, "2000", "0.5", "", "10", "0.7"));
    lines.deleteFormula("1201");
    lines.save(path);

    QStringEncoder gbk("GBK");
    const QByteArray expected = gbk.encode(line50001 + QStringLiteral("\r\n0|1201\r\n"));
    QVERIFY(!gbk.hasError());
    QCOMPARE(readBytes(path).toHex(), expected.toHex());
}

void TestUserFormulaFile::writeFailureKeepsFileAndLines_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("target is a folder") << "folder";
    QTest::newRow("parent is a regular file") << "old.txt/自定义暴雨强度公式.txt";
}

void TestUserFormulaFile::writeFailureKeepsFileAndLines()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("folder"));
    QVERIFY(QFile::copy(fixture("gbk_crlf.txt"), dir.filePath("old.txt")));
    QVERIFY(QFile::copy(fixture("utf8_bom.txt"), dir.filePath("folder/inside.txt")));

    UserFormulaLines lines;
    lines.load(dir.filePath("old.txt"));
    lines.deleteFormula("50001");
    const QStringList changed = lines.lines();

    const QString path = dir.filePath(target);
    const QString message = messageOf([&] { lines.save(path); });
    QVERIFY2(message.startsWith(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(path)), qPrintable(message));

    QCOMPARE(readBytes(dir.filePath("old.txt")), readBytes(fixture("gbk_crlf.txt")));
    QCOMPARE(readBytes(dir.filePath("folder/inside.txt")), readBytes(fixture("utf8_bom.txt")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"folder", "old.txt"}));
    QCOMPARE(QDir(dir.filePath("folder")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"inside.txt"});

    // The changed lines are still there, so saving again to a good place works.
    QCOMPARE(lines.lines(), changed);
    lines.save(dir.filePath("old.txt"));
    UserFormulaLines reread;
    reread.load(dir.filePath("old.txt"));
    QCOMPARE(reread.lines(), changed);
}

void TestUserFormulaFile::namesAreJustNames_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::newRow("double quotes and sql") << QStringLiteral("北京\"; DROP TABLE storm; --")
                                           << QStringLiteral("\"市\" OR \"1\"=\"1\"");
    QTest::newRow("single quotes") << QStringLiteral("O'Brien省") << QStringLiteral("'); DELETE FROM storm;--");
    QTest::newRow("semicolons and percent") << QStringLiteral("a;b;c") << QStringLiteral("50%_市");
    QTest::newRow("comment marks inside") << QStringLiteral("省//份") << QStringLiteral("-- 市 /*");
}

void TestUserFormulaFile::namesAreJustNames()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));

    UserFormulaLines lines;
    const int id = lines.addFormula(province, city, parameters(4369, "2000", "0.5", "", "10", "0.7"));
    lines.save(path);

    UserFormulaLines reread;
    reread.load(path);
    QCOMPARE(reread.lines(), lines.lines());
    QCOMPARE(reread.provincesOfUserFile(), QStringList{province});
    QCOMPARE(reread.citiesOfProvince(province), QStringList{city});
    CityFormulaRecords records;
    reread.applyToCityFormulas(province, city, records);
    QCOMPARE(describe(records), QStringList{QString::number(id) + QStringLiteral(":自定义:2000")});
}

// A GBK file as another editor left it: a lead byte (81) without its second byte, which is
// no GBK, in a comment, in the city of a formula line and among the ids of the
// hidden-formula line.
const QByteArray badComment("// \x81\r\n");
const QByteArray badCity("50001|P|C\x81 |4369|1|0||1|1\r\n");
const QByteArray plainLine("50002|P|C|4369|2|0||2|2\r\n");
const QByteArray badHidden("0|7\x81 |8\r\n");

void TestUserFormulaFile::bytesThatAreNoGbkStay_data()
{
    QTest::addColumn<int>("action"); // 0 none, 1 add, 2 modify 50002, 3 delete 50002, 4 delete 12, 5 delete 50001
    QTest::addColumn<QByteArray>("expected");
    const QByteArray all = badComment + badCity + plainLine + badHidden;
    QTest::newRow("written unchanged") << 0 << all;
    QTest::newRow("add") << 1 << all + "50003|P|C|4369|3|0||3|3\r\n";
    QTest::newRow("modify") << 2 << badComment + badCity + badHidden + "50002|P|C|4369|3|0||3|3\r\n";
    QTest::newRow("delete a user formula") << 3 << badComment + badCity + badHidden;
    QTest::newRow("delete a catalogue formula into the hidden line")
        << 4 << badComment + badCity + plainLine + QByteArray("0|7\x81 |8|12\r\n");
    QTest::newRow("delete the line with the bad byte") << 5 << badComment + plainLine + badHidden;
}

void TestUserFormulaFile::bytesThatAreNoGbkStay()
{
    QFETCH(int, action);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(badComment + badCity + plainLine + badHidden);
    file.close();

    UserFormulaLines lines;
    lines.load(path);
    QCOMPARE(lines.encoding(), TextFile::Encoding::Gbk);
    // The bad byte spoils its own line only, where it reads as U+FFFD.
    QCOMPARE(lines.lines(), (QStringList{QStringLiteral("// \uFFFD"), QStringLiteral("50001|P|C\uFFFD |4369|1|0||1|1"),
                                         QStringLiteral("50002|P|C|4369|2|0||2|2"), QStringLiteral("0|7\uFFFD |8")}));
    const TFormulaObject formula = parameters(4369, "3", "0", "", "3", "3");
    switch (action) {
    case 1: QCOMPARE(lines.addFormula("P", "C", formula), 50003); break;
    case 2: lines.modifyFormula("50002", "P", "C", formula); break;
    case 3: QVERIFY(lines.deleteFormula("50002")); break;
    case 4: QVERIFY(!lines.deleteFormula("12")); break;
    case 5: QVERIFY(lines.deleteFormula("50001")); break;
    default: break;
    }
    lines.save(path);
    QCOMPARE(readBytes(path).toHex(' '), expected.toHex(' '));

    // What was written reads as the lines in memory.
    UserFormulaLines again;
    again.load(path);
    QCOMPARE(again.lines(), lines.lines());
}

void TestUserFormulaFile::unwritableLineIsNamed_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("action"); // 1 add a formula GBK cannot hold, 2 delete 50001, 3 delete 12
    QTest::addColumn<QString>("line");
    QTest::newRow("a new line GBK cannot hold")
        << badComment + badCity << 1 << QStringLiteral("第3行的文字中有 GBK 编码无法表示的字符：50002|P|C|4369|\U0001F600|0||1|1");
    // Without its first line the file would begin like a UTF-8 mark ("锘" and "咖" are EF BB
    // and BF A7 in GBK), so it goes as UTF-8, which the comment's bad byte cannot be.
    QTest::newRow("a kept line that must change its encoding")
        << QByteArray("50001|P|C|4369|1|0||1|1\r\n\xEF\xBB\xBF\xA7|P|C|4369|1|0||1|1\r\n") + badComment << 2
        << QStringLiteral("第2行的文字中有 GBK 编码无法表示的字符：// \uFFFD");
    // A lead byte at the end of the hidden-formula line would take the "|" of a new id for
    // its second byte.
    QTest::newRow("a new id after a lead byte without its second byte")
        << QByteArray("// \xD7\xA2\xCA\xCD\r\n0|7|8\x81\r\n") << 3
        << QStringLiteral("第2行的文字中有 GBK 编码无法表示的字符：0|7|8\uFFFD|12");
}

void TestUserFormulaFile::unwritableLineIsNamed()
{
    QFETCH(QByteArray, file);
    QFETCH(int, action);
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    UserFormulaLines lines;
    lines.load(path);
    if (action == 1)
        lines.addFormula("P", "C", parameters(4369, QStringLiteral("\U0001F600"), "0", "", "1", "1"));
    else if (action == 2)
        QVERIFY(lines.deleteFormula("50001"));
    else
        QVERIFY(!lines.deleteFormula("12"));
    const QString message = messageOf([&] { lines.save(path); });
    QCOMPARE(message, QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(path), line));
    QCOMPARE(readBytes(path), file);
}

// A formula brought in by a formula table keeps its condition, title, area, source, status
// and its city's automatic choice in the fields after the nine.
void TestUserFormulaFile::tableFieldsAfterTheNine()
{
    const QString line = QStringLiteral("50001|测试省|甲市|4369|2000|0||10|0.7|P=2;T\u2264180|短历时 P=2年公式|甲市城区|某局2022|secondary|2");
    const TFormulaObject f = formulaFromUserLine(line, 1);
    QCOMPARE(f.A_condition, QStringLiteral("P=2|T\u2264180"));
    QCOMPARE(f.A_title, QStringLiteral("短历时 P=2年公式"));
    QCOMPARE(f.A_Area, QStringLiteral("甲市城区"));
    QCOMPARE(f.A_source, QStringLiteral("某局2022"));
    QCOMPARE(f.A_status, FormulaStatus::Secondary);
    QCOMPARE(userLineChoice(line), 2);
    QCOMPARE(userFormulaLine(50001, QStringLiteral("测试省"), QStringLiteral("甲市"), f, 2), line);
    const UserFormulaLines lines(QStringList{QStringLiteral("50002|测试省|甲市|4369|2000|0||10|0.7"), line});
    QCOMPARE(lines.cityChoice(QStringLiteral("测试省"), QStringLiteral("甲市")), 2);
    QCOMPARE(lines.cityChoice(QStringLiteral("测试省"), QStringLiteral("乙市")), -1);

    // Nine fields: the user's own formula, written as nine fields again.
    const TFormulaObject own = formulaFromUserLine(QStringLiteral("50002|测试省|甲市|4369|2000|0||10|0.7"), 1);
    QCOMPARE(own.A_title, QStringLiteral("自定义"));
    QCOMPARE(own.A_status, FormulaStatus::User);
    QVERIFY(own.A_condition.isEmpty());
    QCOMPARE(userFormulaLine(50002, QStringLiteral("测试省"), QStringLiteral("甲市"), own),
             QStringLiteral("50002|测试省|甲市|4369|2000|0||10|0.7"));

    // A control character in any field cannot be stored.
    TFormulaObject bad = own;
    bad.A_source = QStringLiteral("来\x1F源");
    QString message;
    try {
        userFormulaLine(50003, QStringLiteral("测试省"), QStringLiteral("甲市"), bad);
    } catch (const StormError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("出处中不能有控制字符（U+001F）"));
    try {
        userFormulaLine(50003, QStringLiteral("测试省"), QStringLiteral("甲\x1F市"), own);
    } catch (const StormError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("市/地中不能有控制字符（U+001F）"));
}

// The formula dialog edits the nine fields only: a formula that a table brought with its
// condition, title, area, source, status and the city's automatic choice keeps them when its
// parameters are changed (before, it became a plain formula valid at every P and t).
void TestUserFormulaFile::modifyKeepsWhatTheTableBrought()
{
    const QString line = QStringLiteral("50001|测试省|甲市|4369|2000|0||10|0.7|P=2;T\u2264180|短历时 P=2年公式|甲市城区|某局2022|secondary|2");
    UserFormulaLines lines(QStringList{line, QStringLiteral("50002|测试省|乙市|4369|1500|0.5||8|0.65")});
    TFormulaObject changed = formulaFromUserLine(QStringLiteral("1|x|y|4369|2100|0||11|0.71"), 1);
    changed.A_title.clear();
    changed.A_status = FormulaStatus::User;
    lines.modifyFormula(QStringLiteral("50001"), QStringLiteral("测试省"), QStringLiteral("甲市"), changed);
    QCOMPARE(lines.lines().last(),
             QStringLiteral("50001|测试省|甲市|4369|2100|0||11|0.71|P=2;T\u2264180|短历时 P=2年公式|甲市城区|某局2022|secondary|2"));
    // A formula of the user's own stays nine fields.
    lines.modifyFormula(QStringLiteral("50002"), QStringLiteral("测试省"), QStringLiteral("乙市"), changed);
    QCOMPARE(lines.lines().last(), QStringLiteral("50002|测试省|乙市|4369|2100|0||11|0.71"));
}

QTEST_GUILESS_MAIN(TestUserFormulaFile)
#include "tst_userformulafile.moc"
