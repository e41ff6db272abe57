// The segment table as a drainage network: the refusals of a table that is no tree draining
// to one outfall, the order of the calculation, a three-branch network against its hand
// calculation (tests/data/network) under both flow methods, and every chain data file
// computed again as a network of manholes 1..n+1 giving the chain's numbers.
#include "detail/CalcDetail.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailDocument.h"
#include "detail/DetailNetwork.h"
#include "detail/DetailRows.h"
#include "detail/NetworkLevels.h"
#include "detail/ProfileDrawing.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>
#include <cmath>

namespace {

// Reads a file under the test data folder's network directory as a JSON object. If the file cannot
// be opened, or its text is not a JSON object, the result is an empty object, so callers then read
// every key as missing (0 or an empty string).
QJsonObject readJson(const QString &name)
{
    QFile f(TestPaths::testData(QStringLiteral("network/") + name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Gives every segment the same length, area, coefficient, return period, material and slope, so
// segments built this way differ only in their two manhole names. The refusal messages therefore
// depend only on how the names are wired.
TDetailCalcData named(const QString &up, const QString &down)
{
    TDetailCalcData s = NewDetailCalcData();
    s.D_管段长度_m = 50;
    s.D_本段汇水面积_ha = 0.2;
    s.D_本段径流系数 = 0.6;
    s.D_重现期_y = 3;
    s.D_管道材质 = QStringLiteral("钢筋混凝土管");
    s.D_坡度千分之 = 3;
    s.D_起点井 = up;
    s.D_终点井 = down;
    return s;
}

// "Y1:Y2 Y2:Y3": one segment per pair, in table order ("Y1:" has no downstream name).
DetailCalcList tableOf(const QString &pairs)
{
    DetailCalcList list;
    // SkipEmptyParts drops the empty tokens left by repeated spaces. value() returns an empty
    // string for a missing part, so "Y2:" gives an empty downstream name, ":Y3" an empty upstream
    // name, ":" two empty names, and a token with no colon an empty downstream name.
    for (const QString &pair : pairs.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList names = pair.split(QLatin1Char(':'));
        list << named(names.value(0), names.value(1));
    }
    return list;
}

// The network of network.json in its table order.
DetailCalcList handNetwork()
{
    DetailCalcList list;
    // Keys missing from a segment object read as 0 or an empty string. Rows keep the file's order,
    // and the other tests rely on that order: index 0 is Y2-Y3, 1 is Y1-Y2, 2 is Y5-Y2, 3 is Y3-Y4
    // and 4 is Y6-Y3.
    for (const QJsonValue v : readJson(QStringLiteral("network.json")).value(QStringLiteral("segments")).toArray()) {
        const QJsonObject o = v.toObject();
        TDetailCalcData s = NewDetailCalcData();
        s.D_起点井 = o.value(QStringLiteral("up")).toString();
        s.D_终点井 = o.value(QStringLiteral("down")).toString();
        s.D_管段长度_m = o.value(QStringLiteral("length")).toDouble();
        s.D_本段汇水面积_ha = o.value(QStringLiteral("area")).toDouble();
        s.D_本段径流系数 = o.value(QStringLiteral("psi")).toDouble();
        s.D_重现期_y = o.value(QStringLiteral("P")).toDouble();
        s.D_坡度千分之 = o.value(QStringLiteral("slope")).toDouble();
        s.D_附加流量_ls = o.value(QStringLiteral("extra")).toDouble();
        s.D_支管汇水面积_ha = o.value(QStringLiteral("branchArea")).toDouble();
        s.D_支管径流系数 = o.value(QStringLiteral("branchPsi")).toDouble();
        s.D_支管设计流量_ls = o.value(QStringLiteral("branchFlow")).toDouble();
        s.D_管道材质 = QStringLiteral("钢筋混凝土管");
        list << s;
    }
    return list;
}

// A width measurer that always returns 0, so grid texts are built without any font; the tests
// compare only the texts.
int noWidth(const QString &) { return 0; }

// Tolerance is relative to the expected value b once |b| exceeds 1, and absolute (1e-9) below
// that. For b = 600 a difference up to 6e-7 passes; for b = 0.5 only up to 1e-9.
bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

} // namespace

// Every calculation in these slots goes through one engine, which initTestCase opens on the
// fixture catalogue and one test city.
class TestDetailNetwork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void refusedBeforeAnythingChanges();
    void chainIsOrderedAsItStands();
    void orderFromSourcesToOutfall();
    void segmentNumbersShowManholes();
    void handCalculation_data();
    void handCalculation();
    void notSmallerRuleOff();
    void recalculationKeepsSizes();
    void chainFilesAsNetworks_data();
    void chainFilesAsNetworks();
    void documentKeepsNetworkWithUndo();
    void pathToOutfall();
    void levelsOverTheTree_data();
    void levelsOverTheTree();
    void levelsNeedEveryGround();
    void profileFollowsThePath();

private:
    // Holds the catalogue folder that the engine opens; it lives as long as the test object.
    std::unique_ptr<FixtureCatalogue> m_fixture;
    // A fresh temporary directory in which the test creates no files; the engine's user formula
    // and pipe paths point into it.
    QTemporaryDir m_dir;
    std::unique_ptr<StormEngine> m_engine;
    CalcRequest inputs() const;
    DetailCalcOutcome run(DetailCalcList &list, const NetworkInputs &network, bool recalc = false);
};

// Runs once before every other slot. If the catalogue does not open, the comparison fails here and
// the later calculations have no city to work with.
void TestDetailNetwork::initTestCase()
{
    m_fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    m_engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    m_engine->setUserFormulaFile(m_dir.filePath(QStringLiteral("none.txt")));
    m_engine->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(m_engine->openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    m_engine->loadCityList(QStringLiteral("测试省"));
    m_engine->loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false);
}

// Every run uses this same request: the province and city loaded in initTestCase, a storm time of
// 10 minutes and a default slope of 3.0, each passed with its caption text.
CalcRequest TestDetailNetwork::inputs() const
{
    CalcRequest r;
    r.mode = 4;
    r.province = QStringLiteral("测试省");
    r.city = QStringLiteral("手动市");
    r.stormTime = QStringLiteral("10");
    r.stormTimeCaption = QStringLiteral("地面集水t1(分钟)：");
    r.hengGuanPoDu = QStringLiteral("3.0");
    r.hengGuanPoDuCaption = QStringLiteral("默认坡度(‰)：");
    return r;
}

// Changes list in place. With recalc set, it runs the recalculation path over results already in
// the list; the material source is taken from the same engine.
DetailCalcOutcome TestDetailNetwork::run(DetailCalcList &list, const NetworkInputs &network, bool recalc)
{
    return CalcDetail(*m_engine, list, inputs(), recalc, ChainMaterialSource(*m_engine), network);
}

// Each row pairs a table with the exact refusal. Outflow segments are listed in table order (Y3-Y4
// before Y3-Y7). A repeated segment counts as two outflows. The feeder Y0-Y1 is not part of the
// reported loop. Each outfall is listed with the segments that reach it. Missing names give the
// 1-based row number.
void TestDetailNetwork::refusals_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("two outflows") << "Y1:Y2 Y3:Y4 Y2:Y3 Y3:Y7"
                                  << QStringLiteral("井Y3有两条出流管段：Y3-Y4、Y3-Y7");
    QTest::newRow("three outflows") << "Y1:Y2 Y1:Y3 Y1:Y4"
                                    << QStringLiteral("井Y1有3条出流管段：Y1-Y2、Y1-Y3、Y1-Y4");
    QTest::newRow("same segment twice") << "Y1:Y2 Y1:Y2" << QStringLiteral("井Y1有两条出流管段：Y1-Y2、Y1-Y2");
    QTest::newRow("circle") << "Y0:Y1 Y1:Y2 Y2:Y3 Y3:Y1"
                            << QStringLiteral("管段形成环路：Y1-Y2、Y2-Y3、Y3-Y1");
    QTest::newRow("circle of two") << "A:B B:A" << QStringLiteral("管段形成环路：A-B、B-A");
    QTest::newRow("upstream is downstream") << "Y1:Y2 Y2:Y2"
                                            << QStringLiteral("管段Y2-Y2的起点井与终点井是同一个井Y2");
    QTest::newRow("two outfalls")
        << "Y1:Y2 Y2:Y3 Y5:Y6"
        << QStringLiteral("管网只能有一个出水口，现有2个：Y3（Y1-Y2、Y2-Y3）；Y6（Y5-Y6），管段没有全部汇到同一出水口");
    QTest::newRow("downstream name missing") << "Y1:Y2 Y2:" << QStringLiteral("第2行管段（起点井Y2）缺少终点井名称");
    QTest::newRow("upstream name missing") << "Y1:Y2 :Y3" << QStringLiteral("第2行管段（终点井Y3）缺少起点井名称");
    QTest::newRow("both names missing") << "Y1:Y2 :" << QStringLiteral("第2行管段没有起点井和终点井名称");
}

// Checks the ordering on its own first, which must refuse with an empty order. Then it checks the
// full calculation: it must return Error, the same message behind the "出错：" prefix, and a list
// equal to the input.
void TestDetailNetwork::refusals()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    const DetailCalcList list = tableOf(table);
    const NetworkOrder o = OrderNetwork(list);
    QVERIFY(!o.ok);
    QCOMPARE(o.message, message);
    QVERIFY(o.order.isEmpty());

