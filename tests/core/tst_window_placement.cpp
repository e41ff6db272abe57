// Where windows go: a wanted size fitted into a screen's available area, and the main
// window's stored place, read back from the settings file and kept on the screens there are.
#include "common/WindowPlacement.h"
#include "common/IniFile.h"
#include "book/OptionsFile.h"

#include <QTemporaryDir>
#include <QtTest>

// Each data-driven pair (the _data slot fills the rows, the slot of the same name runs once per
// row) checks one pure function, so no real display is needed; the last two slots read and write a
// settings file in a temporary directory.
class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void fitIntoArea_data();
    void fitIntoArea();
    void onScreens_data();
    void onScreens();
    void storedRoundTrip();
    void storedKeysAndDefaults();
};

void TestWindowPlacement::fitIntoArea_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    // 1920 x 1040 below a 40-pixel panel at the top.
    const QRect area(0, 40, 1920, 1040);
    // Centring in the available area: x = 0 + (1920 - 1000) / 2 = 460 and y = 40 + (1040 - 518) /
    // 2 = 301, so the panel offset is added to y.
    QTest::newRow("fits: centred, designed size") << QSize(1000, 518) << area << QRect(460, 301, 1000, 518);
    // Only the width is cut to 1920 and pinned to the area's left edge, while y is still centred
    // at 301.
    QTest::newRow("too wide: screen width, left edge") << QSize(2600, 518) << area << QRect(0, 301, 1920, 518);
    // The height is cut to 1040 and pinned to the area's top at y = 40, while x is still centred:
    // (1920 - 800) / 2 = 560.
    QTest::newRow("too high: screen height, top edge") << QSize(800, 2000) << area << QRect(560, 40, 800, 1040);
    // When both sides are too large, the result is the available area itself.
    QTest::newRow("both too large") << QSize(3000, 3000) << area << area;
    // A second screen to the left of the first.
    QTest::newRow("screen at negative x") << QSize(2000, 518) << QRect(-1280, 0, 1280, 1024)
                                          << QRect(-1280, 253, 1280, 518);
    // A size exactly equal to the area lands on the area with no offset, because both halves of
    // the leftover are zero.
    QTest::newRow("exactly the area") << QSize(1920, 1040) << area << area;
}

void TestWindowPlacement::fitIntoArea()
{
    QFETCH(QSize, wanted);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QRect r = WindowPlacement::FitIntoArea(wanted, available);
    QCOMPARE(r, expected);
    // Beyond the expected value, every row must also stay wholly inside the given area.
    QVERIFY(available.contains(r));
}

void TestWindowPlacement::onScreens_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");
    const QRect one(0, 0, 1920, 1040);
    const QRect left(-1280, 0, 1280, 1024);
    QTest::newRow("inside: unchanged") << QRect(100, 50, 600, 700) << QSize(400, 500) << QList<QRect>{one}
                                       << QRect(100, 50, 600, 700);
    // The right edge 1700 + 600 = 2300 passes 1920, so x moves to 1920 - 600 = 1320, while y and
    // the size stay unchanged.
    QTest::newRow("hanging off the right: moved in") << QRect(1700, 50, 600, 700) << QSize(400, 500)
                                                    << QList<QRect>{one} << QRect(1320, 50, 600, 700);
    // The size is raised to the minimum, and the position is kept.
    QTest::newRow("too small: the minimum") << QRect(100, 50, 10, 10) << QSize(400, 500) << QList<QRect>{one}
                                            << QRect(100, 50, 400, 500);
    // A stored rectangle larger than the only screen is clipped to that screen's full rectangle.
    QTest::newRow("larger than the screen: cut") << QRect(0, 0, 3000, 2000) << QSize(400, 500) << QList<QRect>{one}
                                                 << one;
    // A window lying wholly on another screen in the list is left alone.
    QTest::newRow("on the left screen: stays there") << QRect(-1000, 100, 600, 700) << QSize(400, 500)
                                                     << QList<QRect>{one, left} << QRect(-1000, 100, 600, 700);
    // The second screen was unplugged: the window comes to the middle of the first.
    QTest::newRow("on no screen: centred on the first") << QRect(-1000, 100, 600, 700) << QSize(400, 500)
                                                        << QList<QRect>{one} << QRect(660, 170, 600, 700);
}

void TestWindowPlacement::onScreens()
{
    QFETCH(QRect, stored);
    QFETCH(QSize, minimum);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    // Screens are passed as a plain list of rectangles, so each case can describe any monitor
    // layout.
    QCOMPARE(WindowPlacement::OnScreens(stored, minimum, screens), expected);
}

void TestWindowPlacement::storedRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("options.ini"));
    // Other settings in the file stay as they were.
    IniFile::writeValue(file, QStringLiteral("LASTDATA"), QStringLiteral("重现期"), QStringLiteral("3"));
    WindowPlacement::Stored place;
    place.valid = true;
    place.geometry = QRect(-1200, 35, 640, 720);
    place.maximized = true;
    OptionsFile options(file);
    options.setWindowPlace(place);
    options.save();
    // A fresh OptionsFile is built here, so the values are read back from disk and not from the
    // object that saved them.
    const WindowPlacement::Stored back = OptionsFile(file).windowPlace();
    QVERIFY(back.valid);
    QCOMPARE(back.geometry, place.geometry);
    QVERIFY(back.maximized);
    const IniFile ini(file);
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("重现期")), QStringLiteral("3"));
    // The stored keys hold left, top, width and height as plain integers, and a negative left
    // survives the round trip.
    QCOMPARE(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("窗口左")), QStringLiteral("-1200"));
    QCOMPARE(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("窗口上")), QStringLiteral("35"));
    QCOMPARE(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("窗口宽")), QStringLiteral("640"));
    QCOMPARE(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("窗口高")), QStringLiteral("720"));
    // The maximized flag is written as "1".
    QCOMPARE(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("窗口最大化")), QStringLiteral("1"));
}

void TestWindowPlacement::storedKeysAndDefaults()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("options.ini"));
    // No file: nothing stored.
    QVERIFY(!OptionsFile(file).windowPlace().valid);
    // A missing key, a zero size or a word: nothing usable.
    IniFile::writeValue(file, QStringLiteral("OPTIONS"), QStringLiteral("窗口左"), QStringLiteral("10"));
    IniFile::writeValue(file, QStringLiteral("OPTIONS"), QStringLiteral("窗口上"), QStringLiteral("20"));
    IniFile::writeValue(file, QStringLiteral("OPTIONS"), QStringLiteral("窗口宽"), QStringLiteral("0"));
    IniFile::writeValue(file, QStringLiteral("OPTIONS"), QStringLiteral("窗口高"), QStringLiteral("500"));
    // The width of 0 makes the whole place invalid, even though the other three keys are present.
    QVERIFY(!OptionsFile(file).windowPlace().valid);
    IniFile::writeValue(file, QStringLiteral("OPTIONS"), QStringLiteral("窗口宽"), QStringLiteral("abc"));
    // Non-numeric text in the width key also makes the place invalid.
    QVERIFY(!OptionsFile(file).windowPlace().valid);
    IniFile::writeValue(file, QStringLiteral("OPTIONS"), QStringLiteral("窗口宽"), QStringLiteral("466"));
    const WindowPlacement::Stored s = OptionsFile(file).windowPlace();
    QVERIFY(s.valid);
    QCOMPARE(s.geometry, QRect(10, 20, 466, 500));
    // The maximized key was never written, so it reads as false.
    QVERIFY(!s.maximized);
}

// This runs the tests without a GUI application object, which fits because no test here touches
// real windows or screens.
QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
