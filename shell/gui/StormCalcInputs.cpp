// The inputs of the lower group: the mode switch with its defaults and ditch kinds, the
// material change, the keyboard filter of the number fields and the main calculation
// MyCalcFuncMain with the display of its outcome.
#include "detail/CalcBook.h"

#include "calc/CalcModes.h"

#include "common/gui/NumberKeyEvents.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/StormError.h"
#include "common/TextChange.h"
#include "shell/gui/FormulaPanel.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"
#include "shell/gui/UnitStormCalc.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace {

constexpr int balloonTimeoutMs = 5000;

// The panel's caption while an input is wrong (the balloon names the field).
QString noFormulaForInput()
{
    return QStringLiteral("输入数值有误，没有公式");
}

// An empty default keeps the field's text.
void setIf(QLineEdit *edit, const QString &text)
{
    if (!text.isEmpty())
        edit->setText(text);
}

} // namespace

int TFormStormCalc::currentMode() const
{
    const QRadioButton *buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    for (const QRadioButton *b : buttons) {
        if (b->isChecked())
            return b->property("tag").toInt();
    }
    return 0;
}

QStringList TFormStormCalc::materialItems() const
{
    QStringList items;
    for (int i = 0; i < cbb_Pipe->count(); ++i)
        items << cbb_Pipe->itemText(i);
    return items;
}

void TFormStormCalc::setMaterialItems(const QStringList &items)
{
    if (items == materialItems())
        return;
    const QSignalBlocker block(cbb_Pipe);
    const int index = cbb_Pipe->currentIndex();
    cbb_Pipe->clear();
    cbb_Pipe->addItems(items);
    cbb_Pipe->setCurrentIndex(index < cbb_Pipe->count() ? index : -1);
}

void TFormStormCalc::writeModeDefaults(int mode)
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

void TFormStormCalc::RadioButton1Click(int tag)
{
    if (tag < 1 || tag > 4)
        return;
    layoutRows(tag);
    writeModeDefaults(tag);
    cbb_PipeChange();
    MyCalcFuncMain();
}

void TFormStormCalc::cbb_PipeChange()
{
    const int mode = currentMode();
    if (mode == 3 || mode == 4)
        layoutRows(mode);
    MyCalcFuncMain();
}

bool TFormStormCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && m_inputEdits.contains(edit)) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (isDroppedKey(event))
                return true;
            break;
        case QEvent::KeyRelease:
            // Every keystroke recalculates with the text as it then stands.
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                MyCalcFuncMain();
            break;
        case QEvent::MouseButtonPress:
            Seam::hideBalloon();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == LabelGoShare && event->type() == QEvent::MouseButtonRelease) {
        // The link does what the add button does.
        if (buttonAdd->isEnabled())
            buttonAdd->click();
        return false;
    }
    if (watched == chk_ShowMainFOnly && event->type() == QEvent::KeyPress) {
        // Any key on the box takes effect at once, like a click.
        chk_ShowMainFOnlyClick();
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

CalcRequest TFormStormCalc::readRequest() const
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
    r.province = cbb_Province->currentIndex() >= 0 ? cbb_Province->itemText(cbb_Province->currentIndex()) : QString();
    r.city = cbb_City->currentIndex() >= 0 ? cbb_City->itemText(cbb_City->currentIndex()) : QString();
    if (cbb_Province->currentIndex() < 0 || cbb_City->currentIndex() < 0) {
        // A search is under way in a box: the calculation keeps to the loaded city.
        r.province = m_shownProvince;
        r.city = m_shownCity;
    }
    r.showMainOnly = chk_ShowMainFOnly->isChecked();
    return r;
}

