// The applicability-area window beside a main window, on a 144-dpi screen (scale 1.5):
// finding and showing pictures from a res folder, docking, the size toggle, dragging and
// the menu item that destroys the window.
#include "book/AreaPictures.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"
#include "shell/gui/UnitAreaDefine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A main window that keeps the area window docked when it moves, as the program's does.
class HostWindow : public QMainWindow {
public:
    // The fixed geometry gives every test the same host frame, so the docked position can be
    // computed from frameGeometry() alone.
    HostWindow()
    {
        setGeometry(100, 80, 466, 623);
    }

protected:
    // The base class handles the move first, and then the area window is docked against the new
    // frame. This is the path followsTheMainWindow exercises when it calls m_host->move().
    void moveEvent(QMoveEvent *event) override
    {
        QMainWindow::moveEvent(event);
        // Runs on every move of the host, including moves where no area window exists or where it
        // is hidden. hiddenWindowStaysWhenMainMoves checks that both cases leave things as they
        // were.
        DockAreaDefine(this);
    }
};

// The smallest GIF: one white pixel.
const unsigned char kGif1x1[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff,
                                 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
                                 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

} // namespace

// Each test starts with a new temporary program folder and a newly shown host window. The area
// window is reached only through the free functions and FindAreaDefine on that host.
class TestAreaWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsFirstPictureDocked();
    void pictureFitsCentred();
    void eachFormatLoads_data();
    void eachFormatLoads();
    void cityWithoutPictureHides();
    void missingResFolderHides();
    void doubleClickToggles();
    void pressAsksForSystemMove();
    void followsTheMainWindow();
    void hiddenWindowStaysWhenMainMoves();
    void nextPictureDocksAgain();
    void menuUncheckDestroysAndRecheckShowsDefault();
    void menuDoesNothingWhileMainHidden();
    void cityLoadedOnlyWhenChecked();
    void unreadablePictureReported();
    void ownedByTheMainWindow();

private:
    // Writes a picture file into the res folder and returns its path. For a .gif name the size and
    // colour are ignored, and the fixed one-pixel file is written instead.
    QString writePicture(const QString &name, const QSize &size, QColor color = Qt::darkGreen);
    QString resDir() const { return AreaPictures::resDir(m_program->path()); }

    // The program folder whose res subfolder, as AreaPictures::resDir gives it, holds the test
    // pictures. It is deleted in cleanup after the host.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<HostWindow> m_host;
};

QString TestAreaWindow::writePicture(const QString &name, const QSize &size, QColor color)
{
    // The res folder is created only when a test writes a picture. A test that writes none, like
    // missingResFolderHides, therefore has no res folder at all.
    QDir().mkpath(resDir());
    const QString path = QDir(resDir()).filePath(name);
    // GIF goes through the raw bytes because Qt's bundled GIF handler can read GIF files but not
    // write them.
    if (name.endsWith(QStringLiteral(".gif"))) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char *>(kGif1x1), sizeof kGif1x1);
        return path;
    }
    // QImage::save picks the format from the suffix, so the same path serves the jpg, png and bmp
    // rows.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // A failed save only warns, and the test then fails at its own later check of the picture.
    if (!image.save(path))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

// Test mode makes the seam record message boxes instead of showing them. clearRecords gives each
// test an empty list for its Seam::messages() checks.
void TestAreaWindow::init()
{
    Seam::setTestMode(true);
    Seam::clearRecords();
    m_program = std::make_unique<QTemporaryDir>();
    QVERIFY(m_program->isValid());
    // The host must be shown and exposed before a test runs, because the menu click does nothing
    // while the main window is hidden and docking reads the frame geometry.
    m_host = std::make_unique<HostWindow>();
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

// The host goes first, and the area window, as its child, goes with it. Only after that is the
// folder holding the pictures removed.
void TestAreaWindow::cleanup()
{
    m_host.reset();
    m_program.reset();
}

// Both the plain 广州 picture and the one named exactly after 广州（中心城区） exist, yet the window is
// expected to show 广东-广州.jpg.
void TestAreaWindow::showsFirstPictureDocked()
{
    writePicture(QStringLiteral("广东-广州.jpg"), QSize(800, 600));
    writePicture(QStringLiteral("广东-广州（中心城区）.jpg"), QSize(100, 100));
    // No area window exists before the first ShowAreaDefine.
    QVERIFY(!FindAreaDefine(m_host.get()));

    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("广东"), QStringLiteral("广州（中心城区）")));
    TFormAreaDefine *w = FindAreaDefine(m_host.get());
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->pictureFile(), QDir(resDir()).filePath(QStringLiteral("广东-广州.jpg")));
    QCOMPARE(w->Image_AreaDefine->picture().size(), QSize(800, 600));

    // Borderless, titled, white, showing without taking the focus.
    QCOMPARE(w->windowTitle(), QStringLiteral("暴雨强度公式适用范围"));
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w->isWindow());
    QVERIFY(w->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(w->Image_AreaDefine->toolTip(), QStringLiteral("双击放大"));

    // The default size at 144 dpi, docked at the main window's right edge.
    QCOMPARE(w->screenDpi(), 144);
    // 450 × 525 physical pixels is 300 × 350 window pixels at scale 1.5.
    QCOMPARE(w->physicalClientSize(), QSize(450, 525));
    const QRect outer = m_host->frameGeometry();
    // Docked means the window's top-left sits at the host frame's right edge, level with the
    // frame's top.
    QCOMPARE(w->pos(), QPoint(outer.x() + outer.width(), outer.y()));

    // Four 2-pixel frame lines and the picture 2 pixels inside them.
    const int cw = w->width();
    const int ch = w->height();
    QCOMPARE(w->Bevel1->geometry(), QRect(0, 0, cw, 2));
    QCOMPARE(w->Bevel2->geometry(), QRect(0, ch - 2, cw, 2));
    QCOMPARE(w->Bevel3->geometry(), QRect(0, 0, 2, ch));
    QCOMPARE(w->Bevel4->geometry(), QRect(cw - 2, 0, 2, ch));
    // With the 2-pixel lines on every side, the picture gets the window size less 4 each way. For
    // example, 300 × 350 becomes 296 × 346.
    QCOMPARE(w->Image_AreaDefine->geometry(), QRect(2, 2, cw - 4, ch - 4));
}

