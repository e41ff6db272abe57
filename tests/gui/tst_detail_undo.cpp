// Undo and redo of the segment table: every operation, undone and redone, brings back the
// exact texts the grid and the totals showed; cancelled or failed operations leave no step.
#include "tests/gui/DetailTestHost.h"

#include <QUndoStack>
#include <QtTest>
#include <functional>

namespace {

// The operations the tests drive through run(). Initial and Recalc both call btn_XiangSuan1Click,
// with the arguments 4 and 6.
enum class Op { Add, Insert, Modify, Delete, MoveUp, MoveDown, Clear, Load, Initial, Recalc };

} // namespace

// Lets QTest::addColumn<Op> and QFETCH carry Op values in the rows of everyOperation_data.
Q_DECLARE_METATYPE(Op)

class TestDetailUndo : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole program. If open() fails, no test function runs.
    void initTestCase() { QVERIFY(h.open()); }
    // Runs before each test function and before each data row, so every row starts from what
    // start() sets up.
    void init() { h.start(); }
    void cleanup() { h.stop(); }

    void everyOperation_data();
    void everyOperation();
    void keysAndMenu();
    void severalSteps();
    void nothingRecorded_data();
    void nothingRecorded();
    void levelsFollowTheSegments();

private:
    DetailTestHost h;

    // What the user sees of the table: every cell with the header row, hidden columns and
    // both totals.
    QStringList shown() const
    {
        QStringList texts;
        // Row 0 is the header, so r runs up to dataRows() inclusive. With the three segments of
        // startTable that is rows 0 to 3.
        for (int r = 0; r <= h.dataRows(); ++r) {
            QStringList row;
            for (int c = 0; c < h.panel->SG_DetailCalc->columnCount(); ++c)
                row << (h.panel->SG_DetailCalc->isColumnHidden(c) ? QStringLiteral("<hidden>") : h.cell(r, c));
            texts << row.join(u'|');
        }
        // Both totals follow the rows, so two lists are equal only if the grid and the totals all
        // match.
        texts << h.panel->edt_TotalPipeLength->text() << h.panel->edt_TotalAreaNum->text();
        return texts;
    }

    // Three segments, calculated when asked, with no undo step yet.
    void startTable(bool calculated)
    {
        // Three segments, which become grid rows 1 to 3. Every selectRow in run() and in
        // nothingRecorded_data relies on this count.
        h.fill({DetailTestHost::pipe(100, 0.5), DetailTestHost::pipe(80, 0.3, 4), DetailTestHost::pipe(60, 0.2)});
        if (calculated)
            h.panel->btn_XiangSuan1Click(4);
        // The fill and the calculation may push steps. Clearing them leaves each test to count
        // only the steps its own operation makes.
        h.panel->undoStack()->clear();
        Seam::clearRecords();
    }

    void enterSegment(const QString &length, const QString &area)
    {
        // On failure QVERIFY returns only from this helper. The calling test goes on, but it is
        // already marked as failed.
        TFormAddDetailData *d = h.dialog();
        QVERIFY(d);
        d->edt_PipeLength->setText(length);
        d->edt_WaterArea->setText(area);
        // The third field is always 0.5, so only length and area differ between Add, Insert and
        // Modify.
        d->edt_JingLiuXiShu->setText(QStringLiteral("0.5"));
        d->btn_Add->click();
    }

    // Performs one operation through the panel's own entry points, as a user would. Rows are
    // 1-based because row 0 is the header.
    void run(Op op)
    {
        DetailPanel *p = h.panel;
        switch (op) {
        case Op::Add:
            p->AddDetailRow();
            enterSegment(QStringLiteral("45"), QStringLiteral("0.25"));
            break;
        case Op::Insert:
            // The new segment goes before row 2, so the three segments become four.
            p->selectRow(2);
            p->mni_InsertRowClick();
            enterSegment(QStringLiteral("33"), QStringLiteral("0.15"));
            break;
        case Op::Modify:
            // Row 2 gets length 95.5 and area 0.45, values that no segment of startTable has, so
            // the change shows in the grid.
            p->selectRow(2);
            p->ModifyDetailRow();
            enterSegment(QStringLiteral("95.5"), QStringLiteral("0.45"));
            break;
        case Op::Delete:
            p->selectRow(2);
            // Set before the call, so the delete's confirmation is answered with Ok and the row
            // goes.
            Seam::setNextAnswer(QMessageBox::Ok);
            p->DeleteDetailRow();
            break;
        case Op::MoveUp:
            // Row 3 is the last row, which has a row above it. This is unlike the "move up at the
            // top" row in nothingRecorded_data.
            p->selectRow(3);
            p->MoveDetailRowUp();
            break;
        case Op::MoveDown:
            // Row 1 is the first row, which has a row below it.
            p->selectRow(1);
            p->MoveDetailRowDown();
            break;
        case Op::Clear:
            Seam::setNextAnswer(QMessageBox::Ok);
            p->mni_ClearAllDataClick();
            break;
        case Op::Load: {
            const QString path = h.dir->filePath(QStringLiteral("载入.txt"));
            // Writes a two-segment file with the panel's own file settings, so the load replaces
            // three rows with two.
            SaveDetailData(path, p->fileSettings(), {DetailTestHost::pipe(120, 0.8), DetailTestHost::pipe(70, 0.1)});
            Seam::setNextAnswer(QMessageBox::Ok);
            // The answer and the file name are both set before LoadDetailData, which then runs
            // without a real dialog.
            Seam::setNextFileName(path);
            p->LoadDetailData();
            break;
        }
        case Op::Initial:
            p->btn_XiangSuan1Click(4);
            break;
        case Op::Recalc:
            p->btn_XiangSuan1Click(6);
            break;
        }
    }
};

