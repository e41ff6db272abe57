// The profile drawing of a chain with levels: its geometry read back from the SVG text, and
// the PDF rasterised by poppler's pdftoppm with the ground line above the crown everywhere.
#include "detail/DetailLevels.h"
#include "detail/ProfileDrawing.h"
#include "book/ProfileFiles.h"
#include "common/StormError.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

TDetailCalcData pipe(double length, double slope, double diameter)
{
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = length;
    d.D_坡度千分之 = slope;
    d.D_管道材质 = QStringLiteral("钢筋混凝土管");
    d.D_管径前缀 = QStringLiteral("d");
    d.D_管径mm = diameter;
    d.D_内径mm = diameter;
    return d;
}

// The chain worked by hand in tst_detail_levels: inverts 8.80→8.50, 8.40→8.20, 8.02→7.90
// under ground 10.00, 9.90, 9.70, 9.00; DN300, DN400, DN400.
DetailCalcList chain()
{
    return {pipe(100, 3, 300), pipe(80, 2.5, 400), pipe(60, 2, 400)};
}

ChainLevels levels()
{
    ChainLevelInputs in;
    in.groundLevels = {QStringLiteral("10.00"), QStringLiteral("9.90"), QStringLiteral("9.70"), QStringLiteral("9.00")};
    in.startValue = QStringLiteral("1.20");
    return ComputeChainLevels(chain(), in);
}

struct Svg {
    QMap<QString, QPolygonF> polylines;
    QList<QRectF> manholes;
    QStringList texts;
    QString error;
};

QPolygonF parsePoints(const QString &text)
{
    QPolygonF out;
    for (const QString &pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(QLatin1Char(','));
        out.append(QPointF(xy.value(0).toDouble(), xy.value(1).toDouble()));
    }
    return out;
}

Svg readSvg(const QString &text)
{
    Svg svg;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes at = xml.attributes();
        if (xml.name() == QLatin1String("polyline")) {
            svg.polylines.insert(at.value(QLatin1String("id")).toString(),
                                 parsePoints(at.value(QLatin1String("points")).toString()));
        } else if (xml.name() == QLatin1String("rect") && at.value(QLatin1String("class")) == QLatin1String("manhole")) {
            svg.manholes.append(QRectF(at.value(QLatin1String("x")).toDouble(), at.value(QLatin1String("y")).toDouble(),
                                       at.value(QLatin1String("width")).toDouble(),
                                       at.value(QLatin1String("height")).toDouble()));
        } else if (xml.name() == QLatin1String("text")) {
            svg.texts.append(xml.readElementText());
        }
    }
    if (xml.hasError())
        svg.error = xml.errorString();
    return svg;
}

// The y of a polyline at x (SVG y grows downwards); the first piece that spans x.
double yAt(const QPolygonF &line, double x)
{
    for (int i = 1; i < line.size(); ++i) {
        const QPointF a = line[i - 1];
        const QPointF b = line[i];
        if (x >= std::min(a.x(), b.x()) - 1e-9 && x <= std::max(a.x(), b.x()) + 1e-9) {
            if (std::abs(b.x() - a.x()) < 1e-9)
                return std::min(a.y(), b.y());
            return a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
        }
    }
    return qQNaN();
}

bool isColour(QRgb p, const QColor &c)
{
    // Antialiased edges blend with white: look for pixels clearly of the colour's hue.
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (c.green() > c.red() && c.green() > c.blue())
        return g > 100 && g - r > 60 && g - b > 60;
    if (c.red() > c.green() && c.red() > c.blue())
        return r > 120 && r - g > 80 && r - b > 80;
    return b > 120 && b - r > 80 && b - g > 80;
}

} // namespace

class TestProfileDrawing : public QObject {
    Q_OBJECT

private slots:
    void svgGeometry();
    void svgIsWellFormedWithAwkwardTexts();
    void pdfGroundAboveCrown();
    void unknownExtensionRefused();
    void usualScales_data();
    void usualScales();
    void drawingAtUsualScales();
    void openDitchTopIsTheGround();
    void controlCharactersKeepTheSvgWellFormed();
};

