#include "shell/gui/UnitDesignStorm.h"

#include "common/Numbers.h"
#include "common/StormError.h"
#include "book/BookFont.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"
#include "shell/gui/UnitIdfCurves.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace {

constexpr int balloonTimeoutMs = 5000;

QLineEdit *addField(QWidget *parent, QFormLayout *form, const char *name, const QString &caption, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    form->addRow(caption, edit);
    return edit;
}

} // namespace

// --- source and engine ----------------------------------------------------------------------

bool StormWindowEngine::open(const StormWindowSource &source, QString *message)
{
    m_engine.reset();
    try {
        std::unique_ptr<StormEngine> engine = StormEngine::openSession(source.session, BookFont::measure());
        const CityLoadResult load = engine->loadCityEntry(source.query.province, source.query.city,
                                                          source.query.showMainOnly, source.query.formulaEntry);
        m_source = DesignStorm::Source{};
        m_source.province = source.query.province.trimmed();
        m_source.city = source.query.city.trimmed();
        m_source.showMainOnly = source.query.showMainOnly && !load.uncheckMainOnly;
        m_source.formulaEntry = engine->selectedEntry();
        m_source.calcType = load.calcType;
        m_engine = std::move(engine);
        return true;
    } catch (const StormError &e) {
        *message = Messages::errorTextOnce(e.message());
        return false;
    }
}

DesignStorm::Outcome StormWindowEngine::compute(const DesignStorm::Input &input)
{
    if (!m_engine) {
        DesignStorm::Outcome out;
        out.message = Messages::errorText(QStringLiteral("没有选择城市"));
        return out;
    }
    return DesignStorm::compute(*m_engine, m_source, input);
}

StorageFormulas::SettledFormula StormWindowEngine::settle(double P, double tMin)
{
    if (!m_engine) {
        StorageFormulas::SettledFormula none;
        none.why = QStringLiteral("没有选择城市");
        return none;
    }
    return StorageFormulas::settleFormula(*m_engine, m_source.province, m_source.city, P, tMin,
                                          m_source.showMainOnly);
}

// --- window ---------------------------------------------------------------------------------

