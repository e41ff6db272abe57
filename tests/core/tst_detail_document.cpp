// The segment table as a document, without a window: every operation with its grid texts,
// its undo step, undo and redo, the signals, the totals, the stale state after a
// calculation, the data file and the recovery file written, restored and removed.
#include "detail/DetailDocument.h"
#include "common/StormError.h"
#include "common/TextFile.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

enum class Op { Add, Insert, Modify, Remove, MoveUp, MoveDown, Clear };

// Builds one segment from NewDetailCalcData with the given length, area and slope (default 3), and
// a fixed coefficient of 0.6, return period 3 and the same material text as the document's
// settings. The tests compare tables by length only, so each test uses distinct lengths.
TDetailCalcData pipe(double length, double areaHa, double slope = 3)
{
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = length;
    d.D_本段汇水面积_ha = areaHa;
    d.D_本段径流系数 = 0.6;
    d.D_重现期_y = 3;
    d.D_管道材质 = QStringLiteral("钢筋混凝土管");
    d.D_坡度千分之 = slope;
    return d;
}

// A stand-in for the grid's font: 7 pixels per character.
int sevenPerChar(const QString &text)
{
    // Width is the character count times 7, with no font involved. A five-character header gives
    // 35, to which the document adds 10, the 45 that measureIsPassedIn expects.
    return static_cast<int>(text.size()) * 7;
}

// The lengths of the list, in order.
QList<double> lengths(const DetailCalcList &list)
{
    // Flattens a table to its lengths so that a whole table fits in one QCOMPARE against a literal
    // list.
    QList<double> out;
    for (const TDetailCalcData &d : list)
        out << d.D_管段长度_m;
    return out;
}

// Columns 0 and 1 of every data row: "1-2:10.00", ...
QStringList shownLengths(const DetailGridTexts &grid)
{
    QStringList out;
    // Row 0 is the header, so data starts at row 1. An empty table still shows one blank data row,
    // which yields a single ":" entry; the clear case expects exactly that.
    for (int r = 1; r < grid.rowCount(); ++r)
        out << grid.cell(r, 0) + u':' + grid.cell(r, 1);
    return out;
}

} // namespace

using DocumentOp = std::function<bool(DetailDocument &)>;

// Registering both types lets QTest::addColumn and QFETCH carry an Op value and a std::function in
// the data tables.
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(DocumentOp)

class TestDetailDocument : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole class. A failed QCOMPARE here stops every test, which is why the
    // catalogue check sits in this function.
    void initTestCase();
    // Runs before each test function and before each data row, so every case starts from a fresh
    // empty document and a reset basis.
    void init();

    void startsEmpty();
    void measureIsPassedIn();
    void operations_data();
    void operations();
    void refusedOperationsRecordNothing_data();
    void refusedOperationsRecordNothing();
    void storeFromTheRules();
    void severalStepsUndoneAndRedone();
    void calculationTotalsAndStale();
    void stoppedCalculationHasNoStamp();
    void modelCheckBelongsToTheCheckedTable_data();
    void modelCheckBelongsToTheCheckedTable();
    void dataFileAndCleanState();
    void loadAsOneStep();
    void levelsTravelWithTheTable();
    void levelsFollowTheirManholes_data();
    void levelsFollowTheirManholes();
    void settingLevelsIsAnUndoStep();
    void undoKeepsTheLastHundredSteps();
    void recoveryWrittenAndRemoved();
    void recoveryRestored();
    void recoveryKeepsNetworkAndLevels();
    void findRecovery();

private:
    // Owns the catalogue folder that the engine opens in initTestCase; it is kept alive for the
    // whole run.
    std::unique_ptr<FixtureCatalogue> m_fixture;
    // The temporary folder and everything written into it are removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // One engine is shared by every test. Only initTestCase configures it, and calculate receives
    // it by reference.
    std::unique_ptr<StormEngine> m_engine;
    // Rebuilt by each init(). Tests that call init() in the middle replace the document, and the
    // old one is destroyed by the unique_ptr.
    std::unique_ptr<DetailDocument> m_doc;
    // Read through the basis callback at call time, not copied at construction. A test can change
    // a field here and then call updateStale to have the document compare against it.
    DetailCalcBasis m_basis;
    // Returned by the calcByInner callback. loadAsOneStep sets it from loaded settings, and init()
    // resets it to false.
    bool m_byInner = false;

    // Builds the request that calculate is given explicitly. Its province, city, return period and
    // t1 equal the values init() puts in m_basis.
    CalcRequest inputs() const;
    // Three segments of 10, 20 and 30 m shown, no undo step yet.
    void three();
};

void TestDetailDocument::initTestCase()
{
    // Loads the catalogue from the engine test data folder. The engine is then built with a fixed
    // estimate text.
    m_fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    m_engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    // The user formula and user pipes files point at names in the temporary folder that no test
    // creates.
    m_engine->setUserFormulaFile(m_dir.filePath(QStringLiteral("none.txt")));
    m_engine->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(m_engine->openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    // Loads the city list for the province first, then the city that every basis, setting and
    // request in this class names.
    m_engine->loadCityList(QStringLiteral("测试省"));
    m_engine->loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false);
}

void TestDetailDocument::init()
{
    // Resets every basis field before setting the four used here, so a change made by a previous
    // test cannot leak into this one.
    m_basis = DetailCalcBasis{};
    m_basis.province = QStringLiteral("测试省");
    m_basis.city = QStringLiteral("手动市");
    m_basis.repeatYear = QStringLiteral("3");
    m_basis.stormTime = QStringLiteral("10");
    m_byInner = false;
    DetailDocumentSources sources;
    sources.measure = sevenPerChar;
    // Both lambdas capture this, so the document sees later changes to m_byInner and m_basis
    // without being told about them.
    sources.calcByInner = [this] { return m_byInner; };
    sources.basis = [this] { return m_basis; };
    // Fixed file settings. The recovery file takes its settings from here, which is why
    // recoveryWrittenAndRemoved finds this city in it.
    sources.settings = [] {
        DetailFileSettings s;
        s.province = QStringLiteral("测试省");
        s.city = QStringLiteral("手动市");
        s.repeatYear = QStringLiteral("3");
        s.stormTime = QStringLiteral("10");
        s.pipeMaterial = QStringLiteral("钢筋混凝土管");
        s.defaultSlope = QStringLiteral("3.0");
        return s;
    };
    // The sources are moved in, so the lambdas above live inside the document from here on.
    m_doc = std::make_unique<DetailDocument>(std::move(sources));
    // The header is refreshed once before any test reads the grid; startsEmpty and
    // measureIsPassedIn read row 0 straight away.
    m_doc->refreshHeader(true, false);
}

