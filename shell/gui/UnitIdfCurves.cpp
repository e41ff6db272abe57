#include "shell/gui/UnitIdfCurves.h"

#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/UserText.h"
#include "common/gui/PlainHover.h"
#include "book/BookFont.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"

#include <QKeyEvent>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

using IdfTable::Unit;

namespace {

// One colour per standard return period, in order, then black for the current P.
const QList<QColor> &curveColors()
{
    static const QList<QColor> colors = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                                         QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                         QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0x17, 0xbe, 0xcf)};
    return colors;
}

const QSize kPictureSize(1200, 800);

bool isStandardPeriod(double P)
{
    for (const double s : IdfTable::standardPeriods()) {
        if (std::fabs(s - P) < 1e-9)
            return true;
    }
    return false;
}

QString chartFilters()
{
    return QStringLiteral("PNG图片 (*.png);;SVG矢量图 (*.svg)");
}

QString tableFilters()
{
    return QStringLiteral("CSV文件 (*.csv);;Excel工作簿 (*.xlsx)");
}

// The extension that the chosen file type gives, unless the name already has one of the two.
QString withExtension(const QString &fileName, const QString &selectedFilter, const QStringList &extensions)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (extensions.contains(suffix))
        return fileName;
    for (const QString &ext : extensions) {
        if (selectedFilter.contains(QStringLiteral("*.") + ext))
            return fileName + QLatin1Char('.') + ext;
    }
    return fileName + QLatin1Char('.') + extensions.first();
}

} // namespace

TFormIdfCurves::TFormIdfCurves(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormIdfCurves"));
    setWindowTitle(QStringLiteral("暴雨强度曲线"));
    resize(900, 640);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lbl_Source = new QLabel(this);
    lbl_Source->setObjectName(QStringLiteral("lbl_Source"));
    lbl_Source->setWordWrap(true);
    // Province and city may come from the user formulas file: shown as they stand.
    lbl_Source->setTextFormat(Qt::PlainText);
    top->addWidget(lbl_Source, 1);
    top->addWidget(new QLabel(QStringLiteral("单位："), this));
    cbb_Unit = new QComboBox(this);
    cbb_Unit->setObjectName(QStringLiteral("cbb_Unit"));
    for (const Unit u : IdfTable::allUnits())
        cbb_Unit->addItem(IdfTable::blockTitle(u));
    top->addWidget(cbb_Unit);
    chk_LogT = new QCheckBox(QStringLiteral("t对数坐标"), this);
    chk_LogT->setObjectName(QStringLiteral("chk_LogT"));
    chk_LogQ = new QCheckBox(QStringLiteral("强度对数坐标"), this);
    chk_LogQ->setObjectName(QStringLiteral("chk_LogQ"));
    top->addWidget(chk_LogT);
    top->addWidget(chk_LogQ);
    layout->addLayout(top);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    auto *chartPage = new QWidget(tabs);
    auto *chartLayout = new QVBoxLayout(chartPage);
    chart = new IdfChartWidget(chartPage);
    chart->setObjectName(QStringLiteral("chart"));
    lbl_ReadOut = new QLabel(chartPage);
    lbl_ReadOut->setObjectName(QStringLiteral("lbl_ReadOut"));
    lbl_ReadOut->setWordWrap(true);
    lbl_ReadOut->setMinimumHeight(lbl_ReadOut->fontMetrics().height() * 2 + 4);
    btn_SaveChart = new QPushButton(QStringLiteral("保存图片..."), chartPage);
    btn_SaveChart->setObjectName(QStringLiteral("btn_SaveChart"));
    chartLayout->addWidget(chart, 1);
    auto *chartBottom = new QHBoxLayout;
    chartBottom->addWidget(lbl_ReadOut, 1);
    chartBottom->addWidget(btn_SaveChart);
    chartLayout->addLayout(chartBottom);
    tabs->addTab(chartPage, QStringLiteral("曲线"));

    auto *tablePage = new QWidget(tabs);
    auto *tableLayout = new QVBoxLayout(tablePage);
    grid_Table = new QTableWidget(tablePage);
    grid_Table->setObjectName(QStringLiteral("grid_Table"));
    grid_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_Table->horizontalHeader()->setVisible(false);
    grid_Table->verticalHeader()->setVisible(false);
    tableLayout->addWidget(grid_Table, 1);
    auto *tableBottom = new QHBoxLayout;
    tableBottom->addStretch(1);
    btn_CopyTable = new QPushButton(QStringLiteral("复制到剪贴板"), tablePage);
    btn_CopyTable->setObjectName(QStringLiteral("btn_CopyTable"));
    btn_SaveTable = new QPushButton(QStringLiteral("保存表格..."), tablePage);
    btn_SaveTable->setObjectName(QStringLiteral("btn_SaveTable"));
    tableBottom->addWidget(btn_CopyTable);
    tableBottom->addWidget(btn_SaveTable);
    tableLayout->addLayout(tableBottom);
    tabs->addTab(tablePage, QStringLiteral("查算表"));
    layout->addWidget(tabs, 1);

    connect(cbb_Unit, &QComboBox::currentIndexChanged, this, [this] { refreshChart(); });
    connect(chk_LogT, &QCheckBox::toggled, this, [this] { refreshChart(); });
    connect(chk_LogQ, &QCheckBox::toggled, this, [this] { refreshChart(); });
    connect(chart, &IdfChartWidget::hovered, this, [this](double t) { showReadOut(t); });
    connect(btn_SaveChart, &QPushButton::clicked, this, [this] { btn_SaveChartClick(); });
    connect(btn_SaveTable, &QPushButton::clicked, this, [this] { btn_SaveTableClick(); });
    connect(btn_CopyTable, &QPushButton::clicked, this, [this] { btn_CopyTableClick(); });
}