TFormDesignStorm::TFormDesignStorm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormDesignStorm"));
    setWindowTitle(QStringLiteral("设计暴雨雨型（芝加哥雨型）"));
    resize(960, 680);

    auto *layout = new QVBoxLayout(this);
    lbl_Source = new QLabel(this);
    lbl_Source->setObjectName(QStringLiteral("lbl_Source"));
    lbl_Source->setWordWrap(true);
    lbl_Source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbl_Source);

    auto *top = new QHBoxLayout;
    auto *form = new QFormLayout;
    EditRepeatYear = addField(this, form, "EditRepeatYear", QStringLiteral("重现期P(年)："), QStringLiteral("3"));
    EditDuration = addField(this, form, "EditDuration", QStringLiteral("降雨总历时T(分钟)："), QStringLiteral("120"));
    EditStep = addField(this, form, "EditStep", QStringLiteral("时间步长Δt(分钟)："), QStringLiteral("5"));
    EditPeak = addField(this, form, "EditPeak", QStringLiteral("雨峰位置系数r："), QStringLiteral("0.4"));
    EditArea = addField(this, form, "EditArea", QStringLiteral("SWMM汇水面积F(ha)："), QStringLiteral("1"));
    top->addLayout(form);
    auto *right = new QVBoxLayout;
    lbl_Total = new QLabel(this);
    lbl_Total->setObjectName(QStringLiteral("lbl_Total"));
    lbl_Total->setWordWrap(true);
    lbl_Warning = new QLabel(this);
    lbl_Warning->setObjectName(QStringLiteral("lbl_Warning"));
    lbl_Warning->setWordWrap(true);
    lbl_Warning->setStyleSheet(QStringLiteral("color: #c00000;"));
    right->addWidget(lbl_Total);
    right->addWidget(lbl_Warning);
    right->addStretch(1);
    auto *buttons = new QHBoxLayout;
    btn_ExportCsv = new QPushButton(QStringLiteral("导出CSV..."), this);
    btn_ExportCsv->setObjectName(QStringLiteral("btn_ExportCsv"));
    btn_ExportSwmm = new QPushButton(QStringLiteral("导出SWMM输入文件..."), this);
    btn_ExportSwmm->setObjectName(QStringLiteral("btn_ExportSwmm"));
    btn_ExportDat = new QPushButton(QStringLiteral("导出SWMM雨量数据..."), this);
    btn_ExportDat->setObjectName(QStringLiteral("btn_ExportDat"));
    buttons->addStretch(1);
    buttons->addWidget(btn_ExportCsv);
    buttons->addWidget(btn_ExportSwmm);
    buttons->addWidget(btn_ExportDat);
    right->addLayout(buttons);
    top->addLayout(right, 1);
    layout->addLayout(top);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("split_Storm"));
    chartView = new QChartView(new QChart, split);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumHeight(320);
    chartView->chart()->setMargins(QMargins(4, 4, 4, 4));
    chartView->chart()->legend()->setAlignment(Qt::AlignBottom);
    grid_Storm = new QTableWidget(split);
    grid_Storm->setObjectName(QStringLiteral("grid_Storm"));
    grid_Storm->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_Storm->verticalHeader()->setVisible(false);
    grid_Storm->setColumnCount(7);
    grid_Storm->setHorizontalHeaderLabels({QStringLiteral("时段"), QStringLiteral("起(min)"), QStringLiteral("止(min)"),
                                           QStringLiteral("雨量(mm)"), QStringLiteral("雨强(mm/h)"),
                                           QStringLiteral("雨强(L/(s·ha))"), QStringLiteral("累计雨量(mm)")});
    split->addWidget(chartView);
    split->addWidget(grid_Storm);
    // The chart takes the height the window gives: three parts of four, the table the rest.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({3000, 1000});
    layout->addWidget(split, 1);

    for (QLineEdit *edit : {EditRepeatYear, EditDuration, EditStep, EditPeak})
        connect(edit, &QLineEdit::textChanged, this, [this] { calculate(); });
    connect(btn_ExportCsv, &QPushButton::clicked, this, [this] { btn_ExportCsvClick(); });
    connect(btn_ExportSwmm, &QPushButton::clicked, this, [this] { btn_ExportSwmmClick(); });
    connect(btn_ExportDat, &QPushButton::clicked, this, [this] { btn_ExportDatClick(); });
    clearStorm();
}

TFormDesignStorm::~TFormDesignStorm() = default;

void TFormDesignStorm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QChart *TFormDesignStorm::chart() const
{
    return chartView->chart();
}

bool TFormDesignStorm::setSource(const StormWindowSource &source)
{
    QString message;
    const bool opened = m_engine.open(source, &message);
    lbl_Source->setText(QStringLiteral("%1-%2").arg(source.query.province, source.query.city));
    {
        const QSignalBlocker block(EditRepeatYear);
        if (!source.repeatYear.isEmpty())
            EditRepeatYear->setText(source.repeatYear);
    }
    EditArea->setText(Numbers::formatG(source.areaHa));
    if (!opened) {
        clearStorm();
        Seam::error(this, message);
        return false;
    }
    calculate();
    return true;
}

void TFormDesignStorm::calculate()
{
    Seam::hideBalloon();
    const DesignStorm::InputTexts texts{EditRepeatYear->text(), EditDuration->text(), EditStep->text(), EditPeak->text()};
    DesignStorm::Input input;
    std::optional<DesignStorm::InputError> error = DesignStorm::readInput(texts, m_engine.city(), &input);
    DesignStorm::Outcome outcome;
    if (!error) {
        outcome = m_engine.compute(input);
        error = outcome.inputError;
    }
    if (error) {
        clearStorm();
        QLineEdit *field = EditRepeatYear;
        switch (error->field) {
        case DesignStorm::Field::Duration: field = EditDuration; break;
        case DesignStorm::Field::Step: field = EditStep; break;
        case DesignStorm::Field::Peak: field = EditPeak; break;
        default: break;
        }
        Seam::showBalloon(field, QString(), error->text, Seam::Icon::Error, balloonTimeoutMs);
        return;
    }
    if (!outcome.ok) {
        clearStorm();
        lbl_Warning->setText(outcome.message);
        return;
    }
    m_storm = outcome.storm;
    showStorm();
}