CalcRequest TestDetailDocument::inputs() const
{
    CalcRequest r;
    r.mode = 4;
    r.province = QStringLiteral("测试省");
    r.city = QStringLiteral("手动市");
    r.repeatYear = QStringLiteral("3");
    r.stormTime = QStringLiteral("10");
    r.stormTimeCaption = QStringLiteral("地面集水t1(分钟)：");
    r.hengGuanPoDu = QStringLiteral("3.0");
    r.hengGuanPoDuCaption = QStringLiteral("默认坡度(‰)：");
    r.material = QStringLiteral("钢筋混凝土管");
    return r;
}

void TestDetailDocument::three()
{
    // segments() gives a writable reference, so this assignment bypasses the undo stack.
    // refreshRows(1, 3) then brings grid rows 1 to 3 into line with it. The check that follows
    // guarantees the setup recorded nothing, so later counts reflect only the operation under
    // test.
    m_doc->segments() = {pipe(10, 0.1), pipe(20, 0.2), pipe(30, 0.3)};
    m_doc->refreshRows(1, 3);
    QCOMPARE(m_doc->undoStack()->count(), 0);
}

void TestDetailDocument::startsEmpty()
{
    // A fresh document has no segments, no results, no undo step and no recovery path until
    // keepRecovery is called.
    QVERIFY(m_doc->segments().isEmpty());
    // The header and one blank data row.
    QCOMPARE(m_doc->grid().rowCount(), 2);
    QCOMPARE(m_doc->grid().cell(0, 1), QStringLiteral("管段长度m"));
    QCOMPARE(m_doc->grid().cell(1, 0), QString());
    // Totals are texts with two decimals for length and four for area, even when zero.
    QCOMPARE(m_doc->totalLength(), QStringLiteral("0.00"));
    QCOMPARE(m_doc->totalArea(), QStringLiteral("0.0000"));
    QCOMPARE(m_doc->resultsState(), DetailResults::None);
    QVERIFY(!m_doc->undoStack()->canUndo());
    QVERIFY(m_doc->recoveryFile().isEmpty());
}

void TestDetailDocument::measureIsPassedIn()
{
    // "管段长度m": 5 characters × 7 + 10.
    QCOMPARE(m_doc->grid().widths.value(1), 45);
    // "管(沟)材质" keeps its fixed width; the branch columns hide without a branch.
    QCOMPARE(m_doc->grid().widths.value(17), 120);
    // A width of -1 marks column 6 as hidden while no segment has a branch.
    QCOMPARE(m_doc->grid().widths.value(6), -1);
    // A branch shows them, measured the same way: "支管面积ha" 6 × 7 + 10.
    TDetailCalcData b = pipe(10, 0.1);
    // A nonzero branch area on the added segment is enough to make the branch columns appear and
    // be measured.
    b.D_支管汇水面积_ha = 0.05;
    m_doc->add(b);
    QCOMPARE(m_doc->grid().widths.value(6), 52);
    // The header of column 2 is read again once the branch columns are shown.
    QCOMPARE(m_doc->grid().cell(0, 2), QStringLiteral("本段面积ha"));
}

void TestDetailDocument::operations_data()
{
    // Each row gives an operation, a 1-based row (0 where the operation takes none), the expected
    // undo text, the lengths afterwards and the grid's "manholes:length" texts.
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QList<double>>("after");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("add") << Op::Add << 0 << QStringLiteral("添加管段") << QList<double>{10, 20, 30, 45}
                         << QStringList{"1-2:10.00", "2-3:20.00", "3-4:30.00", "4-5:45.00"};
    // Inserting 45 before row 2 puts it at index 1. Column 0 is renumbered by position, so the old
    // segments become 3-4 and 4-5.
    QTest::newRow("insert before 2") << Op::Insert << 2 << QStringLiteral("插入管段")
                                     << QList<double>{10, 45, 20, 30}
                                     << QStringList{"1-2:10.00", "2-3:45.00", "3-4:20.00", "4-5:30.00"};
    QTest::newRow("modify 3") << Op::Modify << 3 << QStringLiteral("修改管段") << QList<double>{10, 20, 45}
                              << QStringList{"1-2:10.00", "2-3:20.00", "3-4:45.00"};
    // After row 1 is removed, the 20 m segment takes the name 1-2, showing that manhole names
    // follow row position.
    QTest::newRow("remove 1") << Op::Remove << 1 << QStringLiteral("删除管段") << QList<double>{20, 30}
                              << QStringList{"1-2:20.00", "2-3:30.00"};
    QTest::newRow("move 2 up") << Op::MoveUp << 2 << QStringLiteral("上移管段") << QList<double>{20, 10, 30}
                               << QStringList{"1-2:20.00", "2-3:10.00", "3-4:30.00"};
    QTest::newRow("move 2 down") << Op::MoveDown << 2 << QStringLiteral("下移管段") << QList<double>{10, 30, 20}
                                 << QStringList{"1-2:10.00", "2-3:30.00", "3-4:20.00"};
    // A cleared table shows one blank data row, so the grid reads ":".
    QTest::newRow("clear") << Op::Clear << 0 << QStringLiteral("清空数据") << QList<double>{}
                           << QStringList{QStringLiteral(":")};
}

