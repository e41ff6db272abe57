#pragma once
// TFormMyHint: the help pictures of the input captions (what a return period is, which
// duration to use, the runoff coefficients...), one picture at a time in a small modal
// window that a click on the picture closes.
#include <QDialog>
#include <QPixmap>

class QLabel;

class TFormMyHint : public QDialog {
    Q_OBJECT
public:
    explicit TFormMyHint(QWidget *parent = nullptr);

    // Image1..Image10, tags 1..10, each sized to its picture.
    QLabel *image(int tag) const;
    // Hides every picture, shows the one with the tag filling the window and sizes the
    // window to it. False when there is no picture with that tag.
    bool showPicture(int tag);
    // The tag of the picture shown, 0 for none.
    int shownTag() const;

    void Image1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_images[10] = {};
};

// The picture of a tag (1..10), drawn for this program; a null pixmap for other tags.
QPixmap HintPicture(int tag);

// Shows the picture of the tag with the caption, centred over `owner`, modally. The window
// is created on first use (owned by the window that opens it first) and reused. Returns
// false, showing nothing, when there is no picture with that tag.
bool ShowMyHint(QWidget *owner, int tag, const QString &caption);

// The window once created (nullptr before).
TFormMyHint *myHintWindow();