TFormIdfCurves::~TFormIdfCurves() = default;

void TFormIdfCurves::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFormIdfCurves::setSource(const IdfCurveSource &source)
{
    try {
        const std::unique_ptr<StormEngine> session = StormEngine::openSession(source.session, BookFont::measure());
        session->loadCityEntry(source.query.province, source.query.city, source.query.showMainOnly,
                               source.query.formulaEntry);
        IdfTable::Query query = source.query;
        query.formulaEntry = session->selectedEntry();
        computeWith(*session, query, source.currentP, source.currentT);
        return true;
    } catch (const StormError &e) {
        m_curves = {};
        m_table = {};
        m_current = {};
        m_currentCurve.clear();
        m_formulaText.clear();
        lbl_Source->clear();
        refreshChart();
        refreshTable();
        Seam::error(this, Messages::errorText(e));
        return false;
    }
}

void TFormIdfCurves::computeWith(StormEngine &engine, const IdfTable::Query &query, double currentP, double currentT)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_curves = IdfTable::compute(engine, query, IdfTable::standardPeriods(), IdfTable::curveDurations());
    m_table = IdfTable::compute(engine, query, IdfTable::standardPeriods(), IdfTable::tableDurations());
    m_currentP = currentP;
    m_currentT = currentT;
    m_current = {};
    m_currentCurve.clear();
    if (std::isfinite(currentP) && currentP > 0 && std::isfinite(currentT) && currentT > 0)
        m_current = IdfTable::intensityAt(engine, query, currentP, currentT);
    if (std::isfinite(currentP) && currentP > 0 && !isStandardPeriod(currentP)) {
        const IdfTable::Table extra = IdfTable::compute(engine, query, {currentP}, IdfTable::curveDurations());
        for (const IdfTable::Cell &c : extra.cells.first())
            m_currentCurve << (c.ok ? c.q : std::numeric_limits<double>::quiet_NaN());
        // A P without any value draws no curve.
        if (extra.admittedPeriods().isEmpty())
            m_currentCurve.clear();
    }
    QApplication::restoreOverrideCursor();

    // The formulas the values came from: one, or the automatic choice's several.
    QStringList used;
    for (const auto &row : std::as_const(m_curves.cells)) {
        for (const IdfTable::Cell &c : row) {
            if (c.ok && !used.contains(c.formula))
                used << c.formula;
        }
    }
    if (used.isEmpty())
        m_formulaText = QStringLiteral("没有对应的公式");
    else if (used.size() == 1)
        m_formulaText = used.first();
    else
        m_formulaText = QStringLiteral("按P-t自动选择（各P、t分别取公式，共%1个）").arg(used.size());
    lbl_Source->setText(QStringLiteral("%1-%2    公式：%3").arg(query.province, query.city, m_formulaText));
    setWindowTitle(QStringLiteral("暴雨强度曲线 - %1-%2").arg(query.province, query.city));
    refreshChart();
    refreshTable();
}

