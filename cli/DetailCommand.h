#pragma once
// The `detail` command as a function, for the commands that run it with some of its options
// (detail-swmm, detail-model-check, detail-dxf): they load and calculate the file as `detail`
// does and print only what they are for.
#include <QStringList>
#include <QTextStream>

enum class DetailPrinting {
    Tables,       // the grid, the totals, the levels (the `detail` command)
    SwmmSummary,  // only the model's counts and its manholes' identifiers
    FindingsOnly, // only what the options print themselves (model-check findings)
};

int RunDetailCommand(const QStringList &args, QTextStream &out, QTextStream &err, DetailPrinting printing);
