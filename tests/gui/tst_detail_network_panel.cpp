// The segment panel over a network: the dialog's two manhole edits, the grid's
// "起点井-终点井" numbers, the initial calculation of a network entered row by row, a refused
// network's message, and the flow method and not-smaller rule kept with the table and undone.
#include "tests/gui/DetailTestHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Every slot runs on a fresh panel: initTestCase opens the host once and stops the run if that
// fails, and init and cleanup start and stop it around each slot, so no slot relies on rows left
// by another.
class TestDetailNetworkPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogStoresTheManholes();
    void modifyShowsTheManholes();
    void networkIsComputed();
    void refusedNetworkIsNamed();
    void methodAndRuleWithUndo();

private:
    DetailTestHost h;
    void addSegment(const QString &up, const QString &down, const QString &length);
};

void TestDetailNetworkPanel::initTestCase()
{
    QVERIFY(h.open());
}

void TestDetailNetworkPanel::init()
{
    h.start();
}

void TestDetailNetworkPanel::cleanup()
{
    h.stop();
}

// Types one segment into the add dialog and opens the dialog only when none is open, so calls in a
// row add their segments through the same dialog. The slope is always 3, so each row has a usable
// slope. The dialog stays open, which is why callers close it themselves.
void TestDetailNetworkPanel::addSegment(const QString &up, const QString &down, const QString &length)
{
    if (!h.dialog())
        h.panel->btn_XiangSuan1->click();
    TFormAddDetailData *d = h.dialog();
    QVERIFY(d);
    d->edt_QiDianJing->setText(up);
    d->edt_ZhongDianJing->setText(down);
    d->edt_PipeLength->setText(length);
    d->edt_HengGuanPoDu->setText(QStringLiteral("3"));
    d->btn_Add->click();
}

void TestDetailNetworkPanel::dialogStoresTheManholes()
{
    h.panel->btn_XiangSuan1->click();
    TFormAddDetailData *d = h.dialog();
    QVERIFY(d);
    // Finding the edits by object name must return the same widgets as the members, so code that
    // looks them up by name reaches these two fields.
    QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("edt_QiDianJing")), d->edt_QiDianJing);
    QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("edt_ZhongDianJing")), d->edt_ZhongDianJing);
    // Names are text: letters and hyphens are typed as they are.
    QTest::keyClicks(d->edt_QiDianJing, QStringLiteral("W3-2"));
    QCOMPARE(d->edt_QiDianJing->text(), QStringLiteral("W3-2"));
    // The spaces around Y4 are deliberate: the stored manhole and the segment number below must
    // both show it trimmed.
    d->edt_ZhongDianJing->setText(QStringLiteral(" Y4 "));
    d->btn_Add->click();
    QCOMPARE(h.panel->detailCalcList().size(), 1);
    QCOMPARE(h.panel->detailCalcList().at(0).D_起点井, QStringLiteral("W3-2"));
    QCOMPARE(h.panel->detailCalcList().at(0).D_终点井, QStringLiteral("Y4"));
    // The segment number is the upstream name, a hyphen and the downstream name, so a hyphen
    // inside a name stays as typed: "W3-2" and "Y4" give "W3-2-Y4". Grid row 1 shows record 0,
    // because row 0 holds the headers.
    QCOMPARE(h.cell(1, 0), QStringLiteral("W3-2-Y4"));
}

void TestDetailNetworkPanel::modifyShowsTheManholes()
{
    addSegment(QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("40"));
    addSegment(QStringLiteral("Y2"), QStringLiteral("Y3"), QStringLiteral("50"));
    h.dialog()->close();
    QCOMPARE(h.cell(2, 0), QStringLiteral("Y2-Y3"));
    // Grid row 2 is record 1, Y2-Y3, and Modify prefills both manhole edits from that record.
    h.panel->selectRow(2);
    h.panel->mni_Modify->trigger();
    TFormAddDetailData *d = h.dialog();
    QVERIFY(d);
    QCOMPARE(d->edt_QiDianJing->text(), QStringLiteral("Y2"));
    QCOMPARE(d->edt_ZhongDianJing->text(), QStringLiteral("Y3"));
    d->edt_ZhongDianJing->setText(QStringLiteral("Y9"));
    // Only the downstream manhole changes, so the number becomes Y2-Y9 and record 1 keeps the
    // length of 50 typed when it was added.
    d->btn_Add->click();
    QCOMPARE(h.cell(2, 0), QStringLiteral("Y2-Y9"));
    QCOMPARE(h.panel->detailCalcList().at(1).D_管段长度_m, 50.0);
}