void TestDetailDocument::operations()
{
    QFETCH(Op, op);
    QFETCH(int, row);
    QFETCH(QString, undoText);
    QFETCH(QList<double>, after);
    QFETCH(QStringList, shown);

    // The snapshot is taken after three() and before the spies, so undo must return exactly to
    // three segments.
    three();
    const DetailTableState before = m_doc->state();
    QSignalSpy rows(m_doc.get(), &DetailDocument::rowsChanged);
    QSignalSpy changed(m_doc.get(), &DetailDocument::changed);
    QSignalSpy restored(m_doc.get(), &DetailDocument::restored);
    const TDetailCalcData record = pipe(45, 0.45);
    switch (op) {
    // add returns the new 1-based row: three segments plus one gives 4.
    case Op::Add: QCOMPARE(m_doc->add(record), 4); break;
    case Op::Insert: QVERIFY(m_doc->insert(row, record)); break;
    case Op::Modify: QVERIFY(m_doc->modify(row, record)); break;
    case Op::Remove: QVERIFY(m_doc->remove(row)); break;
    case Op::MoveUp: QVERIFY(m_doc->moveUp(row)); break;
    case Op::MoveDown: QVERIFY(m_doc->moveDown(row)); break;
    case Op::Clear: m_doc->clear(); break;
    }
    QCOMPARE(lengths(m_doc->segments()), after);
    QCOMPARE(shownLengths(m_doc->grid()), shown);
    // Only an emission is required here, not an exact count, for rowsChanged and changed.
    QVERIFY(!rows.isEmpty());
    QVERIFY(!changed.isEmpty());
    // restored fires on undo and redo only, never on the operation itself.
    QCOMPARE(restored.count(), 0);
    // Every operation records exactly one undo step, named by the data row's text.
    QCOMPARE(m_doc->undoStack()->count(), 1);
    QCOMPARE(m_doc->undoStack()->undoText(), undoText);
    const DetailTableState done = m_doc->state();

    // Undo must bring back a state equal to the snapshot, through DetailTableState's operator==,
    // and emit restored once.
    m_doc->undo();
    QCOMPARE(restored.count(), 1);
    QVERIFY(m_doc->state() == before);
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{10, 20, 30}));
    // Redo must reproduce both the state and the grid texts of the first run, which shows that the
    // grid is rebuilt from the restored segments.
    m_doc->redo();
    QCOMPARE(restored.count(), 2);
    QVERIFY(m_doc->state() == done);
    QCOMPARE(shownLengths(m_doc->grid()), shown);
}

void TestDetailDocument::refusedOperationsRecordNothing_data()
{
    QTest::addColumn<DocumentOp>("op");
    // Row 0 means no current row, so insert refuses it.
    QTest::newRow("insert, no row") << DocumentOp(
        [](DetailDocument &d) { return d.insert(0, pipe(1, 1)); });
    // With three segments, row 4 is past the last one, and insert refuses it.
    QTest::newRow("insert below the last") << DocumentOp(
        [](DetailDocument &d) { return d.insert(4, pipe(1, 1)); });
    QTest::newRow("modify, no row") << DocumentOp(
        [](DetailDocument &d) { return d.modify(0, pipe(1, 1)); });
    QTest::newRow("modify below the last") << DocumentOp(
        [](DetailDocument &d) { return d.modify(4, pipe(1, 1)); });
    // The negation means modify returns true for a record identical to row 2 (20 m, 0.2 ha). The
    // test still requires that state and undo stack stay unchanged.
    QTest::newRow("modify to the same") << DocumentOp(
        [](DetailDocument &d) { return !d.modify(2, pipe(20, 0.2)); });
    QTest::newRow("remove, no row") << DocumentOp(
        [](DetailDocument &d) { return d.remove(0); });
    // Row 1 has nothing above it and row 3 nothing below it, so both moves are refused.
    QTest::newRow("move the first up") << DocumentOp(
        [](DetailDocument &d) { return d.moveUp(1); });
    QTest::newRow("move the last down") << DocumentOp(
        [](DetailDocument &d) { return d.moveDown(3); });
    // An outcome marked Invalid must be refused by store before it touches the table.
    QTest::newRow("store an invalid outcome") << DocumentOp([](DetailDocument &d) {
        SegmentOutcome o;
        o.status = SegmentOutcome::Status::Invalid;
        return d.store(o);
    });
}

void TestDetailDocument::refusedOperationsRecordNothing()
{
    QFETCH(DocumentOp, op);
    three();
    const DetailTableState before = m_doc->state();
    // A refused call returns false, leaves the state equal to the snapshot and records no step.
    QVERIFY(!op(*m_doc));
    QVERIFY(m_doc->state() == before);
    QCOMPARE(m_doc->undoStack()->count(), 0);
}

void TestDetailDocument::storeFromTheRules()
{
    three();
    // An insert before row 2 of 1200 m and 0.1 ha as the dialog's texts give it.
    SegmentInput in;
    // Insert mode with current row 2 places the new segment before the second segment.
    in.mode = SegmentMode::Insert;
    in.current = 2;
    // The length of 1.2 with unit km reaches the grid as 1200.00, so StoreSegment converts it to
    // metres.
    in.length = QStringLiteral("1.2");
    in.lengthUnit = QStringLiteral("km");
    // The area text 1000 shows as 0.1000 in the area column, a division by 10000.
    in.area = QStringLiteral("1000");
    in.coefficient = QStringLiteral("0.6");
    in.repeatYear = QStringLiteral("3");
    in.material = QStringLiteral("钢筋混凝土管");
    // Only the fields listed in shown are supplied here, slope and extra flow.
    in.shown = {SegmentField::Slope, SegmentField::ExtraFlow};
    in.slope = QStringLiteral("3");
    in.extraFlow = QStringLiteral("0");
    // StoreSegment turns the dialog texts and the current table into an outcome, and store applies
    // it as one step.
    QVERIFY(m_doc->store(StoreSegment(in, m_doc->segments())));
    QCOMPARE(shownLengths(m_doc->grid()),
             (QStringList{"1-2:10.00", "2-3:1200.00", "3-4:20.00", "4-5:30.00"}));
    QCOMPARE(m_doc->grid().cell(2, 2), QStringLiteral("0.1000"));
    QCOMPARE(m_doc->undoStack()->undoText(), QStringLiteral("插入管段"));
}

void TestDetailDocument::severalStepsUndoneAndRedone()
{
    // Trace: [10], then [10, 20], moveDown(1) gives [20, 10], remove(2) gives [20]. That makes
    // four steps.
    m_doc->add(pipe(10, 0.1));
    m_doc->add(pipe(20, 0.2));
    m_doc->moveDown(1);
    m_doc->remove(2);
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{20}));
    QCOMPARE(m_doc->undoStack()->count(), 4);
    m_doc->undo();
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{20, 10}));
    m_doc->undo();
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{10, 20}));
    // Two more undos remove both additions. The grid falls back to the header and one blank row.
    m_doc->undo();
    m_doc->undo();
    QVERIFY(m_doc->segments().isEmpty());
    QCOMPARE(m_doc->grid().rowCount(), 2);
    // The two redos replay only the additions, so the grid shows 10 then 20.
    m_doc->redo();
    m_doc->redo();
    QCOMPARE(shownLengths(m_doc->grid()), (QStringList{"1-2:10.00", "2-3:20.00"}));
}

