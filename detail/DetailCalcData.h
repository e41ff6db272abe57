#pragma once
// One segment of the outdoor detailed calculation and the ordered list of segments.
//
// A segment is known by its position only: list item i (from 0) is grid row i+1 and runs
// from manhole i+1 to manhole i+2. Field names keep their unit: _m metres, _ha hectares,
// _min minutes, _y years, _lsha L/(s·ha), _ls L/s, _ms m/s, mm millimetres, 千分之 ‰.
#include <QList>
#include <QString>

struct TDetailCalcData {
    double D_管段长度_m = 0;        // length of the segment
    double D_本段汇水面积_ha = 0;   // area drained directly into this segment
    double D_本段径流系数 = 0;      // runoff coefficient of that own area
    double D_支管汇水面积_ha = 0;   // area of a branch joining at the upstream manhole; 0 = none
    double D_支管径流系数 = 0;      // runoff coefficient of the branch area
    double D_支管降雨历时_min = 0;  // branch rainfall duration; only carried through the data file
    double D_支管设计流量_ls = 0;   // design flow of the branch, entered by the user
    double D_转输汇水面积_ha = 0;   // everything drained upstream of this segment
    double D_重现期_y = 0;          // return period P
    double D_汇流时间_min = 0;      // time of concentration at the upstream end (t of the intensity)
    double D_管内时间_min = 0;      // flow time through this segment
    double D_暴雨强度_lsha = 0;     // storm intensity q
    double D_综合径流系数 = 0;      // area-weighted runoff coefficient of everything drained so far
    double D_单位流量lsha = 0;      // design flow / all area drained so far, (L/s)/ha
    double D_附加流量_ls = 0;       // flow entering from outside the calculated line
    double D_设计流量_ls = 0;       // design flow of the segment
    QString D_管道材质;             // pipe material or ditch kind
    double D_粗糙系数 = 0;          // roughness n of a ditch; 0 for pipes
    double D_沟底宽_m = 0;          // bottom width of a ditch
    double D_沟深度_m = 0;          // effective water depth of a ditch
    double D_沟边坡系数 = 0;        // side slope m of a trapezoidal ditch; 0 for rectangles
    QString D_管径前缀;             // diameter prefix of the pipe material; empty for ditches
    double D_管径mm = 0;            // nominal diameter
    double D_内径mm = 0;            // calculation diameter (inner or nominal)
    double D_坡度千分之 = 0;        // slope, ‰
    double D_流速_ms = 0;           // velocity
    double D_排水能力_ls = 0;       // capacity of the chosen section
    double D_管道坡降_m = 0;        // fall over the segment: slope × length / 1000
    // Manhole names of a network (起点井, 终点井), free text such as "Y1" or "W3-2". A table
    // whose segments carry no names is a chain, its manholes numbered 1, 2, 3, …
    QString D_起点井;
    QString D_终点井;

    // Every number 0, every text empty. A new record starts this way before any field is set.
    void ZeroAllData();

    bool operator==(const TDetailCalcData &other) const = default;
};

// The segments in table order; item i is shown in grid row i+1.
using DetailCalcList = QList<TDetailCalcData>;

// A fresh zeroed record (ZeroAllData applied).
TDetailCalcData NewDetailCalcData();