void TestDetailNetworkPanel::networkIsComputed()
{
    // Rows out of flow order: the branch Y5-Y2 and the main line.
    addSegment(QStringLiteral("Y2"), QStringLiteral("Y3"), QStringLiteral("60"));
    addSegment(QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("40"));
    addSegment(QStringLiteral("Y5"), QStringLiteral("Y2"), QStringLiteral("30"));
    h.dialog()->close();
    // The initial calculation does not reorder the records: record 0 is still Y2-Y3, and grid row
    // 1 shows it.
    h.panel->btn_XiangSuan4->click();
    const DetailCalcList &list = h.panel->detailCalcList();
    QVERIFY(list.at(0).D_设计流量_ls > 0);
    // Y2-Y3 receives both: its transferred area is theirs, its flow their sum and its own.
    QCOMPARE(list.at(0).D_转输汇水面积_ha, list.at(1).D_本段汇水面积_ha + list.at(2).D_本段汇水面积_ha);
    QVERIFY(list.at(0).D_设计流量_ls > list.at(1).D_设计流量_ls + list.at(2).D_设计流量_ls);
    QCOMPARE(h.cell(1, 0), QStringLiteral("Y2-Y3"));
    // Column 16 of the joined segment is filled, so the calculated flow reaches the grid as well
    // as the record.
    QVERIFY(!h.cell(1, 16).isEmpty());
    // The time at Y2 is the longer of the two arrivals.
    const double t = std::max(list.at(1).D_汇流时间_min + list.at(1).D_管内时间_min,
                              list.at(2).D_汇流时间_min + list.at(2).D_管内时间_min);
    // An exact comparison, because the expected value adds the same two stored fields and takes
    // their maximum.
    QCOMPARE(list.at(0).D_汇流时间_min, t);
}

void TestDetailNetworkPanel::refusedNetworkIsNamed()
{
    addSegment(QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("40"));
    // Two segments that both leave Y1 make the network impossible to calculate.
    addSegment(QStringLiteral("Y1"), QStringLiteral("Y3"), QStringLiteral("40"));
    h.dialog()->close();
    // The records are cleared first, so only the calculation's own messages are counted, and
    // exactly one is expected.
    Seam::clearRecords();
    h.panel->btn_XiangSuan4->click();
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("出错：井Y1有两条出流管段：Y1-Y2、Y1-Y3"));
    // A refused network calculates nothing: the first record keeps a design flow of 0.
    QCOMPARE(h.panel->detailCalcList().at(0).D_设计流量_ls, 0.0);
}

void TestDetailNetworkPanel::methodAndRuleWithUndo()
{
    QComboBox *method = h.panel->cbb_NetworkMethod;
    QCheckBox *rule = h.panel->chk_NotSmaller;
    QVERIFY(method && rule);
    // The defaults are the first method in the list and the not-smaller rule switched on.
    QCOMPARE(method->currentText(), QStringLiteral("流量叠加"));
    QVERIFY(rule->isChecked());
    addSegment(QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("40"));
    h.dialog()->close();
    method->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt sends only when the user picks an
    // item. The signal is emitted here to reach the panel's handler, which maps index 1 to
    // AreaSum.
    emit method->activated(1);
    QCOMPARE(h.panel->document().network().method, NetworkFlowMethod::AreaSum);
    // The click unchecks the box and records one more undoable step after the method change.
    rule->click();
    QVERIFY(!h.panel->document().network().notSmallerThanUpstream);
    // Undo takes the newest step first: this undo turns the rule back on and checks the box again,
    // and the next one restores the method text. Redo then applies the method change again.
    h.panel->document().undo();
    QVERIFY(rule->isChecked());
    h.panel->document().undo();
    QCOMPARE(method->currentText(), QStringLiteral("流量叠加"));
    h.panel->document().redo();
    QCOMPARE(method->currentText(), QStringLiteral("面积叠加"));
}

QTEST_MAIN(TestDetailNetworkPanel)
#include "tst_detail_network_panel.moc"
