// The main window takes its mode texts from CalcModes alone: the texts it starts with, the
// defaults each mode writes, the captions and the fields shown for each mode and each
// material (the pipes and the four ditch kinds) are those of CalcModes.
#include "calc/CalcModes.h"
#include "tests/gui/MainWindowFixture.h"

namespace {

// Every edit of the lower group, each with a text no mode writes.
struct EditText {
    // The object name of a line edit in the lower group.
    const char *name;
    // A pointer to the ModeDefaults member holding that edit's default; modeDefaults reads it
    // through d.*e.field.
    QString CalcModes::ModeDefaults::*field; // nullptr: no mode writes it
};

// The nine edits a mode can write, followed by EditFlowArea and EditBianPoXiShu, which
// modeDefaults always expects to keep the untouched text.
const EditText modeEdits[] = {
    {"EditRepeatYear", &CalcModes::ModeDefaults::repeatYear},
    {"EditStormTime", &CalcModes::ModeDefaults::stormTime},
    {"EditRunoffCoefficient", &CalcModes::ModeDefaults::runoffCoefficient},
    {"EditHengGuanPoDu", &CalcModes::ModeDefaults::slope},
    {"EditPipeNum", &CalcModes::ModeDefaults::pipeNum},
    {"EditFlowK", &CalcModes::ModeDefaults::flowK},
    {"EditXuanDiaoGuanPoDu", &CalcModes::ModeDefaults::suspendedSlope},
    {"EditGouKuan", &CalcModes::ModeDefaults::ditchWidth},
    {"EditGouCuCaoXiShu", &CalcModes::ModeDefaults::ditchRoughness},
    {"EditFlowArea", nullptr},
    {"EditBianPoXiShu", nullptr},
};

// Written into every edit before a mode switch, so any edit that still holds it after the switch
// was left alone by the mode.
const QString untouched = QStringLiteral("77.7");

} // namespace

// Uses the main-window fixture privately. The catalogues are built once for the whole class, while
// the folders, records and counters are rebuilt before every test.
class TestCalcModesWindow : public QObject, private MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCatalogues(); }
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }

    void initialTexts();
    void modeDefaults_data();
    void modeDefaults();
    void captionsAndFields_data();
    void captionsAndFields();

private:
    // A plain findChild lookup by object name, without the fixture's child<> check that ends the
    // program when the name is missing.
    QLineEdit *edit(const char *name) const { return w->findChild<QLineEdit *>(QLatin1String(name)); }
    // isVisible is true only once the window itself is shown, which start() does.
    bool shown(const char *name) const { return w->findChild<QWidget *>(QLatin1String(name))->isVisible(); }
};

// The window is constructed but never shown or started, so every edit should still hold its
// CalcModes::InitialTexts value.
void TestCalcModesWindow::initialTexts()
{
    // Before the first idle moment no mode has written anything.
    w = std::make_unique<TFormStormCalc>(nullptr, m_catalogue->path());
    const CalcModes::InitialTexts initial;
    const std::pair<const char *, QString> expected[] = {
        {"EditRepeatYear", initial.repeatYear},       {"EditStormTime", initial.stormTime},
        {"EditFlowK", initial.flowK},                 {"EditFlowArea", initial.flowArea},
        {"EditRunoffCoefficient", initial.runoffCoefficient}, {"EditPipeNum", initial.pipeNum},
        {"EditHengGuanPoDu", initial.slope},          {"EditXuanDiaoGuanPoDu", initial.suspendedSlope},
        {"EditGouKuan", initial.ditchWidth},          {"EditGouCuCaoXiShu", initial.ditchRoughness},
        {"EditBianPoXiShu", initial.sideSlope},
    };
    for (const auto &[name, text] : expected)
        QCOMPARE(edit(name)->text(), text);
}

// Adds one row for each ordered pair of different modes, 4 × 3 = 12 in all, so every row actually
// switches mode.
void TestCalcModesWindow::modeDefaults_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("mode");
    for (int mode = 1; mode <= 4; ++mode)
        for (int from = 1; from <= 4; ++from)
            if (from != mode)
                QTest::addRow("%d after %d", mode, from) << from << mode;
}

