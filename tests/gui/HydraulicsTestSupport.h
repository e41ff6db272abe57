#pragma once
// Shared by the tests of the hydraulics windows: an engine over a small encrypted
// catalogue with three pipe materials, a fresh folder for the user pipes file per test,
// and small readers of the windows' controls.
#include "calc/StormEngine.h"
#include "book/BookFont.h"
#include "catalogue/CatalogueBuilder.h"
#include "hydraulics/PipeCatalogue.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>

namespace HydraulicsTest {

// PVC-U管 has only diameters below 300; 钢筋混凝土管 carries 208.26 L/s as d400 at 10
// per mille; 铸铁管 is a metal pipe.
inline const QString pipeCsv = QStringLiteral(
    "PipeName,Diamter,InnerDiamter,Prefix,CrudeRadio,PipeType\n"
    "PVC-U管,110|160|200,103.6|152|190,dn,0.010,塑料管\n"
    "钢筋混凝土管,300|400|500|600,300|400|500|600,d,0.013,塑料管\n"
    "铸铁管,100|150|200|300,100|150|200|300,DN,0.013,铸铁管\n");

class Fixture {
public:
    // Builds the catalogue (the minimal test catalogue with the pipes above) and opens it.
    bool open()
    {
        QHash<QString, QString> csv;
        const QDir minimal(TestPaths::testData(QStringLiteral("catalogue_min")));
        for (const CatalogueBuilder::Table &table : CatalogueBuilder::tables()) {
            QFile file(minimal.filePath(table.fileName));
            if (file.open(QIODevice::ReadOnly))
                csv.insert(table.fileName, QString::fromUtf8(file.readAll()));
        }
        csv.insert(QStringLiteral("pipe.csv"), pipeCsv);
        catalogue = std::make_unique<FixtureCatalogue>(csv);
        engine = std::make_unique<StormEngine>(BookFont::measure());
        engine->setUserFormulaFile(catalogue->dir() + QStringLiteral("/none.txt"));
        return engine->openCatalogue(catalogue->path()).status == OpenCatalogueResult::Status::Ok;
    }

    void close()
    {
        engine->closeCatalogue();
        engine.reset();
    }

    // A new empty folder for the user pipes file.
    bool freshUserFolder()
    {
        userDir = std::make_unique<QTemporaryDir>();
        engine->setUserPipesFile(userFile());
        return userDir->isValid();
    }

    QString userFile() const { return userDir->filePath(UserPipesFileName()); }

    // The main window's material list, in the outdoor modes with the ditch kinds.
    QStringList mainList(bool withDitches) const
    {
        QStringList list = engine->materials();
        if (withDitches)
            AddDitchKinds(list);
        return list;
    }

    std::unique_ptr<FixtureCatalogue> catalogue;
    std::unique_ptr<StormEngine> engine;
    std::unique_ptr<QTemporaryDir> userDir;
};

inline QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

inline QStringList column(const QTableWidget *grid, int c)
{
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r)
        cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return cells;
}

template <typename T>
T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

} // namespace HydraulicsTest
