#include "hydraulics/gui/UnitRectDitchCalc.h"

#include "common/gui/NumberKeyEvents.h"

#include "hydraulics/PipeCatalogue.h"
#include "hydraulics/ToolCalc.h"
#include "hydraulics/gui/ToolLayout.h"
#include "common/gui/Seam.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int balloonTimeoutMs = 5000;

struct BusyGuard {
    bool &flag;
    explicit BusyGuard(bool &f) : flag(f) { flag = true; }
    ~BusyGuard() { flag = false; }
};

} // namespace

TFormRectDitchCalc::TFormRectDitchCalc(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormRectDitchCalc"));
    setWindowTitle(QStringLiteral(u"矩形(梯形)明沟计算"));
    buildControls();
    // FormCreate
    IsCalcing = false;
    cbb_GouStyleList->setCurrentIndex(0);
    cbb_GouStyleListChange();
    rb_ByShuiShenClick();
    DitchToolCalc();
}

void TFormRectDitchCalc::buildControls()
{
    const ToolCalc::DitchToolInput initial;
    auto caption = [this](const char *name, const QString &text) { return ToolCaption(this, name, text); };
    auto edit = [this](const char *name, const QString &text) { return ToolEdit(this, name, text, this); };

    SpeedButton3 = caption("SpeedButton3", QStringLiteral(u"明沟样式："));
    cbb_GouStyleList = new QComboBox(this);
    cbb_GouStyleList->setObjectName(QStringLiteral("cbb_GouStyleList"));
    {
        QStringList kinds;
        AddDitchKinds(kinds);
        cbb_GouStyleList->addItems(kinds);
    }
    btn_Pipe = caption("btn_Pipe", QStringLiteral(u"沟底宽(m)："));
    edt_GouKuan = edit("edt_GouKuan", initial.widthText);
    SpeedButton1 = caption("SpeedButton1", QStringLiteral(u"粗糙系数："));
    edt_CuCaoXiShu = edit("edt_CuCaoXiShu", initial.roughnessText);
    btn_Flow = caption("btn_Flow", QStringLiteral(u"水力坡降："));
    edt_ShuiLiPoJiang = edit("edt_ShuiLiPoJiang", initial.gradientText);
    btn_BianPoXiShu = caption("btn_BianPoXiShu", QStringLiteral(u"边坡系数："));
    edt_BianPoXiShu = edit("edt_BianPoXiShu", initial.sideSlopeText);
    edt_BianPoXiShu->setToolTip(QStringLiteral(u"边坡系数m=B/H"));
    btn_BianPoXiShu->setToolTip(QStringLiteral(u"边坡系数m=B/H"));
    rb_ByShuiShen = new QRadioButton(QStringLiteral(u"已知水深"), this);
    rb_ByShuiShen->setObjectName(QStringLiteral("rb_ByShuiShen"));
    rb_ByShuiShen->setChecked(true);
    btn_ShuiShen = caption("btn_ShuiShen", QStringLiteral(u"水深："));
    edt_ShuiShen = edit("edt_ShuiShen", initial.depthText);
    lbl_ShuiShen = new QLabel(QStringLiteral("m"), this);
    lbl_ShuiShen->setObjectName(QStringLiteral("lbl_ShuiShen"));
    rb_ByLiuLiang = new QRadioButton(QStringLiteral(u"已知流量"), this);
    rb_ByLiuLiang->setObjectName(QStringLiteral("rb_ByLiuLiang"));
    btn_LiuLiang = caption("btn_LiuLiang", QStringLiteral(u"流量："));
    edt_LiuLiang = edit("edt_LiuLiang", initial.flowText);
    cbb_LiuLiang = new QComboBox(this);
    cbb_LiuLiang->setObjectName(QStringLiteral("cbb_LiuLiang"));
    cbb_LiuLiang->addItems(ToolCalc::FlowUnits());
    cbb_LiuLiang->setCurrentIndex(0);
    lbl_Result = ToolResultLabel(this, "lbl_Result");
    btn_Calc = ToolButton(this, "btn_Calc", QStringLiteral(u"计  算"));
    Button1 = ToolButton(this, "Button1", QStringLiteral(u"退  出"));

    auto *grid = ToolGrid();
    grid->addWidget(SpeedButton3, 0, 0);
    grid->addWidget(cbb_GouStyleList, 0, 1, 1, 2);
    grid->addWidget(btn_Pipe, 1, 0);
    grid->addWidget(edt_GouKuan, 1, 1);
    grid->addWidget(SpeedButton1, 2, 0);
    grid->addWidget(edt_CuCaoXiShu, 2, 1);
    grid->addWidget(btn_Flow, 3, 0);
    grid->addWidget(edt_ShuiLiPoJiang, 3, 1);
    grid->addWidget(btn_BianPoXiShu, 4, 0);
    grid->addWidget(edt_BianPoXiShu, 4, 1);
    grid->addWidget(rb_ByShuiShen, 5, 0, 1, 3);
    grid->addWidget(btn_ShuiShen, 6, 0);
    grid->addWidget(edt_ShuiShen, 6, 1);
    grid->addWidget(lbl_ShuiShen, 6, 2);
    grid->addWidget(rb_ByLiuLiang, 7, 0, 1, 3);
    grid->addWidget(btn_LiuLiang, 8, 0);
    grid->addWidget(edt_LiuLiang, 8, 1);
    grid->addWidget(cbb_LiuLiang, 8, 2);
    grid->setColumnStretch(1, 1);

    LayoutToolColumn(this, grid, lbl_Result, btn_Calc, Button1);

    connect(cbb_GouStyleList, &QComboBox::currentIndexChanged, this, [this] { cbb_GouStyleListChange(); });
    connect(rb_ByShuiShen, &QRadioButton::toggled, this, [this] { rb_ByShuiShenClick(); });
    connect(btn_Calc, &QPushButton::clicked, this, [this] { btn_CalcClick(); });
}

