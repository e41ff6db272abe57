// Adding, modifying and deleting formulas: the dialog's type bits and labels, the record
// the dialog's texts give, the changes written to the user formulas file, and what the
// main window's city lists show afterwards (over a small encrypted fixture catalogue).
#include "calc/StormEngine.h"
#include "editing/FormulaEdit.h"
#include "common/StormError.h"
#include "common/TextFile.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using FormulaEdit::TypeChoices;

// TypeChoices is used as a QTest data column and read with QFETCH, so it must be registered with
// the meta-type system.
Q_DECLARE_METATYPE(TypeChoices)

class TestFormulaEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void typeBitsRoundTrip_data();
    void typeBitsRoundTrip();
    void choicesFromTypeBits_data();
    void choicesFromTypeBits();
    void liveLabels_data();
    void liveLabels();
    void checkRuleAndBalloon();
    void recordFromInput_data();
    void recordFromInput();
    void modifyType4402RoundTrip();
    void addIds_data();
    void addIds();
    void addWritesGbkLineAndKeepsComments();
    void addKeepsUtf8Bom();
    void modifyUserFormulaMovesToEnd();
    void modifyCatalogueFormulaListsOnceAtEnd();
    void deleteFormula_data();
    void deleteFormula();
    void deleteModifiedCatalogueFormulaHidesBoth();
    void failuresChangeNothing_data();
    void failuresChangeNothing();
    void deleteConfirmText();
    void editableFormula();
    void newProvinceAfterReopen();
    void bytesThatAreNoGbkBlockNothing_data();
    void bytesThatAreNoGbkBlockNothing();

private:
    // Created once in initTestCase. Every test that opens an engine opens this same catalogue
    // file, and no test writes to it.
    std::unique_ptr<FixtureCatalogue> m_fixture;
    // Holds every user formula file the tests write. Names come from writeUserFile's counter, so
    // no two tests share a file.
    QTemporaryDir m_dir;
    // Writes the lines with the given encoding and returns the path. An empty list creates no file
    // at all.
    QString writeUserFile(const QStringList &lines, TextFile::Encoding encoding = TextFile::Encoding::Gbk);
    // Returns an engine whose catalogue is already opened and whose user formulas come from the
    // given file.
    std::unique_ptr<StormEngine> openEngine(const QString &userFile);
};

namespace {

// Collects the labels of the formula entries the engine lists for the loaded city, in list order.
// Tests compare these lists before and after an edit.
QStringList entryTexts(const StormEngine &e)
{
    QStringList out;
    for (const FormulaEntry &entry : e.formulaEntries())
        out << entry.text;
    return out;
}

// Loads the province's city list before the city, the order every test here follows.
void loadCity(StormEngine &e, const QString &province, const QString &city)
{
    e.loadCityList(province);
    e.loadCity(province, city, false);
}

// Every request is for the fixture province 测试省 with the same pipe material. Only the city, the
// return period P and the storm time t vary, all passed as text.
CalcRequest request(const QString &city, const QString &P, const QString &t)
{
    CalcRequest r;
    r.province = QStringLiteral("测试省");
    r.city = city;
    r.repeatYear = P;
    r.stormTime = t;
    r.material = QStringLiteral("PVC-U雨水管");
    return r;
}

// Copies the texts untrimmed. The default choices {0, 0, 0} give the type 17 + 256 + 4096 = 4369,
// which the add tests expect in their written lines.
FormulaEdit::FormulaInput input(const QString &province, const QString &city, const QString &a1,
                                const QString &c, const QString &b, const QString &n, TypeChoices choices = {})
{
    FormulaEdit::FormulaInput in;
    in.province = province;
    in.city = city;
    in.a1 = a1;
    in.cField = c;
    in.b = b;
    in.n = n;
    in.choices = choices;
    return in;
}

// Reads the file back through TextFile, so comparisons work on decoded lines whatever the encoding
// and line endings.
QStringList fileLines(const QString &path)
{
    return TextFile::read(path).lines;
}

} // namespace

// Both checks stop the whole run early, since every later test needs the temporary folder and the
// fixture file.
void TestFormulaEdit::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    QVERIFY(QFile::exists(m_fixture->path()));
}

// The counter is static, so each call gets a new name within the run. With no lines the file stays
// absent, which is how the "no file" and empty-file cases are set up.
QString TestFormulaEdit::writeUserFile(const QStringList &lines, TextFile::Encoding encoding)
{
    static int counter = 0;
    const QString path = m_dir.filePath(QStringLiteral("自定义-%1.txt").arg(++counter));
    if (!lines.isEmpty())
        TextFile::write(path, lines, encoding);
    return path;
}

