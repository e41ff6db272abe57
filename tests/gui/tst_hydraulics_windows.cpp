// The pipe tool and the ditch tool as the user sees them: opened the way the main window
// opens them, over a small encrypted catalogue. Every message box is answered through the
// dialog seam, so no test waits on a modal window.
#include "hydraulics/gui/UnitPipeCalc.h"
#include "hydraulics/gui/UnitRectDitchCalc.h"
#include "common/IniFile.h"
#include "common/gui/Seam.h"
#include "tests/gui/HydraulicsTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace HydraulicsTest;

// Each private slot is one Qt Test case, and a _data slot feeds rows to the slot of the same name.
// The whole class shares one fixture, opened once in initTestCase, while init and cleanup reset
// the seam records, the user folder and any windows left open around every single case.
class TestHydraulicsWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pipeToolControls();
    void pipeToolOpensWithMainValues_data();
    void pipeToolOpensWithMainValues();
    void pipeToolSlopeThenDiameter();
    void pipeToolMaterialChangeByDiameter();
    void pipeToolBalloons_data();
    void pipeToolBalloons();
    void pipeToolSearchFailures_data();
    void pipeToolSearchFailures();
    void pipeToolNamesUnusableRoughness_data();
    void pipeToolNamesUnusableRoughness();
    void pipeToolBusyGuard();
    void pipeToolKeyFilter();
    void pipeToolEnterCalculatesEscapeCloses();

    void ditchToolOpensWithResult();
    void ditchToolStyles();
    void ditchToolByFlow_data();
    void ditchToolByFlow();
    void ditchToolBalloons_data();
    void ditchToolBalloons();
    void ditchToolEnterCalculatesEscapeCloses();

private:
    // Holds the catalogue and the engine that both tools are opened over. It lives for the whole
    // test case, so every test reads the same materials.
    Fixture m_fx;
    // With ditches the list also carries the ditch kinds after the materials, as the main window
    // lists them; the pipe tool must still show materials only.
    QStringList mainList(bool withDitches) const { return m_fx.mainList(withDitches); }
};

void TestHydraulicsWindows::initTestCase()
{
    // Test mode is switched on before the fixture opens, so even a message raised while loading is
    // recorded instead of shown.
    Seam::setTestMode(true);
    QVERIFY(m_fx.open());
}

void TestHydraulicsWindows::cleanupTestCase()
{
    m_fx.close();
}

void TestHydraulicsWindows::init()
{
    // Each test counts balloons and messages from zero, so records from the previous test must not
    // leak into these counts.
    Seam::clearRecords();
    // A fresh user folder per test keeps edits such as the roughness test's user pipes file from
    // reaching later tests.
    QVERIFY(m_fx.freshUserFolder());
}

void TestHydraulicsWindows::cleanup()
{
    // Windows are opened without a parent, so a dialog a test leaves open would stay top level and
    // answer the next test's lookups; deleting it also nulls that test's QPointer.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(w))
            delete w;
    }
    // A balloon still shown from a failed check would make the next test's balloonVisible check
    // pass or fail for the wrong reason.
    Seam::hideBalloon();
}

// --- pipe tool ----------------------------------------------------------------------------