void TFormDesignStorm::clearStorm()
{
    m_storm.reset();
    grid_Storm->setRowCount(0);
    chart()->removeAllSeries();
    for (QAbstractAxis *axis : chart()->axes())
        chart()->removeAxis(axis);
    chart()->setTitle(QString());
    lbl_Total->clear();
    lbl_Warning->clear();
    btn_ExportCsv->setEnabled(false);
    btn_ExportSwmm->setEnabled(false);
    btn_ExportDat->setEnabled(false);
}

void TFormDesignStorm::showStorm()
{
    const DesignStorm::Storm &s = *m_storm;
    const DesignStorm::FormulaInfo &f = s.formula;
    QStringList source{QStringLiteral("%1-%2").arg(f.province, f.city)};
    if (!f.display.isEmpty())
        source << QStringLiteral("暴雨强度公式：") + f.display;
    if (!f.entry.isEmpty())
        source << QStringLiteral("（%1）").arg(f.entry);
    lbl_Source->setText(source.join(QStringLiteral("  ")) + (f.note.isEmpty() ? QString() : QStringLiteral("\n") + f.note));
    lbl_Total->setText(QStringLiteral("总雨量H(T)=%1mm，雨峰时刻tp=%2分钟，时段数%3")
                           .arg(Numbers::formatG(Numbers::roundDecimals(3, s.totalMm)),
                                Numbers::formatG(Numbers::roundDecimals(4, s.peakMin)))
                           .arg(s.blockCount));
    // The formula's data status and what lies outside its stated validity, in red.
    QStringList warnings;
    if (!DesignStorm::statusLine(s).isEmpty())
        warnings << DesignStorm::statusLine(s);
    warnings << f.warnings;
    lbl_Warning->setText(warnings.join(QLatin1Char('\n')));

    grid_Storm->setRowCount(static_cast<int>(s.blocks.size()));
    for (int k = 0; k < s.blocks.size(); ++k) {
        const DesignStorm::Block &b = s.blocks.at(k);
        const QStringList cells{QString::number(k + 1),
                                Numbers::formatG(Numbers::roundDecimals(4, b.startMin)),
                                Numbers::formatG(Numbers::roundDecimals(4, b.endMin)),
                                Numbers::formatDecimals(3, b.depthMm),
                                Numbers::formatDecimals(2, b.intensityMmH),
                                Numbers::formatDecimals(2, b.intensityLSha),
                                Numbers::formatDecimals(3, b.cumulativeMm)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_Storm->setItem(k, c, item);
        }
    }

    // The chart: a bar per block (intensity, mm/h) and the cumulative depth on its own axis.
    QChart *c = chart();
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes())
        c->removeAxis(axis);
    c->setTitle(QStringLiteral("芝加哥雨型 %1").arg(DesignStorm::inputSummary(s)));
    auto *set = new QBarSet(QStringLiteral("雨强(mm/h)"));
    QStringList categories;
    double maxIntensity = 0;
    for (const DesignStorm::Block &b : s.blocks) {
        *set << b.intensityMmH;
        categories << QString::number(categories.size() + 1);
        maxIntensity = std::max(maxIntensity, b.intensityMmH);
    }
    auto *bars = new QBarSeries;
    bars->setObjectName(QStringLiteral("seriesIntensity"));
    bars->setBarWidth(1.0);
    bars->append(set);
    auto *cumulative = new QLineSeries;
    cumulative->setObjectName(QStringLiteral("seriesCumulative"));
    cumulative->setName(QStringLiteral("累计雨量(mm)"));
    cumulative->append(0, 0);
    for (const DesignStorm::Block &b : s.blocks)
        cumulative->append(b.endMin, b.cumulativeMm);
    c->addSeries(bars);
    c->addSeries(cumulative);

    // The bars stand on a category axis of the blocks, which is not drawn: the time axis in
    // minutes below it labels every few blocks. Value axes run in round steps from 0.
    auto roundAxis = [](QValueAxis *axis, const DesignStorm::AxisScale &scale) {
        axis->setRange(0, scale.top);
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        axis->setTickInterval(scale.step);
        axis->setLabelFormat(QStringLiteral("%g"));
    };
    auto *axisBlocks = new QBarCategoryAxis;
    axisBlocks->setObjectName(QStringLiteral("axisBlocks"));
    axisBlocks->append(categories);
    axisBlocks->setVisible(false);
    auto *axisTime = new QValueAxis;
    axisTime->setObjectName(QStringLiteral("axisTime"));
    axisTime->setTitleText(QStringLiteral("时间(min)"));
    axisTime->setRange(0, s.input.durationMin);
    axisTime->setTickType(QValueAxis::TicksDynamic);
    axisTime->setTickAnchor(0);
    axisTime->setTickInterval(DesignStorm::timeLabelStep(s));
    axisTime->setLabelFormat(QStringLiteral("%g"));
    auto *axisIntensity = new QValueAxis;
    axisIntensity->setObjectName(QStringLiteral("axisIntensity"));
    axisIntensity->setTitleText(QStringLiteral("雨强(mm/h)"));
    roundAxis(axisIntensity, DesignStorm::roundScale(maxIntensity));
    auto *axisDepth = new QValueAxis;
    axisDepth->setObjectName(QStringLiteral("axisDepth"));
    axisDepth->setTitleText(QStringLiteral("累计雨量(mm)"));
    roundAxis(axisDepth, DesignStorm::roundScale(s.totalMm));
    c->addAxis(axisBlocks, Qt::AlignBottom);
    c->addAxis(axisTime, Qt::AlignBottom);
    c->addAxis(axisIntensity, Qt::AlignLeft);
    c->addAxis(axisDepth, Qt::AlignRight);
    bars->attachAxis(axisBlocks);
    bars->attachAxis(axisIntensity);
    cumulative->attachAxis(axisTime);
    cumulative->attachAxis(axisDepth);

    btn_ExportCsv->setEnabled(true);
    btn_ExportSwmm->setEnabled(true);
    btn_ExportDat->setEnabled(true);
}

