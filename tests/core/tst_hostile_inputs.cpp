// Hostile inputs at the level of the logic the windows call: every numeric field of the main
// calculation and of the two tools with texts a user can paste, expressions far beyond any
// real formula, a damaged catalogue or one with the wrong key, and names made to look like
// SQL or INI syntax in the user formulas file and the user pipes file. Each ends with the
// designed balloon, a result or the designed message - never a crash or a hang.
#include "calc/CalcSteps.h"
#include "calc/StormEngine.h"
#include "catalogue/Catalogue.h"
#include "catalogue/UnitFormula.h"
#include "catalogue/UserFormulaFile.h"
#include "hydraulics/PipeCatalogue.h"
#include "hydraulics/ToolCalc.h"
#include "common/StormError.h"
#include "common/TextFile.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The texts every numeric field is tried with.
QList<std::pair<const char *, QString>> hostileTexts()
{
    // The first element is the row tag, and readCalcValueRefusesHostileTexts_data matches on these
    // tags to decide which texts count as numbers, so renaming a tag changes that test. The list
    // holds 21 entries.
    return {
        {"empty", QString()},
        {"spaces", QStringLiteral("   ")},
        {"point", QStringLiteral(".")},
        {"two points", QStringLiteral("..")},
        {"zero", QStringLiteral("0")},
        {"minus zero", QStringLiteral("-0")},
        {"1e309", QStringLiteral("1e309")},
        {"nan", QStringLiteral("nan")},
        {"inf", QStringLiteral("inf")},
        {"full-width digits", QStringLiteral("２５")},
        {"full-width decimal", QStringLiteral("１．５")},
        {"comma decimal", QStringLiteral("2,5")},
        {"10000 digits", QString(10000, QLatin1Char('9'))},
        {"10000 digits after point", QStringLiteral("0.") + QString(10000, QLatin1Char('1'))},
        {"tab and digits", QStringLiteral("\t5\t")},
        {"ideographic space", QStringLiteral("\u30005")}, // a blank at the end: trimmed away
        {"NUL inside", QStringLiteral("5") + QChar(0) + QStringLiteral("5")},
        {"largest double", QStringLiteral("1.7976931348623157e308")},
        {"denormal", QStringLiteral("4.9e-324")},
        {"tiny", QStringLiteral("1e-300")},
        {"negative", QStringLiteral("-5")},
    };
}

// A calculation field of the main window and the request member that holds its text.
struct CalcFieldCase {
    // Used both as the row label and to check nothing else.
    const char *name;
    // The field an InputError outcome must name for this case.
    CalcField field;
    // A pointer to member, so one test body can write any field through request.*text.
    QString CalcRequest::*text;
};

// A row's field column is the position in this list; the list is built once and shared by every
// row.
const QList<CalcFieldCase> &calcFields()
{
    static const QList<CalcFieldCase> fields = {
        {"P", CalcField::RepeatYear, &CalcRequest::repeatYear},
        {"t", CalcField::StormTime, &CalcRequest::stormTime},
        {"k", CalcField::FlowK, &CalcRequest::flowK},
        {"F", CalcField::FlowArea, &CalcRequest::flowArea},
        {"psi", CalcField::RunoffCoefficient, &CalcRequest::runoffCoefficient},
        {"n", CalcField::PipeNum, &CalcRequest::pipeNum},
        {"slope", CalcField::HengGuanPoDu, &CalcRequest::hengGuanPoDu},
        {"slope2", CalcField::XuanDiaoGuanPoDu, &CalcRequest::xuanDiaoGuanPoDu},
        {"width", CalcField::GouKuan, &CalcRequest::gouKuan},
        {"roughness", CalcField::GouCuCaoXiShu, &CalcRequest::gouCuCaoXiShu},
        {"side slope", CalcField::BianPoXiShu, &CalcRequest::bianPoXiShu},
    };
    return fields;
}

bool isBalloon(const QString &text)
{
    // Only the fixed start and end are checked; the field name between the brackets is not
    // compared.
    return text.startsWith(QStringLiteral("出错：[")) && text.endsWith(QStringLiteral("]数值有误，请检查！"));
}

} // namespace

class TestHostileInputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void calculationFields_data();
    void calculationFields();
    void readCalcValueRefusesHostileTexts_data();
    void readCalcValueRefusesHostileTexts();
    void pipeToolFields_data();
    void pipeToolFields();
    void ditchToolFields_data();
    void ditchToolFields();
    void formulaDialogParameters_data();
    void formulaDialogParameters();
    void hugeExpressions_data();
    void hugeExpressions();
    void damagedCatalogue_data();
    void damagedCatalogue();
    void hostileNamesInUserFormulasFile_data();
    void hostileNamesInUserFormulasFile();
    void hostileNamesInUserPipesFile_data();
    void hostileNamesInUserPipesFile();

private:
    // Returns nullptr unless the catalogue opens with status Ok. The user pipes file, and the user
    // formulas file when none is given, point at names in m_dir that this test never writes.
    std::unique_ptr<StormEngine> openEngine(const QString &catalogue, const QString &userFile = {});
    // Built once in initTestCase and used as the source catalogue by every test.
    std::unique_ptr<FixtureCatalogue> m_fixture;
    // Lives as long as the test object, so paths taken from it stay valid across rows.
    QTemporaryDir m_dir;
};

void TestHostileInputs::initTestCase()
{
    // If the fixture file is missing, initTestCase fails and no test runs.
    m_fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    QVERIFY(QFile::exists(m_fixture->path()));
}

std::unique_ptr<StormEngine> TestHostileInputs::openEngine(const QString &catalogue, const QString &userFile)
{
    auto engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    engine->setUserFormulaFile(userFile.isEmpty() ? m_dir.filePath(QStringLiteral("none.txt")) : userFile);
    engine->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    const OpenCatalogueResult r = engine->openCatalogue(catalogue);
    if (r.status != OpenCatalogueResult::Status::Ok)
        return nullptr;
    return engine;
}

// 5 mode and material pairs times 11 fields times 21 texts gives 1155 rows.
void TestHostileInputs::calculationFields_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    // Mode 3 appears twice, with two different materials.
    const QList<std::pair<int, QString>> modes = {{1, QStringLiteral("PVC-U雨水管")}, {2, QStringLiteral("铸铁管")},
                                                  {3, QStringLiteral("HDPE管")}, {3, QStringLiteral("梯形明沟")},
                                                  {4, QStringLiteral("PVC-U雨水管")}};
    for (const auto &[mode, material] : modes) {
        for (int f = 0; f < calcFields().size(); ++f) {
            for (const auto &[what, text] : hostileTexts()) {
                QTest::addRow("mode %d %s, %s: %s", mode, qPrintable(material), calcFields()[f].name, what)
                    << mode << material << f << text;
            }
        }
    }
}

void TestHostileInputs::calculationFields()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(int, field);
    QFETCH(QString, text);
    // Static, so the engine is opened on the first row and shared by every later row of this slot.
    // If opening fails, that row fails, the pointer stays null and the next row tries again.
    static std::unique_ptr<StormEngine> engine;
    if (!engine) {
        engine = openEngine(m_fixture->path());
        QVERIFY(engine);
        // The city list of the province is loaded before the city, in the order the other tests
        // use as well.
        engine->loadCityList(QStringLiteral("测试省"));
        engine->loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false);
    }
    CalcRequest request;
    request.mode = mode;
    request.material = material;
    request.province = QStringLiteral("测试省");
    request.city = QStringLiteral("手动市");
    const CalcFieldCase &c = calcFields()[field];
    // Only the field under test is set; every other field keeps CalcRequest's default.
    request.*c.text = text;

    const CalcOutcome outcome = engine->calculate(request);
    // A rejected field must point at this very field, carry the designed balloon and produce no
    // book.
    if (outcome.status == CalcOutcome::Status::InputError) {
        // The designed balloon, at this field.
        QCOMPARE(int(outcome.field), int(c.field));
        QVERIFY2(isBalloon(outcome.balloon), qPrintable(outcome.balloon));
        QVERIFY(outcome.book.isEmpty());
        return;
    }
    // Otherwise a result: this mode does not read the field, or the text is a number it
    // takes. A field the mode does not read changes nothing.
    QVERIFY2(outcome.status != CalcOutcome::Status::Stopped, "the calculation stopped without a word");
    if (outcome.status == CalcOutcome::Status::Error || outcome.status == CalcOutcome::Status::Refused)
        QVERIFY2(!outcome.message.isEmpty(), "an error without a message");
    // The field check decides which case applies: for an accepted number the result may change, so
    // only a rejected text is compared further.
    double value = 0;
    const bool number = CalcSteps::ReadCalcValue(text, QStringLiteral("[x]"), request.city, &value);
    if (!number) {
        // A text rejected without a balloon means this mode does not read the field. Swapping it
        // for 7 must then give the same status and the same book, for example "nan" against 7 in a
        // field the mode ignores.
        CalcRequest plain = request;
        plain.*c.text = QStringLiteral("7");
        const CalcOutcome reference = engine->calculate(plain);
        QCOMPARE(int(outcome.status), int(reference.status));
        QCOMPARE(outcome.book, reference.book);
    }
}

