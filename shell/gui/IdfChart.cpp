/*
 * Draws curves against duration, on the horizontal axis, through one routine, paintIdfChart, which
 * talks only to the ChartCanvas interface. PainterCanvas sends each call to a QPainter for the
 * widget and idfChartImage, and SvgCanvas appends SVG elements for idfChartSvg, so all three share
 * one geometry. idfAxesOf derives the value ranges and the plot rectangle from the bounds and the
 * model. paintIdfChart draws with that result, and IdfChartWidget calls it again to turn the mouse
 * position into a duration. The widget keeps its own copy of the model and writes the hovered
 * duration into it before repainting.
 */
#include "shell/gui/IdfChart.h"

#include "book/BookFont.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// Fonts are sized in pixels so the widths measured with QFontMetricsF match the chart's pixel
// coordinates.
QFont chartFont(int pixels, bool bold = false)
{
    QFont f = BookFont::mainWindowFont();
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Up to six significant digits with no trailing zeros, so ticks such as 2.5 or 1000 print short.
QString tickText(double v)
{
    return QString::number(v, 'g', 6);
}

// 1, 2, 2.5 or 5 times a power of ten, at least the raw step.
double niceStep(double raw)
{
    // Zero, negative and NaN raw steps all give 1.
    if (!(raw > 0))
        return 1;
    // p is the power of ten at or below raw; for raw 37, p is 10 and the first multiple not below
    // 37 is 5·10 = 50. The tolerance lets a raw that rounding left a hair above a nice value still
    // get that value.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * p >= raw * (1 - 1e-9))
            return m * p;
    }
    // Fallback for when rounding leaves even 10·p below the test.
    return 10 * p;
}

// Sends each canvas call straight to a QPainter; an invalid QColor for stroke or fill means no pen
// or no brush.
class PainterCanvas : public ChartCanvas {
public:
    explicit PainterCanvas(QPainter &p) : m_p(p) {}
    void line(QPointF a, QPointF b, const QColor &color, double width, Qt::PenStyle style) override
    {
        m_p.setPen(QPen(color, width, style));
        m_p.drawLine(a, b);
    }
    void polyline(const QList<QPointF> &points, const QColor &color, double width, Qt::PenStyle style) override
    {
        m_p.setPen(QPen(color, width, style, Qt::RoundCap, Qt::RoundJoin));
        m_p.drawPolyline(points.constData(), static_cast<int>(points.size()));
    }
    void rect(const QRectF &r, const QColor &stroke, const QColor &fill) override
    {
        m_p.setPen(stroke.isValid() ? QPen(stroke, 1) : QPen(Qt::NoPen));
        m_p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        m_p.drawRect(r);
        // The brush is reset after each filled shape, so later shapes are not filled by accident.
        m_p.setBrush(Qt::NoBrush);
    }
    void circle(QPointF centre, double radius, const QColor &stroke, const QColor &fill) override
    {
        m_p.setPen(QPen(stroke, 1.5));
        m_p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        m_p.drawEllipse(centre, radius, radius);
        m_p.setBrush(Qt::NoBrush);
    }
    void text(QPointF anchor, double degrees, QPointF offset, const QString &text, const QFont &font,
              const QColor &color) override
    {
        // The anchor becomes the origin and the rotation turns about it, so offset is measured
        // along the turned text; save and restore keep the transform from reaching later calls.
        m_p.save();
        m_p.translate(anchor);
        m_p.rotate(degrees);
        m_p.setFont(font);
        m_p.setPen(color);
        m_p.drawText(offset, text);
        m_p.restore();
    }

private:
    QPainter &m_p;
};

QString svgNumber(double v)
{
    // Coordinates are written with two fixed decimals, enough for pixel drawing and short in the
    // file.
    return QString::number(v, 'f', 2);
}

