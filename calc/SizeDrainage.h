#pragma once
// SizeDrainage: the riser, discharge pipe, suspended pipe or ditch of modes 1 to 3, and
// the rest of the calculation book.
#include "calc/AllData.h"
#include "catalogue/CatalogueDb.h"

#include <QString>
#include <functional>

namespace SizeDrainage {

void Run(TAllData &data, int mode, QString &book, const std::function<int(const QString &)> &measure,
         CatalogueDb &db, const QString &userPipesFile);

} // namespace SizeDrainage
