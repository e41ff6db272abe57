// The lower group of the main window: the mode buttons, the input rows and the book, and
// the placing of the rows for each mode and material.
#include "calc/CalcModes.h"
#include "calc/CityZones.h"
#include "common/gui/PlainHover.h"
#include "detail/RuleChecks.h"
#include "detail/gui/DetailPanel.h"
#include "hydraulics/PipeCatalogue.h"
#include "shell/ProfileFiles.h"
#include "shell/gui/FormulaPanel.h"
#include "shell/gui/PrintCommands.h"
#include "shell/gui/UnitStormCalc.h"
#include "shell/gui/UnitZoneChoice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Gaps between the last input row and the book (modes 1 to 3) or the segment panel (mode 4).
constexpr int bookGap = 18;
constexpr int panelGap = 8;

struct Cell {
    QWidget *widget;
    int row;
    int column;
    int columnSpan = 1;
};

} // namespace

void TFormStormCalc::buildLowerGroup()
{
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *column = new QVBoxLayout(GroupBox2);
    column->setContentsMargins(6, 6, 6, 4);
    column->setSpacing(0);

    auto *modes = new QHBoxLayout;
    modes->setSpacing(8);
    const char *names[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"};
    const QString captions[] = {QStringLiteral("屋面单斗重力流"), QStringLiteral("屋面多斗重力流"),
                                QStringLiteral("室外估算"), QStringLiteral("室外详算")};
    QRadioButton **buttons[] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4};
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(captions[i], GroupBox2);
        radio->setObjectName(QLatin1String(names[i]));
        radio->setProperty("tag", i + 1);
        *buttons[i] = radio;
        modes->addWidget(radio);
        // Delphi-style click: only a button that becomes checked switches the mode.
        connect(radio, &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                RadioButton1Click(i + 1);
        });
    }
    modes->addStretch(1);
    {
        // Checked at design time: no mode switch yet, FirstIdleInit runs it.
        const QSignalBlocker block(RadioButton1);
        RadioButton1->setChecked(true);
    }
    column->addLayout(modes);
    column->addSpacing(6);

    auto caption = [this](const char *name, const QString &text, int tag) {
        auto *button = new QToolButton(GroupBox2);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setProperty("tag", tag);
        connect(button, &QToolButton::clicked, this, [this, button] { btn_RepeatYearClick(button); });
        return button;
    };
    auto edit = [this](const char *name, const QString &text) {
        auto *line = new QLineEdit(text, GroupBox2);
        line->setObjectName(QLatin1String(name));
        line->setMinimumWidth(60);
        // Room for ten digits and no more: a wider window leaves the edits as they are.
        const int frame = line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, line);
        line->setMaximumWidth(qMax(60, line->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 2 * frame + 4));
        line->installEventFilter(this);
        m_inputEdits.append(line);
        return line;
    };

    const CalcModes::InitialTexts initial;
    btn_RepeatYear = caption("btn_RepeatYear", QStringLiteral("重现期P(年)："), 1);
    EditRepeatYear = edit("EditRepeatYear", initial.repeatYear);
    ComboBoxRepeatYear = new QComboBox(GroupBox2);
    ComboBoxRepeatYear->setObjectName(QStringLiteral("ComboBoxRepeatYear"));
    ComboBoxRepeatYear->setMaxVisibleItems(10);
    ComboBoxRepeatYear->setMinimumWidth(60);
    // Rows are drawn centred (ComboBoxRepeatYearDrawItem): a plain delegate honours the
    // alignment each item carries.
    ComboBoxRepeatYear->setItemDelegate(new QStyledItemDelegate(ComboBoxRepeatYear));
    ComboBoxRepeatYear->hide();
    btn_StormTime = caption("btn_StormTime", QStringLiteral("降雨历时t(分钟)："), 2);
    EditStormTime = edit("EditStormTime", initial.stormTime);
    btn_FlowArea = caption("btn_FlowArea", QStringLiteral("汇水面积F(m²)："), 4);
    EditFlowArea = edit("EditFlowArea", initial.flowArea);
    btn_RunoffCoefficient = caption("btn_RunoffCoefficient", QStringLiteral("综合径流系数ψ："), 5);
    EditRunoffCoefficient = edit("EditRunoffCoefficient", initial.runoffCoefficient);
    btn_HengGuanPoDu = caption("btn_HengGuanPoDu", QStringLiteral("排出管坡度(‰)："), 7);
    EditHengGuanPoDu = edit("EditHengGuanPoDu", initial.slope);
    btn_CalcAreaNum = caption("btn_CalcAreaNum", QStringLiteral("管道数量n："), 6);
    EditPipeNum = edit("EditPipeNum", initial.pipeNum);
    btn_Pipe = caption("btn_Pipe", QStringLiteral("管道材质："), 8);
    cbb_Pipe = new QComboBox(GroupBox2);
    cbb_Pipe->setObjectName(QStringLiteral("cbb_Pipe"));
    cbb_Pipe->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbb_Pipe->setMinimumContentsLength(6);
    cbb_Pipe->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chk_CalcByInner = new QCheckBox(QStringLiteral("按内径计算"), GroupBox2);
    chk_CalcByInner->setObjectName(QStringLiteral("chk_CalcByInner"));
    btn_FlowK = caption("btn_FlowK", QStringLiteral("流量校正系数k："), 3);
    EditFlowK = edit("EditFlowK", initial.flowK);
    btn_XuanDiaoGuanPoDu = caption("btn_XuanDiaoGuanPoDu", QStringLiteral("悬吊管坡度(‰)："), 7);
    EditXuanDiaoGuanPoDu = edit("EditXuanDiaoGuanPoDu", initial.suspendedSlope);
    btn_GouKuan = caption("btn_GouKuan", QStringLiteral("沟渠底宽(m)："), 9);
    EditGouKuan = edit("EditGouKuan", initial.ditchWidth);
    btn_GouCuCaoXiShu = caption("btn_GouCuCaoXiShu", QStringLiteral("沟渠粗糙系数："), 9);
    EditGouCuCaoXiShu = edit("EditGouCuCaoXiShu", initial.ditchRoughness);
    btn_BianPoXiShu = caption("btn_BianPoXiShu", QStringLiteral("边坡系数："), 9);
    EditBianPoXiShu = edit("EditBianPoXiShu", initial.sideSlope);

    m_rows = new QGridLayout;
    m_rows->setHorizontalSpacing(4);
    m_rows->setVerticalSpacing(6);
    // The edits keep their width when the window grows: an empty last column takes the room.
    m_rows->setColumnStretch(4, 1);
    column->addLayout(m_rows);
    m_bookGap = new QSpacerItem(0, bookGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(m_bookGap);

    Memo_Result = new QPlainTextEdit(GroupBox2);
    Memo_Result->setObjectName(QStringLiteral("Memo_Result"));
    Memo_Result->setReadOnly(true);
    // The book is replaced in parts (showBook); nothing of it is ever undone.
    Memo_Result->setUndoRedoEnabled(false);
    Memo_Result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The book's columns are padded by the sum of the characters' advances (PadToWidth),
    // so the book is drawn as that sum: characters side by side, without the kerning and
    // shaping of running text. Chinese and Latin text need no shaping to read right, and
    // laying out the book without it is several times faster on every key release.
    QFont bookFont = UiFonts::font(12);
    bookFont.setStyleStrategy(QFont::PreferNoShaping);
    Memo_Result->setFont(bookFont);
    column->addWidget(Memo_Result, 1);

    // The detailed calculation: toolbar, segment grid and totals.
    Panel_CalcDetail = new DetailPanel(DetailHost{m_engine, [this] { return readRequest(); },
                                                  [this] { return materialItems(); },
                                                  [this](const DetailFileSettings &s) { restoreDetailSettings(s); },
                                                  {},
                                                  {},
                                                  [this] { return chosenFormulaEntry(); },
                                                  WriteProfileFile,
                                                  [](QWidget *parent, const ProfileGeometry &geometry) {
                                                      PrintCommands::PrintProfile(parent, geometry);
                                                  },
                                                  [this](DetailFileSettings &s) { return settleDetailPlace(s); }},
                                       GroupBox2);
    Panel_CalcDetailTop = Panel_CalcDetail->Panel_CalcDetailTop;
    btn_XiangSuan1 = Panel_CalcDetail->btn_XiangSuan1;
    btn_XiangSuan2 = Panel_CalcDetail->btn_XiangSuan2;
    btn_XiangSuan3 = Panel_CalcDetail->btn_XiangSuan3;
    btn_XiangSuan4 = Panel_CalcDetail->btn_XiangSuan4;
    btn_XiangSuan5 = Panel_CalcDetail->btn_XiangSuan5;
    btn_XiangSuan6 = Panel_CalcDetail->btn_XiangSuan6;
    Panel_CalcDetail->hide();
    column->addWidget(Panel_CalcDetail, 1);

    connect(cbb_Pipe, &QComboBox::activated, this, [this] { cbb_PipeChange(); });
    connect(chk_CalcByInner, &QCheckBox::toggled, this, [this] { cbb_PipeChange(); });
    connect(ComboBoxRepeatYear, &QComboBox::activated, this, [this] { ComboBoxRepeatYearChange(); });

    layoutRows(1);
}

