/*
 * Builds the runoff-capture window and fills it from a daily rainfall file. A file chosen in the
 * open dialog, or passed to loadFile, is read into a record and turned into a capture curve, held
 * in m_record and m_curve. The curve then feeds the file label and warnings, the summary memo, the
 * rate table, the chart and the two edit boxes. Both edit boxes are re-evaluated on every
 * keystroke against m_curve and show nothing until a record is loaded. clearRecord empties all of
 * these, and a refused file also goes through it, so the window is left empty rather than
 * half-filled.
 */
#include "shell/gui/UnitRunoffCapture.h"

#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"

#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A round step for an axis of the span: 1, 2 or 5 times a power of ten, about five ticks.
double roundStep(double span)
{
    // The negated test also catches NaN, and a zero or negative span would give no usable
    // logarithm, so those cases fall back to a step of 1.
    if (!(span > 0))
        return 1;
    // Example: span 37 gives raw 7.4 and power 1. Since 7.4 exceeds 5, the step is 10, giving
    // ticks 0, 10, 20, 30, 40.
    const double raw = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

} // namespace

// Qt::Window makes the form a separate top-level window although it has a parent.
// ShowRunoffCapture finds an existing form by the object name set below.
TFormRunoffCapture::TFormRunoffCapture(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormRunoffCapture"));
    setWindowTitle(QStringLiteral("年径流总量控制率"));
    resize(760, 680);
    auto *layout = new QVBoxLayout(this);

    auto *fileRow = new QHBoxLayout;
    btn_OpenRain = new QPushButton(QStringLiteral("读入日雨量资料…"), this);
    btn_OpenRain->setObjectName(QStringLiteral("btn_OpenRain"));
    lbl_RainFile = new QLabel(QStringLiteral("请读入日雨量资料（CSV或文本：日期和日雨量mm，GBK或UTF-8）"), this);
    lbl_RainFile->setObjectName(QStringLiteral("lbl_RainFile"));
    lbl_RainFile->setWordWrap(true);
    fileRow->addWidget(btn_OpenRain);
    fileRow->addWidget(lbl_RainFile, 1);
    layout->addLayout(fileRow);

    lbl_Warnings = new QLabel(this);
    lbl_Warnings->setObjectName(QStringLiteral("lbl_Warnings"));
    lbl_Warnings->setWordWrap(true);
    lbl_Warnings->setStyleSheet(QStringLiteral("color: #b00000;"));
    lbl_Warnings->hide();
    layout->addWidget(lbl_Warnings);

    auto *middle = new QHBoxLayout;
    chart_Capture = new QChartView(this);
    chart_Capture->setObjectName(QStringLiteral("chart_Capture"));
    chart_Capture->setRenderHint(QPainter::Antialiasing);
    chart_Capture->setMinimumHeight(300);
    middle->addWidget(chart_Capture, 1);

    // The table has one row per rate of tableRates, with the rate in one column and H in the
    // other. Cells are created empty by clearRecord and filled by loadFile.
    grid_Capture = new QTableWidget(int(RunoffCapture::tableRates().size()), 2, this);
    grid_Capture->setObjectName(QStringLiteral("grid_Capture"));
    grid_Capture->setHorizontalHeaderLabels({QStringLiteral("控制率(%)"), QStringLiteral("设计降雨量H(mm)")});
    grid_Capture->verticalHeader()->hide();
    grid_Capture->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_Capture->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_Capture->setFixedWidth(220);
    middle->addWidget(grid_Capture);
    layout->addLayout(middle, 1);

    auto *directions = new QGridLayout;
    // The edit starts at 75, so loading a record at once shows the H for 75 %.
    EditRate = new QLineEdit(QStringLiteral("75"), this);
    EditRate->setObjectName(QStringLiteral("EditRate"));
    lbl_DepthOfRate = new QLabel(this);
    lbl_DepthOfRate->setObjectName(QStringLiteral("lbl_DepthOfRate"));
    EditDepth = new QLineEdit(this);
    EditDepth->setObjectName(QStringLiteral("EditDepth"));
    lbl_RateOfDepth = new QLabel(this);
    lbl_RateOfDepth->setObjectName(QStringLiteral("lbl_RateOfDepth"));
    directions->addWidget(new QLabel(QStringLiteral("年径流总量控制率(%)："), this), 0, 0);
    directions->addWidget(EditRate, 0, 1);
    directions->addWidget(lbl_DepthOfRate, 0, 2);
    directions->addWidget(new QLabel(QStringLiteral("设计降雨量H(mm)："), this), 1, 0);
    directions->addWidget(EditDepth, 1, 1);
    directions->addWidget(lbl_RateOfDepth, 1, 2);
    directions->setColumnStretch(2, 1);
    layout->addLayout(directions);

    Memo_Result = new QPlainTextEdit(this);
    Memo_Result->setObjectName(QStringLiteral("Memo_Result"));
    Memo_Result->setReadOnly(true);
    Memo_Result->setMaximumHeight(150);
    layout->addWidget(Memo_Result);

    connect(btn_OpenRain, &QPushButton::clicked, this, &TFormRunoffCapture::openFile);
    connect(EditRate, &QLineEdit::textChanged, this, &TFormRunoffCapture::calculateDirections);
    connect(EditDepth, &QLineEdit::textChanged, this, &TFormRunoffCapture::calculateDirections);
    // clearRecord gives every table row its items, which loadFile later writes into through item()
    // without a null check.
    clearRecord();
}