// Starts in mode from, fills every edit with 77.7, then switches to mode. Each edit must then hold
// the mode's default, or 77.7 where that default is empty or no field is given. The material box
// must land on the mode's materialIndex.
void TestCalcModesWindow::modeDefaults()
{
    QFETCH(int, from);
    QFETCH(int, mode);
    start();
    chooseMode(from);
    for (const EditText &e : modeEdits)
        edit(e.name)->setText(untouched);
    chooseMode(mode);

    const CalcModes::ModeDefaults d = CalcModes::defaultsOf(mode);
    for (const EditText &e : modeEdits) {
        const QString written = e.field ? d.*e.field : QString();
        QCOMPARE_EQ(edit(e.name)->text(), written.isEmpty() ? untouched : written);
    }
    QCOMPARE(child<QComboBox>(w, "cbb_Pipe")->currentIndex(), d.materialIndex);
}

// Rows cover each mode with its own entry, each mode with 钢管, and modes 3 and 4 with each of the
// four ditch kinds, 4 + 4 + 2 × 4 = 16 rows.
void TestCalcModesWindow::captionsAndFields_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material"); // empty: the mode's own entry
    for (int mode = 1; mode <= 4; ++mode) {
        QTest::addRow("mode %d", mode) << mode << QString();
        QTest::addRow("mode %d, 钢管", mode) << mode << QStringLiteral("钢管");
        if (mode >= 3)
            for (const QString &kind : DitchKinds())
                QTest::addRow("mode %d, %s", mode, qPrintable(kind)) << mode << kind;
    }
}

void TestCalcModesWindow::captionsAndFields()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    start();
    // Choosing another mode first ensures that the switch to mode really happens.
    chooseMode(mode == 1 ? 2 : 1);
    chooseMode(mode);
    if (!material.isEmpty())
        selectMaterial(material);
    QCoreApplication::processEvents();

    const QString chosen = child<QComboBox>(w, "cbb_Pipe")->currentText();
    // A ditch counts only in modes 3 and 4, and only when the chosen material is a ditch kind. The
    // next check ties this to the row: a ditch exactly when a material other than 钢管 was chosen.
    const bool ditch = mode >= 3 && IsDitch(chosen);
    QCOMPARE(ditch, !material.isEmpty() && material != QStringLiteral("钢管"));
    const CalcModes::Captions c = CalcModes::captionsOf(mode, ditch);
    QCOMPARE(child<QToolButton>(w, "btn_HengGuanPoDu")->text(), c.slope);
    QCOMPARE(child<QToolButton>(w, "btn_StormTime")->text(), c.stormTime);
    QCOMPARE(child<QToolButton>(w, "btn_Pipe")->text(), c.material);
    // The pipe-number caption is compared only while its button is visible.
    if (child<QToolButton>(w, "btn_CalcAreaNum")->isVisible())
        QCOMPARE(child<QToolButton>(w, "btn_CalcAreaNum")->text(), c.pipeNum);

    // The trapezoid flag is passed as true only for a ditch whose kind is a trapezoid.
    const CalcModes::Visibility v = CalcModes::visibilityOf(mode, ditch, ditch && IsTrapezoidDitch(chosen));
    const std::pair<const char *, bool> fields[] = {
        {"EditRepeatYear", true},
        {"btn_StormTime", true},
        {"EditStormTime", true},
        {"cbb_Pipe", true},
        {"btn_HengGuanPoDu", true},
        {"EditHengGuanPoDu", true},
        {"btn_FlowArea", v.flowArea},
        {"EditFlowArea", v.flowArea},
        {"btn_RunoffCoefficient", v.runoffCoefficient},
        {"EditRunoffCoefficient", v.runoffCoefficient},
        {"btn_CalcAreaNum", v.pipeNum},
        {"EditPipeNum", v.pipeNum},
        {"btn_FlowK", v.flowK},
        {"EditFlowK", v.flowK},
        {"btn_XuanDiaoGuanPoDu", v.suspendedSlope},
        {"EditXuanDiaoGuanPoDu", v.suspendedSlope},
        {"chk_CalcByInner", v.byInner},
        {"btn_GouKuan", v.ditchWidthRoughness},
        {"EditGouKuan", v.ditchWidthRoughness},
        {"btn_GouCuCaoXiShu", v.ditchWidthRoughness},
        {"EditGouCuCaoXiShu", v.ditchWidthRoughness},
        {"btn_BianPoXiShu", v.sideSlope},
        {"EditBianPoXiShu", v.sideSlope},
        {"Memo_Result", v.book},
        {"Panel_CalcDetail", v.detailPanel},
    };
    // Each listed widget must be visible exactly when CalcModes says, and the failure message
    // names the widget.
    for (const auto &[name, visible] : fields)
        QVERIFY2(shown(name) == visible, name);
}

QTEST_MAIN(TestCalcModesWindow)
#include "tst_calc_modes_window.moc"