void TestHydraulicsWindows::pipeToolControls()
{
    // The arguments are parent, engine, main list, selected index in that list, slope text and
    // flow per pipe in L/s; index 1 here is 钢筋混凝土管.
    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 10);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral(u"雨水管优化计算"));
    // The seam records a single dialog because init cleared its records just before, so no extra
    // window was opened alongside the tool.
    QCOMPARE(Seam::dialogs().size(), 1);
    const std::pair<const char *, const char16_t *> captions[] = {
        {"btn_Pipe", u"管道材质："},   {"btn_Flow", u"雨水流量："},     {"chk_CalcByInner", u"按内径计算"},
        {"rb_ByPoDu", u"已知管道坡度"}, {"btn_PoDu", u"管道坡度："},     {"Label2", u"‰"},
        {"rb_ByDiameter", u"已知雨水管径"}, {"btn_Diameter", u"雨水管径："}, {"btn_Calc", u"计  算"},
        {"Button1", u"退  出"}};
    for (const auto &[name, text] : captions) {
        // Controls are found by object name, and the text property reads alike on buttons, labels,
        // check boxes and radio buttons.
        QWidget *control = child<QWidget>(w, name);
        QVERIFY2(control, name);
        const QString shown = control->property("text").toString();
        QCOMPARE(shown, QString::fromUtf16(text));
    }
    for (const char *name : {"cbb_Pipe", "edt_Flow", "cbb_Flow", "edt_PoDu", "cbb_Diameter", "lbl_RealFlow"})
        QVERIFY2(child<QWidget>(w, name), name);
    // The unit order matters: later tests pick units by index, with 0 for L/s and 2 for m3/h.
    QCOMPARE(itemsOf(w->cbb_Flow), (QStringList{"L/s", "m3/s", "m3/h"}));
    QVERIFY(child<QCheckBox>(w, "chk_CalcByInner")->isChecked());
    // Slope mode is the opening mode, so the slope field is live and the diameter field is
    // disabled.
    QVERIFY(w->rb_ByPoDu->isChecked());
    QVERIFY(w->edt_PoDu->isEnabled() && w->btn_PoDu->isEnabled());
    QVERIFY(!w->cbb_Diameter->isEnabled() && !w->btn_Diameter->isEnabled());
    QCOMPARE(w->edt_Flow->alignment(), Qt::AlignCenter);

    // The exit button closes and destroys the window.
    w->Button1->click();
    // QTRY_VERIFY keeps running the event loop until the guarded pointer turns null, so a
    // destruction that waits for the event loop still passes.
    QTRY_VERIFY(w.isNull());
}

void TestHydraulicsWindows::pipeToolOpensWithMainValues_data()
{
    QTest::addColumn<bool>("ditches");
    QTest::addColumn<int>("mainIndex");
    QTest::addColumn<QString>("slope");
    QTest::addColumn<double>("flow");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("flowText");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("diameter");
    // d400 at 10 per mille carries 208.26 L/s; only it carries 150.
    QTest::newRow("pipe selected") << false << 1 << "10" << 150.004 << QStringLiteral(u"钢筋混凝土管") << "150"
                                   << QStringLiteral(u"管径：d400；排水能力：208.26L/s(749.73m3/h)") << "d400";
    QTest::newRow("pipe selected with ditch kinds listed")
        << true << 1 << "10" << 149.996 << QStringLiteral(u"钢筋混凝土管") << "150"
        << QStringLiteral(u"管径：d400；排水能力：208.26L/s(749.73m3/h)") << "d400";
    // Index 4 of the list with ditches is a ditch kind, which has no pipe series, so the tool
    // falls back to index 0 of the materials.
    QTest::newRow("ditch kind selected opens the first material")
        << true << 4 << "3" << 12.345 << QStringLiteral(u"PVC-U管") << "12.35" << QString() << QString();
    // A flow per pipe of 0 stops the first calculation without a balloon.
    QTest::newRow("flow 0 stops silently") << false << 2 << "10" << 0.0 << QStringLiteral(u"铸铁管") << "0" << QString()
                                           << QString();
}

void TestHydraulicsWindows::pipeToolOpensWithMainValues()
{
    QFETCH(bool, ditches);
    QFETCH(int, mainIndex);
    QFETCH(QString, slope);
    QFETCH(double, flow);
    QFETCH(QString, material);
    QFETCH(QString, flowText);
    QFETCH(QString, result);
    QFETCH(QString, diameter);

    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(ditches), mainIndex, slope, flow);
    QVERIFY(w);
    QCOMPARE(itemsOf(w->cbb_Pipe), mainList(false));
    QCOMPARE(w->cbb_Pipe->currentText(), material);
    QCOMPARE(w->edt_PoDu->text(), slope);
    QCOMPARE(w->edt_Flow->text(), flowText);
    QCOMPARE(w->cbb_Flow->currentText(), QStringLiteral("L/s"));
    QCOMPARE(w->lbl_RealFlow->text(), result);
    // With no item selected the expected text is empty, so an empty diameter column means "nothing
    // selected" rather than an item with empty text.
    QCOMPARE(w->cbb_Diameter->currentIndex() >= 0 ? w->cbb_Diameter->currentText() : QString(), diameter);
    // A failed opening calculation never raises a balloon, whether it stops silently at flow 0 or
    // goes through the message box.
    QVERIFY(Seam::balloons().isEmpty());
    if (material == QStringLiteral(u"PVC-U管")) {
        // A series below 300 gives no diameter: the message box, the line stays empty.
        QCOMPARE(Seam::messages().size(), 1);
        QCOMPARE(Seam::lastMessage().title, QStringLiteral(u"出错"));
    } else {
        QVERIFY(Seam::messages().isEmpty());
    }
}

