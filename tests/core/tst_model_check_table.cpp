// The model check's findings placed on the segment table: a segment's own at its capacity
// cell, a flooded manhole at the number cell of the segment leaving it (the outfall's at the
// segments reaching it), the rest with the model.
#include "detail/ModelCheckTable.h"

#include <QtTest>

namespace {

// Y1 → Y2 and Y4 → Y2 join and run on to the outfall Y3 (table order as listed).
SwmmExport::Network threeLinks()
{
    SwmmExport::Network n;
    // Only the upstream and downstream names differ between links. Length, roughness and diameter
    // are the same for all three.
    const auto link = [](const char *up, const char *down) {
        SwmmExport::Link l;
        l.upstream = QString::fromLatin1(up);
        l.downstream = QString::fromLatin1(down);
        l.label = l.upstream + QLatin1Char('-') + l.downstream;
        l.lengthM = 50;
        l.manningN = 0.013;
        l.diameterM = 0.4;
        return l;
    };
    // Segment indexes follow this order: 0 is Y1-Y2, 1 is Y4-Y2, 2 is Y2-Y3. The expected cells in
    // the data rows rely on it.
    n.links << link("Y1", "Y2") << link("Y4", "Y2") << link("Y2", "Y3");
    return n;
}

// Every kind except Model is marked as a problem.
ModelCheck::Finding finding(ModelCheck::Finding::Kind kind, int index, const QString &text)
{
    ModelCheck::Finding f;
    f.kind = kind;
    f.index = index;
    f.problem = kind != ModelCheck::Finding::Kind::Model;
    f.text = text;
    return f;
}

using Cells = QList<QPair<int, int>>; // (segment, column)

} // namespace

class TestModelCheckTable : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void segmentTextsKeepTheCheckOrder();
};

void TestModelCheckTable::placement_data()
{
    QTest::addColumn<int>("kind"); // ModelCheck::Finding::Kind
    QTest::addColumn<QString>("manhole"); // a manhole finding's name; empty: use `index`
    QTest::addColumn<int>("index");
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<bool>("model");
    using K = ModelCheck::Finding::Kind;
    // A segment finding lands at column 22 of the segment with the finding's index.
    QTest::newRow("segment: capacity cell") << int(K::Segment) << QString() << 1 << Cells{{1, 22}} << false;
    QTest::newRow("last segment") << int(K::Segment) << QString() << 2 << Cells{{2, 22}} << false;
    // Index 3 lies past the three segments. No cell is placed, and the text goes with the model's
    // findings.
    QTest::newRow("segment the model lacks") << int(K::Segment) << QString() << 3 << Cells{} << true;
    // Y1 is left only by segment 0, so its finding lands at column 0 of segment 0.
    QTest::newRow("source manhole: its segment") << int(K::Manhole) << QStringLiteral("Y1") << 0 << Cells{{0, 0}} << false;
    // Y2 is reached by segments 0 and 1 and left by segment 2. Only the leaving segment gets the
    // cell.
    QTest::newRow("junction: the segment leaving it") << int(K::Manhole) << QStringLiteral("Y2") << 0 << Cells{{2, 0}}
                                                      << false;
    // Y3 is left by no segment, so its finding goes to segment 2, the one reaching it.
    QTest::newRow("outfall: the segment reaching it") << int(K::Manhole) << QStringLiteral("Y3") << 0 << Cells{{2, 0}}
                                                      << false;
    // Index -1 matches no manhole: nothing is placed and the text goes with the model.
    QTest::newRow("manhole the model does not know") << int(K::Manhole) << QString() << -1 << Cells{} << true;
    QTest::newRow("continuity: the model") << int(K::Model) << QString() << -1 << Cells{} << true;
}

void TestModelCheckTable::placement()
{
    QFETCH(int, kind);
    QFETCH(QString, manhole);
    QFETCH(int, index);
    QFETCH(Cells, cells);
    QFETCH(bool, model);
    const SwmmExport::Network network = threeLinks();
    // Rows give a manhole by name, and IdsOf turns it into the node index. The rows thus do not
    // depend on how nodes are numbered.
    if (!manhole.isEmpty())
        index = SwmmExport::IdsOf(network).nodeIndex(manhole);
    const QString text = QStringLiteral("[模型校核] 甲");
    const ModelCheck::TableFindings placed =
        ModelCheck::PlaceOnTable({finding(ModelCheck::Finding::Kind(kind), index, text)}, network);
    Cells got;
    for (const ModelCheck::TableFinding &c : placed.cells) {
        got << qMakePair(c.segment, c.column);
        QCOMPARE(c.text, text);
    }
    QCOMPARE(got, cells);
    // The model list holds only findings left off the table, while lines holds every finding
    // wherever it went.
    QCOMPARE(placed.model, model ? QStringList{text} : QStringList{});
    QCOMPARE(placed.lines, QStringList{text});
}

void TestModelCheckTable::segmentTextsKeepTheCheckOrder()
{
    using K = ModelCheck::Finding::Kind;
    const SwmmExport::Network network = threeLinks();
    const int y2 = SwmmExport::IdsOf(network).nodeIndex(QStringLiteral("Y2"));
    // The findings are passed out of table order, with the manhole first. segmentTexts must keep
    // the order in which the check gave them.
    const ModelCheck::TableFindings placed = ModelCheck::PlaceOnTable(
        {finding(K::Manhole, y2, QStringLiteral("井Y2溢流")), finding(K::Model, -1, QStringLiteral("连续性")),
         finding(K::Segment, 2, QStringLiteral("管段Y2-Y3超载")), finding(K::Segment, 0, QStringLiteral("管段Y1-Y2超载"))},
        network);
    // Segment 2 carries the Y2 manhole's finding and its own, in that given order.
    QCOMPARE(placed.segmentTexts(2), (QStringList{QStringLiteral("井Y2溢流"), QStringLiteral("管段Y2-Y3超载")}));
    QCOMPARE(placed.segmentTexts(0), QStringList{QStringLiteral("管段Y1-Y2超载")});
    // Segment 1 (Y4-Y2) gets nothing: the Y2 finding goes only to the segment leaving Y2.
    QCOMPARE(placed.segmentTexts(1), QStringList{});
    QCOMPARE(placed.model, QStringList{QStringLiteral("连续性")});
    // All four findings stay in lines, the model one included.
    QCOMPARE(placed.lines.size(), 4);
}

QTEST_GUILESS_MAIN(TestModelCheckTable)
#include "tst_model_check_table.moc"
