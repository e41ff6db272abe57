// The inputs panel alone, in a bare window of its own: the rows each mode and material
// shows and where they stand, the mode defaults and the ditch kinds, the request the typed
// texts form, the widget a balloon points at, the signals to the owner.
#include "tests/gui/MainWindowFixture.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// The pipe materials of the fixture catalogue, in its order.
const QStringList pipeMaterials = {"排水铸铁管", "钢管",     "HDPE双壁波纹管", "PVC-U排水管",
                                   "PVC-U埋地排水管", "混凝土管", "球墨铸铁管",   "钢筋混凝土管"};
// The four ditch kinds that modes 3 and 4 list after the pipe materials, in this order;
// modeDefaultsAndDitchKinds compares the material list with pipeMaterials + ditchKinds, so the
// order matters.
const QStringList ditchKinds = {"矩形明沟", "梯形明沟", "矩形暗沟", "梯形暗沟"};

// A field's place in the rows: "row,column" or "row,column+span" for a span over two.
using Places = QMap<QString, QString>;

} // namespace

// Tests InputsPanel without the main window. init gives each test a new host widget, and cleanup
// throws it away, so no mode, text or connection carries from one test to the next.
class TestInputsPanel : public QObject {
    Q_OBJECT

private slots:
    // Lays out the mode row above the row grid and sets the material items before the first
    // layoutRows(1). The panel therefore starts in mode 1 with a filled material box. The wait for
    // exposure lets the isVisible checks in the tests give real answers.
    void init();
    // m_panel is cleared along with the host, so no test can use a pointer left over from an
    // earlier one. Hiding the balloon keeps a balloon shown by one test from being seen by the
    // next.
    void cleanup();

    void modeShowsTheDesignedRows_data();
    void modeShowsTheDesignedRows();
    void readRequestGivesTheTypedTexts_data();
    void readRequestGivesTheTypedTexts();
    void fieldWidgetPointsAtTheField_data();
    void fieldWidgetPointsAtTheField();
    void modeDefaultsAndDitchKinds();
    void everyKeyAsksForACalculation();
    void captionsAskForTheirHelpPicture();

private:
    // Switches the mode and, when given, the material, as the user does.
    void choose(int mode, const QString &material);
    // Gives a field's grid place in the Places form, such as "2,3", or "3,1+2" for cbb_Pipe when
    // it spans two columns. It gives "hidden" when the widget is not in rowGrid or is not visible
    // within the host.
    QString placeOf(const char *name) const;

    // Owns the whole widget tree the tests look into. child() lookups search from here.
    std::unique_ptr<QWidget> m_host;
    // Not owned by the test. It is valid only between init and cleanup.
    InputsPanel *m_panel = nullptr;
};

