#include "detail/gui/UnitProfile.h"

#include "common/gui/UiFonts.h"
#include "detail/DetailLinings.h"
#include "detail/NetworkLevels.h"

#include "common/Messages.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/gui/FileFilters.h"
#include "common/gui/Seam.h"
#include "detail/DxfExport.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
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

namespace {

// The drawing as a picture (PDF, SVG) or for CAD programs (DXF).
const QString kDrawingFilter = QStringLiteral("PDF文件 (*.pdf);;SVG图形 (*.svg);;DXF图形 (*.dxf)");

// A network's manholes from the sources to the outfall (the calculation's order); a refused
// network's in the order the rows name them.
QStringList manholesInOrder(const DetailCalcList &list, const NetworkOrder &order)
{
    QStringList names;
    QSet<QString> seen;
    const auto add = [&](const QString &name) {
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    };
    if (order.ok) {
        for (int i : order.order)
            add(UpstreamManholeOf(list, i));
        add(DownstreamManholeOf(list, order.outfallSegment));
    } else {
        for (int i = 0; i < list.size(); ++i) {
            add(UpstreamManholeOf(list, i));
            add(DownstreamManholeOf(list, i));
        }
    }
    return names;
}

} // namespace

TFormProfile::TFormProfile(const DetailCalcList &list, const std::optional<ChainLevelInputs> &levels,
                           ProfileWriter writer, QWidget *parent)
    : TFormProfile(list, levels, NetworkInputs{}, std::move(writer), parent)
{
}

TFormProfile::TFormProfile(const DetailCalcList &list, const std::optional<ChainLevelInputs> &levels,
                           const NetworkInputs &network, ProfileWriter writer, QWidget *parent)
    : QDialog(parent), m_list(list), m_isNetwork(hasManholeNames(list)), m_network(network), m_writer(std::move(writer))
{
    setObjectName(QStringLiteral("FormProfile"));
    setWindowTitle(QStringLiteral("纵断面图"));
    const ChainLevelInputs in = levels.value_or(ChainLevelInputs{});
    const int manholes = static_cast<int>(list.size()) + 1;
    QStringList names;
    if (m_isNetwork) {
        m_order = OrderNetwork(list);
        m_givenGround = in.groundLevels;
        names = manholesInOrder(list, m_order);
    }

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

    SG_Ground = new QTableWidget(m_isNetwork ? static_cast<int>(names.size()) : manholes, 2, this);
    SG_Ground->setObjectName(QStringLiteral("SG_Ground"));
    SG_Ground->setHorizontalHeaderLabels(
        {m_isNetwork ? QStringLiteral("井号") : QStringLiteral("检查井编号"), QStringLiteral("地面标高(m)")});
    SG_Ground->verticalHeader()->hide();
    if (m_isNetwork) {
        QHash<QString, double> ground;
        for (const NetworkManhole &m : network.manholes)
            if (m.ground && !ground.contains(m.name.trimmed()))
                ground.insert(m.name.trimmed(), *m.ground);
        for (int k = 0; k < names.size(); ++k) {
            auto *name = new QTableWidgetItem(names[k]);
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            SG_Ground->setItem(k, 0, name);
            const auto it = ground.constFind(names[k]);
            SG_Ground->setItem(k, 1, new QTableWidgetItem(it == ground.cend() ? QString() : Numbers::formatG(*it)));
        }
    } else {
        for (int k = 0; k < manholes; ++k) {
            auto *number = new QTableWidgetItem(QString::number(k + 1));
            number->setFlags(number->flags() & ~Qt::ItemIsEditable);
            SG_Ground->setItem(k, 0, number);
            SG_Ground->setItem(k, 1, new QTableWidgetItem(in.groundLevels.value(k)));
        }
    }

    // The drawn path of a network starts at any manhole a segment leaves, at first at the
    // start of the longest path.
    cbb_ProfileFrom = new QComboBox(this);
    cbb_ProfileFrom->setObjectName(QStringLiteral("cbb_ProfileFrom"));
    cbb_ProfileFrom->setToolTip(QStringLiteral("纵断面图从此井沿管网画到出水口"));
    if (m_isNetwork && m_order.ok) {
        const QString outfall = DownstreamManholeOf(list, m_order.outfallSegment);
        for (const QString &name : names)
            if (name != outfall)
                cbb_ProfileFrom->addItem(name);
        const QList<int> longest = PathToOutfall(list, m_order, {});
        if (!longest.isEmpty())
            cbb_ProfileFrom->setCurrentIndex(cbb_ProfileFrom->findText(UpstreamManholeOf(list, longest.first())));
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
    if (m_isNetwork)
        form->addRow(QStringLiteral("起点井："), cbb_ProfileFrom);
    else
        cbb_ProfileFrom->hide();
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
    connect(cbb_ProfileFrom, &QComboBox::currentIndexChanged, this, &TFormProfile::refresh);
    connect(btn_SaveProfile, &QPushButton::clicked, this, &TFormProfile::btn_SaveProfileClick);
    connect(btn_PrintProfile, &QPushButton::clicked, this, &TFormProfile::btn_PrintProfileClick);
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::close);
    refresh();
}

