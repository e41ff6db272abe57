#pragma once
// What opening the segment dialog for modifying writes into it, from the texts of the
// segment's grid row: the dialog's counterpart of StoreSegment (SegmentRules.h).
#include <QString>
#include <QStringList>
#include <optional>

// What opening for modifying writes into the dialog, from the texts of the segment's grid row.
struct SegmentRowTexts {
    QString length;      // in the dialog's length unit
    QString area;        // in the dialog's area unit
    QString coefficient;
    bool haveBranch = false; // the row shows a branch area: the three branch texts below
    QString branchArea;      // in the branch's area unit
    QString branchCoefficient;
    QString branchFlow;
    int materialIndex = -1;  // the item of the material list to select (-1 none)
    bool ditch = false;      // a ditch: roughness, width, depth (and side slope) below
    QString roughness;
    std::optional<QString> sideSlope; // trapezoidal ditches only
    QString width;
    QString depth;
    QString diameter;        // a pipe: the entry of the diameter list to select
    QString repeatYear;
    QString slope;
    QString extraFlow;
};

// The texts of grid row `cells` (24 cells) for the dialog with the given unit choices
// ("m"/"km", "ha"/"m2"), material list and the main window's material. The material is the
// item equal to column 17, or the ditch kind column 17 contains, else the main window's;
// a length in km and areas in m² are converted from the grid's m and ha in general form.
SegmentRowTexts SegmentTextsOfRow(const QStringList &cells, const QString &lengthUnit, const QString &areaUnit,
                                  const QString &branchAreaUnit, const QStringList &materials,
                                  const QString &mainMaterial);