void TFormRectDitchCalc::fillStyles()
{
    QStringList kinds;
    AddDitchKinds(kinds);
    {
        const QSignalBlocker quiet(cbb_GouStyleList);
        cbb_GouStyleList->clear();
        cbb_GouStyleList->addItems(kinds);
        cbb_GouStyleList->setCurrentIndex(0);
    }
    cbb_GouStyleListChange();
}

void TFormRectDitchCalc::cbb_GouStyleListChange()
{
    const bool trapezoid = !IsRectangularDitch(cbb_GouStyleList->currentText());
    btn_BianPoXiShu->setVisible(trapezoid);
    edt_BianPoXiShu->setVisible(trapezoid);
}

void TFormRectDitchCalc::rb_ByShuiShenClick()
{
    const bool byDepth = rb_ByShuiShen->isChecked();
    btn_ShuiShen->setEnabled(byDepth);
    edt_ShuiShen->setEnabled(byDepth);
    lbl_ShuiShen->setEnabled(byDepth);
    btn_LiuLiang->setEnabled(!byDepth);
    edt_LiuLiang->setEnabled(!byDepth);
    cbb_LiuLiang->setEnabled(!byDepth);
}

void TFormRectDitchCalc::btn_CalcClick()
{
    DitchToolCalc();
}

QLineEdit *TFormRectDitchCalc::fieldEdit(int field) const
{
    switch (ToolCalc::DitchField(field)) {
    case ToolCalc::DitchField::GouKuan: return edt_GouKuan;
    case ToolCalc::DitchField::CuCaoXiShu: return edt_CuCaoXiShu;
    case ToolCalc::DitchField::ShuiLiPoJiang: return edt_ShuiLiPoJiang;
    case ToolCalc::DitchField::BianPoXiShu: return edt_BianPoXiShu;
    case ToolCalc::DitchField::ShuiShen: return edt_ShuiShen;
    case ToolCalc::DitchField::LiuLiang: return edt_LiuLiang;
    case ToolCalc::DitchField::None: break;
    }
    return nullptr;
}

void TFormRectDitchCalc::DitchToolCalc()
{
    if (IsCalcing)
        return;
    const BusyGuard busy(IsCalcing);
    Seam::hideBalloon();

    ToolCalc::DitchToolInput input;
    input.kind = cbb_GouStyleList->currentText();
    input.widthText = edt_GouKuan->text();
    input.roughnessText = edt_CuCaoXiShu->text();
    input.gradientText = edt_ShuiLiPoJiang->text();
    input.sideSlopeText = edt_BianPoXiShu->text();
    input.byDepth = rb_ByShuiShen->isChecked();
    input.depthText = edt_ShuiShen->text();
    input.flowText = edt_LiuLiang->text();
    input.flowUnit = cbb_LiuLiang->currentIndex();

    const ToolCalc::DitchToolOutcome outcome = ToolCalc::DitchToolCalc(input);
    if (outcome.status == ToolCalc::DitchToolOutcome::Status::InputError) {
        // The result line shows only what the current inputs give.
        lbl_Result->clear();
        // The initial values always pass, so only a visible window gets here in practice;
        // a window still being set up keeps quiet.
        if (!isVisible())
            return;
        QLineEdit *field = fieldEdit(int(outcome.field));
        field->setFocus();
        Seam::showBalloon(field, QString(), outcome.balloon, Seam::Icon::Error, balloonTimeoutMs);
        return;
    }
    lbl_Result->setText(outcome.resultLine);
}

bool TFormRectDitchCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)
        && isDroppedKey(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

QPointer<TFormRectDitchCalc> OpenRectDitchCalc(QWidget *parent)
{
    auto *window = new TFormRectDitchCalc(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->fillStyles();
    QPointer<TFormRectDitchCalc> guard(window);
    Seam::execDialog(window);
    return guard;
}
