/*
 * Lays out a typeset formula inside a sunken frame by hand, without a layout manager. relayout
 * places the side labels by their text widths and gives the middle panel the rest. It splits that
 * panel into numerator, bar and a denominator row, whose first label is sized by
 * FormulaText::bottom1Width so the exponent label starts where the denominator text ends.
 * setCaptions and resizeEvent both call relayout, since every geometry follows the texts and the
 * panel's size. While the fraction is hidden, paintEvent draws the panel's own caption, and right
 * clicks on the five labels are passed on as popupRequested.
 */
#include "shell/gui/FormulaPanel.h"

#include "common/gui/UiFonts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>

namespace {

// Height in pixels of the sunken bar between numerator and denominator; sizeHint counts it too.
constexpr int bevelHeight = 2;
// Pixels kept between the contents edge and each side label, and added again to each side label's
// width.
constexpr int sideGap = 4;

// Plain text keeps captions from being read as rich text. Zero margin and indent make the label
// draw its text from its own edge, so the widths from textWidth match what is shown.
QLabel *makeLabel(QWidget *parent, const char *name, int pixelSize, Qt::Alignment align)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(UiFonts::font(pixelSize));
    label->setAlignment(align);
    label->setMargin(0);
    label->setIndent(0);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Width of the label's current text in that label's own font, which is smaller for the exponent
// label than for the others.
int textWidth(const QLabel *label)
{
    return QFontMetrics(label->font()).horizontalAdvance(label->text());
}

} // namespace

FormulaPanel::FormulaPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelFormula"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFont(UiFonts::font(14));

    LabelFormulaLeft = makeLabel(this, "LabelFormulaLeft", 14, Qt::AlignLeft | Qt::AlignVCenter);
    LabelFormulaRight = makeLabel(this, "LabelFormulaRight", 14, Qt::AlignRight | Qt::AlignVCenter);
    PanelMid = new QWidget(this);
    PanelMid->setObjectName(QStringLiteral("PanelMid"));
    LabelFormulaTop = makeLabel(PanelMid, "LabelFormulaTop", 14, Qt::AlignHCenter | Qt::AlignBottom);
    Bevel1 = new QFrame(PanelMid);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    PanelBottom = new QWidget(PanelMid);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    LabelFormulaBottom1 = makeLabel(PanelBottom, "LabelFormulaBottom1", 14, Qt::AlignRight | Qt::AlignTop);
    // The exponent: a smaller font at the top, so it reads as a superscript.
    LabelFormulaBottom2 = makeLabel(PanelBottom, "LabelFormulaBottom2", 11, Qt::AlignLeft | Qt::AlignTop);

    // The default policy lets each label receive the ContextMenu event that eventFilter turns into
    // popupRequested.
    for (QLabel *label : {LabelFormulaLeft, LabelFormulaTop, LabelFormulaBottom1, LabelFormulaBottom2, LabelFormulaRight}) {
        label->setContextMenuPolicy(Qt::DefaultContextMenu);
        label->installEventFilter(this);
    }

    // The captions the form shows before the first calculation.
    setCaptions({QStringLiteral("q="), QStringLiteral("2011(1+0.811lgP)"), QStringLiteral("(t+8)"),
                 QStringLiteral("0.711"), QStringLiteral("(L/s.ha)")});
}

// Every caption change calls relayout, because the side widths and the denominator split follow
// the texts.
void FormulaPanel::setCaptions(const FormulaText::Captions &captions)
{
    LabelFormulaLeft->setText(captions.quantity);
    LabelFormulaTop->setText(captions.numerator);
    LabelFormulaBottom1->setText(captions.denominator);
    LabelFormulaBottom2->setText(captions.exponent);
    LabelFormulaRight->setText(captions.unit);
    relayout();
}

FormulaText::Captions FormulaPanel::captions() const
{
    return {LabelFormulaLeft->text(), LabelFormulaTop->text(), LabelFormulaBottom1->text(),
            LabelFormulaBottom2->text(), LabelFormulaRight->text()};
}

