// The shipped catalogue against the values its sources publish.
//
// Every formula of resources/catalogue/storm.csv is computed by the program itself, from the
// built-in catalogue: the engine loads the city and computes the intensity for P and t as
// the main window does (the formula selected for a city chosen by hand, the automatic choice
// or the main-formula preference otherwise), and compared with the check values
// of tests/data/check_values.csv: intensities and rainfall depths printed in the official
// documents, or, where a document prints no table, values recomputed from its published
// parameters (these still catch a parameter mistyped into the catalogue or an expression
// the evaluator reads differently from the formula on paper).
#include "tests/common/Csv.h"
#include "tests/common/TestPaths.h"

#include "calc/PadToWidth.h"
#include "calc/StormEngine.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FormulaObject.h"
#include "catalogue/FormulaScreen.h"
#include "catalogue/FormulaText.h"
#include "common/Numbers.h"
#include "common/StormError.h"

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>

namespace {

// Published values are printed to three decimals and the formulas' parameters to three or
// four significant digits; 0.5 % separates a transcription error from rounding.
constexpr double Tolerance = 0.005;

// Depths in mm from an intensity in L/(s·ha), as the documents convert (1 mm/min = 167 L/(s·ha)).
constexpr double LShaPerMmMin = 167.0;

const QStringList PipeTypes = {QStringLiteral("塑料管"), QStringLiteral("混凝土管"), QStringLiteral("铸铁管"), QStringLiteral("钢管")};

QString catalogueFile(const QString &name)
{
    return TestPaths::sourceDir() + QStringLiteral("/resources/catalogue/") + name;
}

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
    f.A_Area = row.value(QStringLiteral("area"));
    f.A_source = row.value(QStringLiteral("source"));
    f.A_title = row.value(QStringLiteral("title"));
    f.A_condition = row.value(QStringLiteral("condition"));
    return f;
}

// How the program reached the formula of a check value.
enum class Path { Selected, AutomaticChoice, MainFormula, FormulaOnly };

// The position of the formula in the loaded city's list, -1 when it is not there.
int recordOf(const StormEngine &engine, const QString &id)
{
    const CityFormulaRecords &records = engine.cityFormulas();
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records.at(i).first == id)
            return static_cast<int>(i);
    return -1;
}

// The entry of the formula list that shows that record, -1 when none does.
int entryOf(const StormEngine &engine, int record)
{
    const QVector<FormulaEntry> &entries = engine.formulaEntries();
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i).record == record)
            return static_cast<int>(i);
    return -1;
}

// The intensity in L/(s·ha) that the program gives for the formula `id` of a city at P and
// t. The engine loads the city from the built-in catalogue and runs the intensity step of
// the main calculation: for a city chosen by hand with the formula's entry selected; for an
// automatic city by its choice, when that choice falls on this formula at P and t; else
// with the main-formula preference and the formula's entry, when the city lists it so. A
// formula the calculation reaches by none of these (one the automatic choice passes over)
// is computed by the catalogue's own evaluation of one formula, as the import screen and
// the curve tables compute it. Throws StormError.
double programIntensity(StormEngine &engine, const QString &province, const QString &city, const QString &id, double P,
                        double t, Path *path)
{
    for (const bool mainOnly : {false, true}) {
        engine.loadCityList(province);
        const CityLoadResult load = engine.loadCity(province, city, mainOnly);
        if (!load.loaded || load.uncheckMainOnly)
            continue;
        const int record = recordOf(engine, id);
        const int entry = entryOf(engine, record);
        if (record < 0 || entry < 0)
            continue;
        const bool manual = load.calcType < 0 || mainOnly;
        if (manual)
            engine.selectEntry(entry);
        const CalcOutcome outcome = engine.calculateIntensity(province, city, P, t, mainOnly);
        if (outcome.status != CalcOutcome::Status::Ok)
            throw StormError(QStringLiteral("the calculation ended: ") + outcome.message);
        // The city rules may change P (海口): the value is then not this P's.
        if (engine.allData().A_重现期 != P)
            break;
        const int used = engine.selectedEntry() >= 0 ? engine.formulaEntries().at(engine.selectedEntry()).record : -1;
        if (used != record)
            continue;
        *path = manual ? (mainOnly ? Path::MainFormula : Path::Selected) : Path::AutomaticChoice;
        return engine.allData().A_暴雨强度_LSha;
    }
    engine.loadCityList(province);
    engine.loadCity(province, city, false);
    const int record = recordOf(engine, id);
    if (record < 0)
        throw StormError(QStringLiteral("the city's list does not hold the formula"));
    *path = Path::FormulaOnly;
    return FormulaScreen::IntensityLSha(engine.cityFormulas().at(record).second, P, t);
}

