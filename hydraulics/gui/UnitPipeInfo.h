#pragma once
// TFormPipeInfo ("编辑管道参数"): shows one pipe material (from the user pipes file or the
// catalogue), lets the user edit its diameter series, symbol, roughness and type, and
// saves them as a section of the user pipes file. Saving under a catalogue name overrides
// that material; saving under a typed new name adds one. The window checks nothing: the
// user's texts are saved as they stand.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class StormEngine;

class TFormPipeInfo : public QDialog {
    Q_OBJECT
public:
    // FormCreate. The engine gives the catalogue and the user pipes file; it must outlive
    // the window.
    explicit TFormPipeInfo(StormEngine &engine, QWidget *parent = nullptr);

    // The first opening's steps: the main window's material list without the ditch kinds,
    // its selected entry (the first when that was a ditch kind), and that material loaded.
    void takeOver(const QStringList &materials, int selectedIndex);

    QToolButton *btn_Pipe = nullptr;
    QComboBox *cbb_Pipe = nullptr;
    QToolButton *btn_Pre = nullptr;
    QLineEdit *edt_Pre = nullptr;
    QToolButton *btn_PipeType = nullptr;
    QComboBox *cbb_PipeType = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLineEdit *edt_HW = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QPushButton *Button2 = nullptr; // 增加, tag 1
    QPushButton *Button3 = nullptr; // 删除, tag 2
    QPushButton *Button5 = nullptr; // 上移, tag 3
    QPushButton *Button4 = nullptr; // 下移, tag 4
    QPushButton *Button6 = nullptr; // 保存, tag 5
    QPushButton *Button1 = nullptr; // 退出, tag 6

    // Loads the material of the selected entry; while a name that is no entry is typed,
    // nothing is selected and the fields show an empty material.
    void cbb_PipeChange();
    // The six buttons' handler, acting on the tag.
    void Button1Click(int tag);

    // The grid's rows as they stand (column 0, column 1), in grid order.
    QStringList nominalCells() const;
    QStringList innerCells() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void showMaterial(const QString &name, bool load);
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);
    void swapRows(int a, int b);
    void rowDragged(int logical, int oldVisual, int newVisual);

    StormEngine &m_engine;
    bool m_dragging = false;
};

// The File menu's "编辑管道参数" (menu_PipeInfoClick). The window is created at the first
// call only, kept in `window` (a member of the main window, null at first) and parented
// to `parent`, so it lives as long as the main window; the first call takes over the
// material list and the selection, later calls show the window as it was left. Shown
// modally; in the dialog seam's test mode it stays open without a modal loop.
TFormPipeInfo *OpenPipeInfo(TFormPipeInfo *&window, QWidget *parent, StormEngine &engine,
                            const QStringList &materials, int selectedIndex);
