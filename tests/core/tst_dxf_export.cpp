// The DXF drawings for CAD programs, read back by an independent reader (ezdxf): the profile
// of the chain fixture written by `stormcalc-cli detail-dxf` (layers, entities per layer, the
// ground line and the pipes at the levels worked by hand, the band, the text style and the
// Chinese texts), the plan of a small network, and the text encoding of DXF 2000.
#include "detail/DetailLevels.h"
#include "detail/DxfExport.h"
#include "common/StormError.h"

#include "tests/common/CliRunner.h"
#include "tests/common/DxfReader.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// Thin wrapper over the shared ezdxf reader. The tests treat an empty object as a file the reader
// could not open, and initTestCase and plan check for that first.
QJsonObject readWithEzdxf(const QString &path)
{
    return TestDxf::read(path);
}

// The tests index the returned list by position (manhole k, segment i, title before scale note),
// so they rely on it keeping the order in which the entities were written.
QList<QJsonObject> entities(const QJsonObject &dxf, const QString &layer, const QString &type)
{
    return TestDxf::entities(dxf, layer, type);
}

// Reads the first two numbers of a coordinate array and ignores any further one. A short or empty
// array yields 0 for each missing coordinate, since QJsonArray::at returns an undefined value out
// of range.
QPointF pointOf(const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    return QPointF(a.at(0).toDouble(), a.at(1).toDouble());
}

// Compares each axis separately, so the tolerance bounds a square, not a circle. The pipe, manhole
// and label checks pass 1e-5 where levels have been multiplied by 20.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

QString pointText(const QPointF &p)
{
    // Six decimals, so a failure message shows how far a point is off even when it misses by less
    // than the 1e-5 tolerance.
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 6).arg(p.y(), 0, 'f', 6);
}

// The texts of a layer: the decoded text at the point it hangs on.
QList<std::pair<QString, QJsonObject>> texts(const QJsonObject &dxf, const QString &layer)
{
    // Keeps the whole entity beside its decoded text, so callers can also check its insertion
    // point, rotation, colour, height and alignment.
    QList<std::pair<QString, QJsonObject>> out;
    for (const QJsonObject &t : entities(dxf, layer, QStringLiteral("TEXT")))
        out.append({t.value(QStringLiteral("decoded")).toString(), t});
    return out;
}

// Appended to every command-line run, so each call gets the same province and city.
const QStringList place{QStringLiteral("--province"), QStringLiteral("上海"), QStringLiteral("--city"), QStringLiteral("上海")};

// The chain fixture v130.txt (recalculated: d300 pipe 120 m, open rectangular ditch 0.40 × 0.25
// 80 m, covered trapezoidal ditch 0.60 × 0.30 60 m) under ground 10.00, 9.90, 9.70, 9.00 and
// 1.20 m deep at manhole 1, 管顶平接, cover 0.7; the levels worked by hand in tst_cli_levels:
//   inverts 8.80 → 8.44, 8.44 → 8.28, 8.09 → 8.00 (a drop of 0.14 at manhole 3);
//   tops: the pipe's crown 9.10 → 8.74, the open ditch's the ground 9.90 → 9.70, the
//   covered ditch's crown 8.39 → 8.30; chainages 0, 120, 200, 260 m.
// Scales as the PDF takes them: 260 m across the 332 mm between the insets asks for 1:783,
// so 1:1000; the 2 m between 10.00 and 8.00 (× 1.2) over the 159 mm plot for 1:15, so the
// least, 1:50. Heights are drawn × 1000 / 50 = 20; 1 mm of the sheet is 1 m of the model.
constexpr double kExaggeration = 20;
// Chainage is the running sum of the three lengths: 0, 120, 120 + 80 = 200, 200 + 60 = 260.
const QList<double> kChainage{0, 120, 200, 260};
// One ground level per manhole, drawn at y = level × 20, so 10.00 becomes 200 and 9.00 becomes
// 180.
const QList<double> kGround{10.00, 9.90, 9.70, 9.00};
// Upstream and downstream invert of each segment. The first start is the ground less the starting
// depth: 10.00 − 1.20 = 8.80.
const QList<std::pair<double, double>> kInvert{{8.80, 8.44}, {8.44, 8.28}, {8.09, 8.00}};
// Top line of each segment, upstream then downstream. Segment 2 takes the ground levels of
// manholes 2 and 3, 9.90 and 9.70.
const QList<std::pair<double, double>> kTop{{9.10, 8.74}, {9.90, 9.70}, {8.39, 8.30}};

} // namespace