    // The calculation refuses it before anything changes.
    DetailCalcList computed = list;
    const DetailCalcOutcome out = run(computed, NetworkInputs{});
    QCOMPARE(out.status, DetailCalcOutcome::Status::Error);
    QCOMPARE(out.message, QStringLiteral("出错：") + message);
    QCOMPARE(computed, list);
}

void TestDetailNetwork::refusedBeforeAnythingChanges()
{
    DetailCalcList list = tableOf(QStringLiteral("Y1:Y2 Y2:Y3 Y3:Y1"));
    list[0].D_坡度千分之 = 0; // the default slope would be written in a calculation
    const DetailCalcList before = list;
    // The loop is refused before any segment is written, so the zero slope on row 0 is not
    // replaced by the default slope.
    QCOMPARE(run(list, NetworkInputs{}).status, DetailCalcOutcome::Status::Error);
    QCOMPARE(list, before);
}

// Segments without any manhole names are not a network; they are taken as a chain in table order.
// Each row receives only the row before it, and a row's number is built from its position: index 1
// becomes "2-3".
void TestDetailNetwork::chainIsOrderedAsItStands()
{
    DetailCalcList chain{named({}, {}), named({}, {}), named({}, {})};
    const NetworkOrder o = OrderNetwork(chain);
    QVERIFY(o.ok);
    QVERIFY(!o.network);
    QCOMPARE(o.order, (QList<int>{0, 1, 2}));
    QCOMPARE(o.arriving.at(0), QList<int>{});
    QCOMPARE(o.arriving.at(2), QList<int>{1});
    QCOMPARE(SegmentNumberOf(chain, 1), QStringLiteral("2-3"));
}

