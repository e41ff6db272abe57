/*
 * Draws a schematic plan of a drainage network from its segment list. LayoutNetwork turns each
 * row's upstream and downstream manhole names into nodes and segments and checks that the network
 * is a tree. It then places every node at its table coordinates, or on a grid of columns (steps
 * from the outfall) and rows (branches). BuildNetworkPlanSheet scales that layout into the frame
 * of a page in millimetres and picks the text size. PaintNetworkPlan, NetworkPlanSvg and
 * NetworkSegmentAt all read that one sheet, so the window, the printout, the SVG and the hit test
 * agree.
 */
#include "detail/NetworkLayout.h"

#include "common/Numbers.h"
#include "common/StormError.h"
#include "detail/ProfileDrawing.h"
#include "hydraulics/PipeCatalogue.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kMargin = 10;      // sheet edge to frame, mm
constexpr double kTitleBand = 14;   // the title above the drawing, mm
constexpr double kPadding = 12;     // frame to the outermost manhole, mm (room for labels)
// Radius of a manhole circle on the sheet, mm; also the offset of each name below its circle.
constexpr double kManholeRadius = 0.9;
constexpr double kLineWidth = 0.35;
constexpr double kFrameWidth = 0.5;

// Always two fixed decimals, so 12 is written as "12.00"; trailing zeros are kept, unlike the
// profile drawing's version.
QString svgNumber(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

// Returns an empty label until the section is known: a ditch needs a positive bottom width and
// depth, and a pipe needs a positive diameter. An empty prefix falls back to "DN", so a 600 mm
// pipe without a prefix reads "DN600".
QString NetworkSectionLabel(const TDetailCalcData &s)
{
    if (IsDitch(s.D_管道材质)) {
        if (s.D_沟底宽_m <= 0 || s.D_沟深度_m <= 0)
            return {};
        return Numbers::formatG(s.D_沟底宽_m) + QStringLiteral("×") + Numbers::formatG(s.D_沟深度_m);
    }
    if (s.D_管径mm <= 0)
        return {};
    return (s.D_管径前缀.isEmpty() ? QStringLiteral("DN") : s.D_管径前缀) + Numbers::formatG(s.D_管径mm);
}

QString NetworkSlopeLabel(const TDetailCalcData &s)
{
    // The slope is rounded to three decimals before formatting, so float noise in the per-mille
    // value does not reach the label.
    return Numbers::formatG(Numbers::roundDecimals(3, s.D_坡度千分之)) + QStringLiteral("‰");
}

QString NetworkFlowLabel(const TDetailCalcData &s)
{
    // A flow of zero or less means the segment has not been calculated; the plan then leaves the
    // flow line out.
    if (s.D_设计流量_ls <= 0)
        return {};
    return Numbers::formatDecimals(1, s.D_设计流量_ls) + QStringLiteral("L/s");
}

NetworkLayout LayoutNetwork(const DetailCalcList &list, const NetworkManholeList &manholes)
{
    NetworkLayout layout;
    // Maps a manhole name to its index in layout.nodes. Nodes therefore appear in the order their
    // names are first met, reading each row's start manhole and then its end manhole.
    QHash<QString, int> index;
    const auto nodeOf = [&](const QString &name) {
        const auto it = index.constFind(name);
        if (it != index.cend())
            return *it;
        const int n = static_cast<int>(layout.nodes.size());
        index.insert(name, n);
        layout.nodes.append(NetworkPlanNode{name, {}, false});
        return n;
    };
    for (int i = 0; i < list.size(); ++i) {
        const TDetailCalcData &s = list[i];
        // A chain's manholes are numbered 1, 2, 3, … from its upstream end.
        const QString from = s.D_起点井.isEmpty() ? QString::number(i + 1) : s.D_起点井;
        const QString to = s.D_终点井.isEmpty() ? QString::number(i + 2) : s.D_终点井;
        NetworkPlanSegment seg;
        // row equals the index in layout.segments, because every row appends exactly one segment.
        // Later code indexes layout.segments by row for that reason.
        seg.row = i;
        seg.from = nodeOf(from);
        seg.to = nodeOf(to);
        seg.name = from + QLatin1Char('-') + to;
        seg.section = NetworkSectionLabel(s);
        seg.slope = NetworkSlopeLabel(s);
        seg.flow = NetworkFlowLabel(s);
        layout.segments.append(seg);
    }

    const int n = static_cast<int>(layout.nodes.size());
    // leaving[v] is the row of the one segment that leaves node v, or -1 for an outfall.
    // upstream[v] lists the rows that end at v.
    std::vector<int> leaving(n, -1);
    std::vector<std::vector<int>> upstream(n); // segments arriving at a node
    for (const NetworkPlanSegment &seg : std::as_const(layout.segments)) {
        // A second segment leaving the same manhole breaks the tree. The message gives both rows
        // counted from 1.
        if (leaving[seg.from] >= 0)
            throw StormError(QStringLiteral("检查井“%1”流出两段管段（第%2段和第%3段），不是树状管网")
                                 .arg(layout.nodes[seg.from].name)
                                 .arg(leaving[seg.from] + 1)
                                 .arg(seg.row + 1));
        leaving[seg.from] = seg.row;
        upstream[seg.to].push_back(seg.row);
    }

    // From the outfalls upstream, breadth first: every node once when the network is a tree.
    std::vector<int> order;
    // depth[v] counts the segments between v and its outfall; it becomes the node's column.
    std::vector<int> depth(n, 0);
    order.reserve(n);
    for (int v = 0; v < n; ++v) {
        // Every node with no leaving segment is an outfall and seeds the breadth-first queue. A
        // list with several outfalls yields a forest laid out side by side.
        if (leaving[v] < 0) {
            layout.nodes[v].outfall = true;
            order.push_back(v);
        }
    }
    // order is both the queue and the result, growing while k walks it. A node is pushed only when
    // its single leaving segment is followed, so no node enters twice.
    for (size_t k = 0; k < order.size(); ++k) {
        const int v = order[k];
        for (int r : upstream[v]) {
            const int u = layout.segments[r].from;
            depth[u] = depth[v] + 1;
            order.push_back(u);
        }
    }
    // Nodes on a loop all have a leaving segment but never reach an outfall, so the search misses
    // them. The first unreached node by index is the one named in the error.
    if (static_cast<int>(order.size()) != n) {
        std::vector<char> reached(n, 0);
        for (int v : order)
            reached[v] = 1;
        const int lost = static_cast<int>(std::find(reached.begin(), reached.end(), 0) - reached.begin());
        throw StormError(QStringLiteral("从检查井“%1”顺水流向下游回到了它自己，管网成环").arg(layout.nodes[lost].name));
    }

    // The given coordinates, when every manhole has them.
    QHash<QString, QPointF> given;
    // Only manholes with both X and Y count. A name listed twice keeps the last coordinates given.
    for (const NetworkManhole &m : manholes)
        if (m.x && m.y)
            given.insert(m.name, QPointF(*m.x, *m.y));
    // Coordinates are used only when every node has them; a single missing manhole switches the
    // whole plan to the schematic grid. The depth and row work below is skipped in that case.
    layout.fromCoordinates = n > 0 && std::all_of(layout.nodes.cbegin(), layout.nodes.cend(),
                                                  [&](const NetworkPlanNode &node) { return given.contains(node.name); });
    if (layout.fromCoordinates) {
        for (NetworkPlanNode &node : layout.nodes)
            node.at = given.value(node.name);
        return layout;
    }

    // The number of manholes upstream of each (itself included), from the far end down.
    std::vector<int> size(n, 1);
    // Walking the breadth-first order backwards visits every node after its whole upstream part.
    // Each subtree count is therefore final before it is added downstream. For a chain 1→2→3,
    // order is [3,2,1], so size[2] becomes 2 and size[3] becomes 3.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int v = *it;
        if (leaving[v] >= 0)
            size[layout.segments[leaving[v]].to] += size[v];
    }
    // The largest branch first: it continues the line it joins.
    std::vector<std::vector<int>> children(n);
    for (int v = 0; v < n; ++v) {
        for (int r : upstream[v])
            children[v].push_back(layout.segments[r].from);
        // Largest branch first; the sort is stable, so equal branches keep the order of the rows
        // that arrive.
        std::stable_sort(children[v].begin(), children[v].end(), [&](int a, int b) { return size[a] > size[b]; });
    }
    // Rows: the heads of the branches (manholes nothing arrives at) take rows one after the
    // other in depth-first order, so that every subtree holds rows of its own; a manhole with
    // arrivals takes the row of its largest branch.
    std::vector<double> row(n, 0);
    int nextRow = 0;
    std::vector<int> stack;
    for (int v = 0; v < n; ++v)
        if (layout.nodes[v].outfall)
            stack.push_back(v);
    // Reversed so that the first outfall is popped first and its tree takes the top rows.
    std::reverse(stack.begin(), stack.end());
    // Depth-first walk in pre-order. Children are pushed in reverse so the largest branch is
    // popped, and numbered, first. Only heads of branches take a new row.
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        if (children[v].empty())
            row[v] = nextRow++;
        for (auto c = children[v].rbegin(); c != children[v].rend(); ++c)
            stack.push_back(*c);
    }
    // The reverse breadth-first order settles every child before its parent. Each junction then
    // copies the row of its largest branch, which keeps that line straight. Example: junction J
    // with branch A (3 manholes) and branch B (1): A's head takes row 0, B takes row 1, and J
    // takes row 0.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (!children[*it].empty())
            row[*it] = row[children[*it].front()];
    for (int v = 0; v < n; ++v)
        layout.nodes[v].at = QPointF(-depth[v], -row[v]);
    return layout;
}