// The profile is written once in initTestCase and only read by the four tests that use m_profile.
// The plan and encoding tests write their own files into the same temporary folder.
class TestDxfExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void profileLayersAndStyle();
    void profileGroundAndPipes();
    void profileManholes();
    void profileBand();
    void profileNeedsLevels();
    void profileNamesFromTheNetwork();
    void plan();
    void planRefusesAnUnknownManhole();
    void planOfANetwork();
    void textEncoding_data();
    void textEncoding();

private:
    // Holds every file the tests write; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QJsonObject m_profile; // the chain fixture's profile as ezdxf reads it
    // The raw file, kept so the GBK bytes can be checked directly rather than through the reader's
    // decoding.
    QByteArray m_profileBytes;
};

void TestDxfExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString levels = m_dir.filePath(QStringLiteral("lv.txt"));
    QFile f(levels);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A UTF-8 levels file holds four ground levels separated by |, one for each manhole of the
    // three segments. It also gives the starting depth 1.20, the minimum cover 0.7 and the 管顶平接
    // joint, which together yield the inverts listed above.
    f.write(QStringLiteral("地面标高=10.00|9.90|9.70|9.00\n起点埋深=1.20\n最小覆土=0.7\n衔接方式=管顶平接\n").toUtf8());
    f.close();
    // The output name is Chinese, so the command must also accept a non-ASCII path.
    const QString out = m_dir.filePath(QStringLiteral("纵断面.dxf"));
    const CliResult r = runCli(QStringList{QStringLiteral("detail-dxf"), TestPaths::testData(QStringLiteral("detail/v130.txt")),
                                           QStringLiteral("--levels"), levels, QStringLiteral("--profile"), out}
                               + place);
    // A failing run puts the command's error output in the failure message.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // On success the command prints nothing to standard output; any text it does print is shown.
    QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    QFile dxf(out);
    QVERIFY(dxf.open(QIODevice::ReadOnly));
    m_profileBytes = dxf.readAll();
    m_profile = readWithEzdxf(out);
    // Every profile test depends on this read, and a failure in initTestCase stops the whole case.
    QVERIFY(!m_profile.isEmpty());
}

