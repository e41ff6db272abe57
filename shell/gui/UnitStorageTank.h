#pragma once
// TFormStorageTank, "雨水调蓄池…" of the Tools menu: the volume of a detention tank for peak
// shaving (from the Chicago design storm of the main window's city and formula, against the
// outflow the downstream pipes carry) or for runoff-pollution control, and the time to
// empty it; the calculation book in the manner of the main window's.
#include "shell/gui/UnitDesignStorm.h"

#include <QHash>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class TFormStorageTank : public QWidget {
    Q_OBJECT
public:
    explicit TFormStorageTank(QWidget *parent = nullptr);
    ~TFormStorageTank() override;

    // Opens the engine for the source (for the design storm), fills P and F and calculates.
    bool setSource(const StormWindowSource &source);
    // Reads the fields of the chosen kind and calculates; a refused field gets the balloon
    // and the book is emptied.
    void calculate();
    // The volume of the last good calculation (the book's last line), or none.
    std::optional<double> volume() const { return m_volume; }

    QRadioButton *rb_PeakShaving = nullptr;
    QRadioButton *rb_Pollution = nullptr;
    QRadioButton *rb_Standard = nullptr;  // 削峰调蓄（规范公式）
    QRadioButton *rb_Combined = nullptr;  // 合流制溢流控制
    QRadioButton *rb_SourceControl = nullptr; // 源头控制
    QLabel *lbl_Source = nullptr;
    QLineEdit *EditRepeatYear = nullptr;
    QLineEdit *EditDuration = nullptr;
    QLineEdit *EditStep = nullptr;
    QLineEdit *EditPeak = nullptr;
    QLineEdit *EditArea = nullptr;
    QLineEdit *EditPsi = nullptr;
    QLineEdit *EditOutflow = nullptr;
    QLineEdit *EditCapture = nullptr;
    QLineEdit *EditBeta = nullptr;
    QLineEdit *EditEfficiency = nullptr;
    QLineEdit *EditStormTime = nullptr;   // t of the standard's formula
    QLineEdit *EditTi = nullptr;
    QLineEdit *EditN = nullptr;
    QLineEdit *EditN0 = nullptr;
    QLineEdit *EditDryFlow = nullptr;
    QLineEdit *EditRainfall = nullptr;    // H of source control
    QPlainTextEdit *Memo_Result = nullptr;

protected:
    // Escape closes the window.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateVisibility();
    void showError(QLineEdit *field, const QString &text);

    StormWindowEngine m_engine;
    std::optional<double> m_volume;
    enum Kind { KindPeak, KindPollution, KindStandard, KindCombined, KindSource };
    Kind currentKind() const;
    // The standard's formulas (peak shaving, combined sewers, source control).
    void calculateByFormula(Kind kind);
    // The rows of the window with the kinds they belong to.
    QList<std::pair<QWidget *, QList<int>>> m_rows;
    QHash<QLineEdit *, QString> m_labels; // "[汇水面积F(ha)]" for the balloon
};

// "雨水调蓄池…": creates the window on first use, fills it from the main window's choice and
// brings it to the front.
TFormStorageTank *ShowStorageTank(QWidget *owner, const StormWindowSource &source);
