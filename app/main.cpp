// stormcalc: the desktop program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("澜禾最新暴雨强度公式Ver2.32"));
    window.resize(466, 623);
    window.show();
    return app.exec();
}