QColor NetworkPlanLineColour()
{
    return QColor(0, 0, 160);
}

QColor NetworkPlanFindingColour()
{
    return QColor(220, 0, 0);
}

NetworkPlanSheet BuildNetworkPlanSheet(const NetworkLayout &layout, const QList<bool> &flags, const QSizeF &page)
{
    NetworkPlanSheet sheet;
    sheet.page = page;
    sheet.frame = QRectF(kMargin, kMargin, page.width() - 2 * kMargin, page.height() - 2 * kMargin);
    // The drawing area: inside the frame by the padding on every side, and below the title band as
    // well.
    const QRectF area = sheet.frame.adjusted(kPadding, kTitleBand + kPadding, -kPadding, -kPadding);

    // Bounds of the layout. With no nodes both spans are forced to 0, so the large starting values
    // never reach a position.
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (const NetworkPlanNode &node : layout.nodes) {
        minX = std::min(minX, node.at.x());
        maxX = std::max(maxX, node.at.x());
        minY = std::min(minY, node.at.y());
        maxY = std::max(maxY, node.at.y());
    }
    const double spanX = layout.nodes.isEmpty() ? 0 : maxX - minX;
    const double spanY = layout.nodes.isEmpty() ? 0 : maxY - minY;
    // A span of 0, such as a single row, gives a scale of 0, and every node on that axis lands on
    // the area's centre line.
    double sx = spanX > 0 ? area.width() / spanX : 0;
    double sy = spanY > 0 ? area.height() / spanY : 0;
    if (layout.fromCoordinates) {
        // A plan keeps its proportions.
        const double s = (sx > 0 && sy > 0) ? std::min(sx, sy) : std::max(sx, sy);
        sx = sy = s;
    } else {
        // Columns and rows no further apart than the text needs, so that a small tree stays compact.
        sx = std::min(sx, 60.0);
        sy = std::min(sy, 25.0);
    }
    // Centred in the area; y of the plan grows to the north, of the sheet downwards.
    const double offX = area.center().x() - (spanX * sx) / 2;
    const double offY = area.center().y() - (spanY * sy) / 2;
    for (const NetworkPlanNode &node : layout.nodes) {
        // Plan y grows north and sheet y grows down, hence maxY − y. In the schematic, row 0 (y =
        // 0, the maximum) comes out at the top.
        sheet.nodes.append(QPointF(offX + (node.at.x() - minX) * sx, offY + (maxY - node.at.y()) * sy));
        sheet.nodeNames.append(node.name);
        sheet.outfalls.append(node.outfall);
    }
    double shortest = std::numeric_limits<double>::max();
    for (const NetworkPlanSegment &seg : layout.segments) {
        NetworkPlanSheet::Segment s;
        s.row = seg.row;
        s.from = sheet.nodes[seg.from];
        s.to = sheet.nodes[seg.to];
        for (const QString &label : {seg.name, seg.section, seg.slope, seg.flow})
            if (!label.isEmpty())
                s.labels.append(label);
        // Rows beyond the end of flags read as false, so a short or empty flag list marks nothing.
        s.flagged = flags.value(seg.row, false);
        shortest = std::min(shortest, QLineF(s.from, s.to).length());
        sheet.segments.append(s);
    }
    if (!sheet.segments.isEmpty())
        sheet.textSize = std::clamp(shortest / 9, 0.8, 2.5);
    return sheet;
}

