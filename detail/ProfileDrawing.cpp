/*
 * Builds the longitudinal profile of a chain of segments on an A3 landscape sheet in millimetres.
 * BuildProfileGeometry turns the segments and their computed levels into one ProfileGeometry. That
 * geometry holds the frame lines, the band table below the drawing, the ground, crown and invert
 * polylines, the manhole boxes and every text, at scales chosen from the usual series.
 * PaintProfile draws it with a QPainter and ProfileSvg writes the same geometry as SVG.
 * BuildPathProfileGeometry cuts one path out of a network and passes it to the same builder.
 * XmlEscaped and the 1.4 letter factor are shared with the network plan.
 */
#include "detail/ProfileDrawing.h"
#include "detail/DetailNetwork.h"

#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

// A3 landscape, mm.
constexpr double kPageWidth = 420;
constexpr double kPageHeight = 297;
constexpr double kMargin = 10;
constexpr double kTitleColumn = 36;  // the band's row titles
constexpr double kInset = 8;         // between the frame and the first / last manhole
constexpr double kLevelSize = 2.5;   // letter height of the band's numbers
constexpr double kTitleSize = 3;

using BandRow = ProfileBandRow;

const QList<BandRow> &bandRows()
{
    return ProfileBandRows();
}

QString m3(double v)
{
    return Numbers::formatDecimals(3, v);
}

QString m2(double v)
{
    return Numbers::formatDecimals(2, v);
}

QString sectionText(const TDetailCalcData &d)
{
    return ProfileSectionText(d);
}

QString svgNumber(double v)
{
    QString t = QString::number(v, 'f', 3);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
}

// SVG points list: "x,y x,y …".
QString svgPoints(const QPolygonF &polygon)
{
    QStringList points;
    for (const QPointF &p : polygon)
        points.append(svgNumber(p.x()) + QLatin1Char(',') + svgNumber(p.y()));
    return points.join(QLatin1Char(' '));
}

// Round caps and joins close the corners where the polylines and the frame lines meet.
QPen penOf(const QColor &colour, double width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The series of the usual scales start at these denominators.
constexpr double kLeastHorizontalScale = 500;
constexpr double kLeastVerticalScale = 50;

// Stroke widths, mm.
constexpr double kGroundWidth = 0.5;
constexpr double kPipeWidth = 0.4;
constexpr double kManholeWidth = 0.3;
constexpr double kLineWidth = 0.2;

} // namespace

// Row heights in mm add up to a 96 mm band. BuildProfileGeometry addresses the rows by index: 0
// ground, 1 invert, 2 depth, 3 section, 4 slope, 5 length, 6 manhole. Reordering or inserting rows
// moves those numbers.
const QList<ProfileBandRow> &ProfileBandRows()
{
    static const QList<ProfileBandRow> rows{
        {QStringLiteral("地面标高(m)"), 20},  {QStringLiteral("管内底标高(m)"), 24}, {QStringLiteral("埋深(m)"), 20},
        {QStringLiteral("管径|沟宽×深"), 8}, {QStringLiteral("坡度(‰)"), 8}, {QStringLiteral("长度(m)"), 8},
        {QStringLiteral("检查井编号"), 8},
    };
    return rows;
}

// Unlike the plan's label, an empty pipe prefix stays empty (no "DN"), and ditch sizes always show
// two decimals.
QString ProfileSectionText(const TDetailCalcData &d)
{
    if (IsDitch(d.D_管道材质))
        return Numbers::formatDecimals(2, d.D_沟底宽_m) + QStringLiteral("×") + Numbers::formatDecimals(2, d.D_沟深度_m);
    return d.D_管径前缀 + Numbers::formatG(d.D_管径mm);
}

QColor ProfileGroundColour() { return QColor(0, 150, 0); }
QColor ProfileCrownColour() { return QColor(210, 0, 0); }
QColor ProfileInvertColour() { return QColor(0, 0, 210); }