void TestDetailDocument::calculationTotalsAndStale()
{
    m_doc->add(pipe(100, 0.5));
    m_doc->add(pipe(80, 0.3, 4));
    // The spies are created after both adds, so they count only what calculate and the later steps
    // emit.
    QSignalSpy totals(m_doc.get(), &DetailDocument::totalsChanged);
    QSignalSpy stale(m_doc.get(), &DetailDocument::staleChanged);

    // false asks for a first calculation; the stamp below records it as not a recalculation.
    const DetailCalcOutcome outcome = m_doc->calculate(*m_engine, inputs(), false);
    QCOMPARE(outcome.status, DetailCalcOutcome::Status::Done);
    // 100 + 80 m; 0.5 + 0.3 ha.
    QCOMPARE(m_doc->totalLength(), QStringLiteral("180.00"));
    QCOMPARE(m_doc->totalArea(), QStringLiteral("0.8000"));
    // Totals change only through a calculation (loadAsOneStep shows they wait for it), and this
    // one emits totalsChanged once.
    QCOMPARE(totals.count(), 1);
    // The calculation is its own undo step, with the text for a first calculation.
    QCOMPARE(m_doc->undoStack()->undoText(), QStringLiteral("初算"));
    // The rows show the computed values: 0.5 ha transferred to the second segment.
    QVERIFY(!m_doc->grid().cell(1, 12).isEmpty());
    QCOMPARE(m_doc->grid().cell(2, 10), QStringLiteral("0.5000"));
    // The stamp holds the basis that was read at calculation time, equal to m_basis.
    QVERIFY(m_doc->stamp());
    QCOMPARE(m_doc->stamp()->basis, m_basis);
    QVERIFY(!m_doc->stamp()->recalculation);
    QCOMPARE(m_doc->resultsState(), DetailResults::Current);
    QCOMPARE(stale.count(), 0);

    // Another P of new segments changes no result: still current.
    m_basis.repeatYear = QStringLiteral("5");
    // The document does not watch m_basis. Each comparison happens only when updateStale is
    // called.
    m_doc->updateStale();
    QCOMPARE(m_doc->resultsState(), DetailResults::Current);
    QCOMPARE(stale.count(), 0);

    // Another t1 in the main window: stale once asked again.
    const QString t1 = m_basis.stormTime;
    m_basis.stormTime = QStringLiteral("17");
    m_doc->updateStale();
    QCOMPARE(m_doc->resultsState(), DetailResults::Stale);
    QCOMPARE(stale.count(), 1);
    // staleChanged carries the new state: true when results become stale.
    QCOMPARE(stale.last().value(0).toBool(), true);
    m_basis.stormTime = t1;
    m_doc->updateStale();
    // Restoring t1 emits once more with false. The signal fires on each change of state only.
    QCOMPARE(stale.count(), 2);
    QCOMPARE(stale.last().value(0).toBool(), false);

    // A segment changed after the calculation: stale at once.
    TDetailCalcData changed = m_doc->segments()[0];
    changed.D_管段长度_m = 90;
    m_doc->modify(1, changed);
    QCOMPARE(m_doc->resultsState(), DetailResults::Stale);
    QCOMPARE(stale.count(), 3);
    // Undone, the calculation's segments are back.
    m_doc->undo();
    QCOMPARE(m_doc->resultsState(), DetailResults::Current);
    QCOMPARE(stale.count(), 4);

    // The recalculation of the changed table is its own step: 90 + 80 m.
    m_doc->modify(1, changed);
    // true makes this a recalculation, with its own stamp flag and undo text. Totals become 90 +
    // 80 = 170.
    m_doc->calculate(*m_engine, inputs(), true);
    QVERIFY(m_doc->stamp()->recalculation);
    QCOMPARE(m_doc->resultsState(), DetailResults::Current);
    QCOMPARE(m_doc->totalLength(), QStringLiteral("170.00"));
    QCOMPARE(m_doc->undoStack()->undoText(), QStringLiteral("复算"));
    // Undoing the recalculation restores the first calculation's totals of 180. The table still
    // holds the modified row, so the results are stale.
    m_doc->undo();
    QCOMPARE(m_doc->totalLength(), QStringLiteral("180.00"));
    QCOMPARE(m_doc->resultsState(), DetailResults::Stale);
    // These two undos take back the modify and then the first calculation. With no calculation
    // left, the totals reset and the state is None, though the two segments remain.
    m_doc->undo();
    m_doc->undo();
    QCOMPARE(m_doc->totalLength(), QStringLiteral("0.00"));
    QCOMPARE(m_doc->totalArea(), QStringLiteral("0.0000"));
    QCOMPARE(m_doc->resultsState(), DetailResults::None);
}

void TestDetailDocument::modelCheckBelongsToTheCheckedTable_data()
{
    // What happens after the check, and whether its findings still stand.
    QTest::addColumn<QString>("change");
    // kept says whether the findings set before the change must still be there afterwards.
    QTest::addColumn<bool>("kept");
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("a segment changed") << QStringLiteral("modify") << false;
    QTest::newRow("changed and undone") << QStringLiteral("modify undo") << true;
    QTest::newRow("a segment added") << QStringLiteral("add") << false;
    QTest::newRow("levels set") << QStringLiteral("levels") << false;
    QTest::newRow("network method changed") << QStringLiteral("network") << false;
    QTest::newRow("main window's t1 changed") << QStringLiteral("t1") << false;
    // "t1 back" runs the t1 step and then the back step, so t1 goes to 17 and returns to 10.
    QTest::newRow("t1 changed back") << QStringLiteral("t1 back") << true;
    QTest::newRow("another P of new segments") << QStringLiteral("P") << true;
    // The steps run in order: the recalculation uses t1 as it stands, then t1 changes to 17.
    QTest::newRow("recalculated with other inputs") << QStringLiteral("recalc t1") << false;
    QTest::newRow("table cleared") << QStringLiteral("clear") << false;
}