void TestHostileInputs::readCalcValueRefusesHostileTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    for (const auto &[what, text] : hostileTexts()) {
        // Only these six tags are numbers: blanks at the ends, long fractions and the finite
        // extremes pass. "10000 digits", "zero", "negative", "1e309" and the full-width forms are
        // refused.
        const bool number = QByteArray(what) == "tab and digits" || QByteArray(what) == "ideographic space"
            || QByteArray(what) == "largest double"
            || QByteArray(what) == "denormal" || QByteArray(what) == "tiny"
            || QByteArray(what) == "10000 digits after point";
        QTest::newRow(what) << text << number;
    }
}

void TestHostileInputs::readCalcValueRefusesHostileTexts()
{
    // The listed hostile texts are no numbers; only plain decimals (blanks at the ends
    // allowed) pass the field check.
    QFETCH(QString, text);
    QFETCH(bool, number);
    double value = -1;
    QCOMPARE(CalcSteps::ReadCalcValue(text, QStringLiteral("[汇水面积F]"), QStringLiteral("上海"), &value), number);
    if (number)
        QVERIFY(std::isfinite(value) && value != 0);
}

// 3 fields times 21 texts gives 63 rows. bySlope is true for the flow and slope rows and false for
// the diameter row.
void TestHostileInputs::pipeToolFields_data()
{
    QTest::addColumn<int>("field"); // 0 flow, 1 slope, 2 diameter entry
    QTest::addColumn<bool>("bySlope");
    QTest::addColumn<QString>("text");
    for (int field = 0; field < 3; ++field) {
        for (const auto &[what, text] : hostileTexts())
            QTest::addRow("%s: %s", field == 0 ? "flow" : field == 1 ? "slope" : "diameter", what)
                << field << (field != 2) << text;
    }
}

void TestHostileInputs::pipeToolFields()
{
    QFETCH(int, field);
    QFETCH(bool, bySlope);
    QFETCH(QString, text);
    // The material is the same whatever name is asked for, so the outcome depends only on the text
    // under test and not on a catalogue.
    const PipeMaterialSource source = [](const QString &name) {
        PipeMaterial m;
        m.name = name;
        m.nominal = QStringList{QStringLiteral("110"), QStringLiteral("160"), QStringLiteral("200")};
        m.inner = QStringList{QStringLiteral("103.6"), QStringLiteral("152"), QStringLiteral("190.2")};
        m.prefix = QStringLiteral("dn");
        m.roughness = 0.009;
        m.roughnessText = QStringLiteral("0.009");
        m.pipeType = QStringLiteral("塑料管");
        return m;
    };
    ToolCalc::PipeToolInput input;
    input.material = QStringLiteral("PVC-U雨水管");
    input.flowText = QStringLiteral("10");
    input.slopeText = QStringLiteral("5");
    input.bySlope = bySlope;
    // The starting diameter text is the source's prefix followed by one of its listed nominal
    // sizes.
    input.diameterText = QStringLiteral("dn160");
    if (field == 0)
        input.flowText = text;
    else if (field == 1)
        input.slopeText = text;
    else
        input.diameterText = text;
    const ToolCalc::PipeToolOutcome outcome = ToolCalc::PipeToolCalc(input, source);
    switch (outcome.status) {
    case ToolCalc::PipeToolOutcome::Status::InputError:
        QVERIFY2(isBalloon(outcome.balloon), qPrintable(outcome.balloon));
        QVERIFY(outcome.field != ToolCalc::PipeField::None);
        break;
    case ToolCalc::PipeToolOutcome::Status::SearchFailed:
        QVERIFY(!outcome.message.isEmpty());
        break;
    case ToolCalc::PipeToolOutcome::Status::Ok:
        QVERIFY(!outcome.resultLine.isEmpty());
        break;
    }
}