double UsualScale(double needed, double least)
{
    // Returns the smallest denominator in the 1-2-5 series that is at least both `least` and
    // `needed`. A non-finite or too small need gives `least`. Example: need 730, least 500 gives
    // 1000; need 0 gives 500. The 1e-12 tolerance keeps 1000.0000001 from rounding noise at 1000.
    if (!std::isfinite(needed) || needed < least)
        needed = least;
    for (double decade = 1; decade < 1e300; decade *= 10) {
        for (const double step : {1.0, 2.0, 5.0}) {
            const double scale = step * decade;
            if (scale >= least && scale >= needed * (1 - 1e-12))
                return scale;
        }
    }
    return least;
}

QString XmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A valid surrogate pair is copied whole. A lone surrogate falls outside the allowed
        // ranges below and becomes U+FFFD.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        switch (u) {
        case u'&': out += QStringLiteral("&amp;"); continue;
        case u'<': out += QStringLiteral("&lt;"); continue;
        case u'>': out += QStringLiteral("&gt;"); continue;
        case u'"': out += QStringLiteral("&quot;"); continue;
        case u'\'': out += QStringLiteral("&apos;"); continue;
        default: break;
        }
        // Characters that XML 1.0 does not allow, such as control characters other than tab, LF
        // and CR, or U+FFFE and U+FFFF, are replaced with U+FFFD. The result stays well-formed
        // whatever the names hold.
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF)
                             || (u >= 0xE000 && u <= 0xFFFD);
        out += allowed ? c : QChar(0xFFFD);
    }
    return out;
}