void TestDetailDocument::modelCheckBelongsToTheCheckedTable()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    m_doc->add(pipe(100, 0.5));
    m_doc->add(pipe(80, 0.3, 4));
    // The check findings must belong to a calculated table, so the test calculates first and
    // requires that no check exists yet.
    QCOMPARE(m_doc->calculate(*m_engine, inputs(), false).status, DetailCalcOutcome::Status::Done);
    QVERIFY(!m_doc->modelCheck());
    ModelCheck::TableFindings findings;
    findings.cells << ModelCheck::TableFinding{1, 22, QStringLiteral("[模型校核] 管段2-3超载")};
    findings.lines << QStringLiteral("[模型校核] 管段2-3超载");
    QSignalSpy checked(m_doc.get(), &DetailDocument::modelCheckChanged);
    // Setting findings emits modelCheckChanged once, and the findings stay readable until a step
    // invalidates them.
    m_doc->setModelCheck(findings);
    QCOMPARE(checked.count(), 1);
    QVERIFY(m_doc->modelCheck());

    // Splits on spaces and drops empty parts, so the "nothing" row with an empty text runs no
    // step.
    const QStringList steps = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The changed record is row 0 at 90 m, as in calculationTotalsAndStale.
    TDetailCalcData other = m_doc->segments()[0];
    other.D_管段长度_m = 90;
    for (const QString &step : steps) {
        if (step == QStringLiteral("modify")) {
            m_doc->modify(1, other);
        } else if (step == QStringLiteral("undo")) {
            m_doc->undo();
        } else if (step == QStringLiteral("add")) {
            m_doc->add(pipe(50, 0.2));
        } else if (step == QStringLiteral("levels")) {
            ChainLevelInputs levels;
            levels.groundLevels = {QStringLiteral("10.0"), QStringLiteral("9.8"), QStringLiteral("9.6")};
            m_doc->setLevels(levels);
        } else if (step == QStringLiteral("network")) {
            NetworkInputs network = m_doc->network();
            // Toggling between the two methods ensures the new network always differs from the
            // current one.
            network.method = network.method == NetworkFlowMethod::FlowSum ? NetworkFlowMethod::AreaSum
                                                                          : NetworkFlowMethod::FlowSum;
            m_doc->setNetwork(network);
        } else if (step == QStringLiteral("t1")) {
            m_basis.stormTime = QStringLiteral("17");
            m_doc->updateStale();
        } else if (step == QStringLiteral("back")) {
            m_basis.stormTime = QStringLiteral("10");
            m_doc->updateStale();
        } else if (step == QStringLiteral("P")) {
            // A different return period leaves the results current, and so the findings stay.
            m_basis.repeatYear = QStringLiteral("5");
            m_doc->updateStale();
        } else if (step == QStringLiteral("recalc")) {
            CalcRequest r = inputs();
            // The request takes t1 from m_basis, so the recalculation matches whatever basis the
            // earlier steps left.
            r.stormTime = m_basis.stormTime;
            QCOMPARE(m_doc->calculate(*m_engine, r, true).status, DetailCalcOutcome::Status::Done);
        } else if (step == QStringLiteral("clear")) {
            m_doc->clear();
        } else {
            // An unknown step word fails the row by name, so a typo in the data table cannot pass
            // silently.
            QFAIL(qPrintable(step));
        }
    }
    // A kept check must equal the stored findings exactly, both cell and line.
    QCOMPARE(m_doc->modelCheck().has_value(), kept);
    if (kept)
        QCOMPARE(*m_doc->modelCheck(), findings);
}

void TestDetailDocument::stoppedCalculationHasNoStamp()
{
    m_doc->add(pipe(100, 0.5));
    // The first calculation succeeds and leaves a stamp.
    m_doc->calculate(*m_engine, inputs(), false);
    QVERIFY(m_doc->stamp());
    // A slope below zero stops the chain at that segment.
    TDetailCalcData bad = pipe(50, 0.2, -1);
    m_doc->add(bad);
    const DetailCalcOutcome outcome = m_doc->calculate(*m_engine, inputs(), false);
    // The calculation stops at the bad segment and returns a message. The old stamp is cleared and
    // the results report Stale.
    QCOMPARE(outcome.status, DetailCalcOutcome::Status::Stopped);
    QVERIFY(!outcome.message.isEmpty());
    QVERIFY(!m_doc->stamp());
    QCOMPARE(m_doc->resultsState(), DetailResults::Stale);

    // An empty table: nothing happens, the stamp is not touched, no step.
    init();
    const DetailCalcOutcome empty = m_doc->calculate(*m_engine, inputs(), false);
    // An empty table returns Empty and records no undo step.
    QCOMPARE(empty.status, DetailCalcOutcome::Status::Empty);
    QCOMPARE(m_doc->undoStack()->count(), 0);
}

void TestDetailDocument::dataFileAndCleanState()
{
    // A fresh document is clean. three() records no step, so only the add makes it unclean.
    QVERIFY(m_doc->isClean());
    three();
    m_doc->add(pipe(40, 0.4));
    QVERIFY(!m_doc->isClean());
    const QString path = m_dir.filePath(QStringLiteral("saved.txt"));
    DetailFileSettings settings;
    settings.province = QStringLiteral("测试省");
    settings.city = QStringLiteral("手动市");
    settings.repeatYear = QStringLiteral("3");
    settings.stormTime = QStringLiteral("10");
    settings.defaultSlope = QStringLiteral("3.0");
    // Saving marks the current undo position as clean.
    m_doc->saveDataFile(path, settings);
    QVERIFY(m_doc->isClean());
    // Loading the saved file back confirms that all four segments and the settings' city were
    // written.
    const DetailFileLoad load = LoadDetailData(path);
    QVERIFY(load.isDetailFile);
    QCOMPARE(lengths(load.content.segments), (QList<double>{10, 20, 30, 40}));
    QCOMPARE(load.content.settings->city, QStringLiteral("手动市"));
    // Cleanness follows the undo position: removing leaves the saved point, and undo returns to
    // it.
    m_doc->remove(1);
    QVERIFY(!m_doc->isClean());
    m_doc->undo();
    QVERIFY(m_doc->isClean());

    // Nothing to save: refused, still clean.
    init();
    // Saving an empty table must throw StormError.
    QVERIFY_THROWS_EXCEPTION(StormError, m_doc->saveDataFile(m_dir.filePath(QStringLiteral("empty.txt")), settings));
}