// The pipes file points at a name that is never created. An open failure is only logged, so the
// caller's own checks report it.
std::unique_ptr<StormEngine> TestFormulaEdit::openEngine(const QString &userFile)
{
    auto engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    engine->setUserFormulaFile(userFile);
    engine->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    const OpenCatalogueResult opened = engine->openCatalogue(m_fixture->path());
    if (opened.status != OpenCatalogueResult::Status::Ok)
        qWarning() << opened.message;
    return engine;
}

// A type word is the sum of three parts: the unit (17, 34 or 50), the style (256 or 512) and the
// logarithm (4096 or 8192). For example, unit 1, style 1, log 0 gives 34 + 512 + 4096 = 4642. That
// makes 3 * 2 * 2 = 12 rows.
void TestFormulaEdit::typeBitsRoundTrip_data()
{
    QTest::addColumn<TypeChoices>("choices");
    QTest::addColumn<int>("bits");
    const int unitBits[] = {17, 34, 50};
    for (int unit = 0; unit < 3; ++unit) {
        for (int style = 0; style < 2; ++style) {
            for (int log = 0; log < 2; ++log) {
                const int bits = unitBits[unit] + (style ? 512 : 256) + (log ? 8192 : 4096);
                QTest::addRow("unit %d style %d log %d", unit, style, log) << TypeChoices{unit, style, log} << bits;
            }
        }
    }
}

void TestFormulaEdit::typeBitsRoundTrip()
{
    // Each bits value sets all three parts, so the two opposite earlier choices must both be
    // ignored.
    QFETCH(TypeChoices, choices);
    QFETCH(int, bits);
    QCOMPARE(FormulaEdit::typeBitsFromChoices(choices), bits);
    // Whatever the dialog showed before, the bits alone bring the same choices back.
    QVERIFY(FormulaEdit::choicesFromTypeBits(bits, TypeChoices{2, 1, 1}) == choices);
    QVERIFY(FormulaEdit::choicesFromTypeBits(bits, TypeChoices{0, 0, 0}) == choices);
}

// Each part of the previous choices is kept when the bits do not decide that part. Bit 0x01 marks
// q and 0x02 marks i. For example, "only lg" (0x1000) against {1, 1, 1} changes only the log part
// and gives {1, 1, 0]. With both style bits, 4898 = 4096 + 512 + 256 + 34 reads as style one.
void TestFormulaEdit::choicesFromTypeBits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<TypeChoices>("previous");
    QTest::addColumn<TypeChoices>("expected");
    const TypeChoices last{1, 1, 1};
    QTest::newRow("4369 q L/s·ha, style one, lg") << 4369 << last << TypeChoices{0, 0, 0};
    QTest::newRow("4402 i mm/h, style one, lg") << 4402 << last << TypeChoices{2, 0, 0};
    QTest::newRow("4642 i mm/min, style two, lg") << 4642 << TypeChoices{0, 0, 1} << TypeChoices{1, 1, 0};
    QTest::newRow("both style bits: style one is tested first") << 4898 << TypeChoices{0, 1, 1} << TypeChoices{1, 0, 0};
    QTest::newRow("8465 q L/s·ha, style one, ln") << 8465 << TypeChoices{} << TypeChoices{0, 0, 1};
    QTest::newRow("no bits keep every list") << 0 << last << last;
    QTest::newRow("only lg") << 0x1000 << last << TypeChoices{1, 1, 0};
    // 0x130 has unit bits but neither the q nor the i bit, so the unit stays 1. Style one comes
    // from 0x100, and log stays 1 because there is no log bit.
    QTest::newRow("unit bits without quantity keep the unit") << (0x30 | 0x100) << last << TypeChoices{1, 0, 1};
    // 0x31 has the q bit, so the unit becomes 0 even though 0x30 would mean mm/h for i.
    QTest::newRow("q with mm/h bits reads as q") << (0x31 | 0x200) << TypeChoices{2, 0, 0} << TypeChoices{0, 1, 0};
    // With i, the unit is read only from 0x20 (mm/min) or 0x30 (mm/h). With 0x10 alone the earlier
    // unit 2 is kept.
    QTest::newRow("i with only 0x10 keeps the unit") << (0x12 | 0x100) << TypeChoices{2, 1, 0} << TypeChoices{2, 0, 0};
}