void TestDxfExport::profileLayersAndStyle()
{
    // AC1015 is the DXF header version of AutoCAD 2000.
    QCOMPARE(m_profile.value(QStringLiteral("version")).toString(), QStringLiteral("AC1015"));
    // ANSI_936 is the Windows code page for simplified Chinese, GBK, which the raw bytes below
    // must match.
    QCOMPARE(m_profile.value(QStringLiteral("codepage")).toString(), QStringLiteral("ANSI_936"));
    QCOMPARE(m_profile.value(QStringLiteral("units")).toInt(), 6); // metres
    // The reader's audit must return an empty list of errors.
    QCOMPARE(m_profile.value(QStringLiteral("auditErrors")).toArray(), QJsonArray());
    const QJsonObject layers = m_profile.value(QStringLiteral("layers")).toObject();
    for (const QString &name : {QStringLiteral("地面线"), QStringLiteral("管道"), QStringLiteral("检查井"), QStringLiteral("标注"),
                                QStringLiteral("表格")})
        QVERIFY2(layers.contains(name), qPrintable(name));
    // Colour 3 of the AutoCAD colour index is green.
    QCOMPARE(layers.value(QStringLiteral("地面线")).toObject().value(QStringLiteral("colour")).toInt(), 3);
    // Every TEXT entity must name this style (checked below), and the style must point at the
    // SimSun TrueType collection.
    const QJsonObject hz = m_profile.value(QStringLiteral("styles")).toObject().value(QStringLiteral("HZ")).toObject();
    QCOMPARE(hz.value(QStringLiteral("font")).toString(), QStringLiteral("simsun.ttc"));
    // The layer names and texts are GBK in the file, as the code page says (the bytes of
    // 纵断面图 and 地面线 by python's gbk codec).
    QVERIFY(m_profileBytes.contains(QByteArray::fromHex("d7ddb6cfc3e6cdbc")));
    QVERIFY(m_profileBytes.contains(QByteArray::fromHex("b5d8c3e6cfdf")));

    // Entities per layer: 1 ground line; 4 manholes; 3 crowns and 3 inverts; title, scale
    // note and 4 manhole numbers; the band's 8 rules, 3 sides, 2 lines per manhole and 2
    // segment dividers, its 7 row titles, 2 texts per manhole and 7 per segment.
    const QList<std::tuple<QString, QString, int>> counts{
        {QStringLiteral("地面线"), QStringLiteral("LWPOLYLINE"), 1}, {QStringLiteral("检查井"), QStringLiteral("LWPOLYLINE"), 4},
        {QStringLiteral("管道"), QStringLiteral("LINE"), 6},         {QStringLiteral("标注"), QStringLiteral("TEXT"), 6},
        {QStringLiteral("表格"), QStringLiteral("LINE"), 21},        {QStringLiteral("表格"), QStringLiteral("TEXT"), 36},
    };
    // The expected counts sum to 1 + 4 + 6 + 6 + 21 + 36 = 74. Comparing that with the file's
    // entity total shows there is nothing on any other layer or of any other type.
    int total = 0;
    for (const auto &[layer, type, count] : counts) {
        QVERIFY2(entities(m_profile, layer, type).size() == count,
                 qPrintable(QStringLiteral("%1 %2: %3").arg(layer, type).arg(entities(m_profile, layer, type).size())));
        total += count;
    }
    QCOMPARE(m_profile.value(QStringLiteral("entities")).toArray().size(), total);
    // Every TEXT entity, on any layer, must name the HZ style.
    for (const QJsonValue &v : m_profile.value(QStringLiteral("entities")).toArray()) {
        const QJsonObject e = v.toObject();
        if (e.value(QStringLiteral("type")).toString() == QLatin1String("TEXT"))
            QCOMPARE(e.value(QStringLiteral("style")).toString(), QStringLiteral("HZ"));
    }
    // The file opens looking at the drawing: from the band's left end (44 mm before manhole 1)
    // to 8 mm after manhole 4, from the title's top (216 + 6) to the band's foot (148 − 96 = 52).
    const QJsonArray view = m_profile.value(QStringLiteral("view")).toArray();
    // Exactly one active view entry.
    QCOMPARE(view.size(), 1);
    const QJsonObject active = view.at(0).toObject();
    // The expected centre is the middle of the drawing's extent: ((−44 + 268) / 2, (222 + 52) / 2)
    // = (112, 137). Here 268 is manhole 4's chainage 260 plus 8.
    QVERIFY2(near(pointOf(active.value(QStringLiteral("centre"))), QPointF((-44 + 268) / 2.0, (222 + 52) / 2.0)),
             qPrintable(pointText(pointOf(active.value(QStringLiteral("centre"))))));
    const double viewHeight = active.value(QStringLiteral("height")).toDouble();
    // The view must take in the 170 mm of height and, through its aspect ratio, the 312 mm of
    // width.
    QVERIFY2(viewHeight >= 222 - 52 && viewHeight * active.value(QStringLiteral("aspect")).toDouble() >= 268 + 44,
             qPrintable(QString::number(viewHeight)));
    // It must not be zoomed out further than 1.2 × that width, which caps the height at 374.4.
    QVERIFY(viewHeight < 1.2 * (268 + 44));

    // The title and the scales, in Chinese as written.
    const auto labels = texts(m_profile, QStringLiteral("标注"));
    // The title is the first text on 标注 and the scale note the second. profileManholes relies on
    // this order when it takes the manhole numbers from index 2 on.
    QCOMPARE(labels.value(0).first, QStringLiteral("纵断面图"));
    // The factor 20 in the note is 1000 / 50, the horizontal over the vertical scale.
    QCOMPARE(labels.value(1).first, QStringLiteral("水平比例1:1000  竖向比例1:50  单位：m，高程按20倍绘制（y = 标高×20）"));
}

