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
    lbl_StaleNote = new QLabel(DetailStaleTexts::note(), this);
    lbl_StaleNote->setObjectName(QStringLiteral("lbl_StaleNote"));
    QPalette red = lbl_StaleNote->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    lbl_StaleNote->setPalette(red);
    lbl_StaleNote->hide();
    // A line of its own right under the grid, wrapped where the window is narrow: beside the
    // totals it would widen the window and squeeze their numbers.
    lbl_StaleNote->setWordWrap(true);
    if (auto *column = qobject_cast<QBoxLayout *>(layout())) {
        const int at = column->indexOf(SG_DetailCalc);
        column->insertWidget(at >= 0 ? at + 1 : column->count(), lbl_StaleNote);
    }
}

DetailCalcBasis DetailPanel::currentBasis() const
{
    return BasisOfInputs(mainInputs(), m_host.formulaChoice ? m_host.formulaChoice() : QString());
}

DetailResults DetailPanel::resultsState() const
{
    return m_doc->resultsState();
}

void DetailPanel::updateStaleState()
{
    if (!lbl_StaleNote)
        return;
    const bool stale = m_doc->updateStale() == DetailResults::Stale;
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
    const std::optional<DetailCalcStamp> &stamp = m_doc->stamp();
    m_recalculation = stamp ? stamp->recalculation : m_recalculation;
    CalcDetail();
    // A chain that stopped has said why; nothing goes out.
    return resultsState() == DetailResults::Current;
}

DetailBookHeading DetailPanel::bookHeading() const
{
    if (m_doc->stamp() && resultsState() == DetailResults::Current)
        return m_doc->stamp()->heading;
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
    if (m_doc->segments().isEmpty() || m_doc->isClean())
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
