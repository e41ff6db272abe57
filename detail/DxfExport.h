#pragma once
// DXF drawings for CAD programs: the profile (纵断面图) along a path of segments and the plan
// (平面图) of a network, written with dxflib as AutoCAD 2000 DXF (AC1015), which AutoCAD,
// LibreCAD and every other DXF reader take.
//
// Model space in metres, 1:1. The profile runs along x by chainage (m from its first
// manhole); its heights are drawn exaggerated: y = level × horizontalScale / verticalScale, so
// that the model plotted at 1:horizontalScale gives the sheet the PDF has (1:horizontalScale
// across, 1:verticalScale up). A note under the title says both scales and the factor.
// Letters, the manholes' width and the band under the profile are sized in millimetres of
// that sheet (× horizontalScale / 1000 in the model). The plan is drawn 1:1 in the
// coordinates it is given, its letters sized for the sheet at 1:scale.
//
// Layers: 地面线 (ground line), 管道 (pipes and ditches: crown red, invert blue in the profile),
// 检查井 (manholes), 标注 (names, title, notes, segment labels), 表格 (the profile's band).
//
// Chinese text: the text style "HZ" with the TrueType font simsun.ttc (宋体), which AutoCAD
// finds on Chinese Windows and replaces by a CJK font elsewhere; every TEXT uses it. The DXF
// of AutoCAD 2000 is not UTF-8: its texts (layer names too) are in the code page that
// $DWGCODEPAGE names. The file names ANSI_936 and holds its texts in GBK, as a Chinese AutoCAD
// writes them, and AutoCAD, LibreCAD and ezdxf read them back in any locale; a character GBK
// lacks is written as \U+XXXX, which AutoCAD and LibreCAD read as the character. dxflib
// writes versions up to 2000 only: it cannot write the UTF-8 DXF of AutoCAD 2007 and later.
#include "detail/DetailCalcData.h"
#include "detail/DetailFindings.h"
#include "detail/DetailLevels.h"
#include "detail/NetworkTables.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A manhole along the profile's path.
struct DxfProfileStation {
    QString name;        // "1", "Y3", …
    double chainage = 0; // m from the path's first manhole
    double ground = 0;   // 地面标高, m
};

// The segment from station i to station i+1.
struct DxfProfileSegment {
    double invertUp = 0;   // 管内底标高 at both ends, m
    double invertDown = 0;
    double topUp = 0;      // the crown (an open ditch: the ground it is dug from), m
    double topDown = 0;
    double depthUp = 0;    // 埋深, m
    double depthDown = 0;
    QString section;       // "d300", "0.40×0.25"
    double slope = 0;      // ‰
    double length = 0;     // m
};

struct DxfProfile {
    QList<DxfProfileStation> stations;
    QList<DxfProfileSegment> segments; // one fewer than the stations
    double horizontalScale = 1000;     // the sheet's 1:n across
    double verticalScale = 100;        // and up

    double exaggeration() const { return horizontalScale / verticalScale; }
};

// The profile of a chain whose levels were computed (levels.ok), at the scales of its PDF
// drawing (BuildProfileGeometry); manholes are named by their numbers 1, 2, … as in the PDF,
// or by the segments' 起点井/终点井 when the table carries them.
DxfProfile DxfProfileOfChain(const DetailCalcList &list, const ChainLevels &levels);

// The profile along one path of a network (list indices from a manhole to the outfall,
// PathToOutfall); `levels` holds one entry per segment of `list` (NetworkLevels).
DxfProfile DxfProfileOfPath(const DetailCalcList &list, const ChainLevels &levels, const QList<int> &path);

// The profile as DXF bytes.
QByteArray ProfileDxf(const DxfProfile &profile);

// A manhole of the plan, at its plan coordinates (m).
struct DxfPlanManhole {
    QString name;
    double x = 0;
    double y = 0;
};

// A segment of the plan between two manholes named in the plan.
struct DxfPlanSegment {
    QString from;
    QString to;
    QString label;        // written along the segment, e.g. "d300 i=3‰ L=120"
    bool finding = false; // the review found something: drawn in red
};

struct DxfPlan {
    QList<DxfPlanManhole> manholes;
    QList<DxfPlanSegment> segments;
    double scale = 500; // the sheet's 1:n, for the size of letters and manhole circles
};

// The plan of a network table: its manholes that have plan coordinates, and the segments
// between two of them (起点井, 终点井), labelled "d300 i=3.00‰ L=120.00" (section, slope,
// length), in red where `findings` hold one for their row. Segments with a manhole that has
// no coordinates are left out.
DxfPlan DxfPlanOfNetwork(const DetailCalcList &list, const NetworkManholeList &manholes,
                         const QList<DetailFindings::Finding> &findings, double scale = 500);
// The same with the segments to draw in red marked (one entry per segment of the list).
DxfPlan DxfPlanOfNetwork(const DetailCalcList &list, const NetworkManholeList &manholes, const QList<bool> &marked,
                         double scale = 500);

// The plan of any table, chain or network: the manholes' X/Y when every manhole has them,
// else the tree laid out from its outfall (LayoutNetwork) at 40 m between manholes; a chain's
// manholes are named 1, 2, 3, …. Throws StormError for a table that is no tree.
DxfPlan DxfPlanOfTable(const DetailCalcList &list, const NetworkManholeList &manholes,
                       const QList<DetailFindings::Finding> &findings);
DxfPlan DxfPlanOfTable(const DetailCalcList &list, const NetworkManholeList &manholes, const QList<bool> &marked);

// The plan as DXF bytes; throws StormError naming a segment whose manhole is not in the plan.
QByteArray PlanDxf(const DxfPlan &plan);

// A text as a DXF text value of AutoCAD 2000 (see above): GBK bytes; a character GBK
// lacks as \U+XXXX, one beyond U+FFFF (which that version cannot name) as "?", a backslash
// before "U+" or "M+" as \U+005C (it would start an escape), a run of two or more "%" as "%%%" each (AutoCAD
// reads "%%" as the start of a control code), control characters as spaces.
std::string DxfText(const QString &text);

// Replaces the file with the bytes (atomic); throws StormError naming the file when it
// cannot be written.
void WriteDxfFile(const QString &fileName, const QByteArray &bytes);