void TestDxfExport::profileGroundAndPipes()
{
    const QList<QJsonObject> ground = entities(m_profile, QStringLiteral("地面线"), QStringLiteral("LWPOLYLINE"));
    QCOMPARE(ground.size(), 1);
    // One vertex per manhole at (chainage, ground × 20), e.g. manhole 2 at (120, 198).
    const QJsonArray points = ground[0].value(QStringLiteral("points")).toArray();
    QCOMPARE(points.size(), 4);
    for (int k = 0; k < 4; ++k) {
        const QPointF expected(kChainage[k], kGround[k] * kExaggeration);
        QVERIFY2(near(pointOf(points.at(k)), expected),
                 qPrintable(QStringLiteral("manhole %1: %2").arg(k + 1).arg(pointText(pointOf(points.at(k))))));
    }
    // Pipes: crowns red (1), inverts blue (5), from manhole to manhole.
    QList<QJsonObject> crowns;
    QList<QJsonObject> inverts;
    // Lines are split by colour: red (1) are taken as crowns and all others as inverts, which the
    // loop then requires to be blue (5).
    for (const QJsonObject &l : entities(m_profile, QStringLiteral("管道"), QStringLiteral("LINE")))
        (l.value(QStringLiteral("colour")).toInt() == 1 ? crowns : inverts).append(l);
    QCOMPARE(crowns.size(), 3);
    QCOMPARE(inverts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(inverts[i].value(QStringLiteral("colour")).toInt(), 5);
        // E.g. segment 1's invert runs from (0, 176) to (120, 168.8) and its crown from (0, 182)
        // to (120, 174.8).
        const QPointF invertUp(kChainage[i], kInvert[i].first * kExaggeration);
        const QPointF invertDown(kChainage[i + 1], kInvert[i].second * kExaggeration);
        const QPointF topUp(kChainage[i], kTop[i].first * kExaggeration);
        const QPointF topDown(kChainage[i + 1], kTop[i].second * kExaggeration);
        QVERIFY2(near(pointOf(inverts[i].value(QStringLiteral("start"))), invertUp, 1e-5)
                     && near(pointOf(inverts[i].value(QStringLiteral("end"))), invertDown, 1e-5),
                 qPrintable(QStringLiteral("invert of segment %1: %2 %3").arg(i + 1)
                                .arg(pointText(pointOf(inverts[i].value(QStringLiteral("start")))),
                                     pointText(pointOf(inverts[i].value(QStringLiteral("end")))))));
        QVERIFY2(near(pointOf(crowns[i].value(QStringLiteral("start"))), topUp, 1e-5)
                     && near(pointOf(crowns[i].value(QStringLiteral("end"))), topDown, 1e-5),
                 qPrintable(QStringLiteral("top of segment %1: %2 %3").arg(i + 1)
                                .arg(pointText(pointOf(crowns[i].value(QStringLiteral("start")))),
                                     pointText(pointOf(crowns[i].value(QStringLiteral("end")))))));
    }
}

void TestDxfExport::profileManholes()
{
    // From the ground down to 0.8 mm below the lowest invert there, 2 mm wide; numbered
    // 2 mm above the ground.
    const QList<double> lowest{8.80, 8.44, 8.09, 8.00};
    // The lowest invert at a manhole is the lower of the inflowing and outflowing ones. At manhole
    // 3 that is min(8.28, 8.09) = 8.09, so its box ends at 8.09 × 20 − 0.8 = 161.0.
    const QList<QJsonObject> manholes = entities(m_profile, QStringLiteral("检查井"), QStringLiteral("LWPOLYLINE"));
    QCOMPARE(manholes.size(), 4);
    const auto labels = texts(m_profile, QStringLiteral("标注"));
    for (int k = 0; k < 4; ++k) {
        // Each manhole is a closed four-point polyline.
        QVERIFY(manholes[k].value(QStringLiteral("closed")).toBool());
        const QJsonArray p = manholes[k].value(QStringLiteral("points")).toArray();
        QCOMPARE(p.size(), 4);
        const double top = kGround[k] * kExaggeration;
        const double bottom = lowest[k] * kExaggeration - 0.8;
        // Point 0 is the upper left corner and point 2 the lower right, 1 mm each side of the
        // chainage. Manhole 1 spans (−1, 200) to (1, 175.2).
        QVERIFY2(near(pointOf(p.at(0)), QPointF(kChainage[k] - 1, top), 1e-5)
                     && near(pointOf(p.at(2)), QPointF(kChainage[k] + 1, bottom), 1e-5),
                 qPrintable(QStringLiteral("manhole %1: %2 %3").arg(k + 1).arg(pointText(pointOf(p.at(0))),
                                                                               pointText(pointOf(p.at(2))))));
        // Indices 0 and 1 are the title and scale note, so manhole k's number is at 2 + k.
        const auto &[name, text] = labels.value(2 + k);
        QCOMPARE(name, QString::number(k + 1));
        // E.g. manhole 1's number sits at (0, 202).
        QVERIFY(near(pointOf(text.value(QStringLiteral("at"))), QPointF(kChainage[k], top + 2), 1e-5));
    }
}

