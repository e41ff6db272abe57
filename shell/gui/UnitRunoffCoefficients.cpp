/*
 * Builds the composite runoff-coefficient window. A table of surfaces with their ψc and ψm is held
 * in m_table, copied into the grid by fillGrid, and read back by tableOfGrid, so the coefficients
 * edited in the grid are the ones used. calculate reruns after each cell edit and area-unit
 * change. It weighs the rows that have an area, shows ψc, ψm and the worked text, and enables the
 * button that emits ψm. m_filling blocks that rerun while fillGrid writes cells. Saving writes the
 * grid's table to the user file and reloads it; restoring puts the shipped table back in the grid
 * only.
 */
#include "shell/gui/UnitRunoffCoefficients.h"

#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Sets the grid's column order. ColumnCount sizes the grid and bounds the loops over a row's
// cells.
enum Column { ColName, ColVolume, ColFlow, ColArea, ColVolumeChoice, ColFlowChoice, ColumnCount };

// Only the "secondary" and "user" statuses add a note after the source label; any other status
// adds nothing.
QString statusText(const RunoffCoefficients::Table &t)
{
    if (t.status == QLatin1String("secondary"))
        return QStringLiteral("（数据状态：二手资料，未与正式出版物核对，使用前请核对）");
    if (t.status == QLatin1String("user"))
        return QStringLiteral("（用户修改的表）");
    return {};
}

} // namespace

TFormRunoffCoefficients::TFormRunoffCoefficients(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormRunoffCoefficients"));
    setWindowTitle(QStringLiteral("综合径流系数"));
    resize(860, 620);
    auto *layout = new QVBoxLayout(this);
    lbl_Source = new QLabel(this);
    lbl_Source->setObjectName(QStringLiteral("lbl_Source"));
    lbl_Source->setWordWrap(true);
    layout->addWidget(lbl_Source);

    // The grid starts with no rows; fillGrid sets the row count from the table.
    grid_Surfaces = new QTableWidget(0, ColumnCount, this);
    grid_Surfaces->setObjectName(QStringLiteral("grid_Surfaces"));
    grid_Surfaces->setHorizontalHeaderLabels({QStringLiteral("下垫面"), QStringLiteral("雨量径流系数ψc"),
                                              QStringLiteral("流量径流系数ψm"), QStringLiteral("面积"),
                                              QStringLiteral("ψc取值"), QStringLiteral("ψm取值")});
    grid_Surfaces->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    grid_Surfaces->verticalHeader()->hide();
    layout->addWidget(grid_Surfaces, 1);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("面积单位："), this));
    cbb_AreaUnit = new QComboBox(this);
    cbb_AreaUnit->setObjectName(QStringLiteral("cbb_AreaUnit"));
    // The item order matters: calculate treats index 1 as hectares and any other index as square
    // metres.
    cbb_AreaUnit->addItems({QStringLiteral("m2"), QStringLiteral("ha")});
    row->addWidget(cbb_AreaUnit);
    lbl_Result = new QLabel(this);
    lbl_Result->setObjectName(QStringLiteral("lbl_Result"));
    lbl_Result->setWordWrap(true);
    row->addWidget(lbl_Result, 1);
    btn_UsePsi = new QPushButton(QStringLiteral("带入ψ"), this);
    btn_UsePsi->setObjectName(QStringLiteral("btn_UsePsi"));
    btn_UsePsi->setToolTip(QStringLiteral("把流量径流系数ψm带入打开的管段对话框的本段径流系数，或主窗口的综合径流系数ψ"));
    row->addWidget(btn_UsePsi);
    btn_SaveTable = new QPushButton(QStringLiteral("保存系数表"), this);
    btn_SaveTable->setObjectName(QStringLiteral("btn_SaveTable"));
    row->addWidget(btn_SaveTable);
    btn_RestoreTable = new QPushButton(QStringLiteral("恢复原表"), this);
    btn_RestoreTable->setObjectName(QStringLiteral("btn_RestoreTable"));
    row->addWidget(btn_RestoreTable);
    layout->addLayout(row);

    Memo_Result = new QPlainTextEdit(this);
    Memo_Result->setObjectName(QStringLiteral("Memo_Result"));
    Memo_Result->setReadOnly(true);
    Memo_Result->setMaximumHeight(180);
    layout->addWidget(Memo_Result);

    // itemChanged fires for every setItem inside fillGrid. Without the guard, calculate would run
    // while later cells of a row are still null, and item(...)->text() would dereference them.
    connect(grid_Surfaces, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            calculate();
    });
    connect(cbb_AreaUnit, &QComboBox::currentIndexChanged, this, [this] { calculate(); });
    connect(btn_UsePsi, &QPushButton::clicked, this, [this] {
        // The button emits ψm rounded to four decimals, and only when the last calculation
        // succeeded.
        if (m_result)
            emit flowCoefficientChosen(Numbers::roundDecimals(4, m_result->flowCoefficient));
    });
    connect(btn_SaveTable, &QPushButton::clicked, this, &TFormRunoffCoefficients::saveTable);
    connect(btn_RestoreTable, &QPushButton::clicked, this, &TFormRunoffCoefficients::restoreShipped);
}

