/*
 * Turns the segment table into DXF drawings held in memory: a longitudinal profile of a chain or a
 * path, and a plan of a network. DxfProfileOfChain, DxfProfileOfPath, DxfPlanOfNetwork and
 * DxfPlanOfTable first reduce the table to a DxfProfile or a DxfPlan. ProfileDxf and PlanDxf then
 * draw that into a DxfDrawing, which queues each entity as a closure and widens the drawing's
 * extents as it goes. Everything must be drawn before finish(), because finish() writes the header
 * extents and the opening view from those extents before it writes the queued entities.
 * WriteDxfFile stores the bytes atomically, and DxfText converts every text to GBK with DXF
 * escapes.
 */
#include "detail/DxfExport.h"

#include "detail/NetworkLayout.h"
#include "detail/ProfileDrawing.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/AtomicFile.h"
#include "common/Numbers.h"
#include "common/StormError.h"

#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <QHash>
#include <QSet>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// dxflib's writer into memory instead of a file: every value goes through the four virtual
// output functions, which append to a buffer. The file stream of DL_WriterA gets no name
// and so never opens (nothing is created on the disk); the bytes go to their file in one
// atomic write (WriteDxfFile).
class MemoryWriter : public DL_WriterA {
public:
    // An empty file name keeps the base class's file stream unopened; every value reaches m_out
    // through the overrides below.
    explicit MemoryWriter(DL_Codes::version dxfVersion) : DL_WriterA("", dxfVersion) {}

    void dxfReal(int gc, double value) const override { put(gc, realText(value)); }
    void dxfInt(int gc, int value) const override { put(gc, std::to_string(value)); }
    // Upper-case hex without leading zeros. A negative value is written as its unsigned bit
    // pattern, so -1 becomes FFFFFFFF.
    void dxfHex(int gc, int value) const override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
        put(gc, text);
    }
    void dxfString(int gc, const char *value) const override { put(gc, value); }
    void dxfString(int gc, const std::string &value) const override { put(gc, value); }

    QByteArray bytes() const { return QByteArray::fromStdString(m_out); }

private:
    // Values that are not finite, or are smaller than 5e-10, are written as zero, which also
    // avoids a "-0.000000000". The rest are printed with nine decimals, and trailing zeros are cut
    // while one digit stays after the point: 1.5 gives "1.5", 2 gives "2.0", NaN gives "0.0".
    static std::string realText(double value)
    {
        if (!std::isfinite(value) || std::abs(value) < 5e-10)
            value = 0;
        char text[64];
        std::snprintf(text, sizeof text, "%.9f", value);
        std::string t = text;
        while (t.back() == '0' && t[t.size() - 2] != '.')
            t.pop_back();
        return t;
    }

    // Each group becomes two CR LF lines: the code right-aligned in three columns (8 gives "  8"),
    // then the value.
    void put(int gc, const std::string &value) const
    {
        char code[16];
        std::snprintf(code, sizeof code, "%3d", gc);
        m_out += code;
        m_out += "\r\n";
        m_out += value;
        m_out += "\r\n";
    }

    // Mutable because dxflib declares its output functions const.
    mutable std::string m_out;
};

// AutoCAD colour numbers.
constexpr int kRed = 1;
constexpr int kGreen = 3;
constexpr int kBlue = 5;
constexpr int kWhite = 7; // white on a dark screen, black on paper
// 256 is the DXF colour BYLAYER. -1 and -3 are the DXF line weights ByLayer and Default.
constexpr int kByLayer = 256;
constexpr int kWidthByLayer = -1;
constexpr int kWidthDefault = -3;

const QString kGroundLayer = QStringLiteral("地面线");
const QString kPipeLayer = QStringLiteral("管道");
const QString kManholeLayer = QStringLiteral("检查井");
const QString kLabelLayer = QStringLiteral("标注");
const QString kTableLayer = QStringLiteral("表格");

// The style that every TEXT names; finish() defines it with this font file.
const char *const kTextStyle = "HZ";
const char *const kTextFont = "simsun.ttc";

// One layer of the finished file, with the colour and line weight that entities on BYLAYER take
// from it.
struct LayerSpec {
    QString name;
    int colour;
    int lineWeight; // 1/100 mm
};

// TEXT justification (groups 72 and 73).
enum class Align { Left, Centre };

