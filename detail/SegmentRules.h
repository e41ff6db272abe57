#pragma once
// The rules of the segment dialog without the dialog: which rows of its right column are
// shown for a material, and what storing its texts makes of a segment record.
//
// The dialog reads its controls into a SegmentInput, asks StoreSegment for the record and
// shows the outcome: the accepted texts written back in general form, the balloon of the
// first field that fails, or the record handed to the segment table.
#include "detail/DetailCalcData.h"

#include <QList>
#include <QString>
#include <utility>

enum class SegmentMode { Add, Insert, Modify };

// The fields of the dialog, in the order they are read.
enum class SegmentField {
    PipeLength,        // edt_PipeLength
    WaterArea,         // edt_WaterArea
    RunoffCoefficient, // edt_JingLiuXiShu
    RepeatYear,        // edt_RepeatYear
    BranchArea,        // edt_WaterAreaSub
    BranchCoefficient, // edt_JingLiuXiShuSub
    BranchFlow,        // edt_FlowSub
    Diameter,          // cbb_Diameter (a row of the layout, never read as a number)
    Depth,             // edt_GouShen
    Width,             // edt_GouKuan
    SideSlope,         // edt_BianPoXiShu
    Roughness,         // edt_GouCuCaoXiShu
    Slope,             // edt_HengGuanPoDu
    ExtraFlow,         // edt_ZhuanFlow
};

// The label a failing field's balloon names: "[管段长度]", "[本段汇水面积]", ...
QString SegmentFieldLabel(SegmentField field);

// The segment-kind number of a material: its 1-based place among the ditch kinds (whole
// names, ignoring case), 0 for a pipe. 1 and 3 are rectangular ditches, 2 and 4 trapezoidal.
int SegmentKind(const QString &material);

// The rows of the right column below the material, from top to bottom, for the dialog laid
// out for adding (addLayout) or else (modify and insert), and a kind number.
QList<SegmentField> SegmentLayoutRows(bool addLayout, int kind);

// What the dialog holds when its action button is pressed.
struct SegmentInput {
    SegmentMode mode = SegmentMode::Add;
    // The grid's selected row (0 = none, 1 = the first data row).
    int current = 0;

    QString length;
    QString lengthUnit = QStringLiteral("m");   // "m" or "km"
    QString area;
    QString areaUnit = QStringLiteral("m2");    // "ha" or "m2"
    QString coefficient;
    QString repeatYear;

    bool haveBranch = false;
    QString branchArea;
    QString branchAreaUnit = QStringLiteral("m2");
    QString branchCoefficient;
    QString branchFlow;

    QString material; // the selected item of cbb_Pipe; empty when none is selected

    // The right column; a field is read only when `shown` lists it (the dialog's layout).
    QList<SegmentField> shown;
    QString depth;
    QString width;
    QString sideSlope;
    QString roughness;
    QString slope;
    QString extraFlow;

    // The selected entry of cbb_Diameter (-1 none), its text, and the inner diameter kept
    // at the same position. Used in modify mode only.
    int diameterEntry = -1;
    QString diameterText;
    QString innerDiameter;
};

struct SegmentOutcome {
    enum class Status {
        Stored,  // `record` goes to the table at `row`
        Invalid, // `field` holds no number that is not negative: nothing is stored
        NoRow,   // modify mode without a segment at the selected row: nothing happens
    };
    Status status = Status::Invalid;

    // Every field read before the outcome was known, with its value in general form
    // ("0.650" gives "0.65"); the dialog writes these texts back into its edits.
    QList<std::pair<SegmentField, QString>> accepted;

    // Invalid: the first failing field and its balloon text
    // ("出错：[管段长度]数值有误，请检查！").
    SegmentField field = SegmentField::PipeLength;
    QString message;

    // Stored: the mode that applies (an insert with no row selected, or below the last
    // segment, appends like adding), the grid row the record takes (1 = first) and the record.
    SegmentMode mode = SegmentMode::Add;
    int row = 0;
    TDetailCalcData record;
};

// The record the dialog's texts make against the current list. Fields are read in the
// dialog's order (own values, the branch when checked, then the shown right-column fields)
// and the first one that is no number, or a negative one, stops. Lengths are stored in m and
// areas in ha; an unchecked branch clears the four branch fields; a ditch takes its
// roughness, bottom width and (trapezoidal only) side slope; adding and inserting leave the
// section to the next initial calculation, modifying takes the depth, or the diameter entry,
// the user chose. A modified record keeps the fields the dialog does not set.
SegmentOutcome StoreSegment(const SegmentInput &input, const DetailCalcList &list);
