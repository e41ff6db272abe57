#include "calc/SizingCache.h"

#include "catalogue/CatalogueDb.h"
#include "common/Numbers.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

void SizingCache::reset()
{
    m_materials.clear();
    m_materialsFile.clear();
    m_materialsStamp = {};
    m_risersLoaded = false;
    m_risers.clear();
}

SizingCache::FileStamp SizingCache::stampOf(const QString &path)
{
    FileStamp s;
    const QFileInfo info(path);
    s.exists = info.exists();
    if (s.exists) {
        s.size = info.size();
        s.modified = info.lastModified();
    }
    return s;
}

PipeMaterial SizingCache::material(CatalogueDb &db, const QString &userPipesFile, const QString &name)
{
    const FileStamp stamp = stampOf(userPipesFile);
    if (userPipesFile != m_materialsFile || !(stamp == m_materialsStamp)) {
        m_materials.clear();
        m_materialsFile = userPipesFile;
        m_materialsStamp = stamp;
    }
    const auto it = m_materials.constFind(name);
    if (it != m_materials.constEnd())
        return *it;
    const PipeMaterial m = LoadPipeMaterial(db, userPipesFile, name);
    m_materials.insert(name, m);
    return m;
}

Riser SizingCache::riser(CatalogueDb &db, const QString &pipeType, double flowLs)
{
    if (!m_risersLoaded) {
        db.open(QStringLiteral("SELECT * FROM \"Table_G\""));
        for (; !db.eof(); db.next()) {
            m_risers[db.text(QStringLiteral("pipename"))].append(
                {db.text(QStringLiteral("pre")) + db.text(QStringLiteral("diameter")), db.real(QStringLiteral("flow"))});
        }
        for (auto &rows : m_risers)
            std::stable_sort(rows.begin(), rows.end(), [](const RiserRow &a, const RiserRow &b) { return a.flow < b.flow; });
        m_risersLoaded = true;
    }
    Riser r;
    if (!std::isfinite(flowLs))
        return r;
    const double limit = Numbers::roundDecimals(2, flowLs);
    const auto it = m_risers.constFind(pipeType);
    if (it == m_risers.constEnd())
        return r;
    const auto row = std::lower_bound(it->cbegin(), it->cend(), limit,
                                      [](const RiserRow &a, double v) { return a.flow < v; });
    if (row != it->cend()) {
        r.text = row->text;
        r.capacityLs = row->flow;
        r.found = true;
    }
    return r;
}
