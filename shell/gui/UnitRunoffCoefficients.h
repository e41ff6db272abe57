#pragma once
// TFormRunoffCoefficients, "综合径流系数…" of the Tools menu: the areas of a catchment by
// surface type and their area-weighted volume and flow coefficients. The table of surface
// types comes with its source and status; its values can be edited and kept as the user's
// table beside the user formulas. The flow coefficient can be carried into the ψ field of
// the main window.
#include "calc/RunoffCoefficients.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TFormRunoffCoefficients : public QWidget {
    Q_OBJECT
public:
    explicit TFormRunoffCoefficients(QWidget *parent = nullptr);
    ~TFormRunoffCoefficients() override;

    // Reads the user's table (or the shipped one) into the grid.
    void loadTable(const QString &userFile);
    // Reads the grid and weighs; a refused entry is said under the grid.
    void calculate();
    const std::optional<RunoffCoefficients::Result> &result() const { return m_result; }

signals:
    // "带入ψ": the flow coefficient, rounded as the book shows it.
    void flowCoefficientChosen(double psi);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillGrid();
    std::optional<RunoffCoefficients::Table> tableOfGrid(QString *error) const;
    void saveTable();
    void restoreShipped();

    QLabel *lbl_Source = nullptr;
    QTableWidget *grid_Surfaces = nullptr;
    QComboBox *cbb_AreaUnit = nullptr;
    QLabel *lbl_Result = nullptr;
    QPlainTextEdit *Memo_Result = nullptr;
    QPushButton *btn_UsePsi = nullptr;
    QPushButton *btn_SaveTable = nullptr;
    QPushButton *btn_RestoreTable = nullptr;

    RunoffCoefficients::Table m_table;
    QString m_userFile;
    std::optional<RunoffCoefficients::Result> m_result;
    bool m_filling = false;
};

// Creates the window on first use under the parent, reads the user's table and brings it to
// the front.
TFormRunoffCoefficients *ShowRunoffCoefficients(QWidget *parent);
