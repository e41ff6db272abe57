// Opening the built-in catalogue as start-up does it (connect with the key, check the
// version, read the date and the formula count), and one city's formula query.
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueDb.h"

#include <benchmark/benchmark.h>

namespace {

// One temporary copy for all runs, removed when the program ends.
struct CatalogueCopy {
    QString file = Catalogue::writeCatalogueFile();
    ~CatalogueCopy()
    {
        CatalogueDb db;
        Catalogue::closeCatalogue(db, file);
    }
};

const QString &catalogueCopy()
{
    static const CatalogueCopy copy;
    return copy.file;
}

} // namespace

static void BM_OpenCatalogue(benchmark::State &state)
{
    const QString file = catalogueCopy();
    for (auto _ : state) {
        CatalogueDb db;
        const Catalogue::CatalogueInfo info = Catalogue::openCatalogue(db, file);
        benchmark::DoNotOptimize(info.formulaCount);
    }
}
BENCHMARK(BM_OpenCatalogue)->Unit(benchmark::kMillisecond);

static void BM_CityFormulaQuery(benchmark::State &state)
{
    CatalogueDb db;
    Catalogue::openCatalogue(db, catalogueCopy());
    db.open(QStringLiteral("SELECT province, city FROM storm WHERE (hide IS NULL OR hide=\"\")"));
    const QString province = db.text(QStringLiteral("province"));
    const QString city = db.text(QStringLiteral("city"));
    for (auto _ : state) {
        int rows = 0;
        for (db.open(QStringLiteral("SELECT * FROM storm WHERE city = ? and province=? AND (hide IS NULL OR hide=\"\") ORDER BY prior"),
                     {city, province});
             !db.eof(); db.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_CityFormulaQuery)->Unit(benchmark::kMicrosecond);
