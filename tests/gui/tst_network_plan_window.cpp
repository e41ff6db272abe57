// The plan window of a network: the tree drawn from its layout, a click on a segment reports
// its row, the plan saved as PDF and SVG through the writer it was given, and a table that is
// no tree shows the reason.
#include "common/gui/Seam.h"
#include "detail/NetworkImport.h"
#include "detail/gui/UnitNetworkPlan.h"
#include "book/NetworkPlanFiles.h"

#include "tests/common/DxfReader.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Every test starts from this same tree: the segments table from the test data, an empty second
// path, and the material default set.
NetworkImportResult fixtureTree()
{
    NetworkImportDefaults d;
    d.material = QStringLiteral("钢筋混凝土管");
    return ImportNetworkTables(TestPaths::testData(QStringLiteral("network/segments.csv")), QString(), d);
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing output file
// fails the content checks that follow.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestNetworkPlanWindow : public QObject {
    Q_OBJECT
private slots:
    // Puts the seam in test mode once for the whole run; the save test relies on it to take each
    // file name from Seam::setNextFileName.
    void initTestCase() { Seam::setTestMode(true); }
    void clickOnASegmentReportsItsRow();
    void savesPdfAndSvg();
    void notATreeShowsTheReason();
    void openedThroughTheFunctionForThePanel();
};

// Clicks the midpoint of each drawn segment and expects exactly one segmentClicked carrying that
// segment's row. takeFirst empties the spy after each click, so every click is checked on its own,
// and the last click must emit nothing.
void TestNetworkPlanWindow::clickOnASegmentReportsItsRow()
{
    const NetworkImportResult r = fixtureTree();
    TFormNetworkPlan form(WriteNetworkPlanFile);
    // The flag list has an entry for index 1 only, so the second segment is the one marked
    // flagged, as the sheet check below confirms.
    form.showNetwork(r.segments, {}, {false, true});
    form.resize(1000, 760);
    form.show();
    // The window must be shown at its final size before any point is mapped, so that the clicks
    // land on the drawn lines.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy spy(&form, &TFormNetworkPlan::segmentClicked);
    const NetworkPlanSheet &sheet = form.img_Plan->sheet();
    QCOMPARE(sheet.segments.size(), 7);
    QVERIFY(sheet.segments[1].flagged);
    for (const NetworkPlanSheet::Segment &s : sheet.segments) {
        // The midpoint is taken in sheet units and then mapped to widget pixels. For example, ends
        // at (0,0) and (100,40) give (50,20) before mapping.
        const QPoint at = form.img_Plan->toWidget((s.from + s.to) / 2).toPoint();
        QTest::mouseClick(form.img_Plan, Qt::LeftButton, {}, at);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.takeFirst().at(0).toInt(), s.row);
    }
    // Away from every segment: nothing.
    QTest::mouseClick(form.img_Plan, Qt::LeftButton, {}, QPoint(2, 2));
    // The point (2,2) lies away from every segment, so the spy must stay empty.
    QCOMPARE(spy.size(), 0);
}