void TestDxfExport::profileBand()
{
    // Under the profile: every line and text of the band below the lowest invert (8.00 m).
    double bandTop = -1e300;
    // Starting from −1e300 lets the first line's y win; the highest y over all band lines is the
    // band's top.
    for (const QJsonObject &l : entities(m_profile, QStringLiteral("表格"), QStringLiteral("LINE")))
        bandTop = std::max({bandTop, pointOf(l.value(QStringLiteral("start"))).y(), pointOf(l.value(QStringLiteral("end"))).y()});
    // 8.00 × 20 − 12 = 148, 12 mm under the lowest invert; the view check above uses the same
    // figure.
    QCOMPARE(bandTop, 8.00 * kExaggeration - 12);

    const auto band = texts(m_profile, QStringLiteral("表格"));
    QStringList titles;
    // The seven row titles come first among the band's texts, in the order listed.
    for (int r = 0; r < 7; ++r)
        titles << band.value(r).first;
    QCOMPARE(titles, (QStringList{QStringLiteral("地面标高(m)"), QStringLiteral("管内底标高(m)"), QStringLiteral("埋深(m)"),
                                  QStringLiteral("管径|沟宽×深"), QStringLiteral("坡度(‰)"), QStringLiteral("长度(m)"),
                                  QStringLiteral("检查井编号")}));
    // Each value once, turned upright (90°) for levels and depths, at its manhole or its
    // segment's middle.
    struct Expected {
        QString text;
        double x;
        bool upright;
    };
    // Depths are ground minus invert: 10.00 − 8.80 = 1.20, 9.70 − 8.09 = 1.61, 9.00 − 8.00 = 1.00.
    // Slopes are fall over length in per mille: 0.36 / 120 × 1000 = 3.00, 0.16 / 80 × 1000 = 2.00,
    // 0.09 / 60 × 1000 = 1.50. Segment texts sit at the middles 60, 160 and 230.
    const QList<Expected> expected{
        {QStringLiteral("10.000"), 0, true},    {QStringLiteral("9.900"), 120, true},   {QStringLiteral("9.700"), 200, true},
        {QStringLiteral("9.000"), 260, true},   {QStringLiteral("8.800"), 0, true},     {QStringLiteral("8.280"), 200, true},
        {QStringLiteral("8.090"), 200, true},   {QStringLiteral("8.000"), 260, true},   {QStringLiteral("1.20"), 0, true},
        {QStringLiteral("1.61"), 200, true},    {QStringLiteral("1.00"), 260, true},    {QStringLiteral("d300"), 60, false},
        {QStringLiteral("0.40×0.25"), 160, false}, {QStringLiteral("0.60×0.30"), 230, false}, {QStringLiteral("3.00"), 60, false},
        {QStringLiteral("2.00"), 160, false},   {QStringLiteral("1.50"), 230, false},   {QStringLiteral("120.00"), 60, false},
        {QStringLiteral("80.00"), 160, false},  {QStringLiteral("60.00"), 230, false},
    };
    for (const Expected &e : expected) {
        QList<QJsonObject> found;
        for (const auto &[text, entity] : band)
            if (text == e.text)
                found.append(entity);
        // Each value must appear exactly once, so both a duplicate and a missing text fail.
        QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 found %2 times").arg(e.text).arg(found.size())));
        const QPointF at = pointOf(found[0].value(QStringLiteral("at")));
        // x may be up to 3.5 mm from the manhole or the segment middle. This lets the two levels
        // at manhole 3, 8.280 and 8.090, sit on either side of x = 200.
        QVERIFY2(std::abs(at.x() - e.x) <= 3.5 && at.y() < bandTop, qPrintable(e.text + pointText(at)));
        // Rotation is compared exactly: 90 for upright values, 0 for the rest.
        QCOMPARE(found[0].value(QStringLiteral("rotation")).toDouble(), e.upright ? 90.0 : 0.0);
    }
    // 8.440 at both sides of manhole 2 (segment 1's end, segment 2's start), also 1.46.
    for (const QString &twice : {QStringLiteral("8.440"), QStringLiteral("1.46")}) {
        QList<double> xs;
        for (const auto &[text, entity] : band)
            if (text == twice)
                xs.append(pointOf(entity.value(QStringLiteral("at"))).x());
        // Sorting puts the left copy first; it must lie before chainage 120 and the other after
        // it.
        std::sort(xs.begin(), xs.end());
        QCOMPARE(xs.size(), 2);
        QVERIFY(xs[0] < 120 && xs[1] > 120);
    }
}

void TestDxfExport::profileNeedsLevels()
{
    const QString out = m_dir.filePath(QStringLiteral("none.dxf"));
    const CliResult r = runCli(QStringList{QStringLiteral("detail-dxf"), TestPaths::testData(QStringLiteral("detail/v130.txt")),
                                           QStringLiteral("--profile"), out}
                               + place);
    // Without --levels the command exits with 1 and prints the Chinese message on standard error.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QStringLiteral("没有标高数据，无法绘制纵断面图（用 --levels 给出标高文件）\n"));
    // No file is left behind after the refusal.
    QVERIFY(!QFile::exists(out));
}

