// The plan of a network: positions from the manholes' X/Y when every manhole has them,
// otherwise a tree laid out from its outfall without crossing segments; the labels of the
// segments; the sheet, the segment under a point and the SVG text.
#include "common/StormError.h"
#include "detail/NetworkImport.h"
#include "detail/NetworkLayout.h"

#include "tests/common/TestPaths.h"

#include <QLineF>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <random>

// Registers DetailCalcList so it can be used as a QTest data column.
Q_DECLARE_METATYPE(DetailCalcList)

namespace {

QString fixture(const QString &name)
{
    return TestPaths::testData(QStringLiteral("network/") + name);
}

// Only the material default is set here, so every other blank cell takes the importer's own
// default.
NetworkImportResult fixtureTree(bool withManholes)
{
    NetworkImportDefaults d;
    d.material = QStringLiteral("钢筋混凝土管");
    return ImportNetworkTables(fixture(QStringLiteral("segments.csv")),
                               withManholes ? fixture(QStringLiteral("manholes.csv")) : QString(), d);
}

// Computes the cross product of (a−o) and (b−o); its sign tells which side of line oa the point b
// lies on. For example, o(0,0), a(1,0), b(0,1) gives 1·1 − 0·0 = 1.
double cross(const QPointF &o, const QPointF &a, const QPointF &b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// This is a bounding-box test with 1e-9 slack. It only decides meeting when p is already collinear
// with a and b.
bool onSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    return std::min(a.x(), b.x()) - 1e-9 <= p.x() && p.x() <= std::max(a.x(), b.x()) + 1e-9 &&
           std::min(a.y(), b.y()) - 1e-9 <= p.y() && p.y() <= std::max(a.y(), b.y()) + 1e-9;
}

// Whether two segments meet anywhere (touching and overlapping included).
bool meet(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &d)
{
    // d1 and d2 place a and b relative to line cd, and d3 and d4 place c and d relative to line
    // ab. Strictly opposite signs on both pairs mean a proper crossing.
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // Otherwise, a near-zero cross product means an endpoint lies on the other segment's line, and
    // the box test decides whether it touches.
    return (std::abs(d1) < 1e-12 && onSegment(a, c, d)) || (std::abs(d2) < 1e-12 && onSegment(b, c, d)) ||
           (std::abs(d3) < 1e-12 && onSegment(c, a, b)) || (std::abs(d4) < 1e-12 && onSegment(d, a, b));
}

// Pairs of segments that meet other than at a manhole they share.
QStringList crossings(const NetworkLayout &layout)
{
    QStringList found;
    for (int i = 0; i < layout.segments.size(); ++i) {
        for (int j = i + 1; j < layout.segments.size(); ++j) {
            const NetworkPlanSegment &s = layout.segments[i];
            const NetworkPlanSegment &t = layout.segments[j];
            // Segments that share a manhole always meet at that manhole, so such pairs are
            // skipped.
            if (s.from == t.from || s.from == t.to || s.to == t.from || s.to == t.to)
                continue;
            // The from and to fields of a plan segment are indexes into layout.nodes.
            if (meet(layout.nodes[s.from].at, layout.nodes[s.to].at, layout.nodes[t.from].at, layout.nodes[t.to].at))
                found << s.name + QStringLiteral(" × ") + t.name;
        }
    }
    return found;
}

TDetailCalcData named(const QString &from, const QString &to)
{
    // Every field except length and the two names keeps the value NewDetailCalcData gives.
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = 30;
    d.D_起点井 = from;
    d.D_终点井 = to;
    return d;
}

// A random tree of n manholes: manhole k (from 1) drains to one of 0 … k−1; 0 is the outfall.
DetailCalcList randomTree(int n, unsigned seed)
{
    // A fixed seed makes each data row build the same tree on every run.
    std::mt19937 random(seed);
    DetailCalcList list;
    for (int k = 1; k < n; ++k) {
        // The parent is drawn from at most the six previous manholes. For k=1 only 0 is possible;
        // for k=10 the choice is 4 to 9. Because each parent index is below k, there is no loop
        // and every manhole drains to J0.
        std::uniform_int_distribution<int> pick(std::max(0, k - 6), k - 1);
        list.append(named(QStringLiteral("J%1").arg(k), QStringLiteral("J%1").arg(pick(random))));
    }
    return list;
}

} // namespace