void TestDetailDocument::levelsTravelWithTheTable()
{
    // A table without levels saves as 1.30; levels set (the profile window) leave the table
    // unsaved and save as 1.40; loading that file brings them back; loading a 1.30 file drops them.
    three();
    DetailFileSettings settings;
    settings.province = QStringLiteral("测试省");
    settings.city = QStringLiteral("手动市");
    settings.repeatYear = QStringLiteral("3");
    settings.stormTime = QStringLiteral("10");
    settings.defaultSlope = QStringLiteral("3.0");
    const QString plain = m_dir.filePath(QStringLiteral("plain.txt"));
    m_doc->saveDataFile(plain, settings);
    QVERIFY(m_doc->isClean());
    QVERIFY(!m_doc->levels());
    // A table saved without levels is written as version 1.30.
    QCOMPARE(LoadDetailData(plain).content.version, QStringLiteral("1.30"));

    ChainLevelInputs levels;
    levels.groundLevels = {QStringLiteral("10.00"), QStringLiteral("9.90"), QStringLiteral("9.70"), QStringLiteral("9.00")};
    levels.startValue = QStringLiteral("1.20");
    // setLevels emits changed once. A second call with equal levels emits nothing, so equality is
    // checked first.
    QSignalSpy changed(m_doc.get(), &DetailDocument::changed);
    m_doc->setLevels(levels);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_doc->isClean());
    m_doc->setLevels(levels); // the same levels change nothing
    QCOMPARE(changed.count(), 1);

    const QString withLevels = m_dir.filePath(QStringLiteral("levels.txt"));
    m_doc->saveDataFile(withLevels, settings);
    QVERIFY(m_doc->isClean());
    const DetailFileLoad load = LoadDetailData(withLevels);
    // With levels present, the file is version 1.40 and carries the ground levels.
    QCOMPARE(load.content.version, QStringLiteral("1.40"));
    QVERIFY(load.content.levels);
    QCOMPARE(load.content.levels->groundLevels, levels.groundLevels);

    init();
    // An empty callback is passed, so no settings handler runs. The levels and segments come from
    // the file content.
    m_doc->takeFileContent(load.content, {});
    QVERIFY(m_doc->levels());
    QCOMPARE(m_doc->levels()->startValue, QStringLiteral("1.20"));
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{10, 20, 30}));
    // Loading the 1.30 file replaces the levels with none.
    m_doc->takeFileContent(LoadDetailData(plain).content, {});
    QVERIFY(!m_doc->levels());
}

void TestDetailDocument::levelsFollowTheirManholes_data()
{
    // ground is the expected ground level per manhole after the operation. strip is the expected
    // message, or empty when none is checked.
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("ground");
    QTest::addColumn<QString>("strip");
    // Segments of 10, 20, 30 m; manholes 1..4 at 10.00, 9.90, 9.70, 9.00. A segment owns its
    // downstream manhole: an inserted one brings a new manhole without a ground level, a deleted
    // one takes its manhole along, a moved one carries it.
    QTest::newRow("add") << Op::Add << 0 << QStringList{"10.00", "9.90", "9.70", "9.00", ""}
                         << QStringLiteral("检查井5没有地面标高");
    // Segments 10, 20 and 30 own manholes 2, 3 and 4. The inserted segment brings a blank manhole
    // 3, and the old manholes 3 and 4 shift to 4 and 5.
    QTest::newRow("insert before 2") << Op::Insert << 2 << QStringList{"10.00", "9.90", "", "9.70", "9.00"}
                                     << QStringLiteral("检查井3没有地面标高");
    QTest::newRow("modify 3") << Op::Modify << 3 << QStringList{"10.00", "9.90", "9.70", "9.00"} << QString();
    // Removing segment 2 (20 m) removes its manhole 3 at 9.70, leaving 10.00, 9.90 and 9.00.
    QTest::newRow("remove 2") << Op::Remove << 2 << QStringList{"10.00", "9.90", "9.00"} << QString();
    // Segment 2 carries 9.70 above segment 1's 9.90. Moving it down puts 9.70 after 9.00.
    QTest::newRow("move 2 up") << Op::MoveUp << 2 << QStringList{"10.00", "9.70", "9.90", "9.00"} << QString();
    QTest::newRow("move 2 down") << Op::MoveDown << 2 << QStringList{"10.00", "9.90", "9.00", "9.70"} << QString();
}

void TestDetailDocument::levelsFollowTheirManholes()
{
    QFETCH(Op, op);
    QFETCH(int, row);
    QFETCH(QStringList, ground);
    QFETCH(QString, strip);
    three();
    ChainLevelInputs levels;
    levels.groundLevels = {QStringLiteral("10.00"), QStringLiteral("9.90"), QStringLiteral("9.70"), QStringLiteral("9.00")};
    levels.startValue = QStringLiteral("1.20");
    // Setting the levels is itself an undo step taken before the snapshot, so undo below returns
    // to the state with levels.
    m_doc->setLevels(levels);
    const DetailTableState before = m_doc->state();
    const TDetailCalcData record = pipe(45, 0.45);
    switch (op) {
    case Op::Add: m_doc->add(record); break;
    case Op::Insert: QVERIFY(m_doc->insert(row, record)); break;
    case Op::Modify: QVERIFY(m_doc->modify(row, record)); break;
    case Op::Remove: QVERIFY(m_doc->remove(row)); break;
    case Op::MoveUp: QVERIFY(m_doc->moveUp(row)); break;
    case Op::MoveDown: QVERIFY(m_doc->moveDown(row)); break;
    // Clear is not in this data table, so this case does nothing.
    case Op::Clear: break;
    }
    QVERIFY(m_doc->levels());
    QCOMPARE(m_doc->levels()->groundLevels, ground);
    // A new manhole has no level: the levels name it (the strip under the grid shows this).
    if (!strip.isEmpty()) {
        // chainLevels reports ok false, with a message naming the manhole that has no ground
        // level.
        const std::optional<ChainLevels> computed = m_doc->chainLevels();
        QVERIFY(computed && !computed->ok);
        QCOMPARE(computed->message, strip);
    }
    const DetailTableState done = m_doc->state();
    // Undo brings the levels back with the segments, redo takes them again.
    m_doc->undo();
    QVERIFY(m_doc->state() == before);
    QCOMPARE(m_doc->levels()->groundLevels, levels.groundLevels);
    m_doc->redo();
    QVERIFY(m_doc->state() == done);
    QCOMPARE(m_doc->levels()->groundLevels, ground);
}