// 2 ditch kinds times 6 fields times 21 texts gives 252 rows; the order of names must match the
// texts array in ditchToolFields.
void TestHostileInputs::ditchToolFields_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    const char *names[] = {"width", "roughness", "gradient", "side slope", "depth", "flow"};
    for (const QString &kind : {QStringLiteral("矩形明沟"), QStringLiteral("梯形明沟")}) {
        for (int field = 0; field < 6; ++field) {
            for (const auto &[what, text] : hostileTexts())
                QTest::addRow("%s %s: %s", qPrintable(kind), names[field], what) << field << kind << text;
        }
    }
}

void TestHostileInputs::ditchToolFields()
{
    QFETCH(int, field);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    ToolCalc::DitchToolInput input;
    input.kind = kind;
    // Only the flow row runs with byDepth false; every other row runs with byDepth true.
    input.byDepth = field != 5;
    // Same order as names in ditchToolFields_data, so the row's field index picks the matching
    // text.
    QString *texts[] = {&input.widthText, &input.roughnessText, &input.gradientText, &input.sideSlopeText,
                        &input.depthText, &input.flowText};
    *texts[field] = text;
    const ToolCalc::DitchToolOutcome outcome = ToolCalc::DitchToolCalc(input);
    switch (outcome.status) {
    case ToolCalc::DitchToolOutcome::Status::InputError:
        // A side slope of (almost) 0 has its own balloon.
        if (field == 3 && outcome.balloon == QStringLiteral("出错：梯形边坡系数不能为0,数值有误，请检查！"))
            break;
        QVERIFY2(isBalloon(outcome.balloon), qPrintable(outcome.balloon));
        QVERIFY(outcome.field != ToolCalc::DitchField::None);
        break;
    // Both a too-deep result and a normal result must still give a result line.
    case ToolCalc::DitchToolOutcome::Status::TooDeep:
    case ToolCalc::DitchToolOutcome::Status::Ok:
        QVERIFY(!outcome.resultLine.isEmpty());
        break;
    }
}

// The rows for "empty", "spaces" and "NUL inside" are skipped, leaving 18 texts for each of the 4
// parameters, 72 rows in all.
void TestHostileInputs::formulaDialogParameters_data()
{
    QTest::addColumn<int>("parameter"); // a1, c, b, n
    QTest::addColumn<QString>("text");
    const char *names[] = {"a1", "c", "b", "n"};
    for (int p = 0; p < 4; ++p) {
        for (const auto &[what, text] : hostileTexts()) {
            if (text.trimmed().isEmpty() || text.contains(QChar(0)))
                continue; // the dialog refuses an unfilled field; the file cannot hold NUL
            QTest::addRow("%s: %s", names[p], what) << p << text;
        }
    }
}

