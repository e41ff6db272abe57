/*
 * A fixed-size dialog for entering one pipe or ditch segment of the detail panel, used in add,
 * insert or modify mode. build() places every widget at fixed coordinates, and choosing a material
 * lays the right column out again for that kind of segment and reloads the diameters from the pipe
 * catalogue. Fields are filled either from the panel's main inputs or from a grid row. On the 添加
 * button, readInput() gathers the texts, StoreSegment checks them against the panel's list, and
 * the panel's document stores the outcome. The number edits filter keys through isDroppedKey, and
 * the dialog closes itself when another of the program's windows becomes active.
 */
#include "detail/gui/UnitAddModifyData.h"

#include "common/gui/NumberKeyEvents.h"

#include "detail/SegmentRowTexts.h"
#include "detail/SegmentRules.h"
#include "detail/gui/DetailPanel.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/UserText.h"
#include "common/gui/PlainHover.h"
#include "common/gui/Seam.h"
#include "common/gui/UnitMyHint.h"
#include "common/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace {

// Height of every edit, label and combo row in pixels.
constexpr int editHeight = 25;
// Vertical spacing of the rows: 25 + 6 = 31 pixels.
constexpr int leftPitch = editHeight + 6;
// Error balloons stay for 5 seconds.
constexpr int balloonTimeoutMs = 5000;

} // namespace

