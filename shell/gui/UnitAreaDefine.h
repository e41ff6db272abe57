#pragma once
// TFormAreaDefine: the small borderless window "暴雨强度公式适用范围" beside the main
// window that shows the picture of the area in which the current city's formulas apply.
// It is owned by the main window, docked at its right edge when a picture is loaded and
// while the main window moves, can be dragged away by the picture, and a double click on
// the picture toggles between the default size and the picture's natural size.
//
// Sizes are given for 96 dpi and follow the screen's dpi: the default client size is
// 300 × 350 at 96 dpi. Sizes in screen pixels are converted to the window's own
// (device-independent) pixels with its device pixel ratio.
#include <QFrame>
#include <QImage>
#include <QString>
#include <QWidget>

// Image_AreaDefine: the picture, centred, scaled proportionally to fit (also enlarged).
class AreaPictureView : public QWidget {
    Q_OBJECT
public:
    explicit AreaPictureView(QWidget *parent = nullptr);
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // Where the picture shows inside the view.
    QRect pictureRect() const;

signals:
    void doubleClicked();
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
};

class TFormAreaDefine : public QWidget {
    Q_OBJECT
public:
    // owner: the main window; the window is destroyed with it.
    explicit TFormAreaDefine(QWidget *owner);

    QFrame *Bevel1 = nullptr; // top
    QFrame *Bevel2 = nullptr; // bottom
    QFrame *Bevel3 = nullptr; // left
    QFrame *Bevel4 = nullptr; // right
    AreaPictureView *Image_AreaDefine = nullptr;

    // LoadAreaPicture: when the file exists, loads it, places the window at the main
    // window's right edge and shows it without taking the focus; returns whether the file
    // existed. The window keeps its size. Throws StormError with the picture loader's
    // message when the file is no readable picture.
    bool LoadAreaPicture(const QString &fileName);
    QString pictureFile() const { return m_pictureFile; }

    // The size toggle between the default size and the picture's natural size.
    void Image_AreaDefineDblClick();
    // Hands the window to the system's move loop, so the user drags it by the picture.
    void Image_AreaDefineMouseDown();

    // The screen's dpi as seen by this window: 96 × its device pixel ratio (× the logical
    // dpi's departure from 96 where the platform scales fonts instead).
    int screenDpi() const;
    // The client size in screen pixels, and setting it from screen pixels.
    QSize physicalClientSize() const;
    void setPhysicalClientSize(const QSize &size);
    // The default client size (300 × 350 at 96 dpi) at this window's dpi.
    void setDefaultClientSize();
    // Places the window at the owner's right edge, top aligned with it.
    void dockToOwner();

signals:
    // A press on the picture asked the system to move the window.
    void dragRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal pixelScale() const;
    int toLogical(int physical) const;

    QString m_pictureFile;
};

// The main window's area window; null while it does not exist.
TFormAreaDefine *FindAreaDefine(QWidget *mainWindow);

// ShowAreaDefine: creates the window when it does not exist (default size), shows the
// first picture found for the province and city in the folders Paths::resDirs(programDir)
// (ProgramDir's folder res for a portable folder), or hides the window when there is none; returns whether a picture was found. Throws StormError when
// the picture found cannot be read.
bool ShowAreaDefine(QWidget *mainWindow, const QString &programDir, const QString &province, const QString &city);

// Destroys the area window (it is created again when next needed).
void DestroyAreaDefine(QWidget *mainWindow);

// The main window's moved handler: keeps a visible area window docked at its right edge.
void DockAreaDefine(QWidget *mainWindow);

// The body of TFormStormCalc.menu_ShowAreaDefineClick, given the item's new check state:
// nothing while the main window is hidden; checked: ShowAreaDefine; unchecked: destroys
// the window. A picture that cannot be read is reported ("出错：" and the message).
void AreaDefineMenuClick(QWidget *mainWindow, bool checked, const QString &programDir, const QString &province,
                         const QString &city);

// For TFormStormCalc.cbb_CityChange after a city has been loaded: when the menu item is
// checked, ShowAreaDefine, a picture that cannot be read being reported.
void AreaDefineCityLoaded(QWidget *mainWindow, bool menuChecked, const QString &programDir,
                          const QString &province, const QString &city);
