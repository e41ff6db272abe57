// The ten help pictures of TFormMyHint, drawn here: a title, the rule of the building
// drainage standard GB 50015-2019 (建筑给水排水设计标准) that applies to the field, and what
// the program expects in it. Where a table's figures are not reproduced, the picture names
// the table and states the rule, so the user looks the figures up in the standard.
#include "common/gui/UiFonts.h"
#include "common/gui/UnitMyHint.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <cmath>

namespace {

// Every picture is this many logical pixels wide, and the text wraps at 560 − 2·16 = 528; only the
// height changes with the content.
constexpr int pageWidth = 560;
// This blank border surrounds all four sides, and renderPage translates by it, so the sketch and
// the text start at (0, 0) inside it.
constexpr int margin = 16;

using Sketch = void (*)(QPainter &, const QRect &);

// renderPage puts this style sheet in front of every page's HTML, so the page functions and
// table() only need the class names cap, src, note and f and the th/td rules.
const char *const pageStyle =
    "<style>"
    "h3 { font-size: 17px; font-weight: bold; margin: 0 0 6px 0; }"
    "p { margin: 4px 0 4px 0; }"
    ".src { color: #555555; }"
    ".cap { font-weight: bold; margin: 10px 0 4px 0; }"
    ".note { color: #333333; font-size: 13px; }"
    ".f { font-size: 16px; font-weight: bold; }"
    "th { background-color: #e8eef6; font-weight: bold; }"
    "td, th { padding: 4px 8px 4px 8px; }"
    "</style>";

// Lays the text out first to learn its height, then makes the pixmap exactly tall enough; for
// example, 300 px of text with a 140 px sketch gives 16 + 150 + 300 + 16 = 482. sketchHeight is
// ignored when there is no sketch.
QPixmap renderPage(const QString &html, int sketchHeight = 0, Sketch sketch = nullptr)
{
    QTextDocument doc;
    doc.setDefaultFont(UiFonts::font(14));
    // With no document margin, the layout width is exactly pageWidth − 2·margin, and the page's
    // own margin is the only frame.
    doc.setDocumentMargin(0);
    doc.setTextWidth(pageWidth - 2 * margin);
    doc.setHtml(QString::fromLatin1(pageStyle) + html);
    // Rounding the fractional layout height up keeps the last line of text from being cut off at
    // the bottom edge.
    const int textHeight = int(std::ceil(doc.size().height()));
    // The sketch is followed by a 10 px gap; with no sketch this is 0 even if a height was passed.
    const int sketchSpace = sketch ? sketchHeight + 10 : 0;
    const int height = margin + sketchSpace + textHeight + margin;

    // The pixmap gets dpr times as many device pixels and is tagged with the ratio, so it still
    // measures 560 logical pixels; at dpr 2 the 482-high page becomes 1120 × 964. Without a
    // QGuiApplication the ratio is 1.0.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(pageWidth, height) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(0xb0, 0xb8, 0xc4));
    // The 0.5 offsets centre the 1 px pen on the pixel grid, so the antialiased border stays
    // sharp, and width − 1 keeps it inside the pixmap.
    p.drawRect(QRectF(0.5, 0.5, pageWidth - 1.0, height - 1.0));
    p.translate(margin, margin);
    if (sketch) {
        // The sketch gets a rectangle as wide as the text and as tall as it asked for; the next
        // translate moves the text below the sketch and its gap.
        sketch(p, QRect(0, 0, pageWidth - 2 * margin, sketchHeight));
        p.translate(0, sketchSpace);
    }
    // Without a clip rectangle the whole laid-out document is drawn, which matches the height
    // computed above.
    doc.drawContents(&p);
    return pixmap;
}

// Returns a bold caption paragraph and a full-width bordered table: the first cell of each row is
// left-aligned and the rest are centred. The caption, headers and cells go into the HTML as they
// are, so they may carry markup, and a row gives only as many cells as it holds.
QString table(const QString &caption, const QStringList &headers, const QList<QStringList> &rows)
{
    QString html = QStringLiteral("<p class=\"cap\">%1</p>"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\" "
                                  "style=\"border-color:#8899aa; border-style:solid;\"><tr>")
                       .arg(caption);
    for (const QString &h : headers)
        html += QStringLiteral("<th>%1</th>").arg(h);
    html += QStringLiteral("</tr>");
    for (const QStringList &row : rows) {
        html += QStringLiteral("<tr>");
        for (int i = 0; i < row.size(); ++i)
            html += QStringLiteral("<td align=\"%1\">%2</td>").arg(i == 0 ? u"left" : u"center", row.at(i));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Tag 1. This is the only page built with table(); the other tables are written inline.
QPixmap returnPeriod()
{
    return renderPage(
        QStringLiteral("<h3>设计重现期 P（年）</h3>"
                       "<p class=\"src\">依据：《建筑给水排水设计标准》GB 50015-2019</p>")
        + table(QStringLiteral("表5.2.4 设计重现期（屋面）"),
                {QStringLiteral("汇水区域"), QStringLiteral("设计重现期（年）")},
                {{QStringLiteral("一般性建筑物屋面"), QStringLiteral("5")},
                 {QStringLiteral("重要公共建筑屋面"), QStringLiteral("≥10")}})
        + QStringLiteral("<p class=\"note\">注：工业厂房屋面雨水排水的设计重现期，应根据生产工艺、重要程度等因素确定。</p>"
                         "<p class=\"cap\">表5.3.12 小区（室外场地）雨水设计重现期</p>"
                         "<p>小区内各汇水区域（一般场地，车站、码头、机场的基地，下沉式广场、地下车库坡道出入口等）"
                         "的设计重现期按表5.3.12取用。积水造成的后果越严重，取值越高；"
                         "下沉式广场、地下车库坡道出入口等短期积水即可引起严重后果的区域，应取高值。"
                         "具体数值请查阅标准原文。</p>"
                         "<p class=\"note\">本软件：屋面计算默认 P = 5 年，室外计算默认 P = 3 年。</p>"));
}

// Tag 2: text and a formula line, no table.
QPixmap stormTime()
{
    return renderPage(QStringLiteral(
        "<h3>降雨历时 t（分钟）</h3>"
        "<p class=\"src\">依据：《建筑给水排水设计标准》GB 50015-2019</p>"
        "<p class=\"cap\">第5.2.3条 建筑屋面雨水</p>"
        "<p>建筑屋面雨水排水管道的设计降雨历时按 <b>5 min</b> 计算。</p>"
        "<p class=\"cap\">第5.3.11条 小区雨水管渠</p>"
        "<p align=\"center\" class=\"f\">t = t<sub>1</sub> + t<sub>2</sub>　　（5.3.11）</p>"
        "<p>式中：t —— 降雨历时（min）；<br>"
        "　　　t<sub>1</sub> —— 地面集水时间（min），视距离长短、地形坡度和地面铺盖情况而定，一般取 5 min～10 min；<br>"
        "　　　t<sub>2</sub> —— 排水管内雨水流行时间（min）。</p>"
        "<p class=\"note\">本软件“室外详算”中，此栏为首段管道的地面集水时间 t<sub>1</sub>，"
        "各段的 t<sub>2</sub> 由计算累加。</p>"));
}

// Tag 3. The table is written inline without table()'s caption and border-colour style, so it uses
// the default border colour.
QPixmap flowK()
{
    return renderPage(QStringLiteral(
        "<h3>流量校正系数 k</h3>"
        "<p align=\"center\" class=\"f\">Q = k · ψ · q · F / 10000</p>"
        "<p>屋面雨水设计流量按上式计算（Q：L/s；q：L/(s·hm²)；F：m²）。</p>"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">"
        "<tr><th>屋面情况</th><th>k</th></tr>"
        "<tr><td>坡度大于 2.5% 的斜屋面，或采用内檐沟集水</td><td align=\"center\">1.5</td></tr>"
        "<tr><td>其他情况</td><td align=\"center\">1</td></tr></table>"));
}

// Tag 4: text only.
QPixmap flowArea()
{
    return renderPage(QStringLiteral(
        "<h3>汇水面积 F（m²）</h3>"
        "<p class=\"src\">依据：《建筑给水排水设计标准》GB 50015-2019 第5.2.7条、第5.3.14条</p>"
        "<p>1. 汇水面积按屋面（地面）的<b>水平投影面积</b>计算。</p>"
        "<p>2. 高出屋面的毗邻侧墙，应附加其最大受雨面正投影的一半作为有效汇水面积。</p>"
        "<p>3. 窗井、贴近建筑外墙的地下汽车库出入口坡道，应附加其高出部分侧墙面积的二分之一。</p>"
        "<p class=\"note\">本软件中 F 以 m² 输入，计算流量时换算为公顷（F / 10000）。</p>"));
}

// Tag 5: text ending in the weighted-average formula.
QPixmap runoff()
{
    return renderPage(QStringLiteral(
        "<h3>综合径流系数 ψ</h3>"
        "<p class=\"src\">依据：《建筑给水排水设计标准》GB 50015-2019 第5.2.6条、表5.3.13</p>"
        "<p class=\"cap\">屋面（第5.2.6条）</p>"
        "<p>屋面雨水的径流系数取 <b>1.0</b>。</p>"
        "<p class=\"cap\">小区各类地面（表5.3.13）</p>"
        "<p>按地面种类取值：屋面，混凝土和沥青路面，块石等铺砌路面，级配碎石路面，干砖及碎石路面，"
        "非铺砌地面，绿地，水面等。地面越密实、越不透水，径流系数越大。具体数值请查阅标准原文。</p>"
        "<p class=\"cap\">多种地面组成的汇水面</p>"
        "<p>按各类地面面积加权平均：</p>"
        "<p align=\"center\" class=\"f\">ψ = Σ(ψ<sub>i</sub> · F<sub>i</sub>) / ΣF<sub>i</sub></p>"));
}

// Tag 6: text with a worked example.
QPixmap pipeCount()
{
    return renderPage(QStringLiteral(
        "<h3>管道数量 n</h3>"
        "<p>汇水面积上的雨水平均分配给 n 根主管（或 n 条沟渠）排出，每根承担的设计流量为 Q / n。</p>"
        "<p>只有一根管道（一条沟渠）时，填 <b>1</b>。</p>"
        "<p class=\"note\">例：Q = 30 L/s，n = 2 时，每根管道按 15 L/s 选择管径。</p>"));
}

// Tag 7: text only; the figures are not reproduced.
QPixmap slopes()
{
    return renderPage(QStringLiteral(
        "<h3>最小管径和最小设计坡度</h3>"
        "<p class=\"src\">依据：《建筑给水排水设计标准》GB 50015-2019 表5.2.38、表5.3.17</p>"
        "<p class=\"cap\">表5.2.38 建筑雨水管道</p>"
        "<p>规定建筑外墙雨落水管、雨水排水立管、重力流悬吊管和埋地管等的最小管径，"
        "以及横管按管材（铸铁管、钢管或塑料管）区分的最小设计坡度。</p>"
        "<p class=\"cap\">表5.3.17 小区雨水管道</p>"
        "<p>规定小区建筑物周围雨水接户管、小区道路下干管和支管、雨水口连接管等的最小管径和最小设计坡度。</p>"
        "<p>设计坡度不应小于表中的最小设计坡度，管径不应小于表中的最小管径。具体数值请查阅标准原文。</p>"
        "<p class=\"note\">本软件中坡度以千分数（‰）输入：坡度 0.005 输入 5，坡度 0.01 输入 10。</p>"));
}

// Tag 8: text only.
QPixmap materials()
{
    return renderPage(QStringLiteral(
        "<h3>管道材质</h3>"
        "<p class=\"src\">依据：《建筑给水排水设计标准》GB 50015-2019 第5.2.39条、第5.3.9条</p>"
        "<p>第5.2.39条规定建筑屋面雨水管道的管材，第5.3.9条规定小区雨水管道的管材："
        "应根据雨水系统的形式、管道承受的压力和敷设条件选用。</p>"
        "<p class=\"cap\">本软件的计算</p>"
        "<p>按所选管材的公称直径系列、计算内径和粗糙系数进行水力计算；勾选“按内径计算”时按计算内径计算。"
        "管材及其参数可在“文件 → 编辑管道参数”中修改或添加。</p>"
        "<p class=\"note\">室外计算中还可选择矩形、梯形明沟或暗沟。</p>"));
}

// The geometry is fixed in pixels, centred on the area's middle x and placed from its top. For the
// 528 × 140 area the drawing spans about cx − 220 to cx + 234 and ends at top + 130, so it fits.
void trapezoidSketch(QPainter &p, const QRect &area)
{
    // A trapezoidal ditch: bottom width b, water depth H, each side running B horizontally.
    p.save();
    p.setFont(UiFonts::font(14));
    const int cx = area.center().x();
    // The 16 px offset leaves room above the water surface for the B dimension line.
    const int top = area.top() + 16;
    const int depth = 90;
    const int bottomHalf = 70;
    const int run = 110;
    // tl and tr lie on the surface and bl and br on the bottom, so each side runs 110 px across
    // for 90 px down.
    const QPointF tl(cx - bottomHalf - run, top), bl(cx - bottomHalf, top + depth), br(cx + bottomHalf, top + depth),
        tr(cx + bottomHalf + run, top);

    // The water is filled before the outlines are drawn, so the ground and dimension lines appear
    // on top of the fill.
    QPainterPath water;
    water.moveTo(tl);
    water.lineTo(bl);
    water.lineTo(br);
    water.lineTo(tr);
    water.closeSubpath();
    p.fillPath(water, QColor(0xd6, 0xe8, 0xf8));

    // Ground on both sides and under the bottom.
    p.setPen(QPen(QColor(0x55, 0x44, 0x33), 2.5));
    // The ground continues 40 px beyond each top corner before the ditch walls begin.
    p.drawLine(QPointF(tl.x() - 40, top), tl);
    p.drawLine(tl, bl);
    p.drawLine(bl, br);
    p.drawLine(br, tr);
    p.drawLine(tr, QPointF(tr.x() + 40, top));
    // The dashed line across the top marks the water surface.
    p.setPen(QPen(QColor(0x33, 0x66, 0x99), 1.2, Qt::DashLine));
    p.drawLine(tl, tr);

    // Dimension lines: B along the top of the right side, H on its right.
    p.setPen(QPen(Qt::black, 1));
    // The B dimension sits 8 px above the surface and spans br.x to tr.x, which is exactly the
    // right side's horizontal run.
    const qreal dimY = top - 8;
    p.drawLine(QPointF(br.x(), dimY), QPointF(tr.x(), dimY));
    // This extension line drops from the B dimension to the bottom at br, marking where B starts.
    p.drawLine(QPointF(br.x(), dimY - 4), QPointF(br.x(), top + depth));
    p.drawLine(QPointF(tr.x(), dimY - 4), QPointF(tr.x(), dimY + 4));
    p.drawText(QRectF(br.x(), dimY - 22, run, 18), Qt::AlignCenter, QStringLiteral("B"));
    // The H dimension stands 24 px to the right of the top right corner, with ticks at the surface
    // and the bottom; the bottom line is extended out to it.
    const qreal dimX = tr.x() + 24;
    p.drawLine(QPointF(dimX, top), QPointF(dimX, top + depth));
    p.drawLine(QPointF(dimX - 4, top), QPointF(dimX + 4, top));
    p.drawLine(QPointF(dimX - 4, top + depth), QPointF(dimX + 4, top + depth));
    p.drawLine(QPointF(br.x(), top + depth), QPointF(dimX + 4, top + depth));
    p.drawText(QRectF(dimX + 6, top, 24, depth), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("H"));
    p.drawText(QRectF(bl.x(), top + depth + 4, br.x() - bl.x(), 20), Qt::AlignCenter, QStringLiteral("b（沟底宽）"));
    // The 1 : m label is placed beside the left side at half its depth.
    p.drawText(QRectF(tl.x() + 10, top + depth / 2 - 10, run, 20), Qt::AlignCenter, QStringLiteral("1 : m"));
    // Restoring undoes the font, pens and brush changes, so renderPage draws its text with its own
    // settings.
    p.restore();
}

// Tag 9: the only page with a sketch, reserving 140 px above the text for trapezoidSketch.
QPixmap sideSlope()
{
    return renderPage(QStringLiteral(
                          "<h3>边坡系数 m</h3>"
                          "<p align=\"center\" class=\"f\">m = B / H</p>"
                          "<p>H —— 边坡的垂直高度（m）；B —— 边坡的水平投影长度（m）。</p>"
                          "<p>边坡写作 1 : m 时，冒号后的数即为边坡系数；若边坡以坡比 k = H / B 给出，"
                          "则 m = 1 / k。</p>"
                          "<p class=\"note\">m 越大边坡越缓。矩形沟渠的 m = 0，无需填写。</p>"),
                      140, trapezoidSketch);
}

// Tag 10: text only.
QPixmap branches()
{
    return renderPage(QStringLiteral(
        "<h3>支管提示</h3>"
        "<p>1. 支管的径流系数和汇水面积参与全流域平均径流系数的计算；不需要计算平均径流系数时，填 0。</p>"
        "<p>2. 支管设计流量（L/s）是由支管进入主管的流量。</p>"));
}

} // namespace

// Each call renders its page again; nothing is cached here. Any tag outside 1..10 gives a null
// QPixmap.
QPixmap HintPicture(int tag)
{
    switch (tag) {
    case 1: return returnPeriod();
    case 2: return stormTime();
    case 3: return flowK();
    case 4: return flowArea();
    case 5: return runoff();
    case 6: return pipeCount();
    case 7: return slopes();
    case 8: return materials();
    case 9: return sideSlope();
    case 10: return branches();
    default: return {};
    }
}