// Closing deletes the dialog (WA_DeleteOnClose), so a pointer to it must not be used after
// close().
TFormAddDetailData::TFormAddDetailData(DetailPanel &panel, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint)
    , m_panel(panel)
{
    setObjectName(QStringLiteral("FormAddDetailData"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    setFixedSize(582, 349);
    // build() must run first: setMode writes btn_Add's caption, and build() creates the button.
    build();
    setMode(DetailDialogMode::Add);
    // The branch fields start disabled.
    chk_HaveSubClick();
}

void TFormAddDetailData::build()
{
    // Labels are right-aligned by default. A null name leaves the label without an object name.
    auto label = [](QWidget *parent, const char *name, const QString &text, int x, int y, int w,
                        Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
        auto *l = new QLabel(text, parent);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, editHeight);
        l->setAlignment(align);
        return l;
    };
    // Each number edit goes into m_edits and gets this dialog as event filter; eventFilter uses
    // both to drop keys. The manhole edits of nameEdit do neither.
    auto edit = [this](QWidget *parent, const char *name, const QString &text, const QString &placeholder, int x,
                       int y, int w) {
        auto *e = new QLineEdit(text, parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setPlaceholderText(placeholder);
        e->setGeometry(x, y, w, editHeight);
        e->installEventFilter(this);
        m_edits << e;
        return e;
    };
    // The unit combos are 56 pixels wide. `selected` picks the starting unit, for example 1 picks
    // m2 from the area list.
    auto units = [](QWidget *parent, const char *name, const QStringList &items, int selected, int x, int y) {
        auto *box = new QComboBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(items);
        box->setCurrentIndex(selected);
        box->setGeometry(x, y, 56, editHeight);
        return box;
    };
    const QStringList lengthUnits = {QStringLiteral("m"), QStringLiteral("km")};
    const QStringList areaUnits = {QStringLiteral("ha"), QStringLiteral("m2")};

    // Left column.
    int y = 14;
    label(this, nullptr, QStringLiteral("管段长度："), 6, y, 108);
    // The left column moves down one pitch per row: y = 14, 45, 76, 107, then 138 for the branch
    // checkbox.
    edt_PipeLength = edit(this, "edt_PipeLength", QStringLiteral("30"), QStringLiteral("请输入管道长度"), 118, y, 100);
    cbb_PipeLengthUnit = units(this, "cbb_PipeLengthUnit", lengthUnits, 0, 222, y);
    y += leftPitch;
    label(this, nullptr, QStringLiteral("本段汇水面积："), 6, y, 108);
    edt_WaterArea = edit(this, "edt_WaterArea", QStringLiteral("1000"), QStringLiteral("请输入汇水面积"), 118, y, 100);
    cbb_WaterAreaUnit = units(this, "cbb_WaterAreaUnit", areaUnits, 1, 222, y);
    y += leftPitch;
    label(this, nullptr, QStringLiteral("本段径流系数："), 6, y, 108);
    edt_JingLiuXiShu = edit(this, "edt_JingLiuXiShu", QStringLiteral("0.65"), QStringLiteral("请输入径流系数"), 118, y, 100);
    y += leftPitch;
    label(this, nullptr, QStringLiteral("   重现期："), 6, y, 108);
    edt_RepeatYear = edit(this, "edt_RepeatYear", QStringLiteral("3"), QStringLiteral("请输入重现期"), 118, y, 100);
    label(this, nullptr, QStringLiteral("年"), 222, y, 40, Qt::AlignLeft | Qt::AlignVCenter);
    y += leftPitch;
    chk_HaveSub = new QCheckBox(QStringLiteral("有支管"), this);
    chk_HaveSub->setObjectName(QStringLiteral("chk_HaveSub"));
    chk_HaveSub->setGeometry(118, y, 80, editHeight);
    btn_HelpSub = new QPushButton(QStringLiteral("?"), this);
    btn_HelpSub->setObjectName(QStringLiteral("btn_HelpSub"));
    btn_HelpSub->setGeometry(202, y, editHeight, editHeight);
    // Enter stores the segment; the help picture opens only when clicked.
    btn_HelpSub->setAutoDefault(false);
    // The branch group starts 4 pixels closer, at y = 165.
    y += leftPitch - 4;

    Group_sub = new QGroupBox(this);
    Group_sub->setObjectName(QStringLiteral("Group_sub"));
    // Room for three rows at gy = 8, 39 and 70, plus a 14-pixel margin.
    Group_sub->setGeometry(6, y, 280, 3 * leftPitch + 14);
    int gy = 8;
    label(Group_sub, nullptr, QStringLiteral("支管汇水面积："), 2, gy, 106);
    edt_WaterAreaSub =
        edit(Group_sub, "edt_WaterAreaSub", QStringLiteral("1000"), QStringLiteral("请输入支管汇水面积"), 112, gy, 100);
    cbb_WaterAreaUnitSub = units(Group_sub, "cbb_WaterAreaUnitSub", areaUnits, 1, 216, gy);
    gy += leftPitch;
    label(Group_sub, nullptr, QStringLiteral("支管径流系数："), 2, gy, 106);
    edt_JingLiuXiShuSub =
        edit(Group_sub, "edt_JingLiuXiShuSub", QStringLiteral("0.65"), QStringLiteral("请输入支管径流系数"), 112, gy, 100);
    gy += leftPitch;
    label(Group_sub, nullptr, QStringLiteral("支管设计流量："), 2, gy, 106);
    edt_FlowSub = edit(Group_sub, "edt_FlowSub", QStringLiteral("1.68"), QStringLiteral("输入支管设计流量"), 112, gy, 100);
    edt_FlowSub->setToolTip(QStringLiteral("输入支管设计流量"));
    label(Group_sub, nullptr, QStringLiteral("L/s"), 216, gy, 50, Qt::AlignLeft | Qt::AlignVCenter);

    // Right column: the material row here; the others are placed by LayoutDetailDialog.
    const int lx = 296, lw = 90, ex = 390, ew = 110, ux = 504;
    // This label's y is the reference from which LayoutDetailDialog stacks the other right-column
    // rows.
    Lbl_GuanCaiZHi = label(this, "Lbl_GuanCaiZHi", QStringLiteral("管道材质："), lx, 14, lw);
    cbb_Pipe = new QComboBox(this);
    cbb_Pipe->setObjectName(QStringLiteral("cbb_Pipe"));
    cbb_Pipe->addItems({QStringLiteral("塑料管"), QStringLiteral("铸铁管"), QStringLiteral("钢管")});
    cbb_Pipe->setGeometry(ex, 14, 180, editHeight);
    // The diameter row starts on the material row's spot at y = 14. LayoutDetailDialog moves it to
    // its place or hides it.
    lbl_diameter = label(this, "lbl_diameter", QStringLiteral("管径："), lx, 14, lw);
    cbb_Diameter = new QComboBox(this);
    cbb_Diameter->setObjectName(QStringLiteral("cbb_Diameter"));
    cbb_Diameter->addItems({QStringLiteral("塑料管"), QStringLiteral("铸铁管"), QStringLiteral("钢管")});
    cbb_Diameter->setGeometry(ex, 14, 180, editHeight);
    // Every right-column row starts at y = 14, and LayoutDetailDialog places it. A unit label is
    // tied to its edit through the dynamic property "unitLabel", so the layout can show, hide and
    // move the two together.
    auto row = [&](const char *labelName, const QString &caption, const char *editName, const QString &text,
                   const QString &placeholder, QLabel *&l, QLineEdit *&e, const char *unitName, const QString &unit) {
        l = label(this, labelName, caption, lx, 14, lw);
        e = edit(this, editName, text, placeholder, ex, 14, ew);
        if (unitName) {
            QLabel *u = label(this, unitName, unit, ux, 14, 76, Qt::AlignLeft | Qt::AlignVCenter);
            e->setProperty("unitLabel", QVariant::fromValue(static_cast<QObject *>(u)));
        }
    };
    row("lbl_GouShen", QStringLiteral("有效水深："), "edt_GouShen", QStringLiteral("0.50"), QStringLiteral("请输入明沟深度"),
        lbl_GouShen, edt_GouShen, "lbl_GouShenUnit", QStringLiteral("m"));
    edt_GouShen->setToolTip(QStringLiteral("有效水深，导出excel后可以加上超高作为沟深"));
    row("lbl_GouKuan", QStringLiteral("明沟底宽："), "edt_GouKuan", QStringLiteral("0.40"), QStringLiteral("明沟底部的宽度"),
        lbl_GouKuan, edt_GouKuan, "lbl_GouKuanUnit", QStringLiteral("m"));
    row("lbl_BianPoXiShu", QStringLiteral("边坡系数："), "edt_BianPoXiShu", QStringLiteral("2.00"),
        QStringLiteral("边坡系数m=B/H"), lbl_BianPoXiShu, edt_BianPoXiShu, nullptr, {});
    row("lbl_GouCuCaoXiShu", QStringLiteral("粗糙系数："), "edt_GouCuCaoXiShu", QStringLiteral("0.013"),
        QStringLiteral("请输入粗糙系数"), lbl_GouCuCaoXiShu, edt_GouCuCaoXiShu, nullptr, {});
    row("lbl_HengGuanPoDu", QStringLiteral("管道坡度:"), "edt_HengGuanPoDu", QStringLiteral("10"),
        QStringLiteral("请输入管段坡度"), lbl_HengGuanPoDu, edt_HengGuanPoDu, "lbl_HengGuanPoDuUnit",
        QStringLiteral("‰(千分)"));
    row("lbl_ZhuanFlow", QStringLiteral("附加流量："), "edt_ZhuanFlow", QStringLiteral("0"), QStringLiteral("请输入附加流量"),
        lbl_ZhuanFlow, edt_ZhuanFlow, "lbl_ZhuanFlowUnit", QStringLiteral("L/s"));
    edt_ZhuanFlow->setToolTip(QStringLiteral("计算管段外的转输流量"));

    // The manholes of a network: any text (no number filter); empty for a chain.
    auto nameEdit = [this](const char *name, const QString &placeholder, int x) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setPlaceholderText(placeholder);
        e->setGeometry(x, 282, 90, editHeight);
        return e;
    };
    label(this, "lbl_QiDianJing", QStringLiteral("起点井："), 6, 282, 60);
    edt_QiDianJing = nameEdit("edt_QiDianJing", QStringLiteral("如Y1"), 66);
    edt_QiDianJing->setToolTip(QStringLiteral("管网的起点井名称；链式管段可不填"));
    label(this, "lbl_ZhongDianJing", QStringLiteral("终点井："), 160, 282, 60);
    edt_ZhongDianJing = nameEdit("edt_ZhongDianJing", QStringLiteral("如Y2"), 220);
    edt_ZhongDianJing->setToolTip(QStringLiteral("管网的终点井名称；链式管段可不填"));

    auto *note = new QLabel(QStringLiteral("注：1-2所在管段的支管，表示接入点是井1。"), this);
    note->setObjectName(QStringLiteral("lbl_Note"));
    note->setGeometry(6, 320, 380, 22);
    btn_Add = new QPushButton(QStringLiteral("添加"), this);
    btn_Add->setObjectName(QStringLiteral("btn_Add"));
    btn_Add->setGeometry(396, 314, 84, 28);
    // The default button, so Enter in an edit adds the segment.
    btn_Add->setDefault(true);
    btn_Close = new QPushButton(QStringLiteral("关闭"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    btn_Close->setGeometry(488, 314, 84, 28);

    // activated fires only on a user's choice. Code that sets the material itself calls
    // cbb_PipeChange directly, as the prefill methods do.
    connect(cbb_Pipe, &QComboBox::activated, this, [this] { cbb_PipeChange(); });
    // clicked fires only on a user's click, so prefillFromRow calls chk_HaveSubClick itself after
    // setChecked.
    connect(chk_HaveSub, &QCheckBox::clicked, this, [this] { chk_HaveSubClick(); });
    connect(btn_HelpSub, &QPushButton::clicked, this, [this] { btn_HelpSubClick(); });
    connect(btn_Add, &QPushButton::clicked, this, [this] { btn_AddClick(); });
    connect(btn_Close, &QPushButton::clicked, this, [this] { close(); });
    // Initial layout: add mode with kind 0.
    LayoutDetailDialog(true, 0);
}

// m_mode is what readInput sends. The button caption set here is what cbb_PipeChange checks for
// add mode, so the mode must be set before a material change lays out the dialog.
void TFormAddDetailData::setMode(DetailDialogMode mode)
{
    m_mode = mode;
    switch (mode) {
    case DetailDialogMode::Add:
        setWindowTitle(QStringLiteral("添加数据"));
        btn_Add->setText(QStringLiteral("添加"));
        break;
    case DetailDialogMode::Insert:
        setWindowTitle(QStringLiteral("插入数据"));
        btn_Add->setText(QStringLiteral("插入"));
        break;
    case DetailDialogMode::Modify:
        setWindowTitle(QStringLiteral("修改数据"));
        btn_Add->setText(QStringLiteral("修改"));
        break;
    }
}

void TFormAddDetailData::setMaterials(const QStringList &items, int selected)
{
    // Rebuilding the list must not signal a material change. An index past the end, for example 3
    // with three items, clears the selection.
    const QSignalBlocker block(cbb_Pipe);
    cbb_Pipe->clear();
    cbb_Pipe->addItems(items);
    cbb_Pipe->setCurrentIndex(selected < cbb_Pipe->count() ? selected : -1);
}

void TFormAddDetailData::prefillFromMain()
{
    const CalcRequest main = m_panel.mainInputs();
    const QStringList items = m_panel.mainMaterials();
    // An empty or unknown main material gives index -1, so no material is selected.
    setMaterials(items, main.material.isEmpty() ? -1 : static_cast<int>(items.indexOf(main.material)));
    edt_HengGuanPoDu->setText(main.hengGuanPoDu);
    edt_RepeatYear->setText(main.repeatYear);
    edt_GouKuan->setText(main.gouKuan);
    edt_GouCuCaoXiShu->setText(main.gouCuCaoXiShu);
    // The additional flow always starts at 0, whatever the main inputs hold.
    edt_ZhuanFlow->setText(QStringLiteral("0"));
    // Lays the right column out for the chosen material and loads its diameters.
    cbb_PipeChange();
}

int TFormAddDetailData::segmentKind(const QString &material)
{
    return SegmentKind(material);
}

// The diameter has no line edit (it is a combo box), so it gives null. Callers that write texts
// back skip null.
QLineEdit *TFormAddDetailData::editOf(SegmentField field) const
{
    switch (field) {
    case SegmentField::PipeLength: return edt_PipeLength;
    case SegmentField::WaterArea: return edt_WaterArea;
    case SegmentField::RunoffCoefficient: return edt_JingLiuXiShu;
    case SegmentField::RepeatYear: return edt_RepeatYear;
    case SegmentField::BranchArea: return edt_WaterAreaSub;
    case SegmentField::BranchCoefficient: return edt_JingLiuXiShuSub;
    case SegmentField::BranchFlow: return edt_FlowSub;
    case SegmentField::Diameter: return nullptr;
    case SegmentField::Depth: return edt_GouShen;
    case SegmentField::Width: return edt_GouKuan;
    case SegmentField::SideSlope: return edt_BianPoXiShu;
    case SegmentField::Roughness: return edt_GouCuCaoXiShu;
    case SegmentField::Slope: return edt_HengGuanPoDu;
    case SegmentField::ExtraFlow: return edt_ZhuanFlow;
    }
    return nullptr;
}

// SegmentLayoutRows decides which of the seven right-column rows show and in what order. Each
// shown row at position k is moved to y = material y + (k+1)·(edit height + 6). For example, k = 0
// gives 14 + 31 = 45 and k = 2 gives 14 + 93 = 107. Only y changes; each widget keeps its x.
void TFormAddDetailData::LayoutDetailDialog(bool addMode, int kind)
{
    struct Row {
        QLabel *label;
        QWidget *editor;
    };
    const Row diameter{lbl_diameter, cbb_Diameter}, depth{lbl_GouShen, edt_GouShen}, width{lbl_GouKuan, edt_GouKuan},
        side{lbl_BianPoXiShu, edt_BianPoXiShu}, rough{lbl_GouCuCaoXiShu, edt_GouCuCaoXiShu},
        slope{lbl_HengGuanPoDu, edt_HengGuanPoDu}, flow{lbl_ZhuanFlow, edt_ZhuanFlow};
    auto rowOf = [&](SegmentField field) {
        switch (field) {
        case SegmentField::Diameter: return diameter;
        case SegmentField::Depth: return depth;
        case SegmentField::Width: return width;
        case SegmentField::SideSlope: return side;
        case SegmentField::Roughness: return rough;
        case SegmentField::Slope: return slope;
        // Every field not listed above maps to the additional-flow row.
        default: return flow;
        }
    };
    QList<Row> rows;
    for (const SegmentField field : SegmentLayoutRows(addMode, kind))
        rows << rowOf(field);
    const QList<Row> all = {diameter, depth, width, side, rough, slope, flow};
    auto unitOf = [](QWidget *editor) {
        return qobject_cast<QWidget *>(editor->property("unitLabel").value<QObject *>());
    };
    for (const Row &r : all) {
        // k is the row's position in the layout, or rows.size() when the layout does not list it.
        const qsizetype k = std::find_if(rows.cbegin(), rows.cend(), [&](const Row &x) { return x.editor == r.editor; })
                            - rows.cbegin();
        const bool shown = k < rows.size();
        r.label->setVisible(shown);
        r.editor->setVisible(shown);
        QWidget *unit = unitOf(r.editor);
        if (unit)
            unit->setVisible(shown);
        if (!shown)
            continue;
        const int y = Lbl_GuanCaiZHi->y() + static_cast<int>(k + 1) * (edt_PipeLength->height() + 6);
        r.label->move(r.label->x(), y);
        r.editor->move(r.editor->x(), y);
        if (unit)
            unit->move(unit->x(), y);
    }
    // Kind 0 is captioned as pipe slope, every other kind as ditch slope.
    lbl_HengGuanPoDu->setText(kind == 0 ? QStringLiteral("管道坡度:") : QStringLiteral("明沟坡度"));
}

void TFormAddDetailData::cbb_PipeChange()
{
    // No selection counts as an empty material.
    const QString material = cbb_Pipe->currentIndex() >= 0 ? cbb_Pipe->currentText() : QString();
    cbb_Pipe->setToolTip(UserText::PlainHover(material)); // the user's pipes file may name it
    // Add mode is read from the button caption containing 添加.
    LayoutDetailDialog(btn_Add->text().contains(QStringLiteral("添加")), segmentKind(material));
    // A ditch has no diameters, so the diameter list and m_inner are left as they were.
    if (IsDitch(material))
        return;
    PipeMaterial pipe;
    try {
        StormEngine &engine = m_panel.host().engine;
        pipe = LoadPipeMaterial(engine.db(), engine.userPipesFile(), material);
    } catch (const StormError &e) {
        // Named: which material's diameters could not be read.
        Seam::error(this, Messages::errorText(QStringLiteral("读取管道材质“%1”的管径失败：").arg(material) + e.message()));
        // On a read error the previous diameters and m_inner stay in place.
        return;
    }
    cbb_Diameter->clear();
    for (const QString &nominal : std::as_const(pipe.nominal))
        cbb_Diameter->addItem(pipe.prefix + nominal);
    m_inner = pipe.inner;
    cbb_Diameter->setCurrentIndex(cbb_Diameter->count() > 0 ? 0 : -1);
}

// Enables or disables every child of the branch group, its labels and unit combo included, from
// the checkbox's current state.
void TFormAddDetailData::chk_HaveSubClick()
{
    const bool on = chk_HaveSub->isChecked();
    for (QWidget *child : Group_sub->findChildren<QWidget *>())
        child->setEnabled(on);
}

void TFormAddDetailData::btn_HelpSubClick()
{
    ShowMyHint(this, 10, QStringLiteral("支管提示"));
}

// On failure the edit gets the focus and an error balloon, and `value` is left unchanged. On
// success the edit's text is rewritten in the form Numbers::formatG gives.
bool TFormAddDetailData::ReadEditNumber(QLineEdit *edit, double &value, const QString &fieldName)
{
    double v = 0;
    // No value of a segment is negative: a minus sign cannot be typed, but a text put in
    // the field otherwise (pasted, or a row of a loaded file) may carry one, and a negative
    // length, area, coefficient or flow would give negative flows down the chain.
    if (!Numbers::parseNumber(edit->text().trimmed(), &v) || v < 0) {
        edit->setFocus();
        Seam::showBalloon(edit, QString(), Messages::balloonText(fieldName),
                          Seam::Icon::Error, balloonTimeoutMs);
        return false;
    }
    value = v;
    edit->setText(Numbers::formatG(v));
    return true;
}

// Grid row r holds list entry r - 1. QList::value gives a default-constructed entry when the index
// is out of range.
void TFormAddDetailData::prefillFromRow(int row)
{
    const QStringList items = m_panel.mainMaterials();
    setMaterials(items, -1);
    const TDetailCalcData segment = m_panel.detailCalcList().value(row - 1);
    edt_QiDianJing->setText(segment.D_起点井);
    edt_ZhongDianJing->setText(segment.D_终点井);
    // The row's texts are converted into the units currently selected in the three unit combos.
    const SegmentRowTexts t =
        SegmentTextsOfRow(m_panel.gridTexts().rows.value(row), cbb_PipeLengthUnit->currentText(),
                          cbb_WaterAreaUnit->currentText(), cbb_WaterAreaUnitSub->currentText(), items,
                          m_panel.mainInputs().material);

    // 1-3. Length, own area and coefficient.
    edt_PipeLength->setText(t.length);
    edt_WaterArea->setText(t.area);
    edt_JingLiuXiShu->setText(t.coefficient);

    // 4. The branch, when the row shows one.
    if (t.haveBranch) {
        // setChecked emits no clicked, so the branch fields are enabled explicitly. A row without
        // a branch leaves the checkbox as it was.
        chk_HaveSub->setChecked(true);
        chk_HaveSubClick();
        edt_WaterAreaSub->setText(t.branchArea);
        edt_JingLiuXiShuSub->setText(t.branchCoefficient);
        edt_FlowSub->setText(t.branchFlow);
    }

    // 5. The material.
    {
        // The material is set quietly and cbb_PipeChange then runs once by hand. It must run
        // before the diameter is chosen, since it lays out the rows and reloads the diameter list.
        const QSignalBlocker block(cbb_Pipe);
        cbb_Pipe->setCurrentIndex(t.materialIndex);
    }
    cbb_PipeChange();

    // 6. The section.
    if (t.ditch) {
        edt_GouCuCaoXiShu->setText(t.roughness);
        if (t.sideSlope)
            edt_BianPoXiShu->setText(*t.sideSlope);
        edt_GouKuan->setText(t.width);
        edt_GouShen->setText(t.depth);
    } else {
        // A diameter that is not in the reloaded list gives -1, which means no selection.
        cbb_Diameter->setCurrentIndex(cbb_Diameter->findText(t.diameter, Qt::MatchExactly));
    }

    // 7. Return period, slope, additional flow.
    edt_RepeatYear->setText(t.repeatYear);
    edt_HengGuanPoDu->setText(t.slope);
    edt_ZhuanFlow->setText(t.extraFlow);
}

// Copies every text as typed. Validation and unit handling are left to StoreSegment.
SegmentInput TFormAddDetailData::readInput() const
{
    SegmentInput in;
    switch (m_mode) {
    case DetailDialogMode::Add: in.mode = SegmentMode::Add; break;
    case DetailDialogMode::Insert: in.mode = SegmentMode::Insert; break;
    case DetailDialogMode::Modify: in.mode = SegmentMode::Modify; break;
    }
    // The panel's selected row, which StoreSegment uses for insert and modify.
    in.current = m_panel.currentRow();
    // An insert into an empty table, or with no row selected, appends like adding.
    if (in.mode == SegmentMode::Insert && InsertActsAsAdd(m_panel.gridTexts(), in.current))
        in.current = 0;
    in.length = edt_PipeLength->text();
    in.lengthUnit = cbb_PipeLengthUnit->currentText();
    in.area = edt_WaterArea->text();
    in.areaUnit = cbb_WaterAreaUnit->currentText();
    in.coefficient = edt_JingLiuXiShu->text();
    in.repeatYear = edt_RepeatYear->text();
    in.haveBranch = chk_HaveSub->isChecked();
    in.branchArea = edt_WaterAreaSub->text();
    in.branchAreaUnit = cbb_WaterAreaUnitSub->currentText();
    in.branchCoefficient = edt_JingLiuXiShuSub->text();
    in.branchFlow = edt_FlowSub->text();
    in.material = cbb_Pipe->currentIndex() >= 0 ? cbb_Pipe->currentText() : QString();
    // The right column as laid out: a hidden field is not read.
    for (const SegmentField field : {SegmentField::Depth, SegmentField::Width, SegmentField::SideSlope,
                                     SegmentField::Roughness, SegmentField::Slope, SegmentField::ExtraFlow}) {
        // isHidden reads each edit's own hidden flag, which LayoutDetailDialog sets. It therefore
        // holds even when the dialog is not on screen, unlike isVisible.
        if (!editOf(field)->isHidden())
            in.shown << field;
    }
    in.depth = edt_GouShen->text();
    in.width = edt_GouKuan->text();
    in.sideSlope = edt_BianPoXiShu->text();
    in.roughness = edt_GouCuCaoXiShu->text();
    in.slope = edt_HengGuanPoDu->text();
    in.extraFlow = edt_ZhuanFlow->text();
    in.diameterEntry = cbb_Diameter->currentIndex();
    // m_inner.value gives 0 for an index past the inner list, for example after a catalogue read
    // failed.
    if (in.diameterEntry >= 0) {
        in.diameterText = cbb_Diameter->itemText(in.diameterEntry);
        in.innerDiameter = m_inner.value(in.diameterEntry);
    }
    return in;
}

void TFormAddDetailData::btn_AddClick()
{
    // Checked against the panel's current list of segments.
    SegmentOutcome outcome = StoreSegment(readInput(), m_panel.detailCalcList());
    // The manholes as typed (a chain leaves both empty).
    outcome.record.D_起点井 = edt_QiDianJing->text().trimmed();
    outcome.record.D_终点井 = edt_ZhongDianJing->text().trimmed();
    // Every accepted value goes back into its edit in general form.
    for (const auto &[field, text] : outcome.accepted) {
        if (QLineEdit *edit = editOf(field))
            edit->setText(text);
    }
    // An invalid field gets the focus and a balloon, and the dialog stays open for a correction.
    if (outcome.status == SegmentOutcome::Status::Invalid) {
        QLineEdit *edit = editOf(outcome.field);
        edit->setFocus();
        Seam::showBalloon(edit, QString(), outcome.message, Seam::Icon::Error, balloonTimeoutMs);
        return;
    }
    // After a successful store the dialog stays open for the next segment.
    m_panel.document().store(outcome);
}

// At deactivation Qt has not yet updated the active window. The zero-delay timer lets
// FormDeactivate see the new one.
void TFormAddDetailData::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Decided once the new window is active.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        QTimer::singleShot(0, this, [this] { FormDeactivate(); });
}

// Walks up the active window's parents. Only a window outside this dialog's tree closes it, and
// closing also deletes it.
void TFormAddDetailData::FormDeactivate()
{
    QWidget *active = QApplication::activeWindow();
    // Another program, this dialog again, or a window it opened (the branch picture, a
    // message box): the dialog stays.
    if (!active || active == myHintWindow())
        return;
    for (QWidget *w = active; w; w = w->parentWidget()) {
        if (w == this)
            return;
    }
    close();
}

// Consumes a key press on a number edit when isDroppedKey rejects it. Every other event goes to
// the base class.
bool TFormAddDetailData::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_edits.contains(static_cast<QLineEdit *>(watched))
        && isDroppedKey(event))
        return true;
    return QDialog::eventFilter(watched, event);
}
