#pragma once
// Levels over a network (a table with manhole names, DetailNetwork.h): the ground level of
// each manhole by name (NetworkInputs::manholes), the start (invert or depth) at every
// source manhole, the minimum cover and the joining rule of ChainLevelInputs.
//
// At a junction the outgoing segment joins the LOWEST arriving segment by the rule (管顶平接:
// its crown at the lowest arriving crown; 水面平接: its water surface at the lowest arriving
// water surface), never above that segment's downstream invert, then is lowered as a whole
// until its cover (or an open ditch's freeboard) holds at both ends, as in a chain. Every
// arriving segment that ends above the outgoing invert drops into the manhole (跌水); the
// drops are listed per manhole.
#include "detail/DetailLevels.h"
#include "detail/NetworkTables.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ManholeDrop {
    QString manhole;   // where the drop is
    int segment = -1;  // the arriving segment (list index) that drops
    double height = 0; // its downstream invert − the outgoing invert, m
    int outgoing = -1; // the segment (list index) leaving the manhole
};

struct NetworkLevels {
    ChainLevels levels;      // segments in list order (ok false: `levels.message` says why)
    QList<ManholeDrop> drops; // at each junction, every arriving segment above the outgoing one
};

NetworkLevels ComputeNetworkLevels(const DetailCalcList &list, const ChainLevelInputs &inputs,
                                   const NetworkInputs &network);

// The lines printed after the levels table: "井Y3：管段Y6-Y3跌水 1.18 m".
QStringList NetworkDropLines(const DetailCalcList &list, const NetworkLevels &levels);
