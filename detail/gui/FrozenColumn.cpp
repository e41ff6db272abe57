/*
 * Keeps column 0 of a table in view while the table scrolls sideways, using a second view laid
 * over the table's left edge. FreezeFirstColumn builds a FrozenColumnView that shares the table's
 * model and selection model, so the data and the selected rows are the same in both views. Signal
 * connections copy column 0's width, each row height and the vertical scroll position from the
 * table. An event filter on the table moves the overlay again whenever the table resizes, shows,
 * relays out or changes font. Double clicks and context-menu requests on the overlay are
 * re-emitted as the table's own signals.
 */
#include "detail/gui/FrozenColumn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QWheelEvent>

namespace {

// An overlay child of the table that paints only column 0. Every measure it uses is copied from
// the table rather than kept on its own.
class FrozenColumnView : public QTableView {
public:
    explicit FrozenColumnView(QTableWidget *table)
        : QTableView(table), m_table(table), m_tableObject(table)
    {
        setObjectName(table->objectName() + QStringLiteral("_Frozen"));
        // The model must be set before the selection model, because Qt refuses a selection model
        // whose model differs from the view's.
        setModel(table->model());
        setSelectionModel(table->selectionModel());
        setSelectionBehavior(table->selectionBehavior());
        setSelectionMode(table->selectionMode());
        // Editing and keyboard focus stay with the table underneath. Clicks still select rows
        // through the shared selection model.
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFocusPolicy(Qt::NoFocus);
        setWordWrap(table->wordWrap());
        setFont(table->font());
        verticalHeader()->hide();
        // Rows must line up with the table's rows, so this view starts from the table's default
        // row height.
        verticalHeader()->setDefaultSectionSize(table->verticalHeader()->defaultSectionSize());
        // The width is fixed here because it is driven only by the table's column 0, through the
        // sectionResized connection below.
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setHighlightSections(false);
        // Both scroll bars stay hidden but still exist. The vertical one carries the scroll
        // position that is synchronised with the table's.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(table->verticalScrollMode());
        // A line on the right edge tells it apart from the scrolled columns.
        setFrameShape(QFrame::NoFrame);
        setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));
        setContextMenuPolicy(Qt::CustomContextMenu);
        // Puts the table's viewport below this view, so the overlay is drawn over column 0 instead
        // of under it.
        table->viewport()->stackUnder(this);

        // Only a resize of column 0 matters. A new width also changes the overlay's geometry, so
        // place() runs again.
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            if (column == 0) {
                setColumnWidth(0, size);
                place();
            }
        });
        connect(table->verticalHeader(), &QHeaderView::sectionResized, this,
                [this](int row, int, int size) { setRowHeight(row, size); });
        // Columns that the model inserts show up in this view, so everything but column 0 is
        // hidden again.
        connect(table->model(), &QAbstractItemModel::columnsInserted, this, [this] { hideOtherColumns(); });
        connect(table->model(), &QAbstractItemModel::rowsInserted, this, [this] { copyRowHeights(); });
        connect(table->model(), &QAbstractItemModel::modelReset, this, [this] {
            hideOtherColumns();
            copyRowHeights();
        });
        // New header texts can change the header's height, which place() copies.
        connect(table->model(), &QAbstractItemModel::headerDataChanged, this, [this] { place(); });
        // Each scroll bar sets the other. QAbstractSlider only emits valueChanged when the value
        // actually changes, so the pair settles after one round instead of looping.
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, table->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(table->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(this, &QAbstractItemView::doubleClicked, table,
                [table](const QModelIndex &index) { emit table->cellDoubleClicked(index.row(), index.column()); });
        // The point is in this viewport's coordinates. It goes through global coordinates into the
        // table viewport's coordinates, where receivers of the table's signal expect it.
        connect(this, &QWidget::customContextMenuRequested, table, [this, table](const QPoint &pos) {
            emit table->customContextMenuRequested(table->viewport()->mapFromGlobal(viewport()->mapToGlobal(pos)));
        });
        // Resize, show, layout and font events of the table all reach eventFilter below.
        table->installEventFilter(this);
        hideOtherColumns();
        copyRowHeights();
        show();
        place();
    }

protected:
    // Only reacts to events of the table. It always passes them on, so the table still handles
    // each of them itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_tableObject && tableAlive()) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::LayoutRequest:
                place();
                break;
            case QEvent::FontChange:
                // A new font changes the header and row heights, so the font is copied first and
                // the geometry placed after it.
                setFont(m_table->font());
                place();
                break;
            default:
                break;
            }
        }
        return QTableView::eventFilter(watched, event);
    }

    // The wheel scrolls the table, which this view follows.
    void wheelEvent(QWheelEvent *event) override { QCoreApplication::sendEvent(m_table->viewport(), event); }

private:
    // Column 0 is shown explicitly and its width copied from the table, whatever the model's
    // column count is.
    void hideOtherColumns()
    {
        if (!tableAlive())
            return;
        for (int c = 1; c < model()->columnCount(); ++c)
            setColumnHidden(c, true);
        setColumnHidden(0, false);
        setColumnWidth(0, m_table->columnWidth(0));
    }

    // Copies every row height, for rows that were inserted or reset without a sectionResized
    // signal.
    void copyRowHeights()
    {
        if (!tableAlive())
            return;
        for (int r = 0; r < model()->rowCount(); ++r)
            setRowHeight(r, m_table->rowHeight(r));
    }

    // Over column 0 of the table: from the table's frame, as high as the viewport and the
    // header together.
    void place()
    {
        if (!tableAlive())
            return;
        // Example: frame 1, a visible row header 30 wide, column 0 100 wide and a viewport 80 wide
        // give x = 31 and width 80. The overlay never reaches past a narrow viewport.
        const int frame = m_table->frameWidth();
        const int headerHeight = m_table->horizontalHeader()->isVisible() ? m_table->horizontalHeader()->height() : 0;
        horizontalHeader()->setFixedHeight(headerHeight);
        horizontalHeader()->setVisible(headerHeight > 0);
        setColumnWidth(0, m_table->columnWidth(0));
        setGeometry(frame + (m_table->verticalHeader()->isVisible() ? m_table->verticalHeader()->width() : 0), frame,
                    qMin(m_table->columnWidth(0), m_table->viewport()->width()),
                    m_table->viewport()->height() + headerHeight);
        // A geometry change can reset this view's scroll position, so it is taken from the table
        // again.
        verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
    }

    QTableWidget *m_table;
    // The table as a plain object: while the table is being destroyed (its model's last
    // signals arrive then), it is no longer a table and must not be used as one.
    QObject *m_tableObject;
    bool tableAlive() const { return m_tableObject->inherits("QTableWidget"); }
};

} // namespace

// The view is a child of the table and is deleted together with it.
QTableView *FreezeFirstColumn(QTableWidget *table)
{
    return new FrozenColumnView(table);
}
