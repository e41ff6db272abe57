// The inputs of the lower group: the mode buttons, the caption buttons and edits of the
// fields, the placing of the rows for each mode and material, the mode switch with its
// defaults and ditch kinds, the keyboard filter of the number fields, and the request.
#include "shell/gui/InputsPanel.h"

#include "calc/CalcModes.h"
#include "common/gui/NumberKeyEvents.h"
#include "common/gui/Seam.h"
#include "detail/DetailDataFile.h"
#include "hydraulics/PipeCatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

struct Cell {
    QWidget *widget;
    int row;
    int column;
    int columnSpan = 1;
};

// An empty default keeps the field's text.
void setIf(QLineEdit *edit, const QString &text)
{
    if (!text.isEmpty())
        edit->setText(text);
}

} // namespace

InputsPanel::InputsPanel(QWidget *group, QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("InputsPanel"));
    buildWidgets(group);
}

void InputsPanel::buildWidgets(QWidget *group)
{
    m_modeRow = new QHBoxLayout;
    m_modeRow->setSpacing(8);
    const char *names[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"};
    const QString captions[] = {QStringLiteral("屋面单斗重力流"), QStringLiteral("屋面多斗重力流"),
                                QStringLiteral("室外估算"), QStringLiteral("室外详算")};
    QRadioButton **buttons[] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4};
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(captions[i], group);
        radio->setObjectName(QLatin1String(names[i]));
        radio->setProperty("tag", i + 1);
        *buttons[i] = radio;
        m_modeRow->addWidget(radio);
        // Delphi-style click: only a button that becomes checked switches the mode.
        connect(radio, &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                RadioButton1Click(i + 1);
        });
    }
    m_modeRow->addStretch(1);
    {
        // Checked at design time: no mode switch yet, the window's start-up runs it.
        const QSignalBlocker block(RadioButton1);
        RadioButton1->setChecked(true);
    }

    auto caption = [this, group](const char *name, const QString &text, int tag) {
        auto *button = new QToolButton(group);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setProperty("tag", tag);
        connect(button, &QToolButton::clicked, this, [this, button] { captionClicked(button); });
        return button;
    };
    auto edit = [this, group](const char *name, const QString &text) {
        auto *line = new QLineEdit(text, group);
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
    ComboBoxRepeatYear = new QComboBox(group);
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
    cbb_Pipe = new QComboBox(group);
    cbb_Pipe->setObjectName(QStringLiteral("cbb_Pipe"));
    cbb_Pipe->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbb_Pipe->setMinimumContentsLength(6);
    cbb_Pipe->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chk_CalcByInner = new QCheckBox(QStringLiteral("按内径计算"), group);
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

    connect(cbb_Pipe, &QComboBox::activated, this, [this] { cbb_PipeChange(); });
    connect(chk_CalcByInner, &QCheckBox::toggled, this, [this] { cbb_PipeChange(); });
    connect(ComboBoxRepeatYear, &QComboBox::activated, this, [this] { ComboBoxRepeatYearChange(); });
}

void InputsPanel::setRowCaptions(int mode, bool ditch)
{
    const CalcModes::Captions c = CalcModes::captionsOf(mode, ditch);
    btn_HengGuanPoDu->setText(c.slope);
    btn_CalcAreaNum->setText(c.pipeNum);
    btn_StormTime->setText(c.stormTime);
    btn_Pipe->setText(c.material);
}

void InputsPanel::layoutRows(int mode)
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

    emit rowsChanged(shown.book, shown.detailPanel);
}


int InputsPanel::currentMode() const
{
    const QRadioButton *buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    for (const QRadioButton *b : buttons) {
        if (b->isChecked())
            return b->property("tag").toInt();
    }
    return 0;
}

QStringList InputsPanel::materialItems() const
{
    QStringList items;
    for (int i = 0; i < cbb_Pipe->count(); ++i)
        items << cbb_Pipe->itemText(i);
    return items;
}