void TestDetailDocument::settingLevelsIsAnUndoStep()
{
    three();
    ChainLevelInputs levels;
    levels.groundLevels = {QStringLiteral("10.00"), QStringLiteral("9.90"), QStringLiteral("9.70"), QStringLiteral("9.00")};
    m_doc->setLevels(levels);
    // Setting levels records one step with its own undo text.
    QCOMPARE(m_doc->undoStack()->count(), 1);
    QCOMPARE(m_doc->undoStack()->undoText(), QStringLiteral("修改标高"));
    m_doc->undo();
    QVERIFY(!m_doc->levels());
    // Undo returns to the clean point. three() recorded nothing and the stack started clean.
    QVERIFY(m_doc->isClean());
    m_doc->redo();
    QCOMPARE(m_doc->levels()->groundLevels, levels.groundLevels);
    // Clearing the table drops the levels (their manholes are gone); undo brings both back.
    m_doc->clear();
    QVERIFY(!m_doc->levels());
    m_doc->undo();
    QCOMPARE(m_doc->levels()->groundLevels, levels.groundLevels);
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{10, 20, 30}));
}

void TestDetailDocument::undoKeepsTheLastHundredSteps()
{
    QCOMPARE(m_doc->undoStack()->undoLimit(), 100);
    // Each add is one step, and pipe(i) gives segment i a length of i.
    for (int i = 1; i <= 150; ++i)
        m_doc->add(pipe(i, 0.01));
    // Only the newest 100 steps are kept: 150 adds leave a count of 100.
    QCOMPARE(m_doc->undoStack()->count(), 100);
    while (m_doc->undoStack()->canUndo())
        m_doc->undo();
    // The first 50 additions can no longer be undone.
    QCOMPARE(m_doc->segments().size(), 50);
    QCOMPARE(m_doc->segments().constLast().D_管段长度_m, 50.0);
}

void TestDetailDocument::loadAsOneStep()
{
    three();
    m_doc->clear();
    // The stack is cleared after three(), and clear() before it, so only the add and the load
    // count.
    m_doc->undoStack()->clear();
    m_doc->add(pipe(5, 0.05));
    // The totals are read before loading, to show the load alone leaves them unchanged.
    const QString totalLength = m_doc->totalLength();

    DetailFileContent content;
    content.version = QStringLiteral("1.30");
    DetailFileSettings settings;
    settings.city = QStringLiteral("手动市");
    settings.calcByInner = true;
    content.settings = settings;
    content.segments = {pipe(100, 0.5), pipe(80, 0.3)};
    QList<DetailFileSettings> restored;

    // beginStep snapshots the state. Everything up to endStep becomes a single step with the load
    // text.
    const DetailTableState before = m_doc->beginStep();
    // The callback receives the file's settings once. It sets m_byInner, which the document then
    // reads back through calcByInner.
    m_doc->takeFileContent(content, [&](const DetailFileSettings &s) {
        restored << s;
        m_byInner = s.calcByInner;
    });
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored[0], settings);
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{100, 80}));
    // The totals wait for the calculation.
    QCOMPARE(m_doc->totalLength(), totalLength);
    m_doc->calculate(*m_engine, inputs(), true);
    m_doc->endStep(before, DetailUndoTexts::load());
    QCOMPARE(m_doc->totalLength(), QStringLiteral("180.00"));
    // Two steps, the add and the load. The calculation inside beginStep and endStep adds no step
    // of its own.
    QCOMPARE(m_doc->undoStack()->count(), 2);
    QCOMPARE(m_doc->undoStack()->undoText(), QStringLiteral("载入数据"));
    // One undo takes back file content and calculation together, returning to the 5 m table.
    m_doc->undo();
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{5}));

    // A file of an unknown version empties the table and brings nothing.
    restored.clear();
    // Called outside beginStep and endStep. The callback must not run, and the grid falls back to
    // the header and a blank row.
    m_doc->takeFileContent(DetailFileContent{}, [&](const DetailFileSettings &s) { restored << s; });
    QVERIFY(restored.isEmpty());
    QVERIFY(m_doc->segments().isEmpty());
    QCOMPARE(m_doc->grid().rowCount(), 2);
}

void TestDetailDocument::recoveryWrittenAndRemoved()
{
    const QString path = m_dir.filePath(QStringLiteral("recovery-1.txt"));
    // An empty table keeps no file.
    m_doc->keepRecovery(path);
    QCOMPARE(m_doc->recoveryFile(), path);
    QVERIFY(!QFile::exists(path));

    m_doc->add(pipe(10, 0.1));
    m_doc->add(pipe(20, 0.2));
    // The first non-empty step writes the file, with segments, the source settings and unchanged
    // totals.
    QVERIFY(QFile::exists(path));
    std::optional<DetailRecovery> kept = DetailRecoveryFile::read(path);
    QVERIFY(kept);
    QCOMPARE(lengths(kept->segments), (QList<double>{10, 20}));
    QCOMPARE(kept->settings.city, QStringLiteral("手动市"));
    QCOMPARE(kept->totalLength, QStringLiteral("0.00"));

    // Every step rewrites it, undo as well.
    m_doc->calculate(*m_engine, inputs(), false);
    // The calculation rewrites it with 10 + 20 = 30.00.
    QCOMPARE(DetailRecoveryFile::read(path)->totalLength, QStringLiteral("30.00"));
    m_doc->undo();
    QCOMPARE(DetailRecoveryFile::read(path)->totalLength, QStringLiteral("0.00"));
    m_doc->undo();
    QCOMPARE(lengths(DetailRecoveryFile::read(path)->segments), (QList<double>{10}));
    // Undoing the last add empties the table and removes the file. Redo writes it again.
    m_doc->undo();
    QVERIFY(!QFile::exists(path));
    m_doc->redo();
    QVERIFY(QFile::exists(path));

    // A normal exit removes it and stops writing.
    m_doc->discardRecovery();
    QVERIFY(!QFile::exists(path));
    QVERIFY(m_doc->recoveryFile().isEmpty());
    m_doc->add(pipe(30, 0.3));
    QVERIFY(!QFile::exists(path));

    // An empty path stops writing and leaves the file alone.
    m_doc->keepRecovery(path);
    QVERIFY(QFile::exists(path));
    // An empty path stops writing without deleting the file, which keeps the two segments while
    // the table grows to three.
    m_doc->keepRecovery(QString());
    m_doc->add(pipe(40, 0.4));
    QCOMPARE(DetailRecoveryFile::read(path)->segments.size(), 2);
}

