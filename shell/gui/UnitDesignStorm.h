#pragma once
// TFormDesignStorm, "设计暴雨雨型…" of the Tools menu: the Chicago design storm of the main
// window's province, city and formula choice for a return period, a total duration, a time
// step and a peak coefficient; the table of the blocks, a bar chart of their intensity with
// the cumulative depth, a warning line when the formula's stated durations or return
// periods do not cover the storm, and the exports (CSV, SWMM input file, SWMM rain-gauge
// data file). The window calculates on a session of its own over the program's catalogue
// connection.
#include "calc/DesignStorm.h"
#include "calc/StorageFormulas.h"
#include "calc/IdfTable.h"

#include <QWidget>
#include <memory>
#include <optional>

class QChart;
class QChartView;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The main window's choice for the storm windows: the connection and user files, city and
// formula, and the P and area F (ha) of its fields.
struct StormWindowSource {
    SessionSource session;
    IdfTable::Query query;
    QString repeatYear;      // the main window's P text
    double areaHa = 1;       // the main window's F in ha, 1 when it has none
};

// The session and the settled city of a storm window.
class StormWindowEngine {
public:
    // Opens a session over the source's connection and loads the city; false with the
    // message when it cannot (the message is "出错：…").
    bool open(const StormWindowSource &source, QString *message);
    bool isOpen() const { return m_engine != nullptr; }
    // The storm for the input; the outcome tells a refused input or a failure.
    DesignStorm::Outcome compute(const DesignStorm::Input &input);
    // The formula settled for P and t, with its b, n and intensity (the standard's storage
    // formula); `why` when there is none.
    StorageFormulas::SettledFormula settle(double P, double tMin);
    const QString &city() const { return m_source.city; }

private:
    std::unique_ptr<StormEngine> m_engine;
    DesignStorm::Source m_source;
};

class TFormDesignStorm : public QWidget {
    Q_OBJECT
public:
    explicit TFormDesignStorm(QWidget *parent = nullptr);
    ~TFormDesignStorm() override;

    // Opens the engine for the source, fills P and F from it and calculates. Returns false
    // (after the "出错：…" box) when the catalogue or the city cannot be opened.
    bool setSource(const StormWindowSource &source);

    // Reads the fields and calculates: a refused field gets the balloon, and table, chart and
    // exports are emptied until the inputs are good again.
    void calculate();
    const DesignStorm::Storm *storm() const { return m_storm ? &*m_storm : nullptr; }
    QChart *chart() const;

    QLabel *lbl_Source = nullptr;
    QLineEdit *EditRepeatYear = nullptr;
    QLineEdit *EditDuration = nullptr;
    QLineEdit *EditStep = nullptr;
    QLineEdit *EditPeak = nullptr;
    QLineEdit *EditArea = nullptr;
    QLabel *lbl_Warning = nullptr;
    QLabel *lbl_Total = nullptr;
    QTableWidget *grid_Storm = nullptr;
    QChartView *chartView = nullptr;
    QPushButton *btn_ExportCsv = nullptr;
    QPushButton *btn_ExportSwmm = nullptr;
    QPushButton *btn_ExportDat = nullptr;

    // The exports ask for the file name through the dialog seam; failures show "出错：…".
    void btn_ExportCsvClick();
    void btn_ExportSwmmClick();
    void btn_ExportDatClick();

protected:
    // Escape closes the window.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showStorm();
    void clearStorm();
    void exportLines(const QString &caption, const QString &filter, const QString &suffix,
                     const std::function<QStringList()> &make);

    StormWindowEngine m_engine;
    std::optional<DesignStorm::Storm> m_storm;
    QString m_lastDir;
};

// "设计暴雨雨型…": creates the window on first use (a child of `owner`, the main window),
// fills it from the source and brings it to the front.
TFormDesignStorm *ShowDesignStorm(QWidget *owner, const StormWindowSource &source);
