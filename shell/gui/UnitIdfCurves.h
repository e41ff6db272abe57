#pragma once
// TFormIdfCurves, "暴雨强度曲线" of the Tools menu: the intensity-duration-frequency curves
// of the current calculation's formula (for an automatic city, the formula the automatic
// choice gives for each P and t) for t from 1 to 180 minutes and P = 1, 2, 3, 5, 10, 20, 30,
// 50, 100 years, those the formula admits, with the current P and t marked and the values
// under the mouse read out; and on a second tab the table of q and i (mm/min, mm/h) for
// the usual durations by P. The chart saves as PNG or SVG, the table as CSV or xlsx, and
// the table copies to the clipboard.
//
// The window calculates on a session of its own over the program's catalogue connection,
// so the main window's formula list, selection and calculation record stay as they are.
#include "calc/IdfTable.h"
#include "shell/gui/IdfChart.h"

#include <QWidget>
#include <limits>
#include <memory>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

// What the window shows: the connection and user files, the city and formula, the current
// P and t.
struct IdfCurveSource {
    SessionSource session;
    IdfTable::Query query;
    double currentP = std::numeric_limits<double>::quiet_NaN();
    double currentT = std::numeric_limits<double>::quiet_NaN();
};

class TFormIdfCurves : public QWidget {
    Q_OBJECT
public:
    explicit TFormIdfCurves(QWidget *parent = nullptr);
    ~TFormIdfCurves() override;

    // Calculates the curves and the table for the source. A catalogue that cannot be
    // listed, or a city it does not hold, is reported ("出错：…") and leaves the window
    // empty; returns false then.
    bool setSource(const IdfCurveSource &source);
    // The same on an engine whose city is loaded (the engine is used, not kept).
    void computeWith(StormEngine &engine, const IdfTable::Query &query, double currentP, double currentT);

    const IdfTable::Table &curves() const { return m_curves; }  // P × every minute 1..180
    const IdfTable::Table &table() const { return m_table; }    // P × the printed durations
    IdfTable::Unit unit() const;
    void setUnit(IdfTable::Unit unit);

    // Where a value of the table tab stands in grid_Table.
    int tableRowOf(IdfTable::Unit unit, int durationIndex) const;
    int tableColumnOf(int periodIndex) const;

    // The read-out line for a duration (the values of every curve at t).
    QString readOutText(double t) const;
    IdfChartModel chartModel() const;

    // --- controls ------------------------------------------------------------------------
    QLabel *lbl_Source = nullptr;
    QComboBox *cbb_Unit = nullptr;
    QCheckBox *chk_LogT = nullptr;
    QCheckBox *chk_LogQ = nullptr;
    QTabWidget *tabs = nullptr;
    IdfChartWidget *chart = nullptr;
    QLabel *lbl_ReadOut = nullptr;
    QTableWidget *grid_Table = nullptr;
    QPushButton *btn_SaveChart = nullptr;
    QPushButton *btn_SaveTable = nullptr;
    QPushButton *btn_CopyTable = nullptr;

    // --- handlers (the file name comes from the save dialog) ------------------------------
    void btn_SaveChartClick();
    void btn_SaveTableClick();
    void btn_CopyTableClick();
    // Writes the chart (.png or .svg by the extension) or the table (.csv or .xlsx);
    // throws StormError naming the file when it cannot.
    void saveChart(const QString &fileName) const;
    void saveTable(const QString &fileName) const;

protected:
    // Escape closes the window.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshChart();
    void refreshTable();
    void showReadOut(double t);

    IdfTable::Table m_curves;
    IdfTable::Table m_table;
    IdfTable::Cell m_current;        // the intensity at the current P and t
    QList<double> m_currentCurve;    // the current P's curve when P is not a standard one
    double m_currentP = std::numeric_limits<double>::quiet_NaN();
    double m_currentT = std::numeric_limits<double>::quiet_NaN();
    QString m_formulaText;
};

// "暴雨强度曲线": creates the window on first use (kept as a child of `owner`, the main
// window), fills it from the source and brings it to the front.
TFormIdfCurves *ShowIdfCurves(QWidget *owner, const IdfCurveSource &source);
