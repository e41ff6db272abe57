#pragma once
// The session of one run of the command-line program over the built-in catalogue: the
// catalogue written to its temporary file and opened once (the run's one connection), the
// user files of the program folder, and the removal of the temporary file at the end.
#include "calc/StormEngine.h"
#include "cli/CliCommand.h"

#include <QString>

class CliEngine {
public:
    CliEngine();  // throws StormError when the catalogue cannot be opened
    ~CliEngine();
    StormEngine &engine() { return m_engine; }

    // Loads the city list of the province and the city (user formulas included); throws
    // StormError naming a province or city that the lists do not hold. Names are taken as
    // resolveProvince and resolveCity take them.
    CityLoadResult loadCity(const QString &province, const QString &city, bool showMainOnly);

    // The list's name for a typed province ("浙江省" gives 浙江), or StormError naming the
    // typed name with the nearest names of the list.
    QString resolveProvince(const QString &province);
    // The same for a city of a province (the province's city list is loaded).
    QString resolveCity(const QString &province, const QString &city);

    // Selects the formula list entry N (1-based); throws StormError when there is none.
    void selectFormula(int number);

    // The city of a command as its options give it: loaded with --main-only, its warning
    // written to `err`, the entry of --formula selected. `showMainOnly` is the preference the
    // calculation takes (the city may uncheck it).
    struct CityChoice {
        CityLoadResult load;
        bool showMainOnly = false;
        QString province; // the names as the lists hold them ("浙江省" typed gives 浙江)
        QString city;
    };
    CityChoice chooseCity(const CliArgs &args, const QString &province, const QString &city, QTextStream &err);

    // The run's connection and user files, for further sessions of the command.
    SessionSource sessionSource() const { return m_engine.sessionSource(); }

private:
    std::shared_ptr<CatalogueConnection> m_connection;
    StormEngine m_engine;
    QString m_catalogueFile;
};
