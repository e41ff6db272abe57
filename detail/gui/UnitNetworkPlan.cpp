#include "detail/gui/UnitNetworkPlan.h"

#include "common/Messages.h"
#include "common/StormError.h"
#include "common/gui/FileFilters.h"
#include "common/gui/Seam.h"
#include "detail/DxfExport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The plan as a picture (PDF, SVG) or for CAD programs (DXF).
const QString kDrawingFilter = QStringLiteral("PDF文件 (*.pdf);;SVG图形 (*.svg);;DXF图形 (*.dxf)");

// A press this close to a segment (in screen pixels) picks it.
constexpr double kPickPixels = 6;

} // namespace

NetworkPlanView::NetworkPlanView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("img_Plan"));
    setMinimumSize(420, 300);
    setAutoFillBackground(false);
}

void NetworkPlanView::setSheet(const NetworkPlanSheet &sheet)
{
    m_sheet = sheet;
    update();
}

double NetworkPlanView::scale() const
{
    if (m_sheet.page.isEmpty())
        return 1;
    return std::min(width() / m_sheet.page.width(), height() / m_sheet.page.height());
}

QPointF NetworkPlanView::offset() const
{
    const double s = scale();
    return QPointF((width() - m_sheet.page.width() * s) / 2, (height() - m_sheet.page.height() * s) / 2);
}

QPointF NetworkPlanView::toWidget(const QPointF &sheetPoint) const
{
    return offset() + sheetPoint * scale();
}

QPointF NetworkPlanView::toSheet(const QPointF &widgetPoint) const
{
    return (widgetPoint - offset()) / scale();
}

void NetworkPlanView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_sheet.page.isEmpty())
        return;
    painter.translate(offset());
    painter.scale(scale(), scale());
    PaintNetworkPlan(painter, m_sheet, font());
}

void NetworkPlanView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int row = NetworkSegmentAt(m_sheet, toSheet(event->position()), kPickPixels / scale());
    if (row >= 0)
        emit segmentClicked(row);
}

TFormNetworkPlan::TFormNetworkPlan(NetworkPlanWriter writer, QWidget *parent)
    : QDialog(parent), m_writer(std::move(writer))
{
    setObjectName(QStringLiteral("FormNetworkPlan"));
    setWindowTitle(QStringLiteral("管网示意图"));
    auto *column = new QVBoxLayout(this);
    img_Plan = new NetworkPlanView(this);
    column->addWidget(img_Plan, 1);
    lbl_Message = new QLabel(this);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    lbl_Message->setStyleSheet(QStringLiteral("color: red"));
    lbl_Message->hide();
    column->addWidget(lbl_Message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_SavePlan = new QPushButton(QStringLiteral("保存图形..."), this);
    btn_SavePlan->setObjectName(QStringLiteral("btn_SavePlan"));
    btn_PrintPlan = new QPushButton(QStringLiteral("打印..."), this);
    btn_PrintPlan->setObjectName(QStringLiteral("btn_PrintPlan"));
    btn_PrintPlan->setEnabled(false);
    btn_Close = new QPushButton(QStringLiteral("关闭"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    buttons->addWidget(btn_SavePlan);
    buttons->addWidget(btn_PrintPlan);
    buttons->addWidget(btn_Close);
    column->addLayout(buttons);
    resize(900, 650);

    connect(img_Plan, &NetworkPlanView::segmentClicked, this, &TFormNetworkPlan::segmentClicked);
    connect(btn_SavePlan, &QPushButton::clicked, this, [this] { btn_SavePlanClick(); });
    connect(btn_PrintPlan, &QPushButton::clicked, this, [this] { btn_PrintPlanClick(); });
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::close);
}

void TFormNetworkPlan::showNetwork(const DetailCalcList &list, const NetworkManholeList &manholes,
                                   const QList<bool> &flags)
{
    m_list = list;
    m_manholes = manholes;
    m_flags = flags;
    try {
        m_layout = LayoutNetwork(list, manholes);
        m_ok = true;
        lbl_Message->hide();
        img_Plan->setSheet(BuildNetworkPlanSheet(m_layout, flags));
    } catch (const StormError &e) {
        m_layout = NetworkLayout{};
        m_ok = false;
        lbl_Message->setText(Messages::errorText(e));
        lbl_Message->show();
        img_Plan->setSheet(NetworkPlanSheet{});
    }
    btn_SavePlan->setEnabled(m_ok && m_writer);
    btn_PrintPlan->setEnabled(m_ok && m_printer);
}

void TFormNetworkPlan::setPrinter(NetworkPlanPrinter printer)
{
    m_printer = std::move(printer);
    btn_PrintPlan->setEnabled(m_ok && m_printer);
}

void TFormNetworkPlan::btn_PrintPlanClick()
{
    if (m_ok && m_printer)
        m_printer(this, img_Plan->sheet());
}

void TFormNetworkPlan::btn_SavePlanClick()
{
    if (!m_ok || !m_writer)
        return;
    QString selected;
    const QString name = Seam::getSaveFileName(this, QStringLiteral("保存管网示意图"), QStringLiteral("管网示意图.pdf"),
                                               kDrawingFilter, &selected);
    if (name.trimmed().isEmpty())
        return;
    const QString target = FileFilters::completeName(name, kDrawingFilter, selected);
    try {
        // DXF for CAD programs: the table as shown, segments with a finding in red.
        if (target.endsWith(QStringLiteral(".dxf"), Qt::CaseInsensitive))
            WriteDxfFile(target, PlanDxf(DxfPlanOfTable(m_list, m_manholes, m_flags)));
        else
            m_writer(target, img_Plan->sheet());
    } catch (const StormError &e) {
        Seam::error(this, Messages::errorText(e));
    }
}

TFormNetworkPlan *ShowNetworkPlan(QWidget *parent, const DetailCalcList &list, const NetworkManholeList &manholes,
                                  const QList<bool> &flags, NetworkPlanWriter writer, NetworkPlanPrinter printer,
                                  std::function<void(int row)> selectRow)
{
    auto *form = parent ? parent->findChild<TFormNetworkPlan *>(QStringLiteral("FormNetworkPlan"), Qt::FindDirectChildrenOnly)
                        : nullptr;
    if (!form) {
        form = new TFormNetworkPlan(std::move(writer), parent);
        form->setPrinter(std::move(printer));
        if (selectRow)
            QObject::connect(form, &TFormNetworkPlan::segmentClicked, form, std::move(selectRow));
    }
    form->showNetwork(list, manholes, flags);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