void TestHydraulicsWindows::pipeToolSlopeThenDiameter()
{
    // The ditch kinds are listed here too, and the test shows they do not change which material
    // index 1 selects.
    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(true), 1, QStringLiteral("10"), 150);
    QCOMPARE(w->cbb_Diameter->currentText(), QStringLiteral("d400"));
    // The series holds only the sizes of the selected material, in catalogue order.
    QCOMPARE(itemsOf(w->cbb_Diameter), (QStringList{"d300", "d400", "d500", "d600"}));

    // The found diameter stays selected: its slope, a whole number of per mille.
    w->rb_ByDiameter->click();
    // Switching mode swaps which input is live, but it keeps the line found in slope mode.
    QVERIFY(w->cbb_Diameter->isEnabled() && !w->edt_PoDu->isEnabled());
    QCOMPARE(w->lbl_RealFlow->text(), QStringLiteral(u"管径：d400；排水能力：208.26L/s(749.73m3/h)"));
    // In diameter mode the calculation reads the diameter and writes back the slope it found into
    // the slope field.
    w->btn_Calc->click();
    // 150 L/s in d400 needs 10 * (150 / 208.26)^2 = 5.19, so 6 per mille.
    QCOMPARE(w->edt_PoDu->text(), QStringLiteral("6.00"));
    QVERIFY2(w->lbl_RealFlow->text().startsWith(QStringLiteral(u"坡度：6.00‰；排水能力：")), qPrintable(w->lbl_RealFlow->text()));

    // 36 m3/h is 10 L/s: the smallest slope, 2 per mille.
    w->edt_Flow->setText(QStringLiteral("36"));
    // Index 2 is m3/h, and 36 m3/h divided by 3.6 is 10 L/s.
    w->cbb_Flow->setCurrentIndex(2);
    w->btn_Calc->click();
    QCOMPARE(w->edt_PoDu->text(), QStringLiteral("2.00"));
    const QString m3h = w->lbl_RealFlow->text();
    w->edt_Flow->setText(QStringLiteral("10"));
    w->cbb_Flow->setCurrentIndex(0);
    w->btn_Calc->click();
    // The same flow given in L/s must produce the identical line, which proves the unit is
    // converted before the search.
    QCOMPARE(w->lbl_RealFlow->text(), m3h);
    QVERIFY(Seam::messages().isEmpty());
}

void TestHydraulicsWindows::pipeToolMaterialChangeByDiameter()
{
    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 150);
    w->rb_ByDiameter->click();
    // Changing material in diameter mode reloads the series with that material's prefix and
    // recalculates at once.
    w->cbb_Pipe->setCurrentIndex(2); // 铸铁管
    QCOMPARE(itemsOf(w->cbb_Diameter), (QStringList{"DN100", "DN150", "DN200", "DN300"}));
    QCOMPARE(w->cbb_Diameter->currentIndex(), -1);
    // No diameter selected: the search takes the last of the series, DN300.
    QVERIFY2(w->lbl_RealFlow->text().startsWith(QStringLiteral(u"坡度：")), qPrintable(w->lbl_RealFlow->text()));
    const QString byLast = w->lbl_RealFlow->text();
    // Index 3 is DN300, the last size, so choosing it explicitly must match the result found with
    // no selection.
    w->cbb_Diameter->setCurrentIndex(3);
    w->btn_Calc->click();
    QCOMPARE(w->lbl_RealFlow->text(), byLast);
}

