#include "calc/SizeDrainage.h"

namespace SizeDrainage {

void Run(TAllData &, int, QString &, const std::function<int(const QString &)> &, CatalogueDb &, const QString &)
{
    // The sizing of modes 1 to 3 follows the hydraulics.
}

} // namespace SizeDrainage