Unit TFormIdfCurves::unit() const
{
    const int i = cbb_Unit->currentIndex();
    return i >= 0 && i < IdfTable::allUnits().size() ? IdfTable::allUnits().at(i) : Unit::LSha;
}

void TFormIdfCurves::setUnit(Unit unit)
{
    cbb_Unit->setCurrentIndex(static_cast<int>(IdfTable::allUnits().indexOf(unit)));
}

IdfChartModel TFormIdfCurves::chartModel() const
{
    const Unit u = unit();
    IdfChartModel m;
    m.title = QStringLiteral("%1-%2 暴雨强度曲线").arg(m_curves.province, m_curves.city);
    m.yTitle = IdfTable::blockTitle(u);
    m.logX = chk_LogT->isChecked();
    m.logY = chk_LogQ->isChecked();
    m.hoverX = chart->model().hoverX;
    for (const int p : m_curves.admittedPeriods()) {
        IdfCurve c;
        c.label = IdfTable::periodHeader(m_curves.periods.at(p));
        c.color = curveColors().at(p % curveColors().size());
        for (qsizetype t = 0; t < m_curves.durations.size(); ++t) {
            const IdfTable::Cell &cell = m_curves.cells.at(p).at(t);
            c.points << QPointF(m_curves.durations.at(t),
                                cell.ok ? IdfTable::valueOf(cell, u) : std::numeric_limits<double>::quiet_NaN());
        }
        m.curves << c;
    }
    if (!m_currentCurve.isEmpty()) {
        IdfCurve c;
        c.label = IdfTable::periodHeader(m_currentP) + QStringLiteral("(当前)");
        c.color = Qt::black;
        c.style = Qt::DashLine;
        for (qsizetype t = 0; t < m_currentCurve.size() && t < m_curves.durations.size(); ++t) {
            IdfTable::Cell cell;
            cell.ok = std::isfinite(m_currentCurve.at(t));
            cell.q = m_currentCurve.at(t);
            Numbers::convertIntensity(cell.q, cell.mmMin, cell.mmH);
            c.points << QPointF(m_curves.durations.at(t),
                                cell.ok ? IdfTable::valueOf(cell, u) : std::numeric_limits<double>::quiet_NaN());
        }
        m.curves << c;
    }
    if (m_current.ok) {
        m.hasMarker = true;
        m.marker = QPointF(m_currentT, IdfTable::valueOf(m_current, u));
        m.markerLabel = QStringLiteral("当前 P=%1年 t=%2min：%3")
                            .arg(Numbers::formatG(m_currentP), Numbers::formatG(m_currentT),
                                 IdfTable::cellText(m_current, u));
    }
    return m;
}

void TFormIdfCurves::refreshChart()
{
    chart->setModel(chartModel());
    showReadOut(chart->model().hoverX);
}

QString TFormIdfCurves::readOutText(double t) const
{
    const Unit u = unit();
    const qsizetype ti = m_curves.durations.indexOf(t);
    if (ti < 0) {
        if (m_current.ok)
            return QStringLiteral("当前 P=%1年，t=%2分钟：%3 %4")
                .arg(Numbers::formatG(m_currentP), Numbers::formatG(m_currentT), IdfTable::cellText(m_current, u),
                     IdfTable::unitText(u));
        return QStringLiteral("移动鼠标到曲线上读取数值");
    }
    QStringList parts;
    for (const int p : m_curves.admittedPeriods())
        parts << IdfTable::periodHeader(m_curves.periods.at(p)) + QLatin1Char(' ')
                     + IdfTable::cellText(m_curves.cells.at(p).at(ti), u);
    return QStringLiteral("t=%1分钟（%2）：").arg(Numbers::formatG(t), IdfTable::unitText(u))
           + parts.join(QStringLiteral("，"));
}

void TFormIdfCurves::showReadOut(double t)
{
    lbl_ReadOut->setText(readOutText(t));
}

int TFormIdfCurves::tableRowOf(Unit unit, int durationIndex) const
{
    // Each block: its title, the heading row, the durations and an empty line.
    const int block = static_cast<int>(m_table.durations.size()) + 3;
    return static_cast<int>(IdfTable::allUnits().indexOf(unit)) * block + 2 + durationIndex;
}

int TFormIdfCurves::tableColumnOf(int periodIndex) const
{
    return periodIndex + 1;
}

