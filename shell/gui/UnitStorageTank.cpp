#include "shell/gui/UnitStorageTank.h"

#include "calc/StorageTank.h"
#include "common/Numbers.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"
#include "shell/gui/UnitStormCalc.h"

#include <QKeyEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int balloonTimeoutMs = 5000;

// A number field: empty gives none (optional fields), anything else must be a number.
bool readOptional(const QLineEdit *edit, std::optional<double> *value)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        value->reset();
        return true;
    }
    double v = 0;
    if (!Numbers::parseNumber(text, &v))
        return false;
    *value = v;
    return true;
}

} // namespace

TFormStorageTank::TFormStorageTank(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormStorageTank"));
    setWindowTitle(QStringLiteral("雨水调蓄池"));
    resize(560, 640);
    auto *layout = new QVBoxLayout(this);
    auto *kinds = new QHBoxLayout;
    rb_PeakShaving = new QRadioButton(QStringLiteral("削峰调蓄（设计暴雨）"), this);
    rb_PeakShaving->setObjectName(QStringLiteral("rb_PeakShaving"));
    rb_Pollution = new QRadioButton(QStringLiteral("径流污染控制"), this);
    rb_Pollution->setObjectName(QStringLiteral("rb_Pollution"));
    rb_PeakShaving->setChecked(true);
    kinds->addWidget(rb_PeakShaving);
    kinds->addWidget(rb_Pollution);
    kinds->addStretch(1);
    layout->addLayout(kinds);
    lbl_Source = new QLabel(this);
    lbl_Source->setObjectName(QStringLiteral("lbl_Source"));
    lbl_Source->setWordWrap(true);
    layout->addWidget(lbl_Source);

    auto *form = new QFormLayout;
    auto add = [this, form](const char *name, const QString &caption, const QString &text, QList<QWidget *> *rows) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        auto *label = new QLabel(caption, this);
        form->addRow(label, edit);
        if (rows)
            *rows << label << edit;
        connect(edit, &QLineEdit::textChanged, this, [this] { calculate(); });
        return edit;
    };
    EditRepeatYear = add("EditRepeatYear", QStringLiteral("重现期P(年)："), QStringLiteral("3"), &m_peakRows);
    EditDuration = add("EditDuration", QStringLiteral("降雨总历时T(分钟)："), QStringLiteral("120"), &m_peakRows);
    EditStep = add("EditStep", QStringLiteral("时间步长Δt(分钟)："), QStringLiteral("5"), &m_peakRows);
    EditPeak = add("EditPeak", QStringLiteral("雨峰位置系数r："), QStringLiteral("0.4"), &m_peakRows);
    EditCapture = add("EditCapture", QStringLiteral("截流雨量D(mm)："), QStringLiteral("10"), &m_pollutionRows);
    EditArea = add("EditArea", QStringLiteral("汇水面积F(ha)："), QStringLiteral("1"), nullptr);
    EditPsi = add("EditPsi", QStringLiteral("综合径流系数ψ："), QStringLiteral("0.9"), nullptr);
    EditBeta = add("EditBeta", QStringLiteral("安全系数β："), QStringLiteral("1.2"), &m_pollutionRows);
    EditOutflow = add("EditOutflow", QStringLiteral("排放流量Q′(L/s)："), QStringLiteral("100"), nullptr);
    EditEfficiency = add("EditEfficiency", QStringLiteral("放空效率η："), QString(), nullptr);
    EditEfficiency->setPlaceholderText(QStringLiteral("0.3～0.9，留空不计算放空时间"));
    layout->addLayout(form);

    Memo_Result = new QPlainTextEdit(this);
    Memo_Result->setObjectName(QStringLiteral("Memo_Result"));
    Memo_Result->setReadOnly(true);
    layout->addWidget(Memo_Result, 1);

    connect(rb_PeakShaving, &QRadioButton::toggled, this, [this] {
        updateVisibility();
        calculate();
    });
    updateVisibility();
}

TFormStorageTank::~TFormStorageTank() = default;

void TFormStorageTank::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormStorageTank::updateVisibility()
{
    const bool peak = rb_PeakShaving->isChecked();
    for (QWidget *w : std::as_const(m_peakRows))
        w->setVisible(peak);
    for (QWidget *w : std::as_const(m_pollutionRows))
        w->setVisible(!peak);
    lbl_Source->setVisible(peak);
}

bool TFormStorageTank::setSource(const StormWindowSource &source)
{
    QString message;
    const bool opened = m_engine.open(source, &message);
    lbl_Source->setText(QStringLiteral("设计暴雨：%1-%2，芝加哥雨型").arg(source.query.province, source.query.city));
    for (QLineEdit *edit : {EditRepeatYear, EditArea}) {
        const QSignalBlocker block(edit);
        edit->setText(edit == EditArea ? Numbers::formatG(source.areaHa) : source.repeatYear);
    }
    if (!opened) {
        Seam::error(this, message);
        return false;
    }
    calculate();
    return true;
}