void TestHostileInputs::formulaDialogParameters()
{
    // The formula dialog stores its parameters as typed; the calculation with such a
    // formula gives a result or the evaluator's message.
    QFETCH(int, parameter);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    TFormulaObject formula;
    formula.Formula_Type = 4369;
    formula.a1 = QStringLiteral("1500");
    formula.c = QStringLiteral("0.6");
    formula.b = QStringLiteral("6");
    formula.n = QStringLiteral("0.65");
    // Same order as names in formulaDialogParameters_data, so the parameter index picks the field.
    QString *fields[] = {&formula.a1, &formula.c, &formula.b, &formula.n};
    *fields[parameter] = text;
    UserFormulaLines lines;
    lines.addFormula(QStringLiteral("用户省"), QStringLiteral("用户市"), formula);
    // The formula is saved to this row's own temporary file, and the engine below is opened with
    // that file as its user formulas file.
    lines.save(path);

    auto engine = openEngine(m_fixture->path(), path);
    QVERIFY(engine);
    engine->loadCityList(QStringLiteral("用户省"));
    // The city must load even with a hostile parameter; only the calculation may report the
    // problem.
    QVERIFY(engine->loadCity(QStringLiteral("用户省"), QStringLiteral("用户市"), false).loaded);
    CalcRequest request;
    request.province = QStringLiteral("用户省");
    request.city = QStringLiteral("用户市");
    request.material = QStringLiteral("PVC-U雨水管");
    const CalcOutcome outcome = engine->calculate(request);
    // Only two outcomes pass: Error with the designed prefix, or Ok. Any other status fails the
    // row.
    if (outcome.status == CalcOutcome::Status::Error)
        QVERIFY2(outcome.message.startsWith(QStringLiteral("出错：")), qPrintable(outcome.message));
    else
        QCOMPARE(int(outcome.status), int(CalcOutcome::Status::Ok));
}

void TestHostileInputs::hugeExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("expect"); // 1: a value, 0: a message, -1: either
    // "1" followed by "+1" pairs stops at 1048575 characters, the first odd size not below 2^20 -
    // 2: 524288 ones, so the sum is 524288.
    QString sum = QStringLiteral("1");
    sum.reserve(1 << 20);
    while (sum.size() < (1 << 20) - 2)
        sum += QStringLiteral("+1");
    QTest::newRow("1 MB of sums") << sum << 1;
    // Though made of digits only, this text must give a message and not a value.
    QTest::newRow("1 MB of one number") << QString(1 << 20, QLatin1Char('7')) << 0;
    QTest::newRow("1 MB of blanks") << QString(1 << 20, QLatin1Char(' ')) << -1;
    QTest::newRow("1 MB of operators") << QString(1 << 20, QLatin1Char('^')) << 0;
    QTest::newRow("1 MB of letters") << QString(1 << 20, QLatin1Char('g')) << 0;
    // The replacement puts 524288 '^' in a row between two 2s, and this must give a message.
    QTest::newRow("1 MB of powers") << QStringLiteral("2") + QString((1 << 20) / 2, QLatin1Char(' ')).replace(QLatin1String(" "), QLatin1String("^")) + QStringLiteral("2") << 0;
    QTest::newRow("100000 nested parentheses") << QString(100000, QLatin1Char('(')) + QStringLiteral("1+2") + QString(100000, QLatin1Char(')')) << 1;
    QTest::newRow("100000 open parentheses") << QString(100000, QLatin1Char('(')) + QStringLiteral("1+2") << 0;
    QTest::newRow("100000 close parentheses") << QStringLiteral("1+2") + QString(100000, QLatin1Char(')')) << -1;
    // Each "(" becomes "(-", so 100000 minus signs sit inside 100000 pairs of parentheses around
    // 1.
    QTest::newRow("100000 nested signs") << QString(100000, QLatin1Char('(')).replace(QLatin1String("("), QLatin1String("(-")) + QStringLiteral("1") + QString(100000, QLatin1Char(')')) << -1;
}

void TestHostileInputs::hugeExpressions()
{
    // A value or the evaluator's message, in a time the window does not notice (printed,
    // not asserted: the bench measures speed).
    QFETCH(QString, expression);
    QFETCH(int, expect);
    QElapsedTimer timer;
    timer.start();
    QString message;
    double value = 0;
    try {
        // Messages arrive as StormError; an exception of any other type is not caught here and
        // fails the row through Qt Test.
        value = TFormula().Calc(expression);
    } catch (const StormError &e) {
        message = e.message();
    }
    qInfo("%s: %lld ms", QTest::currentDataTag(), static_cast<long long>(timer.elapsed()));
    if (message.isEmpty()) {
        QVERIFY2(expect != 0, "a value where a message was due");
        QVERIFY(std::isfinite(value));
    } else {
        QVERIFY2(expect != 1, qPrintable(message));
        // Besides the designed forms, the length limit rules out a message that repeats the
        // megabyte-long input.
        QVERIFY2(message.startsWith(QStringLiteral("出错：")) || message == QStringLiteral("无效的表达式"), qPrintable(message));
        QVERIFY(message.size() < 200);
    }
}