void TestInputsPanel::init()
{
    m_host = std::make_unique<QWidget>();
    m_panel = new InputsPanel(m_host.get(), m_host.get());
    auto *column = new QVBoxLayout(m_host.get());
    column->addLayout(m_panel->modeRow());
    column->addLayout(m_panel->rowGrid());
    m_panel->setMaterialItems(pipeMaterials);
    // As the window does once it is built.
    m_panel->layoutRows(1);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestInputsPanel::cleanup()
{
    m_host.reset();
    m_panel = nullptr;
    Seam::hideBalloon();
}

// mode must be 1 to 4, because it picks RadioButton1 to RadioButton4 by index. The button is
// clicked rather than set, so the panel's own switch handler runs. An empty material keeps
// whatever the mode selected by default.
void TestInputsPanel::choose(int mode, const QString &material)
{
    const char *names[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"};
    child<QRadioButton>(m_host.get(), names[mode - 1])->click();
    QCOMPARE(m_panel->currentMode(), mode);
    if (!material.isEmpty()) {
        // A material missing from the list gives -1 here, and the check then fails with the
        // material's name in its message.
        const int index = m_panel->materialItems().indexOf(material);
        QVERIFY2(index >= 0, qPrintable(material));
        m_panel->selectMaterial(index);
        QCOMPARE(child<QComboBox>(m_host.get(), "cbb_Pipe")->currentText(), material);
    }
}

QString TestInputsPanel::placeOf(const char *name) const
{
    QWidget *widget = child<QWidget>(m_host.get(), name);
    const int index = m_panel->rowGrid()->indexOf(widget);
    // A widget taken out of the grid and one hidden in it both count as "hidden". The data rows do
    // not tell the two apart.
    if (index < 0 || !widget->isVisibleTo(m_host.get()))
        return QStringLiteral("hidden");
    int row = 0, column = 0, rows = 0, columns = 0;
    m_panel->rowGrid()->getItemPosition(index, &row, &column, &rows, &columns);
    // The span is added only when it covers more than one column, so "3,1" and "3,1+2" differ only
    // by the spanning cbb_Pipe.
    return QStringLiteral("%1,%2").arg(row).arg(column) + (columns > 1 ? QStringLiteral("+%1").arg(columns) : QString());
}

// book is the first value rowsChanged is expected to carry last; the second value must be its
// opposite. Modes 1 to 3 expect true and mode 4 expects false.
void TestInputsPanel::modeShowsTheDesignedRows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<Places>("places");
    QTest::addColumn<bool>("book");

    // P and t head every mode; below them F, ψ; the slope and n; the material; then k and
    // the suspended slope, or the ditch. Without F, ψ and n (the detailed mode) the material
    // moves up into the second row.
    const Places top = {{"EditRepeatYear", "0,1"}, {"EditStormTime", "0,3"}};
    // The full layout of mode 1. The other rows are built from it by replacing entries, since
    // QMap::insert of a map overwrites any key both maps share.
    Places one = top;
    one.insert({{"EditFlowArea", "1,1"},      {"EditRunoffCoefficient", "1,3"}, {"EditHengGuanPoDu", "2,1"},
                {"EditPipeNum", "2,3"},       {"cbb_Pipe", "3,1+2"},            {"chk_CalcByInner", "3,3"},
                {"EditFlowK", "4,1"},         {"EditXuanDiaoGuanPoDu", "hidden"}, {"EditGouKuan", "hidden"},
                {"EditGouCuCaoXiShu", "hidden"}, {"EditBianPoXiShu", "hidden"}});
    QTest::newRow("1") << 1 << QString() << one << true;
    // Mode 2 differs from mode 1 only in showing the suspended slope beside k in row 4.
    Places two = one;
    two["EditXuanDiaoGuanPoDu"] = "4,3";
    QTest::newRow("2") << 2 << QString() << two << true;
    Places threePipe = one;
    threePipe["EditFlowK"] = "hidden";
    QTest::newRow("3 pipe") << 3 << "钢筋混凝土管" << threePipe << true;
    // With a trapezoid ditch the material box gives up its span, so the side slope takes 3,3 in
    // place of the inner-diameter check. Width and roughness fill row 4.
    Places threeTrapezoid = threePipe;
    threeTrapezoid.insert({{"cbb_Pipe", "3,1"},
                           {"chk_CalcByInner", "hidden"},
                           {"EditBianPoXiShu", "3,3"},
                           {"EditGouKuan", "4,1"},
                           {"EditGouCuCaoXiShu", "4,3"}});
    QTest::newRow("3 trapezoid") << 3 << "梯形明沟" << threeTrapezoid << true;
    // A rectangular ditch has no side slope, so the material box spans two columns again.
    Places threeRectangle = threeTrapezoid;
    threeRectangle.insert({{"cbb_Pipe", "3,1+2"}, {"EditBianPoXiShu", "hidden"}});
    QTest::newRow("3 rectangle") << 3 << "矩形明沟" << threeRectangle << true;
    // Without F, ψ and n, the material and its check move up into row 1 and the slope drops to row
    // 2.
    Places fourPipe = top;
    fourPipe.insert({{"cbb_Pipe", "1,1+2"},         {"chk_CalcByInner", "1,3"},     {"EditHengGuanPoDu", "2,1"},
                     {"EditFlowArea", "hidden"},     {"EditRunoffCoefficient", "hidden"}, {"EditPipeNum", "hidden"},
                     {"EditFlowK", "hidden"},        {"EditXuanDiaoGuanPoDu", "hidden"}, {"EditGouKuan", "hidden"},
                     {"EditGouCuCaoXiShu", "hidden"}, {"EditBianPoXiShu", "hidden"}});
    QTest::newRow("4 pipe") << 4 << QString() << fourPipe << false;
    Places fourTrapezoid = fourPipe;
    // Ditch fields in mode 4 come before the slope, which moves down to row 3.
    fourTrapezoid.insert({{"chk_CalcByInner", "hidden"},
                          {"EditGouKuan", "2,1"},
                          {"EditGouCuCaoXiShu", "2,3"},
                          {"EditHengGuanPoDu", "3,1"},
                          {"EditBianPoXiShu", "3,3"}});
    QTest::newRow("4 trapezoid") << 4 << "梯形暗沟" << fourTrapezoid << false;
    Places fourRectangle = fourTrapezoid;
    fourRectangle["EditBianPoXiShu"] = "hidden";
    QTest::newRow("4 rectangle") << 4 << "矩形暗沟" << fourRectangle << false;
}

void TestInputsPanel::modeShowsTheDesignedRows()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(Places, places);
    QFETCH(bool, book);

    QList<QPair<bool, bool>> parts;
    connect(m_panel, &InputsPanel::rowsChanged, this, [&parts](bool b, bool d) { parts << qMakePair(b, d); });
    // From another mode, so the switch runs.
    choose(mode == 1 ? 3 : 1, QString());
    parts.clear();
    choose(mode, material);
    QVERIFY(!parts.isEmpty());
    // Only the last emission is compared, because one switch may emit rowsChanged more than once.
    QCOMPARE(parts.last(), qMakePair(book, !book));
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        // The name goes with the place, so a failure names the field.
        QCOMPARE(placeOf(it.key().toLatin1().constData()) + QLatin1Char(' ') + it.key(),
                 it.value() + QLatin1Char(' ') + it.key());
}

