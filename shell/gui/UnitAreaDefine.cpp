#include "shell/gui/UnitAreaDefine.h"

#include "book/AreaPictures.h"
#include "common/Paths.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

constexpr int kMargin = 2;     // the picture keeps this far from the window's edges
constexpr int kBevelWidth = 2; // the frame lines

QFrame *makeBevel(QWidget *parent, const char *name, QFrame::Shape shape)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setFrameShape(shape);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setMidLineWidth(0);
    return bevel;
}

void reportError(QWidget *parent, const StormError &error)
{
    Seam::error(parent, Messages::errorText(error));
}

} // namespace

// --- the picture ------------------------------------------------------------------------

AreaPictureView::AreaPictureView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Image_AreaDefine"));
    setToolTip(QStringLiteral("双击放大"));
}

void AreaPictureView::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

QRect AreaPictureView::pictureRect() const
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return {};
    // Proportional, and stretched as well as shrunk to fit, then centred.
    const QSize shown = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void AreaPictureView::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), m_picture);
}

void AreaPictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    emit doubleClicked();
}

void AreaPictureView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit pressed();
}

// --- the window -------------------------------------------------------------------------

TFormAreaDefine::TFormAreaDefine(QWidget *owner)
    // A tool window of its owner: no border, no caption bar, no button of its own in the
    // task bar, and kept above the main window.
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormAreaDefine"));
    setWindowTitle(QStringLiteral("暴雨强度公式适用范围"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Bevel1 = makeBevel(this, "Bevel1", QFrame::HLine);
    Bevel2 = makeBevel(this, "Bevel2", QFrame::HLine);
    Bevel3 = makeBevel(this, "Bevel3", QFrame::VLine);
    Bevel4 = makeBevel(this, "Bevel4", QFrame::VLine);
    Image_AreaDefine = new AreaPictureView(this);
    connect(Image_AreaDefine, &AreaPictureView::doubleClicked, this, [this] { Image_AreaDefineDblClick(); });
    connect(Image_AreaDefine, &AreaPictureView::pressed, this, [this] { Image_AreaDefineMouseDown(); });
}

qreal TFormAreaDefine::pixelScale() const
{
    const qreal ratio = devicePixelRatioF();
    return ratio > 0 ? ratio : 1.0;
}

int TFormAreaDefine::toLogical(int physical) const
{
    return qRound(physical / pixelScale());
}

int TFormAreaDefine::screenDpi() const
{
    return qRound(logicalDpiX() * pixelScale());
}

QSize TFormAreaDefine::physicalClientSize() const
{
    return QSize(qRound(width() * pixelScale()), qRound(height() * pixelScale()));
}

void TFormAreaDefine::setPhysicalClientSize(const QSize &size)
{
    resize(toLogical(size.width()), toLogical(size.height()));
}

void TFormAreaDefine::setDefaultClientSize()
{
    setPhysicalClientSize(AreaPictures::defaultClientSize(screenDpi()));
}

void TFormAreaDefine::dockToOwner()
{
    const QWidget *owner = parentWidget();
    if (!owner)
        return;
    const QRect outer = owner->frameGeometry();
    move(outer.x() + outer.width(), outer.y());
}

bool TFormAreaDefine::LoadAreaPicture(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    QImageReader reader(fileName);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw StormError(reader.errorString());
    Image_AreaDefine->setPicture(picture);
    m_pictureFile = fileName;
    dockToOwner();
    show(); // without activation: the keyboard stays in the main window
    return true;
}

void TFormAreaDefine::Image_AreaDefineDblClick()
{
    const QImage &picture = Image_AreaDefine->picture();
    if (picture.isNull())
        return;
    const QSize natural = AreaPictures::naturalClientSize(picture.size(), screenDpi());
    // Compared in the window's own pixels, so that a size set here is recognised again
    // whatever the rounding between screen pixels and window pixels.
    if (width() == toLogical(natural.width()))
        setDefaultClientSize();
    else
        setPhysicalClientSize(natural);
}

void TFormAreaDefine::Image_AreaDefineMouseDown()
{
    emit dragRequested();
    // The system's move loop takes over the mouse, as a drag of a caption bar would
    // (on Windows this is the system command 61458 after the capture is released).
    if (QWindow *window = windowHandle())
        window->startSystemMove();
}

void TFormAreaDefine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    Bevel1->setGeometry(0, 0, w, kBevelWidth);
    Bevel2->setGeometry(0, h - kBevelWidth, w, kBevelWidth);
    Bevel3->setGeometry(0, 0, kBevelWidth, h);
    Bevel4->setGeometry(w - kBevelWidth, 0, kBevelWidth, h);
    Image_AreaDefine->setGeometry(kMargin, kMargin, qMax(0, w - 2 * kMargin), qMax(0, h - 2 * kMargin));
}

// --- the main window's side -------------------------------------------------------------

TFormAreaDefine *FindAreaDefine(QWidget *mainWindow)
{
    if (!mainWindow)
        return nullptr;
    return mainWindow->findChild<TFormAreaDefine *>(QString(), Qt::FindDirectChildrenOnly);
}

bool ShowAreaDefine(QWidget *mainWindow, const QString &programDir, const QString &province, const QString &city)
{
    TFormAreaDefine *window = FindAreaDefine(mainWindow);
    if (!window) {
        window = new TFormAreaDefine(mainWindow);
        window->setDefaultClientSize();
    }
    // The writable folder's res first (ProgramDir's for a portable folder), then the package's.
    const QString found = AreaPictures::findAreaPicture(Paths::resDirs(programDir), province, city);
    if (!found.isEmpty() && window->LoadAreaPicture(found))
        return true;
    // It stays created and keeps its last picture.
    window->hide();
    return false;
}

void DestroyAreaDefine(QWidget *mainWindow)
{
    delete FindAreaDefine(mainWindow);
}

void DockAreaDefine(QWidget *mainWindow)
{
    TFormAreaDefine *window = FindAreaDefine(mainWindow);
    if (window && window->isVisible())
        window->dockToOwner();
}

void AreaDefineMenuClick(QWidget *mainWindow, bool checked, const QString &programDir, const QString &province,
                         const QString &city)
{
    if (!mainWindow || !mainWindow->isVisible())
        return;
    if (!checked) {
        DestroyAreaDefine(mainWindow);
        return;
    }
    try {
        ShowAreaDefine(mainWindow, programDir, province, city);
    } catch (const StormError &e) {
        reportError(mainWindow, e);
    }
}

void AreaDefineCityLoaded(QWidget *mainWindow, bool menuChecked, const QString &programDir,
                          const QString &province, const QString &city)
{
    if (!menuChecked)
        return;
    try {
        ShowAreaDefine(mainWindow, programDir, province, city);
    } catch (const StormError &e) {
        reportError(mainWindow, e);
    }
}