void TFormStorageTank::showError(QLineEdit *field, const QString &text)
{
    m_volume.reset();
    Memo_Result->clear();
    Seam::showBalloon(field, QString(), text, Seam::Icon::Error, balloonTimeoutMs);
}

void TFormStorageTank::calculate()
{
    Seam::hideBalloon();
    auto fieldOf = [this](StorageTank::Field f) -> QLineEdit * {
        switch (f) {
        case StorageTank::Field::Area: return EditArea;
        case StorageTank::Field::Psi: return EditPsi;
        case StorageTank::Field::Outflow: return EditOutflow;
        case StorageTank::Field::Capture: return EditCapture;
        case StorageTank::Field::Beta: return EditBeta;
        case StorageTank::Field::Efficiency: return EditEfficiency;
        case StorageTank::Field::None: break;
        }
        return EditArea;
    };
    // Every field of the kind, in the order of the window; an unreadable text is refused.
    std::optional<double> area, psi, outflow, efficiency, capture, beta;
    const bool peak = rb_PeakShaving->isChecked();
    const QList<std::pair<QLineEdit *, std::optional<double> *>> fields =
        peak ? QList<std::pair<QLineEdit *, std::optional<double> *>>{{EditArea, &area}, {EditPsi, &psi},
                                                                       {EditOutflow, &outflow}, {EditEfficiency, &efficiency}}
             : QList<std::pair<QLineEdit *, std::optional<double> *>>{{EditCapture, &capture}, {EditArea, &area},
                                                                       {EditPsi, &psi}, {EditBeta, &beta},
                                                                       {EditOutflow, &outflow}, {EditEfficiency, &efficiency}};
    for (const auto &[edit, value] : fields) {
        const bool optional = edit == EditEfficiency || (!peak && edit == EditOutflow);
        if (!readOptional(edit, value) || (!optional && !value->has_value())) {
            const StorageTank::Field f = edit == EditArea       ? StorageTank::Field::Area
                                         : edit == EditPsi      ? StorageTank::Field::Psi
                                         : edit == EditOutflow  ? StorageTank::Field::Outflow
                                         : edit == EditCapture  ? StorageTank::Field::Capture
                                         : edit == EditBeta     ? StorageTank::Field::Beta
                                                                : StorageTank::Field::Efficiency;
            showError(edit, Messages::balloonText(StorageTank::labelOf(f)));
            return;
        }
    }

    StorageTank::Result result;
    if (peak) {
        const StorageTank::PeakInput input{*area, *psi, *outflow, efficiency};
        if (const auto e = StorageTank::checkPeak(input)) {
            showError(fieldOf(e->field), e->text);
            return;
        }
        const DesignStorm::InputTexts texts{EditRepeatYear->text(), EditDuration->text(), EditStep->text(),
                                            EditPeak->text()};
        DesignStorm::Input stormInput;
        std::optional<DesignStorm::InputError> error = DesignStorm::readInput(texts, m_engine.city(), &stormInput);
        DesignStorm::Outcome outcome;
        if (!error) {
            outcome = m_engine.compute(stormInput);
            error = outcome.inputError;
        }
        if (error) {
            QLineEdit *field = error->field == DesignStorm::Field::Duration ? EditDuration
                               : error->field == DesignStorm::Field::Step   ? EditStep
                               : error->field == DesignStorm::Field::Peak   ? EditPeak
                                                                            : EditRepeatYear;
            showError(field, error->text);
            return;
        }
        if (!outcome.ok) {
            m_volume.reset();
            Memo_Result->setPlainText(outcome.message);
            return;
        }
        result = StorageTank::peakShaving(outcome.storm, input);
    } else {
        // The emptying time needs Q′ and η together: with only one of them given (the window
        // opens with Q′ filled and η empty) V is computed and the emptying time left out.
        const bool emptying = outflow.has_value() && efficiency.has_value();
        if (!emptying) {
            outflow.reset();
            efficiency.reset();
        }
        const StorageTank::PollutionInput input{*capture, *area, *psi, *beta, outflow, efficiency};
        if (const auto e = StorageTank::checkPollution(input)) {
            showError(fieldOf(e->field), e->text);
            return;
        }
        result = StorageTank::pollutionControl(input);
    }
    m_volume = result.volumeM3;
    QString book = result.book;
    book.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo_Result->setPlainText(book);
}

TFormStorageTank *ShowStorageTank(TFormStormCalc &window)
{
    auto *form = window.findChild<TFormStorageTank *>(QStringLiteral("FormStorageTank"), Qt::FindDirectChildrenOnly);
    if (!form)
        form = new TFormStorageTank(&window);
    form->setSource(StormWindowSourceOf(window));
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