void TFormStormCalc::setRowCaptions(int mode, bool ditch)
{
    const CalcModes::Captions c = CalcModes::captionsOf(mode, ditch);
    btn_HengGuanPoDu->setText(c.slope);
    btn_CalcAreaNum->setText(c.pipeNum);
    btn_StormTime->setText(c.stormTime);
    btn_Pipe->setText(c.material);
}

void TFormStormCalc::layoutRows(int mode)
{
    const QString material = cbb_Pipe->currentIndex() >= 0 ? cbb_Pipe->currentText() : QString();
    const bool outdoor = mode == 3 || mode == 4;
    const bool ditch = outdoor && IsDitch(material);
    const bool trapezoid = ditch && IsTrapezoidDitch(material);
    setRowCaptions(mode, ditch);
    // Which fields the mode shows comes from CalcModes; where they stand is this window's.
    const CalcModes::Visibility shown = CalcModes::visibilityOf(mode, ditch, trapezoid);

    QList<Cell> cells;
    cells << Cell{btn_RepeatYear, 0, 0} << Cell{EditRepeatYear, 0, 1} << Cell{ComboBoxRepeatYear, 0, 1}
          << Cell{btn_StormTime, 0, 2} << Cell{EditStormTime, 0, 3};
    if (shown.flowArea) {
        // P, t; F, ψ; slope, n; the material; then k and the suspended slope or the ditch.
        cells << Cell{btn_FlowArea, 1, 0} << Cell{EditFlowArea, 1, 1};
        if (shown.runoffCoefficient)
            cells << Cell{btn_RunoffCoefficient, 1, 2} << Cell{EditRunoffCoefficient, 1, 3};
        cells << Cell{btn_HengGuanPoDu, 2, 0} << Cell{EditHengGuanPoDu, 2, 1};
        if (shown.pipeNum)
            cells << Cell{btn_CalcAreaNum, 2, 2} << Cell{EditPipeNum, 2, 3};
        cells << Cell{btn_Pipe, 3, 0};
        if (shown.sideSlope) {
            cells << Cell{cbb_Pipe, 3, 1} << Cell{btn_BianPoXiShu, 3, 2} << Cell{EditBianPoXiShu, 3, 3};
        } else {
            cells << Cell{cbb_Pipe, 3, 1, 2};
            if (shown.byInner)
                cells << Cell{chk_CalcByInner, 3, 3};
        }
        if (shown.flowK)
            cells << Cell{btn_FlowK, 4, 0} << Cell{EditFlowK, 4, 1};
        if (shown.suspendedSlope)
            cells << Cell{btn_XuanDiaoGuanPoDu, 4, 2} << Cell{EditXuanDiaoGuanPoDu, 4, 3};
        if (shown.ditchWidthRoughness)
            cells << Cell{btn_GouKuan, 4, 0} << Cell{EditGouKuan, 4, 1} << Cell{btn_GouCuCaoXiShu, 4, 2}
                  << Cell{EditGouCuCaoXiShu, 4, 3};
    } else if (!shown.ditchWidthRoughness) {
        // Without F, ψ and n, pipe: the material moves up into row 2 and the slope follows.
        cells << Cell{btn_Pipe, 1, 0} << Cell{cbb_Pipe, 1, 1, 2};
        if (shown.byInner)
            cells << Cell{chk_CalcByInner, 1, 3};
        cells << Cell{btn_HengGuanPoDu, 2, 0} << Cell{EditHengGuanPoDu, 2, 1};
    } else {
        // Without F, ψ and n, ditch: width below the material, then the slope; roughness one
        // row below ψ's place and the side slope one row further down.
        cells << Cell{btn_Pipe, 1, 0} << Cell{cbb_Pipe, 1, 1, 2} << Cell{btn_GouKuan, 2, 0}
              << Cell{EditGouKuan, 2, 1} << Cell{btn_GouCuCaoXiShu, 2, 2} << Cell{EditGouCuCaoXiShu, 2, 3}
              << Cell{btn_HengGuanPoDu, 3, 0} << Cell{EditHengGuanPoDu, 3, 1};
        if (shown.sideSlope)
            cells << Cell{btn_BianPoXiShu, 3, 2} << Cell{EditBianPoXiShu, 3, 3};
    }

    const QList<QWidget *> all = {btn_RepeatYear, EditRepeatYear, ComboBoxRepeatYear, btn_StormTime, EditStormTime,
                                  btn_FlowArea, EditFlowArea, btn_RunoffCoefficient, EditRunoffCoefficient,
                                  btn_HengGuanPoDu, EditHengGuanPoDu, btn_CalcAreaNum, EditPipeNum, btn_Pipe,
                                  cbb_Pipe, chk_CalcByInner, btn_FlowK, EditFlowK, btn_XuanDiaoGuanPoDu,
                                  EditXuanDiaoGuanPoDu, btn_GouKuan, EditGouKuan, btn_GouCuCaoXiShu,
                                  EditGouCuCaoXiShu, btn_BianPoXiShu, EditBianPoXiShu};
    for (QWidget *w : all)
        m_rows->removeWidget(w);
    QList<QWidget *> placed;
    for (const Cell &cell : std::as_const(cells)) {
        Qt::Alignment align = Qt::AlignVCenter;
        if (qobject_cast<QToolButton *>(cell.widget))
            align |= Qt::AlignRight;
        m_rows->addWidget(cell.widget, cell.row, cell.column, 1, cell.columnSpan, align);
        placed << cell.widget;
    }
    // The return-period list stands in the edit's place only for cities that have one.
    const bool listForP = !ComboBoxRepeatYear->isHidden() || EditRepeatYear->isHidden();
    for (QWidget *w : all) {
        if (w == EditRepeatYear || w == ComboBoxRepeatYear)
            continue;
        w->setVisible(placed.contains(w));
    }
    EditRepeatYear->setVisible(!listForP);
    ComboBoxRepeatYear->setVisible(listForP);
    for (int row = 0; row < m_rows->rowCount(); ++row)
        m_rows->setRowMinimumHeight(row, 0);

    Memo_Result->setVisible(shown.book);
    Panel_CalcDetail->setVisible(shown.detailPanel);
    m_bookGap->changeSize(0, shown.detailPanel ? panelGap : bookGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    GroupBox2->layout()->invalidate();
}

bool TFormStormCalc::settleDetailPlace(DetailFileSettings &s)
{
    // A file saved before the catalogue split its city into zones names the city alone:
    // the zone is asked for, never taken as the list's first.
    if (cbb_Province->findText(s.province) < 0)
        return true;
    const QStringList zones = CityZones::zonesOf(m_engine.cityListOf(s.province), s.city);
    if (zones.isEmpty())
        return true;
    const QString zone = ChooseCityZone(this, s.province, s.city.trimmed(), zones);
    if (zone.isEmpty())
        return false;
    s.city = zone;
    return true;
}

void TFormStormCalc::restoreDetailSettings(const DetailFileSettings &s)
{
    // A loaded data file (or a recovered table) brings back the place and the inputs it was
    // calculated with. They are the detailed mode's: a table recovered while another mode
    // was in use opens the detailed mode first, so no other mode's book is left showing
    // inputs it was not calculated with.
    if (currentMode() != 4)
        RadioButton4->setChecked(true); // runs the mode switch
    const int province = cbb_Province->findText(s.province);
    if (province >= 0) {
        cbb_Province->setCurrentIndex(province);
        cbb_ProvinceChange();
    }
    const int city = cbb_City->findText(s.city);
    if (city >= 0) {
        cbb_City->setCurrentIndex(city);
        cbb_CityChange();
    }
    EditRepeatYear->setText(s.repeatYear);
    EditStormTime->setText(s.stormTime);
    const int material = cbb_Pipe->findText(s.pipeMaterial);
    if (material >= 0)
        cbb_Pipe->setCurrentIndex(material);
    chk_CalcByInner->setChecked(s.calcByInner);
    EditHengGuanPoDu->setText(s.defaultSlope);
    // The rows follow the restored material (pipe or ditch) and the formula panel the
    // restored P and t1.
    cbb_PipeChange();
}