void TestDetailUndo::levelsFollowTheSegments()
{
    // A calculated table with levels shows the level columns. Inserting a segment before row 2
    // adds manhole 3 without a ground level: the columns go and the strip under the grid names
    // the manhole; undo brings the levels back as they were, redo takes them again.
    startTable(true);
    ChainLevelInputs levels;
    // Four ground levels, one for each manhole of the three segments.
    levels.groundLevels = {QStringLiteral("10.00"), QStringLiteral("9.90"), QStringLiteral("9.70"), QStringLiteral("9.00")};
    levels.startValue = QStringLiteral("2.00");
    // Setting the levels is itself an undo step. It is checked by its text and then cleared, so
    // only the insert is left to undo.
    h.panel->document().setLevels(levels);
    QCOMPARE(h.panel->undoStack()->undoText(), QStringLiteral("修改标高"));
    h.panel->undoStack()->clear();
    // Seven level columns follow the DetailColumnCount segment columns while the levels are
    // complete.
    QCOMPARE(h.panel->SG_DetailCalc->columnCount(), DetailColumnCount + 7);
    QCOMPARE(h.cell(3, DetailColumnCount), QStringLiteral("9.700")); // ground at manhole 3
    const QStringList before = shown();

    run(Op::Insert);
    // The insert puts an empty entry at index 2 (manhole 3), which shifts 9.70 and 9.00 one place
    // on.
    QCOMPARE(h.panel->document().levels()->groundLevels,
             (QStringList{"10.00", "9.90", "", "9.70", "9.00"}));
    // With a manhole lacking its ground level, the grid drops back to the segment columns alone.
    QCOMPARE(h.panel->SG_DetailCalc->columnCount(), DetailColumnCount);
    // isVisibleTo checks visibility relative to the panel, so the test does not need the window on
    // screen.
    QVERIFY(h.panel->Label_DetailFindings->isVisibleTo(h.panel));
    QVERIFY2(h.panel->Label_DetailFindings->text().contains(QStringLiteral("标高：检查井3没有地面标高")),
             qPrintable(h.panel->Label_DetailFindings->text()));

    h.panel->mni_Undo->trigger();
    QCOMPARE(h.panel->document().levels()->groundLevels, levels.groundLevels);
    QCOMPARE(shown(), before);
    h.panel->mni_Redo->trigger();
    // value(2) is the new manhole's entry, which is empty again after redo.
    QCOMPARE(h.panel->document().levels()->groundLevels.value(2), QString());
}

