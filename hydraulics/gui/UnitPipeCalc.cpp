#include "hydraulics/gui/UnitPipeCalc.h"

#include "common/gui/NumberKeyEvents.h"

#include "calc/StormEngine.h"
#include "hydraulics/PipeCatalogue.h"
#include "hydraulics/ToolCalc.h"
#include "hydraulics/gui/ToolLayout.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"

#include <QCheckBox>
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

// Clears the busy flag however the calculation ends.
struct BusyGuard {
    bool &flag;
    explicit BusyGuard(bool &f) : flag(f) { flag = true; }
    ~BusyGuard() { flag = false; }
};

} // namespace

TFormPipeCalc::TFormPipeCalc(StormEngine &engine, QWidget *parent)
    : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("FormPipeCalc"));
    setWindowTitle(QStringLiteral(u"雨水管优化计算"));
    IsCalcing = false;
    buildControls();
    rb_ByPoDuClick();
}

void TFormPipeCalc::buildControls()
{
    auto caption = [this](const char *name, const QString &text) { return ToolCaption(this, name, text); };
    auto edit = [this](const char *name, const QString &text) { return ToolEdit(this, name, text, this); };
    auto list = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setEditable(false);
        return box;
    };

    btn_Pipe = caption("btn_Pipe", QStringLiteral(u"管道材质："));
    cbb_Pipe = list("cbb_Pipe");
    cbb_Pipe->setMinimumContentsLength(14);
    btn_Flow = caption("btn_Flow", QStringLiteral(u"雨水流量："));
    edt_Flow = edit("edt_Flow", QStringLiteral("10"));
    cbb_Flow = list("cbb_Flow");
    cbb_Flow->addItems(ToolCalc::FlowUnits());
    cbb_Flow->setCurrentIndex(0);
    chk_CalcByInner = new QCheckBox(QStringLiteral(u"按内径计算"), this);
    chk_CalcByInner->setObjectName(QStringLiteral("chk_CalcByInner"));
    chk_CalcByInner->setChecked(true);
    rb_ByPoDu = new QRadioButton(QStringLiteral(u"已知管道坡度"), this);
    rb_ByPoDu->setObjectName(QStringLiteral("rb_ByPoDu"));
    rb_ByPoDu->setChecked(true);
    btn_PoDu = caption("btn_PoDu", QStringLiteral(u"管道坡度："));
    edt_PoDu = edit("edt_PoDu", QStringLiteral("10"));
    Label2 = new QLabel(QStringLiteral(u"‰"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    rb_ByDiameter = new QRadioButton(QStringLiteral(u"已知雨水管径"), this);
    rb_ByDiameter->setObjectName(QStringLiteral("rb_ByDiameter"));
    btn_Diameter = caption("btn_Diameter", QStringLiteral(u"雨水管径："));
    cbb_Diameter = list("cbb_Diameter");
    lbl_RealFlow = ToolResultLabel(this, "lbl_RealFlow");
    btn_Calc = ToolButton(this, "btn_Calc", QStringLiteral(u"计  算"));
    Button1 = ToolButton(this, "Button1", QStringLiteral(u"退  出"));

    auto *grid = ToolGrid();
    grid->addWidget(btn_Pipe, 0, 0);
    grid->addWidget(cbb_Pipe, 0, 1, 1, 2);
    grid->addWidget(btn_Flow, 1, 0);
    grid->addWidget(edt_Flow, 1, 1);
    grid->addWidget(cbb_Flow, 1, 2);
    grid->addWidget(chk_CalcByInner, 2, 1, 1, 2);
    grid->addWidget(rb_ByPoDu, 3, 0, 1, 3);
    grid->addWidget(btn_PoDu, 4, 0);
    grid->addWidget(edt_PoDu, 4, 1);
    grid->addWidget(Label2, 4, 2);
    grid->addWidget(rb_ByDiameter, 5, 0, 1, 3);
    grid->addWidget(btn_Diameter, 6, 0);
    grid->addWidget(cbb_Diameter, 6, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    LayoutToolColumn(this, grid, lbl_RealFlow, btn_Calc, Button1);

    connect(cbb_Pipe, &QComboBox::currentIndexChanged, this, [this] { cbb_PipeChange(); });
    connect(rb_ByPoDu, &QRadioButton::toggled, this, [this] { rb_ByPoDuClick(); });
    connect(btn_Calc, &QPushButton::clicked, this, [this] { btn_CalcClick(); });
}

void TFormPipeCalc::takeOver(const QStringList &materials, int selectedIndex, const QString &slopeText, double flowLs)
{
    int selected = -1;
    const QStringList list = ToolCalc::ToolMaterialList(materials, selectedIndex, &selected);
    {
        // The list is refilled quietly; the change handler runs once at the end.
        const QSignalBlocker quiet(cbb_Pipe);
        cbb_Pipe->clear();
        cbb_Pipe->addItems(list);
        cbb_Pipe->setCurrentIndex(selected);
    }
    edt_PoDu->setText(slopeText);
    cbb_Flow->setCurrentIndex(0);
    edt_Flow->setText(ToolCalc::OpeningFlowText(flowLs));
    rb_ByPoDuClick();
    cbb_PipeChange();
}

void TFormPipeCalc::cbb_PipeChange()
{
    cbb_Diameter->clear();
    if (cbb_Pipe->currentIndex() >= 0) {
        try {
            const PipeMaterial material =
                LoadPipeMaterial(m_engine.db(), m_engine.userPipesFile(), cbb_Pipe->currentText());
            cbb_Diameter->addItems(ToolCalc::DiameterEntries(material));
        } catch (const StormError &e) {
            Seam::error(this, Messages::errorText(e));
        }
    }
    cbb_Diameter->setCurrentIndex(-1);
    PipeToolCalc();
}

void TFormPipeCalc::rb_ByPoDuClick()
{
    const bool bySlope = rb_ByPoDu->isChecked();
    btn_PoDu->setEnabled(bySlope);
    edt_PoDu->setEnabled(bySlope);
    btn_Diameter->setEnabled(!bySlope);
    cbb_Diameter->setEnabled(!bySlope);
}

void TFormPipeCalc::btn_CalcClick()
{
    PipeToolCalc();
}

void TFormPipeCalc::PipeToolCalc()
{
    if (IsCalcing)
        return;
    const BusyGuard busy(IsCalcing);
    Seam::hideBalloon();

    ToolCalc::PipeToolInput input;
    input.material = cbb_Pipe->currentIndex() >= 0 ? cbb_Pipe->currentText() : QString();
    input.flowText = edt_Flow->text();
    input.flowUnit = cbb_Flow->currentIndex();
    input.byInner = chk_CalcByInner->isChecked();
    input.bySlope = rb_ByPoDu->isChecked();
    input.slopeText = edt_PoDu->text();
    input.diameterText = cbb_Diameter->currentIndex() >= 0 ? cbb_Diameter->currentText() : QString();

    ToolCalc::PipeToolOutcome outcome;
    try {
        outcome = ToolCalc::PipeToolCalc(input, CatalogueMaterialSource(m_engine.db(), m_engine.userPipesFile()));
    } catch (const StormError &e) {
        lbl_RealFlow->clear();
        Seam::error(this, Messages::errorText(e));
        return;
    }

    // The result line shows only what the current inputs give: a failed calculation clears it.
    if (outcome.status != ToolCalc::PipeToolOutcome::Status::Ok)
        lbl_RealFlow->clear();
    switch (outcome.status) {
    case ToolCalc::PipeToolOutcome::Status::InputError: {
        // Before the window shows (its first calculation) a bad value stops silently.
        if (!isVisible())
            return;
        QLineEdit *field = outcome.field == ToolCalc::PipeField::Slope ? edt_PoDu : edt_Flow;
        field->setFocus();
        Seam::showBalloon(field, QString(), outcome.balloon, Seam::Icon::Error, balloonTimeoutMs);
        return;
    }
    case ToolCalc::PipeToolOutcome::Status::SearchFailed:
        Seam::message(this, Seam::Icon::Error, QStringLiteral(u"出错"), outcome.message);
        return;
    case ToolCalc::PipeToolOutcome::Status::Ok:
        break;
    }
    if (input.bySlope)
        cbb_Diameter->setCurrentIndex(cbb_Diameter->findText(outcome.diameterText, Qt::MatchExactly));
    else
        edt_PoDu->setText(outcome.slopeText);
    lbl_RealFlow->setText(outcome.resultLine);
}

bool TFormPipeCalc::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == edt_Flow || watched == edt_PoDu) && event->type() == QEvent::KeyPress
        && isDroppedKey(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

QPointer<TFormPipeCalc> OpenPipeCalc(QWidget *parent, StormEngine &engine, const QStringList &materials,
                                     int selectedIndex, const QString &slopeText, double flowLs)
{
    auto *window = new TFormPipeCalc(engine, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->takeOver(materials, selectedIndex, slopeText, flowLs);
    QPointer<TFormPipeCalc> guard(window);
    Seam::execDialog(window);
    return guard;
}