// A condition term as the automatic choice reads it: one test of P or t and a number.
bool conditionTermReadable(const QString &term)
{
    const QString upper = term.toUpper();
    bool ok = false;
    upper.mid(2).toDouble(&ok);
    if (!ok)
        return false;
    // "≥" is U+2265 and "≤" U+2264.
    static const QStringList tests = {QStringLiteral("P="), QStringLiteral("P>"), QStringLiteral("P\u2265"), QStringLiteral("P<"),
                                      QStringLiteral("P\u2264"), QStringLiteral("T="), QStringLiteral("T>"), QStringLiteral("T\u2265"),
                                      QStringLiteral("T<"), QStringLiteral("T\u2264")};
    for (const QString &test : tests)
        if (upper.startsWith(test))
            return true;
    return false;
}

bool readSeries(const QString &text, QList<double> *values)
{
    values->clear();
    for (const QString &entry : text.split(QLatin1Char('|'))) {
        bool ok = false;
        const double v = entry.toDouble(&ok);
        if (!ok)
            return false;
        *values << v;
    }
    return true;
}

} // namespace

class TestCatalogueCheckValues : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void checkValue_data();
    void checkValue();
    void tableLookupMatchesPublishedDepths_data();
    void tableLookupMatchesPublishedDepths();
    void formulaRow_data();
    void formulaRow();
    void automaticCity_data();
    void automaticCity();
    void pipeMaterial_data();
    void pipeMaterial();
    void pipeOrderSuitsTheModes();
    void riserTable();

private:
    QHash<QString, Csv::Row> m_formulas; // by id
    QList<Csv::Row> m_formulaRows;
    QList<Csv::Row> m_checks;
    QList<Csv::Row> m_autoCities;
    QList<Csv::Row> m_subStorm;
    QList<Csv::Row> m_pipes;
    QString m_catalogueFile;
    std::unique_ptr<StormEngine> m_engine;
    QHash<int, int> m_paths; // how many check values each Path reached
    QTemporaryDir m_dir;
};

void TestCatalogueCheckValues::initTestCase()
{
    m_formulaRows = readOrFail(catalogueFile(QStringLiteral("storm.csv")));
    for (const Csv::Row &row : m_formulaRows)
        m_formulas.insert(row.value(QStringLiteral("id")), row);
    m_checks = readOrFail(TestPaths::testData(QStringLiteral("check_values.csv")));
    m_autoCities = readOrFail(catalogueFile(QStringLiteral("autocity.csv")));
    m_subStorm = readOrFail(catalogueFile(QStringLiteral("substorm.csv")));
    m_pipes = readOrFail(catalogueFile(QStringLiteral("pipe.csv")));
    QVERIFY(!m_formulaRows.isEmpty());
    QVERIFY(!m_checks.isEmpty());

    // The built-in catalogue, no user files.
    m_catalogueFile = Catalogue::writeCatalogueFile();
    m_engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    m_engine->setUserFormulaFile(m_dir.filePath(QStringLiteral("none.txt")));
    m_engine->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(m_engine->openCatalogue(m_catalogueFile).status, OpenCatalogueResult::Status::Ok);
}

void TestCatalogueCheckValues::cleanupTestCase()
{
    if (m_engine)
        Catalogue::closeCatalogue(m_engine->db(), m_catalogueFile);
    // Which way the check values were reached.
    qInfo() << "selected" << m_paths.value(int(Path::Selected)) << "automatic choice"
            << m_paths.value(int(Path::AutomaticChoice)) << "main formula" << m_paths.value(int(Path::MainFormula))
            << "formula only" << m_paths.value(int(Path::FormulaOnly));
}