// The order must match the hand order stored for the 流量叠加 method: every segment comes after the
// segments that flow into it, ending at the outfall segment Y3-Y4.
void TestDetailNetwork::orderFromSourcesToOutfall()
{
    const DetailCalcList list = handNetwork();
    const NetworkOrder o = OrderNetwork(list);
    QVERIFY2(o.ok, qPrintable(o.message));
    QStringList names;
    for (int i : o.order)
        names << SegmentNumberOf(list, i);
    const QJsonArray expected = readJson(QStringLiteral("expected.json"))
                                    .value(QStringLiteral("流量叠加"))
                                    .toObject()
                                    .value(QStringLiteral("order"))
                                    .toArray();
    QStringList hand;
    for (const QJsonValue v : expected)
        hand << v.toString();
    QCOMPARE(names, hand);
    QCOMPARE(SegmentNumberOf(list, o.outfallSegment), QStringLiteral("Y3-Y4"));
    // Y2-Y3 (row 1) receives Y1-Y2 (row 2) and Y5-Y2 (row 3).
    QCOMPARE(o.arriving.at(0), (QList<int>{1, 2}));
}

// Row 0 of the grid is the header, so grid row r shows list index r-1. Row 1 is index 0 (Y2-Y3)
// and row 5 is index 4 (Y6-Y3), numbered by their manhole names.
void TestDetailNetwork::segmentNumbersShowManholes()
{
    const DetailCalcList list = handNetwork();
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, noWidth);
    RefreshDetailRows(grid, list, 1, static_cast<int>(list.size()), false, noWidth);
    QCOMPARE(grid.cell(1, 0), QStringLiteral("Y2-Y3"));
    QCOMPARE(grid.cell(2, 0), QStringLiteral("Y1-Y2"));
    QCOMPARE(grid.cell(5, 0), QStringLiteral("Y6-Y3"));
}

