#pragma once
// TFormPipeCalc ("雨水管优化计算"): for one material and one design flow, the smallest
// suitable diameter at a given slope, or the slope a given diameter needs, at full bore.
// The window reads its controls into a ToolCalc::PipeToolInput and shows what comes back.
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class StormEngine;

class TFormPipeCalc : public QDialog {
    Q_OBJECT
public:
    // The engine gives the catalogue and the user pipes file; it must outlive the window.
    explicit TFormPipeCalc(StormEngine &engine, QWidget *parent = nullptr);

    // The opening steps, without showing the window: the main window's material list
    // (ditch kinds are removed here) and its selected index, the text of its slope field
    // EditHengGuanPoDu and its flow per pipe A_雨水流量_ls. Ends with cbb_PipeChange,
    // which calculates (silently: the window is not visible yet).
    void takeOver(const QStringList &materials, int selectedIndex, const QString &slopeText, double flowLs);

    QToolButton *btn_Pipe = nullptr;
    QComboBox *cbb_Pipe = nullptr;
    QToolButton *btn_Flow = nullptr;
    QLineEdit *edt_Flow = nullptr;
    QComboBox *cbb_Flow = nullptr;
    QCheckBox *chk_CalcByInner = nullptr;
    QRadioButton *rb_ByPoDu = nullptr;
    QToolButton *btn_PoDu = nullptr;
    QLineEdit *edt_PoDu = nullptr;
    QLabel *Label2 = nullptr;
    QRadioButton *rb_ByDiameter = nullptr;
    QToolButton *btn_Diameter = nullptr;
    QComboBox *cbb_Diameter = nullptr;
    QLabel *lbl_RealFlow = nullptr;
    QPushButton *btn_Calc = nullptr;
    QPushButton *Button1 = nullptr;

    // Set while a calculation runs; a calculation asked for meanwhile does nothing.
    bool IsCalcing = false;

    void cbb_PipeChange();
    void rb_ByPoDuClick();
    void btn_CalcClick();
    void PipeToolCalc();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();

    StormEngine &m_engine;
};

// The Tools menu's "雨水管优化计算" (SmallToolClick, tag 1): a new window that takes over
// the main window's values, shown modally and destroyed when it closes. In the dialog
// seam's test mode the window stays open without a modal loop; the returned pointer then
// lets a test look at it (it becomes null once the window is closed).
QPointer<TFormPipeCalc> OpenPipeCalc(QWidget *parent, StormEngine &engine, const QStringList &materials,
                                     int selectedIndex, const QString &slopeText, double flowLs);