QString svgDash(Qt::PenStyle style)
{
    // Dash patterns for Qt's dashed, dotted and dash-dot pens; any other style, solid included,
    // writes no dasharray.
    switch (style) {
    case Qt::DashLine: return QStringLiteral(" stroke-dasharray=\"6 4\"");
    case Qt::DotLine: return QStringLiteral(" stroke-dasharray=\"2 3\"");
    case Qt::DashDotLine: return QStringLiteral(" stroke-dasharray=\"6 3 2 3\"");
    default: return {};
    }
}

// Builds the SVG elements as text in body, in drawing order, so later elements cover earlier ones
// as they do on the painter.
class SvgCanvas : public ChartCanvas {
public:
    QString body;
    void line(QPointF a, QPointF b, const QColor &color, double width, Qt::PenStyle style) override
    {
        // QColor::name gives #rrggbb, so colours are written without alpha.
        body += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"%7/>\n")
                    .arg(svgNumber(a.x()), svgNumber(a.y()), svgNumber(b.x()), svgNumber(b.y()), color.name(),
                         svgNumber(width), svgDash(style));
    }
    void polyline(const QList<QPointF> &points, const QColor &color, double width, Qt::PenStyle style) override
    {
        QString pts;
        for (const QPointF &p : points)
            pts += svgNumber(p.x()) + QLatin1Char(',') + svgNumber(p.y()) + QLatin1Char(' ');
        body += QStringLiteral("<polyline points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                               "stroke-linejoin=\"round\"%4/>\n")
                    .arg(pts.trimmed(), color.name(), svgNumber(width), svgDash(style));
    }
    void rect(const QRectF &r, const QColor &stroke, const QColor &fill) override
    {
        body += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" stroke=\"%6\"/>\n")
                    .arg(svgNumber(r.x()), svgNumber(r.y()), svgNumber(r.width()), svgNumber(r.height()),
                         fill.isValid() ? fill.name() : QStringLiteral("none"),
                         stroke.isValid() ? stroke.name() : QStringLiteral("none"));
    }
    void circle(QPointF c, double radius, const QColor &stroke, const QColor &fill) override
    {
        body += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\" stroke=\"%5\" stroke-width=\"1.5\"/>\n")
                    .arg(svgNumber(c.x()), svgNumber(c.y()), svgNumber(radius),
                         fill.isValid() ? fill.name() : QStringLiteral("none"), stroke.name());
    }
    void text(QPointF anchor, double degrees, QPointF offset, const QString &text, const QFont &font,
              const QColor &color) override
    {
        // The same translate-then-rotate order as PainterCanvas, with x and y holding the offset,
        // places the text as on the painter. The family and the text are escaped because they go
        // into an attribute and into element content.
        body += QStringLiteral("<text x=\"%1\" y=\"%2\" transform=\"translate(%3 %4) rotate(%5)\" "
                               "font-family=\"%6\" font-size=\"%7\" font-weight=\"%8\" fill=\"%9\">%10</text>\n")
                    .arg(svgNumber(offset.x()), svgNumber(offset.y()), svgNumber(anchor.x()), svgNumber(anchor.y()),
                         svgNumber(degrees), (font.family() + QStringLiteral(", sans-serif")).toHtmlEscaped(),
                         QString::number(font.pixelSize()),
                         font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"), color.name(),
                         text.toHtmlEscaped());
    }
};

// Draws a text aligned at a point (unturned).
void alignedText(ChartCanvas &c, QPointF at, const QString &text, const QFont &font, Qt::Alignment a,
                 const QColor &color = Qt::black)
{
    // The offset moves the baseline start. Horizontally it shifts by the whole or half advance.
    // Vertically, half of ascent minus descent puts mid height at the point, ascent puts the top
    // there, minus descent the bottom, and no flag leaves the baseline on it. With ascent 12 and
    // descent 3, centring sets the baseline 4.5 below the point.
    const QFontMetricsF fm(font);
    double x = 0;
    if (a & Qt::AlignHCenter)
        x = -fm.horizontalAdvance(text) / 2;
    else if (a & Qt::AlignRight)
        x = -fm.horizontalAdvance(text);
    double y = 0;
    if (a & Qt::AlignVCenter)
        y = (fm.ascent() - fm.descent()) / 2;
    else if (a & Qt::AlignTop)
        y = fm.ascent();
    else if (a & Qt::AlignBottom)
        y = -fm.descent();
    c.text(at, 0, QPointF(x, y), text, font, color);
}