void InputsPanel::setMaterialItems(const QStringList &items)
{
    if (items == materialItems())
        return;
    const QSignalBlocker block(cbb_Pipe);
    const int index = cbb_Pipe->currentIndex();
    cbb_Pipe->clear();
    cbb_Pipe->addItems(items);
    cbb_Pipe->setCurrentIndex(index < cbb_Pipe->count() ? index : -1);
}

int InputsPanel::materialIndex() const
{
    return cbb_Pipe->currentIndex();
}

void InputsPanel::selectMaterial(int index)
{
    {
        const QSignalBlocker block(cbb_Pipe);
        cbb_Pipe->setCurrentIndex(index >= 0 && index < cbb_Pipe->count() ? index : -1);
    }
    cbb_PipeChange();
}

bool InputsPanel::calcByInner() const
{
    return chk_CalcByInner->isChecked();
}

void InputsPanel::setCalcByInner(bool on)
{
    chk_CalcByInner->setChecked(on);
}

void InputsPanel::writeModeDefaults(int mode)
{
    const CalcModes::ModeDefaults d = CalcModes::defaultsOf(mode);
    setIf(EditRepeatYear, d.repeatYear);
    setIf(EditStormTime, d.stormTime);
    setIf(EditRunoffCoefficient, d.runoffCoefficient);
    setIf(EditHengGuanPoDu, d.slope);
    setIf(EditPipeNum, d.pipeNum);
    setIf(EditFlowK, d.flowK);
    setIf(EditXuanDiaoGuanPoDu, d.suspendedSlope);
    setIf(EditGouKuan, d.ditchWidth);
    setIf(EditGouCuCaoXiShu, d.ditchRoughness);

    // The material entry first (an index the list does not have leaves no selection),
    // then the ditch kinds go or come at the end of the list.
    {
        const QSignalBlocker block(cbb_Pipe);
        cbb_Pipe->setCurrentIndex(d.materialIndex < cbb_Pipe->count() ? d.materialIndex : -1);
    }
    QStringList items = materialItems();
    if (mode <= 2)
        RemoveDitchKinds(items);
    else
        AddDitchKinds(items);
    setMaterialItems(items);
}

void InputsPanel::RadioButton1Click(int tag)
{
    if (tag < 1 || tag > 4)
        return;
    layoutRows(tag);
    writeModeDefaults(tag);
    cbb_PipeChange();
    emit inputsChanged();
}

void InputsPanel::checkMode(int mode)
{
    QRadioButton *buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    if (mode >= 1 && mode <= 4)
        buttons[mode - 1]->setChecked(true);
}

void InputsPanel::switchMode(int mode)
{
    if (mode < 1 || mode > 4)
        return;
    QRadioButton *buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    QRadioButton *button = buttons[mode - 1];
    {
        const QSignalBlocker block(button);
        button->setChecked(true);
    }
    RadioButton1Click(mode);
}

void InputsPanel::cbb_PipeChange()
{
    const int mode = currentMode();
    if (mode == 3 || mode == 4)
        layoutRows(mode);
    emit inputsChanged();
}

void InputsPanel::ComboBoxRepeatYearChange()
{
    EditRepeatYear->setText(ComboBoxRepeatYear->currentText());
    emit inputsChanged();
}