void TestDetailUndo::everyOperation_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("calculated");
    QTest::addColumn<QString>("text");
    QTest::newRow("add") << Op::Add << true << "添加管段";
    QTest::newRow("insert") << Op::Insert << true << "插入管段";
    QTest::newRow("modify") << Op::Modify << true << "修改管段";
    QTest::newRow("delete") << Op::Delete << true << "删除管段";
    QTest::newRow("move up") << Op::MoveUp << true << "上移管段";
    QTest::newRow("move down") << Op::MoveDown << true << "下移管段";
    QTest::newRow("clear") << Op::Clear << true << "清空数据";
    QTest::newRow("load") << Op::Load << true << "载入数据";
    // The two calculation rows start from an uncalculated table (false). Every other row starts
    // from a calculated one.
    QTest::newRow("initial calculation") << Op::Initial << false << "初算";
    // Recalculating a table with other slopes than its results: the results change.
    QTest::newRow("recalculation") << Op::Recalc << false << "复算";
}

void TestDetailUndo::everyOperation()
{
    QFETCH(Op, op);
    QFETCH(bool, calculated);
    QFETCH(QString, text);
    startTable(calculated);
    // startTable emptied the stack, so undo starts disabled.
    QVERIFY(!h.panel->mni_Undo->isEnabled());
    const QStringList before = shown();
    // The model list is compared too, so an undo that restores the texts but not the data still
    // fails.
    const DetailCalcList listBefore = h.panel->detailCalcList();

    run(op);
    const QStringList after = shown();
    const DetailCalcList listAfter = h.panel->detailCalcList();
    // Every operation must change what is shown. An operation with no visible effect fails here,
    // before any undo.
    QVERIFY(after != before);
    // Exactly one step per operation, whose text is the row's expected text.
    QCOMPARE(h.panel->undoStack()->count(), 1);
    QCOMPARE(h.panel->undoStack()->undoText(), text);
    QVERIFY(h.panel->mni_Undo->isEnabled());
    QVERIFY(!h.panel->mni_Redo->isEnabled());

    // Undo through the menu action, so the action's enabled state is also checked on both sides.
    h.panel->mni_Undo->trigger();
    QCOMPARE(shown(), before);
    QCOMPARE(h.panel->detailCalcList(), listBefore);
    QVERIFY(!h.panel->mni_Undo->isEnabled());
    QVERIFY(h.panel->mni_Redo->isEnabled());

    h.panel->mni_Redo->trigger();
    QCOMPARE(shown(), after);
    QCOMPARE(h.panel->detailCalcList(), listAfter);

    // And once more, through the stack's own round trip.
    h.panel->mni_Undo->trigger();
    QCOMPARE(shown(), before);
    h.panel->mni_Redo->trigger();
    QCOMPARE(shown(), after);
}

