#pragma once
// The engine of the benchmarks: the built-in catalogue written to its temporary file and
// opened, no user files. One per benchmark program, shared by every figure.
#include "calc/StormEngine.h"
#include "catalogue/Catalogue.h"
#include "book/BookFont.h"

struct BenchEngine {
    QString file = Catalogue::writeCatalogueFile();
    StormEngine engine{BookFont::measure()};
    BenchEngine()
    {
        engine.setUserFormulaFile(QStringLiteral("/nonexistent/user.txt"));
        engine.setUserPipesFile(QStringLiteral("/nonexistent/pipes.ini"));
        engine.openCatalogue(file);
    }
    ~BenchEngine() { Catalogue::closeCatalogue(engine.db(), file); }
    void load(const QString &province, const QString &city)
    {
        engine.loadCityList(province);
        engine.loadCity(province, city, false);
    }
    static BenchEngine &shared()
    {
        static BenchEngine e;
        return e;
    }
};