// A network's manhole names, its settings and manholes and the levels go into the recovery
// file and come back with it: a recovered network is the network, not a chain.
void TestDetailDocument::recoveryKeepsNetworkAndLevels()
{
    const QString path = m_dir.filePath(QStringLiteral("recovery-net.txt"));
    // Recovery is kept from the start, so every later step rewrites the file.
    m_doc->keepRecovery(path);
    TDetailCalcData a = pipe(10, 0.1);
    // The manhole names chain Y1 to Y2 to Y3 through the two segments.
    a.D_起点井 = QStringLiteral("Y1");
    a.D_终点井 = QStringLiteral("Y2");
    TDetailCalcData b = pipe(20, 0.2);
    b.D_起点井 = QStringLiteral("Y2");
    b.D_终点井 = QStringLiteral("Y3");
    m_doc->add(a);
    m_doc->add(b);
    NetworkInputs network;
    network.method = NetworkFlowMethod::AreaSum;
    network.notSmallerThanUpstream = false;
    network.manholes = {NetworkManhole{QStringLiteral("Y1"), 10.5, 3.0, 4.0},
                        NetworkManhole{QStringLiteral("Y3"), 9.25, std::nullopt, std::nullopt}};
    // The network and the levels are separate steps, and each rewrites the recovery file.
    m_doc->setNetwork(network);
    ChainLevelInputs levels;
    levels.startValue = QStringLiteral("1.2");
    m_doc->setLevels(levels);

    // The file read after the last step must hold the names, the full network and the levels.
    const std::optional<DetailRecovery> kept = DetailRecoveryFile::read(path);
    QVERIFY(kept);
    QCOMPARE(kept->segments.size(), 2);
    QCOMPARE(kept->segments[1].D_起点井, QStringLiteral("Y2"));
    QCOMPARE(kept->segments[1].D_终点井, QStringLiteral("Y3"));
    QVERIFY(kept->network);
    QCOMPARE(*kept->network, network);
    QVERIFY(kept->levels);
    QCOMPARE(kept->levels->startValue, QStringLiteral("1.2"));

    // Restored into an empty document: the same table, network and levels.
    m_doc->clear();
    m_doc->restoreRecovery(*kept, {});
    QCOMPARE(m_doc->segments()[0].D_终点井, QStringLiteral("Y2"));
    QCOMPARE(m_doc->network(), network);
    QVERIFY(m_doc->levels());
    QCOMPARE(m_doc->levels()->startValue, QStringLiteral("1.2"));
}

void TestDetailDocument::recoveryRestored()
{
    DetailRecovery recovery;
    recovery.settings.city = QStringLiteral("手动市");
    recovery.settings.calcByInner = true;
    recovery.segments = {pipe(100, 0.5), pipe(80, 0.3)};
    recovery.totalLength = QStringLiteral("180.00");
    recovery.totalArea = QStringLiteral("0.8000");
    // The add and the stack clear leave a non-empty table with no undo step, so the restore must
    // become the only step.
    m_doc->add(pipe(5, 0.05));
    m_doc->undoStack()->clear();
    QList<DetailFileSettings> restored;
    QSignalSpy totals(m_doc.get(), &DetailDocument::totalsChanged);

    // The callback receives the recovered settings once.
    m_doc->restoreRecovery(recovery, [&](const DetailFileSettings &s) { restored << s; });
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored[0], recovery.settings);
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{100, 80}));
    QCOMPARE(shownLengths(m_doc->grid()), (QStringList{"1-2:100.00", "2-3:80.00"}));
    // The totals of the lost session, as they were.
    QCOMPARE(m_doc->totalLength(), QStringLiteral("180.00"));
    QCOMPARE(m_doc->totalArea(), QStringLiteral("0.8000"));
    QCOMPARE(totals.count(), 1);
    QCOMPARE(m_doc->undoStack()->count(), 1);
    QCOMPARE(m_doc->undoStack()->undoText(), QStringLiteral("恢复"));
    m_doc->undo();
    // Undo returns to the 5 m table with the totals it had.
    QCOMPARE(lengths(m_doc->segments()), (QList<double>{5}));
    QCOMPARE(m_doc->totalLength(), QStringLiteral("0.00"));
}

void TestDetailDocument::findRecovery()
{
    // A path with no file gives no recovery.
    QVERIFY(!DetailDocument::findRecovery(m_dir.filePath(QStringLiteral("none.txt"))));

    const QString damaged = m_dir.filePath(QStringLiteral("damaged.txt"));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a data file\r\n");
    file.close();
    // Reported, then passed over.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".+")));
    QVERIFY(!DetailDocument::findRecovery(damaged));

    DetailFileSettings settings;
    settings.repeatYear = QStringLiteral("3");
    settings.stormTime = QStringLiteral("10");
    settings.defaultSlope = QStringLiteral("3.0");

    // A readable file without a segment has nothing to offer.
    const QString empty = m_dir.filePath(QStringLiteral("no-segments.txt"));
    // lines() builds the content and writeNew writes it. read accepts the file, but findRecovery
    // passes over it because it has no segment.
    TextFile::writeNew(empty, DetailRecoveryFile::lines(settings, {}, QStringLiteral("0.00"), QStringLiteral("0.0000")));
    QVERIFY(DetailRecoveryFile::read(empty));
    QVERIFY(!DetailDocument::findRecovery(empty));

    const QString good = m_dir.filePath(QStringLiteral("good.txt"));
    // write stores one segment and the given totals, and findRecovery returns them as written.
    DetailRecoveryFile::write(good, settings, {pipe(10, 0.1)}, QStringLiteral("10.00"),
                              QStringLiteral("0.1000"));
    const std::optional<DetailRecovery> found = DetailDocument::findRecovery(good);
    QVERIFY(found);
    QCOMPARE(found->totalArea, QStringLiteral("0.1000"));
    QCOMPARE(lengths(found->segments), (QList<double>{10}));
}

// Runs the tests with a core application only, no GUI.
QTEST_GUILESS_MAIN(TestDetailDocument)
#include "tst_detail_document.moc"
