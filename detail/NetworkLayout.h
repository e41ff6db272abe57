#pragma once
// The plan of a network (管网示意图) without widgets: a position for every manhole and the
// label of every segment, then the drawing on a sheet for the window, the printer, PDF and SVG.
//
// Positions come from the manhole table's X/Y (X to the east, Y to the north, m) when every
// manhole of the segments has both; otherwise the tree is laid out from its outfall: the
// outfall on the right, each step upstream one column to the left, every branch in rows of its
// own below the line it joins (the line from the largest branch runs straight), so that no two
// segments cross. A table without manhole names is a chain: its manholes are 1, 2, 3, …
#include "detail/DetailCalcData.h"
#include "detail/NetworkTables.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QFont;
class QPainter;

struct NetworkPlanNode {
    QString name;
    QPointF at;          // plan coordinates, y to the north (up)
    bool outfall = false; // no segment leaves it
};

struct NetworkPlanSegment {
    int row = 0;         // the segment's place in the list (0 = the first)
    int from = 0, to = 0; // indices into NetworkLayout::nodes
    QString name;        // "Y1-Y2"
    QString section;     // "DN600", a ditch "0.8×0.6" (bottom width × depth, m); empty before the calculation
    QString slope;       // "3‰"
    QString flow;        // "125.3L/s"; empty before the calculation
};

struct NetworkLayout {
    QList<NetworkPlanNode> nodes;
    QList<NetworkPlanSegment> segments; // one per list item, in list order
    bool fromCoordinates = false;       // positions from the manhole table's X/Y
};

// The layout of a calculated (or not yet calculated) segment list. Throws StormError for a
// list that is no tree (two segments leaving one manhole, or a loop).
NetworkLayout LayoutNetwork(const DetailCalcList &list, const NetworkManholeList &manholes);

// The labels of one segment as the plan shows them.
QString NetworkSectionLabel(const TDetailCalcData &segment);
QString NetworkSlopeLabel(const TDetailCalcData &segment);
QString NetworkFlowLabel(const TDetailCalcData &segment);

// The plan on a sheet: the layout scaled to fit inside the frame, in millimetres with y
// growing downwards (A3 landscape unless told otherwise).
struct NetworkPlanSheet {
    QSizeF page{420, 297};
    QRectF frame;                  // the drawing's border
    QString title = QStringLiteral("管网示意图");
    QList<QPointF> nodes;          // the page position of each layout node
    QList<QString> nodeNames;
    QList<bool> outfalls;
    struct Segment {
        int row = 0;
        QPointF from, to;
        QStringList labels;        // name, section, slope, flow (empty ones left out)
        bool flagged = false;      // a finding on this segment: drawn in the finding colour
    };
    QList<Segment> segments;
    double textSize = 2.5;         // letter height, mm
};

QColor NetworkPlanLineColour();
QColor NetworkPlanFindingColour();

// The sheet of a layout; `flags` holds one entry per segment (shorter lists: the rest false).
NetworkPlanSheet BuildNetworkPlanSheet(const NetworkLayout &layout, const QList<bool> &flags,
                                       const QSizeF &page = QSizeF(420, 297));

// The row of the segment nearest to `point` (sheet mm) within `tolerance` mm; -1 when none.
int NetworkSegmentAt(const NetworkPlanSheet &sheet, const QPointF &point, double tolerance);

// Draws the sheet; the painter's units must be millimetres of the sheet.
void PaintNetworkPlan(QPainter &painter, const NetworkPlanSheet &sheet, const QFont &font);

// The sheet as an SVG document (units mm), well-formed whatever the names hold. Segments are
// lines of class "segment" (and "finding" when flagged) with data-row, manholes circles of
// class "manhole"; every label is a text element.
QString NetworkPlanSvg(const NetworkPlanSheet &sheet);
