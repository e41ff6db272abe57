#pragma once
// Where a window goes on the screen: a wanted size fitted into the screen's available area,
// and the main window's last place as kept in the settings file (options.ini, section
// "OPTIONS": "窗口左", "窗口上", "窗口宽", "窗口高", in pixels, and "窗口最大化" 1/0; read and
// written by book/OptionsFile).
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace WindowPlacement {

// A window of the wanted size centred in `available`; a side that does not fit is cut to
// the available side, so the whole window stays on the screen (never at a negative offset
// from the area's edge). An empty area gives the wanted size centred on the origin's area.
QRect FitIntoArea(const QSize &wanted, const QRect &available);

// The main window's last place.
struct Stored {
    bool valid = false;    // all four numbers present and the size positive
    QRect geometry;        // the window's normal (not maximised) client rectangle on the screen
    bool maximized = false;
};

// The stored place made safe for the screens there are now: at least `minimum` and at
// most the available area of the screen that holds most of it (the first when it is on
// none), moved inside that area. `screens` are the available areas of the screens.
QRect OnScreens(const QRect &stored, const QSize &minimum, const QList<QRect> &screens);

} // namespace WindowPlacement
