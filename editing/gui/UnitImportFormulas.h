#pragma once
// TFormImportFormulas: the preview of a formula table before it is imported. One row per
// row of the table with its q(2 a, 10 min) and whether it is accepted or why not; "导入"
// appends the accepted rows, "取消" imports nothing.
#include "editing/FormulaTable.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

class TFormImportFormulas : public QDialog {
    Q_OBJECT
public:
    explicit TFormImportFormulas(QWidget *parent = nullptr);

    // Fills the preview from a judged table of the named file.
    void setTable(const FormulaTable::Table &table, const QString &fileName);

    QLabel *lbl_Summary = nullptr;
    QTableWidget *grid_Preview = nullptr;
    QPushButton *btn_Import = nullptr;
    QPushButton *btn_Cancel = nullptr;

    // The columns of grid_Preview.
    enum Column { ColLine, ColProvince, ColCity, ColFormula, ColQ, ColResult, ColumnCount };
};
