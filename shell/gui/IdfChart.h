#pragma once
// The chart of intensity-duration-frequency curves: one curve per return period over the
// duration, linear or logarithmic axes, the current P and t marked, a hairline under the
// mouse. The same drawing goes to the screen, to a PNG picture and to an SVG file, through
// a small canvas with a painter and an SVG implementation.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <limits>

struct IdfCurve {
    QString label;                 // "P=5年"
    QColor color;
    Qt::PenStyle style = Qt::SolidLine;
    QList<QPointF> points;         // (t, value); a NaN value breaks the curve (a gap)
};

struct IdfChartModel {
    QString title;
    QString xTitle = QStringLiteral("降雨历时 t (min)");
    QString yTitle;
    QList<IdfCurve> curves;
    bool logX = false;
    bool logY = false;
    bool hasMarker = false;        // the current P and t
    QPointF marker;
    QString markerLabel;
    double hoverX = std::numeric_limits<double>::quiet_NaN(); // hairline at this t
};

// The drawing surface.
class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;
    virtual void line(QPointF a, QPointF b, const QColor &color, double width, Qt::PenStyle style) = 0;
    virtual void polyline(const QList<QPointF> &points, const QColor &color, double width, Qt::PenStyle style) = 0;
    virtual void rect(const QRectF &r, const QColor &stroke, const QColor &fill) = 0;
    virtual void circle(QPointF centre, double radius, const QColor &stroke, const QColor &fill) = 0;
    // A text whose baseline starts at `offset` in a frame moved to `anchor` and turned by
    // `degrees` (clockwise).
    virtual void text(QPointF anchor, double degrees, QPointF offset, const QString &text, const QFont &font,
                      const QColor &color) = 0;
};

// Where the plot area lies and how values map to it.
struct IdfAxes {
    QRectF plot;
    double x0 = 1, x1 = 180, y0 = 0, y1 = 1;
    bool logX = false, logY = false;
    double mapX(double x) const;
    double mapY(double y) const;
    double unmapX(double px) const;
    QList<double> xTicks() const;
    QList<double> yTicks() const;
};

IdfAxes idfAxesOf(const QRectF &bounds, const IdfChartModel &model);
void paintIdfChart(ChartCanvas &canvas, const QRectF &bounds, const IdfChartModel &model);

// The chart as a picture and as an SVG document of the given size in pixels.
QImage idfChartImage(const IdfChartModel &model, const QSize &size);
QString idfChartSvg(const IdfChartModel &model, const QSize &size);

// The chart on screen; reports the duration under the mouse.
class IdfChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit IdfChartWidget(QWidget *parent = nullptr);
    void setModel(const IdfChartModel &model);
    const IdfChartModel &model() const { return m_model; }
    // The duration (a whole minute of the curves' range) at a widget position; NaN outside the plot.
    double durationAt(const QPoint &pos) const;
    QSize sizeHint() const override { return {760, 480}; }

signals:
    void hovered(double t); // NaN when the mouse leaves the plot

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IdfChartModel m_model;
};