// Runs the hand comparison once for each flow method; the method travels as an int through the
// data column.
void TestDetailNetwork::handCalculation_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("流量叠加") << int(NetworkFlowMethod::FlowSum);
    QTest::newRow("面积叠加") << int(NetworkFlowMethod::AreaSum);
}

// The hand values are looked up under the method's text and then by segment number, and every
// segment must have an entry. Ten computed quantities are each compared with near(); a failure
// message prints both numbers to 17 digits.
void TestDetailNetwork::handCalculation()
{
    QFETCH(int, method);
    NetworkInputs network;
    network.method = NetworkFlowMethod(method);
    DetailCalcList list = handNetwork();
    const DetailCalcOutcome out = run(list, network);
    QVERIFY2(out.status == DetailCalcOutcome::Status::Done, qPrintable(out.message));
    // The order is taken again from the computed list, so that TimeSettingSegment and TimePathText
    // use the same order that the calculation used.
    const NetworkOrder order = OrderNetwork(list);
    const QJsonObject hand = readJson(QStringLiteral("expected.json"))
                                 .value(NetworkFlowMethodText(network.method))
                                 .toObject()
                                 .value(QStringLiteral("segments"))
                                 .toObject();
    QCOMPARE(hand.size(), list.size());
    for (int i = 0; i < list.size(); ++i) {
        const TDetailCalcData &s = list.at(i);
        const QString name = SegmentNumberOf(list, i);
        const QJsonObject h = hand.value(name).toObject();
        const auto check = [&](const char *what, double value, const QString &key) {
            const double expected = h.value(key).toDouble();
            if (!near(value, expected))
                QFAIL(qPrintable(QStringLiteral("%1 %2: %3, by hand %4").arg(name, QString::fromUtf8(what)).arg(value, 0, 'g', 17).arg(expected, 0, 'g', 17)));
        };
        check("time of concentration", s.D_汇流时间_min, QStringLiteral("t"));
        check("flow time", s.D_管内时间_min, QStringLiteral("tf"));
        check("intensity", s.D_暴雨强度_lsha, QStringLiteral("q"));
        check("transferred area", s.D_转输汇水面积_ha, QStringLiteral("Ft"));
        check("average coefficient", s.D_综合径流系数, QStringLiteral("psia"));
        check("design flow", s.D_设计流量_ls, QStringLiteral("Q"));
        check("unit flow", s.D_单位流量lsha, QStringLiteral("unit"));
        check("diameter", s.D_管径mm, QStringLiteral("D"));
        check("velocity", s.D_流速_ms, QStringLiteral("v"));
        check("capacity", s.D_排水能力_ls, QStringLiteral("cap"));
        // The path that set the time of concentration.
        const int from = TimeSettingSegment(list, order, i);
        const QJsonValue handFrom = h.value(QStringLiteral("timeFrom"));
        // A negative index means no upstream segment set the time. It is compared as an empty
        // string with a JSON null, which marks a start segment in the hand file.
        QCOMPARE(from < 0 ? QString() : SegmentNumberOf(list, from), handFrom.isNull() ? QString() : handFrom.toString());
    }
    // The not-smaller rule raised Y2-Y3 from d500 to the d600 of Y1-Y2, and says so.
    QCOMPARE(out.notes, QStringList{QStringLiteral("管段Y2-Y3：按流量为d500，不小于上游来管Y1-Y2（d600），取d600")});
    // Index 3 is Y3-Y4; its time came down from Y1-Y2 through Y2-Y3. Index 1, Y1-Y2, starts with
    // t1 alone.
    QCOMPARE(TimePathText(list, order, 3), QStringLiteral("t1 → Y1-Y2 → Y2-Y3"));
    QCOMPARE(TimePathText(list, order, 1), QStringLiteral("t1（起端）"));
}