void TestFormulaEdit::choicesFromTypeBits()
{
    QFETCH(int, type);
    QFETCH(TypeChoices, previous);
    QFETCH(TypeChoices, expected);
    // Each part is compared on its own, so a failure names the part that differs.
    const TypeChoices got = FormulaEdit::choicesFromTypeBits(type, previous);
    QCOMPARE(got.unit, expected.unit);
    QCOMPARE(got.style, expected.style);
    QCOMPARE(got.log, expected.log);
}

// Only the q rows set hover hints. Style two moves the bracket into " + " and, for q, shows 167A1C
// as the hint for c.
void TestFormulaEdit::liveLabels_data()
{
    QTest::addColumn<TypeChoices>("choices");
    QTest::addColumn<QStringList>("labels"); // quantity, left, right, a1 hint, c hint, log
    QTest::addColumn<bool>("hover");
    QTest::newRow("style one q") << TypeChoices{0, 0, 0} << QStringList{"q=", "(1+", ")", "167A1", "C", "lgP"} << true;
    QTest::newRow("style one i mm/min") << TypeChoices{1, 0, 1}
                                        << QStringList{"i=", "(1+", ")", "A1", "C", "lnP"} << false;
    QTest::newRow("style one i mm/h") << TypeChoices{2, 0, 0} << QStringList{"i=", "(1+", ")", "A1", "C", "lgP"}
                                      << false;
    QTest::newRow("style two q") << TypeChoices{0, 1, 1} << QStringList{"q=", " + ", "", "167A1", "167A1C", "lnP"}
                                 << true;
    QTest::newRow("style two i") << TypeChoices{2, 1, 0} << QStringList{"i=", " + ", "", "A1", "C", "lgP"} << false;
}

void TestFormulaEdit::liveLabels()
{
    QFETCH(TypeChoices, choices);
    QFETCH(QStringList, labels);
    QFETCH(bool, hover);
    const FormulaEdit::LiveLabels got = FormulaEdit::liveLabels(choices);
    QCOMPARE(QStringList({got.quantity, got.leftBracket, got.rightBracket, got.a1Hint, got.cHint, got.logarithm}),
             labels);
    QCOMPARE(got.setHoverHints, hover);
}

void TestFormulaEdit::checkRuleAndBalloon()
{
    // A field counts as filled when it has any character other than a blank, so "0" is filled and
    // only blank or empty texts are not.
    QVERIFY(FormulaEdit::editValueFilled(QStringLiteral("0")));
    QVERIFY(FormulaEdit::editValueFilled(QStringLiteral(" 167*(1+P) ")));
    QVERIFY(!FormulaEdit::editValueFilled(QString()));
    QVERIFY(!FormulaEdit::editValueFilled(QStringLiteral(" \t ")));
    // balloonText wraps a field label in the same error sentence whether the label comes from
    // hintLabel or provinceLabel.
    QCOMPARE(FormulaEdit::balloonText(FormulaEdit::hintLabel(QStringLiteral("167A1"))),
             QStringLiteral("出错：[167A1]数值有误，请检查！"));
    QCOMPARE(FormulaEdit::balloonText(FormulaEdit::provinceLabel()), QStringLiteral("出错：[省/直辖市]数值有误，请检查！"));
    QCOMPARE(FormulaEdit::cityLabel(), QStringLiteral("[市/地]"));
    QCOMPARE(FormulaEdit::balloonTimeoutMs, 1500);
}

// The dialog has a single c edit. Style one stores its text in c and style two in a1c, and the
// other field stays empty. {1, 1, 1} gives 34 + 512 + 8192 = 8738.
void TestFormulaEdit::recordFromInput_data()
{
    QTest::addColumn<TypeChoices>("choices");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("a1c");
    QTest::newRow("style one: Edit_c_1 is c") << TypeChoices{0, 0, 0} << 4369 << "0.811" << "";
    QTest::newRow("style two: Edit_c_1 is a1c") << TypeChoices{1, 1, 1} << 8738 << "" << "0.811";
}

void TestFormulaEdit::recordFromInput()
{
    QFETCH(TypeChoices, choices);
    QFETCH(int, type);
    QFETCH(QString, c);
    QFETCH(QString, a1c);
    // Every text is padded with blanks or a tab, and the record must hold the trimmed values.
    const TFormulaObject f = FormulaEdit::formulaFromInput(
        input(QStringLiteral(" 省 "), QStringLiteral(" 市 "), QStringLiteral(" 2011 "), QStringLiteral(" 0.811"),
              QStringLiteral("8 "), QStringLiteral("\t0.711"), choices));
    QCOMPARE(f.Formula_Type, type);
    QCOMPARE(f.a1, QStringLiteral("2011"));
    QCOMPARE(f.c, c);
    QCOMPARE(f.a1c, a1c);
    QCOMPARE(f.b, QStringLiteral("8"));
    QCOMPARE(f.n, QStringLiteral("0.711"));
}