// Collects entities and the drawing's bounding box. Each drawing call captures its attributes and
// data by value in a closure, so nothing depends on the caller's arguments after the call.
// finish() runs all the closures in the order they were added.
class DxfDrawing {
public:
    void line(const QString &layer, double x1, double y1, double x2, double y2, int colour = kByLayer)
    {
        const DL_Attributes a = attributes(layer, colour);
        m_entities.push_back([=](DL_Dxf &dxf, MemoryWriter &w) { dxf.writeLine(w, DL_LineData(x1, y1, 0, x2, y2, 0), a); });
        extend(x1, y1);
        extend(x2, y2);
    }

    void polyline(const QString &layer, const QList<std::pair<double, double>> &points, bool closed)
    {
        const DL_Attributes a = attributes(layer, kByLayer);
        m_entities.push_back([=](DL_Dxf &dxf, MemoryWriter &w) {
            // Flag 1 closes the polyline. The vertices and the end marker must follow the header
            // inside the same closure.
            dxf.writePolyline(w, DL_PolylineData(static_cast<int>(points.size()), 0, 0, closed ? 1 : 0), a);
            for (const auto &[x, y] : points)
                dxf.writeVertex(w, DL_VertexData(x, y, 0, 0));
            dxf.writePolylineEnd(w);
        });
        for (const auto &[x, y] : points)
            extend(x, y);
    }

    void circle(const QString &layer, double x, double y, double radius)
    {
        const DL_Attributes a = attributes(layer, kByLayer);
        m_entities.push_back([=](DL_Dxf &dxf, MemoryWriter &w) { dxf.writeCircle(w, DL_CircleData(x, y, 0, radius), a); });
        // A circle widens the extents by its bounding square, not by its centre alone.
        extend(x - radius, y - radius);
        extend(x + radius, y + radius);
    }

    // A TEXT whose baseline starts (Left) or is centred (Centre) at x, y, turned by `degrees`.
    void text(const QString &layer, double x, double y, double height, const QString &value, Align align = Align::Left,
              double degrees = 0, int colour = kByLayer)
    {
        // Group 72 takes 1 for centred and 0 for left, and group 73 stays 0 (baseline). The
        // alignment point repeats the insertion point, and the angle is stored in radians.
        const int horizontal = align == Align::Centre ? 1 : 0;
        const DL_Attributes a = attributes(layer, colour);
        const DL_TextData data(x, y, 0, x, y, 0, height, 1.0, 0, horizontal, 0, DxfText(value), kTextStyle,
                               degrees * std::numbers::pi / 180.0);
        m_entities.push_back([=](DL_Dxf &dxf, MemoryWriter &w) { dxf.writeText(w, data, a); });
        // The letters' height counts towards the extents (their width is not known here).
        extend(x, y);
        // The second point is the top of the first letter, rotated with the text. At 90 degrees
        // with height 2.5, it is (x - 2.5, y).
        extend(x - std::sin(data.angle) * height, y + std::cos(data.angle) * height);
    }