void TestDxfExport::profileNamesFromTheNetwork()
{
    // A table with manhole names: the profile names its stations by them.
    DetailCalcList list;
    // Two 50 m segments of the same pipe, the first ending at the manhole where the second starts.
    for (const auto &[from, to] : {std::pair{QStringLiteral("Y1"), QStringLiteral("Y2")}, {QStringLiteral("Y2"), QStringLiteral("W3-2")}}) {
        TDetailCalcData d = NewDetailCalcData();
        d.D_管段长度_m = 50;
        d.D_坡度千分之 = 2;
        d.D_管道材质 = QStringLiteral("钢筋混凝土管");
        d.D_管径前缀 = QStringLiteral("d");
        d.D_管径mm = 300;
        d.D_内径mm = 300;
        d.D_起点井 = from;
        d.D_终点井 = to;
        list.append(d);
    }
    ChainLevelInputs in;
    // Three ground levels for the three stations of two segments.
    in.groundLevels = {QStringLiteral("5.00"), QStringLiteral("5.00"), QStringLiteral("5.00")};
    in.startValue = QStringLiteral("1.50");
    // Runs in process the level calculation that the command runs, then builds the profile from it
    // without writing a file.
    const ChainLevels levels = ComputeChainLevels(list, in);
    QVERIFY2(levels.ok, qPrintable(levels.message));
    const DxfProfile p = DxfProfileOfChain(list, levels);
    // One station per manhole: the number of segments plus one.
    QCOMPARE(p.stations.size(), 3);
    QCOMPARE(p.stations[0].name, QStringLiteral("Y1"));
    QCOMPARE(p.stations[1].name, QStringLiteral("Y2"));
    QCOMPARE(p.stations[2].name, QStringLiteral("W3-2"));
    // 50 + 50.
    QCOMPARE(p.stations[2].chainage, 100.0);
    // 1.50 m deep at 5.00, 2‰ over 50 m: 3.50 → 3.40, then 3.40 → 3.30.
    QVERIFY(std::abs(p.segments[1].invertDown - 3.30) < 1e-9);
}

void TestDxfExport::plan()
{
    // Four manholes at 1:500 (1 mm of the sheet is 0.5 m): circles of 0.5 m, pipes from
    // circle to circle, labels 0.5 m off the line's middle along it, never upside down.
    DxfPlan plan;
    // At 1:500 one sheet millimetre is 0.5 model metres. That sets the sizes checked below: radius
    // 0.5 (1 mm), name height 1.5 (3 mm) and name offset (0.75, 0.75).
    plan.scale = 500;
    // Y1 → Y2 runs east, Y2 → Y3 north and Y3 → 雨水井W3-2 west, so the labels meet three directions.
    plan.manholes = {{QStringLiteral("Y1"), 100, 200}, {QStringLiteral("Y2"), 140, 200}, {QStringLiteral("Y3"), 140, 230},
                     {QStringLiteral("雨水井W3-2"), 110, 230}};
    plan.segments = {{QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("d300 i=3‰ L=40"), false},
                     {QStringLiteral("Y2"), QStringLiteral("Y3"), QStringLiteral("d400 i=2.5‰ L=30 流速不足"), true},
                     {QStringLiteral("Y3"), QStringLiteral("雨水井W3-2"), QStringLiteral("d400 i=2‰ L=30"), false}};
    const QString path = m_dir.filePath(QStringLiteral("平面.dxf"));
    WriteDxfFile(path, PlanDxf(plan));
    const QJsonObject dxf = readWithEzdxf(path);
    QVERIFY(!dxf.isEmpty());
    QCOMPARE(dxf.value(QStringLiteral("auditErrors")).toArray(), QJsonArray());
    const QJsonObject layers = dxf.value(QStringLiteral("layers")).toObject();
    for (const QString &name : {QStringLiteral("管道"), QStringLiteral("检查井"), QStringLiteral("标注")})
        QVERIFY2(layers.contains(name), qPrintable(name));
    // The plan has no ground line, and that layer is not created.
    QVERIFY(!layers.contains(QStringLiteral("地面线")));
    // 4 circles, 3 pipes, 4 names and 3 labels.
    QCOMPARE(dxf.value(QStringLiteral("entities")).toArray().size(), 4 + 3 + 4 + 3);

    const QList<QJsonObject> circles = entities(dxf, QStringLiteral("检查井"), QStringLiteral("CIRCLE"));
    QCOMPARE(circles.size(), 4);
    const auto names = texts(dxf, QStringLiteral("标注"));
    // Names and labels share 标注: the four names come first, then one label per segment.
    QCOMPARE(names.size(), 7);
    for (int k = 0; k < 4; ++k) {
        const QPointF centre(plan.manholes[k].x, plan.manholes[k].y);
        QVERIFY(near(pointOf(circles[k].value(QStringLiteral("centre"))), centre));
        QCOMPARE(circles[k].value(QStringLiteral("radius")).toDouble(), 0.5);
        QCOMPARE(names[k].first, plan.manholes[k].name);
        QVERIFY(near(pointOf(names[k].second.value(QStringLiteral("at"))), centre + QPointF(0.75, 0.75)));
        QCOMPARE(names[k].second.value(QStringLiteral("height")).toDouble(), 1.5);
    }
    const QList<QJsonObject> pipes = entities(dxf, QStringLiteral("管道"), QStringLiteral("LINE"));
    QCOMPARE(pipes.size(), 3);
    // Each pipe is cut back by the 0.5 m radius at both ends, so Y1 (100, 200) to Y2 (140, 200)
    // becomes 100.5 to 139.5.
    const QList<std::pair<QPointF, QPointF>> ends{{{100.5, 200}, {139.5, 200}}, {{140, 200.5}, {140, 229.5}},
                                                   {{139.5, 230}, {110.5, 230}}};
    // Labels sit at the middle pushed 0.5 m aside. (120, 200) becomes (120, 200.5); the vertical
    // pipe's (140, 215) becomes (139.5, 215), turned 90°. The westward pipe's (125, 230) becomes
    // (125, 230.5) at 0°, not 180°, so it reads left to right.
    const QList<std::pair<QPointF, double>> labelAt{{{120, 200.5}, 0}, {{139.5, 215}, 90}, {{125, 230.5}, 0}};
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(near(pointOf(pipes[i].value(QStringLiteral("start"))), ends[i].first)
                     && near(pointOf(pipes[i].value(QStringLiteral("end"))), ends[i].second),
                 qPrintable(QStringLiteral("pipe %1").arg(i + 1)));
        // A segment with a finding is drawn in colour 1, red; the others use 256, BYLAYER in the
        // AutoCAD colour index. Each label takes the colour of its pipe.
        const int colour = plan.segments[i].finding ? 1 : 256;
        QCOMPARE(pipes[i].value(QStringLiteral("colour")).toInt(), colour);
        const auto &[label, text] = names[4 + i];
        QCOMPARE(label, plan.segments[i].label);
        QCOMPARE(text.value(QStringLiteral("colour")).toInt(), colour);
        QVERIFY2(near(pointOf(text.value(QStringLiteral("at"))), labelAt[i].first),
                 qPrintable(label + pointText(pointOf(text.value(QStringLiteral("at"))))));
        QCOMPARE(text.value(QStringLiteral("rotation")).toDouble(), labelAt[i].second);
        // Horizontal alignment 1 centres the text on its point.
        QCOMPARE(text.value(QStringLiteral("halign")).toInt(), 1);
    }
}