ProfileGeometry BuildProfileGeometry(const DetailCalcList &list, const ChainLevels &levels)
{
    ProfileGeometry g;
    g.page = QSizeF(kPageWidth, kPageHeight);
    const QRectF frame(kMargin, kMargin, kPageWidth - 2 * kMargin, kPageHeight - 2 * kMargin);
    double bandHeight = 0;
    for (const BandRow &r : bandRows())
        bandHeight += r.height;
    g.band = QRectF(frame.left(), frame.bottom() - bandHeight, frame.width(), bandHeight);
    // The plot starts 18 mm below the frame top, after the title, and ends 4 mm above the band. It
    // lies right of the title column. On A3 that makes it 364 × 159 mm.
    g.plot = QRectF(frame.left() + kTitleColumn, frame.top() + 18, frame.width() - kTitleColumn,
                    g.band.top() - 4 - (frame.top() + 18));

    // Segments beyond the shorter of the two lists are ignored.
    const int n = static_cast<int>(std::min<qsizetype>(list.size(), levels.segments.size()));
    QList<double> chainage{0};
    for (int i = 0; i < n; ++i)
        chainage.append(chainage.back() + std::max(0.0, list[i].D_管段长度_m));
    const double total = chainage.back();

    double highest = -1e300;
    double lowest = 1e300;
    for (int i = 0; i < n; ++i) {
        const SegmentLevels &s = levels.segments[i];
        highest = std::max({highest, s.groundUp, s.groundDown, s.crownUp(), s.crownDown()});
        lowest = std::min({lowest, s.invertUp, s.invertDown});
    }
    if (n == 0) {
        highest = 1;
        lowest = 0;
    }
    // At least 1 m, so a flat chain does not force a huge vertical scale.
    const double range = std::max(1.0, highest - lowest);
    // The usual scales at which the chain fits: the levels with a margin of 8 % above and
    // 12 % below, the chainage between the insets.
    const double plotWidth = g.plot.width() - 2 * kInset;
    // Metres of chain per millimetre of plot times 1000 gives the needed denominator. Example: 500
    // m over 348 mm needs 1437, so the scale is 1:2000 (0.5 mm per m). Vertically, 5 m × 1.2 over
    // 159 mm needs 37.7, which gives the least value, 1:50.
    g.horizontalScale = UsualScale(total > 0 ? 1000.0 * total / plotWidth : 0, kLeastHorizontalScale);
    g.verticalScale = UsualScale(1000.0 * 1.2 * range / g.plot.height(), kLeastVerticalScale);
    g.perMetreX = 1000.0 / g.horizontalScale;
    g.perMetreY = 1000.0 / g.verticalScale;
    g.top = g.plot.top();
    // The levels sit in the plot as they would at the fitted scale: their middle 2 % above
    // the plot's middle.
    const double middle = (highest + lowest) / 2 - 0.02 * range;
    // topLevel is the level drawn at the plot's top edge. The level `middle` then lands on the
    // plot's centre line.
    g.topLevel = middle + g.plot.height() / 2 / g.perMetreY;
    g.left = g.plot.left() + kInset;

    // Title and scales.
    g.texts.append({QPointF(frame.center().x(), frame.top() + 9), QStringLiteral("纵断面图"), 6,
                    ProfileText::Anchor::Middle, false});
    g.texts.append({QPointF(frame.right() - 4, frame.top() + 9),
                    QStringLiteral("水平比例1:%1  竖向比例1:%2")
                        .arg(Numbers::formatG(g.horizontalScale), Numbers::formatG(g.verticalScale)),
                    kTitleSize, ProfileText::Anchor::End, false});

    // Frame and band.
    g.lines.append(QLineF(frame.topLeft(), frame.topRight()));
    g.lines.append(QLineF(frame.topRight(), frame.bottomRight()));
    g.lines.append(QLineF(frame.bottomRight(), frame.bottomLeft()));
    g.lines.append(QLineF(frame.bottomLeft(), frame.topLeft()));
    g.lines.append(QLineF(frame.left(), g.band.top(), frame.right(), g.band.top()));
    g.lines.append(QLineF(g.plot.left(), g.band.top(), g.plot.left(), g.band.bottom()));
    QList<QRectF> rows;
    double y = g.band.top();
    for (const BandRow &r : bandRows()) {
        const QRectF cell(frame.left(), y, frame.width(), r.height);
        rows.append(cell);
        // The first row needs no separator because the band's top line is already drawn.
        if (y > g.band.top())
            g.lines.append(QLineF(frame.left(), y, frame.right(), y));
        // The title baseline sits 0.35 letter heights below the row centre, which centres the
        // letters vertically.
        g.texts.append({QPointF(frame.left() + 2, cell.center().y() + kTitleSize * 0.35), r.title, kTitleSize,
                        ProfileText::Anchor::Start, false});
        y += r.height;
    }

    // The lines of the drawing.
    for (int k = 0; k <= n; ++k) {
        const double ground = k < n ? levels.segments[k].groundUp : levels.segments[k - 1].groundDown;
        g.ground.append(QPointF(g.x(chainage[k]), g.y(ground)));
    }
    for (int i = 0; i < n; ++i) {
        const SegmentLevels &s = levels.segments[i];
        // An open ditch's top is the ground it is dug from.
        g.crown.append(QPointF(g.x(chainage[i]), g.y(s.open ? s.groundUp : s.crownUp())));
        g.crown.append(QPointF(g.x(chainage[i + 1]), g.y(s.open ? s.groundDown : s.crownDown())));
        // Two invert points per segment, so a step at a manhole shows as a vertical jump in the
        // line.
        g.invert.append(QPointF(g.x(chainage[i]), g.y(s.invertUp)));
        g.invert.append(QPointF(g.x(chainage[i + 1]), g.y(s.invertDown)));
    }

    // Manholes: from the ground to the lowest invert there, numbered above the ground.
    const auto rowTop = [&](int r) { return rows[r].top(); };
    const auto rowBottom = [&](int r) { return rows[r].bottom(); };
    for (int k = 0; k <= n && n > 0; ++k) {
        const double x = g.x(chainage[k]);
        const double ground = k < n ? levels.segments[k].groundUp : levels.segments[k - 1].groundDown;
        double low = 1e300;
        if (k > 0)
            low = std::min(low, levels.segments[k - 1].invertDown);
        if (k < n)
            low = std::min(low, levels.segments[k].invertUp);
        // A box 2 mm wide from the ground down to 0.8 mm below the lowest invert that meets at
        // this manhole.
        g.manholes.append(QRectF(QPointF(x - 1, g.y(ground)), QPointF(x + 1, g.y(low) + 0.8)));
        // The manhole's name: its number in a chain (1, 2, …), its name in a network.
        const QString manhole = k < n ? UpstreamManholeOf(list, k) : DownstreamManholeOf(list, n - 1);
        g.texts.append({QPointF(x, g.y(ground) - 2), manhole, kTitleSize, ProfileText::Anchor::Middle, false});
        // The manhole's line through the band and its numbers.
        g.lines.append(QLineF(x, g.band.top(), x, rowBottom(2)));
        g.texts.append({QPointF(x + kLevelSize * 0.35, rowBottom(0) - 1), m3(ground), kLevelSize,
                        ProfileText::Anchor::Start, true});
        g.texts.append({QPointF(x, rowBottom(6) - 2.5), manhole, kTitleSize,
                        ProfileText::Anchor::Middle, false});
        g.lines.append(QLineF(x, rowTop(6), x, rowTop(6) + 1.5));
    }
    // Per segment: invert levels and depths at both ends, section, slope, length.
    for (int i = 0; i < n; ++i) {
        const SegmentLevels &s = levels.segments[i];
        const double xUp = g.x(chainage[i]);
        const double xDown = g.x(chainage[i + 1]);
        const double mid = (xUp + xDown) / 2;
        // Vertical texts are rotated −90°, so they read upwards and their letters lie left of the
        // anchor. An upstream number anchored one letter height + 0.5 mm right of the manhole line
        // therefore sits just right of it. A downstream number at x − 0.6 sits just left of the
        // next line.
        g.texts.append({QPointF(xUp + kLevelSize + 0.5, rowBottom(1) - 1), m3(s.invertUp), kLevelSize,
                        ProfileText::Anchor::Start, true});
        g.texts.append({QPointF(xDown - 0.6, rowBottom(1) - 1), m3(s.invertDown), kLevelSize,
                        ProfileText::Anchor::Start, true});
        g.texts.append({QPointF(xUp + kLevelSize + 0.5, rowBottom(2) - 1), m2(s.depthUp), kLevelSize,
                        ProfileText::Anchor::Start, true});
        g.texts.append({QPointF(xDown - 0.6, rowBottom(2) - 1), m2(s.depthDown), kLevelSize,
                        ProfileText::Anchor::Start, true});
        g.texts.append({QPointF(mid, rows[3].center().y() + kLevelSize * 0.35), sectionText(list[i]), kLevelSize,
                        ProfileText::Anchor::Middle, false});
        g.texts.append({QPointF(mid, rows[4].center().y() + kLevelSize * 0.35), m2(list[i].D_坡度千分之), kLevelSize,
                        ProfileText::Anchor::Middle, false});
        g.texts.append({QPointF(mid, rows[5].center().y() + kLevelSize * 0.35), m2(list[i].D_管段长度_m), kLevelSize,
                        ProfileText::Anchor::Middle, false});
        // Segments are divided in the rows of sections, slopes and lengths.
        if (i > 0)
            g.lines.append(QLineF(xUp, rowTop(3), xUp, rowBottom(5)));
    }
    return g;
}