TFormRunoffCoefficients::~TFormRunoffCoefficients() = default;

void TFormRunoffCoefficients::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormRunoffCoefficients::loadTable(const QString &userFile)
{
    // The user file name is kept even when it cannot be loaded, so saveTable still writes there.
    m_userFile = userFile;
    try {
        m_table = RunoffCoefficients::loadTable(userFile);
    } catch (const StormError &e) {
        // A bad user file is reported and replaced by the program's own table, so the window
        // always has a table.
        Seam::error(this, QStringLiteral("出错：") + e.message() + QStringLiteral("\n改用程序内的径流系数表。"));
        m_table = RunoffCoefficients::shippedTable();
    }
    // calculate is called directly because fillGrid suppresses the recalculation its own cell
    // writes would trigger.
    fillGrid();
    calculate();
}

void TFormRunoffCoefficients::fillGrid()
{
    m_filling = true;
    lbl_Source->setText(QStringLiteral("径流系数来源：") + m_table.source + statusText(m_table));
    grid_Surfaces->setRowCount(int(m_table.surfaces.size()));
    for (int r = 0; r < m_table.surfaces.size(); ++r) {
        const RunoffCoefficients::Surface &s = m_table.surfaces.at(r);
        // The area and both choice cells start empty, so a freshly filled grid has no parts and
        // calculate asks for areas.
        const QStringList texts{s.name, s.volume.text(), s.flow.text(), QString(), QString(), QString()};
        for (int c = 0; c < ColumnCount; ++c)
            grid_Surfaces->setItem(r, c, new QTableWidgetItem(texts.at(c)));
        // Only range coefficients get a tooltip, telling the user that a blank choice takes the
        // middle value.
        grid_Surfaces->item(r, ColVolumeChoice)->setToolTip(
            s.volume.isRange() ? QStringLiteral("在%1之间取值，留空取中值").arg(s.volume.text()) : QString());
        grid_Surfaces->item(r, ColFlowChoice)->setToolTip(
            s.flow.isRange() ? QStringLiteral("在%1之间取值，留空取中值").arg(s.flow.text()) : QString());
    }
    m_filling = false;
}

std::optional<RunoffCoefficients::Table> TFormRunoffCoefficients::tableOfGrid(QString *error) const
{
    // The copy keeps m_table's source and status, and only its surfaces are rebuilt from the grid.
    // The first bad row stops the read, reported with a 1-based number: row index 2 gives "第3行".
    RunoffCoefficients::Table t = m_table;
    t.surfaces.clear();
    for (int r = 0; r < grid_Surfaces->rowCount(); ++r) {
        RunoffCoefficients::Surface s;
        s.name = grid_Surfaces->item(r, ColName)->text().trimmed();
        const auto volume = RunoffCoefficients::parseValue(grid_Surfaces->item(r, ColVolume)->text());
        const auto flow = RunoffCoefficients::parseValue(grid_Surfaces->item(r, ColFlow)->text());
        if (s.name.isEmpty() || !volume || !flow) {
            *error = QStringLiteral("第%1行的下垫面或径流系数有误：系数应为0～1的数值或范围（如0.8~0.9）").arg(r + 1);
            return std::nullopt;
        }
        s.volume = *volume;
        s.flow = *flow;
        t.surfaces << s;
    }
    return t;
}