TFormRunoffCapture::~TFormRunoffCapture() = default;

void TFormRunoffCapture::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormRunoffCapture::openFile()
{
    const QString path = Seam::getOpenFileName(this, QStringLiteral("读入日雨量资料"), QString(),
                                               QStringLiteral("日雨量资料 (*.csv *.txt);;所有文件 (*)"));
    if (!path.isEmpty())
        loadFile(path);
}

void TFormRunoffCapture::clearRecord()
{
    m_record.reset();
    m_curve.reset();
    lbl_Warnings->hide();
    Memo_Result->clear();
    for (int r = 0; r < grid_Capture->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            grid_Capture->setItem(r, c, new QTableWidgetItem(QString()));
    // A new empty chart replaces whatever curve was shown.
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("年径流总量控制率与设计降雨量"));
    chart->legend()->hide();
    chart_Capture->setChart(chart);
    lbl_DepthOfRate->clear();
    lbl_RateOfDepth->clear();
}

bool TFormRunoffCapture::loadFile(const QString &path)
{
    try {
        // Reading and curve building work on locals. The members change only once both have
        // succeeded and the curve has rain days.
        RunoffCapture::Record record = RunoffCapture::readRecord(path);
        RunoffCapture::Curve curve = RunoffCapture::buildCurve(record);
        // An empty curve is raised as a StormError so it takes the same report-and-clear path as
        // an unreadable file.
        if (curve.isEmpty())
            throw StormError(QStringLiteral("日雨量资料“%1”中没有日雨量大于2mm的降雨日，无法求控制率").arg(path));
        // Clearing first resets the warnings, table and chart left by any earlier record.
        clearRecord();
        m_record = std::move(record);
        m_curve = std::move(curve);
    } catch (const StormError &e) {
        // On failure the previously loaded record is dropped too, and the direction labels stay
        // blank because m_curve is now empty.
        clearRecord();
        lbl_RainFile->setText(QStringLiteral("未读入日雨量资料"));
        Seam::error(this, QStringLiteral("出错：") + e.message());
        return false;
    }
    // The label shows only the file name, the first and last year, the year count, and the number
    // of counted rain days (the size of sortedMm).
    lbl_RainFile->setText(QStringLiteral("%1：%2—%3年，共%4年，计入降雨日%5日")
                              .arg(QFileInfo(path).fileName())
                              .arg(m_record->years.first())
                              .arg(m_record->years.last())
                              .arg(m_record->years.size())
                              .arg(m_curve->sortedMm.size()));
    lbl_Warnings->setText(m_record->warnings.join(QLatin1Char('\n')));
    lbl_Warnings->setVisible(!m_record->warnings.isEmpty());
    Memo_Result->setPlainText(RunoffCapture::summary(*m_record, *m_curve, path));
    const QList<double> rates = RunoffCapture::tableRates();
    for (int r = 0; r < rates.size(); ++r) {
        // Rates are fractions, shown as percentages: 0.75 becomes "75". H is shown with two
        // decimals.
        grid_Capture->item(r, 0)->setText(Numbers::formatG(rates.at(r) * 100));
        grid_Capture->item(r, 1)->setText(Numbers::formatDecimals(2, RunoffCapture::depthOfRate(*m_curve, rates.at(r))));
    }
    showCurve();
    // Runs after the new curve is in place, so whatever the edit boxes already hold is evaluated
    // against this record.
    calculateDirections();
    return true;
}