void TestInputsPanel::readRequestGivesTheTypedTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("stormTimeCaption");
    QTest::addColumn<QString>("slopeCaption");
    QTest::newRow("1") << 1 << "钢管" << "降雨历时t(分钟)：" << "排出管坡度(‰)：";
    QTest::newRow("2") << 2 << "排水铸铁管" << "降雨历时t(分钟)：" << "排出管坡度(‰)：";
    QTest::newRow("3") << 3 << "梯形明沟" << "降雨历时t(分钟)：" << "沟渠坡度(‰)：";
    QTest::newRow("4") << 4 << "混凝土管" << "地面集水t1(分钟)：" << "默认坡度(‰)：";
}

void TestInputsPanel::readRequestGivesTheTypedTexts()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QString, stormTimeCaption);
    QFETCH(QString, slopeCaption);

    // As in modeShowsTheDesignedRows, the panel starts from a different mode so the switch to the
    // tested one runs.
    choose(mode == 1 ? 2 : 1, QString());
    choose(mode, material);
    // Every field the mode shows gets its own text, typed key by key.
    const QList<QPair<const char *, QString>> typed = {
        {"EditRepeatYear", "7"},     {"EditStormTime", "12"},      {"EditFlowArea", "345"},
        {"EditRunoffCoefficient", "0.7"}, {"EditHengGuanPoDu", "4.5"}, {"EditPipeNum", "2"},
        {"EditFlowK", "1.2"},        {"EditXuanDiaoGuanPoDu", "8"}, {"EditGouKuan", "0.6"},
        {"EditGouCuCaoXiShu", "0.015"}, {"EditBianPoXiShu", "1.5"}};
    QHash<QString, QString> expected;
    // Edits the mode hides are skipped and left out of expected, so only visible fields are
    // compared. Each text replaces the old one by select-all, Backspace and real key clicks, so
    // the edit's key handling sees it.
    for (const auto &[name, text] : typed) {
        auto *edit = child<QLineEdit>(m_host.get(), name);
        if (!edit->isVisible())
            continue;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        expected.insert(QLatin1String(name), text);
    }
    // In mode 3 the case uses a trapezoid ditch, where the check is hidden, so it is not clicked
    // and false is expected. In the other modes one click must give true, so the box starts
    // unchecked.
    const bool byInner = mode != 3;
    if (byInner)
        child<QCheckBox>(m_host.get(), "chk_CalcByInner")->click();

    const CalcRequest r = m_panel->readRequest();
    QCOMPARE(r.mode, mode);
    const QList<QPair<const char *, QString>> read = {
        {"EditRepeatYear", r.repeatYear},   {"EditStormTime", r.stormTime},
        {"EditFlowArea", r.flowArea},       {"EditRunoffCoefficient", r.runoffCoefficient},
        {"EditHengGuanPoDu", r.hengGuanPoDu}, {"EditPipeNum", r.pipeNum},
        {"EditFlowK", r.flowK},             {"EditXuanDiaoGuanPoDu", r.xuanDiaoGuanPoDu},
        {"EditGouKuan", r.gouKuan},         {"EditGouCuCaoXiShu", r.gouCuCaoXiShu},
        {"EditBianPoXiShu", r.bianPoXiShu}};
    int checked = 0;
    for (const auto &[name, text] : read) {
        if (!expected.contains(QLatin1String(name)))
            continue;
        // The field name is added to both sides, so a failing comparison shows which field
        // differs.
        const QString field = QLatin1Char(' ') + QLatin1String(name);
        QCOMPARE(text + field, expected.value(QLatin1String(name)) + field);
        ++checked;
    }
    // The detailed mode shows P, t1 and the default slope; the others more.
    QVERIFY(checked >= 3);
    QCOMPARE(r.material, material);
    QCOMPARE(r.byInner, byInner);
    QCOMPARE(r.stormTimeCaption, stormTimeCaption);
    QCOMPARE(r.hengGuanPoDuCaption, slopeCaption);
    // The place is the chooser's.
    QVERIFY(r.province.isEmpty() && r.city.isEmpty());
    // fieldText reads the same stormTime text that readRequest gave.
    QCOMPARE(m_panel->fieldText(CalcField::StormTime), QStringLiteral("12"));
}