void TestHydraulicsWindows::pipeToolBalloons_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("slope");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    const QString flowText = QStringLiteral(u"出错：[雨水流量]数值有误，请检查！");
    const QString slopeText = QStringLiteral(u"出错：[管道坡度]数值有误，请检查！");
    QTest::newRow("flow empty") << "" << "10" << "edt_Flow" << flowText;
    QTest::newRow("flow point") << "." << "10" << "edt_Flow" << flowText;
    QTest::newRow("flow 0") << "0" << "10" << "edt_Flow" << flowText;
    QTest::newRow("flow letters") << "abc" << "10" << "edt_Flow" << flowText;
    // Four hundred nines exceeds the largest double, about 1.8e308, so the text cannot become a
    // usable number and is rejected like letters are.
    QTest::newRow("flow huge") << QString(400, QLatin1Char('9')) << "10" << "edt_Flow" << flowText;
    QTest::newRow("slope empty") << "150" << "" << "edt_PoDu" << slopeText;
    // A slope that parses to zero is refused like an empty one, since nothing can flow at zero
    // slope.
    QTest::newRow("slope 0") << "150" << "0.0" << "edt_PoDu" << slopeText;
}

void TestHydraulicsWindows::pipeToolBalloons()
{
    QFETCH(QString, flow);
    QFETCH(QString, slope);
    QFETCH(QString, field);
    QFETCH(QString, text);
    // Opening at 150 L/s and 10 per mille gives a d400 line, which is the earlier result the
    // failed calculation must wipe.
    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 150);
    const QString before = w->lbl_RealFlow->text();
    w->edt_Flow->setText(flow);
    w->edt_PoDu->setText(slope);
    w->btn_Calc->click();
    QCOMPARE(Seam::balloons().size(), 1);
    const Seam::Balloon b = Seam::lastBalloon();
    QCOMPARE(b.widgetName, field);
    QCOMPARE(b.text, text);
    // The balloon sits on the bad field for 5000 ms with an error icon.
    QCOMPARE(b.timeoutMs, 5000);
    QCOMPARE(b.icon, Seam::Icon::Error);
    QVERIFY(Seam::balloonVisible());
    // The result of the earlier inputs goes: it no longer answers what the window shows.
    QVERIFY(!before.isEmpty());
    QCOMPARE(w->lbl_RealFlow->text(), QString());
    QVERIFY(Seam::messages().isEmpty());
    // The next calculation hides the balloon first.
    w->edt_Flow->setText(QStringLiteral("150"));
    w->edt_PoDu->setText(QStringLiteral("10"));
    w->btn_Calc->click();
    // Valid inputs here run a full calculation, and the stale balloon must already be gone when it
    // finishes.
    QVERIFY(!Seam::balloonVisible());
}

void TestHydraulicsWindows::pipeToolSearchFailures_data()
{
    QTest::addColumn<int>("material");
    QTest::addColumn<bool>("bySlope");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("message");
    // Material 0 is PVC-U管: at 10 per mille even 0.01 L/s finds no size, because its series stays
    // below 300.
    QTest::newRow("series below 300") << 0 << true << "0.01"
                                      << QStringLiteral(u"坡度太小，没有相应的管径，请增大坡度或选择其它管道材质");
    // Material 1 tops out at d600, and at 10 per mille no size carries 100000 L/s.
    QTest::newRow("nothing large enough") << 1 << true << "100000"
                                          << QStringLiteral(u"坡度太小，没有相应的管径，请增大坡度或选择其它管道材质");
    // In diameter mode with no size chosen, 500 L/s through PVC-U breaks the 5 m/s limit for
    // non-metal pipes.
    QTest::newRow("velocity limit") << 0 << false << "500"
                                    << QStringLiteral(u"管径太小，超出流速限制：金属管10m/s;非金属管5m/s");
}

void TestHydraulicsWindows::pipeToolSearchFailures()
{
    QFETCH(int, material);
    QFETCH(bool, bySlope);
    QFETCH(QString, flow);
    QFETCH(QString, message);
    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 150);
    const QString before = w->lbl_RealFlow->text();
    w->cbb_Pipe->setCurrentIndex(material);
    (bySlope ? w->rb_ByPoDu : w->rb_ByDiameter)->click();
    // The material change and the mode switch may calculate on their own, so only the records from
    // the next click are counted.
    Seam::clearRecords();
    w->edt_Flow->setText(flow);
    w->btn_Calc->click();
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().text, message);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral(u"出错"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    // No result line is left standing for inputs that have none.
    if (material == 1)
        QVERIFY(!before.isEmpty());
    QCOMPARE(w->lbl_RealFlow->text(), QString());
    // A failed search must still release the busy flag, or every later click would be ignored.
    QVERIFY(!w->IsCalcing);
}

