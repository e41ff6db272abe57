#pragma once
// TFormRectDitchCalc ("矩形(梯形)明沟计算"): the flow and velocity of a rectangular or
// trapezoidal ditch, open or covered, at a given water depth, or the water depth and
// velocity for a given flow. It takes nothing from the main window; the window reads its
// controls into a ToolCalc::DitchToolInput and shows the result line that comes back.
#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TFormRectDitchCalc : public QDialog {
    Q_OBJECT
public:
    // FormCreate: the initial values, the first style applied and one calculation, so the
    // window opens with the result for the initial values.
    explicit TFormRectDitchCalc(QWidget *parent = nullptr);

    // The opening steps of the Tools menu: the style list refilled with the four ditch
    // kinds and the first, "矩形明沟", selected.
    void fillStyles();

    QToolButton *SpeedButton3 = nullptr;
    QComboBox *cbb_GouStyleList = nullptr;
    QToolButton *btn_Pipe = nullptr;
    QLineEdit *edt_GouKuan = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLineEdit *edt_CuCaoXiShu = nullptr;
    QToolButton *btn_Flow = nullptr;
    QLineEdit *edt_ShuiLiPoJiang = nullptr;
    QToolButton *btn_BianPoXiShu = nullptr;
    QLineEdit *edt_BianPoXiShu = nullptr;
    QRadioButton *rb_ByShuiShen = nullptr;
    QToolButton *btn_ShuiShen = nullptr;
    QLineEdit *edt_ShuiShen = nullptr;
    QLabel *lbl_ShuiShen = nullptr;
    QRadioButton *rb_ByLiuLiang = nullptr;
    QToolButton *btn_LiuLiang = nullptr;
    QLineEdit *edt_LiuLiang = nullptr;
    QComboBox *cbb_LiuLiang = nullptr;
    QLabel *lbl_Result = nullptr;
    QPushButton *btn_Calc = nullptr;
    QPushButton *Button1 = nullptr;

    // Set while a calculation runs; a calculation asked for meanwhile does nothing.
    bool IsCalcing = false;

    void cbb_GouStyleListChange();
    void rb_ByShuiShenClick();
    void btn_CalcClick();
    void DitchToolCalc();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QLineEdit *fieldEdit(int field) const;
};

// The Tools menu's "矩形(梯形)明沟计算" (SmallToolClick, tag 2): a new window with the
// initial values, shown modally and destroyed when it closes. In the dialog seam's test
// mode the window stays open without a modal loop; the returned pointer lets a test look
// at it (it becomes null once the window is closed).
QPointer<TFormRectDitchCalc> OpenRectDitchCalc(QWidget *parent);
