// The main calculation MyCalcFuncMain with the display of its outcome: the formula panel,
// the balloon at a wrong field, the messages and the book.
#include "detail/CalcBook.h"

#include "common/StormError.h"
#include "common/TextChange.h"
#include "shell/gui/FormulaPanel.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"
#include "shell/gui/UnitStormCalc.h"
#include "shell/gui/CityChooser.h"
#include "shell/gui/InputsPanel.h"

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

} // namespace

bool TFormStormCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LabelGoShare && event->type() == QEvent::MouseButtonRelease) {
        // The link does what the add button does.
        if (buttonAdd->isEnabled())
            buttonAdd->click();
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

int TFormStormCalc::currentMode() const
{
    return m_inputs->currentMode();
}

CalcRequest TFormStormCalc::readRequest() const
{
    CalcRequest r = m_inputs->readRequest();
    m_city->fillRequest(r);
    return r;
}

QWidget *TFormStormCalc::fieldWidget(CalcField field) const
{
    return m_inputs->fieldWidget(field);
}

QString TFormStormCalc::bookText() const
{
    return Memo_Result->toPlainText();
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
    return m_city->chosenFormulaEntry();
}

void TFormStormCalc::applyOutcome(const CalcRequest &, const CalcOutcome &outcome)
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
    m_city->refreshFormulaEntries();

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