// The value of a curve at t, when the curve has a point there.
double valueAt(const IdfCurve &curve, double t)
{
    // Only an exact point counts, within 1e-9; the hover duration is a whole number from
    // durationAt, so a curve with no point at that duration gives NaN and gets no ring.
    for (const QPointF &p : curve.points) {
        if (std::fabs(p.x() - t) < 1e-9)
            return p.y();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool drawable(double y, bool logY)
{
    // A log scale cannot place zero or negative values, so they count as gaps, like NaN and
    // infinity.
    return std::isfinite(y) && (!logY || y > 0);
}

} // namespace

double IdfAxes::mapX(double x) const
{
    // f is the fraction of the axis from x0 to x1, linear or in decades; on a log axis from 1 to
    // 180, x = 10 gives 1 / log10(180) ≈ 0.44 of the width.
    const double f = logX ? (std::log10(x) - std::log10(x0)) / (std::log10(x1) - std::log10(x0)) : (x - x0) / (x1 - x0);
    return plot.left() + f * plot.width();
}

double IdfAxes::mapY(double y) const
{
    const double f = logY ? (std::log10(y) - std::log10(y0)) / (std::log10(y1) - std::log10(y0)) : (y - y0) / (y1 - y0);
    // Screen y grows downward, so the fraction is measured up from the plot's bottom.
    return plot.bottom() - f * plot.height();
}

double IdfAxes::unmapX(double px) const
{
    const double f = (px - plot.left()) / plot.width();
    // Inverse of mapX, used to turn a mouse column back into a duration.
    return logX ? std::pow(10.0, std::log10(x0) + f * (std::log10(x1) - std::log10(x0))) : x0 + f * (x1 - x0);
}

static QList<double> logTicks(double lo, double hi)
{
    QList<double> out;
    // Decades run from the one containing lo to the one containing hi, each giving 1, 2 and 5
    // times its power of ten when inside the range; from 1 to 180 this yields 1, 2, 5, 10, 20, 50
    // and 100.
    for (int d = static_cast<int>(std::floor(std::log10(lo))); d <= static_cast<int>(std::ceil(std::log10(hi))); ++d) {
        for (const double m : {1.0, 2.0, 5.0}) {
            const double v = m * std::pow(10.0, d);
            if (v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9))
                out << v;
        }
    }
    return out;
}

QList<double> IdfAxes::xTicks() const
{
    if (logX) {
        QList<double> t = logTicks(x0, x1);
        // The axis end is added as a tick when the last decade tick is well below it: 180 / 100 =
        // 1.8 is above 1.3, so 180 is added.
        if (!t.isEmpty() && x1 / t.last() > 1.3)
            t << x1;
        return t;
    }
    QList<double> t;
    // The linear duration axis is ticked every 20 from x0; the tolerance keeps a last tick that
    // lands on x1.
    for (double v = x0; v <= x1 + 1e-9; v += 20)
        t << v;
    return t;
}

QList<double> IdfAxes::yTicks() const
{
    if (logY)
        return logTicks(y0, y1);
    QList<double> t;
    // About six intervals of a nice step; the small tolerance keeps the top tick at y1 despite
    // rounding in the summed steps.
    const double step = niceStep((y1 - y0) / 6);
    for (double v = y0; v <= y1 + step * 1e-6; v += step)
        t << v;
    return t;
}