void TestHostileInputs::damagedCatalogue_data()
{
    // Beyond -1, offset -2 halves the file and -3 empties it; any other offset has its byte XORed
    // with mask.
    QTest::addColumn<qint64>("offset"); // -1: the right file opened with the wrong key
    QTest::addColumn<int>("mask");
    QTest::newRow("wrong key") << qint64(-1) << 0;
    QFile file(m_fixture->path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 size = file.size();
    for (qint64 offset : {qint64(0), qint64(15), qint64(16), qint64(20), qint64(100), qint64(1024), qint64(4095),
                          qint64(4096), qint64(4096 + 100), size / 2, size - 33, size - 1}) {
        if (offset >= 0 && offset < size) {
            QTest::addRow("byte %lld flipped", static_cast<long long>(offset)) << offset << 0xFF;
            QTest::addRow("bit 0 of byte %lld flipped", static_cast<long long>(offset)) << offset << 0x01;
        }
    }
    QTest::newRow("cut in half") << qint64(-2) << 0;
    QTest::newRow("empty file") << qint64(-3) << 0;
}

void TestHostileInputs::damagedCatalogue()
{
    QFETCH(qint64, offset);
    QFETCH(int, mask);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("STORM.db"));
    std::unique_ptr<FixtureCatalogue> other;
    if (offset == -1) {
        // Built with another key: the program's own key cannot read it.
        other = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")), QStringLiteral("another password 0123456789abcd"));
        QVERIFY(QFile::copy(other->path(), path));
    } else {
        QFile source(m_fixture->path());
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The damage is applied to an in-memory copy; the fixture file itself stays intact for the
        // other rows.
        QByteArray bytes = source.readAll();
        if (offset >= 0)
            bytes[offset] = char(bytes[offset] ^ mask);
        else if (offset == -2)
            bytes.truncate(bytes.size() / 2);
        else
            bytes.clear();
        // target exists only in this block, so its destructor closes and flushes the file before
        // the engine opens it below.
        QFile target(path);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(bytes);
    }

    StormEngine engine(BookText::fixedEstimate());
    engine.setUserFormulaFile(dir.filePath(QStringLiteral("none.txt")));
    engine.setUserPipesFile(dir.filePath(QStringLiteral("none.ini")));
    const OpenCatalogueResult opened = engine.openCatalogue(path);
    // Not Ok passes only as ConnectFailed with something after the 3-character prefix, or as
    // WrongVersion.
    if (opened.status != OpenCatalogueResult::Status::Ok) {
        // The designed message: "出错：" and the library's reason (the program then ends),
        // or the version notice for a file whose version row went wrong.
        if (opened.status == OpenCatalogueResult::Status::ConnectFailed)
            QVERIFY2(opened.message.startsWith(QStringLiteral("出错：")) && opened.message.size() > 3, qPrintable(opened.message));
        else
            QCOMPARE(int(opened.status), int(OpenCatalogueResult::Status::WrongVersion));
        // The wrong-key row must fail with ConnectFailed and never with WrongVersion.
        QVERIFY(offset != qint64(-1) || opened.status == OpenCatalogueResult::Status::ConnectFailed);
        return;
    }
    // A flip in a page the start did not read: every later read works or fails with its
    // message.
    QVERIFY(offset >= 0);
    // Every province and city is loaded and calculated to reach damaged pages. A StormError with a
    // message counts as a pass; an error outcome must carry the designed prefix.
    try {
        for (const QString &province : engine.provinces()) {
            for (const QString &city : engine.loadCityList(province)) {
                engine.loadCity(province, city, false);
                CalcRequest request;
                request.province = province;
                request.city = city;
                request.material = QStringLiteral("PVC-U雨水管");
                const CalcOutcome outcome = engine.calculate(request);
                if (outcome.status == CalcOutcome::Status::Error)
                    QVERIFY(outcome.message.startsWith(QStringLiteral("出错：")));
            }
        }
        (void)engine.materials();
    } catch (const StormError &e) {
        QVERIFY(!e.message().isEmpty());
    }
}