void InputsPanel::setRepeatYear(const QString &text)
{
    EditRepeatYear->setText(text);
    const QSignalBlocker block(ComboBoxRepeatYear);
    ComboBoxRepeatYear->setCurrentIndex(ComboBoxRepeatYear->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void InputsPanel::showRepeatYears(bool listed, const QStringList &years)
{
    if (!listed) {
        ComboBoxRepeatYear->hide();
        EditRepeatYear->show();
        return;
    }
    {
        const QSignalBlocker block(ComboBoxRepeatYear);
        ComboBoxRepeatYear->clear();
        for (const QString &p : years) {
            ComboBoxRepeatYear->addItem(p);
            ComboBoxRepeatYear->setItemData(ComboBoxRepeatYear->count() - 1, Qt::AlignCenter, Qt::TextAlignmentRole);
        }
        ComboBoxRepeatYear->setCurrentIndex(years.isEmpty() ? -1 : 0);
    }
    if (!years.isEmpty())
        EditRepeatYear->setText(years.first());
    EditRepeatYear->hide();
    ComboBoxRepeatYear->show();
}

void InputsPanel::restoreDetailInputs(const DetailFileSettings &s)
{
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

bool InputsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *line = qobject_cast<QLineEdit *>(watched); line && m_inputEdits.contains(line)) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (isDroppedKey(event))
                return true;
            break;
        case QEvent::KeyRelease:
            // Every keystroke recalculates with the text as it then stands.
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                emit inputsChanged();
            break;
        case QEvent::MouseButtonPress:
            Seam::hideBalloon();
            break;
        default:
            break;
        }
        return false;
    }
    return QObject::eventFilter(watched, event);
}

void InputsPanel::captionClicked(QToolButton *button)
{
    // The ditch width and roughness carry a tag but have no picture of their own.
    if (button == btn_GouKuan || button == btn_GouCuCaoXiShu)
        return;
    QString caption = button->text();
    caption.chop(1); // the full-width colon
    emit helpRequested(button->property("tag").toInt(), caption);
}

CalcRequest InputsPanel::readRequest() const
{
    CalcRequest r;
    r.mode = currentMode();
    r.repeatYear = EditRepeatYear->text();
    r.stormTime = EditStormTime->text();
    r.flowK = EditFlowK->text();
    r.flowArea = EditFlowArea->text();
    r.runoffCoefficient = EditRunoffCoefficient->text();
    r.pipeNum = EditPipeNum->text();
    r.hengGuanPoDu = EditHengGuanPoDu->text();
    r.xuanDiaoGuanPoDu = EditXuanDiaoGuanPoDu->text();
    r.gouKuan = EditGouKuan->text();
    r.gouCuCaoXiShu = EditGouCuCaoXiShu->text();
    r.bianPoXiShu = EditBianPoXiShu->text();
    r.stormTimeCaption = btn_StormTime->text();
    r.hengGuanPoDuCaption = btn_HengGuanPoDu->text();
    r.material = cbb_Pipe->currentIndex() >= 0 ? cbb_Pipe->currentText() : QString();
    r.byInner = chk_CalcByInner->isChecked();
    return r;
}

QLineEdit *InputsPanel::edit(CalcField field) const
{
    switch (field) {
    case CalcField::RepeatYear: return EditRepeatYear;
    case CalcField::StormTime: return EditStormTime;
    case CalcField::FlowK: return EditFlowK;
    case CalcField::FlowArea: return EditFlowArea;
    case CalcField::RunoffCoefficient: return EditRunoffCoefficient;
    case CalcField::PipeNum: return EditPipeNum;
    case CalcField::HengGuanPoDu: return EditHengGuanPoDu;
    case CalcField::XuanDiaoGuanPoDu: return EditXuanDiaoGuanPoDu;
    case CalcField::GouKuan: return EditGouKuan;
    case CalcField::GouCuCaoXiShu: return EditGouCuCaoXiShu;
    case CalcField::BianPoXiShu: return EditBianPoXiShu;
    case CalcField::None: break;
    }
    return nullptr;
}

QWidget *InputsPanel::fieldWidget(CalcField field) const
{
    if (field == CalcField::RepeatYear && EditRepeatYear->isHidden())
        return ComboBoxRepeatYear;
    return edit(field);
}

QString InputsPanel::fieldText(CalcField field) const
{
    const QLineEdit *line = edit(field);
    return line ? line->text() : QString();
}

void InputsPanel::setFieldText(CalcField field, const QString &text)
{
    if (QLineEdit *line = edit(field))
        line->setText(text);
}