void FormulaPanel::setPartsVisible(bool visible)
{
    LabelFormulaLeft->setVisible(visible);
    LabelFormulaRight->setVisible(visible);
    PanelMid->setVisible(visible);
}

bool FormulaPanel::partsVisible() const
{
    // isHidden reports the explicit hide from setPartsVisible, so the answer holds even while the
    // panel or its window is not yet on screen.
    return !PanelMid->isHidden();
}

void FormulaPanel::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    update();
}

QSize FormulaPanel::sizeHint() const
{
    // Room for two rows of the 14-pixel font, the bar, the frame on both sides and 4 spare pixels;
    // a font height of 17 and a frame width of 1 give 2·17 + 2 + 2 + 4 = 42.
    const QFontMetrics big(LabelFormulaTop->font());
    return {300, 2 * big.height() + bevelHeight + 2 * frameWidth() + 4};
}

QSize FormulaPanel::minimumSizeHint() const
{
    // Only the width may shrink below the hint; the height stays what the two text rows need.
    return {100, sizeHint().height()};
}

int FormulaPanel::denominatorWidth() const
{
    // Step 5 of the formula text: (width of the numerator label − (width of D + width of X)) / 2
    // + width of D, each text measured in its own label's font.
    return FormulaText::bottom1Width(LabelFormulaTop->width(), textWidth(LabelFormulaBottom1),
                                     textWidth(LabelFormulaBottom2));
}

void FormulaPanel::relayout()
{
    const QRect area = contentsRect();
    // Each side label takes its text width plus sideGap; with a contents left of 2 and a left text
    // 20 pixels wide, the label spans 6 to 30 and the middle panel starts at 30.
    const int leftW = textWidth(LabelFormulaLeft) + sideGap;
    const int rightW = textWidth(LabelFormulaRight) + sideGap;
    LabelFormulaLeft->setGeometry(area.left() + sideGap, area.top(), leftW, area.height());
    // right() is the last pixel column, so right() + 1 is the edge that the right label and the
    // middle panel end against.
    LabelFormulaRight->setGeometry(area.right() + 1 - sideGap - rightW, area.top(), rightW, area.height());
    const int midLeft = area.left() + sideGap + leftW;
    // Clamped at zero so long side texts on a narrow panel give an empty middle rather than a
    // negative width.
    const int midW = qMax(0, area.right() + 1 - sideGap - rightW - midLeft);
    PanelMid->setGeometry(midLeft, area.top(), midW, area.height());

    // The numerator takes half of the panel's height less one pixel; the bar follows and
    // the denominator row fills the rest.
    const int topH = qMax(0, area.height() / 2 - 1);
    // With a contents height of 40 the numerator gets rows 0 to 18, the bar rows 19 and 20, and
    // the denominator row starts at 21 with 19 rows.
    LabelFormulaTop->setGeometry(0, 0, midW, topH);
    Bevel1->setGeometry(0, topH, midW, bevelHeight);
    const int bottomTop = topH + bevelHeight;
    PanelBottom->setGeometry(0, bottomTop, midW, qMax(0, area.height() - bottomTop));
    // The split point is kept inside the middle panel, so the exponent label never gets a negative
    // width or starts outside it.
    const int d = qBound(0, denominatorWidth(), midW);
    LabelFormulaBottom1->setGeometry(0, 0, d, PanelBottom->height());
    LabelFormulaBottom2->setGeometry(d, 0, qMax(0, midW - d), PanelBottom->height());
}

void FormulaPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Re-centre the denominator for the new width (the form would wait for the next
    // calculation; keeping it centred at once is what the user expects).
    relayout();
}

void FormulaPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // With an empty caption only the frame itself is painted.
    if (m_caption.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    // The caption is painted on the frame, under the child widgets, so it shows while
    // setPartsVisible(false) has hidden the labels.
    p.drawText(contentsRect(), Qt::AlignCenter, m_caption);
}

bool FormulaPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Installed only on the five labels: their context menu events are swallowed and reported with
    // the global position, so one menu serves wherever the formula is right-clicked.
    if (event->type() == QEvent::ContextMenu) {
        emit popupRequested(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