// The two pictures are scaled to fit the view while keeping their aspect ratio, then centred along
// the spare axis. Both are shown in the same window, which is reused by the second ShowAreaDefine.
void TestAreaWindow::pictureFitsCentred()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(800, 600));
    writePicture(QStringLiteral("上海-上海.png"), QSize(20, 100));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("北京"), QStringLiteral("北京")));
    TFormAreaDefine *w = FindAreaDefine(m_host.get());
    const QSize view = w->Image_AreaDefine->size(); // 296 × 346 window pixels
    // The 800 × 600 picture is scaled to width 296, which gives 296 × 600 / 800 = 222 rows. Its
    // top is then (346 − 222) / 2 = 62.
    QCOMPARE(view, QSize(296, 346));
    // Wide picture: full width, centred vertically.
    QCOMPARE(w->Image_AreaDefine->pictureRect(), QRect(0, (346 - 222) / 2, 296, 222));
    // Small tall picture: enlarged to the full height, centred horizontally.
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("上海"), QStringLiteral("上海")));
    // The 20 × 100 picture is scaled to height 346, which gives 346 × 20 / 100 = 69.2 and so width
    // 69. Its left is (296 − 69) / 2 = 113.
    QCOMPARE(w->Image_AreaDefine->pictureRect(), QRect((296 - 69) / 2, 0, 69, 346));
}

// The sizes differ per row, so each row can only pass on the picture it wrote. The gif row expects
// 1 × 1 because writePicture ignores the size for GIF.
void TestAreaWindow::eachFormatLoads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("jpg") << "江苏-南京.jpg" << QSize(40, 30);
    QTest::newRow("png") << "江苏-南京.png" << QSize(41, 31);
    QTest::newRow("gif") << "江苏-南京.gif" << QSize(1, 1);
    QTest::newRow("bmp") << "江苏-南京.bmp" << QSize(43, 33);
}

// init gives each row a new program folder, so only one 江苏-南京 file exists when the window looks.
void TestAreaWindow::eachFormatLoads()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    writePicture(name, size);
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("江苏"), QStringLiteral("南京")));
    QCOMPARE(FindAreaDefine(m_host.get())->Image_AreaDefine->picture().size(), size);
}

// A picture named after the province alone serves every city of that province, here both 万州 and
// 涪陵.
void TestAreaWindow::cityWithoutPictureHides()
{
    writePicture(QStringLiteral("重庆.jpg"), QSize(64, 48));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("重庆"), QStringLiteral("万州")));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("重庆"), QStringLiteral("涪陵")));
    TFormAreaDefine *w = FindAreaDefine(m_host.get());
    QVERIFY(w->isVisible());

    // With no picture for the city, ShowAreaDefine returns false. The existing window stays,
    // hidden, and keeps the file it last showed.
    QVERIFY(!ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("四川"), QStringLiteral("成都")));
    QCOMPARE(FindAreaDefine(m_host.get()), w); // still created
    QVERIFY(!w->isVisible());
    QCOMPARE(w->pictureFile(), QDir(resDir()).filePath(QStringLiteral("重庆.jpg"))); // keeps its last picture
}

