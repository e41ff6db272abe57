// The window of a chain's levels and profile drawing: the level table and the drawing follow
// every edit, refused inputs show their message and clear both, the drawing is saved through
// the writer it was given.
#include "detail/gui/UnitProfile.h"
#include "shell/gui/PrintCommands.h"
#include "book/ProfileFiles.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QDialog>
#include <QtTest>

namespace {

// Starts from NewDetailCalcData and overwrites only length, slope, material, diameter prefix and
// diameter; the inner diameter is set equal to the nominal diameter, so the levels use one size
// per segment.
TDetailCalcData pipe(double length, double slope, double diameter)
{
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = length;
    d.D_坡度千分之 = slope;
    d.D_管道材质 = QStringLiteral("钢筋混凝土管");
    d.D_管径前缀 = QStringLiteral("d");
    d.D_管径mm = diameter;
    d.D_内径mm = diameter;
    return d;
}

// The chain worked by hand in tst_detail_levels (inverts 8.80, 8.40, 8.02 at the upstream ends).
DetailCalcList chain()
{
    // Three segments make four manholes, which is why inputs() gives four ground levels and
    // SG_Ground has four rows; the sizes step up from 300 to 400 after the first segment.
    return {pipe(100, 3, 300), pipe(80, 2.5, 400), pipe(60, 2, 400)};
}

// One ground level per manhole, upstream first, and a start value; with 10.00 at the first manhole
// a start of 1.20 lands on the 8.80 invert that startAsInvert types in directly.
ChainLevelInputs inputs()
{
    ChainLevelInputs in;
    in.groundLevels = {QStringLiteral("10.00"), QStringLiteral("9.90"), QStringLiteral("9.70"), QStringLiteral("9.00")};
    in.startValue = QStringLiteral("1.20");
    return in;
}

} // namespace

class TestProfileWindow : public QObject {
    Q_OBJECT
private slots:
    // Test mode makes Seam record its boxes and dialogs and answer them from queued values instead
    // of waiting on a real dialog.
    void initTestCase() { Seam::setTestMode(true); }
    // Records are cleared before each test so lastMessage, fileRequests and dialogs hold only that
    // test's entries; printsThroughThePrintPreview relies on this to expect exactly one dialog.
    void init() { Seam::clearRecords(); }
    void showsTheLevels();
    void refusedInputsClearTheDrawing();
    void startAsInvert();
    void savesThroughTheWriter();
    void writerErrorIsShown();
    void printsThroughThePrintPreview();
    void liningIsChosenHere();
};

void TestProfileWindow::showsTheLevels()
{
    TFormProfile w(chain(), inputs(), WriteProfileFile);
    QCOMPARE(w.windowTitle(), QStringLiteral("纵断面图"));
    // One row per manhole; column 1 holds the ground level, so row 2 is manhole 3 at 9.70.
    QCOMPARE(w.SG_Ground->rowCount(), 4);
    QCOMPARE(w.SG_Ground->item(2, 1)->text(), QStringLiteral("9.70"));
    QCOMPARE(w.cbb_Join->currentText(), QStringLiteral("管顶平接"));
    QCOMPARE(w.edt_MinCover->text(), QStringLiteral("0.7"));
    QVERIFY(w.levels().ok);
    QCOMPARE(w.SG_Levels->rowCount(), 3);
    // SG_Levels has one row per segment, and column 3 of row 2 is the 8.02 invert of the
    // hand-worked chain, shown with three decimals.
    QCOMPARE(w.SG_Levels->item(2, 3)->text(), QStringLiteral("8.020"));
    QCOMPARE(w.SG_Levels->item(2, 9)->text(), QStringLiteral("0.18"));
    QVERIFY(w.img_Profile->geometryShown().has_value());
    QVERIFY(w.lbl_LevelMessage->text().isEmpty());
    QVERIFY(w.btn_SaveProfile->isEnabled());
    // A larger minimum cover lowers the chain: 1.0 m at manhole 4 asks for 9.00 − 1.4 + 0.12 = 7.72.
    w.edt_MinCover->setText(QStringLiteral("1.0"));
    // Editing the cover alone recomputes the table, with no button to press.
    QCOMPARE(w.SG_Levels->item(2, 3)->text(), QStringLiteral("7.720"));
}

void TestProfileWindow::refusedInputsClearTheDrawing()
{
    TFormProfile w(chain(), inputs(), WriteProfileFile);
    // Emptying manhole 3's ground cell is enough to recompute; the refusal empties SG_Levels,
    // drops the drawing and disables saving rather than leaving the old levels on screen.
    w.SG_Ground->item(2, 1)->setText(QString());
    QCOMPARE(w.lbl_LevelMessage->text(), QStringLiteral("出错：检查井3没有地面标高"));
    QCOMPARE(w.SG_Levels->rowCount(), 0);
    QVERIFY(!w.img_Profile->geometryShown().has_value());
    QVERIFY(!w.btn_SaveProfile->isEnabled());
    // Putting the value back recovers the levels and the save button with no other step.
    w.SG_Ground->item(2, 1)->setText(QStringLiteral("9.70"));
    QVERIFY(w.levels().ok);
    QVERIFY(w.btn_SaveProfile->isEnabled());
}

