#include "detail/gui/UnitProfile.h"

#include "common/gui/UiFonts.h"
#include "detail/DetailLinings.h"

#include "common/Messages.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

ProfileView::ProfileView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("img_Profile"));
    setMinimumSize(420, 297);
}

void ProfileView::setGeometryToShow(const std::optional<ProfileGeometry> &geometry)
{
    m_geometry = geometry;
    update();
}

void ProfileView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_geometry)
        return;
    const QSizeF page = m_geometry->page;
    const double scale = std::min(width() / page.width(), height() / page.height());
    p.translate((width() - page.width() * scale) / 2, (height() - page.height() * scale) / 2);
    p.scale(scale, scale);
    PaintProfile(p, *m_geometry, UiFonts::font(12));
}

TFormProfile::TFormProfile(const DetailCalcList &list, const std::optional<ChainLevelInputs> &levels,
                           ProfileWriter writer, QWidget *parent)
    : QDialog(parent), m_list(list), m_writer(std::move(writer))
{
    setObjectName(QStringLiteral("FormProfile"));
    setWindowTitle(QStringLiteral("纵断面图"));
    const ChainLevelInputs in = levels.value_or(ChainLevelInputs{});
    const int manholes = static_cast<int>(list.size()) + 1;

    cbb_StartKind = new QComboBox(this);
    cbb_StartKind->setObjectName(QStringLiteral("cbb_StartKind"));
    cbb_StartKind->addItems({QStringLiteral("起点埋深(m)"), QStringLiteral("起点管内底标高(m)")});
    cbb_StartKind->setCurrentIndex(in.startKind == ChainLevelInputs::Start::Invert ? 1 : 0);
    edt_StartValue = new QLineEdit(in.startValue, this);
    edt_StartValue->setObjectName(QStringLiteral("edt_StartValue"));
    edt_MinCover = new QLineEdit(in.minCover, this);
    edt_MinCover->setObjectName(QStringLiteral("edt_MinCover"));
    cbb_Join = new QComboBox(this);
    cbb_Join->setObjectName(QStringLiteral("cbb_Join"));
    cbb_Join->addItems({ManholeJoinText(ManholeJoin::CrownToCrown), ManholeJoinText(ManholeJoin::WaterToWater)});
    cbb_Join->setCurrentIndex(in.join == ManholeJoin::WaterToWater ? 1 : 0);
    cbb_Lining = new QComboBox(this);
    cbb_Lining->setObjectName(QStringLiteral("cbb_Lining"));
    cbb_Lining->addItem(QStringLiteral("未指定（按混凝土校核）"), QString());
    for (const DetailLinings::Lining &l : DetailLinings::table())
        cbb_Lining->addItem(QStringLiteral("%1（%2 m/s）").arg(l.name, QString::number(l.maxVelocity, 'f', 1)), l.name);
    cbb_Lining->setToolTip(DetailLinings::sourceNote());
    if (!in.lining.isEmpty()) {
        int at = cbb_Lining->findData(in.lining);
        if (at < 0) {
            // A lining read from a file that the table does not know stays as it was.
            cbb_Lining->addItem(in.lining, in.lining);
            at = cbb_Lining->count() - 1;
        }
        cbb_Lining->setCurrentIndex(at);
    }

    SG_Ground = new QTableWidget(manholes, 2, this);
    SG_Ground->setObjectName(QStringLiteral("SG_Ground"));
    SG_Ground->setHorizontalHeaderLabels({QStringLiteral("检查井编号"), QStringLiteral("地面标高(m)")});
    SG_Ground->verticalHeader()->hide();
    for (int k = 0; k < manholes; ++k) {
        auto *number = new QTableWidgetItem(QString::number(k + 1));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        SG_Ground->setItem(k, 0, number);
        SG_Ground->setItem(k, 1, new QTableWidgetItem(in.groundLevels.value(k)));
    }

    SG_Levels = new QTableWidget(this);
    SG_Levels->setObjectName(QStringLiteral("SG_Levels"));
    SG_Levels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Levels->verticalHeader()->hide();
    lbl_LevelMessage = new QLabel(this);
    lbl_LevelMessage->setObjectName(QStringLiteral("lbl_LevelMessage"));
    lbl_LevelMessage->setStyleSheet(QStringLiteral("color: red"));
    lbl_LevelMessage->setWordWrap(true);
    img_Profile = new ProfileView(this);

    btn_SaveProfile = new QPushButton(QStringLiteral("保存图形..."), this);
    btn_SaveProfile->setObjectName(QStringLiteral("btn_SaveProfile"));
    btn_PrintProfile = new QPushButton(QStringLiteral("打印..."), this);
    btn_PrintProfile->setObjectName(QStringLiteral("btn_PrintProfile"));
    btn_Close = new QPushButton(QStringLiteral("关闭"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));

    auto *form = new QFormLayout;
    form->addRow(cbb_StartKind, edt_StartValue);
    form->addRow(QStringLiteral("最小覆土(m)："), edt_MinCover);
    form->addRow(QStringLiteral("衔接方式："), cbb_Join);
    form->addRow(QStringLiteral("明渠护面："), cbb_Lining);
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(SG_Ground, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(img_Profile, 3);
    right->addWidget(lbl_LevelMessage);
    right->addWidget(SG_Levels, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_SaveProfile);
    buttons->addWidget(btn_PrintProfile);
    buttons->addWidget(btn_Close);
    auto *column = new QVBoxLayout(this);
    column->addLayout(top, 1);
    column->addLayout(buttons);

    connect(cbb_StartKind, &QComboBox::currentIndexChanged, this, &TFormProfile::refresh);
    connect(cbb_Join, &QComboBox::currentIndexChanged, this, &TFormProfile::refresh);
    connect(edt_StartValue, &QLineEdit::textChanged, this, &TFormProfile::refresh);
    connect(edt_MinCover, &QLineEdit::textChanged, this, &TFormProfile::refresh);
    connect(SG_Ground, &QTableWidget::itemChanged, this, &TFormProfile::refresh);
    connect(btn_SaveProfile, &QPushButton::clicked, this, &TFormProfile::btn_SaveProfileClick);
    connect(btn_PrintProfile, &QPushButton::clicked, this, &TFormProfile::btn_PrintProfileClick);
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::close);
    refresh();
}