void PaintProfile(QPainter &p, const ProfileGeometry &g, const QFont &textFont)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(QPointF(0, 0), g.page), Qt::white);
    p.setBrush(Qt::NoBrush);
    p.setPen(penOf(Qt::black, kLineWidth));
    // Frame, band and manhole lines go first, in thin black, so the coloured profile lines are
    // drawn over them.
    p.drawLines(g.lines);
    // Manholes under the lines, which run through them.
    p.setPen(penOf(Qt::black, kManholeWidth));
    for (const QRectF &m : g.manholes)
        p.drawRect(m);
    p.setPen(penOf(ProfileGroundColour(), kGroundWidth));
    p.drawPolyline(g.ground);
    p.setPen(penOf(ProfileCrownColour(), kPipeWidth));
    p.drawPolyline(g.crown);
    p.setPen(penOf(ProfileInvertColour(), kPipeWidth));
    p.drawPolyline(g.invert);

    QFont font = textFont;
    // 100-pixel letters are scaled down to the wanted millimetres below. The size then does not
    // depend on the device's resolution.
    font.setPixelSize(100);
    p.setFont(font);
    p.setPen(Qt::black);
    for (const ProfileText &t : g.texts) {
        p.save();
        p.translate(t.at);
        if (t.vertical)
            p.rotate(-90);
        // Letters of 100 units scaled to t.size millimetres (a letter's em is about its size).
        p.scale(t.size / 100.0 * 1.4, t.size / 100.0 * 1.4);
        const double w = p.fontMetrics().horizontalAdvance(t.text);
        double x = 0;
        // Start keeps x at 0; Middle and End shift the text left by half or all of its measured
        // width.
        if (t.anchor == ProfileText::Anchor::Middle)
            x = -w / 2;
        else if (t.anchor == ProfileText::Anchor::End)
            x = -w;
        p.drawText(QPointF(x, 0), t.text);
        p.restore();
    }
    p.restore();
}