void TestHydraulicsWindows::pipeToolNamesUnusableRoughness_data()
{
    QTest::addColumn<QString>("roughness"); // CrudeRadio as the user pipes file holds it
    QTest::addColumn<bool>("bySlope");
    QTest::newRow("0, diameter by slope") << "0" << true;
    QTest::newRow("0, slope by diameter") << "0" << false;
    QTest::newRow("negative") << "-0.013" << true;
    QTest::newRow("no number") << "abc" << true;
}

// A material whose roughness is no number above 0 (a user pipes file edited by hand) is
// named with that field, not reported as a slope or a diameter too small.
void TestHydraulicsWindows::pipeToolNamesUnusableRoughness()
{
    QFETCH(QString, roughness);
    QFETCH(bool, bySlope);
    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 150);
    QCOMPARE(w->cbb_Pipe->currentText(), QStringLiteral(u"钢筋混凝土管"));
    {
        // The user pipes file overrides the catalogue entry for this material. Everything except
        // the roughness is kept valid, so only that field can fail.
        IniFile ini(m_fx.userFile());
        const QString section = QStringLiteral(u"钢筋混凝土管");
        ini.writeString(section, QStringLiteral("Diamter"), QStringLiteral("300|400|500|600"));
        ini.writeString(section, QStringLiteral("InnerDiamter"), QStringLiteral("300|400|500|600"));
        ini.writeString(section, QStringLiteral("Prefix"), QStringLiteral("d"));
        ini.writeString(section, QStringLiteral("CrudeRadio"), roughness);
        ini.writeString(section, QStringLiteral("PipeType"), QStringLiteral(u"塑料管"));
        // The file is saved before the next calculation reads it, and no reopen of the window is
        // needed for the change to take effect.
        ini.save();
    }
    (bySlope ? w->rb_ByPoDu : w->rb_ByDiameter)->click();
    Seam::clearRecords();
    w->edt_Flow->setText(QStringLiteral("150"));
    w->btn_Calc->click();
    QCOMPARE(Seam::messages().size(), 1);
    // The message quotes the roughness exactly as stored, so "abc" or "-0.013" appears as typed in
    // the file.
    QCOMPARE(Seam::lastMessage().text,
             QStringLiteral(u"管道材质“钢筋混凝土管”的粗糙系数n为“%1”，粗糙系数必须是大于0的数，请在“编辑管道参数”中修改")
                 .arg(roughness));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    QCOMPARE(w->lbl_RealFlow->text(), QString());
}

void TestHydraulicsWindows::pipeToolEnterCalculatesEscapeCloses()
{
    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 150);
    // Return in a line edit reaches the default button, so Return calculates.
    QVERIFY(w->btn_Calc->isDefault());
    // Neither default nor auto-default is set on exit, so it can never take Enter away from
    // calculate.
    QVERIFY(!w->Button1->isDefault() && !w->Button1->autoDefault());
    // 208.26 L/s is what d400 carries at 10 per mille; 210 needs the next size.
    w->edt_Flow->setFocus();
    w->edt_Flow->setText(QStringLiteral("208"));
    // 208 L/s does not exceed the 208.26 L/s that d400 carries, so d400 is kept. 210 L/s in the
    // next step does exceed it.
    QTest::keyClick(w->edt_Flow, Qt::Key_Return);
    QCOMPARE(w->lbl_RealFlow->text(), QStringLiteral(u"管径：d400；排水能力：208.26L/s(749.73m3/h)"));
    w->edt_Flow->setText(QStringLiteral("210"));
    QTest::keyClick(w->edt_Flow, Qt::Key_Return);
    QVERIFY2(w->lbl_RealFlow->text().startsWith(QStringLiteral(u"管径：d500；")), qPrintable(w->lbl_RealFlow->text()));
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(w->isVisible());
    // Escape sent to the line edit closes the whole window, and no further button click is needed.
    QTest::keyClick(w->edt_Flow, Qt::Key_Escape);
    QTRY_VERIFY(w.isNull());
}