// A missing res folder counts like a missing picture. The window is created hidden, and no message
// is recorded.
void TestAreaWindow::missingResFolderHides()
{
    QVERIFY(!ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("北京"), QStringLiteral("北京")));
    TFormAreaDefine *w = FindAreaDefine(m_host.get());
    QVERIFY(w);
    QVERIFY(!w->isVisible());
    QVERIFY(Seam::messages().isEmpty());
}

// Double-clicking switches between the default size and the picture's natural size.
void TestAreaWindow::doubleClickToggles()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(800, 600));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("北京"), QStringLiteral("北京")));
    TFormAreaDefine *w = FindAreaDefine(m_host.get());
    QCOMPARE(w->physicalClientSize(), QSize(450, 525));

    QTest::mouseDClick(w->Image_AreaDefine, Qt::LeftButton);
    // 1200 × 900 physical pixels is 800 × 600 window pixels, the 800 × 600 picture itself. The
    // picture area is that size less the 4-pixel frame, so 796 × 596.
    QCOMPARE(w->physicalClientSize(), QSize(1200, 900));
    QCOMPARE(w->size(), QSize(800, 600)); // the picture's own size in window pixels
    QCOMPARE(w->Image_AreaDefine->geometry(), QRect(2, 2, 796, 596));

    QTest::mouseDClick(w->Image_AreaDefine, Qt::LeftButton);
    QCOMPARE(w->physicalClientSize(), QSize(450, 525));

    QTest::mouseDClick(w->Image_AreaDefine, Qt::LeftButton);
    QCOMPARE(w->physicalClientSize(), QSize(1200, 900));

    // A size the user made otherwise goes to the natural size first.
    w->resize(500, 500);
    // Calls the double-click handler directly; it behaves the same as the mouse double-click
    // above.
    w->Image_AreaDefineDblClick();
    QCOMPARE(w->physicalClientSize(), QSize(1200, 900));
}

// Pressing on the picture emits dragRequested once for the system to move the window; the release
// does not emit it again. The window stays visible throughout.
void TestAreaWindow::pressAsksForSystemMove()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(80, 60));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("北京"), QStringLiteral("北京")));
    TFormAreaDefine *w = FindAreaDefine(m_host.get());
    QSignalSpy drags(w, &TFormAreaDefine::dragRequested);
    QTest::mousePress(w->Image_AreaDefine, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(w->Image_AreaDefine, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(drags.count(), 1);
    QVERIFY(w->isVisible());
}

// QTRY waits because the platform applies window moves asynchronously. Docking moves the window
// but keeps its default size.
void TestAreaWindow::followsTheMainWindow()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(80, 60));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("北京"), QStringLiteral("北京")));
    TFormAreaDefine *w = FindAreaDefine(m_host.get());
    m_host->move(240, 160);
    QTRY_COMPARE(m_host->frameGeometry().topLeft(), QPoint(240, 160));
    const QRect outer = m_host->frameGeometry();
    QTRY_COMPARE(w->pos(), QPoint(outer.x() + outer.width(), outer.y()));
    QCOMPARE(w->physicalClientSize(), QSize(450, 525));
}

// After the second call the window is hidden, and it must keep its position both on the host's own
// move and on an explicit DockAreaDefine.
void TestAreaWindow::hiddenWindowStaysWhenMainMoves()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(80, 60));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("北京"), QStringLiteral("北京")));
    QVERIFY(!ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("天津"), QStringLiteral("天津")));
    TFormAreaDefine *w = FindAreaDefine(m_host.get());
    const QPoint before = w->pos();
    m_host->move(300, 120);
    QTRY_COMPARE(m_host->frameGeometry().topLeft(), QPoint(300, 120));
    // Lets the host's moveEvent, and with it the dock call, run before the position is compared.
    QCoreApplication::processEvents();
    DockAreaDefine(m_host.get());
    QCOMPARE(w->pos(), before);
    // Moving without any area window is harmless.
    DestroyAreaDefine(m_host.get());
    DockAreaDefine(m_host.get());
    m_host->move(310, 130);
    QTRY_COMPARE(m_host->frameGeometry().topLeft(), QPoint(310, 130));
}

// A window the user dragged away is docked again whenever a new picture is shown through
// ShowAreaDefine.
void TestAreaWindow::nextPictureDocksAgain()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(80, 60));
    writePicture(QStringLiteral("天津-天津.png"), QSize(80, 60));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("北京"), QStringLiteral("北京")));
    TFormAreaDefine *w = FindAreaDefine(m_host.get());
    w->move(5, 5); // dragged away by the user
    QTRY_COMPARE(w->pos(), QPoint(5, 5));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("天津"), QStringLiteral("天津")));
    const QRect outer = m_host->frameGeometry();
    QCOMPARE(w->pos(), QPoint(outer.x() + outer.width(), outer.y()));
}

