#pragma once
// TFormRunoffCapture, "年径流总量控制率…" of the Tools menu: a daily rainfall record read from
// a file, its capture curve (rate 50–95 % against the design rainfall H), the table at 60 to
// 90 %, and both directions: H for a rate, the rate of an H.
#include "calc/RunoffCapture.h"

#include <QWidget>
#include <optional>

class QChartView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TFormRunoffCapture : public QWidget {
    Q_OBJECT
public:
    explicit TFormRunoffCapture(QWidget *parent = nullptr);
    ~TFormRunoffCapture() override;

    // Reads the record; a refused file is said in a message box and the window is emptied.
    bool loadFile(const QString &path);
    // The curve of the record read, when there is one.
    const std::optional<RunoffCapture::Curve> &curve() const { return m_curve; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openFile();
    void showCurve();
    void calculateDirections();
    void clearRecord();

    QPushButton *btn_OpenRain = nullptr;
    QLabel *lbl_RainFile = nullptr;
    QLabel *lbl_Warnings = nullptr;
    QChartView *chart_Capture = nullptr;
    QTableWidget *grid_Capture = nullptr;
    QLineEdit *EditRate = nullptr;
    QLabel *lbl_DepthOfRate = nullptr;
    QLineEdit *EditDepth = nullptr;
    QLabel *lbl_RateOfDepth = nullptr;
    QPlainTextEdit *Memo_Result = nullptr;

    std::optional<RunoffCapture::Record> m_record;
    std::optional<RunoffCapture::Curve> m_curve;
};

// Creates the window on first use under the parent and brings it to the front.
TFormRunoffCapture *ShowRunoffCapture(QWidget *parent);
