#include "editing/gui/UnitImportFormulas.h"

#include "common/gui/PlainHover.h"

#include "editing/FormulaEdit.h"
#include "common/Numbers.h"
#include "common/UserText.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFormImportFormulas::TFormImportFormulas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormImportFormulas"));
    setWindowTitle(QStringLiteral("从表格导入公式"));
    lbl_Summary = new QLabel(this);
    lbl_Summary->setObjectName(QStringLiteral("lbl_Summary"));
    lbl_Summary->setTextFormat(Qt::PlainText);
    lbl_Summary->setWordWrap(true);
    grid_Preview = new QTableWidget(this);
    grid_Preview->setObjectName(QStringLiteral("grid_Preview"));
    grid_Preview->setColumnCount(ColumnCount);
    grid_Preview->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("省/直辖市"), QStringLiteral("市/地"),
                                             QStringLiteral("公式"), QStringLiteral("q(2年,10分钟)"),
                                             QStringLiteral("结果")});
    grid_Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_Preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_Preview->verticalHeader()->hide();
    grid_Preview->horizontalHeader()->setStretchLastSection(true);
    btn_Import = new QPushButton(QStringLiteral("导入"), this);
    btn_Import->setObjectName(QStringLiteral("btn_Import"));
    btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    connect(btn_Import, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Import);
    buttons->addWidget(btn_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_Summary);
    layout->addWidget(grid_Preview, 1);
    layout->addLayout(buttons);
    resize(760, 420);
}

void TFormImportFormulas::setTable(const FormulaTable::Table &table, const QString &fileName)
{
    const int accepted = table.acceptedCount();
    const int refused = static_cast<int>(table.rows.size()) - accepted;
    lbl_Summary->setText(QStringLiteral("%1（%2）：共%3行，可导入%4行，不导入%5行。导入的公式追加到自定义公式文件。")
                             .arg(QFileInfo(fileName).fileName(), table.encoding)
                             .arg(table.rows.size())
                             .arg(accepted)
                             .arg(refused));
    grid_Preview->setRowCount(static_cast<int>(table.rows.size()));
    for (int r = 0; r < table.rows.size(); ++r) {
        const FormulaTable::Row &row = table.rows.at(r);
        const bool readable = row.formula.Formula_Type != 0;
        const QString q = row.q2y10Valid ? Numbers::formatG(Numbers::roundDecimals(2, row.q2y10)) : QString();
        const QStringList texts = {QString::number(row.line),
                                   row.province,
                                   row.city,
                                   readable ? FormulaEdit::displayTextOf(row.formula) : QString(),
                                   q,
                                   row.accepted ? QStringLiteral("导入") : row.reason};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts.at(c));
            item->setToolTip(UserText::PlainHover(texts.at(c)));
            if (!row.accepted)
                item->setForeground(QColor(0xB0, 0x00, 0x20));
            grid_Preview->setItem(r, c, item);
        }
    }
    grid_Preview->resizeColumnsToContents();
    btn_Import->setEnabled(accepted > 0);
}
