// The main window's size and place, kept from one run to the next in options.ini.
#include "common/WindowPlacement.h"
#include "common/StormError.h"
#include "book/OptionsFile.h"
#include "shell/gui/UnitStormCalc.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

// The screens' available areas less the window's frame: where its client area may go.
QList<QRect> clientAreas(const QMargins &frame)
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry().marginsRemoved(frame);
    return areas;
}

QMargins frameOf(const QWidget *w)
{
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

} // namespace

void TFormStormCalc::RestoreWindowPlacement()
{
    const WindowPlacement::Stored stored = OptionsFile(SettingsFile).windowPlace();
    if (!stored.valid)
        return;
    setGeometry(WindowPlacement::OnScreens(stored.geometry, minimumSizeHint(), clientAreas(QMargins())));
    if (stored.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Once shown the frame is known: the whole window, frame included, is kept on a screen.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || isMaximized())
            return;
        const QMargins frame = frameOf(this);
        if (frame.isNull())
            return;
        const QRect placed = WindowPlacement::OnScreens(geometry(), minimumSizeHint(), clientAreas(frame));
        if (placed != geometry())
            setGeometry(placed);
    });
}

void TFormStormCalc::SaveWindowPlacement()
{
    WindowPlacement::Stored place;
    place.geometry = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    place.valid = place.geometry.width() > 0 && place.geometry.height() > 0;
    place.maximized = isMaximized();
    // Like the other settings, a file that cannot be written is not reported.
    try {
        OptionsFile file(SettingsFile);
        file.setWindowPlace(place);
        file.save();
    } catch (const StormError &) {
    }
}