void TestProfileWindow::startAsInvert()
{
    // Without inputs the ground rows exist but are empty, so the levels are refused until they are
    // typed.
    TFormProfile w(chain(), std::nullopt, WriteProfileFile);
    QVERIFY(!w.levels().ok);
    for (int k = 0; k < 4; ++k)
        w.SG_Ground->item(k, 1)->setText(inputs().groundLevels[k]);
    // Index 1 of cbb_StartKind selects Invert, so 8.80 is read as the first invert and not as a
    // depth.
    w.cbb_StartKind->setCurrentIndex(1);
    w.edt_StartValue->setText(QStringLiteral("8.80"));
    QVERIFY(w.levels().ok);
    QCOMPARE(w.inputs().startKind, ChainLevelInputs::Start::Invert);
    // Column 5 of row 0 is the depth from ground to invert at the first manhole.
    QCOMPARE(w.SG_Levels->item(0, 5)->text(), QStringLiteral("1.20")); // 10.00 − 8.80
}

void TestProfileWindow::savesThroughTheWriter()
{
    QTemporaryDir dir;
    QStringList written;
    // The writer records each name before delegating to WriteProfileFile, so the test can count
    // calls and still find a real file.
    TFormProfile w(chain(), inputs(), [&](const QString &name, const ProfileGeometry &g) {
        written << name;
        WriteProfileFile(name, g);
    });
    // The queued name answers the save dialog; the temporary directory removes the file when dir
    // goes out of scope.
    Seam::setNextFileName(dir.filePath(QStringLiteral("图.svg")));
    w.btn_SaveProfile->click();
    QCOMPARE(written, QStringList{dir.filePath(QStringLiteral("图.svg"))});
    QVERIFY(QFile::exists(written[0]));
    QCOMPARE(Seam::fileRequests().value(0).caption, QStringLiteral("保存纵断面图"));
    // A cancelled dialog writes nothing.
    Seam::setNextFileName(QString());
    w.btn_SaveProfile->click();
    // An empty name counts as a cancel, so the writer is not called again.
    QCOMPARE(written.size(), 1);
}

void TestProfileWindow::writerErrorIsShown()
{
    // This writer always throws, to check that click() does not let the StormError escape.
    TFormProfile w(chain(), inputs(), [](const QString &, const ProfileGeometry &) {
        throw StormError(QStringLiteral("无法写入"));
    });
    Seam::setNextFileName(QStringLiteral("/nowhere/a.pdf"));
    w.btn_SaveProfile->click();
    // The window shows the thrown text behind the error prefix through Seam as an error box.
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("出错：无法写入"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
}

void TestProfileWindow::printsThroughThePrintPreview()
{
    // An empty writer: the print button depends on the printer function set later, not on the
    // writer.
    TFormProfile w(chain(), inputs(), {});
    // Without a printer function there is nothing to print with.
    QVERIFY(!w.btn_PrintProfile->isEnabled());
    PrintCommands::Preview shown;
    int calls = 0;
    w.setPrinter([&](QWidget *parent, const ProfileGeometry &geometry) {
        ++calls;
        QCOMPARE(parent, &w);
        QCOMPARE(geometry.ground.size(), 4); // the four manholes of the chain
        shown = PrintCommands::PreviewProfile(parent, geometry);
    });
    QVERIFY(w.btn_PrintProfile->isEnabled());
    // Rejected closes the preview without printing, which is why shown.printed stays false.
    Seam::setNextDialogResult(QDialog::Rejected);
    w.btn_PrintProfile->click();
    QCOMPARE(calls, 1);
    QCOMPARE(shown.pages, 1);
    QVERIFY(!shown.printed);
    QCOMPARE(Seam::dialogs().size(), 1);
    QCOMPARE(Seam::dialogs().last().objectName, QStringLiteral("PrintPreview"));
    QVERIFY(Seam::messages().isEmpty());

    // Refused inputs: nothing to print.
    w.edt_MinCover->setText(QStringLiteral("-1"));
    // A refused input disables printing like saving, and a click on the disabled button does not
    // reach the printer, so calls stays 1.
    QVERIFY(!w.btn_PrintProfile->isEnabled());
    w.btn_PrintProfile->click();
    QCOMPARE(calls, 1);
}

void TestProfileWindow::liningIsChosenHere()
{
    // The open ditches' lining is one of the table's, or none; a lining read from a file that
    // the table does not know stays as it was.
    TFormProfile w(chain(), inputs(), WriteProfileFile);
    QCOMPARE(w.cbb_Lining->objectName(), QStringLiteral("cbb_Lining"));
    QCOMPARE(w.cbb_Lining->count(), 9);
    QVERIFY(w.inputs().lining.isEmpty());
    // Items carry the bare lining name as data while their text shows more, such as the 1.6 found
    // below.
    w.cbb_Lining->setCurrentIndex(w.cbb_Lining->findData(QStringLiteral("草皮护面")));
    QCOMPARE(w.inputs().lining, QStringLiteral("草皮护面"));
    QVERIFY(w.cbb_Lining->currentText().contains(QStringLiteral("1.6")));
    ChainLevelInputs odd = inputs();
    odd.lining = QStringLiteral("土工布");
    // A lining the table does not list is kept as given, not reset to none.
    TFormProfile kept(chain(), odd, WriteProfileFile);
    QCOMPARE(kept.inputs().lining, QStringLiteral("土工布"));
}

QTEST_MAIN(TestProfileWindow)
#include "tst_profile_window.moc"
