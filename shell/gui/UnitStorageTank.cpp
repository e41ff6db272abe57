/*
 * Computes the volume of a rainwater detention tank for one of five kinds chosen by radio buttons,
 * and writes the calculation book into a read-only text box. Every edit of a field and every
 * switch of kind calls calculate(). For the three formula kinds, calculate() passes to
 * calculateByFormula(), which calls StorageFormulas. For peak shaving and pollution control, it
 * reads the fields through readOptional() and calls StorageTank; peak shaving first builds the
 * design storm through m_engine, which setSource() must open. m_volume holds the last good volume
 * and is reset on every refusal, m_rows drives which rows show, and m_labels names fields in
 * balloons.
 */
#include "shell/gui/UnitStorageTank.h"

#include "calc/StorageFormulas.h"
#include "calc/StorageTank.h"
#include "common/Numbers.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"

#include <QKeyEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Five seconds, passed to every balloon that showError() raises.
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

// Qt::Window makes this a top-level window even though it has a parent, and the parent link is
// what lets ShowStorageTank find it again by object name.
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
    rb_Standard = new QRadioButton(QStringLiteral("削峰调蓄（规范公式）"), this);
    rb_Standard->setObjectName(QStringLiteral("rb_Standard"));
    rb_Combined = new QRadioButton(QStringLiteral("合流制溢流控制"), this);
    rb_Combined->setObjectName(QStringLiteral("rb_Combined"));
    rb_SourceControl = new QRadioButton(QStringLiteral("源头控制"), this);
    rb_SourceControl->setObjectName(QStringLiteral("rb_SourceControl"));
    // Checked before the toggled connections below exist, so construction triggers no calculation;
    // the first calculation comes from setSource().
    rb_PeakShaving->setChecked(true);
    auto *kindGrid = new QGridLayout;
    kindGrid->addWidget(rb_PeakShaving, 0, 0);
    kindGrid->addWidget(rb_Standard, 0, 1);
    kindGrid->addWidget(rb_Pollution, 1, 0);
    kindGrid->addWidget(rb_Combined, 1, 1);
    kindGrid->addWidget(rb_SourceControl, 1, 2);
    kinds->addLayout(kindGrid);
    kinds->addStretch(1);
    layout->addLayout(kinds);
    lbl_Source = new QLabel(this);
    lbl_Source->setObjectName(QStringLiteral("lbl_Source"));
    lbl_Source->setWordWrap(true);
    layout->addWidget(lbl_Source);

    auto *form = new QFormLayout;
    // Builds one form row and records both the label and the edit in m_rows with the same kinds,
    // so they show and hide together. The balloon name is the caption in brackets with the
    // full-width colon removed, e.g. "汇水面积F(ha)：" becomes "[汇水面积F(ha)]". The edit is created with
    // its text before textChanged is connected, so the default values start no calculation.
    auto add = [this, form](const char *name, const QString &caption, const QString &text, const QList<int> &kindsOfRow) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        auto *label = new QLabel(caption, this);
        form->addRow(label, edit);
        m_rows.append({label, kindsOfRow});
        m_labels.insert(edit, QLatin1Char('[') + QString(caption).remove(QStringLiteral("：")) + QLatin1Char(']'));
        m_rows.append({edit, kindsOfRow});
        connect(edit, &QLineEdit::textChanged, this, [this] { calculate(); });
        return edit;
    };
    EditRepeatYear = add("EditRepeatYear", QStringLiteral("重现期P(年)："), QStringLiteral("3"), {KindPeak, KindStandard});
    EditStormTime = add("EditStormTime", QStringLiteral("降雨历时t(分钟)："), QStringLiteral("30"), {KindStandard});
    EditDuration = add("EditDuration", QStringLiteral("降雨总历时T(分钟)："), QStringLiteral("120"), {KindPeak, KindStandard});
    EditStep = add("EditStep", QStringLiteral("时间步长Δt(分钟)："), QStringLiteral("5"), {KindPeak, KindStandard});
    EditPeak = add("EditPeak", QStringLiteral("雨峰位置系数r："), QStringLiteral("0.4"), {KindPeak, KindStandard});
    EditCapture = add("EditCapture", QStringLiteral("截流雨量D(mm)："), QStringLiteral("10"), {KindPollution});
    EditRainfall = add("EditRainfall", QStringLiteral("设计降雨量H(mm)："), QStringLiteral("25"), {KindSource});
    EditTi = add("EditTi", QStringLiteral("调蓄时间ti(h)："), QStringLiteral("1"), {KindCombined});
    EditN = add("EditN", QStringLiteral("调蓄后截流倍数n："), QStringLiteral("4"), {KindCombined});
    EditN0 = add("EditN0", QStringLiteral("系统原截流倍数n0："), QStringLiteral("2"), {KindCombined});
    EditDryFlow = add("EditDryFlow", QStringLiteral("旱流污水量Qdr(L/s)："), QStringLiteral("50"), {KindCombined});
    EditArea = add("EditArea", QStringLiteral("汇水面积F(ha)："), QStringLiteral("1"),
                   {KindPeak, KindPollution, KindStandard, KindSource});
    EditPsi = add("EditPsi", QStringLiteral("综合径流系数ψ："), QStringLiteral("0.9"),
                  {KindPeak, KindPollution, KindStandard, KindSource});
    EditBeta = add("EditBeta", QStringLiteral("安全系数β："), QStringLiteral("1.2"), {KindPollution, KindCombined});
    EditOutflow = add("EditOutflow", QStringLiteral("排放流量Q′(L/s)："), QStringLiteral("100"),
                      {KindPeak, KindPollution, KindStandard});
    // No default value, so emptying time is left out until the user enters η.
    EditEfficiency = add("EditEfficiency", QStringLiteral("放空效率η："), QString(), {KindPeak, KindPollution});
    EditEfficiency->setPlaceholderText(QStringLiteral("0.3～0.9，留空不计算放空时间"));
    layout->addLayout(form);

    Memo_Result = new QPlainTextEdit(this);
    Memo_Result->setObjectName(QStringLiteral("Memo_Result"));
    Memo_Result->setReadOnly(true);
    layout->addWidget(Memo_Result, 1);

    // Switching kind emits toggled twice (one button off, one on); only the button turned on
    // recalculates, so each switch gives one update of visibility and one calculation.
    for (QRadioButton *kind : {rb_PeakShaving, rb_Pollution, rb_Standard, rb_Combined, rb_SourceControl})
        connect(kind, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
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

TFormStorageTank::Kind TFormStorageTank::currentKind() const
{
    // Peak shaving is the fallback when none of the other four buttons is checked.
    if (rb_Pollution->isChecked())
        return KindPollution;
    if (rb_Standard->isChecked())
        return KindStandard;
    if (rb_Combined->isChecked())
        return KindCombined;
    if (rb_SourceControl->isChecked())
        return KindSource;
    return KindPeak;
}

void TFormStorageTank::updateVisibility()
{
    const Kind kind = currentKind();
    // A row is visible only when its kinds list contains the current kind; the enum value is
    // compared against the stored ints.
    for (const auto &[widget, kindsOfRow] : std::as_const(m_rows))
        widget->setVisible(kindsOfRow.contains(kind));
    // The storm source line only matters to the two kinds that use the city's formula.
    lbl_Source->setVisible(kind == KindPeak || kind == KindStandard);
    EditPsi->setToolTip(kind == KindSource ? QStringLiteral("源头控制用雨量径流系数ψc（可在“综合径流系数…”中按下垫面加权求得）")
                                           : QString());
}

// The label and the P and F fields are filled even when the engine fails to open. The signal
// blockers stop each setText from calculating, so at most one calculation runs, and only if the
// engine opened.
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

// Every refusal clears both the volume and the book, so volume() is none while any balloon is
// showing.
void TFormStorageTank::showError(QLineEdit *field, const QString &text)
{
    m_volume.reset();
    Memo_Result->clear();
    Seam::showBalloon(field, QString(), text, Seam::Icon::Error, balloonTimeoutMs);
}

// Each kind has a fixed list of required fields; each is parsed in list order, and the first one
// that does not parse gets the balloon. Range checks are left to StorageFormulas.
void TFormStorageTank::calculateByFormula(Kind kind)
{
    // Each visible field of the kind must be a number; the logic checks the ranges.
    QList<QLineEdit *> edits;
    if (kind == KindStandard)
        edits = {EditRepeatYear, EditStormTime, EditArea, EditPsi, EditOutflow};
    else if (kind == KindCombined)
        edits = {EditTi, EditN, EditN0, EditDryFlow, EditBeta};
    else
        edits = {EditRainfall, EditArea, EditPsi};
    QHash<QLineEdit *, double> v;
    for (QLineEdit *edit : edits) {
        double number = 0;
        if (!Numbers::parseNumber(edit->text().trimmed(), &number)) {
            showError(edit, Messages::balloonText(m_labels.value(edit)));
            return;
        }
        v.insert(edit, number);
    }
    QString book;
    if (kind == KindCombined) {
        const StorageFormulas::CombinedInput input{v[EditTi], v[EditN], v[EditN0], v[EditDryFlow], v[EditBeta]};
        // Whatever field the combined-sewer check names, its balloon is placed on the n field.
        if (const auto e = StorageFormulas::checkCombined(input)) {
            showError(EditN, QStringLiteral("出错：") + e->line());
            return;
        }
        const StorageFormulas::Result r = StorageFormulas::combinedOverflow(input);
        m_volume = r.volumeM3;
        book = r.book;
    } else if (kind == KindSource) {
        // The fourth member is left value-initialised.
        const StorageFormulas::SourceInput input{v[EditRainfall], v[EditPsi], v[EditArea], {}};
        if (const auto e = StorageFormulas::checkSource(input)) {
            showError(EditRainfall, QStringLiteral("出错：") + e->line());
            return;
        }
        const StorageFormulas::Result r = StorageFormulas::sourceControl(input);
        m_volume = r.volumeM3;
        book = r.book;
    } else {
        // The engine derives b, n and the unit rate from P and t. If no b and n come back, the
        // reason goes into the book rather than a balloon, with the volume cleared.
        const StorageFormulas::SettledFormula settled = m_engine.settle(v[EditRepeatYear], v[EditStormTime]);
        if (!settled.bn) {
            m_volume.reset();
            Memo_Result->setPlainText(QStringLiteral("出错：") + settled.why);
            return;
        }
        StorageFormulas::PeakInput input;
        input.b = settled.bn->b;
        input.n = settled.bn->n;
        input.tMin = v[EditStormTime];
        input.qLSha = settled.qLSha;
        input.areaHa = v[EditArea];
        input.psi = v[EditPsi];
        input.outflowLs = v[EditOutflow];
        input.formulaText = settled.display;
        input.statusLine = settled.statusLine;
        if (const auto e = StorageFormulas::checkPeak(input)) {
            // The check names its field by caption; the prefix chooses the edit, and any other
            // field is shown on Q′.
            showError(e->field.startsWith(QStringLiteral("降雨历时")) ? EditStormTime
                      : e->field.startsWith(QStringLiteral("汇水面积")) ? EditArea
                      : e->field.startsWith(QStringLiteral("综合径流")) ? EditPsi
                                                                       : EditOutflow,
                      QStringLiteral("出错：") + e->line());
            return;
        }
        const StorageFormulas::PeakResult r = StorageFormulas::peakShaving(input);
        m_volume = r.volumeM3;
        book = r.book;
        // The mass balance on the design storm beside it, when the storm's fields are valid.
        const DesignStorm::InputTexts texts{EditRepeatYear->text(), EditDuration->text(), EditStep->text(),
                                            EditPeak->text()};
        // readInput returns an error when the storm fields are bad, so an empty result means they
        // are valid. A storm that fails to compute simply leaves the comparison out of the book.
        DesignStorm::Input stormInput;
        if (!DesignStorm::readInput(texts, m_engine.city(), &stormInput)) {
            const DesignStorm::Outcome outcome = m_engine.compute(stormInput);
            if (outcome.ok)
                book.insert(book.lastIndexOf(QStringLiteral("V=")),
                            StorageFormulas::comparisonText(
                                StorageTank::peakShaving(outcome.storm, StorageTank::PeakInput{input.areaHa, input.psi,
                                                                                                input.outflowLs, {}})
                                    .volumeM3,
                                r.volumeM3));
        }
    }
    // Line breaks of the book are turned into "\n" before display.
    Memo_Result->setPlainText(book.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TFormStorageTank::calculate()
{
    // The balloon of an earlier refusal disappears as soon as anything changes.
    Seam::hideBalloon();
    if (const Kind kind = currentKind(); kind == KindStandard || kind == KindCombined || kind == KindSource) {
        calculateByFormula(kind);
        return;
    }
    // Maps the field named by a StorageTank check back to its edit; Field::None falls back to the
    // area field.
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
    // Only peak shaving and pollution control reach this point, so not peak means pollution
    // control.
    const bool peak = rb_PeakShaving->isChecked();
    const QList<std::pair<QLineEdit *, std::optional<double> *>> fields =
        peak ? QList<std::pair<QLineEdit *, std::optional<double> *>>{{EditArea, &area}, {EditPsi, &psi},
                                                                       {EditOutflow, &outflow}, {EditEfficiency, &efficiency}}
             : QList<std::pair<QLineEdit *, std::optional<double> *>>{{EditCapture, &capture}, {EditArea, &area},
                                                                       {EditPsi, &psi}, {EditBeta, &beta},
                                                                       {EditOutflow, &outflow}, {EditEfficiency, &efficiency}};
    for (const auto &[edit, value] : fields) {
        // η is always optional, and Q′ is optional only for pollution control. For example, an
        // empty Q′ passes for pollution control, but for peak shaving it is refused with Q′'s
        // label.
        const bool optional = edit == EditEfficiency || (!peak && edit == EditOutflow);
        if (!readOptional(edit, value) || (!optional && !value->has_value())) {
            // Turns the edit back into a StorageTank field to borrow that field's label for the
            // balloon text.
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
        // A storm field that does not read, or an input error found by the compute step, is shown
        // on its edit. Any field other than duration, step or peak position lands on P.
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
        // A compute failure that is not an input error goes into the book, not a balloon.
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
        // The required values are present here because the loop above refused any empty one; only
        // Q′ and η may be none.
        const StorageTank::PollutionInput input{*capture, *area, *psi, *beta, outflow, efficiency};
        if (const auto e = StorageTank::checkPollution(input)) {
            showError(fieldOf(e->field), e->text);
            return;
        }
        result = StorageTank::pollutionControl(input);
    }
    // Only a calculation that passed every check reaches this point and sets the volume.
    m_volume = result.volumeM3;
    QString book = result.book;
    book.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo_Result->setPlainText(book);
}

TFormStorageTank *ShowStorageTank(QWidget *owner, const StormWindowSource &source)
{
    // Only a direct child with this object name is reused. A second call therefore keeps the same
    // window and its other fields, while setSource() again overwrites P and F with the main
    // window's choice.
    auto *form = owner->findChild<TFormStorageTank *>(QStringLiteral("FormStorageTank"), Qt::FindDirectChildrenOnly);
    if (!form)
        form = new TFormStorageTank(owner);
    form->setSource(source);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