void TFormRunoffCapture::showCurve()
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("年径流总量控制率与设计降雨量"));
    chart->legend()->hide();
    auto *series = new QLineSeries(chart);
    double maxDepth = 0;
    // Samples every whole percent from 50 to 95 (46 points). H is the x value and the rate the y
    // value, so the line shows rate against depth. maxDepth keeps the largest sampled H for the
    // axis.
    for (int percent = 50; percent <= 95; ++percent) {
        const double h = RunoffCapture::depthOfRate(*m_curve, percent / 100.0);
        series->append(h, percent);
        maxDepth = std::max(maxDepth, h);
    }
    chart->addSeries(series);
    auto *x = new QValueAxis(chart);
    x->setTitleText(QStringLiteral("设计降雨量H(mm)"));
    const double step = roundStep(maxDepth);
    // The axis end is rounded up to a whole step. Example: maxDepth 37.3 gives step 10 and a range
    // of 0 to 40.
    x->setRange(0, std::ceil(maxDepth / step) * step);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(0);
    x->setTickInterval(step);
    x->setLabelFormat(QStringLiteral("%g"));
    auto *y = new QValueAxis(chart);
    y->setTitleText(QStringLiteral("年径流总量控制率(%)"));
    // The y range matches the sampled percents exactly, with a mark every 5 % starting at 50.
    y->setRange(50, 95);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(50);
    y->setTickInterval(5);
    y->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart_Capture->setChart(chart);
}

void TFormRunoffCapture::calculateDirections()
{
    // Both labels are cleared first, so an emptied field, or no loaded record, shows nothing.
    lbl_DepthOfRate->clear();
    lbl_RateOfDepth->clear();
    if (!m_curve)
        return;
    double v = 0;
    const QString rateText = EditRate->text().trimmed();
    if (!rateText.isEmpty()) {
        // There are three outcomes: text that is not a number, a number that checkRatePercent
        // rejects, or the H. The percent is divided by 100 because depthOfRate takes a fraction,
        // so 75 becomes 0.75.
        if (!Numbers::parseNumber(rateText, &v))
            lbl_DepthOfRate->setText(QStringLiteral("出错：[年径流总量控制率(%)]数值有误，请检查！"));
        else if (const auto e = RunoffCapture::checkRatePercent(v))
            lbl_DepthOfRate->setText(QStringLiteral("出错：") + e->line());
        else
            lbl_DepthOfRate->setText(RunoffCapture::depthLine(RunoffCapture::depthOfRate(*m_curve, v / 100)));
    }
    const QString depthText = EditDepth->text().trimmed();
    if (!depthText.isEmpty()) {
        if (!Numbers::parseNumber(depthText, &v))
            lbl_RateOfDepth->setText(QStringLiteral("出错：[设计降雨量H(mm)]数值有误，请检查！"));
        else if (const auto e = RunoffCapture::checkDepthMm(v))
            lbl_RateOfDepth->setText(QStringLiteral("出错：") + e->line());
        else
            lbl_RateOfDepth->setText(RunoffCapture::rateLine(RunoffCapture::rateOfDepth(*m_curve, v) * 100));
    }
}

TFormRunoffCapture *ShowRunoffCapture(QWidget *parent)
{
    // Only a direct child with the constructor's object name is reused, so each parent has at most
    // one such window. The parent must not be null.
    auto *form = parent->findChild<TFormRunoffCapture *>(QStringLiteral("FormRunoffCapture"), Qt::FindDirectChildrenOnly);
    if (!form)
        form = new TFormRunoffCapture(parent);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