QString ProfileSvg(const ProfileGeometry &g)
{
    QString s;
    const QString w = svgNumber(g.page.width());
    const QString h = svgNumber(g.page.height());
    s += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    s += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1mm\" height=\"%2mm\" viewBox=\"0 0 %1 %2\">\n")
             .arg(w, h);
    // The title is fixed here, unlike the plan's, which comes from the sheet.
    s += QStringLiteral("<title>纵断面图</title>\n");
    s += QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"white\"/>\n").arg(w, h);
    s += QStringLiteral("<g stroke=\"black\" stroke-width=\"%1\" fill=\"none\">\n").arg(svgNumber(kLineWidth));
    for (const QLineF &l : g.lines)
        s += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"/>\n")
                 .arg(svgNumber(l.x1()), svgNumber(l.y1()), svgNumber(l.x2()), svgNumber(l.y2()));
    s += QStringLiteral("</g>\n");
    for (const QRectF &m : g.manholes)
        s += QStringLiteral("<rect class=\"manhole\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" "
                            "stroke=\"black\" stroke-width=\"%5\"/>\n")
                 .arg(svgNumber(m.x()), svgNumber(m.y()), svgNumber(m.width()), svgNumber(m.height()),
                      svgNumber(kManholeWidth));
    const auto polyline = [&](const QString &id, const QPolygonF &points, const QColor &colour, double width) {
        s += QStringLiteral("<polyline id=\"%1\" points=\"%2\" fill=\"none\" stroke=\"%3\" stroke-width=\"%4\" "
                            "stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n")
                 .arg(id, svgPoints(points), colour.name(), svgNumber(width));
    };
    polyline(QStringLiteral("ground"), g.ground, ProfileGroundColour(), kGroundWidth);
    polyline(QStringLiteral("crown"), g.crown, ProfileCrownColour(), kPipeWidth);
    polyline(QStringLiteral("invert"), g.invert, ProfileInvertColour(), kPipeWidth);
    s += QStringLiteral("<g font-family=\"sans-serif\" fill=\"black\">\n");
    for (const ProfileText &t : g.texts) {
        const QString anchor = t.anchor == ProfileText::Anchor::Middle ? QStringLiteral("middle")
                               : t.anchor == ProfileText::Anchor::End  ? QStringLiteral("end")
                                                                       : QStringLiteral("start");
        const QString x = svgNumber(t.at.x());
        const QString y = svgNumber(t.at.y());
        s += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"%3\" text-anchor=\"%4\"%5>%6</text>\n")
                 .arg(x, y, svgNumber(t.size * 1.4), anchor,
                      t.vertical ? QStringLiteral(" transform=\"rotate(-90 %1 %2)\"").arg(x, y) : QString(),
                      XmlEscaped(t.text));
    }
    s += QStringLiteral("</g>\n</svg>\n");
    return s;
}

// Copies the segments and their levels in path order, so the path is drawn as a chain from its
// first index. Each index must exist in both lists, because at() is used. Only the ok flag of the
// levels is carried over.
ProfileGeometry BuildPathProfileGeometry(const DetailCalcList &list, const ChainLevels &levels, const QList<int> &path)
{
    DetailCalcList segments;
    ChainLevels along;
    along.ok = levels.ok;
    for (int i : path) {
        segments << list.at(i);
        along.segments << levels.segments.at(i);
    }
    return BuildProfileGeometry(segments, along);
}