class TestNetworkLayout : public QObject {
    Q_OBJECT
private slots:
    void givenCoordinatesAreKept();
    void automaticLayoutOfTheFixture();
    void automaticLayoutOfRandomTrees_data();
    void automaticLayoutOfRandomTrees();
    void chainWithoutNames();
    void notATree_data();
    void notATree();
    void labels();
    void sheetAndPicking();
    void svgIsWellFormedWithTheLabels();
};

void TestNetworkLayout::givenCoordinatesAreKept()
{
    const NetworkImportResult r = fixtureTree(true);
    const NetworkLayout layout = LayoutNetwork(r.segments, r.network.manholes);
    // Every manhole has X and Y, so the given positions are used as they are.
    QVERIFY(layout.fromCoordinates);
    QCOMPARE(layout.nodes.size(), 8);
    for (const NetworkManhole &m : r.network.manholes) {
        const auto node = std::find_if(layout.nodes.cbegin(), layout.nodes.cend(),
                                       [&](const NetworkPlanNode &n) { return n.name == m.name; });
        QVERIFY(node != layout.nodes.cend());
        QCOMPARE(node->at, QPointF(*m.x, *m.y));
    }
    // One manhole without coordinates: the whole plan is laid out instead.
    NetworkManholeList partly = r.network.manholes;
    // Clearing one manhole's X and Y is enough to turn coordinates off for the whole plan.
    partly[3].x.reset();
    partly[3].y.reset();
    QVERIFY(!LayoutNetwork(r.segments, partly).fromCoordinates);
}

void TestNetworkLayout::automaticLayoutOfTheFixture()
{
    const NetworkImportResult r = fixtureTree(false);
    // No manhole list is given, so the layout is automatic.
    const NetworkLayout layout = LayoutNetwork(r.segments, {});
    QVERIFY(!layout.fromCoordinates);
    QCOMPARE(layout.segments.size(), 7);
    QCOMPARE(crossings(layout), QStringList());
    // The outfall Y5 is the only one and lies right of every other manhole.
    const auto outfall = std::find_if(layout.nodes.cbegin(), layout.nodes.cend(),
                                      [](const NetworkPlanNode &n) { return n.outfall; });
    QVERIFY(outfall != layout.nodes.cend());
    QCOMPARE(outfall->name, QStringLiteral("Y5"));
    // Exactly one outfall is expected.
    QCOMPARE(std::count_if(layout.nodes.cbegin(), layout.nodes.cend(), [](const NetworkPlanNode &n) { return n.outfall; }),
             1);
    for (const NetworkPlanNode &n : layout.nodes)
        if (&n != &*outfall)
            QVERIFY2(n.at.x() < outfall->at.x(), qPrintable(n.name));
    // Every segment runs to the right (downstream); the trunk Y1-Y2-Y3-Y4-Y5 is the longest
    // line and stays on one row.
    for (const NetworkPlanSegment &s : layout.segments)
        QVERIFY(layout.nodes[s.from].at.x() < layout.nodes[s.to].at.x());
    // All trunk manholes have names starting with Y. Collecting their y values into a set gives
    // size 1 only when they share one row.
    QSet<double> trunkRows;
    for (const NetworkPlanNode &n : layout.nodes)
        if (n.name.startsWith(QLatin1Char('Y')))
            trunkRows.insert(n.at.y());
    QCOMPARE(trunkRows.size(), 1);
}

void TestNetworkLayout::automaticLayoutOfRandomTrees_data()
{
    QTest::addColumn<int>("manholes");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("20") << 20 << 1u;
    QTest::newRow("60") << 60 << 7u;
    QTest::newRow("150") << 150 << 42u;
}