void TFormDesignStorm::exportLines(const QString &caption, const QString &filter, const QString &suffix,
                                   const std::function<QStringList()> &make)
{
    if (!m_storm)
        return;
    // The text is made first: an export that cannot be made asks for no file and writes none.
    QStringList lines;
    try {
        lines = make();
    } catch (const StormError &e) {
        Seam::error(this, Messages::errorText(e));
        return;
    }
    QString fileName = Seam::getSaveFileName(this, caption, m_lastDir, filter);
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + suffix;
    try {
        DesignStorm::writeLines(fileName, lines);
        m_lastDir = QFileInfo(fileName).absolutePath();
    } catch (const StormError &e) {
        Seam::error(this, Messages::errorText(e));
    }
}

void TFormDesignStorm::btn_ExportCsvClick()
{
    exportLines(QStringLiteral("导出设计暴雨表"), QStringLiteral("CSV文件 (*.csv)"), QStringLiteral("csv"),
                [this] { return DesignStorm::csvLines(*m_storm); });
}

void TFormDesignStorm::btn_ExportSwmmClick()
{
    double area = 0;
    if (!Numbers::parseNumber(EditArea->text().trimmed(), &area) || !std::isfinite(area) || !(area > 0)) {
        Seam::showBalloon(EditArea, QString(),
                          Messages::balloonText(QStringLiteral("[SWMM汇水面积F(ha)]")), Seam::Icon::Error, balloonTimeoutMs);
        return;
    }
    exportLines(QStringLiteral("导出SWMM输入文件"), QStringLiteral("SWMM输入文件 (*.inp)"), QStringLiteral("inp"),
                [this, area] { return DesignStorm::swmmInputLines(*m_storm, area); });
}

void TFormDesignStorm::btn_ExportDatClick()
{
    exportLines(QStringLiteral("导出SWMM雨量数据文件"), QStringLiteral("SWMM雨量数据 (*.dat)"), QStringLiteral("dat"),
                [this] { return DesignStorm::swmmRainDataLines(*m_storm); });
}

TFormDesignStorm *ShowDesignStorm(QWidget *owner, const StormWindowSource &source)
{
    auto *form = owner->findChild<TFormDesignStorm *>(QStringLiteral("FormDesignStorm"), Qt::FindDirectChildrenOnly);
    if (!form)
        form = new TFormDesignStorm(owner);
    form->setSource(source);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
