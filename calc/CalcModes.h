#pragma once
// The four calculation modes: default texts written when a mode is chosen, the captions
// that change with the mode and the material, and which fields are shown.
#include <QString>

namespace CalcModes {

// Texts written into the fields each time a mode is chosen; an empty text keeps the
// field's text. materialIndex is the entry of the material list selected.
struct ModeDefaults {
    QString repeatYear, stormTime, runoffCoefficient, slope, pipeNum, flowK, suspendedSlope, ditchWidth,
        ditchRoughness;
    int materialIndex = -1;
};
ModeDefaults defaultsOf(int mode);

// Design-time texts of the fields (before any mode is chosen).
struct InitialTexts {
    QString repeatYear = QStringLiteral("5");
    QString stormTime = QStringLiteral("5");
    QString flowK = QStringLiteral("1");
    QString flowArea = QStringLiteral("500");
    QString runoffCoefficient = QStringLiteral("0.65");
    QString pipeNum = QStringLiteral("1");
    QString slope = QStringLiteral("10");
    QString suspendedSlope = QStringLiteral("10");
    QString ditchWidth = QStringLiteral("0.40");
    QString ditchRoughness = QStringLiteral("0.013");
    QString sideSlope = QStringLiteral("2.0");
};

// Captions of the caption buttons that change with the mode and the material.
struct Captions {
    QString slope;     // btn_HengGuanPoDu
    QString pipeNum;   // btn_CalcAreaNum
    QString stormTime; // btn_StormTime
    QString material;  // btn_Pipe
};
Captions captionsOf(int mode, bool ditch);

// Which fields are shown.
struct Visibility {
    bool flowArea = true, runoffCoefficient = true, pipeNum = true; // F, ψ, n
    bool flowK = false;             // k
    bool suspendedSlope = false;    // 悬吊管坡度
    bool byInner = true;            // 按内径计算
    bool ditchWidthRoughness = false;
    bool sideSlope = false;
    bool book = true;               // Memo_Result
    bool detailPanel = false;       // Panel_CalcDetail
};
Visibility visibilityOf(int mode, bool ditch, bool trapezoid);

} // namespace CalcModes