QWidget *TFormStormCalc::fieldWidget(CalcField field) const
{
    switch (field) {
    case CalcField::RepeatYear:
        return EditRepeatYear->isHidden() ? static_cast<QWidget *>(ComboBoxRepeatYear) : EditRepeatYear;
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

void TFormStormCalc::MyCalcFuncMain()
{
    Seam::hideBalloon();
    Memo_Result->clear();
    // The direct lookup and "没有对应的公式" hide the fraction; every calculation starts
    // from the labels again.
    PanelFormula->setPartsVisible(true);
    PanelFormula->setCaption(QString());
    if (CalcSuspended) {
        Panel_CalcDetail->updateStaleState();
        return;
    }

    CalcRequest request = readRequest();
    // In the detailed mode the panel shows the formula of the P and t1 on screen.
    request.formulaOfInputs = request.mode == 4;
    CalcOutcome outcome;
    try {
        outcome = CalcBook::calculate(m_engine, request, true);
    } catch (const StormError &e) {
        outcome.status = CalcOutcome::Status::Error;
        outcome.message = Messages::errorText(e);
    } catch (const std::exception &e) {
        outcome.status = CalcOutcome::Status::Error;
        outcome.message = Messages::errorText(QString::fromUtf8(e.what()));
    }
    applyOutcome(request, outcome);
    if (onCalculated)
        onCalculated(request, outcome);
    // The segment table's results may no longer belong to the inputs on screen.
    Panel_CalcDetail->updateStaleState();
}

QString TFormStormCalc::chosenFormulaEntry() const
{
    const int index = ComboBoxFormulaInCity->currentIndex();
    if (!ComboBoxFormulaInCity->isEnabled() || index < 0)
        return {};
    return QString::number(index) + QLatin1Char(' ') + ComboBoxFormulaInCity->itemText(index);
}

void TFormStormCalc::applyOutcome(const CalcRequest &request, const CalcOutcome &outcome)
{
    if (outcome.captionsValid)
        PanelFormula->setCaptions(outcome.captions);
    if (!outcome.panelPartsVisible) {
        PanelFormula->setPartsVisible(false);
        PanelFormula->setCaption(outcome.panelCaption);
    } else if (!outcome.captionsValid) {
        // This calculation chose no formula (an input to correct, a refused return period,
        // no formula for this P and t): the labels still hold the formula of an earlier
        // calculation, perhaps of another city, and are not shown.
        PanelFormula->setPartsVisible(false);
        PanelFormula->setCaption(outcome.status == CalcOutcome::Status::InputError ? noFormulaForInput()
                                                                                  : QString());
    }
    // The automatic choice renames and selects the list's last entry.
    refreshFormulaEntries();

    switch (outcome.status) {
    case CalcOutcome::Status::InputError:
        if (QWidget *field = fieldWidget(outcome.field)) {
            field->setFocus();
            Seam::showBalloon(field, QString(), outcome.balloon, Seam::Icon::Error, balloonTimeoutMs);
        }
        break;
    case CalcOutcome::Status::Refused:
        Seam::error(this, outcome.message);
        break;
    case CalcOutcome::Status::Error:
        if (outcome.showBook)
            showBook(outcome.book);
        Seam::error(this, outcome.message);
        break;
    case CalcOutcome::Status::Ok:
        if (outcome.showBook) {
            // The design-rule checks follow the designed book, without blocking.
            showBook(outcome.book + outcome.checks);
        }
        break;
    case CalcOutcome::Status::Stopped:
        if (outcome.showBook)
            showBook(outcome.book);
        break;
    }
}

void TFormStormCalc::showBook(const QString &book)
{
    // Only the part of the book that changed is replaced: the lines before and after it
    // keep their layout, which is most of the cost of showing a book on every key release.
    // The document holds its lines apart with paragraph separators (toRawText), and
    // inserting one starts a new line as "\n" does.
    QString wanted = book;
    wanted.replace(QStringLiteral("\r\n"), QChar(QChar::ParagraphSeparator));
    wanted.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    QTextDocument *document = Memo_Result->document();
    const TextChange::Replacement change = TextChange::between(document->toRawText(), wanted);
    if (!change.none()) {
        QTextCursor cursor(document);
        cursor.setPosition(int(change.start));
        cursor.setPosition(int(change.start + change.length), QTextCursor::KeepAnchor);
        cursor.insertText(change.text);
    }
    if (menu_ScrollCalcBookToBotoom->isChecked()) {
        // Selecting the whole book brings its end into view.
        QTextCursor cursor = Memo_Result->textCursor();
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        Memo_Result->setTextCursor(cursor);
        Memo_Result->ensureCursorVisible();
    }
}