void TestHydraulicsWindows::pipeToolBusyGuard()
{
    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 150);
    w->edt_Flow->setText(QStringLiteral("."));
    // Setting the flag by hand stands for a calculation already in progress, so the click must
    // return before validating anything.
    w->IsCalcing = true; // a calculation already running
    // The flow "." would raise a balloon if it were validated, so an empty balloon list proves the
    // click returned early.
    w->btn_Calc->click();
    QVERIFY(Seam::balloons().isEmpty());
    w->IsCalcing = false;
    w->btn_Calc->click();
    // Once the flag is cleared the same click validates and raises the balloon, and it releases
    // the flag again.
    QCOMPARE(Seam::balloons().size(), 1);
    QVERIFY(!w->IsCalcing);
}

void TestHydraulicsWindows::pipeToolKeyFilter()
{
    const QPointer<TFormPipeCalc> w = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 150);
    for (QLineEdit *edit : {w->edt_Flow, w->edt_PoDu}) {
        edit->clear();
        // Only digits and the point get through: the letters, minus sign, comma and space are
        // dropped, so "1a2-.,5 e" becomes "12.5".
        QTest::keyClicks(edit, QStringLiteral("1a2-.,5 e"));
        QCOMPARE(edit->text(), QStringLiteral("12.5"));
        // Editing keys bypass the filter, so backspace still deletes the last character.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("12."));
    }
}

// --- ditch tool ---------------------------------------------------------------------------