void TFormRunoffCoefficients::calculate()
{
    m_result.reset();
    Memo_Result->clear();
    btn_UsePsi->setEnabled(false);
    QString error;
    const std::optional<RunoffCoefficients::Table> table = tableOfGrid(&error);
    if (!table) {
        lbl_Result->setText(QStringLiteral("出错：") + error);
        return;
    }
    QList<RunoffCoefficients::Part> parts;
    // Rows without an area are skipped. Row index r is used as the surface index, which is valid
    // because tableOfGrid built exactly one surface per grid row in the same order.
    for (int r = 0; r < grid_Surfaces->rowCount(); ++r) {
        const QString areaText = grid_Surfaces->item(r, ColArea)->text().trimmed();
        if (areaText.isEmpty())
            continue;
        RunoffCoefficients::Part p;
        p.surface = r;
        const QString name = table->surfaces.at(r).name;
        if (!Numbers::parseNumber(areaText, &p.area)) {
            lbl_Result->setText(QStringLiteral("出错：[%1的面积]数值有误，请检查！").arg(name));
            return;
        }
        // Both choice columns go through one loop. target points into p, so a parsed value lands
        // in volumeChoice or flowChoice, and a blank cell leaves that field as Part's default.
        for (const auto &[column, target, label] :
             {std::tuple{ColVolumeChoice, &p.volumeChoice, QStringLiteral("ψc取值")},
              std::tuple{ColFlowChoice, &p.flowChoice, QStringLiteral("ψm取值")}}) {
            const QString text = grid_Surfaces->item(r, column)->text().trimmed();
            if (text.isEmpty())
                continue;
            double v = 0;
            if (!Numbers::parseNumber(text, &v)) {
                lbl_Result->setText(QStringLiteral("出错：[%1的%2]数值有误，请检查！").arg(name, label));
                return;
            }
            *target = v;
        }
        parts << p;
    }
    const auto unit = cbb_AreaUnit->currentIndex() == 1 ? RunoffCoefficients::AreaUnit::Hectare
                                                        : RunoffCoefficients::AreaUnit::SquareMetre;
    // No area entered is a prompt, not an error.
    if (parts.isEmpty()) {
        lbl_Result->setText(QStringLiteral("请在“面积”列输入各下垫面的面积"));
        return;
    }
    // check returns an error when the parts cannot be weighed; weigh runs only after it passes.
    if (const auto e = RunoffCoefficients::check(*table, parts, unit)) {
        lbl_Result->setText(QStringLiteral("出错：") + e->text);
        return;
    }
    m_result = RunoffCoefficients::weigh(*table, parts, unit);
    lbl_Result->setText(QStringLiteral("雨量径流系数ψc=%1，流量径流系数ψm=%2")
                            .arg(Numbers::formatG(Numbers::roundDecimals(4, m_result->volumeCoefficient)),
                                 Numbers::formatG(Numbers::roundDecimals(4, m_result->flowCoefficient))));
    // The worked text's CRLF line ends are turned into LF before it is shown in the plain-text
    // box.
    Memo_Result->setPlainText(QString(m_result->book).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    btn_UsePsi->setEnabled(true);
}

void TFormRunoffCoefficients::saveTable()
{
    QString error;
    // The grid is validated before anything is written, so a bad row leaves the file as it was.
    const std::optional<RunoffCoefficients::Table> table = tableOfGrid(&error);
    if (!table) {
        Seam::error(this, QStringLiteral("出错：") + error);
        return;
    }
    try {
        RunoffCoefficients::saveTable(m_userFile, *table);
    } catch (const StormError &e) {
        Seam::error(this, QStringLiteral("出错：") + e.message());
        return;
    }
    // Reloading shows what was actually saved, including the status note the file now gives.
    loadTable(m_userFile);
    Seam::information(this, QStringLiteral("径流系数表已保存：%1").arg(m_userFile));
}

void TFormRunoffCoefficients::restoreShipped()
{
    // Only the grid and m_table change; the user file keeps its contents until the table is saved.
    m_table = RunoffCoefficients::shippedTable();
    fillGrid();
    calculate();
}

TFormRunoffCoefficients *ShowRunoffCoefficients(QWidget *parent)
{
    auto *form = parent->findChild<TFormRunoffCoefficients *>(QStringLiteral("FormRunoffCoefficients"),
                                                              Qt::FindDirectChildrenOnly);
    // The table is loaded only when the window is first created, so a reused window keeps its
    // edits and areas.
    if (!form) {
        form = new TFormRunoffCoefficients(parent);
        form->loadTable(RunoffCoefficients::userTableFile());
    }
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