// With the rule off, no segment is raised to its upstream size. Indices 0 and 1 keep their own
// sizes, 500 and 600, which makes Y2-Y3 smaller than the Y1-Y2 that flows into it.
void TestDetailNetwork::notSmallerRuleOff()
{
    NetworkInputs network;
    network.notSmallerThanUpstream = false;
    DetailCalcList list = handNetwork();
    QCOMPARE(run(list, network).status, DetailCalcOutcome::Status::Done);
    QCOMPARE(list.at(0).D_管径mm, 500.0); // Y2-Y3 keeps what its flow asks for
    QCOMPARE(list.at(1).D_管径mm, 600.0);
}

// A recalculation over the results of a first run must change no field and write no note. The d600
// that the rule gave Y2-Y3 stays as it is.
void TestDetailNetwork::recalculationKeepsSizes()
{
    DetailCalcList list = handNetwork();
    QCOMPARE(run(list, NetworkInputs{}).status, DetailCalcOutcome::Status::Done);
    const DetailCalcList initial = list;
    const DetailCalcOutcome again = run(list, NetworkInputs{}, true);
    QCOMPARE(again.status, DetailCalcOutcome::Status::Done);
    QVERIFY(again.notes.isEmpty());
    QCOMPARE(list, initial);
}

// Only files that load as detailed-calculation files are used. Each gives two rows, one for the
// first calculation and one for the recalculation.
void TestDetailNetwork::chainFilesAsNetworks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("recalc");
    const QDir dir(TestPaths::testData(QStringLiteral("detail")));
    // Every chain data file of the data-file tests that is a detailed-calculation file.
    for (const QString &name : dir.entryList({QStringLiteral("v1*.txt"), QStringLiteral("findings.txt")}, QDir::Files)) {
        if (!LoadDetailData(dir.filePath(name)).isDetailFile)
            continue;
        QTest::newRow(qPrintable(name + QStringLiteral(" initial"))) << dir.filePath(name) << false;
        QTest::newRow(qPrintable(name + QStringLiteral(" recalc"))) << dir.filePath(name) << true;
    }
}

// Each chain file is computed twice: once as it stands, and once with manholes numbered so that
// the chain becomes a network. The two outcomes, totals and every field other than the manhole
// names must match exactly.
void TestDetailNetwork::chainFilesAsNetworks()
{
    QFETCH(QString, file);
    QFETCH(bool, recalc);
    const DetailFileLoad load = LoadDetailData(file);
    QVERIFY(load.isDetailFile);
    DetailCalcList chain = load.content.segments;
    QVERIFY(!chain.isEmpty());
    QVERIFY(!hasManholeNames(chain));
    DetailCalcList network = chain;
    // Segment i runs from manhole i+1 to i+2. A chain of 3 gives 1-2, 2-3 and 3-4, with one
    // outfall at 4.
    for (int i = 0; i < network.size(); ++i) {
        network[i].D_起点井 = QString::number(i + 1);
        network[i].D_终点井 = QString::number(i + 2);
    }
    NetworkInputs settings;
    // Only the network run has the not-smaller rule turned off; the chain run uses the default
    // settings.
    settings.notSmallerThanUpstream = false;
    const DetailCalcOutcome a = run(chain, NetworkInputs{}, recalc);
    const DetailCalcOutcome b = run(network, settings, recalc);
    QCOMPARE(b.status, a.status);
    QCOMPARE(a.status, DetailCalcOutcome::Status::Done); // the chains compute to the end
    QCOMPARE(b.message, a.message);
    QCOMPARE(b.failedRow, a.failedRow);
    QCOMPARE(b.totalLength, a.totalLength);
    QCOMPARE(b.totalArea, a.totalArea);
    for (int i = 0; i < chain.size(); ++i) {
        // The names are cleared on a copy, because they are the one field that was set differently
        // before the runs.
        TDetailCalcData s = network.at(i);
        s.D_起点井.clear();
        s.D_终点井.clear();
        QCOMPARE(s, chain.at(i)); // every number to the last bit
    }
    // The grids as texts, the segment numbers included (manholes 1..n+1 read as the chain's).
    DetailGridTexts ga, gb;
    RefreshStringGridHeader(ga, true, false, noWidth);
    RefreshStringGridHeader(gb, true, false, noWidth);
    RefreshDetailRows(ga, chain, 1, static_cast<int>(chain.size()), false, noWidth);
    RefreshDetailRows(gb, network, 1, static_cast<int>(network.size()), false, noWidth);
    // The numbers read from the manhole names, such as "2-3", must equal the numbers the chain
    // builds from row positions, so the whole rows match.
    QCOMPARE(gb.rows, ga.rows);
}

