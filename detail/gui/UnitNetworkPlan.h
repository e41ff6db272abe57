#pragma once
// The plan of a network (管网示意图): the tree of the segment table drawn from NetworkLayout,
// the segments with a finding in the finding colour. A click on a segment reports its row, so
// that the segment table can select it. The plan is saved as PDF or SVG through a writer the
// caller hands over, and printed through a printer the caller hands over.
#include "detail/DetailCalcData.h"
#include "detail/NetworkLayout.h"
#include "detail/NetworkTables.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// Writes the sheet to the named file (.pdf or .svg); throws StormError when it cannot.
using NetworkPlanWriter = std::function<void(const QString &fileName, const NetworkPlanSheet &sheet)>;
// Prints the sheet over `parent`.
using NetworkPlanPrinter = std::function<void(QWidget *parent, const NetworkPlanSheet &sheet)>;

// Shows a sheet scaled to fit; a press on a segment reports its row.
class NetworkPlanView : public QWidget {
    Q_OBJECT
public:
    explicit NetworkPlanView(QWidget *parent = nullptr);
    void setSheet(const NetworkPlanSheet &sheet);
    const NetworkPlanSheet &sheet() const { return m_sheet; }
    // Widget position of a sheet point (mm) and back, as the view draws it now.
    QPointF toWidget(const QPointF &sheetPoint) const;
    QPointF toSheet(const QPointF &widgetPoint) const;

signals:
    void segmentClicked(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    double scale() const;
    QPointF offset() const;
    NetworkPlanSheet m_sheet;
};

class TFormNetworkPlan : public QDialog {
    Q_OBJECT
public:
    TFormNetworkPlan(NetworkPlanWriter writer, QWidget *parent = nullptr);

    // Draws the table anew: `flags` one per segment (a finding: true). A table that is no tree
    // shows the reason instead of a plan.
    void showNetwork(const DetailCalcList &list, const NetworkManholeList &manholes, const QList<bool> &flags);
    // Offers "打印..." through `printer` (unset: the button stays disabled).
    void setPrinter(NetworkPlanPrinter printer);

    const NetworkLayout &layoutShown() const { return m_layout; }

    NetworkPlanView *img_Plan = nullptr;
    QLabel *lbl_Message = nullptr;        // "出错：…" for a table that is no tree
    QPushButton *btn_SavePlan = nullptr;  // "保存图形..."
    QPushButton *btn_PrintPlan = nullptr; // "打印..."
    QPushButton *btn_Close = nullptr;     // "关闭"

    void btn_SavePlanClick();
    void btn_PrintPlanClick();

signals:
    void segmentClicked(int row);

private:
    NetworkPlanWriter m_writer;
    NetworkPlanPrinter m_printer;
    NetworkLayout m_layout;
    bool m_ok = false;
    // The table shown, for the DXF file.
    DetailCalcList m_list;
    NetworkManholeList m_manholes;
    QList<bool> m_flags;
};

// Opens (or brings to the front) the plan window of `parent` for the table and connects a
// click on a segment to `selectRow` (the row from 0). The window is created on first use and
// kept as a child of `parent`.
TFormNetworkPlan *ShowNetworkPlan(QWidget *parent, const DetailCalcList &list, const NetworkManholeList &manholes,
                                  const QList<bool> &flags, NetworkPlanWriter writer, NetworkPlanPrinter printer,
                                  std::function<void(int row)> selectRow);