// Projects the point onto each segment and clamps t to [0, 1], which gives the nearest point on
// that segment. A zero-length segment is measured from its start. Because the test is ≤, a segment
// exactly at the tolerance still counts, and on ties the later segment wins. The result is the
// list row, not the index in sheet.segments.
int NetworkSegmentAt(const NetworkPlanSheet &sheet, const QPointF &point, double tolerance)
{
    int best = -1;
    double bestDistance = tolerance;
    for (const NetworkPlanSheet::Segment &s : sheet.segments) {
        const QPointF d = s.to - s.from;
        const double lengthSquared = QPointF::dotProduct(d, d);
        double t = lengthSquared > 0 ? QPointF::dotProduct(point - s.from, d) / lengthSquared : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double distance = QLineF(point, s.from + t * d).length();
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = s.row;
        }
    }
    return best;
}

namespace {

// The labels of a segment, one line each, stacked above its midpoint (the last line nearest).
QList<std::pair<QPointF, QString>> labelLines(const NetworkPlanSheet::Segment &s, double size)
{
    QList<std::pair<QPointF, QString>> lines;
    const QPointF mid = (s.from + s.to) / 2;
    const double step = size * 1.25;
    // The lines are spaced 1.25 letter heights apart, and the last one sits half a letter above
    // the midpoint. Example: size 2.5 with four labels puts baselines at mid − 10.625, −7.5,
    // −4.375 and −1.25.
    const double first = mid.y() - size * 0.5 - step * (s.labels.size() - 1);
    for (int k = 0; k < s.labels.size(); ++k)
        lines.append({QPointF(mid.x(), first + k * step), s.labels[k]});
    return lines;
}

} // namespace