// Changing the network settings is one undoable step with its own text. Clearing the document
// resets the settings together with the segments, and undoing the clear brings both back, as the
// restored grid row shows.
void TestDetailNetwork::documentKeepsNetworkWithUndo()
{
    DetailDocument doc;
    doc.add(named(QStringLiteral("Y1"), QStringLiteral("Y2")));
    NetworkInputs network;
    network.method = NetworkFlowMethod::AreaSum;
    network.manholes << NetworkManhole{QStringLiteral("Y1"), 10.0, std::nullopt, std::nullopt};
    doc.setNetwork(network);
    QCOMPARE(doc.network(), network);
    QCOMPARE(doc.undoStack()->undoText(), QStringLiteral("修改管网设置"));
    doc.undo();
    QCOMPARE(doc.network(), NetworkInputs{});
    doc.redo();
    QCOMPARE(doc.network(), network);
    doc.clear();
    QCOMPARE(doc.network(), NetworkInputs{});
    doc.undo();
    QCOMPARE(doc.network(), network);
    QCOMPARE(doc.grid().cell(1, 0), QStringLiteral("Y1-Y2"));
}

void TestDetailNetwork::pathToOutfall()
{
    DetailCalcList list = handNetwork();
    const NetworkOrder order = OrderNetwork(list);
    // Joins the segment numbers of a path with spaces, so an empty path gives an empty string.
    const auto names = [&](const QList<int> &path) {
        QStringList out;
        for (int i : path)
            out << SegmentNumberOf(list, i);
        return out.join(QLatin1Char(' '));
    };
    // The longest path: Y1-Y2 (100 m) + Y2-Y3 + Y3-Y4 beats Y5 (80 m) and Y6 (60 m).
    QCOMPARE(names(PathToOutfall(list, order, {})), QStringLiteral("Y1-Y2 Y2-Y3 Y3-Y4"));
    // A path that starts from a named manhole follows the outflow segments from that manhole. Y4
    // is the outfall manhole and has no outflow segment, so its path is empty.
    QCOMPARE(names(PathToOutfall(list, order, QStringLiteral("Y6"))), QStringLiteral("Y6-Y3 Y3-Y4"));
    QCOMPARE(names(PathToOutfall(list, order, QStringLiteral("Y4"))), QString());
}

// The ground levels of network.json, start depth 1.2 m, minimum cover 0.7 m.
static NetworkInputs handManholes()
{
    NetworkInputs network;
    // Only the name and ground level are read for each manhole; the two optional fields stay
    // empty. A missing ground value reads as 0.
    for (const QJsonValue v : readJson(QStringLiteral("network.json")).value(QStringLiteral("manholes")).toArray())
        network.manholes << NetworkManhole{v.toObject().value(QStringLiteral("name")).toString(),
                                           v.toObject().value(QStringLiteral("ground")).toDouble(), std::nullopt,
                                           std::nullopt};
    return network;
}

static ChainLevelInputs handLevelInputs()
{
    // The start depth and the minimum cover are given as text, in the same form as the level
    // inputs of a chain.
    ChainLevelInputs in;
    in.startKind = ChainLevelInputs::Start::Depth;
    in.startValue = QStringLiteral("1.2");
    in.minCover = QStringLiteral("0.7");
    in.join = ManholeJoin::CrownToCrown;
    return in;
}

// Makes one row for each segment that has hand levels, named by its segment number.
void TestDetailNetwork::levelsOverTheTree_data()
{
    QTest::addColumn<QString>("segment");
    const QJsonObject hand =
        readJson(QStringLiteral("expected.json")).value(QStringLiteral("levels")).toObject().value(QStringLiteral("segments")).toObject();
    for (const QString &name : hand.keys())
        QTest::newRow(qPrintable(name)) << name;
}