void TFormIdfCurves::refreshTable()
{
    grid_Table->clear();
    const int columns = static_cast<int>(m_table.periods.size()) + 1;
    const int block = static_cast<int>(m_table.durations.size()) + 3;
    grid_Table->setColumnCount(columns);
    grid_Table->setRowCount(m_table.periods.isEmpty() ? 0 : block * static_cast<int>(IdfTable::allUnits().size()));
    if (m_table.periods.isEmpty())
        return;
    QFont bold = grid_Table->font();
    bold.setBold(true);
    for (const Unit u : IdfTable::allUnits()) {
        const int first = tableRowOf(u, 0) - 2;
        auto *title = new QTableWidgetItem(IdfTable::blockTitle(u));
        title->setFont(bold);
        grid_Table->setItem(first, 0, title);
        grid_Table->setSpan(first, 0, 1, columns);
        const QList<QStringList> rows = IdfTable::blockRows(m_table, u);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (qsizetype c = 0; c < rows.at(r).size(); ++c) {
                auto *item = new QTableWidgetItem(rows.at(r).at(c));
                item->setTextAlignment(Qt::AlignCenter);
                if (r == 0 || c == 0) {
                    item->setFont(bold);
                    item->setBackground(QColor(0xEE, 0xEE, 0xEE));
                } else {
                    const IdfTable::Cell &cell = m_table.cells.at(c - 1).at(r - 1);
                    item->setToolTip(UserText::PlainHover(cell.ok ? cell.formula : cell.reason));
                }
                grid_Table->setItem(first + 1 + static_cast<int>(r), static_cast<int>(c), item);
            }
        }
    }
    grid_Table->resizeColumnsToContents();
}

void TFormIdfCurves::saveChart(const QString &fileName) const
{
    const IdfChartModel m = [this] {
        IdfChartModel model = chartModel();
        model.hoverX = std::numeric_limits<double>::quiet_NaN();
        return model;
    }();
    if (QFileInfo(fileName).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        IdfTable::writeFile(fileName, idfChartSvg(m, kPictureSize).toUtf8());
        return;
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!idfChartImage(m, kPictureSize).save(&buffer, "PNG"))
            throw StormError(QStringLiteral("无法写入文件 \"%1\"。").arg(fileName));
    }
    IdfTable::writeFile(fileName, bytes);
}

void TFormIdfCurves::saveTable(const QString &fileName) const
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        IdfTable::writeFile(fileName, IdfTable::toXlsx(m_table));
    else
        IdfTable::writeFile(fileName, IdfTable::csvBytes(m_table));
}

void TFormIdfCurves::btn_SaveChartClick()
{
    QString filter;
    const QString proposed = QStringLiteral("暴雨强度曲线(%1-%2).png").arg(m_curves.province, m_curves.city);
    const QString name = Seam::getSaveFileName(this, QStringLiteral("保存暴雨强度曲线"), proposed, chartFilters(), &filter);
    if (name.trimmed().isEmpty())
        return;
    try {
        saveChart(withExtension(name, filter, {QStringLiteral("png"), QStringLiteral("svg")}));
    } catch (const StormError &e) {
        Seam::error(this, Messages::errorText(e));
    }
}

void TFormIdfCurves::btn_SaveTableClick()
{
    QString filter;
    const QString proposed = QStringLiteral("暴雨强度查算表(%1-%2).csv").arg(m_table.province, m_table.city);
    const QString name = Seam::getSaveFileName(this, QStringLiteral("保存暴雨强度查算表"), proposed, tableFilters(), &filter);
    if (name.trimmed().isEmpty())
        return;
    try {
        saveTable(withExtension(name, filter, {QStringLiteral("csv"), QStringLiteral("xlsx")}));
    } catch (const StormError &e) {
        Seam::error(this, Messages::errorText(e));
    }
}

void TFormIdfCurves::btn_CopyTableClick()
{
    QApplication::clipboard()->setText(IdfTable::toTsv(m_table));
}

TFormIdfCurves *ShowIdfCurves(QWidget *owner, const IdfCurveSource &source)
{
    auto *form = owner->findChild<TFormIdfCurves *>(QStringLiteral("FormIdfCurves"), Qt::FindDirectChildrenOnly);
    if (!form)
        form = new TFormIdfCurves(owner);
    form->setSource(source);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