void TestFormulaEdit::modifyType4402RoundTrip()
{
    // User lines read id|province|city|type|a1|c|a1c|b|n. 4402 = 4096 + 256 + 50 means the mm/h
    // unit, style one and lg.
    const QString path = writeUserFile({QStringLiteral("50007|江苏|南京|4402|12.5|0.6||7|0.7")});
    UserFormulaLines lines;
    lines.load(path);
    TFormulaObject f = formulaFromUserLine(lines.lines().first(), 1);

    // The dialog shows "暴雨强度 i (mm/h)", "样式一" and "   lg" whatever it showed before.
    const FormulaEdit::FormulaInput in =
        FormulaEdit::inputFromFormula(f, QStringLiteral("江苏"), QStringLiteral("南京"), TypeChoices{0, 1, 1});
    QCOMPARE(FormulaEdit::unitItems().at(in.choices.unit), QStringLiteral("暴雨强度 i (mm/h)"));
    QCOMPARE(FormulaEdit::styleItems().at(in.choices.style), QStringLiteral("样式一"));
    QCOMPARE(FormulaEdit::logItems().at(in.choices.log), QStringLiteral("   lg"));
    QCOMPARE(in.cField, QStringLiteral("0.6"));

    // Saving without a change writes the same line again.
    const FormulaEdit::SavedFormula saved =
        FormulaEdit::saveFormula(lines, path, FormulaEdit::Action::Modify, f.id, in);
    QCOMPARE(saved.id, QStringLiteral("50007"));
    QCOMPARE(fileLines(path), QStringList({"50007|江苏|南京|4402|12.5|0.6||7|0.7"}));
}

// A new id is the lowest unused number from 50001 upward. With 50001 and 50003 taken, the first
// add gets 50002 and the next 50004. Comments, blank lines, catalogue ids such as 1 and the hidden
// line starting with 0 do not take ids.
void TestFormulaEdit::addIds_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("ids"); // the ids of two adds in a row
    QTest::newRow("no file") << QStringList() << QStringList{"50001", "50002"};
    QTest::newRow("50001 and 50003 used")
        << QStringList{"50001|甲|乙|4369|1|0||1|1", "50003|甲|乙|4369|1|0||1|1"} << QStringList{"50002", "50004"};
    QTest::newRow("catalogue ids, comments, hidden line")
        << QStringList{"// 50001 is only a comment", "", "1|甲|乙|4369|1|0||1|1", "0|2|3"}
        << QStringList{"50001", "50002"};
}

void TestFormulaEdit::addIds()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, ids);
    const QString path = writeUserFile(lines);
    UserFormulaLines user;
    user.load(path);
    for (const QString &id : ids) {
        const FormulaEdit::SavedFormula saved = FormulaEdit::saveFormula(
            user, path, FormulaEdit::Action::Add, QString(),
            input(QStringLiteral("新省"), QStringLiteral("新市"), QStringLiteral("2000"), QStringLiteral("0.5"),
                  QStringLiteral("6"), QStringLiteral("0.7")));
        QCOMPARE(saved.id, id);
        // Each add is appended as the last line with the default type 4369. Style one leaves the
        // a1c field empty.
        QCOMPARE(fileLines(path).last(), id + QStringLiteral("|新省|新市|4369|2000|0.5||6|0.7"));
    }
    // The count shows an add only appends: no existing line is removed or duplicated.
    QCOMPARE(fileLines(path).size(), lines.size() + ids.size());
}