ChainLevelInputs TFormProfile::inputs() const
{
    ChainLevelInputs in;
    for (int k = 0; k < SG_Ground->rowCount(); ++k) {
        const QTableWidgetItem *item = SG_Ground->item(k, 1);
        in.groundLevels.append(item ? item->text() : QString());
    }
    in.startKind = cbb_StartKind->currentIndex() == 1 ? ChainLevelInputs::Start::Invert : ChainLevelInputs::Start::Depth;
    in.startValue = edt_StartValue->text();
    in.minCover = edt_MinCover->text();
    in.join = cbb_Join->currentIndex() == 1 ? ManholeJoin::WaterToWater : ManholeJoin::CrownToCrown;
    in.lining = cbb_Lining->currentData().toString();
    return in;
}

void TFormProfile::refresh()
{
    m_levels = ComputeChainLevels(m_list, inputs());
    const QStringList table = ChainLevelsTable(m_levels);
    const QStringList headers = table.value(0).split(QLatin1Char('\t'));
    SG_Levels->clear();
    SG_Levels->setColumnCount(static_cast<int>(headers.size()));
    SG_Levels->setHorizontalHeaderLabels(headers);
    SG_Levels->setRowCount(static_cast<int>(table.size()) - 1);
    for (int r = 1; r < table.size(); ++r) {
        const QStringList cells = table[r].split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c)
            SG_Levels->setItem(r - 1, c, new QTableWidgetItem(cells[c]));
    }
    QStringList shown;
    if (!m_levels.ok)
        shown << Messages::errorText(m_levels.message);
    shown << m_levels.notes;
    lbl_LevelMessage->setText(shown.join(QLatin1Char('\n')));
    img_Profile->setGeometryToShow(m_levels.ok ? std::optional(BuildProfileGeometry(m_list, m_levels)) : std::nullopt);
    btn_SaveProfile->setEnabled(m_levels.ok && m_writer);
    btn_PrintProfile->setEnabled(m_levels.ok && m_printer);
}

void TFormProfile::setPrinter(ProfilePrinter printer)
{
    m_printer = std::move(printer);
    btn_PrintProfile->setEnabled(m_levels.ok && m_printer);
}

void TFormProfile::btn_PrintProfileClick()
{
    if (m_levels.ok && m_printer)
        m_printer(this, BuildProfileGeometry(m_list, m_levels));
}

void TFormProfile::btn_SaveProfileClick()
{
    if (!m_levels.ok || !m_writer)
        return;
    QString filter;
    QString name = Seam::getSaveFileName(this, QStringLiteral("保存纵断面图"), QStringLiteral("纵断面图.pdf"),
                                         QStringLiteral("PDF文件 (*.pdf);;SVG图形 (*.svg)"), &filter);
    if (name.trimmed().isEmpty())
        return;
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) &&
        !name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        name += filter.contains(QStringLiteral("*.svg")) ? QStringLiteral(".svg") : QStringLiteral(".pdf");
    try {
        m_writer(name, BuildProfileGeometry(m_list, m_levels));
    } catch (const StormError &e) {
        Seam::error(this, Messages::errorText(e));
    }
}