void TestNetworkLayout::automaticLayoutOfRandomTrees()
{
    QFETCH(int, manholes);
    QFETCH(unsigned, seed);
    // Every tree size must lay out without crossings, keep all its manholes, and put J0 right of
    // everything else.
    const NetworkLayout layout = LayoutNetwork(randomTree(manholes, seed), {});
    QCOMPARE(layout.nodes.size(), manholes);
    QCOMPARE(crossings(layout), QStringList());
    const auto outfall = std::find_if(layout.nodes.cbegin(), layout.nodes.cend(),
                                      [](const NetworkPlanNode &n) { return n.outfall; });
    QCOMPARE(outfall->name, QStringLiteral("J0"));
    for (const NetworkPlanNode &n : layout.nodes)
        if (n.name != outfall->name)
            QVERIFY(n.at.x() < outfall->at.x());
}

void TestNetworkLayout::chainWithoutNames()
{
    // Three segments with empty names are laid out as a chain. They are numbered by position, so
    // segment 1 is "2-3" and node 3 is the outfall, on the same row as node 0.
    DetailCalcList chain{NewDetailCalcData(), NewDetailCalcData(), NewDetailCalcData()};
    const NetworkLayout layout = LayoutNetwork(chain, {});
    QCOMPARE(layout.nodes.size(), 4);
    QCOMPARE(layout.segments[1].name, QStringLiteral("2-3"));
    QVERIFY(layout.nodes[3].outfall);
    QCOMPARE(layout.nodes[0].at.y(), layout.nodes[3].at.y());
    QVERIFY(layout.nodes[0].at.x() < layout.nodes[1].at.x() && layout.nodes[2].at.x() < layout.nodes[3].at.x());
}

void TestNetworkLayout::notATree_data()
{
    QTest::addColumn<DetailCalcList>("list");
    QTest::addColumn<QString>("message");
    // Segments are numbered from 1 in the message.
    QTest::newRow("two leaving") << DetailCalcList{named("A", "B"), named("A", "C")}
                                 << QStringLiteral("检查井“A”流出两段管段（第1段和第2段）");
    // The separate D-E segment does not hide the loop formed by A, B and C.
    QTest::newRow("loop") << DetailCalcList{named("A", "B"), named("B", "C"), named("C", "A"), named("D", "E")}
                          << QStringLiteral("管网成环");
}