void TestProfileDrawing::svgGeometry()
{
    const ChainLevels lv = levels();
    QVERIFY(lv.ok);
    const Svg svg = readSvg(ProfileSvg(BuildProfileGeometry(chain(), lv)));
    QVERIFY2(svg.error.isEmpty(), qPrintable(svg.error));
    const QPolygonF ground = svg.polylines.value(QStringLiteral("ground"));
    const QPolygonF crown = svg.polylines.value(QStringLiteral("crown"));
    const QPolygonF invert = svg.polylines.value(QStringLiteral("invert"));
    QCOMPARE(ground.size(), 4);  // one point per manhole
    QCOMPARE(crown.size(), 6);   // both ends of every segment
    QCOMPARE(invert.size(), 6);
    QCOMPARE(svg.manholes.size(), 4);

    // Chainages 0, 100, 180, 240 m: the manholes' spacing keeps 100 : 80 : 60.
    const double d1 = ground[1].x() - ground[0].x();
    const double d2 = ground[2].x() - ground[1].x();
    const double d3 = ground[3].x() - ground[2].x();
    QVERIFY(d1 > 0 && d2 > 0 && d3 > 0);
    QVERIFY(std::abs(d2 / d1 - 0.8) < 1e-3);
    QVERIFY(std::abs(d3 / d1 - 0.6) < 1e-3);
    for (int k = 0; k < 4; ++k)
        QVERIFY(std::abs(svg.manholes[k].center().x() - ground[k].x()) < 1e-3);

    // The ground is above the crown, the crown above the invert, at every point drawn.
    for (const QPointF &c : crown)
        QVERIFY2(yAt(ground, c.x()) < c.y(), qPrintable(QString::number(c.x())));
    for (int i = 0; i < 6; ++i)
        QVERIFY(crown[i].y() < invert[i].y());
    // Section heights 0.3, 0.4, 0.4 m drawn at one vertical scale: 3 : 4 : 4.
    const double h1 = invert[0].y() - crown[0].y();
    QVERIFY(std::abs((invert[2].y() - crown[2].y()) / h1 - 4.0 / 3.0) < 1e-3);
    QVERIFY(std::abs((invert[5].y() - crown[5].y()) / h1 - 4.0 / 3.0) < 1e-3);
    // Crown to crown at manhole 2: the crowns meet; the invert steps down by 0.1 m.
    QVERIFY(std::abs(crown[1].y() - crown[2].y()) < 1e-3);
    QVERIFY(std::abs((invert[2].y() - invert[1].y()) / h1 - 1.0 / 3.0) < 1e-3);
    // The drop for cover at manhole 3 (0.18 m): crown and invert both step down.
    QVERIFY(std::abs((crown[4].y() - crown[3].y()) / h1 - 0.6) < 1e-3);

    // Numbers, levels and the band.
    for (const QString &t : {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("10.000"), QStringLiteral("8.020"),
                             QStringLiteral("7.900"), QStringLiteral("1.68"), QStringLiteral("d400"),
                             QStringLiteral("2.50"), QStringLiteral("80.00"), QStringLiteral("纵断面图"),
                             QStringLiteral("检查井编号")})
        QVERIFY2(svg.texts.contains(t), qPrintable(t));
}

void TestProfileDrawing::svgIsWellFormedWithAwkwardTexts()
{
    DetailCalcList list = chain();
    list[0].D_管径前缀 = QStringLiteral("<&\">");
    const Svg svg = readSvg(ProfileSvg(BuildProfileGeometry(list, levels())));
    QVERIFY2(svg.error.isEmpty(), qPrintable(svg.error));
    QVERIFY(svg.texts.contains(QStringLiteral("<&\">300")));
}