void TestFormulaEdit::addWritesGbkLineAndKeepsComments()
{
    const QString path = writeUserFile({QStringLiteral("// 我的公式"), QStringLiteral("0|5")});
    UserFormulaLines user;
    user.load(path);
    const FormulaEdit::SavedFormula saved = FormulaEdit::saveFormula(
        user, path, FormulaEdit::Action::Add, QString(),
        input(QStringLiteral(" 浙江 "), QStringLiteral(" 杭州 "), QStringLiteral("10.5"), QStringLiteral("8.2"),
              QStringLiteral("12"), QStringLiteral("0.7"), TypeChoices{1, 1, 0}));
    QCOMPARE(saved.province, QStringLiteral("浙江"));
    QCOMPARE(saved.city, QStringLiteral("杭州"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The expected bytes are built with TextFile::encode in GBK, so the check covers the encoding
    // and the CRLF endings as well as the text. Style two {1, 1, 0} puts 8.2 into the a1c field
    // and leaves c empty.
    const QByteArray expected = TextFile::encode({QStringLiteral("// 我的公式"), QStringLiteral("0|5"),
                                                  QStringLiteral("50001|浙江|杭州|4642|10.5||8.2|12|0.7")},
                                                 TextFile::Encoding::Gbk)
                                    .value();
    QCOMPARE(file.readAll(), expected);
    QVERIFY(expected.endsWith("\r\n"));
    // The in-memory lines are updated along with the file.
    QCOMPARE(user.lines().size(), 3);
}

void TestFormulaEdit::addKeepsUtf8Bom()
{
    const QString path = writeUserFile({QStringLiteral("50001|甲|乙|4369|1|0||1|1")}, TextFile::Encoding::Utf8Bom);
    UserFormulaLines user;
    user.load(path);
    FormulaEdit::saveFormula(user, path, FormulaEdit::Action::Add, QString(),
                             input(QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("2"),
                                   QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1")));
    const TextFile::Content content = TextFile::read(path);
    // The file's original UTF-8 with BOM is kept when it is rewritten; it is not switched to GBK.
    QCOMPARE(content.encoding, TextFile::Encoding::Utf8Bom);
    QCOMPARE(content.lines.last(), QStringLiteral("50002|甲|乙|4369|2|0||1|1"));
}

void TestFormulaEdit::modifyUserFormulaMovesToEnd()
{
    const QString path = writeUserFile({QStringLiteral("50002|甲|乙|4369|1|0||1|1"), QStringLiteral("// 注释"),
                                        QStringLiteral("50003|甲|乙|4369|3|0||3|3"),
                                        QStringLiteral("50002|甲|乙|4369|9|0||9|9")});
    UserFormulaLines user;
    user.load(path);
    // Every line with id 50002 is removed, both the first one and the later duplicate, and the new
    // line goes to the end. The comment and 50003 keep their order.
    const FormulaEdit::SavedFormula saved = FormulaEdit::saveFormula(
        user, path, FormulaEdit::Action::Modify, QStringLiteral("50002"),
        input(QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("5"), QStringLiteral("0.5"),
              QStringLiteral("5"), QStringLiteral("0.5")));
    QCOMPARE(saved.id, QStringLiteral("50002"));
    QCOMPARE(fileLines(path), QStringList({"// 注释", "50003|甲|乙|4369|3|0||3|3", "50002|甲|乙|4369|5|0.5||5|0.5"}));
}

void TestFormulaEdit::modifyCatalogueFormulaListsOnceAtEnd()
{
    const QString path = writeUserFile({});
    auto engine = openEngine(path);
    loadCity(*engine, QStringLiteral("测试省"), QStringLiteral("手动市"));
    QCOMPARE(entryTexts(*engine), QStringList({"公式一 总公式", "公式二 分区公式"}));
    // The calculation sets the current formula that editableFormula reads.
    QCOMPARE(engine->calculate(request(QStringLiteral("手动市"), "5", "10")).status, CalcOutcome::Status::Ok);

    // Starting from NoFormula shows that editableFormula writes None when it returns a formula.
    FormulaEdit::Block block = FormulaEdit::Block::NoFormula;
    const TFormulaObject *current = FormulaEdit::editableFormula(*engine, &block);
    QVERIFY(current);
    QCOMPARE(block, FormulaEdit::Block::None);
    QCOMPARE(current->id, QStringLiteral("1"));

    FormulaEdit::FormulaInput in =
        FormulaEdit::inputFromFormula(*current, QStringLiteral("测试省"), QStringLiteral("手动市"), {});
    in.a1 = QStringLiteral("2100");
    UserFormulaLines user = engine->userFormulaLines();
    const FormulaEdit::SavedFormula saved =
        FormulaEdit::saveFormula(user, path, FormulaEdit::Action::Modify, current->id, in);
    // A catalogue formula keeps its catalogue id 1 when it is saved into the user file. The file
    // did not exist before, so the saved line is its only line.
    QCOMPARE(fileLines(path), QStringList({"1|测试省|手动市|4369|2100|0.811||8|0.711"}));

    // Only a new openCatalogue reads the user file again, so the city must be reloaded to show the
    // edit.
    QCOMPARE(engine->openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    loadCity(*engine, saved.province, saved.city);
    // The catalogue original is no longer listed, and the modified copy is listed once, last, as
    // 自定义, so its index from entryOfId is 1.
    QCOMPARE(entryTexts(*engine), QStringList({"公式一 分区公式", "公式二 自定义"}));
    QCOMPARE(FormulaEdit::entryOfId(*engine, saved.id), 1);
    QCOMPARE(engine->cityFormulas().at(1).second.a1, QStringLiteral("2100"));
}

void TestFormulaEdit::deleteFormula_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("expected");
    // Deleting an id that has a line in the user file removes that line and leaves the hidden line
    // alone. An id found only in the catalogue is added to the "0|…" hidden line instead: as a new
    // last line "0|id" if there is none, or appended to the existing one, which is rewritten
    // trimmed. When an id appears twice, only the first line goes.
    QTest::newRow("user formula: hidden line unchanged")
        << QStringList{"0|7", "50001|甲|乙|4369|1|0||1|1", "50002|甲|乙|4369|2|0||2|2"} << "50002"
        << QStringList{"0|7", "50001|甲|乙|4369|1|0||1|1"};
    QTest::newRow("catalogue formula without hidden line appends 0|id")
        << QStringList{"// 注释", "50001|甲|乙|4369|1|0||1|1"} << "2"
        << QStringList{"// 注释", "50001|甲|乙|4369|1|0||1|1", "0|2"};
    QTest::newRow("catalogue formula into the hidden line")
        << QStringList{" 0|7 ", "50001|甲|乙|4369|1|0||1|1"} << "2"
        << QStringList{"0|7|2", "50001|甲|乙|4369|1|0||1|1"};
    QTest::newRow("empty file") << QStringList() << "12" << QStringList{"0|12"};
    QTest::newRow("only the first of two lines goes")
        << QStringList{"50001|甲|乙|4369|1|0||1|1", "50001|甲|乙|4369|2|0||2|2"} << "50001"
        << QStringList{"50001|甲|乙|4369|2|0||2|2"};
}

void TestFormulaEdit::deleteFormula()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, id);
    QFETCH(QStringList, expected);
    const QString path = writeUserFile(lines);
    UserFormulaLines user;
    user.load(path);
    FormulaEdit::deleteFormula(user, path, id);
    QCOMPARE(fileLines(path), expected);
    // The in-memory lines must match the file after the delete.
    QCOMPARE(user.lines(), expected);
}

void TestFormulaEdit::deleteModifiedCatalogueFormulaHidesBoth()
{
    const QString path = writeUserFile({QStringLiteral("1|测试省|手动市|4369|2100|0.811||8|0.711")});
    auto engine = openEngine(path);
    loadCity(*engine, QStringLiteral("测试省"), QStringLiteral("手动市"));
    QCOMPARE(entryTexts(*engine), QStringList({"公式一 分区公式", "公式二 自定义"}));

    UserFormulaLines user = engine->userFormulaLines();
    // The user line for id 1 is removed, and 0|1 is written because the id also belongs to the
    // catalogue. Both the edited copy and the original are hidden.
    FormulaEdit::deleteFormula(user, path, QStringLiteral("1"));
    QCOMPARE(fileLines(path), QStringList({"0|1"}));
    QCOMPARE(engine->openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    loadCity(*engine, QStringLiteral("测试省"), QStringLiteral("手动市"));
    QCOMPARE(entryTexts(*engine), QStringList({"公式一 分区公式"}));
}

void TestFormulaEdit::failuresChangeNothing_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("action"); // 0 add, 1 modify, 2 delete
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<QString>("city");
    const QStringList bad{"abc|甲|乙|4369|1|0||1|1"};
    const QStringList good{"50001|甲|乙|4369|1|0||1|1"};
    const QString city = QStringLiteral("乙");
    // Action codes are 0 add, 1 modify and 2 delete. A non-integer first field blocks adds and
    // modifies. An empty id blocks modify and delete. A folder in place of the file, or a control
    // character in a name, must also fail.
    QTest::newRow("add: first field no integer") << bad << 0 << "" << false << city;
    QTest::newRow("modify: first field no integer") << bad << 1 << "50001" << false << city;
    QTest::newRow("modify: interpolated formula without id") << good << 1 << "" << false << city;
    QTest::newRow("delete: interpolated formula without id") << good << 2 << "" << false << city;
    QTest::newRow("add: file cannot be written") << good << 0 << "" << true << city;
    QTest::newRow("delete: file cannot be written") << good << 2 << "50001" << true << city;
    // U+001F parts province and city in the program's lists: no name holds it, nor any
    // other control character.
    QTest::newRow("add: the lists' separator in the city") << good << 0 << "" << false << QStringLiteral("乙\x1F丙");
    QTest::newRow("modify: a bell in the city") << good << 1 << "50001" << false << QStringLiteral("乙\x07");
}

void TestFormulaEdit::failuresChangeNothing()
{
    QFETCH(QStringList, lines);
    QFETCH(int, action);
    QFETCH(QString, id);
    QFETCH(bool, unwritable);
    QFETCH(QString, city);
    const QString path = writeUserFile(lines);
    UserFormulaLines user;
    user.load(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are taken before the action so that even a rewrite with the same text would be
    // detected.
    const QByteArray before = file.readAll();
    file.close();

    // A folder where the file should be cannot be replaced by a file.
    const QString target = unwritable ? m_dir.filePath(QStringLiteral("a-folder")) : path;
    if (unwritable)
        QVERIFY(QDir().mkpath(target));

    const FormulaEdit::FormulaInput in = input(QStringLiteral("甲"), city, QStringLiteral("2"),
                                               QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"));
    bool threw = false;
    try {
        if (action == 2)
            FormulaEdit::deleteFormula(user, target, id);
        else
            FormulaEdit::saveFormula(user, target,
                                     action == 0 ? FormulaEdit::Action::Add : FormulaEdit::Action::Modify, id, in);
    } catch (const StormError &e) {
        threw = true;
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(threw);
    // After a failure the in-memory lines still equal the loaded ones, and the original file keeps
    // its bytes.
    QCOMPARE(user.lines(), lines);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestFormulaEdit::deleteConfirmText()
{
    // The confirmation joins the name line, the formula text and the question with CRLF.
    QCOMPARE(FormulaEdit::deleteConfirmText(QStringLiteral("测试省"), QStringLiteral("手动市"),
                                            QStringLiteral("公式一 总公式"),
                                            QStringLiteral("q=2001(1+0.811lgP)/(t+8)^0.711 (L/s.ha)")),
             QStringLiteral("即将删除\"测试省-手动市 公式一 总公式\"\r\nq=2001(1+0.811lgP)/(t+8)^0.711 (L/s.ha)\r\n是否确定？"));
    TFormulaObject f;
    f.Formula_Type = 4369;
    f.a1 = QStringLiteral("2011");
    f.c = QStringLiteral("0.811");
    f.b = QStringLiteral("8");
    f.n = QStringLiteral("0.711");
    // 4369 is q, style one and lg, so the text reads q=a1(1+c lgP)/(t+b)^n with the L/s.ha unit.
    QCOMPARE(FormulaEdit::displayTextOf(f), QStringLiteral("q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)"));
}

void TestFormulaEdit::editableFormula()
{
    auto engine = openEngine(writeUserFile({}));
    // Starting from None shows that the call itself writes NoFormula when no city is loaded.
    FormulaEdit::Block block = FormulaEdit::Block::None;

    // Nothing loaded: no formula.
    QVERIFY(!FormulaEdit::editableFormula(*engine, &block));
    QCOMPARE(block, FormulaEdit::Block::NoFormula);
    QVERIFY(!FormulaEdit::blockedText(block, false).isEmpty());

    // An interpolated formula has no id and cannot be changed.
    loadCity(*engine, QStringLiteral("测试省"), QStringLiteral("插值市"));
    QCOMPARE(engine->calculate(request(QStringLiteral("插值市"), "3", "10")).status, CalcOutcome::Status::Ok);
    QVERIFY(engine->currentFormula());
    QVERIFY(engine->currentFormula()->id.isEmpty());
    QVERIFY(!FormulaEdit::editableFormula(*engine, &block));
    QCOMPARE(block, FormulaEdit::Block::NoId);
    // The flag passed to blockedText picks the wording: true for delete and false for modify.
    QVERIFY(FormulaEdit::blockedText(block, true).contains(QStringLiteral("不能删除")));
    QVERIFY(FormulaEdit::blockedText(block, false).contains(QStringLiteral("不能修改")));

    // A formula with range variables is changed as listed, with its expressions.
    loadCity(*engine, QStringLiteral("测试省"), QStringLiteral("区间市"));
    QCOMPARE(engine->calculate(request(QStringLiteral("区间市"), "2", "10")).status, CalcOutcome::Status::Ok);
    // The calculated formula for 区间市 has no id, but editableFormula returns the listed formula 80
    // with its n expression kept as text.
    QVERIFY(engine->currentFormula()->id.isEmpty());
    const TFormulaObject *listed = FormulaEdit::editableFormula(*engine, &block);
    QVERIFY(listed);
    QCOMPARE(block, FormulaEdit::Block::None);
    QCOMPARE(listed->id, QStringLiteral("80"));
    QCOMPARE(listed->n, QStringLiteral("(0.6+0.05LGP)"));
}

void TestFormulaEdit::newProvinceAfterReopen()
{
    const QString path = writeUserFile({});
    auto engine = openEngine(path);
    QVERIFY(!engine->provinces().contains(QStringLiteral("新疆")));
    UserFormulaLines user = engine->userFormulaLines();
    const FormulaEdit::SavedFormula saved = FormulaEdit::saveFormula(
        user, path, FormulaEdit::Action::Add, QString(),
        input(QStringLiteral("新疆"), QStringLiteral("乌鲁木齐"), QStringLiteral("500"), QStringLiteral("1.2"),
              QStringLiteral("6"), QStringLiteral("0.8")));
    // The engine's own lines change only when the catalogue is opened again.
    QVERIFY(engine->userFormulaLines().lines().isEmpty());
    QCOMPARE(engine->openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    QVERIFY(engine->provinces().contains(QStringLiteral("新疆")));
    loadCity(*engine, saved.province, saved.city);
    QCOMPARE(entryTexts(*engine), QStringList({"公式一 自定义"}));
    // The new city lists only the user formula, at index 0. An id that is not listed gives -1.
    QCOMPARE(FormulaEdit::entryOfId(*engine, saved.id), 0);
    QCOMPARE(FormulaEdit::entryOfId(*engine, QStringLiteral("50002")), -1);
}

void TestFormulaEdit::bytesThatAreNoGbkBlockNothing_data()
{
    QTest::addColumn<int>("action"); // 0 add, 1 modify, 2 delete
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("expected");
    // 甲 is BC D7 and 乙 D2 D2 in GBK; a lead byte 81 without its second byte is no GBK.
    const QByteArray comment("// \x81\r\n");
    const QByteArray other("50001|\xBC\xD7|\xD2\xD2\x81 |4369|1|0||1|1\r\n");
    const QByteArray mine("50002|\xBC\xD7|\xD2\xD2|4369|2|0||2|2\r\n");
    const QByteArray hidden("0|7\x81 |8\r\n");
    const QByteArray written("|\xBC\xD7|\xD2\xD2|4369|5|0.5||5|0.5\r\n");
    QTest::newRow("add") << 0 << QString() << comment + other + mine + hidden + "50003" + written;
    QTest::newRow("modify") << 1 << "50002" << comment + other + hidden + "50002" + written;
    QTest::newRow("delete a user formula") << 2 << "50002" << comment + other + hidden;
    QTest::newRow("delete a catalogue formula") << 2 << "1"
                                                << comment + other + mine + QByteArray("0|7\x81 |8|1\r\n");
}

void TestFormulaEdit::bytesThatAreNoGbkBlockNothing()
{
    // A byte that is no GBK in lines the change does not touch: the change is written and
    // those lines keep their bytes.
    QFETCH(int, action);
    QFETCH(QString, id);
    QFETCH(QByteArray, expected);
    const QString path = writeUserFile({});
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes are written straight with QFile so that the invalid sequences reach the file
    // unchanged; TextFile::write could not produce them.
    file.write(QByteArray("// \x81\r\n50001|\xBC\xD7|\xD2\xD2\x81 |4369|1|0||1|1\r\n50002|\xBC\xD7|\xD2\xD2|4369|2|0||2|2\r\n"
                          "0|7\x81 |8\r\n"));
    file.close();
    // Opening the catalogue reads the raw file into the engine's user lines, which the action then
    // edits.
    auto engine = openEngine(path);
    UserFormulaLines user = engine->userFormulaLines();
    const FormulaEdit::FormulaInput in = input(QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("5"),
                                               QStringLiteral("0.5"), QStringLiteral("5"), QStringLiteral("0.5"));
    if (action == 2)
        FormulaEdit::deleteFormula(user, path, id);
    else
        FormulaEdit::saveFormula(user, path, action == 0 ? FormulaEdit::Action::Add : FormulaEdit::Action::Modify, id,
                                 in);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Hex strings make a mismatch readable byte by byte.
    QCOMPARE(file.readAll().toHex(' '), expected.toHex(' '));
}

QTEST_GUILESS_MAIN(TestFormulaEdit)
#include "tst_formula_edit.moc"
