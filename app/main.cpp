// stormcalc: the desktop program. Sets up the application (title, font, locale) and runs
// the main window until it closes.
#include "common/CpuState.h"
#include "common/MakerServer.h"
#include "book/Settings.h"
#include "common/gui/Translations.h"
#include "shell/gui/UnitStormCalc.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// 微软雅黑 where the system has it, else a CJK sans-serif, else what the system offers.
QString windowFontFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &name : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                QStringLiteral("WenQuanYi Micro Hei")}) {
        if (installed.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return QApplication::font().family();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CpuState::clearUpperVectorState();
    // The title the system shows for the program: the product and the maker's host. Set as
    // the application name (not the display name, which some platforms add to every title).
    QApplication::setApplicationName(QStringLiteral("澜禾最新暴雨强度公式") + QLatin1Char(' ') + MakerServer::host());
    QApplication::setApplicationVersion(QStringLiteral(STORM_VERSION_TEXT));
    // An installed package brings the menu entry stormcalc.desktop and the icon of that name:
    // the desktop ties the windows to the entry, and the windows carry the icon (nothing
    // changes for a portable folder, where the icon theme has no such icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("stormcalc"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("stormcalc")));
    // Texts are read and written with "." as decimal separator and dates as yyyy/MM/dd,
    // as on the Chinese systems the program is made for.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Qt's dialogs, context menus and standard buttons speak Chinese too.
    InstallChineseTranslations();

    QFont font(windowFontFamily());
    font.setPointSize(9);
    QApplication::setFont(font);

    TFormStormCalc window;
    // Closing the main window ends the program even while a tool window is still open.
    QObject::connect(&window, &TFormStormCalc::closedForGood, &app, &QCoreApplication::quit);
    window.show();
    if (qEnvironmentVariableIsSet("STORMCALC_STARTUP_PROBE")) {
        // Start-up measurement (stormbench): end as soon as the first book is on screen.
        auto *probe = new QTimer(&app);
        QObject::connect(probe, &QTimer::timeout, &app, [&window] {
            if (window.started() && !window.bookText().isEmpty())
                QCoreApplication::quit();
        });
        probe->start(0);
    }
    return app.exec();
}