IdfAxes idfAxesOf(const QRectF &bounds, const IdfChartModel &model)
{
    IdfAxes a;
    a.logX = model.logX;
    a.logY = model.logY;
    // A log axis starts at 1 since zero has no logarithm; the end is at least 180 and grows to the
    // largest x of any point, drawable or not.
    a.x0 = model.logX ? 1 : 0;
    a.x1 = 180;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const IdfCurve &c : model.curves) {
        for (const QPointF &p : c.points) {
            if (drawable(p.y(), model.logY)) {
                lo = std::min(lo, p.y());
                hi = std::max(hi, p.y());
            }
            if (p.x() > a.x1)
                a.x1 = p.x();
        }
    }
    // With no drawable point, lo stays infinite and hi is its negative, so this test fails and the
    // range becomes 1 to 10.
    if (!(hi >= lo)) {
        lo = 1;
        hi = 10;
    }
    if (model.logY) {
        // Log y is widened to whole decades: values from 35 to 420 give 10 to 1000, and a single
        // value of 100 gives 100 to 1000.
        a.y0 = std::pow(10.0, std::floor(std::log10(lo)));
        a.y1 = std::pow(10.0, std::ceil(std::log10(hi)));
        if (a.y1 <= a.y0)
            a.y1 = a.y0 * 10;
    } else {
        a.y0 = 0;
        // Linear y starts at zero and ends on a multiple of the step above 5% headroom: a highest
        // value of 300 gives 315 / 6 = 52.5, a step of 100 and a top of 400.
        const double step = niceStep(hi * 1.05 / 6);
        a.y1 = std::ceil(hi * 1.05 / step) * step;
    }

    const QFont tick = chartFont(12);
    const QFontMetricsF ft(tick);
    double labelW = 0;
    // The left margin must fit the widest y tick label; yTicks needs only the range and the scale,
    // so it can run before the plot rectangle is known.
    for (const double v : a.yTicks())
        labelW = std::max(labelW, ft.horizontalAdvance(tickText(v)));
    double legendW = 0;
    for (const IdfCurve &c : model.curves)
        legendW = std::max(legendW, ft.horizontalAdvance(c.label));
    const double titleH = QFontMetricsF(chartFont(15, true)).height() + 10;
    // Margins from the outside in: left for the turned y title and the tick labels, right for the
    // legend's sample line and widest label, top for the title, bottom for the x tick labels and
    // the x title.
    const double left = bounds.left() + ft.height() + 10 + labelW + 8;
    const double right = bounds.right() - (legendW + 56);
    const double top = bounds.top() + titleH + 6;
    const double bottom = bounds.bottom() - (2 * ft.height() + 16);
    // The corners are kept at least 10 pixels apart, so small bounds never give an inverted plot.
    a.plot = QRectF(QPointF(left, top), QPointF(std::max(left + 10, right), std::max(top + 10, bottom)));
    return a;
}

