/*
 * One TFormMyHint dialog, created on first use and held through a QPointer, shows one of ten
 * pictures at a time, fixed to that picture's size, and accepts on a mouse press on any picture.
 * ShowMyHint chooses the picture, sets the title, centres the window over its owner, then runs it
 * through Seam::execDialog so tests see it without a modal loop.
 */
#include "common/gui/UnitMyHint.h"

#include "common/gui/Seam.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace {
QPointer<TFormMyHint> theWindow;
} // namespace

TFormMyHint::TFormMyHint(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FormMyHint"));
    // Tags 1 to 10 map to m_images[tag-1]. The "tag" property is what the event filter uses to
    // recognise a picture label.
    for (int tag = 1; tag <= 10; ++tag) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Image%1").arg(tag));
        label->setProperty("tag", tag);
        label->setPixmap(HintPicture(tag));
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        label->hide();
        m_images[tag - 1] = label;
    }
}

QLabel *TFormMyHint::image(int tag) const
{
    return (tag >= 1 && tag <= 10) ? m_images[tag - 1] : nullptr;
}

bool TFormMyHint::showPicture(int tag)
{
    QLabel *wanted = image(tag);
    // An out-of-range tag or an empty picture returns false and leaves the current display
    // unchanged.
    if (!wanted || wanted->pixmap().isNull())
        return false;
    for (QLabel *label : m_images)
        label->hide();
    const QSize size = wanted->pixmap().deviceIndependentSize().toSize();
    wanted->setGeometry(0, 0, size.width(), size.height());
    wanted->show();
    wanted->raise();
    // The window is fixed to the picture's size, so it changes size with each picture.
    setFixedSize(size);
    return true;
}

int TFormMyHint::shownTag() const
{
    for (int tag = 1; tag <= 10; ++tag) {
        // isHidden rather than isVisible, so the answer holds even while the window itself is
        // hidden.
        if (!m_images[tag - 1]->isHidden())
            return tag;
    }
    return 0;
}

void TFormMyHint::Image1Click()
{
    accept();
}

bool TFormMyHint::eventFilter(QObject *watched, QEvent *event)
{
    // Only the picture labels carry "tag", so presses elsewhere pass through to the normal
    // handling.
    if (event->type() == QEvent::MouseButtonPress && watched->property("tag").isValid()) {
        Image1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowMyHint(QWidget *owner, int tag, const QString &caption)
{
    // The owner becomes the parent only on first creation; later owners serve only for placement.
    if (!theWindow)
        theWindow = new TFormMyHint(owner);
    if (!theWindow->showPicture(tag))
        return false;
    theWindow->setWindowTitle(caption);
    if (owner) {
        const QRect o = owner->frameGeometry();
        // At least the client size is used, since the frame may not be known yet.
        const QSize frame = theWindow->frameGeometry().size().expandedTo(theWindow->size());
        theWindow->move(o.left() + (o.width() - frame.width()) / 2, o.top() + (o.height() - frame.height()) / 2);
    }
    Seam::execDialog(theWindow);
    return true;
}

TFormMyHint *myHintWindow()
{
    return theWindow.data();
}