void TestDetailUndo::keysAndMenu()
{
    // Undo and redo must be in the grid's context menu, not only reachable through the panel.
    const QList<QAction *> items = h.panel->PopupMenu_StringGrid->actions();
    QVERIFY(items.contains(h.panel->mni_Undo));
    QVERIFY(items.contains(h.panel->mni_Redo));
    QCOMPARE(h.panel->mni_Undo->text(), QStringLiteral("撤销"));
    QCOMPARE(h.panel->mni_Redo->text(), QStringLiteral("重做"));

    startTable(true);
    const QStringList before = shown();
    run(Op::Delete);
    const QStringList after = shown();
    // Ctrl+Z and Ctrl+Y typed into the grid reach the same undo and redo as the menu.
    h.keyInGrid(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown(), before);
    h.keyInGrid(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(shown(), after);
}

void TestDetailUndo::severalSteps()
{
    startTable(false);
    // states[0] is the table before any operation, and states[i] is the table after the i-th one.
    QList<QStringList> states{shown()};
    // Seven operations give eight states and are expected to give seven steps.
    for (Op op : {Op::Initial, Op::Add, Op::MoveUp, Op::Modify, Op::Recalc, Op::Delete, Op::Clear}) {
        run(op);
        states << shown();
    }
    QCOMPARE(h.panel->undoStack()->count(), states.size() - 1);
    // Undo walks back from states[6] to states[0], one step at a time.
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        h.panel->Undo();
        QCOMPARE(shown(), states[i]);
    }
    // Redo then walks forward again to states[7].
    for (qsizetype i = 1; i < states.size(); ++i) {
        h.panel->Redo();
        QCOMPARE(shown(), states[i]);
    }
    // A new change after undoing drops the steps that were undone.
    h.panel->Undo();
    h.panel->Undo();
    // After the two undos, two steps can be redone. QUndoStack::push drops them when the new step
    // comes in.
    run(Op::Initial);
    QVERIFY(!h.panel->undoStack()->canRedo());
}

void TestDetailUndo::nothingRecorded_data()
{
    QTest::addColumn<std::function<void(DetailTestHost &)>>("action");
    QTest::newRow("delete cancelled") << std::function<void(DetailTestHost &)>([](DetailTestHost &t) {
        t.panel->selectRow(1);
        Seam::setNextAnswer(QMessageBox::Cancel);
        t.panel->DeleteDetailRow();
    });
    QTest::newRow("clear cancelled") << std::function<void(DetailTestHost &)>([](DetailTestHost &t) {
        Seam::setNextAnswer(QMessageBox::Cancel);
        t.panel->mni_ClearAllDataClick();
    });
    // Row 1 has no row above it, so the move does nothing.
    QTest::newRow("move up at the top") << std::function<void(DetailTestHost &)>([](DetailTestHost &t) {
        t.panel->selectRow(1);
        t.panel->MoveDetailRowUp();
    });
    QTest::newRow("bad number in the dialog") << std::function<void(DetailTestHost &)>([](DetailTestHost &t) {
        t.panel->AddDetailRow();
        // "x" is not a number, so the dialog cannot submit a segment.
        t.dialog()->edt_PipeLength->setText(QStringLiteral("x"));
        t.dialog()->btn_Add->click();
    });
    QTest::newRow("load cancelled") << std::function<void(DetailTestHost &)>([](DetailTestHost &t) {
        Seam::setNextAnswer(QMessageBox::Cancel);
        t.panel->LoadDetailData();
    });
    QTest::newRow("load of a damaged file") << std::function<void(DetailTestHost &)>([](DetailTestHost &t) {
        const QString path = t.dir->filePath(QStringLiteral("坏.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A line that is not in the data file format, so the load fails after the file is chosen.
        file.write("not a data file\r\n");
        file.close();
        Seam::setNextAnswer(QMessageBox::Ok);
        Seam::setNextFileName(path);
        t.panel->LoadDetailData();
    });
    QTest::newRow("recalculation without change") << std::function<void(DetailTestHost &)>([](DetailTestHost &t) {
        // The fixture has already recalculated once, so this recalculation gives the same results.
        t.panel->btn_XiangSuan1Click(6);
    });
}

void TestDetailUndo::nothingRecorded()
{
    QFETCH(std::function<void(DetailTestHost &)>, action);
    startTable(true);
    // A recalculation right after the initial one gives the same results.
    h.panel->btn_XiangSuan1Click(6);
    // Drops whatever the fixture's recalculation pushed, so a count of 0 refers to the action
    // alone.
    h.panel->undoStack()->clear();
    const QStringList before = shown();
    action(h);
    QCOMPARE(shown(), before);
    // The stack must stay empty, not merely hold a step that changes nothing.
    QCOMPARE(h.panel->undoStack()->count(), 0);
    QVERIFY(!h.panel->mni_Undo->isEnabled());
}

QTEST_MAIN(TestDetailUndo)
#include "tst_detail_undo.moc"