void TestCatalogueCheckValues::checkValue_data()
{
    QTest::addColumn<QString>("formulaId");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("kind");
    for (const Csv::Row &c : m_checks) {
        const QString id = c.value(QStringLiteral("formula_id"));
        const QString kind = c.value(QStringLiteral("kind"));
        const QString name = QStringLiteral("line %1: %2 #%3 P=%4 t=%5 %6")
                                 .arg(c.line)
                                 .arg(c.value(QStringLiteral("city")), id, c.value(QStringLiteral("P")),
                                      c.value(QStringLiteral("t")), kind);
        QTest::newRow(qPrintable(name)) << id << c.value(QStringLiteral("province")) << c.value(QStringLiteral("city"))
                                        << c.value(QStringLiteral("P")).toDouble() << c.value(QStringLiteral("t")).toDouble()
                                        << c.value(QStringLiteral("expected_q_LSha")).toDouble() << kind;
    }
}

void TestCatalogueCheckValues::checkValue()
{
    QFETCH(QString, formulaId);
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(double, P);
    QFETCH(double, t);
    QFETCH(double, expected);
    QFETCH(QString, kind);

    QVERIFY2(m_formulas.contains(formulaId), "the check value names a formula the catalogue does not hold");
    const Csv::Row &row = m_formulas.value(formulaId);
    // A check value filed under the wrong city would test the wrong formula silently.
    QCOMPARE(row.value(QStringLiteral("province")), province);
    QCOMPARE(row.value(QStringLiteral("city")), city);
    QVERIFY(expected > 0);

    double q = 0;
    Path path = Path::FormulaOnly;
    try {
        q = programIntensity(*m_engine, province, city, formulaId, P, t, &path);
        ++m_paths[int(path)];
    } catch (const StormError &e) {
        QFAIL(qPrintable(QStringLiteral("evaluation failed: ") + e.message()));
    }
    double got = q;
    if (kind == QLatin1String("depth_mm"))
        got = q * t / LShaPerMmMin;
    else
        QVERIFY2(kind == QLatin1String("q") || kind == QLatin1String("recomputed"), qPrintable(kind));
    const double deviation = std::abs(got / expected - 1);
    QVERIFY2(deviation <= Tolerance,
             qPrintable(QStringLiteral("computed %1, published %2 (%3 %)").arg(got, 0, 'g', 8).arg(expected).arg(deviation * 100, 0, 'f', 3)));
}

// The tabulated intensities of the direct lookup are the official depths over the duration.
void TestCatalogueCheckValues::tableLookupMatchesPublishedDepths_data()
{
    QTest::addColumn<double>("storedMmMin");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("publishedDepth");

    QHash<QString, QString> cityOf;
    for (const Csv::Row &a : m_autoCities)
        cityOf.insert(a.value(QStringLiteral("autocityid")), a.value(QStringLiteral("province")) + QLatin1Char('|') + a.value(QStringLiteral("city")));
    QHash<QString, double> depths; // province|city|P|t
    for (const Csv::Row &c : m_checks)
        if (c.value(QStringLiteral("kind")) == QLatin1String("depth_mm"))
            depths.insert(c.value(QStringLiteral("province")) + QLatin1Char('|') + c.value(QStringLiteral("city")) + QLatin1Char('|')
                              + c.value(QStringLiteral("P")) + QLatin1Char('|') + c.value(QStringLiteral("t")),
                          c.value(QStringLiteral("expected_q_LSha")).toDouble());

    for (const Csv::Row &s : m_subStorm) {
        const QString city = cityOf.value(s.value(QStringLiteral("autocityid")));
        const QString key = city + QLatin1Char('|') + s.value(QStringLiteral("repeatyear")) + QLatin1Char('|') + s.value(QStringLiteral("stormtime"));
        const QString name = QStringLiteral("substorm line %1: %2").arg(s.line).arg(key);
        QTest::newRow(qPrintable(name)) << s.value(QStringLiteral("storm")).toDouble() << s.value(QStringLiteral("type")).toInt()
                                        << s.value(QStringLiteral("stormtime")).toDouble() << depths.value(key, -1.0);
    }
}