// Unchecking the menu item destroys the window, and QPointer sees the deletion. Checking it again
// builds a new window at the default size, not at the enlarged size of the one destroyed.
void TestAreaWindow::menuUncheckDestroysAndRecheckShowsDefault()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(800, 600));
    const QString dir = m_program->path();
    AreaDefineMenuClick(m_host.get(), true, dir, QStringLiteral("北京"), QStringLiteral("北京"));
    QPointer<TFormAreaDefine> first = FindAreaDefine(m_host.get());
    QVERIFY(first);
    QVERIFY(first->isVisible());
    first->Image_AreaDefineDblClick();
    QCOMPARE(first->physicalClientSize(), QSize(1200, 900));

    AreaDefineMenuClick(m_host.get(), false, dir, QStringLiteral("北京"), QStringLiteral("北京"));
    QVERIFY(first.isNull());
    QVERIFY(!FindAreaDefine(m_host.get()));

    AreaDefineMenuClick(m_host.get(), true, dir, QStringLiteral("北京"), QStringLiteral("北京"));
    TFormAreaDefine *again = FindAreaDefine(m_host.get());
    QVERIFY(again);
    QVERIFY(again->isVisible());
    QCOMPARE(again->physicalClientSize(), QSize(450, 525));
}

// The stack-allocated host is never shown. While it is hidden, neither checking nor unchecking the
// menu item changes the area window.
void TestAreaWindow::menuDoesNothingWhileMainHidden()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(80, 60));
    HostWindow hidden;
    AreaDefineMenuClick(&hidden, true, m_program->path(), QStringLiteral("北京"), QStringLiteral("北京"));
    QVERIFY(!FindAreaDefine(&hidden));
    // Nor does unchecking touch an existing window while the main window is hidden.
    QVERIFY(ShowAreaDefine(&hidden, m_program->path(), QStringLiteral("北京"), QStringLiteral("北京")));
    AreaDefineMenuClick(&hidden, false, m_program->path(), QStringLiteral("北京"), QStringLiteral("北京"));
    QVERIFY(FindAreaDefine(&hidden));
}

// On a city load, the area window is created and shown only while the menu item is checked.
void TestAreaWindow::cityLoadedOnlyWhenChecked()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(80, 60));
    AreaDefineCityLoaded(m_host.get(), false, m_program->path(), QStringLiteral("北京"), QStringLiteral("北京"));
    QVERIFY(!FindAreaDefine(m_host.get()));
    AreaDefineCityLoaded(m_host.get(), true, m_program->path(), QStringLiteral("北京"), QStringLiteral("北京"));
    QVERIFY(FindAreaDefine(m_host.get()));
    QVERIFY(FindAreaDefine(m_host.get())->isVisible());
}

// A res file that is not a picture makes ShowAreaDefine throw StormError without recording a
// message itself.
void TestAreaWindow::unreadablePictureReported()
{
    QDir().mkpath(resDir());
    QFile bad(QDir(resDir()).filePath(QStringLiteral("北京-北京.jpg")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("this is no picture");
    bad.close();

    QVERIFY_THROWS_EXCEPTION(StormError, ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("北京"),
                                                        QStringLiteral("北京")));
    QVERIFY(Seam::messages().isEmpty());

    // The menu click path catches the same error and reports it as one error message titled 错误.
    // The message text starts with the three-character 出错： and has detail after it, and the window
    // is left hidden.
    AreaDefineMenuClick(m_host.get(), true, m_program->path(), QStringLiteral("北京"), QStringLiteral("北京"));
    QCOMPARE(Seam::messages().size(), 1);
    const Seam::Message m = Seam::lastMessage();
    QCOMPARE(m.icon, Seam::Icon::Error);
    QCOMPARE(m.title, QStringLiteral("错误"));
    QVERIFY2(m.text.startsWith(QStringLiteral("出错：")) && m.text.size() > 3, qPrintable(m.text));
    QVERIFY(!FindAreaDefine(m_host.get())->isVisible());
}

// The area window is a child of the host, so resetting the host deletes it, which QPointer shows
// as null.
void TestAreaWindow::ownedByTheMainWindow()
{
    writePicture(QStringLiteral("北京-北京.png"), QSize(80, 60));
    QVERIFY(ShowAreaDefine(m_host.get(), m_program->path(), QStringLiteral("北京"), QStringLiteral("北京")));
    QPointer<TFormAreaDefine> w = FindAreaDefine(m_host.get());
    QCOMPARE(w->parentWidget(), m_host.get());
    m_host.reset();
    QVERIFY(w.isNull());
}

// The scale factor must be set before QApplication is constructed to take effect. The offscreen
// platform runs the tests without a display unless another platform is requested.
int main(int argc, char **argv)
{
    // A screen of 144 dpi: the window's sizes are given at 96 dpi and scaled by 1.5.
    qputenv("QT_SCALE_FACTOR", "1.5");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestAreaWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_area_window.moc"
