#pragma once
// The calculations of the pipe tool ("雨水管优化计算") and the ditch tool
// ("矩形(梯形)明沟计算") without their windows: the texts of the inputs go in, and what the
// window has to show comes out - the balloon text and its field, the message box, or the
// result line, worded exactly as the window shows it. The command-line program prints the
// same texts, so both always agree.
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"

#include <QString>
#include <QStringList>


namespace ToolCalc {

// --- shared by both tools -------------------------------------------------------------

// The flow units of the unit lists, in list order: "L/s", "m3/s", "m3/h".
const QStringList &FlowUnits();
// The index of a unit text in FlowUnits() (ignoring letter case), -1 when it is none.
int FlowUnitIndex(const QString &unit);

// A flow in all three units.
struct Flow {
    double ls = 0;
    double m3s = 0;
    double m3h = 0;
};
// A value given in the unit of FlowUnits() index `unit`, completed with ConvertFlow.
Flow FlowFromUnit(double value, int unit);
// A flow in m3/s completed in the other two units.
Flow FlowFromM3s(double m3s);

// The tools' check of an edit: the text reads as a decimal number above 0.
bool ReadToolValue(const QString &text, double *value);
// "出错：" + label + "数值有误，请检查！"
QString InvalidValueText(const QString &label);

// --- pipe tool ------------------------------------------------------------------------

enum class PipeField { None, Flow, Slope };

struct PipeToolInput {
    QString material;     // selected entry of cbb_Pipe
    QString flowText;     // edt_Flow
    int flowUnit = 0;     // index in cbb_Flow
    bool byInner = true;  // chk_CalcByInner
    bool bySlope = true;  // rb_ByPoDu checked, else rb_ByDiameter
    QString slopeText;    // edt_PoDu
    QString diameterText; // selected entry of cbb_Diameter, empty when none is selected
};

struct PipeToolOutcome {
    enum class Status {
        Ok,           // show resultLine (and select diameterText or write slopeText)
        InputError,   // balloon `balloon` at `field`
        SearchFailed, // message box `message`, caption "出错", error icon
    };
    Status status = Status::Ok;
    PipeField field = PipeField::None;
    QString balloon;
    QString message;
    QString resultLine;   // lbl_RealFlow
    QString diameterText; // by slope: the entry of cbb_Diameter to select
    QString slopeText;    // by diameter: the text for edt_PoDu
    Flow flow;            // the design flow as read
    Flow capacity;        // the capacity found
    PipeResult pipe;
};

// PipeToolCalc without the window: full bore (filling ratio 1.0).
PipeToolOutcome PipeToolCalc(const PipeToolInput &input, const PipeMaterialSource &source);

// The number in a diameter entry: from its first digit on, the run of digits and "."
// ("dn110" gives 110); 0 for a text without digits or whose run is no number.
double DiameterNumber(const QString &entryText);

// The display text of a diameter found by a search: prefix + "%g" of the nominal number.
QString FoundDiameterText(const QString &prefix, double nominal);

// The entries of cbb_Diameter for a material: prefix + each nominal entry as stored.
QStringList DiameterEntries(const PipeMaterial &material);

// The text written into edt_Flow at opening: the main window's flow per pipe (L/s)
// rounded to two decimals, in "%g".
QString OpeningFlowText(double flowLs);

// The material list of a tool window taken over from the main window: a copy without the
// ditch kinds, and the entry to select - the main window's entry, or the first when that
// was a ditch kind or nothing was selected (-1 only for an empty list).
QStringList ToolMaterialList(const QStringList &mainList, int mainIndex, int *selected);

// --- ditch tool -----------------------------------------------------------------------

enum class DitchField { None, GouKuan, CuCaoXiShu, ShuiLiPoJiang, BianPoXiShu, ShuiShen, LiuLiang };

// The initial contents of the ditch tool's controls.
struct DitchToolInput {
    QString kind = QStringLiteral(u"矩形明沟");      // cbb_GouStyleList
    QString widthText = QStringLiteral("0.40");      // edt_GouKuan, B in m
    QString roughnessText = QStringLiteral("0.013"); // edt_CuCaoXiShu, n
    QString gradientText = QStringLiteral("0.005");  // edt_ShuiLiPoJiang, J
    QString sideSlopeText = QStringLiteral("2.00");  // edt_BianPoXiShu, m
    bool byDepth = true;                             // rb_ByShuiShen, else rb_ByLiuLiang
    QString depthText = QStringLiteral("0.20");      // edt_ShuiShen, h in m
    QString flowText = QStringLiteral("10");         // edt_LiuLiang
    int flowUnit = 0;                                // cbb_LiuLiang
};

struct DitchToolOutcome {
    enum class Status {
        Ok,         // resultLine is the result
        InputError, // balloon `balloon` at `field`
        TooDeep,    // resultLine is "有效水深大于1000m，取消计算"
    };
    Status status = Status::Ok;
    DitchField field = DitchField::None;
    QString balloon;
    QString resultLine; // lbl_Result
    Flow flow;          // by depth: the capacity; by flow: the flow as read
    double depth = 0;   // by depth: as read; by flow: as found
    double velocity = 0;
};

// DitchToolCalc without the window.
DitchToolOutcome DitchToolCalc(const DitchToolInput &input);

} // namespace ToolCalc