ChainLevelInputs TFormProfile::inputs() const
{
    ChainLevelInputs in;
    if (m_isNetwork) {
        in.groundLevels = m_givenGround;
    } else {
        for (int k = 0; k < SG_Ground->rowCount(); ++k) {
            const QTableWidgetItem *item = SG_Ground->item(k, 1);
            in.groundLevels.append(item ? item->text() : QString());
        }
    }
    in.startKind = cbb_StartKind->currentIndex() == 1 ? ChainLevelInputs::Start::Invert : ChainLevelInputs::Start::Depth;
    in.startValue = edt_StartValue->text();
    in.minCover = edt_MinCover->text();
    in.join = cbb_Join->currentIndex() == 1 ? ManholeJoin::WaterToWater : ManholeJoin::CrownToCrown;
    in.lining = cbb_Lining->currentData().toString();
    return in;
}

NetworkInputs TFormProfile::network() const
{
    NetworkInputs out = m_network;
    if (!m_isNetwork)
        return out;
    QHash<QString, int> at;
    for (int k = 0; k < out.manholes.size(); ++k)
        if (!at.contains(out.manholes[k].name.trimmed()))
            at.insert(out.manholes[k].name.trimmed(), k);
    for (int r = 0; r < SG_Ground->rowCount(); ++r) {
        const QString name = SG_Ground->item(r, 0)->text();
        const QTableWidgetItem *item = SG_Ground->item(r, 1);
        const QString text = item ? item->text().trimmed() : QString();
        std::optional<double> ground;
        double value = 0;
        if (!text.isEmpty() && Numbers::parseNumber(text, &value))
            ground = value;
        const auto it = at.constFind(name);
        if (it != at.cend())
            out.manholes[*it].ground = ground;
        else if (ground)
            out.manholes << NetworkManhole{name, ground, std::nullopt, std::nullopt};
    }
    return out;
}

QString TFormProfile::unreadableGround() const
{
    for (int r = 0; r < SG_Ground->rowCount(); ++r) {
        const QTableWidgetItem *item = SG_Ground->item(r, 1);
        const QString text = item ? item->text().trimmed() : QString();
        double value = 0;
        if (!text.isEmpty() && !Numbers::parseNumber(text, &value))
            return QStringLiteral("井%1的地面标高“%2”不是数值").arg(SG_Ground->item(r, 0)->text(), text);
    }
    return {};
}

QList<int> TFormProfile::shownPath() const
{
    if (!m_isNetwork || !m_order.ok)
        return {};
    return PathToOutfall(m_list, m_order, cbb_ProfileFrom->currentText());
}

std::optional<ProfileGeometry> TFormProfile::drawing() const
{
    if (!m_levels.ok)
        return std::nullopt;
    if (!m_isNetwork)
        return BuildProfileGeometry(m_list, m_levels);
    const QList<int> path = shownPath();
    if (path.isEmpty())
        return std::nullopt;
    return BuildPathProfileGeometry(m_list, m_levels, path);
}

void TFormProfile::refresh()
{
    QStringList drops;
    if (!m_isNetwork) {
        m_levels = ComputeChainLevels(m_list, inputs());
    } else if (const QString unreadable = unreadableGround(); !unreadable.isEmpty()) {
        m_levels = ChainLevels{};
        m_levels.message = unreadable;
    } else {
        const NetworkLevels computed = ComputeNetworkLevels(m_list, inputs(), network());
        m_levels = computed.levels;
        drops = NetworkDropLines(m_list, computed);
    }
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
        // A network's segments are named by their manholes.
        if (m_isNetwork && r - 1 < m_list.size())
            SG_Levels->item(r - 1, 0)->setText(SegmentNumberOf(m_list, r - 1));
    }
    QStringList shown;
    if (!m_levels.ok)
        shown << Messages::errorText(m_levels.message);
    shown << m_levels.notes << drops;
    lbl_LevelMessage->setText(shown.join(QLatin1Char('\n')));
    const std::optional<ProfileGeometry> geometry = drawing();
    img_Profile->setGeometryToShow(geometry);
    btn_SaveProfile->setEnabled(geometry.has_value() && m_writer);
    btn_PrintProfile->setEnabled(geometry.has_value() && m_printer);
}

void TFormProfile::setPrinter(ProfilePrinter printer)
{
    m_printer = std::move(printer);
    btn_PrintProfile->setEnabled(img_Profile->geometryShown().has_value() && m_printer);
}

void TFormProfile::btn_PrintProfileClick()
{
    const std::optional<ProfileGeometry> geometry = drawing();
    if (geometry && m_printer)
        m_printer(this, *geometry);
}

void TFormProfile::btn_SaveProfileClick()
{
    const std::optional<ProfileGeometry> geometry = drawing();
    if (!geometry || !m_writer)
        return;
    QString selected;
    const QString name = Seam::getSaveFileName(this, QStringLiteral("保存纵断面图"), QStringLiteral("纵断面图.pdf"),
                                               kDrawingFilter, &selected);
    if (name.trimmed().isEmpty())
        return;
    const QString target = FileFilters::completeName(name, kDrawingFilter, selected);
    try {
        // DXF for CAD programs: the levels of the drawing as shown (the chain, or the path
        // chosen in 起点井), in metres.
        if (target.endsWith(QStringLiteral(".dxf"), Qt::CaseInsensitive))
            WriteDxfFile(target, ProfileDxf(m_isNetwork ? DxfProfileOfPath(m_list, m_levels, shownPath())
                                                        : DxfProfileOfChain(m_list, m_levels)));
        else
            m_writer(target, *geometry);
    } catch (const StormError &e) {
        Seam::error(this, Messages::errorText(e));
    }
}