void TestCatalogueCheckValues::tableLookupMatchesPublishedDepths()
{
    QFETCH(double, storedMmMin);
    QFETCH(int, type);
    QFETCH(double, t);
    QFETCH(double, publishedDepth);
    QVERIFY2(publishedDepth > 0, "no published depth for this tabulated value");
    QCOMPARE(type, FormulaTypeBits::UnitMmMin);
    QVERIFY(std::abs(storedMmMin * t / publishedDepth - 1) < 1e-9);
}

// Every formula row carries what the lists, the book and the automatic choice need.
void TestCatalogueCheckValues::formulaRow_data()
{
    QTest::addColumn<int>("line");
    for (const Csv::Row &row : m_formulaRows)
        QTest::newRow(qPrintable(QStringLiteral("#%1 %2").arg(row.value(QStringLiteral("id")), row.value(QStringLiteral("city")))))
            << row.line;
}

void TestCatalogueCheckValues::formulaRow()
{
    QFETCH(int, line);
    const Csv::Row &row = m_formulaRows.at(line - 2);
    bool ok = false;
    const int id = row.value(QStringLiteral("id")).toInt(&ok);
    QVERIFY(ok && id > 0 && id < 50000);
    int sameId = 0;
    for (const Csv::Row &other : m_formulaRows)
        sameId += other.value(QStringLiteral("id")).toInt() == id;
    QVERIFY2(sameId == 1, "formula ids are unique");
    for (const char *column : {"province", "city", "area", "source", "title"})
        QVERIFY2(!row.value(QLatin1String(column)).trimmed().isEmpty(), column);
    QVERIFY(row.value(QStringLiteral("hide")).isEmpty());
    row.value(QStringLiteral("prior")).toInt(&ok);
    QVERIFY(ok);

    const TFormulaObject f = formulaFromRow(row);
    QVERIFY(FormulaTypeBits::unitOf(f.Formula_Type) != FormulaTypeBits::Unit::None);
    // A logarithm written into a parameter only works as a range variable.
    const bool usesLog = (f.a1 + f.b + f.n).contains(QStringLiteral("LN"), Qt::CaseInsensitive)
                         || (f.a1 + f.b + f.n).contains(QStringLiteral("LG"), Qt::CaseInsensitive);
    if (usesLog)
        QVERIFY(FormulaText::rangeVariablesApply(f));

    const QString condition = row.value(QStringLiteral("condition"));
    if (!condition.isEmpty())
        for (const QString &term : condition.split(QLatin1Char('|')))
            QVERIFY2(conditionTermReadable(term), qPrintable(term));

    bool checked = false;
    for (const Csv::Row &c : m_checks)
        checked = checked || c.value(QStringLiteral("formula_id")) == row.value(QStringLiteral("id"));
    QVERIFY2(checked, "every shipped formula has at least one check value");
}

void TestCatalogueCheckValues::automaticCity_data()
{
    QTest::addColumn<QString>("autocityid");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("calcType");
    for (const Csv::Row &a : m_autoCities)
        QTest::newRow(qPrintable(a.value(QStringLiteral("city"))))
            << a.value(QStringLiteral("autocityid")) << a.value(QStringLiteral("province")) << a.value(QStringLiteral("city"))
            << a.value(QStringLiteral("calc_type")).toInt();
}

void TestCatalogueCheckValues::automaticCity()
{
    QFETCH(QString, autocityid);
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(int, calcType);
    QVERIFY(calcType >= 1 && calcType <= 6);

    QList<Csv::Row> formulas;
    for (const Csv::Row &row : m_formulaRows)
        if (row.value(QStringLiteral("province")) == province && row.value(QStringLiteral("city")) == city)
            formulas << row;
    QVERIFY2(!formulas.isEmpty(), "an automatic city without formulas");
    std::stable_sort(formulas.begin(), formulas.end(), [](const Csv::Row &x, const Csv::Row &y) {
        return x.value(QStringLiteral("prior")).toInt() < y.value(QStringLiteral("prior")).toInt();
    });
    for (const Csv::Row &row : formulas)
        QVERIFY2(!row.value(QStringLiteral("condition")).isEmpty(), "an automatic city's formula needs its conditions");

    // Interpolation and the return-period list read each condition as one "P=" term, in ascending P.
    if (calcType == 1 || calcType == 4) {
        double last = -1;
        for (const Csv::Row &row : formulas) {
            const QString condition = row.value(QStringLiteral("condition"));
            QVERIFY(condition.startsWith(QStringLiteral("P=")) && !condition.contains(QLatin1Char('|')));
            const double P = condition.mid(2).toDouble();
            QVERIFY(P > last);
            last = P;
        }
    }
    bool tabulated = false;
    for (const Csv::Row &s : m_subStorm)
        tabulated = tabulated || s.value(QStringLiteral("autocityid")) == autocityid;
    QCOMPARE(tabulated, calcType == 3);
}

