#pragma once
// The typeset storm-intensity formula of the main window (PanelFormula): the quantity at
// the left edge, the fraction in the middle (numerator, bar, denominator with its exponent
// raised in a smaller font) and the unit at the right edge, all labels, so the formula
// reads as it is printed in the published tables.
#include "catalogue/FormulaText.h"
#include "common/gui/UiFonts.h"

#include <QFrame>
#include <QString>

class QLabel;
class QWidget;

class FormulaPanel : public QFrame {
    Q_OBJECT
public:
    explicit FormulaPanel(QWidget *parent = nullptr);

    // BuildFormulaText step 5: the five captions, and the denominator centred under the
    // bar with the exponent hanging at its right.
    void setCaptions(const FormulaText::Captions &captions);
    FormulaText::Captions captions() const;

    // The direct lookup and "没有对应的公式" hide the fraction and show the panel's own caption.
    void setPartsVisible(bool visible);
    bool partsVisible() const;
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }

    QLabel *LabelFormulaLeft = nullptr;
    QWidget *PanelMid = nullptr;
    QLabel *LabelFormulaTop = nullptr;
    QFrame *Bevel1 = nullptr;
    QWidget *PanelBottom = nullptr;
    QLabel *LabelFormulaBottom1 = nullptr;
    QLabel *LabelFormulaBottom2 = nullptr;
    QLabel *LabelFormulaRight = nullptr;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A right click on one of the five labels (they carry the formula's popup menu).
    void popupRequested(const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    int denominatorWidth() const;

    QString m_caption;
};
