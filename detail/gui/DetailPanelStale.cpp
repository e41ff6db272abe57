// Stale results of the detail panel and the question on closing: the stamp a calculation
// leaves, the grey columns and the note while the results do not belong to the inputs on
// screen, the recalculation before an output, and 保存 / 不保存 / 取消 when the main
// window closes with a changed table.
#include "detail/gui/DetailPanel.h"

#include "common/gui/Seam.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <QUndoStack>

void DetailPanel::buildStaleNote()
{
    lbl_StaleNote = new QLabel(DetailStaleTexts::note(), Panel_CalcDetailBottom);
    lbl_StaleNote->setObjectName(QStringLiteral("lbl_StaleNote"));
    QPalette red = lbl_StaleNote->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    lbl_StaleNote->setPalette(red);
    lbl_StaleNote->hide();
    if (auto *bar = qobject_cast<QBoxLayout *>(Panel_CalcDetailBottom->layout()))
        bar->addWidget(lbl_StaleNote);
}

DetailCalcBasis DetailPanel::currentBasis() const
{
    return BasisOfInputs(mainInputs(), m_host.formulaChoice ? m_host.formulaChoice() : QString());
}

void DetailPanel::stampCalculation(const DetailCalcOutcome &outcome)
{
    if (outcome.status == DetailCalcOutcome::Status::Empty)
        return;
    if (outcome.status != DetailCalcOutcome::Status::Done) {
        // A chain stopped part-way leaves rows of this and of an earlier calculation.
        m_stamp.reset();
        return;
    }
    const CalcRequest inputs = mainInputs();
    DetailCalcStamp stamp;
    stamp.basis = currentBasis();
    stamp.segments = m_list;
    stamp.recalculation = m_host.engine.allData().A_是复算;
    stamp.heading.province = inputs.province;
    stamp.heading.city = inputs.city;
    stamp.heading.material = inputs.material;
    // The return period of the last segment evaluated and the formula it used.
    stamp.heading.returnPeriod = m_host.engine.allData().A_重现期;
    if (const TFormulaObject *formula = m_host.engine.currentFormula())
        stamp.heading.formulaDisplay = formula->A_显示公式;
    stamp.heading.segmentFormulas = outcome.formulas;
    m_stamp = stamp;
}

DetailResults DetailPanel::resultsState() const
{
    // Without results the main window's inputs are not even read (nor are they all there
    // while the window is being built).
    if (!HasComputedResults(m_list))
        return DetailResults::None;
    return ResultsState(m_stamp, currentBasis(), m_list);
}

void DetailPanel::updateStaleState()
{
    if (!lbl_StaleNote)
        return;
    const bool stale = resultsState() == DetailResults::Stale;
    lbl_StaleNote->setVisible(stale);
    const QBrush grey = palette().brush(QPalette::Disabled, QPalette::Text);
    for (int r = 0; r < SG_DetailCalc->rowCount(); ++r) {
        for (int c = 0; c < SG_DetailCalc->columnCount(); ++c) {
            if (!IsComputedColumn(c))
                continue;
            if (QTableWidgetItem *item = SG_DetailCalc->item(r, c)) {
                if (stale)
                    item->setForeground(grey);
                else if (item->data(Qt::ForegroundRole).isValid())
                    item->setData(Qt::ForegroundRole, QVariant());
            }
        }
    }
}

bool DetailPanel::ensureCurrentResults()
{
    if (resultsState() != DetailResults::Stale)
        return true;
    const QMessageBox::StandardButton answer =
        Seam::message(window(), Seam::Icon::Question, QStringLiteral("询问"), DetailStaleTexts::question(),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return false;
    // The same kind of calculation as the last one: a recalculation keeps the diameters.
    m_host.engine.allData().A_是复算 = m_stamp ? m_stamp->recalculation : m_host.engine.allData().A_是复算;
    CalcDetail();
    // A chain that stopped has said why; nothing goes out.
    return resultsState() == DetailResults::Current;
}

DetailBookHeading DetailPanel::bookHeading() const
{
    if (m_stamp && resultsState() == DetailResults::Current)
        return m_stamp->heading;
    const CalcRequest r = mainInputs();
    DetailBookHeading heading;
    heading.province = r.province;
    heading.city = r.city;
    heading.material = r.material;
    heading.returnPeriod = m_host.engine.allData().A_重现期;
    if (const TFormulaObject *formula = m_host.engine.currentFormula())
        heading.formulaDisplay = formula->A_显示公式;
    return heading;
}

bool DetailPanel::CanClose()
{
    if (m_list.isEmpty() || m_undo->isClean())
        return true;
    const QMessageBox::StandardButton answer =
        Seam::message(window(), Seam::Icon::Question, QStringLiteral("询问"), DetailStaleTexts::closeQuestion(),
                      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    switch (answer) {
    case QMessageBox::Save:
        return SaveDetailData();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}