void TestInputsPanel::fieldWidgetPointsAtTheField_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("name");
    // One row for each CalcField that has an edit, each with that edit's object name.
    QTest::newRow("P") << int(CalcField::RepeatYear) << "EditRepeatYear";
    QTest::newRow("t") << int(CalcField::StormTime) << "EditStormTime";
    QTest::newRow("k") << int(CalcField::FlowK) << "EditFlowK";
    QTest::newRow("F") << int(CalcField::FlowArea) << "EditFlowArea";
    QTest::newRow("ψ") << int(CalcField::RunoffCoefficient) << "EditRunoffCoefficient";
    QTest::newRow("n") << int(CalcField::PipeNum) << "EditPipeNum";
    QTest::newRow("slope") << int(CalcField::HengGuanPoDu) << "EditHengGuanPoDu";
    QTest::newRow("suspended slope") << int(CalcField::XuanDiaoGuanPoDu) << "EditXuanDiaoGuanPoDu";
    QTest::newRow("width") << int(CalcField::GouKuan) << "EditGouKuan";
    QTest::newRow("roughness") << int(CalcField::GouCuCaoXiShu) << "EditGouCuCaoXiShu";
    QTest::newRow("side slope") << int(CalcField::BianPoXiShu) << "EditBianPoXiShu";
}

void TestInputsPanel::fieldWidgetPointsAtTheField()
{
    QFETCH(int, field);
    QFETCH(QString, name);
    QWidget *widget = m_panel->fieldWidget(CalcField(field));
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), name);
    // The same widget object must come back, not just one with an equal name.
    QCOMPARE(widget, child<QWidget>(m_host.get(), name.toLatin1().constData()));
    // Setting a field's text reaches that edit.
    m_panel->setFieldText(CalcField(field), QStringLiteral("42.5"));
    QCOMPARE(qobject_cast<QLineEdit *>(widget)->text(), QStringLiteral("42.5"));
    QCOMPARE(m_panel->fieldText(CalcField(field)), QStringLiteral("42.5"));
    // CalcField::None has no widget and gives null.
    QVERIFY(!m_panel->fieldWidget(CalcField::None));

    // Only the RepeatYear row checks the switch between the edit and the list of periods.
    if (CalcField(field) == CalcField::RepeatYear) {
        // A city with a list of return periods: the balloon points at the list, which
        // stands in the edit's place; the edit takes the first period.
        m_panel->showRepeatYears(true, {QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("50")});
        QCOMPARE(m_panel->fieldWidget(CalcField::RepeatYear)->objectName(), QStringLiteral("ComboBoxRepeatYear"));
        QVERIFY(child<QComboBox>(m_host.get(), "ComboBoxRepeatYear")->isVisible());
        QVERIFY(!child<QLineEdit>(m_host.get(), "EditRepeatYear")->isVisible());
        // With the list shown, readRequest takes P from the list, which starts at its first
        // period, "2".
        QCOMPARE(m_panel->readRequest().repeatYear, QStringLiteral("2"));
        m_panel->setRepeatYear(QStringLiteral("10"));
        QCOMPARE(child<QComboBox>(m_host.get(), "ComboBoxRepeatYear")->currentText(), QStringLiteral("10"));
        QCOMPARE(m_panel->readRequest().repeatYear, QStringLiteral("10"));
        // Hiding the list brings back the edit as the widget for P and makes it visible again.
        m_panel->showRepeatYears(false, {});
        QCOMPARE(m_panel->fieldWidget(CalcField::RepeatYear)->objectName(), QStringLiteral("EditRepeatYear"));
        QVERIFY(child<QLineEdit>(m_host.get(), "EditRepeatYear")->isVisible());
    }
}

