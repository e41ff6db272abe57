#include "common/WindowPlacement.h"

#include "common/IniFile.h"
#include "common/StormError.h"

#include <limits>

namespace WindowPlacement {

namespace {

const QString section = QStringLiteral("OPTIONS");
const QString keyLeft = QStringLiteral("窗口左");
const QString keyTop = QStringLiteral("窗口上");
const QString keyWidth = QStringLiteral("窗口宽");
const QString keyHeight = QStringLiteral("窗口高");
const QString keyMaximized = QStringLiteral("窗口最大化");

// The rectangle moved (not resized) so that it lies inside the area as far as it fits.
QRect movedInside(QRect r, const QRect &area)
{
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
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

QRect FitIntoArea(const QSize &wanted, const QRect &available)
{
    if (available.isEmpty())
        return QRect(QPoint(0, 0), wanted);
    const QSize size = wanted.boundedTo(available.size()).expandedTo(QSize(1, 1));
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    return movedInside(r, available);
}

Stored Load(const QString &settingsFile)
{
    const IniFile ini(settingsFile);
    Stored s;
    const int missing = std::numeric_limits<int>::min();
    const int left = ini.readInteger(section, keyLeft, missing);
    const int top = ini.readInteger(section, keyTop, missing);
    const int width = ini.readInteger(section, keyWidth, missing);
    const int height = ini.readInteger(section, keyHeight, missing);
    if (left != missing && top != missing && width > 0 && height > 0) {
        s.valid = true;
        s.geometry = QRect(left, top, width, height);
    }
    s.maximized = ini.readBool(section, keyMaximized, false);
    return s;
}

bool Save(const QString &settingsFile, const Stored &place)
{
    if (!place.valid)
        return true;
    IniFile ini(settingsFile);
    ini.writeString(section, keyLeft, QString::number(place.geometry.left()));
    ini.writeString(section, keyTop, QString::number(place.geometry.top()));
    ini.writeString(section, keyWidth, QString::number(place.geometry.width()));
    ini.writeString(section, keyHeight, QString::number(place.geometry.height()));
    ini.writeBool(section, keyMaximized, place.maximized);
    try {
        ini.save();
    } catch (const StormError &) {
        return false;
    }
    return true;
}

QRect OnScreens(const QRect &stored, const QSize &minimum, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return QRect(stored.topLeft(), stored.size().expandedTo(minimum));
    const QRect *best = &screens.first();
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