void TestProfileDrawing::pdfGroundAboveCrown()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QFAIL("poppler-utils (pdftoppm) is not installed: scripts/install-deps.sh installs it");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("纵断面.pdf"));
    WriteProfileFile(pdf, BuildProfileGeometry(chain(), levels()));
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, prefix});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QImage page(prefix + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    // A3 landscape at 60 dpi: 992 × 701.
    QVERIFY2(std::abs(page.width() - 992) <= 2 && std::abs(page.height() - 701) <= 2,
             qPrintable(QStringLiteral("%1×%2").arg(page.width()).arg(page.height())));

    int crownColumns = 0;
    for (int x = 0; x < page.width(); ++x) {
        int groundTop = -1, crownTop = -1, invertTop = -1;
        for (int y = 0; y < page.height(); ++y) {
            const QRgb px = page.pixel(x, y);
            if (groundTop < 0 && isColour(px, ProfileGroundColour()))
                groundTop = y;
            if (crownTop < 0 && isColour(px, ProfileCrownColour()))
                crownTop = y;
            if (invertTop < 0 && isColour(px, ProfileInvertColour()))
                invertTop = y;
        }
        if (crownTop < 0)
            continue;
        ++crownColumns;
        QVERIFY2(groundTop >= 0 && groundTop < crownTop, qPrintable(QStringLiteral("column %1").arg(x)));
        if (invertTop >= 0)
            QVERIFY2(crownTop < invertTop, qPrintable(QStringLiteral("column %1").arg(x)));
    }
    // The crown runs over the chain's 240 m, at 1:1000 240 mm = 567 px at 60 dpi.
    QVERIFY2(crownColumns > 540, qPrintable(QString::number(crownColumns)));
}

void TestProfileDrawing::unknownExtensionRefused()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(StormError,
                             WriteProfileFile(dir.filePath(QStringLiteral("a.png")), BuildProfileGeometry(chain(), levels())));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.png"))));
}

void TestProfileDrawing::usualScales_data()
{
    QTest::addColumn<double>("needed");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("scale");
    // Horizontal series 1:500, 1:1000, 1:2000, 1:5000, …; vertical 1:50, 1:100, 1:200, ….
    QTest::newRow("240 m over 348 mm needs 1:689.7") << 1000.0 * 240 / 348 << 500.0 << 1000.0;
    QTest::newRow("a short chain stays at 1:500") << 120.0 << 500.0 << 500.0;
    QTest::newRow("exactly 1:1000") << 1000.0 << 500.0 << 1000.0;
    QTest::newRow("just over 1:1000") << 1000.5 << 500.0 << 2000.0;
    QTest::newRow("1:2873") << 2873.0 << 500.0 << 5000.0;
    QTest::newRow("1:12000") << 12000.0 << 500.0 << 20000.0;
    QTest::newRow("a 2.1 m range over 159 mm: 1:15.8") << 1000.0 * 1.2 * 2.1 / 159 << 50.0 << 50.0;
    QTest::newRow("1:120 vertically") << 120.0 << 50.0 << 200.0;
    QTest::newRow("1:345 vertically") << 345.0 << 50.0 << 500.0;
    QTest::newRow("not a number") << qQNaN() << 50.0 << 50.0;
    QTest::newRow("infinite") << qInf() << 500.0 << 500.0;
}

void TestProfileDrawing::usualScales()
{
    QFETCH(double, needed);
    QFETCH(double, least);
    QFETCH(double, scale);
    QCOMPARE(UsualScale(needed, least), scale);
}