void TestInputsPanel::modeDefaultsAndDitchKinds()
{
    // F is set while the panel is still in mode 1, to show that the later mode switches leave it
    // alone.
    child<QLineEdit>(m_host.get(), "EditFlowArea")->setText(QStringLiteral("1234"));
    choose(3, QString());
    QCOMPARE(m_panel->fieldText(CalcField::RepeatYear), QStringLiteral("3"));
    QCOMPARE(m_panel->fieldText(CalcField::StormTime), QStringLiteral("20"));
    QCOMPARE(m_panel->fieldText(CalcField::HengGuanPoDu), QStringLiteral("5.0"));
    QCOMPARE(m_panel->fieldText(CalcField::GouKuan), QStringLiteral("0.40"));
    // F is never reset by a mode change.
    QCOMPARE(m_panel->fieldText(CalcField::FlowArea), QStringLiteral("1234"));
    // The outdoor modes take the eighth material and list the ditch kinds after the pipes.
    QCOMPARE(m_panel->materialItems(), pipeMaterials + ditchKinds);
    // The eighth material is index 7 of pipeMaterials.
    QCOMPARE(m_panel->readRequest().material, QStringLiteral("钢筋混凝土管"));
    choose(4, QString());
    QCOMPARE(m_panel->materialItems(), pipeMaterials + ditchKinds);
    QCOMPARE(m_panel->fieldText(CalcField::StormTime), QStringLiteral("10"));
    QCOMPARE(m_panel->fieldText(CalcField::HengGuanPoDu), QStringLiteral("3.0"));
    // The roof modes take the fourth material and drop the ditch kinds.
    choose(2, QString());
    QCOMPARE(m_panel->materialItems(), pipeMaterials);
    // The fourth material is index 3 of pipeMaterials. Mode 2 also resets ψ to "1.00" and t to
    // "5".
    QCOMPARE(m_panel->readRequest().material, QStringLiteral("PVC-U排水管"));
    QCOMPARE(m_panel->fieldText(CalcField::XuanDiaoGuanPoDu), QStringLiteral("10.0"));
    QCOMPARE(m_panel->fieldText(CalcField::RunoffCoefficient), QStringLiteral("1.00"));
    QCOMPARE(m_panel->fieldText(CalcField::StormTime), QStringLiteral("5"));
}

void TestInputsPanel::everyKeyAsksForACalculation()
{
    // inputsChanged is counted to learn how many calculations each action asks for.
    QSignalSpy changed(m_panel, &InputsPanel::inputsChanged);
    auto *edit = child<QLineEdit>(m_host.get(), "EditFlowArea");
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12"));
    // Two keys typed give two signals, one for each key.
    QCOMPARE(changed.count(), 2);
    // A letter is dropped, yet its release asks again.
    QTest::keyClicks(edit, QStringLiteral("x"));
    QCOMPARE(edit->text(), QStringLiteral("12"));
    QCOMPARE(changed.count(), 3);
    // A mode switch calculates after the material handler has, as the window always did.
    changed.clear();
    // The switch to mode 3 gives two signals here: one from the material handler and one from the
    // mode switch.
    choose(3, QString());
    QCOMPARE(changed.count(), 2);
    changed.clear();
    child<QCheckBox>(m_host.get(), "chk_CalcByInner")->click();
    QCOMPARE(changed.count(), 1);
    changed.clear();
    // Choosing a material by index emits once, like the inner-diameter check does.
    m_panel->selectMaterial(1);
    QCOMPARE(changed.count(), 1);
}

void TestInputsPanel::captionsAskForTheirHelpPicture()
{
    // Each click on a caption button is recorded as a tag and caption pair, in the order of the
    // clicks.
    QList<QPair<int, QString>> asked;
    connect(m_panel, &InputsPanel::helpRequested, this,
            [&asked](int tag, const QString &caption) { asked << qMakePair(tag, caption); });
    child<QToolButton>(m_host.get(), "btn_FlowArea")->click();
    child<QToolButton>(m_host.get(), "btn_RepeatYear")->click();
    // F's button asks for picture 4 and P's for picture 1, each with its caption text.
    const QList<QPair<int, QString>> pictures = {{4, QStringLiteral("汇水面积F(m²)")}, {1, QStringLiteral("重现期P(年)")}};
    QCOMPARE(asked, pictures);
    // The ditch width and roughness have no picture.
    choose(3, QStringLiteral("矩形明沟"));
    asked.clear();
    child<QToolButton>(m_host.get(), "btn_GouKuan")->click();
    child<QToolButton>(m_host.get(), "btn_GouCuCaoXiShu")->click();
    QVERIFY(asked.isEmpty());
}

// QTEST_MAIN creates the application and runs each private slot in order, calling init before each
// test and cleanup after it.
QTEST_MAIN(TestInputsPanel)
#include "tst_inputs_panel.moc"