    // The whole file: header, tables, blocks, then the entities written so far.
    QByteArray finish(const QList<LayerSpec> &layers)
    {
        // AC1015 is the DXF 2000 format. The header variables below go into the section that
        // writeHeader leaves open, and sectionEnd closes it.
        MemoryWriter out(DL_Codes::AC1015);
        m_dxf.writeHeader(out);
        // Texts in GBK (see DxfText), the code page of a Chinese AutoCAD.
        out.dxfString(9, "$DWGCODEPAGE");
        out.dxfString(3, "ANSI_936");
        out.dxfString(9, "$INSUNITS");
        out.dxfInt(70, 6); // metres
        out.dxfString(9, "$MEASUREMENT");
        out.dxfInt(70, 1); // metric
        out.dxfString(9, "$TEXTSTYLE");
        out.dxfString(7, kTextStyle);
        out.dxfString(9, "$EXTMIN");
        // An empty drawing gets zero extents rather than the unset ±1e300-style defaults.
        out.dxfReal(10, m_haveExtents ? m_minX : 0);
        out.dxfReal(20, m_haveExtents ? m_minY : 0);
        out.dxfReal(30, 0);
        out.dxfString(9, "$EXTMAX");
        out.dxfReal(10, m_haveExtents ? m_maxX : 0);
        out.dxfReal(20, m_haveExtents ? m_maxY : 0);
        out.dxfReal(30, 0);
        out.sectionEnd();

        out.sectionTables();
        writeViewport(out);
        // Each table is given the count of records that follow: three linetypes, the user's layers
        // plus layer "0", and two styles.
        out.tableLinetypes(3);
        m_dxf.writeLinetype(out, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
        m_dxf.writeLinetype(out, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
        m_dxf.writeLinetype(out, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
        out.tableEnd();
        out.tableLayers(static_cast<int>(layers.size()) + 1);
        // Layer "0" always exists in a DXF file, so it is written in addition to the listed
        // layers.
        m_dxf.writeLayer(out, DL_LayerData("0", 0), DL_Attributes("", kWhite, kWidthDefault, "CONTINUOUS", 1.0));
        for (const LayerSpec &l : layers)
            m_dxf.writeLayer(out, DL_LayerData(DxfText(l.name), 0),
                             DL_Attributes("", l.colour, l.lineWeight, "CONTINUOUS", 1.0));
        out.tableEnd();
        // The text styles by the low-level writer: dxflib's writeStyle leaves the font file
        // (group 3) empty in a DXF 2000 file and names the font only in extended data of its
        // own, where neither AutoCAD nor ezdxf looks for it.
        out.tableStyle(2);
        writeStyle(out, "Standard", "txt");
        writeStyle(out, kTextStyle, kTextFont);
        out.tableEnd();
        m_dxf.writeView(out);
        m_dxf.writeUcs(out);
        out.tableAppid(1);
        m_dxf.writeAppid(out, "ACAD");
        out.tableEnd();
        m_dxf.writeDimStyle(out, 2.5, 0.625, 0.625, 0.625, 2.5);
        m_dxf.writeBlockRecord(out);
        out.tableEnd();
        out.sectionEnd();

        out.sectionBlocks();
        // The model and paper space block definitions are written even though they are empty.
        m_dxf.writeBlock(out, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
        m_dxf.writeEndBlock(out, "*Model_Space");
        m_dxf.writeBlock(out, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
        m_dxf.writeEndBlock(out, "*Paper_Space");
        m_dxf.writeBlock(out, DL_BlockData("*Paper_Space0", 0, 0.0, 0.0, 0.0));
        m_dxf.writeEndBlock(out, "*Paper_Space0");
        out.sectionEnd();

        // One writer for the whole file: it hands out the handles.
        out.sectionEntities();
        // The header and the tables were written first with this same writer, so the entity
        // handles continue after theirs.
        for (const auto &write : m_entities)
            write(m_dxf, out);
        out.sectionEnd();
        m_dxf.writeObjects(out);
        m_dxf.writeObjectsEnd(out);
        out.dxfEOF();
        return out.bytes();
    }

private:
    static void writeStyle(MemoryWriter &out, const char *name, const char *font)
    {
        out.dxfString(0, "STYLE");
        out.handle();
        out.dxfString(100, "AcDbSymbolTableRecord");
        out.dxfString(100, "AcDbTextStyleTableRecord");
        out.dxfString(2, name);
        out.dxfInt(70, 0);
        out.dxfReal(40, 0.0); // no fixed height
        out.dxfReal(41, 1.0); // width factor
        out.dxfReal(50, 0.0); // oblique angle
        out.dxfInt(71, 0);
        out.dxfReal(42, 2.5);
        out.dxfString(3, font);
        out.dxfString(4, "");
    }

    // The active viewport as dxflib writes it, but looking at the drawing: AutoCAD opens the
    // file with this view (dxflib's shows a fixed A3 sheet at the origin).
    void writeViewport(MemoryWriter &out) const
    {
        // With extents, the view is centred on the drawing. Without them, it shows a 420 by 297
        // sheet centred at (210, 148.5).
        constexpr double aspect = 1.6; // width / height of the window the view is made for
        const double width = m_haveExtents ? m_maxX - m_minX : 420;
        const double height = m_haveExtents ? m_maxY - m_minY : 297;
        const double centreX = m_haveExtents ? (m_minX + m_maxX) / 2 : 210;
        const double centreY = m_haveExtents ? (m_minY + m_maxY) / 2 : 148.5;
        // The view height is the larger of the drawing's height and its width divided by the
        // aspect, so the whole drawing fits a 1.6 window, plus a 5 % margin. For a drawing 800
        // wide and 100 high, that is max(100, 500) × 1.05 = 525. The 1e-3 keeps a single point
        // from giving a zero height.
        const double viewHeight = std::max({height, width / aspect, 1e-3}) * 1.05;
        out.table("VPORT", 1, 8);
        out.dxfString(0, "VPORT");
        out.handle();
        out.dxfString(100, "AcDbSymbolTableRecord");
        out.dxfString(100, "AcDbViewportTableRecord");
        out.dxfString(2, "*Active");
        out.dxfInt(70, 0);
        // A point is written as x under `code` and y under `code` + 10.
        const auto xy = [&](int code, double x, double y) {
            out.dxfReal(code, x);
            out.dxfReal(code + 10, y);
        };
        xy(10, 0, 0);               // lower left and
        xy(11, 1, 1);               // upper right of the viewport on the screen
        xy(12, centreX, centreY);   // the view's centre
        xy(13, 0, 0);               // snap base
        xy(14, 1, 1);               // snap spacing
        xy(15, 10, 10);             // grid spacing
        xy(16, 0, 0);               // view direction (0, 0, 1)
        out.dxfReal(36, 1);
        xy(17, 0, 0);               // view target
        out.dxfReal(37, 0);
        out.dxfReal(40, viewHeight);
        out.dxfReal(41, aspect);
        out.dxfReal(42, 50);        // lens length
        out.dxfReal(43, 0);         // front and back clipping
        out.dxfReal(44, 0);
        out.dxfReal(50, 0);         // snap rotation
        out.dxfReal(51, 0);         // view twist
        out.dxfInt(71, 0);          // view mode
        out.dxfInt(72, 100);        // circle zoom percent
        out.dxfInt(73, 1);          // fast zoom
        out.dxfInt(74, 3);          // UCS icon
        out.dxfInt(75, 0);          // snap off
        out.dxfInt(76, 0);          // grid off
        out.dxfInt(77, 0);          // snap style
        out.dxfInt(78, 0);          // snap isopair
        out.dxfInt(281, 0);         // render mode
        out.dxfInt(65, 1);          // UCS follows the viewport
        out.dxfReal(110, 0);        // UCS origin, x axis and y axis
        out.dxfReal(120, 0);
        out.dxfReal(130, 0);
        out.dxfReal(111, 1);
        out.dxfReal(121, 0);
        out.dxfReal(131, 0);
        out.dxfReal(112, 0);
        out.dxfReal(122, 1);
        out.dxfReal(132, 0);
        out.dxfInt(79, 0);
        out.dxfReal(146, 0);        // elevation
        out.tableEnd();
    }

    // Every entity takes its line weight and linetype from its layer; only the colour can be set
    // per entity.
    static DL_Attributes attributes(const QString &layer, int colour)
    {
        return DL_Attributes(DxfText(layer), colour, kWidthByLayer, "BYLAYER", 1.0);
    }

    // The first point sets both corners; later points only widen the box.
    void extend(double x, double y)
    {
        if (!m_haveExtents) {
            m_minX = m_maxX = x;
            m_minY = m_maxY = y;
            m_haveExtents = true;
            return;
        }
        m_minX = std::min(m_minX, x);
        m_maxX = std::max(m_maxX, x);
        m_minY = std::min(m_minY, y);
        m_maxY = std::max(m_maxY, y);
    }

    DL_Dxf m_dxf;
    // The entities, written after the header (which needs their extents) and the tables.
    std::vector<std::function<void(DL_Dxf &, MemoryWriter &)>> m_entities;
    bool m_haveExtents = false;
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
};

// Level texts with three decimals (metres to the millimetre); m2 below gives two decimals for
// depths, slopes and lengths.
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

// The band's rows from the top, as in the PDF drawing: title and height (sheet mm).
using BandRow = ProfileBandRow;

const QList<BandRow> &bandRows()
{
    return ProfileBandRows();
}

// Sheet sizes of the profile, mm.
constexpr double kTitleColumn = 36;  // the band's row titles
constexpr double kInset = 8;         // between the band's frame and the first / last manhole
constexpr double kBandGap = 12;      // between the lowest invert and the band
constexpr double kLevelSize = 2.5;   // letter height of the band's numbers
constexpr double kTextSize = 3;
constexpr double kTitleSize = 6;
constexpr double kManholeHalfWidth = 1;

// True when the letters from `at` on would make a backslash before them an escape: "U+"
// or "M+" (either case).
bool startsEscape(const QString &text, qsizetype at)
{
    // The check on at + 1 makes sure both letters exist before they are read.
    return at + 1 < text.size() && QStringLiteral("UuMm").contains(text.at(at)) && text.at(at + 1) == QLatin1Char('+');
}

} // namespace

// Converts one character at a time. Printable ASCII passes as it is, and other BMP characters are
// encoded to GBK. A character that GBK cannot encode is written as \U+ with four hex digits, so
// code 0x0E3F would give \U+0E3F. A surrogate pair becomes a single "?". Control characters become
// spaces, so a value never spans more than its one DXF line.
std::string DxfText(const QString &text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()) * 2);
    QStringEncoder gbk("GBK");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'%') {
            // A single percent sign passes as it is. A percent sign next to another one is written
            // as "%%%", the DXF code for one percent sign, so "%%" is not read as the start of a
            // control code.
            const bool run = (i > 0 && text.at(i - 1) == QLatin1Char('%'))
                             || (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%'));
            out += run ? "%%%" : "%";
        } else if (c == u'\\' && startsEscape(text, i + 1)) {
            // Only a backslash that would begin \U+ or \M+ is written as its own code; any other
            // backslash is kept.
            out += "\\U+005C";
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // Beyond the 16 bits that AutoCAD 2000 text can name.
            out += '?';
            // Skips the low half, so the pair yields one "?" and not two.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out += '?';
        } else {
            const QByteArray bytes = gbk.encode(QStringView(text).mid(i, 1));
            if (!gbk.hasError() && !bytes.isEmpty()) {
                out += bytes.toStdString();
                continue;
            }
            // Clears the error, so the next character is judged on its own.
            gbk.resetState();
            char code[16];
            std::snprintf(code, sizeof code, "\\U+%04X", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

DxfProfile DxfProfileOfChain(const DetailCalcList &list, const ChainLevels &levels)
{
    DxfProfile p;
    const ProfileGeometry geometry = BuildProfileGeometry(list, levels);
    p.horizontalScale = geometry.horizontalScale;
    p.verticalScale = geometry.verticalScale;
    // Only as many segments as both the list and the levels hold are used. n segments give n + 1
    // stations.
    const int n = static_cast<int>(std::min<qsizetype>(list.size(), levels.segments.size()));
    if (n == 0)
        return p;
    // A station is named after the start manhole of its segment. Failing that, it takes the end
    // manhole of the previous segment, and failing both, its number: the third station with no
    // names becomes "3".
    const auto nameOf = [&](int k) {
        QString name;
        if (k < n)
            name = list[k].D_起点井;
        if (name.isEmpty() && k > 0)
            name = list[k - 1].D_终点井;
        return name.isEmpty() ? QString::number(k + 1) : name;
    };
    double chainage = 0;
    for (int k = 0; k <= n; ++k) {
        // Each station takes the upstream ground of the segment leaving it; the last station takes
        // the downstream ground of the last segment.
        const double ground = k < n ? levels.segments[k].groundUp : levels.segments[k - 1].groundDown;
        p.stations.append({nameOf(k), chainage, ground});
        if (k < n)
            chainage += std::max(0.0, list[k].D_管段长度_m);
    }
    for (int i = 0; i < n; ++i) {
        const SegmentLevels &s = levels.segments[i];
        DxfProfileSegment d;
        d.invertUp = s.invertUp;
        d.invertDown = s.invertDown;
        // An open segment's top line follows the ground; a closed one follows the pipe crown.
        d.topUp = s.open ? s.groundUp : s.crownUp();
        d.topDown = s.open ? s.groundDown : s.crownDown();
        d.depthUp = s.depthUp;
        d.depthDown = s.depthDown;
        d.section = sectionText(list[i]);
        d.slope = list[i].D_坡度千分之;
        d.length = list[i].D_管段长度_m;
        p.segments.append(d);
    }
    return p;
}

QByteArray ProfileDxf(const DxfProfile &p)
{
    DxfDrawing dxf;
    // At a horizontal scale of 500, one sheet millimetre is 0.5 model units. All sheet sizes below
    // are multiplied by this. Levels are multiplied by the exaggeration through Y.
    const double mm = p.horizontalScale / 1000; // model units per sheet millimetre
    const double e = p.exaggeration();
    const auto Y = [&](double level) { return level * e; };
    // The number of segments is limited by the stations too, since segment i needs stations i and
    // i + 1.
    const int n = static_cast<int>(std::min(p.segments.size(), std::max<qsizetype>(0, p.stations.size() - 1)));

    double highest = -1e300;
    double lowest = 1e300;
    for (int k = 0; k <= n && k < p.stations.size(); ++k) {
        highest = std::max(highest, p.stations[k].ground);
        lowest = std::min(lowest, p.stations[k].ground);
    }
    for (int i = 0; i < n; ++i) {
        const DxfProfileSegment &s = p.segments[i];
        highest = std::max({highest, s.topUp, s.topDown});
        lowest = std::min({lowest, s.invertUp, s.invertDown});
    }
    // With no stations and no segments, the start values stay crossed, and the highest and lowest
    // levels are set to 0 so the title and band have a position.
    if (highest < lowest)
        highest = lowest = 0;
    const double total = n > 0 ? p.stations[n].chainage : 0;

    // Title and the scales.
    dxf.text(kLabelLayer, total / 2, Y(highest) + 16 * mm, kTitleSize * mm, QStringLiteral("纵断面图"), Align::Centre);
    dxf.text(kLabelLayer, total / 2, Y(highest) + 9 * mm, kTextSize * mm,
             QStringLiteral("水平比例1:%1  竖向比例1:%2  单位：m，高程按%3倍绘制（y = 标高×%3）")
                 .arg(Numbers::formatG(p.horizontalScale), Numbers::formatG(p.verticalScale), Numbers::formatG(e)),
             Align::Centre);

    // Ground line and manholes.
    if (n > 0) {
        QList<std::pair<double, double>> ground;
        for (int k = 0; k <= n; ++k)
            ground.append({p.stations[k].chainage, Y(p.stations[k].ground)});
        dxf.polyline(kGroundLayer, ground, false);
    }
    // Each manhole is a 2 mm wide box from the ground down to 0.8 mm below the lowest invert of
    // the segments meeting there.
    for (int k = 0; k <= n && n > 0; ++k) {
        const DxfProfileStation &st = p.stations[k];
        double low = 1e300;
        if (k > 0)
            low = std::min(low, p.segments[k - 1].invertDown);
        if (k < n)
            low = std::min(low, p.segments[k].invertUp);
        const double x = st.chainage;
        const double half = kManholeHalfWidth * mm;
        const double top = Y(st.ground);
        const double bottom = Y(low) - 0.8 * mm;
        dxf.polyline(kManholeLayer, {{x - half, top}, {x + half, top}, {x + half, bottom}, {x - half, bottom}}, true);
        dxf.text(kLabelLayer, x, top + 2 * mm, kTextSize * mm, st.name, Align::Centre);
    }
    // Pipes: the top line (crown, red) and the invert (blue) of every segment.
    for (int i = 0; i < n; ++i) {
        const DxfProfileSegment &s = p.segments[i];
        const double xUp = p.stations[i].chainage;
        const double xDown = p.stations[i + 1].chainage;
        dxf.line(kPipeLayer, xUp, Y(s.topUp), xDown, Y(s.topDown), kRed);
        dxf.line(kPipeLayer, xUp, Y(s.invertUp), xDown, Y(s.invertDown), kBlue);
    }

    // The band under the profile.
    const double left = -(kInset + kTitleColumn) * mm;
    const double titleRight = -kInset * mm;
    const double right = total + kInset * mm;
    const double bandTop = Y(lowest) - kBandGap * mm;
    QList<double> rowTop;
    double y = bandTop;
    // The row tops are stacked downwards by the heights in bandRows, and the last row ends at
    // bandBottom.
    for (const BandRow &r : bandRows()) {
        rowTop.append(y);
        y -= r.height * mm;
    }
    const double bandBottom = y;
    const auto rowBottom = [&](int r) { return r + 1 < rowTop.size() ? rowTop[r + 1] : bandBottom; };
    const auto rowMiddle = [&](int r) { return (rowTop[r] + rowBottom(r)) / 2; };
    for (const double top : rowTop)
        dxf.line(kTableLayer, left, top, right, top);
    dxf.line(kTableLayer, left, bandBottom, right, bandBottom);
    dxf.line(kTableLayer, left, bandTop, left, bandBottom);
    dxf.line(kTableLayer, titleRight, bandTop, titleRight, bandBottom);
    dxf.line(kTableLayer, right, bandTop, right, bandBottom);
    for (int r = 0; r < bandRows().size(); ++r)
        dxf.text(kTableLayer, left + 2 * mm, rowMiddle(r) - kTextSize * 0.35 * mm, kTextSize * mm, bandRows()[r].title);

    const double level = kLevelSize * mm;
    // The drawing uses band rows 0 to 6 by index: ground, inverts, depths, section, slope, length
    // and name, so ProfileBandRows needs at least seven rows.
    for (int k = 0; k <= n && n > 0; ++k) {
        const double x = p.stations[k].chainage;
        dxf.line(kTableLayer, x, bandTop, x, rowBottom(2));
        dxf.line(kTableLayer, x, rowTop[6], x, rowTop[6] - 1.5 * mm);
        // Text turned 90 degrees extends to the left of its baseline. With the baseline 0.35 of
        // the letter height right of the station, the number straddles the station line.
        dxf.text(kTableLayer, x + 0.35 * level, rowBottom(0) + 1 * mm, level, m3(p.stations[k].ground), Align::Left, 90);
        dxf.text(kTableLayer, x, rowBottom(6) + 2.5 * mm, kTextSize * mm, p.stations[k].name, Align::Centre);
    }
    for (int i = 0; i < n; ++i) {
        const DxfProfileSegment &s = p.segments[i];
        const double xUp = p.stations[i].chainage;
        const double xDown = p.stations[i + 1].chainage;
        const double mid = (xUp + xDown) / 2;
        // The upstream numbers lie just right of the upstream station, from 0.5 mm to one letter
        // height plus 0.5 mm. The downstream numbers end 0.6 mm left of the downstream station.
        const double upX = xUp + level + 0.5 * mm;
        const double downX = xDown - 0.6 * mm;
        dxf.text(kTableLayer, upX, rowBottom(1) + 1 * mm, level, m3(s.invertUp), Align::Left, 90);
        dxf.text(kTableLayer, downX, rowBottom(1) + 1 * mm, level, m3(s.invertDown), Align::Left, 90);
        dxf.text(kTableLayer, upX, rowBottom(2) + 1 * mm, level, m2(s.depthUp), Align::Left, 90);
        dxf.text(kTableLayer, downX, rowBottom(2) + 1 * mm, level, m2(s.depthDown), Align::Left, 90);
        dxf.text(kTableLayer, mid, rowMiddle(3) - 0.35 * level, level, s.section, Align::Centre);
        dxf.text(kTableLayer, mid, rowMiddle(4) - 0.35 * level, level, m2(s.slope), Align::Centre);
        dxf.text(kTableLayer, mid, rowMiddle(5) - 0.35 * level, level, m2(s.length), Align::Centre);
        // Rows 3 to 5 hold one value per segment, so they are divided only at the inner stations.
        if (i > 0)
            dxf.line(kTableLayer, xUp, rowTop[3], xUp, rowBottom(5));
    }

    // Line weights are in 1/100 mm, so the ground line is 0.50 mm.
    return dxf.finish({{kGroundLayer, kGreen, 50},
                       {kPipeLayer, kBlue, 40},
                       {kManholeLayer, kWhite, 30},
                       {kLabelLayer, kWhite, 18},
                       {kTableLayer, kWhite, 18}});
}

namespace {

// Per segment of the list: whether a finding concerns its row.
QList<bool> rowsWithFindings(const DetailCalcList &list, const QList<DetailFindings::Finding> &findings)
{
    // Finding rows count from 1, so row 3 marks index 2. Rows outside the list are ignored.
    QList<bool> marked(list.size(), false);
    for (const DetailFindings::Finding &f : findings)
        if (f.row >= 1 && f.row <= marked.size())
            marked[f.row - 1] = true;
    return marked;
}

} // namespace

DxfPlan DxfPlanOfNetwork(const DetailCalcList &list, const NetworkManholeList &manholes,
                         const QList<DetailFindings::Finding> &findings, double scale)
{
    return DxfPlanOfNetwork(list, manholes, rowsWithFindings(list, findings), scale);
}

DxfPlan DxfPlanOfNetwork(const DetailCalcList &list, const NetworkManholeList &manholes, const QList<bool> &marked,
                         double scale)
{
    DxfPlan plan;
    plan.scale = scale;
    QSet<QString> placed;
    for (const NetworkManhole &m : manholes) {
        // A manhole needs both coordinates. When a name appears twice, the first placed one is
        // kept.
        if (!m.x || !m.y || placed.contains(m.name))
            continue;
        plan.manholes.append({m.name, *m.x, *m.y});
        placed.insert(m.name);
    }
    for (int i = 0; i < list.size(); ++i) {
        const TDetailCalcData &d = list[i];
        // A segment is drawn only when both its ends were placed. A `marked` list shorter than the
        // table leaves the remaining segments unmarked.
        if (!placed.contains(d.D_起点井) || !placed.contains(d.D_终点井))
            continue;
        plan.segments.append({d.D_起点井, d.D_终点井,
                              QStringLiteral("%1 i=%2‰ L=%3").arg(sectionText(d), m2(d.D_坡度千分之), m2(d.D_管段长度_m)),
                              marked.value(i, false)});
    }
    return plan;
}

DxfProfile DxfProfileOfPath(const DetailCalcList &list, const ChainLevels &levels, const QList<int> &path)
{
    // The path's segments as a chain of their own, with their levels.
    DetailCalcList along;
    // The levels are copied so that their other fields carry over. The path gives the order of the
    // chain, and each index in it must exist in both the list and the levels.
    ChainLevels alongLevels = levels;
    alongLevels.segments.clear();
    for (int i : path) {
        along << list.at(i);
        alongLevels.segments << levels.segments.at(i);
    }
    return DxfProfileOfChain(along, alongLevels);
}

DxfPlan DxfPlanOfTable(const DetailCalcList &list, const NetworkManholeList &manholes,
                       const QList<DetailFindings::Finding> &findings)
{
    return DxfPlanOfTable(list, manholes, rowsWithFindings(list, findings));
}

DxfPlan DxfPlanOfTable(const DetailCalcList &list, const NetworkManholeList &manholes, const QList<bool> &marked)
{
    const NetworkLayout layout = LayoutNetwork(list, manholes);
    // A laid-out tree is in steps between manholes: 40 m each.
    const double unit = layout.fromCoordinates ? 1.0 : 40.0;
    NetworkManholeList placed;
    for (const NetworkPlanNode &node : layout.nodes)
        placed << NetworkManhole{node.name, std::nullopt, node.at.x() * unit, node.at.y() * unit};
    DetailCalcList named = list;
    // The segment ends are renamed to the layout's node names, so every segment finds its manholes
    // among the placed ones.
    for (const NetworkPlanSegment &segment : layout.segments) {
        named[segment.row].D_起点井 = layout.nodes.at(segment.from).name;
        named[segment.row].D_终点井 = layout.nodes.at(segment.to).name;
    }
    return DxfPlanOfNetwork(named, placed, marked);
}

QByteArray PlanDxf(const DxfPlan &plan)
{
    DxfDrawing dxf;
    const double mm = plan.scale / 1000;
    const double radius = 1.0 * mm;
    // Manholes are found by name; a later manhole with the same name replaces an earlier one in
    // the index.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < plan.manholes.size(); ++i)
        index.insert(plan.manholes[i].name, i);
    // Every segment end is checked before anything is drawn, so a missing manhole throws before
    // any drawing is returned.
    for (const DxfPlanSegment &s : plan.segments) {
        for (const QString &end : {s.from, s.to})
            if (!index.contains(end))
                throw StormError(QStringLiteral("管段%1-%2的检查井%3不在平面图中").arg(s.from, s.to, end));
    }

    for (const DxfPlanManhole &m : plan.manholes) {
        dxf.circle(kManholeLayer, m.x, m.y, radius);
        dxf.text(kLabelLayer, m.x + radius + 0.5 * mm, m.y + radius + 0.5 * mm, kTextSize * mm, m.name);
    }
    for (const DxfPlanSegment &s : plan.segments) {
        const DxfPlanManhole &a = plan.manholes[index.value(s.from)];
        const DxfPlanManhole &b = plan.manholes[index.value(s.to)];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        const int colour = s.finding ? kRed : kByLayer;
        // From circle to circle; a segment shorter than the two circles runs centre to centre.
        const double trim = length > 2 * radius ? radius / length : 0;
        dxf.line(kPipeLayer, a.x + dx * trim, a.y + dy * trim, b.x - dx * trim, b.y - dy * trim, colour);
        if (s.label.isEmpty())
            continue;
        // Along the segment, readable from below or from the right, 1 mm off the line.
        double degrees = length > 0 ? std::atan2(dy, dx) * 180 / std::numbers::pi : 0;
        // The text angle is kept within (-90, 90], so a segment pointing at 135 degrees gets a
        // label at -45 degrees and -90 turns into 90. The offset (-sin, cos) points to the left of
        // the text direction, which puts the label above its line.
        if (degrees > 90.0 + 1e-9)
            degrees -= 180;
        else if (degrees <= -90.0 + 1e-9)
            degrees += 180;
        const double rad = degrees * std::numbers::pi / 180;
        const double offset = 1.0 * mm;
        dxf.text(kLabelLayer, (a.x + b.x) / 2 - std::sin(rad) * offset, (a.y + b.y) / 2 + std::cos(rad) * offset,
                 kLevelSize * mm, s.label, Align::Centre, degrees, colour);
    }
    return dxf.finish({{kPipeLayer, kBlue, 40}, {kManholeLayer, kWhite, 30}, {kLabelLayer, kWhite, 18}});
}

void WriteDxfFile(const QString &fileName, const QByteArray &bytes)
{
    // AtomicFile replaces the target only on commit, so a short write or a failed commit throws
    // and leaves any earlier file in place.
    AtomicFile file(fileName);
    if (!file.open())
        throw StormError(QStringLiteral("无法创建文件 \"%1\"。%2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw StormError(QStringLiteral("无法写入文件 \"%1\"。%2").arg(fileName, file.errorString()));
}