void PaintNetworkPlan(QPainter &painter, const NetworkPlanSheet &sheet, const QFont &font)
{
    // save/restore leave the caller's painter state untouched.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), sheet.page), Qt::white);
    painter.setPen(QPen(Qt::black, kFrameWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(sheet.frame);
    painter.drawLine(QPointF(sheet.frame.left(), sheet.frame.top() + kTitleBand),
                     QPointF(sheet.frame.right(), sheet.frame.top() + kTitleBand));

    // Letters of 100 pixels scaled to the wanted height in millimetres, as the profile drawing
    // draws them: the same size on the screen, in a PDF and on paper, whatever the device's
    // resolution (a point size would follow the device's dots per inch).
    QFont letters = font;
    letters.setPixelSize(100);
    painter.setFont(letters);
    // Draws text centred on its baseline. The extra factor 1.4 matches the SVG's font-size of size
    // × 1.4, so both outputs give letters of the same height.
    const auto drawText = [&](const QPointF &baseline, const QString &text, double size) {
        painter.save();
        painter.translate(baseline);
        painter.scale(size / 100.0 * 1.4, size / 100.0 * 1.4);
        const double width = painter.fontMetrics().horizontalAdvance(text);
        painter.drawText(QPointF(-width / 2, 0), text);
        painter.restore();
    };
    painter.setPen(Qt::black);
    // The title is 6 mm high, with its baseline at 70 % of the title band.
    drawText(QPointF(sheet.frame.center().x(), sheet.frame.top() + kTitleBand * 0.7), sheet.title, 6);

    // Segments are drawn before the manholes, so the filled circles cover the line ends. Flagged
    // segments are twice as wide and red.
    for (const NetworkPlanSheet::Segment &s : sheet.segments) {
        painter.setPen(QPen(s.flagged ? NetworkPlanFindingColour() : NetworkPlanLineColour(),
                            s.flagged ? kLineWidth * 2 : kLineWidth));
        painter.drawLine(s.from, s.to);
    }
    painter.setPen(QPen(Qt::black, kLineWidth / 2));
    for (int k = 0; k < sheet.nodes.size(); ++k) {
        // Outfalls are filled black and other manholes white. outfalls.value returns false past
        // the end.
        painter.setBrush(sheet.outfalls.value(k) ? QBrush(Qt::black) : QBrush(Qt::white));
        painter.drawEllipse(sheet.nodes[k], kManholeRadius, kManholeRadius);
    }
    painter.setBrush(Qt::NoBrush);
    for (int k = 0; k < sheet.nodes.size(); ++k)
        drawText(sheet.nodes[k] + QPointF(0, kManholeRadius + sheet.textSize * 1.2), sheet.nodeNames[k], sheet.textSize);
    for (const NetworkPlanSheet::Segment &s : sheet.segments) {
        painter.setPen(s.flagged ? NetworkPlanFindingColour() : QColor(Qt::black));
        for (const auto &[at, text] : labelLines(s, sheet.textSize))
            drawText(at, text, sheet.textSize);
    }
    painter.restore();
}

// Writes the same sheet as the painter does, in the same order and at the same positions. The
// viewBox equals the page in mm, so one user unit is one millimetre. Every text from the data
// passes through XmlEscaped.
QString NetworkPlanSvg(const NetworkPlanSheet &sheet)
{
    QString s;
    const QString w = svgNumber(sheet.page.width());
    const QString h = svgNumber(sheet.page.height());
    s += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    s += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1mm\" height=\"%2mm\" viewBox=\"0 0 %1 %2\">\n")
             .arg(w, h);
    s += QStringLiteral("<title>%1</title>\n").arg(XmlEscaped(sheet.title));
    s += QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"white\"/>\n").arg(w, h);
    s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" stroke=\"black\" stroke-width=\"%5\"/>\n")
             .arg(svgNumber(sheet.frame.x()), svgNumber(sheet.frame.y()), svgNumber(sheet.frame.width()),
                  svgNumber(sheet.frame.height()), svgNumber(kFrameWidth));
    const double band = sheet.frame.top() + kTitleBand;
    s += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"black\" stroke-width=\"%4\"/>\n")
             .arg(svgNumber(sheet.frame.left()), svgNumber(band), svgNumber(sheet.frame.right()), svgNumber(kFrameWidth));
    s += QStringLiteral("<text x=\"%1\" y=\"%2\" font-family=\"sans-serif\" font-size=\"%3\" text-anchor=\"middle\">%4</text>\n")
             .arg(svgNumber(sheet.frame.center().x()), svgNumber(sheet.frame.top() + kTitleBand * 0.7), svgNumber(6 * 1.4),
                  XmlEscaped(sheet.title));
    for (const NetworkPlanSheet::Segment &seg : sheet.segments) {
        const QColor colour = seg.flagged ? NetworkPlanFindingColour() : NetworkPlanLineColour();
        s += QStringLiteral("<line class=\"%1\" data-row=\"%2\" x1=\"%3\" y1=\"%4\" x2=\"%5\" y2=\"%6\" stroke=\"%7\" "
                            "stroke-width=\"%8\"/>\n")
                 .arg(seg.flagged ? QStringLiteral("segment finding") : QStringLiteral("segment"))
                 .arg(seg.row + 1)
                 .arg(svgNumber(seg.from.x()), svgNumber(seg.from.y()), svgNumber(seg.to.x()), svgNumber(seg.to.y()),
                      colour.name(), svgNumber(seg.flagged ? kLineWidth * 2 : kLineWidth));
    }
    for (int k = 0; k < sheet.nodes.size(); ++k)
        s += QStringLiteral("<circle class=\"manhole\" cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\" stroke=\"black\" "
                            "stroke-width=\"%5\"/>\n")
                 .arg(svgNumber(sheet.nodes[k].x()), svgNumber(sheet.nodes[k].y()), svgNumber(kManholeRadius),
                      sheet.outfalls.value(k) ? QStringLiteral("black") : QStringLiteral("white"),
                      svgNumber(kLineWidth / 2));
    s += QStringLiteral("<g font-family=\"sans-serif\" font-size=\"%1\" text-anchor=\"middle\">\n")
             .arg(svgNumber(sheet.textSize * 1.4));
    for (int k = 0; k < sheet.nodes.size(); ++k)
        s += QStringLiteral("<text class=\"manhole-name\" x=\"%1\" y=\"%2\">%3</text>\n")
                 .arg(svgNumber(sheet.nodes[k].x()),
                      svgNumber(sheet.nodes[k].y() + kManholeRadius + sheet.textSize * 1.2), XmlEscaped(sheet.nodeNames[k]));
    for (const NetworkPlanSheet::Segment &seg : sheet.segments)
        for (const auto &[at, text] : labelLines(seg, sheet.textSize))
            s += QStringLiteral("<text class=\"label\" x=\"%1\" y=\"%2\"%3>%4</text>\n")
                     .arg(svgNumber(at.x()), svgNumber(at.y()),
                          seg.flagged ? QStringLiteral(" fill=\"%1\"").arg(NetworkPlanFindingColour().name()) : QString(),
                          XmlEscaped(text));
    s += QStringLiteral("</g>\n</svg>\n");
    return s;
}