void TestDxfExport::planRefusesAnUnknownManhole()
{
    DxfPlan plan;
    plan.manholes = {{QStringLiteral("Y1"), 0, 0}};
    plan.segments = {{QStringLiteral("Y1"), QStringLiteral("Y9"), QString(), false}};
    try {
        // PlanDxf itself throws when a segment names a manhole missing from the plan, before any
        // file is written.
        PlanDxf(plan);
        // Reached only if no exception was thrown.
        QFAIL("no refusal");
    } catch (const StormError &e) {
        QCOMPARE(e.message(), QStringLiteral("管段Y1-Y9的检查井Y9不在平面图中"));
    }
}

void TestDxfExport::planOfANetwork()
{
    // Y1 → Y2 → Y3 and a branch W1 → Y2; W1 has no coordinates, so its segment is left out.
    // The review found something in row 2 (Y2 → Y3).
    DetailCalcList list;
    const QList<std::tuple<QString, QString, double, double, double>> segments{
        {QStringLiteral("Y1"), QStringLiteral("Y2"), 300, 3, 40},
        {QStringLiteral("Y2"), QStringLiteral("Y3"), 400, 2.5, 30},
        {QStringLiteral("W1"), QStringLiteral("Y2"), 300, 4, 25},
    };
    for (const auto &[from, to, diameter, slope, length] : segments) {
        TDetailCalcData d = NewDetailCalcData();
        d.D_管道材质 = QStringLiteral("钢筋混凝土管");
        d.D_管径前缀 = QStringLiteral("d");
        d.D_管径mm = diameter;
        d.D_坡度千分之 = slope;
        d.D_管段长度_m = length;
        d.D_起点井 = from;
        d.D_终点井 = to;
        list.append(d);
    }
    // Y2 has coordinates but no ground level and is still drawn. W1 has a level but no
    // coordinates, so both it and the segment from it are dropped.
    NetworkManholeList manholes{{QStringLiteral("Y1"), 5.0, 100.0, 200.0},
                                {QStringLiteral("Y2"), std::nullopt, 140.0, 200.0},
                                {QStringLiteral("Y3"), 4.8, 140.0, 230.0},
                                {QStringLiteral("W1"), 5.2, std::nullopt, std::nullopt}};
    DetailFindings::Finding finding;
    // Row 2 is the second entry of the list, Y2 → Y3, so finding rows count from 1.
    finding.row = 2;
    // The last argument becomes the plan's scale.
    const DxfPlan plan = DxfPlanOfNetwork(list, manholes, {finding}, 1000);
    QCOMPARE(plan.scale, 1000.0);
    QCOMPARE(plan.manholes.size(), 3);
    QCOMPARE(plan.manholes[2].name, QStringLiteral("Y3"));
    QCOMPARE(plan.manholes[2].y, 230.0);
    QCOMPARE(plan.segments.size(), 2);
    // Labels print the slope and length with two decimals: 3 → 3.00, 40 → 40.00.
    QCOMPARE(plan.segments[0].label, QStringLiteral("d300 i=3.00‰ L=40.00"));
    QVERIFY(!plan.segments[0].finding);
    // Dropping W1 → Y2 keeps the order of the remaining rows.
    QCOMPARE(plan.segments[1].from, QStringLiteral("Y2"));
    QCOMPARE(plan.segments[1].to, QStringLiteral("Y3"));
    QCOMPARE(plan.segments[1].label, QStringLiteral("d400 i=2.50‰ L=30.00"));
    QVERIFY(plan.segments[1].finding);
}