void TestNetworkLayout::notATree()
{
    QFETCH(DetailCalcList, list);
    QFETCH(QString, message);
    try {
        LayoutNetwork(list, {});
        QFAIL("no tree laid out");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestNetworkLayout::labels()
{
    TDetailCalcData pipe = named("Y1", "Y2");
    pipe.D_管道材质 = QStringLiteral("钢筋混凝土管");
    pipe.D_管径前缀 = QStringLiteral("DN");
    // The section is built from the prefix and diameter, giving DN600. The flow keeps one decimal,
    // so 125.34 becomes "125.3L/s".
    pipe.D_管径mm = 600;
    pipe.D_坡度千分之 = 2.5;
    pipe.D_设计流量_ls = 125.34;
    TDetailCalcData ditch = named("Y2", "Y3");
    ditch.D_管道材质 = QStringLiteral("矩形明沟");
    ditch.D_沟底宽_m = 0.8;
    ditch.D_沟深度_m = 0.6;
    ditch.D_坡度千分之 = 1;
    TDetailCalcData fresh = named("Y3", "Y4");
    fresh.D_管道材质 = QStringLiteral("钢筋混凝土管");
    fresh.D_坡度千分之 = 3;
    const NetworkLayout layout = LayoutNetwork({pipe, ditch, fresh}, {});
    QCOMPARE(layout.segments[0].name, QStringLiteral("Y1-Y2"));
    QCOMPARE(layout.segments[0].section, QStringLiteral("DN600"));
    QCOMPARE(layout.segments[0].slope, QStringLiteral("2.5‰"));
    QCOMPARE(layout.segments[0].flow, QStringLiteral("125.3L/s"));
    // A ditch shows bottom width × depth, and a slope of 1 prints without trailing decimals.
    QCOMPARE(layout.segments[1].section, QStringLiteral("0.8×0.6"));
    QCOMPARE(layout.segments[1].slope, QStringLiteral("1‰"));
    // Before the calculation: no section, no flow.
    QCOMPARE(layout.segments[2].section, QString());
    QCOMPARE(layout.segments[2].flow, QString());
}

void TestNetworkLayout::sheetAndPicking()
{
    const NetworkImportResult r = fixtureTree(true);
    const NetworkLayout layout = LayoutNetwork(r.segments, r.network.manholes);
    // The flags are matched to segments by position, so only the third segment is flagged.
    const NetworkPlanSheet sheet = BuildNetworkPlanSheet(layout, {false, false, true});
    QCOMPARE(sheet.segments.size(), 7);
    QVERIFY(sheet.segments[2].flagged);
    QVERIFY(!sheet.segments[3].flagged);
    for (const QPointF &p : sheet.nodes)
        QVERIFY(sheet.frame.contains(p));
    // A plan keeps its proportions: Y1 (0,100) to Y5 (195,100) and C1 (120,40) to C2 (150,60).
    const auto at = [&](const QString &name) { return sheet.nodes[sheet.nodeNames.indexOf(name)]; };
    // Y1 and Y5 are 195 plan units apart, which gives sheet units per plan unit. C1 and C2 differ
    // by 20 in Y and 30 in X, so ×1000 and rounding gives 20000 and 30000. The C1 minus C2 order
    // shows that sheet y runs opposite to plan Y.
    const double scale = (at("Y5").x() - at("Y1").x()) / 195;
    QCOMPARE(qRound((at("C1").y() - at("C2").y()) / scale * 1000), 20000);
    QCOMPARE(qRound((at("C2").x() - at("C1").x()) / scale * 1000), 30000);
    QCOMPARE(at("Y1").y(), at("Y5").y());
    for (const NetworkPlanSheet::Segment &s : sheet.segments)
        QCOMPARE(NetworkSegmentAt(sheet, (s.from + s.to) / 2, 1), s.row);
    QCOMPARE(NetworkSegmentAt(sheet, QPointF(1, 1), 1), -1);
}

void TestNetworkLayout::svgIsWellFormedWithTheLabels()
{
    NetworkImportResult r = fixtureTree(false);
    r.segments[0].D_管径前缀 = QStringLiteral("DN");
    r.segments[0].D_管径mm = 600;
    r.segments[0].D_设计流量_ls = 80;
    // Both ends are renamed together, so "<Y&2>" stays a single manhole. The characters < and &
    // test that names are escaped in the SVG.
    r.segments[1].D_起点井 = QStringLiteral("<Y&2>");
    r.segments[0].D_终点井 = QStringLiteral("<Y&2>");
    // The single true flag marks segment 0, which is counted as one finding below.
    const NetworkPlanSheet sheet = BuildNetworkPlanSheet(LayoutNetwork(r.segments, {}), {true});
    const QString svg = NetworkPlanSvg(sheet);
    QXmlStreamReader xml(svg);
    QStringList texts;
    int segments = 0, findings = 0, manholes = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QString cls = xml.attributes().value(QStringLiteral("class")).toString();
        // readElementText returns the text with the escapes undone, so the labels compare with the
        // raw names.
        if (xml.name() == QStringLiteral("text"))
            texts << xml.readElementText();
        else if (xml.name() == QStringLiteral("line") && cls.split(' ').contains(QStringLiteral("segment")))
            ++segments, findings += cls.contains(QStringLiteral("finding"));
        else if (xml.name() == QStringLiteral("circle") && cls == QStringLiteral("manhole"))
            ++manholes;
    }
    // Unescaped < or & in the SVG would make the reader report an error here.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(segments, 7);
    QCOMPARE(findings, 1);
    QCOMPARE(manholes, 8);
    for (const QString &label : {QStringLiteral("管网示意图"), QStringLiteral("Y1-<Y&2>"), QStringLiteral("DN600"),
                                 QStringLiteral("3‰"), QStringLiteral("80.0L/s"), QStringLiteral("<Y&2>-Y3"),
                                 QStringLiteral("Y4-Y5")})
        QVERIFY2(texts.contains(label), qPrintable(label));
}

QTEST_GUILESS_MAIN(TestNetworkLayout)
#include "tst_network_layout.moc"