void TestProfileDrawing::drawingAtUsualScales()
{
    // The worked chain: 240 m between manholes 1 and 4, levels from 10.00 down to 7.90.
    // The plot is 364 mm wide less 2 × 8 mm of insets (348 mm) and 159 mm high: 240 m need
    // 1:689.7, the levels' 2.10 m with their 20 % margin 1:15.8; the usual scales 1:1000, 1:50.
    const ProfileGeometry g = BuildProfileGeometry(chain(), levels());
    QCOMPARE(g.horizontalScale, 1000.0);
    QCOMPARE(g.verticalScale, 50.0);
    const Svg svg = readSvg(ProfileSvg(g));
    QVERIFY2(svg.texts.contains(QStringLiteral("水平比例1:1000  竖向比例1:50")), qPrintable(svg.texts.join(u'|')));
    // On paper: 100 m are 100 mm, 1 m of level 20 mm.
    const QPolygonF ground = svg.polylines.value(QStringLiteral("ground"));
    QVERIFY(std::abs(ground[1].x() - ground[0].x() - 100.0) < 1e-2);
    QVERIFY(std::abs((ground[3].y() - ground[0].y()) - (10.00 - 9.00) * 20.0) < 1e-2);
    // Everything drawn stays inside the plot.
    for (const QString &id : {QStringLiteral("ground"), QStringLiteral("crown"), QStringLiteral("invert")}) {
        for (const QPointF &p : svg.polylines.value(id))
            QVERIFY2(g.plot.contains(p), qPrintable(id));
    }
}

void TestProfileDrawing::openDitchTopIsTheGround()
{
    // DN300 then an open rectangular ditch 0.4 deep laid 1.9 m under the ground: its top line
    // is the ground (a ditch is dug from it), not 1.5 m of cover above its water.
    TDetailCalcData ditch = NewDetailCalcData();
    ditch.D_管段长度_m = 50;
    ditch.D_坡度千分之 = 2;
    ditch.D_管道材质 = QStringLiteral("矩形明沟");
    ditch.D_沟底宽_m = 0.6;
    ditch.D_沟深度_m = 0.4;
    const DetailCalcList list{pipe(50, 2, 300), ditch};
    ChainLevelInputs in;
    in.groundLevels = {QStringLiteral("10.00"), QStringLiteral("10.00"), QStringLiteral("9.80")};
    in.startValue = QStringLiteral("1.80");
    const ChainLevels lv = ComputeChainLevels(list, in);
    QVERIFY2(lv.ok, qPrintable(lv.message));
    QVERIFY(lv.segments[1].coverUp > 1.4); // a covered section would show 1.5 m of cover
    const ProfileGeometry g = BuildProfileGeometry(list, lv);
    QCOMPARE(g.crown.size(), 4);
    QVERIFY(std::abs(g.crown[2].y() - g.ground[1].y()) < 1e-9);
    QVERIFY(std::abs(g.crown[3].y() - g.ground[2].y()) < 1e-9);
    // The pipe keeps its crown.
    QVERIFY(std::abs(g.crown[0].y() - g.y(lv.segments[0].crownUp())) < 1e-9);
}

void TestProfileDrawing::controlCharactersKeepTheSvgWellFormed()
{
    DetailCalcList list = chain();
    list[0].D_管径前缀 = QStringLiteral("DN\u0001\u001B'<");
    const Svg svg = readSvg(ProfileSvg(BuildProfileGeometry(list, levels())));
    QVERIFY2(svg.error.isEmpty(), qPrintable(svg.error));
    QVERIFY2(svg.texts.contains(QStringLiteral("DN\uFFFD\uFFFD'<300")), qPrintable(svg.texts.join(u'|')));
    QCOMPARE(XmlEscaped(QStringLiteral("a\tb\u0000c&<>\"'\uFFFE")),
             QStringLiteral("a\tb\uFFFDc&amp;&lt;&gt;&quot;&apos;\uFFFD"));
    // A lone surrogate cannot be written either; a pair is one character and stays.
    QCOMPARE(XmlEscaped(QString(QChar(0xD800))), QString(QChar(0xFFFD)));
    QCOMPARE(XmlEscaped(QStringLiteral("\U0001F600")), QStringLiteral("\U0001F600"));
}

QTEST_MAIN(TestProfileDrawing)
#include "tst_profile_drawing.moc"