void TestHostileInputs::hostileNamesInUserFormulasFile_data()
{
    QTest::addColumn<QString>("name");
    // Quotes, SQL words, brackets and an equals sign, "%1%2%" (which looks like QString::arg
    // placeholders), and backslashes before a quote.
    QTest::newRow("double quote and drop") << QStringLiteral("x\"; DROP TABLE storm; --");
    QTest::newRow("single quote or") << QStringLiteral("' OR '1'='1");
    QTest::newRow("semicolons") << QStringLiteral(";;;");
    QTest::newRow("select") << QStringLiteral("SELECT * FROM storm");
    QTest::newRow("union") << QStringLiteral("a\" UNION SELECT province FROM storm --");
    QTest::newRow("ini syntax") << QStringLiteral("[北京]=;");
    QTest::newRow("percent") << QStringLiteral("%1%2%");
    QTest::newRow("backslash") << QStringLiteral("C:\\x\\\"");
}

void TestHostileInputs::hostileNamesInUserFormulasFile()
{
    // Added, listed, modified and deleted under such a name: only that name's lines change,
    // every other line stays byte for byte and the catalogue's lists are as before.
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    // A comment line holding SQL-like text, one formula line, a blank line and a last line, all of
    // which must survive untouched.
    const QStringList before = {QStringLiteral("// 注释 \"; DROP TABLE storm; --"), QStringLiteral("50001|江苏省|南京市|4369|2000|0.5||10|0.7"),
                                QString(), QStringLiteral("0|3")};
    // The file's raw bytes are kept so the final save can be compared with them byte for byte.
    TextFile::writeNew(path, before);
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray beforeBytes = raw.readAll();
    raw.close();

    // The province list and the fixture province's cities are recorded before the hostile name is
    // added.
    auto reference = openEngine(m_fixture->path(), path);
    QVERIFY(reference);
    const QStringList referenceProvinces = reference->provinces();
    reference->loadCityList(QStringLiteral("测试省"));
    const QStringList referenceCities = reference->cities();

    UserFormulaLines lines;
    lines.load(path);
    TFormulaObject formula;
    formula.Formula_Type = 4369;
    formula.a1 = QStringLiteral("1500");
    formula.c = QStringLiteral("0.6");
    formula.b = QStringLiteral("6");
    formula.n = QStringLiteral("0.65");
    // The hostile text is used as both the province and the city; the returned id is checked later
    // against the formula key.
    const int id = lines.addFormula(name, name, formula);
    lines.save(path);

    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray afterBytes = raw.readAll();
    raw.close();
    // The new entry may only add bytes after the old content; every earlier byte must be
    // unchanged.
    QVERIFY(afterBytes.startsWith(beforeBytes));

    auto engine = openEngine(m_fixture->path(), path);
    QVERIFY(engine);
    QStringList expected = referenceProvinces;
    // The engine is checked against the trimmed name; none of the rows has blanks at its ends, so
    // the trimmed name is the name itself.
    QVERIFY(engine->provinces().contains(name.trimmed()));
    QStringList provinces = engine->provinces();
    provinces.removeAll(name.trimmed());
    QCOMPARE(provinces, referenceProvinces);
    // The hostile province must list exactly one city, its own name, and no rows taken from
    // elsewhere.
    QCOMPARE(engine->loadCityList(name.trimmed()), QStringList{name.trimmed()});
    const CityLoadResult loaded = engine->loadCity(name.trimmed(), name.trimmed(), false);
    QVERIFY(loaded.loaded);
    QCOMPARE(engine->cityFormulas().size(), 1);
    // The formula's key is the id from addFormula, written as a decimal number.
    QCOMPARE(engine->cityFormulas().constFirst().first, QString::number(id));
    CalcRequest request;
    request.province = name.trimmed();
    request.city = name.trimmed();
    request.material = QStringLiteral("PVC-U雨水管");
    QCOMPARE(int(engine->calculate(request).status), int(CalcOutcome::Status::Ok));
    engine->loadCityList(QStringLiteral("测试省"));
    // The fixture province's cities must be unchanged after the hostile entry.
    QCOMPARE(engine->cities(), referenceCities);

    // Modified and deleted under that name: the other lines stay as they were.
    lines.load(path);
    formula.a1 = QStringLiteral("1600");
    lines.modifyFormula(QString::number(id), name, name, formula);
    QCOMPARE(lines.lines().mid(0, before.size()), before);
    QVERIFY(lines.deleteFormula(QString::number(id)));
    // Deleting the entry must bring the lines back exactly to the starting list, and the saved
    // file back to the starting bytes.
    QCOMPARE(lines.lines(), before);
    lines.save(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(raw.readAll(), beforeBytes);
}

void TestHostileInputs::hostileNamesInUserPipesFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("double quote and delete") << QStringLiteral("PVC\"; DELETE FROM pipe; --");
    QTest::newRow("single quote or") << QStringLiteral("' OR '1'='1");
    QTest::newRow("semicolon first") << QStringLiteral(";注释管");
    QTest::newRow("brackets") << QStringLiteral("[铸铁管]");
    QTest::newRow("closing bracket inside") << QStringLiteral("a]b");
    QTest::newRow("equals sign") << QStringLiteral("Diamter=1");
    QTest::newRow("select") << QStringLiteral("SELECT PipeName FROM pipe");
    QTest::newRow("quoted") << QStringLiteral("\"铸铁管\"");
}

