#include "shell/gui/LongNameBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace {

class LongNameKeeper : public QObject {
public:
    explicit LongNameKeeper(QComboBox *box)
        : QObject(box), m_box(box), m_boxObject(box)
    {
        connect(box, &QComboBox::currentIndexChanged, this, [this] { showBeginning(); });
        if (QLineEdit *edit = box->lineEdit()) {
            // A name put in by the program (a list filled with its signals blocked, a
            // restore, a search that ends on a city) arrives as a new text, not as a change
            // of the entry; a text the user types is modified and left alone.
            connect(edit, &QLineEdit::textChanged, this, [this, edit] {
                if (!edit->isModified())
                    showBeginning();
            });
            edit->installEventFilter(this);
        }
        // The box owns the focus of its edit part and hands it focus-out events directly,
        // past any filter on the edit: the leaving is seen on the box.
        box->installEventFilter(this);
        // The list's width follows the names it holds; the combo box sizes its drop-down to
        // at least the list window's minimum width (and keeps it on the screen).
        QAbstractItemModel *model = box->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { widenList(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { widenList(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { widenList(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { widenList(); });
        widenList();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut && boxAlive() && (watched == m_box || watched == m_box->lineEdit()))
            showBeginning();
        return QObject::eventFilter(watched, event);
    }

private:
    // The edit shows a chosen name from its first character (setText leaves the cursor,
    // and so the view, at the end): after every change of the name and whenever the box
    // loses the focus. Typed initials are left alone.
    void showBeginning()
    {
        if (!boxAlive())
            return;
        QLineEdit *edit = m_box->lineEdit();
        const int index = m_box->currentIndex();
        if (edit && index >= 0 && edit->text() == m_box->itemText(index))
            edit->setCursorPosition(0);
    }

    // The width the longest name needs in the list, with the list's frame, the item margins
    // and a scroll bar.
    int neededWidth() const
    {
        QAbstractItemView *view = m_box->view();
        const QFontMetrics fm(view->font());
        int widest = 0;
        for (int i = 0; i < m_box->count(); ++i)
            widest = qMax(widest, fm.horizontalAdvance(m_box->itemText(i)));
        const QStyle *style = view->style();
        const int itemMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 8;
        const int frame = 2 * view->frameWidth() + 2 * m_box->view()->window()->contentsMargins().left();
        const int scrollBar = m_box->count() > m_box->maxVisibleItems()
                                  ? style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar())
                                  : 0;
        return widest + itemMargins + frame + scrollBar;
    }

    void widenList()
    {
        if (!boxAlive())
            return;
        int needed = neededWidth();
        if (const QScreen *screen = m_box->screen())
            needed = qMin(needed, screen->availableGeometry().width());
        m_box->view()->window()->setMinimumWidth(needed);
    }

    QComboBox *m_box;
    // The box as a plain object: while the box is being destroyed (its edit and model send
    // their last events then), it is no longer a combo box and must not be used as one.
    QObject *m_boxObject;
    bool boxAlive() const { return m_boxObject->inherits("QComboBox"); }
};

} // namespace

void KeepLongNamesReadable(QComboBox *box)
{
    new LongNameKeeper(box);
}
