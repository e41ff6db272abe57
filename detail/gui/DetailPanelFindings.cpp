// The findings of the segment chain in the panel: the cells they concern get a coloured
// background and the findings as hover text, and a strip under the grid lists them all.
// The findings of a model check join them while the table is the one checked.
#include "detail/gui/DetailPanel.h"

#include "detail/DetailFindings.h"
#include "common/Messages.h"
#include "common/gui/PlainHover.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

namespace {

const QColor kFindingBackground(0xFF, 0xC8, 0xC8);
// The strip shows this many lines; more scroll.
constexpr int kStripLines = 6;

} // namespace

void DetailPanel::buildFindingsStrip()
{
    Label_DetailFindings = new QLabel(this);
    Label_DetailFindings->setObjectName(QStringLiteral("Label_DetailFindings"));
    Label_DetailFindings->setTextFormat(Qt::PlainText);
    Label_DetailFindings->setWordWrap(true);
    Label_DetailFindings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette red = Label_DetailFindings->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    Label_DetailFindings->setPalette(red);
    Label_DetailFindings->hide();
    // Right under the grid, scrolling beyond a few lines so that the grid keeps its rows.
    Scroll_DetailFindings = new QScrollArea(this);
    Scroll_DetailFindings->setObjectName(QStringLiteral("Scroll_DetailFindings"));
    Scroll_DetailFindings->setFrameShape(QFrame::NoFrame);
    Scroll_DetailFindings->setWidgetResizable(true);
    Scroll_DetailFindings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroll_DetailFindings->setWidget(Label_DetailFindings);
    Scroll_DetailFindings->viewport()->setAutoFillBackground(false);
    Label_DetailFindings->setAutoFillBackground(false);
    Scroll_DetailFindings->hide();
    if (auto *column = qobject_cast<QBoxLayout *>(layout())) {
        const int at = column->indexOf(SG_DetailCalc);
        column->insertWidget(at >= 0 ? at + 1 : column->count(), Scroll_DetailFindings);
    }
    showFindings();
}

void DetailPanel::fitFindingsStrip()
{
    if (!Scroll_DetailFindings || Scroll_DetailFindings->isHidden())
        return;
    // As high as the text wrapped at the strip's width (the panel's: the strip spans it), up
    // to a few lines; then it scrolls.
    const int width = std::max(100, contentsRect().width());
    const int most = kStripLines * Label_DetailFindings->fontMetrics().lineSpacing();
    const int whole = Label_DetailFindings->heightForWidth(width);
    const int height =
        whole <= most
            ? whole
            : std::min(Label_DetailFindings->heightForWidth(
                           std::max(100, width - Scroll_DetailFindings->verticalScrollBar()->sizeHint().width())),
                       most);
    if (Scroll_DetailFindings->height() != height + 2 || Scroll_DetailFindings->minimumHeight() != height + 2)
        Scroll_DetailFindings->setFixedHeight(height + 2);
}

void DetailPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitFindingsStrip();
}

void DetailPanel::showFindings()
{
    if (!Label_DetailFindings)
        return; // still being built
    const QList<DetailFindings::Finding> findings =
        DetailFindings::findingsOf(m_doc->segments(), m_doc->levels(), m_doc->network());
    for (int r = 0; r < SG_DetailCalc->rowCount(); ++r) {
        for (int c = 0; c < SG_DetailCalc->columnCount(); ++c) {
            if (QTableWidgetItem *item = SG_DetailCalc->item(r, c)) {
                if (item->data(Qt::BackgroundRole).isValid())
                    item->setData(Qt::BackgroundRole, QVariant());
                if (!item->toolTip().isEmpty())
                    item->setToolTip(QString());
            }
        }
    }
    // The model check's findings mark their cells as the rules' do (grid row r is list item r - 1).
    const std::optional<ModelCheck::TableFindings> model = m_doc->modelCheck();
    QList<DetailFindings::Finding> marked = findings;
    if (model) {
        for (const ModelCheck::TableFinding &f : model->cells) {
            DetailFindings::Finding cell;
            cell.row = f.segment + 1;
            cell.column = f.column;
            cell.text = f.text;
            marked << cell;
        }
    }
    const QList<RuleChecks::CellFinding> cells = DetailFindings::cellsOf(marked);
    for (const RuleChecks::CellFinding &cell : std::as_const(cells)) {
        // Grid row r is the widget's row r - 1 (the header is the widget's own).
        if (cell.row < 1 || cell.row > SG_DetailCalc->rowCount())
            continue;
        QTableWidgetItem *item = SG_DetailCalc->item(cell.row - 1, cell.column);
        if (!item) {
            item = new QTableWidgetItem;
            SG_DetailCalc->setItem(cell.row - 1, cell.column, item);
        }
        item->setBackground(kFindingBackground);
        item->setToolTip(UserText::PlainHover(cell.toolTip));
    }
    QStringList lines = DetailFindings::lines(findings);
    // Level inputs that give no levels are said after a calculation (before it the segments
    // have no sizes yet); the grid then shows no level columns.
    if (m_doc->stamp()) {
        if (const std::optional<ChainLevels> levels = m_doc->chainLevels(); levels && !levels->ok)
            lines << Messages::errorText(QStringLiteral("标高：") + levels->message);
    }
    if (model)
        lines << model->lines;
    if (lines.isEmpty()) {
        Label_DetailFindings->clear();
        Label_DetailFindings->hide();
        Scroll_DetailFindings->hide();
        return;
    }
    Label_DetailFindings->setText(QStringLiteral("校核意见：\n") + lines.join(QLatin1Char('\n')));
    Label_DetailFindings->show();
    Scroll_DetailFindings->show();
    fitFindingsStrip();
}