void TestHostileInputs::hostileNamesInUserPipesFile()
{
    // A material saved under such a name is listed and read back under exactly that name;
    // the catalogue's materials and the other sections of the file are as before.
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString pipes = dir.filePath(QStringLiteral("自定义管道.ini"));
    // A first material, written before the hostile one, whose section must survive the later save
    // unchanged.
    SavePipeMaterial(pipes, QStringLiteral("钢管"), {QStringLiteral("100"), QStringLiteral("150")},
                     {QStringLiteral("98"), QStringLiteral("148")}, QStringLiteral("DN"), QStringLiteral("0.0125"),
                     QStringLiteral("钢管"));

    CatalogueDb db;
    // The catalogue is opened directly, without an engine; the list and the materials are read
    // from it together with the pipes file.
    Catalogue::openCatalogue(db, m_fixture->path());
    const QStringList listBefore = FillPipeList(db, pipes);
    const PipeMaterial steelBefore = LoadPipeMaterial(db, pipes, QStringLiteral("钢管"));
    // A second material that is not written to this file; its data must stay the same as well.
    const PipeMaterial castBefore = LoadPipeMaterial(db, pipes, QStringLiteral("铸铁管"));

    SavePipeMaterial(pipes, name, {QStringLiteral("50"), QStringLiteral("75")}, {QStringLiteral("48"), QStringLiteral("72")},
                     QStringLiteral("de"), QStringLiteral("0.01"), QStringLiteral("塑料管"));

    const QStringList listAfter = FillPipeList(db, pipes);
    QVERIFY2(listAfter.contains(name), qPrintable(listAfter.join(QLatin1Char(','))));
    QStringList others = listAfter;
    others.removeAll(name);
    // Apart from the new name, the list must match the earlier one, order included.
    QCOMPARE(others, listBefore);
    const PipeMaterial mine = LoadPipeMaterial(db, pipes, name);
    QCOMPARE(mine.nominal, (QStringList{QStringLiteral("50"), QStringLiteral("75")}));
    QCOMPARE(mine.inner, (QStringList{QStringLiteral("48"), QStringLiteral("72")}));
    QCOMPARE(mine.prefix, QStringLiteral("de"));
    // The saved text "0.01" must read back as exactly the double 0.01.
    QCOMPARE(mine.roughness, 0.01);
    const PipeMaterial steel = LoadPipeMaterial(db, pipes, QStringLiteral("钢管"));
    QCOMPARE(steel.nominal, steelBefore.nominal);
    QCOMPARE(steel.roughnessText, steelBefore.roughnessText);
    const PipeMaterial cast = LoadPipeMaterial(db, pipes, QStringLiteral("铸铁管"));
    QCOMPARE(cast.nominal, castBefore.nominal);
    QCOMPARE(cast.prefix, castBefore.prefix);
}

QTEST_GUILESS_MAIN(TestHostileInputs)
#include "tst_hostile_inputs.moc"