void TestCatalogueCheckValues::pipeMaterial_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_pipes.size(); ++i)
        QTest::newRow(qPrintable(m_pipes.at(i).value(QStringLiteral("PipeName")))) << i;
}

void TestCatalogueCheckValues::pipeMaterial()
{
    QFETCH(int, index);
    const Csv::Row &pipe = m_pipes.at(index);
    QList<double> nominal, inner;
    QVERIFY(readSeries(pipe.value(QStringLiteral("Diamter")), &nominal));
    QVERIFY(readSeries(pipe.value(QStringLiteral("InnerDiamter")), &inner));
    QCOMPARE(inner.size(), nominal.size());
    // Sizing walks the series from the start and takes the first diameter that carries the flow.
    for (int i = 1; i < nominal.size(); ++i) {
        QVERIFY(nominal.at(i) > nominal.at(i - 1));
        QVERIFY(inner.at(i) > inner.at(i - 1));
    }
    // Nominal sizes are outside diameters (dn, D) or near the bore (DN, d): either way the
    // bore lies close to the nominal size, which catches a shifted or mistyped entry.
    for (int i = 0; i < nominal.size(); ++i)
        QVERIFY2(inner.at(i) > 0.85 * nominal.at(i) && inner.at(i) < 1.06 * nominal.at(i), qPrintable(QString::number(nominal.at(i))));
    QVERIFY(!pipe.value(QStringLiteral("Prefix")).isEmpty());
    const double roughness = pipe.value(QStringLiteral("CrudeRadio")).toDouble();
    QVERIFY(roughness >= 0.009 && roughness <= 0.014);
    QVERIFY(PipeTypes.contains(pipe.value(QStringLiteral("PipeType"))));
}

// The roof modes preselect material 3 and the outdoor modes material 7; sizing never picks a
// nominal diameter below 300, so both series must reach it, and the roof material needs
// risers in the riser table.
void TestCatalogueCheckValues::pipeOrderSuitsTheModes()
{
    QVERIFY(m_pipes.size() >= 8);
    for (int index : {3, 7}) {
        QList<double> nominal;
        QVERIFY(readSeries(m_pipes.at(index).value(QStringLiteral("Diamter")), &nominal));
        QVERIFY(nominal.last() >= 300);
    }
    QList<double> roof;
    QVERIFY(readSeries(m_pipes.at(3).value(QStringLiteral("Diamter")), &roof));
    QVERIFY(roof.first() <= 110);
    QList<double> outdoor;
    QVERIFY(readSeries(m_pipes.at(7).value(QStringLiteral("Diamter")), &outdoor));
    QVERIFY(outdoor.last() >= 1500);
}

void TestCatalogueCheckValues::riserTable()
{
    const QList<Csv::Row> risers = readOrFail(catalogueFile(QStringLiteral("table_g.csv")));
    const QString roofType = m_pipes.at(3).value(QStringLiteral("PipeType"));
    QHash<QString, double> lastFlow;
    for (const Csv::Row &r : risers) {
        const QString type = r.value(QStringLiteral("pipename"));
        QVERIFY2(PipeTypes.contains(type), qPrintable(type));
        QVERIFY(!r.value(QStringLiteral("diameter")).isEmpty() && !r.value(QStringLiteral("pre")).isEmpty());
        const double flow = r.value(QStringLiteral("flow")).toDouble();
        QVERIFY2(flow > lastFlow.value(type, 0.0), qPrintable(QStringLiteral("line %1: flows must grow within a type").arg(r.line)));
        lastFlow.insert(type, flow);
    }
    QVERIFY(lastFlow.contains(roofType));
}

QTEST_GUILESS_MAIN(TestCatalogueCheckValues)
#include "tst_catalogue_checkvalues.moc"
