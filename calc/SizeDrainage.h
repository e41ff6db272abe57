#pragma once
// SizeDrainage: the riser, discharge pipe, suspended pipe or ditch of modes 1 to 3, and
// the rest of the calculation book.
#include "calc/AllData.h"
#include "hydraulics/PipeCatalogue.h"

#include <QString>
#include <functional>

namespace SizeDrainage {

// Where the sizing takes a material (LoadPipeMaterial) and a riser (FindRiser) from.
struct Sources {
    std::function<PipeMaterial(const QString &name)> material;
    std::function<Riser(const QString &pipeType, double flowLs)> riser;
};

void Run(TAllData &data, int mode, QString &book, const std::function<int(const QString &)> &measure,
         const Sources &sources);

} // namespace SizeDrainage