// For each segment, the calculation and the levels are computed again. The segment is found by its
// number, and its upstream and downstream inverts are checked against the hand values with near().
void TestDetailNetwork::levelsOverTheTree()
{
    QFETCH(QString, segment);
    DetailCalcList list = handNetwork();
    QCOMPARE(run(list, NetworkInputs{}).status, DetailCalcOutcome::Status::Done);
    const NetworkLevels levels = ComputeNetworkLevels(list, handLevelInputs(), handManholes());
    QVERIFY2(levels.levels.ok, qPrintable(levels.levels.message));
    const QJsonObject hand = readJson(QStringLiteral("expected.json")).value(QStringLiteral("levels")).toObject();
    int index = -1;
    for (int i = 0; i < list.size(); ++i)
        if (SegmentNumberOf(list, i) == segment)
            index = i;
    QVERIFY(index >= 0);
    const QJsonObject h = hand.value(QStringLiteral("segments")).toObject().value(segment).toObject();
    QVERIFY(near(levels.levels.segments.at(index).invertUp, h.value(QStringLiteral("invertUp")).toDouble()));
    QVERIFY(near(levels.levels.segments.at(index).invertDown, h.value(QStringLiteral("invertDown")).toDouble()));
    // The drop of this segment into the manhole it ends at (none at the outfall).
    const QJsonValue drop = hand.value(QStringLiteral("drops")).toObject().value(segment);
    bool found = false;
    for (const ManholeDrop &d : levels.drops) {
        if (d.segment != index)
            continue;
        found = true;
        QCOMPARE(d.manhole, DownstreamManholeOf(list, index));
        QVERIFY2(near(d.height, drop.toDouble()), qPrintable(QString::number(d.height, 'g', 17)));
    }
    QCOMPARE(found, !drop.isUndefined());
}

// When Y5 loses its ground level, the levels are refused and the message names that manhole. With
// every ground level present, the drop lines report the junction drop at the manhole where the
// segment ends.
void TestDetailNetwork::levelsNeedEveryGround()
{
    DetailCalcList list = handNetwork();
    QCOMPARE(run(list, NetworkInputs{}).status, DetailCalcOutcome::Status::Done);
    NetworkInputs network = handManholes();
    network.manholes.removeIf([](const NetworkManhole &m) { return m.name == QStringLiteral("Y5"); });
    const NetworkLevels levels = ComputeNetworkLevels(list, handLevelInputs(), network);
    QVERIFY(!levels.levels.ok);
    QCOMPARE(levels.levels.message, QStringLiteral("井Y5没有地面标高"));
    // The junction drop of Y6-Y3 (1.18 m by hand) is listed at Y3.
    const NetworkLevels all = ComputeNetworkLevels(list, handLevelInputs(), handManholes());
    QVERIFY(NetworkDropLines(list, all).contains(QStringLiteral("井Y3：管段Y6-Y3跌水 1.18 m")));
}

// The profile drawn along the path from Y6 holds only that path's manholes and texts. Its first
// invert point is the upstream invert of index 4 (Y6-Y3), mapped through the geometry's own y().
void TestDetailNetwork::profileFollowsThePath()
{
    DetailCalcList list = handNetwork();
    QCOMPARE(run(list, NetworkInputs{}).status, DetailCalcOutcome::Status::Done);
    const NetworkLevels levels = ComputeNetworkLevels(list, handLevelInputs(), handManholes());
    QVERIFY(levels.levels.ok);
    const NetworkOrder order = OrderNetwork(list);
    const ProfileGeometry g = BuildPathProfileGeometry(list, levels.levels, PathToOutfall(list, order, QStringLiteral("Y6")));
    QCOMPARE(g.manholes.size(), 3); // Y6, Y3, Y4
    QStringList texts;
    for (const ProfileText &t : g.texts)
        texts << t.text;
    QVERIFY(texts.contains(QStringLiteral("Y6")));
    QVERIFY(texts.contains(QStringLiteral("Y4")));
    QVERIFY(!texts.contains(QStringLiteral("Y1")));
    QCOMPARE(g.invert.first().y(), g.y(levels.levels.segments.at(4).invertUp)); // Y6-Y3 starts the drawing
    // The default path is the longest: Y1, Y2, Y3, Y4.
    const ProfileGeometry longest = BuildPathProfileGeometry(list, levels.levels, PathToOutfall(list, order, {}));
    QCOMPARE(longest.manholes.size(), 4);
}

QTEST_GUILESS_MAIN(TestDetailNetwork)
#include "tst_detail_network.moc"
