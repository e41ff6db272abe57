/*
 * Places rectangles inside screen areas: both public functions settle the size first, then let
 * movedInside shift the rectangle without resizing it.
 */
#include "common/WindowPlacement.h"

namespace WindowPlacement {

namespace {

// The rectangle moved (not resized) so that it lies inside the area as far as it fits.
QRect movedInside(QRect r, const QRect &area)
{
    // Right and bottom are pulled in before left and top, so a rectangle larger than the area ends
    // up at the area's top-left corner.
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

qint64 overlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    // The area is multiplied in 64 bits so large rectangles cannot overflow int.
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

QRect FitIntoArea(const QSize &wanted, const QRect &available)
{
    if (available.isEmpty())
        return QRect(QPoint(0, 0), wanted);
    // expandedTo(1, 1) keeps a zero wanted size from giving an empty window.
    const QSize size = wanted.boundedTo(available.size()).expandedTo(QSize(1, 1));
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    return movedInside(r, available);
}

QRect OnScreens(const QRect &stored, const QSize &minimum, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return QRect(stored.topLeft(), stored.size().expandedTo(minimum));
    const QRect *best = &screens.first();
    // Starting at -1 lets the first screen win even when stored overlaps none; most then stays 0
    // and the window is centred on that screen.
    qint64 most = -1;
    for (const QRect &area : screens) {
        const qint64 common = overlap(stored, area);
        if (common > most) {
            most = common;
            best = &area;
        }
    }
    const QRect &area = *best;
    const QSize size = stored.size().expandedTo(minimum).boundedTo(area.size());
    QRect r(stored.topLeft(), size);
    if (most <= 0)
        r.moveCenter(area.center());
    return movedInside(r, area);
}

} // namespace WindowPlacement