void TestDxfExport::textEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inFile");  // the text value as ezdxf reads it (GBK decoded)
    QTest::addColumn<QString>("decoded"); // with the \U+XXXX escapes read as AutoCAD reads them

    QTest::newRow("Chinese") << QStringLiteral("检查井Y1（雨水）") << QStringLiteral("检查井Y1（雨水）")
                             << QStringLiteral("检查井Y1（雨水）");
    QTest::newRow("signs GBK holds") << QStringLiteral("i=3‰ 0.40×0.25 ≥1") << QStringLiteral("i=3‰ 0.40×0.25 ≥1")
                                     << QStringLiteral("i=3‰ 0.40×0.25 ≥1");
    // A character GBK cannot hold is written as a \U+XXXX escape of its UTF-16 code, which AutoCAD
    // reads back as the character.
    QTest::newRow("Hangul, not in GBK") << QStringLiteral("井한") << QStringLiteral("井\\U+D55C") << QStringLiteral("井한");
    // No four-digit escape fits a character outside the basic plane, so it becomes ?, both in the
    // file and decoded.
    QTest::newRow("beyond U+FFFF") << QStringLiteral("a\U00020000b") << QStringLiteral("a?b") << QStringLiteral("a?b");
    // A backslash that would otherwise start an escape is itself written as \U+005C. The reader
    // then turns it back into a backslash followed by the literal U+0041.
    QTest::newRow("backslash before U+") << QStringLiteral("a\\U+0041") << QStringLiteral("a\\U+005CU+0041")
                                         << QStringLiteral("a\\U+0041");
    // Other backslashes are written unchanged.
    QTest::newRow("other backslash") << QStringLiteral("C:\\井") << QStringLiteral("C:\\井") << QStringLiteral("C:\\井");
    // The run %% comes out as six percent signs, while the lone % after 5 stays single. The
    // decoded value keeps all of them as written.
    QTest::newRow("percent run") << QStringLiteral("50%% 5%") << QStringLiteral("50%%%%%% 5%")
                                 << QStringLiteral("50%%%%%% 5%");
    // Tab and newline each become a space.
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc") << QStringLiteral("a b c") << QStringLiteral("a b c");
}

void TestDxfExport::textEncoding()
{
    QFETCH(QString, text);
    QFETCH(QString, inFile);
    QFETCH(QString, decoded);
    DxfPlan plan;
    // The text under test is the name of a single manhole with no segments, so the drawing holds
    // one circle and one text.
    plan.manholes = {{text, 0, 0}};
    // Every row overwrites the same file.
    const QString path = m_dir.filePath(QStringLiteral("text.dxf"));
    WriteDxfFile(path, PlanDxf(plan));
    const QJsonObject dxf = readWithEzdxf(path);
    const auto names = texts(dxf, QStringLiteral("标注"));
    QCOMPARE(names.size(), 1);
    // inFile is compared with the raw value the reader gets; decoded is compared with the value
    // after the escapes are applied.
    QCOMPARE(names[0].second.value(QStringLiteral("text")).toString(), inFile);
    QCOMPARE(names[0].first, decoded);
}

QTEST_GUILESS_MAIN(TestDxfExport)
#include "tst_dxf_export.moc"
