#pragma once
// CalcDetail: the initial calculation and the recalculation of the whole segment chain.
// Each segment runs the main flow calculation (mode 4) with its own P, time of
// concentration, area and coefficient, then its pipe or ditch is sized.
#include "detail/DetailCalcData.h"
#include "detail/DetailRows.h"
#include "detail/NetworkTables.h"
#include "detail/SegmentFormula.h"
#include "hydraulics/PipeCatalogue.h"

#include <QString>

class StormEngine;
struct CalcRequest;

struct DetailCalcOutcome {
    enum class Status {
        Empty,   // no segment: nothing changed
        Done,    // every segment computed
        Stopped, // a designed stop at `failedRow`: message box, then redisplay
        Error,   // "出错：…" before the chain began: message box, no redisplay
    };
    Status status = Status::Empty;
    QString message;     // the message box text (title "错误", error icon)
    int failedRow = -1;  // list index of the segment where the calculation stopped
    bool totalsWritten = false;
    QString totalLength; // edt_TotalPipeLength, 2 decimals
    QString totalArea;   // edt_TotalAreaNum, 4 decimals
    // The formula of each segment that got its intensity, in list order (segments from the
    // first to the one before a stop).
    QList<DetailSegmentFormula> formulas;
    // A network: the order the segments were computed in (list indices) and what the
    // not-smaller rule did ("管段Y2-Y3：按流量为d400，不小于上游来管d500，取d500").
    QList<int> order;
    QStringList notes;
    bool redisplay() const { return status == Status::Done || status == Status::Stopped; }
};

// Runs the chain. `mainInputs` holds the main window's fields in mode 4: the ground
// collection time t1 (stormTime, with its caption), the default slope (hengGuanPoDu),
// chk_CalcByInner, the province, city and main-formula preference. `recalculation` is
// A_是复算. Materials are read through `materials` (keep them for the chain).
//
// Mended against the plain chain: a segment that gets no new intensity stops the chain
// with a message naming the segment and the reason; a tabulated intensity is used like a
// computed one; the first segment's average coefficient includes its own branch. A negative
// length, area, runoff coefficient or flow anywhere refuses the whole chain before anything
// changes; a return period not above 0, a negative slope, a ditch roughness not above 0 or a
// negative ditch width or side slope, a ditch section without a finite velocity, and any
// error met inside the chain stop it at that segment, naming it (Stopped, rows above shown).
DetailCalcOutcome CalcDetail(StormEngine &engine, DetailCalcList &list, CalcRequest mainInputs, bool recalculation,
                             const PipeMaterialSource &materials);

// The same over a network (DetailNetwork.h): a table with manhole names is checked to be a
// tree draining to one outfall (refused before anything changes, Error with the refusal)
// and computed from its sources to the outfall. The time of concentration at a segment's
// upstream manhole is t1 at a source, else the longest of upstream time + flow time over
// the segments arriving there. The design flow follows `network.method`:
//   流量叠加: the flows of this segment and of every segment upstream, each with its own P
//           and time, plus their additional and branch flows (a chain's rule);
//   面积叠加: q(P, t) at this segment times Σψ·F of the own areas of this segment and every
//           segment upstream, plus the additional and branch flows of all of them.
// Under the not-smaller rule (never for a chain) the initial calculation gives a pipe at
// least the largest nominal diameter of the pipes arriving at its upstream manhole.
// A chain without names under 流量叠加 gives the chain's numbers.
DetailCalcOutcome CalcDetail(StormEngine &engine, DetailCalcList &list, CalcRequest mainInputs, bool recalculation,
                             const PipeMaterialSource &materials, const NetworkInputs &network);

// A material source for one chain: each material is read once.
PipeMaterialSource ChainMaterialSource(StormEngine &engine);