// Each save takes its target from the name queued just before it, and the test then checks the
// file on disk. The print button stays disabled until a printer callback is set.
void TestNetworkPlanWindow::savesPdfAndSvg()
{
    const NetworkImportResult r = fixtureTree();
    TFormNetworkPlan form(WriteNetworkPlanFile);
    form.showNetwork(r.segments, {}, {});
    QVERIFY(form.btn_SavePlan->isEnabled());
    QVERIFY(!form.btn_PrintPlan->isEnabled());
    QTemporaryDir dir;

    const QString svg = dir.filePath(QStringLiteral("plan.svg"));
    Seam::setNextFileName(svg);
    form.btn_SavePlan->click();
    // Collects the text of every <text> element. The parse must end without an error, so a
    // truncated file fails here.
    QXmlStreamReader xml(readBytes(svg));
    QStringList texts;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("text"))
            texts << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(texts.contains(QStringLiteral("Y1-Y2")));
    QVERIFY(texts.contains(QStringLiteral("C2-Y4")));

    // A name without an extension takes the chosen type's (PDF by default).
    Seam::setNextFileName(dir.filePath(QStringLiteral("plan")));
    // The name has no extension, so the file is written as plan.pdf; the check reads that path and
    // looks for the PDF header.
    form.btn_SavePlan->click();
    QVERIFY(readBytes(dir.filePath(QStringLiteral("plan.pdf"))).startsWith("%PDF"));

    // For CAD programs: the DXF file, the flagged segment in red.
    QList<bool> flags(r.segments.size(), false);
    // Only the second segment is flagged, so exactly one of the seven pipe lines must come out
    // red.
    flags[1] = true;
    // Showing the network again replaces the sheet, and the DXF is written from what is shown.
    form.showNetwork(r.segments, {}, flags);
    const QString dxfPath = dir.filePath(QStringLiteral("plan.dxf"));
    Seam::setNextFileName(dxfPath);
    form.btn_SavePlan->click();
    const QJsonObject dxf = TestDxf::read(dxfPath);
    QVERIFY(!dxf.isEmpty());
    QStringList names;
    // Text entities on the "标注" layer carry the well names; their "decoded" field holds the text.
    for (const QJsonObject &t : TestDxf::entities(dxf, QStringLiteral("标注"), QStringLiteral("TEXT")))
        names << t.value(QStringLiteral("decoded")).toString();
    for (const QString &name : {QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("C2"), QStringLiteral("Y4")})
        QVERIFY2(names.contains(name), qPrintable(names.join(QLatin1Char(' '))));
    const QList<QJsonObject> pipes = TestDxf::entities(dxf, QStringLiteral("管道"), QStringLiteral("LINE"));
    QCOMPARE(pipes.size(), 7);
    int red = 0;
    for (const QJsonObject &l : pipes)
        red += l.value(QStringLiteral("colour")).toInt() == 1;
    QCOMPARE(red, 1);

    int printed = 0;
    // The callback receives the sheet being printed, so adding up its segments shows the whole
    // plan of seven was passed.
    form.setPrinter([&](QWidget *, const NetworkPlanSheet &sheet) { printed += static_cast<int>(sheet.segments.size()); });
    QVERIFY(form.btn_PrintPlan->isEnabled());
    form.btn_PrintPlan->click();
    QCOMPARE(printed, 7);
}

void TestNetworkPlanWindow::notATreeShowsTheReason()
{
    NetworkImportResult r = fixtureTree();
    // With Y1 also as its start well, segment 1 makes Y1 the start of two segments, so the table
    // is no tree. The window names Y1, disables saving and draws nothing.
    r.segments[1].D_起点井 = QStringLiteral("Y1"); // Y1 now drains twice
    TFormNetworkPlan form(WriteNetworkPlanFile);
    form.showNetwork(r.segments, {}, {});
    QVERIFY(!form.lbl_Message->isHidden());
    QVERIFY2(form.lbl_Message->text().contains(QStringLiteral("检查井“Y1”流出两段管段")), qPrintable(form.lbl_Message->text()));
    QVERIFY(!form.btn_SavePlan->isEnabled());
    QVERIFY(form.img_Plan->sheet().segments.isEmpty());
}

// The row callback given on the first call stays in effect even though the second call passes
// none; the click below must still reach it.
void TestNetworkPlanWindow::openedThroughTheFunctionForThePanel()
{
    const NetworkImportResult r = fixtureTree();
    QWidget owner;
    QList<int> selected;
    TFormNetworkPlan *form = ShowNetworkPlan(&owner, r.segments, {}, {}, WriteNetworkPlanFile, {},
                                             [&](int row) { selected << row; });
    QVERIFY(form);
    QVERIFY(form->isVisible());
    // A second call shows the same window with the new table.
    QCOMPARE(ShowNetworkPlan(&owner, r.segments.mid(0, 2), {}, {}, WriteNetworkPlanFile, {}, {}), form);
    QCOMPARE(form->img_Plan->sheet().segments.size(), 2);
    form->resize(900, 700);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The second of the two drawn segments; a click on its midpoint must report row 1.
    const NetworkPlanSheet::Segment s = form->img_Plan->sheet().segments[1];
    QTest::mouseClick(form->img_Plan, Qt::LeftButton, {}, form->img_Plan->toWidget((s.from + s.to) / 2).toPoint());
    QCOMPARE(selected, QList<int>{1});
}

QTEST_MAIN(TestNetworkPlanWindow)
#include "tst_network_plan_window.moc"