void paintIdfChart(ChartCanvas &c, const QRectF &bounds, const IdfChartModel &model)
{
    const IdfAxes a = idfAxesOf(bounds, model);
    const QFont tick = chartFont(12);
    const QFontMetricsF ft(tick);
    const QColor grid(0xDD, 0xDD, 0xDD);

    // The background is filled first; title, grid with tick labels, frame, axis titles, curves,
    // hover line, marker and legend follow, each drawn over the ones before.
    c.rect(bounds, QColor(), Qt::white);
    alignedText(c, QPointF(bounds.center().x(), bounds.top() + 6), model.title, chartFont(15, true),
                Qt::AlignHCenter | Qt::AlignTop);

    for (const double v : a.xTicks()) {
        const double x = a.mapX(v);
        c.line(QPointF(x, a.plot.top()), QPointF(x, a.plot.bottom()), grid, 1, Qt::SolidLine);
        alignedText(c, QPointF(x, a.plot.bottom() + 4), tickText(v), tick, Qt::AlignHCenter | Qt::AlignTop);
    }
    for (const double v : a.yTicks()) {
        const double y = a.mapY(v);
        c.line(QPointF(a.plot.left(), y), QPointF(a.plot.right(), y), grid, 1, Qt::SolidLine);
        alignedText(c, QPointF(a.plot.left() - 6, y), tickText(v), tick, Qt::AlignRight | Qt::AlignVCenter);
    }
    c.rect(a.plot, Qt::black, QColor());
    alignedText(c, QPointF(a.plot.center().x(), bounds.bottom() - 4), model.xTitle, tick,
                Qt::AlignHCenter | Qt::AlignBottom);
    // The y title is turned a quarter turn counterclockwise to read bottom to top, and moved back
    // by half its width so it centres on the plot's middle height.
    c.text(QPointF(bounds.left() + 4 + ft.ascent(), a.plot.center().y()), -90,
           QPointF(-ft.horizontalAdvance(model.yTitle) / 2, 0), model.yTitle, tick, Qt::black);

    // Curves, broken at every gap.
    for (const IdfCurve &curve : model.curves) {
        QList<QPointF> run;
        // Each run of consecutive plottable points becomes one polyline; a lone point has no
        // segment, so it is drawn as a small dot.
        const auto flush = [&] {
            if (run.size() == 1)
                c.circle(run.first(), 1.5, curve.color, curve.color);
            else if (run.size() > 1)
                c.polyline(run, curve.color, 2, curve.style);
            run.clear();
        };
        for (const QPointF &p : curve.points) {
            // A point that cannot be drawn or lies outside the x range ends the current run,
            // leaving a gap in the curve.
            if (!drawable(p.y(), model.logY) || p.x() < a.x0 || p.x() > a.x1) {
                flush();
                continue;
            }
            // y is clamped to the plot so a run stays inside the frame.
            run << QPointF(a.mapX(p.x()), std::clamp(a.mapY(p.y()), a.plot.top(), a.plot.bottom()));
        }
        flush();
    }

    // NaN, the widget's value for no hover, fails isfinite and draws nothing.
    if (std::isfinite(model.hoverX) && model.hoverX >= a.x0 && model.hoverX <= a.x1) {
        const double x = a.mapX(model.hoverX);
        c.line(QPointF(x, a.plot.top()), QPointF(x, a.plot.bottom()), QColor(0x66, 0x66, 0x66), 1, Qt::DashLine);
        for (const IdfCurve &curve : model.curves) {
            // Each curve gets a white ring where it has a point at exactly the hovered duration.
            const double v = valueAt(curve, model.hoverX);
            if (drawable(v, model.logY))
                c.circle(QPointF(x, a.mapY(v)), 3, curve.color, Qt::white);
        }
    }
    // The marker is drawn only when it lies in the x range and its y can be placed; dotted lines
    // lead to it from both axes.
    if (model.hasMarker && drawable(model.marker.y(), model.logY) && model.marker.x() >= a.x0
        && model.marker.x() <= a.x1) {
        const QPointF m(a.mapX(model.marker.x()), a.mapY(model.marker.y()));
        c.line(QPointF(m.x(), a.plot.bottom()), m, Qt::black, 1, Qt::DotLine);
        c.line(QPointF(a.plot.left(), m.y()), m, Qt::black, 1, Qt::DotLine);
        c.circle(m, 5, Qt::black, QColor(0xFF, 0xD7, 0x00));
        // The label on a white box, so the curves behind it do not cross the text.
        const bool leftSide = m.x() > a.plot.center().x();
        // In the right half of the plot the label goes to the marker's left, so it grows toward
        // the middle of the plot.
        const double w = ft.horizontalAdvance(model.markerLabel);
        const QPointF at(m.x() + (leftSide ? -9 : 9), m.y() - 9);
        const double x0 = leftSide ? at.x() - w : at.x();
        // The box spans the text's advance plus 3 pixels each side, and a font height plus one
        // pixel above and below the bottom-aligned text at at.y.
        c.rect(QRectF(x0 - 3, at.y() - ft.height() - 1, w + 6, ft.height() + 2), QColor(0xAA, 0xAA, 0xAA), Qt::white);
        alignedText(c, at, model.markerLabel, tick, (leftSide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
    }

    // Legend at the right of the plot.
    double y = a.plot.top() + 4;
    // The legend starts 10 pixels right of the plot, in the margin idfAxesOf left: a 24-pixel
    // sample line in each curve's colour and style, the label 6 pixels after it, rows a font
    // height plus 4 apart.
    const double x = a.plot.right() + 10;
    for (const IdfCurve &curve : model.curves) {
        const double mid = y + ft.height() / 2;
        c.line(QPointF(x, mid), QPointF(x + 24, mid), curve.color, 2.5, curve.style);
        alignedText(c, QPointF(x + 30, mid), curve.label, tick, Qt::AlignLeft | Qt::AlignVCenter);
        y += ft.height() + 4;
    }
}

QImage idfChartImage(const IdfChartModel &model, const QSize &size)
{
    // The image is filled white before painting, and the painter is ended before returning so all
    // drawing is in the image.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    PainterCanvas canvas(p);
    paintIdfChart(canvas, QRectF(QPointF(0, 0), QSizeF(size)), model);
    p.end();
    return image;
}

QString idfChartSvg(const IdfChartModel &model, const QSize &size)
{
    SvgCanvas canvas;
    paintIdfChart(canvas, QRectF(QPointF(0, 0), QSizeF(size)), model);
    // width, height and viewBox use the same size, so SvgCanvas's pixel coordinates map one to
    // one; the title is escaped as element text.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n"
                          "<title>%3</title>\n")
               .arg(size.width())
               .arg(size.height())
               .arg(model.title.toHtmlEscaped())
           + canvas.body + QStringLiteral("</svg>\n");
}

// --- the widget ----------------------------------------------------------------------------

IdfChartWidget::IdfChartWidget(QWidget *parent) : QWidget(parent)
{
    // Mouse tracking delivers moves without a pressed button, which the hover needs; the opaque
    // attribute fits because paintIdfChart fills its whole bounds white first.
    setMouseTracking(true);
    setMinimumSize(420, 300);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void IdfChartWidget::setModel(const IdfChartModel &model)
{
    // The hover position is whatever the given model carries until the mouse next moves.
    m_model = model;
    update();
}

double IdfChartWidget::durationAt(const QPoint &pos) const
{
    // The axes come from the widget's rect and model, the same call paintIdfChart makes, so the
    // mapping matches what is shown.
    const IdfAxes a = idfAxesOf(QRectF(rect()), m_model);
    if (!a.plot.adjusted(-1, -1, 1, 1).contains(QPointF(pos)))
        return std::numeric_limits<double>::quiet_NaN();
    // Outside the plot, with one pixel of slack, there is no duration. Inside, it is rounded to a
    // whole number, kept within the axis and at least 1: on a linear axis from 0, a position
    // mapping to 0.3 gives 1.
    return std::clamp(std::round(a.unmapX(pos.x())), std::max(1.0, a.x0), a.x1);
}

void IdfChartWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    PainterCanvas canvas(p);
    paintIdfChart(canvas, QRectF(rect()), m_model);
}

void IdfChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    const double t = durationAt(event->position().toPoint());
    // NaN never equals itself, so two NaNs are first treated as unchanged; otherwise any change
    // repaints and reports the new duration, NaN when the pointer has left the plot.
    if (!(std::isnan(t) && std::isnan(m_model.hoverX)) && t != m_model.hoverX) {
        m_model.hoverX = t;
        update();
        emit hovered(t);
    }
    QWidget::mouseMoveEvent(event);
}

void IdfChartWidget::leaveEvent(QEvent *event)
{
    // Leaving the widget clears the hover once and reports NaN.
    if (!std::isnan(m_model.hoverX)) {
        m_model.hoverX = std::numeric_limits<double>::quiet_NaN();
        update();
        emit hovered(m_model.hoverX);
    }
    QWidget::leaveEvent(event);
}