void TestHydraulicsWindows::ditchToolOpensWithResult()
{
    const QPointer<TFormRectDitchCalc> w = OpenRectDitchCalc(nullptr);
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral(u"矩形(梯形)明沟计算"));
    // The opening inputs are a 0.40 m width and 0.20 m depth, so the area is 0.08 m² and 0.09375
    // m³/s over 0.08 gives 1.17 m/s; 93.75 × 3.6 gives 337.50 m3/h.
    QCOMPARE(w->lbl_Result->text(), QStringLiteral(u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s"));
    // Only the horizontal bit is compared, so any vertical alignment flag can be present alongside
    // it.
    QCOMPARE(w->lbl_Result->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    const std::pair<const char *, const char16_t *> texts[] = {
        {"SpeedButton3", u"明沟样式："}, {"btn_Pipe", u"沟底宽(m)："},       {"edt_GouKuan", u"0.40"},
        {"SpeedButton1", u"粗糙系数："}, {"edt_CuCaoXiShu", u"0.013"},        {"btn_Flow", u"水力坡降："},
        {"edt_ShuiLiPoJiang", u"0.005"}, {"btn_BianPoXiShu", u"边坡系数："}, {"edt_BianPoXiShu", u"2.00"},
        {"rb_ByShuiShen", u"已知水深"},   {"btn_ShuiShen", u"水深："},         {"edt_ShuiShen", u"0.20"},
        {"lbl_ShuiShen", u"m"},           {"rb_ByLiuLiang", u"已知流量"},      {"btn_LiuLiang", u"流量："},
        {"edt_LiuLiang", u"10"},          {"btn_Calc", u"计  算"},             {"Button1", u"退  出"}};
    for (const auto &[name, text] : texts) {
        QWidget *control = child<QWidget>(w, name);
        QVERIFY2(control, name);
        QCOMPARE(control->property("text").toString(), QString::fromUtf16(text));
    }
    QCOMPARE(w->edt_BianPoXiShu->toolTip(), QStringLiteral(u"边坡系数m=B/H"));
    QCOMPARE(itemsOf(w->cbb_GouStyleList), DitchKinds());
    QCOMPARE(w->cbb_GouStyleList->currentText(), QStringLiteral(u"矩形明沟"));
    QCOMPARE(itemsOf(w->cbb_LiuLiang), (QStringList{"L/s", "m3/s", "m3/h"}));
    QVERIFY(w->rb_ByShuiShen->isChecked());
    QVERIFY(w->edt_ShuiShen->isEnabled() && w->lbl_ShuiShen->isEnabled());
    // In depth mode all three flow controls are disabled, not just the edit field.
    QVERIFY(!w->edt_LiuLiang->isEnabled() && !w->cbb_LiuLiang->isEnabled() && !w->btn_LiuLiang->isEnabled());
    QVERIFY(Seam::balloons().isEmpty());
}

void TestHydraulicsWindows::ditchToolStyles()
{
    const QPointer<TFormRectDitchCalc> w = OpenRectDitchCalc(nullptr);
    // A rectangle has no side slope, so the field and its button are hidden, not just disabled.
    QVERIFY(w->edt_BianPoXiShu->isHidden() && w->btn_BianPoXiShu->isHidden());

    w->cbb_GouStyleList->setCurrentText(QStringLiteral(u"梯形明沟"));
    QVERIFY(!w->edt_BianPoXiShu->isHidden() && !w->btn_BianPoXiShu->isHidden());
    // Changing the style does not calculate.
    QCOMPARE(w->lbl_Result->text(), QStringLiteral(u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s"));
    w->btn_Calc->click();
    // A side slope of 2 widens the top to 0.4 + 2 × 0.2 = 0.8 m, for an area of 0.16 m²; 0.21595
    // m³/s over 0.16 gives 1.35 m/s.
    QCOMPARE(w->lbl_Result->text(), QStringLiteral(u"流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s"));

    // The covered trapezoid's perimeter includes the top width: it carries less.
    w->cbb_GouStyleList->setCurrentText(QStringLiteral(u"梯形暗沟"));
    QVERIFY(!w->edt_BianPoXiShu->isHidden());
    w->btn_Calc->click();
    // The area is still 0.16 m², so 0.13945 m³/s over it gives 0.87 m/s.
    QCOMPARE(w->lbl_Result->text(), QStringLiteral(u"流量：139.45 L/s (502.03 m3/h) 流速：0.87 m/s"));

    w->cbb_GouStyleList->setCurrentText(QStringLiteral(u"矩形暗沟"));
    QVERIFY(w->edt_BianPoXiShu->isHidden());
}

void TestHydraulicsWindows::ditchToolByFlow_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("result");
    QTest::newRow("10 L/s") << "10" << 0 << QStringLiteral(u"有效水深：0.043 m  流速：0.59 m/s");
    // 0.01 m3/s times 1000 and 36 m3/h divided by 3.6 both give 10 L/s, so all three rows expect
    // the same depth.
    QTest::newRow("0.01 m3/s") << "0.01" << 1 << QStringLiteral(u"有效水深：0.043 m  流速：0.59 m/s");
    QTest::newRow("36 m3/h") << "36" << 2 << QStringLiteral(u"有效水深：0.043 m  流速：0.59 m/s");
    // Three hundred nines is still a finite double, but the depth it needs passes 1000 m. The
    // refusal is written into the result label, not put in a balloon or message.
    QTest::newRow("beyond 1000 m") << QString(300, QLatin1Char('9')) << 0
                                   << QStringLiteral(u"有效水深大于1000m，取消计算");
}

void TestHydraulicsWindows::ditchToolByFlow()
{
    QFETCH(QString, flow);
    QFETCH(int, unit);
    QFETCH(QString, result);
    const QPointer<TFormRectDitchCalc> w = OpenRectDitchCalc(nullptr);
    w->rb_ByLiuLiang->click();
    QVERIFY(!w->edt_ShuiShen->isEnabled() && !w->lbl_ShuiShen->isEnabled() && !w->btn_ShuiShen->isEnabled());
    QVERIFY(w->edt_LiuLiang->isEnabled() && w->cbb_LiuLiang->isEnabled());
    // A garbage depth proves that flow mode never validates the depth field.
    w->edt_ShuiShen->setText(QStringLiteral("x")); // not read by flow
    w->edt_LiuLiang->setText(flow);
    w->cbb_LiuLiang->setCurrentIndex(unit);
    w->btn_Calc->click();
    QCOMPARE(w->lbl_Result->text(), result);
    QVERIFY(Seam::balloons().isEmpty());
    QVERIFY(Seam::messages().isEmpty());
}

void TestHydraulicsWindows::ditchToolBalloons_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("text");
    const QString rect = QStringLiteral(u"矩形明沟"), trap = QStringLiteral(u"梯形明沟");
    QTest::newRow("width empty") << rect << "edt_GouKuan" << "" << QStringLiteral(u"出错：[沟宽]数值有误，请检查！");
    QTest::newRow("roughness point") << rect << "edt_CuCaoXiShu" << "." << QStringLiteral(u"出错：[粗糙系数]数值有误，请检查！");
    QTest::newRow("gradient 0") << rect << "edt_ShuiLiPoJiang" << "0" << QStringLiteral(u"出错：[水力坡降]数值有误，请检查！");
    QTest::newRow("side slope 0") << trap << "edt_BianPoXiShu" << "0" << QStringLiteral(u"出错：[边坡系数]数值有误，请检查！");
    // A side slope of 0 fails the plain number check; a tiny nonzero one passes it and is caught
    // by the separate trapezoid check, which has its own wording.
    QTest::newRow("side slope nearly 0") << trap << "edt_BianPoXiShu" << "0.0000000000001"
                                         << QStringLiteral(u"出错：梯形边坡系数不能为0,数值有误，请检查！");
    QTest::newRow("depth letters") << rect << "edt_ShuiShen" << "abc" << QStringLiteral(u"出错：[沟深]数值有误，请检查！");
    QTest::newRow("depth huge") << rect << "edt_ShuiShen" << QString(400, QLatin1Char('9'))
                                << QStringLiteral(u"出错：[沟深]数值有误，请检查！");
    QTest::newRow("flow empty") << rect << "edt_LiuLiang" << "" << QStringLiteral(u"出错：[流量]数值有误，请检查！");
}

void TestHydraulicsWindows::ditchToolBalloons()
{
    QFETCH(QString, style);
    QFETCH(QString, field);
    QFETCH(QString, bad);
    QFETCH(QString, text);
    const QPointer<TFormRectDitchCalc> w = OpenRectDitchCalc(nullptr);
    w->cbb_GouStyleList->setCurrentText(style);
    // The flow field is only read in flow mode, so a bad flow would go unnoticed in depth mode.
    if (field == QStringLiteral("edt_LiuLiang"))
        w->rb_ByLiuLiang->click();
    // Object names are plain ASCII, so the Latin-1 form of the column value finds the field.
    child<QLineEdit>(w, field.toLatin1().constData())->setText(bad);
    w->btn_Calc->click();
    QCOMPARE(Seam::balloons().size(), 1);
    QCOMPARE(Seam::lastBalloon().widgetName, field);
    QCOMPARE(Seam::lastBalloon().text, text);
    QCOMPARE(Seam::lastBalloon().timeoutMs, 5000);
    // The opening result goes with the inputs it belonged to.
    QCOMPARE(w->lbl_Result->text(), QString());
    // The busy flag must be cleared even when validation fails.
    QVERIFY(!w->IsCalcing);
    // Mended inputs bring the line back.
    child<QLineEdit>(w, field.toLatin1().constData())->setText(QStringLiteral("0.40"));
    w->btn_Calc->click();
    QVERIFY(!w->lbl_Result->text().isEmpty());
}

void TestHydraulicsWindows::ditchToolEnterCalculatesEscapeCloses()
{
    const QPointer<TFormRectDitchCalc> w = OpenRectDitchCalc(nullptr);
    QCOMPARE(w->lbl_Result->text(), QStringLiteral(u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s"));
    QVERIFY(w->btn_Calc->isDefault());
    // Enter in a field calculates with what was typed.
    w->edt_ShuiShen->setFocus();
    w->edt_ShuiShen->setText(QStringLiteral("0.30"));
    QTest::keyClick(w->edt_ShuiShen, Qt::Key_Return);
    // A 0.30 m depth gives an area of 0.4 × 0.3 = 0.12 m², and 0.1588 m³/s over it gives 1.32 m/s.
    QCOMPARE(w->lbl_Result->text(), QStringLiteral(u"流量：158.80 L/s (571.67 m3/h) 流速：1.32 m/s"));
    w->edt_ShuiShen->setText(QStringLiteral("0.20"));
    // Keypad Enter calculates just as Return does, and restoring the 0.20 m depth brings back the
    // opening line.
    QTest::keyClick(w->edt_ShuiShen, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(w->lbl_Result->text(), QStringLiteral(u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s"));
    QVERIFY(w->isVisible());
    // Escape closes the window.
    QTest::keyClick(w->edt_ShuiShen, Qt::Key_Escape);
    QTRY_VERIFY(w.isNull());
}

// Builds the QApplication the widgets need, then runs every private slot as a test.
QTEST_MAIN(TestHydraulicsWindows)
#include "tst_hydraulics_windows.moc"
