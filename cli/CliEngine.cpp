/*
 * Builds the command-line session around one StormEngine. The constructor writes the catalogue to
 * its file, gives the engine the user formula and pipe files, and opens the catalogue; the
 * destructor closes it. Typed province and city names are resolved against the engine's lists
 * before a city is loaded. chooseCity runs these steps in a fixed order: resolve the names, load
 * the city, report the load warning, then select the --formula entry, because an entry can only be
 * selected from a loaded city's list.
 */
#include "cli/CliEngine.h"

#include "calc/CityZones.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueNames.h"
#include "common/Paths.h"
#include "common/StormError.h"
#include "book/BookFont.h"

// m_connection is declared before m_engine in the class, so it already exists when the engine is
// built with it.
CliEngine::CliEngine()
    : m_connection(std::make_shared<CatalogueConnection>()), m_engine(m_connection, BookFont::measure())
{
    m_catalogueFile = Catalogue::writeCatalogueFile();
    m_engine.setUserFormulaFile(Paths::userFormulaFile());
    m_engine.setUserPipesFile(Paths::userPipesFile());
    const OpenCatalogueResult r = m_engine.openCatalogue(m_catalogueFile);
    switch (r.status) {
    case OpenCatalogueResult::Status::Ok:
        break;
    // A version mismatch gets its own message, and every other failing status throws the result's
    // message. Either way the catalogue is closed first, because a destructor never runs for a
    // constructor that throws.
    case OpenCatalogueResult::Status::WrongVersion:
        Catalogue::closeCatalogue(m_engine.db(), m_catalogueFile);
        throw StormError(QStringLiteral("数据库版本与程序版本不符"));
    default:
        Catalogue::closeCatalogue(m_engine.db(), m_catalogueFile);
        throw StormError(r.message);
    }
}

CliEngine::~CliEngine()
{
    Catalogue::closeCatalogue(m_engine.db(), m_catalogueFile);
}

QString CliEngine::resolveProvince(const QString &province)
{
    const CatalogueNames::Match m = CatalogueNames::match(province, m_engine.provinces());
    // An empty matched name means no list entry fits the typed name, and the error then offers the
    // nearest names of the list.
    if (m.name.isEmpty())
        throw StormError(CatalogueNames::notFoundText(QStringLiteral("没有这个省/直辖市"), province,
                                                      m_engine.provinces(), QStringLiteral("省/直辖市")));
    return m.name;
}

QString CliEngine::resolveCity(const QString &province, const QString &city)
{
    const QStringList cities = m_engine.loadCityList(province);
    // A city that the catalogue gives per zone names no zone ("广州", "广州市"): the zones are
    // listed instead of taking one nobody chose.
    for (const QString &name : {city.trimmed(), CatalogueNames::baseName(city)})
        if (const QStringList zones = CityZones::zonesOf(cities, name); !zones.isEmpty())
            throw StormError(CityZones::refusal(province, name, zones));
    const CatalogueNames::Match m = CatalogueNames::match(city, cities);
    if (m.name.isEmpty())
        throw StormError(province + CatalogueNames::notFoundText(QStringLiteral("没有这个市/地"), city, cities,
                                                                 province + QStringLiteral("的城市")));
    return m.name;
}

CityLoadResult CliEngine::loadCity(const QString &provinceTyped, const QString &cityTyped, bool showMainOnly)
{
    const QString province = resolveProvince(provinceTyped);
    const QString city = resolveCity(province, cityTyped);
    CityLoadResult r = m_engine.loadCity(province, city, showMainOnly);
    // On the command line a notice box from loading cannot be shown, so it becomes a thrown error
    // and no result is returned.
    if (!r.noticeBox.isEmpty())
        throw StormError(r.noticeBox);
    return r;
}

void CliEngine::selectFormula(int number)
{
    // The number is 1-based: with 5 entries, 0 and 6 are refused and 5 selects index 4.
    if (number < 1 || number > m_engine.formulaEntries().size())
        throw StormError(QStringLiteral("没有公式%1：该城市共有%2项").arg(number).arg(m_engine.formulaEntries().size()));
    m_engine.selectEntry(number - 1);
}

CliEngine::CityChoice CliEngine::chooseCity(const CliArgs &args, const QString &province, const QString &city,
                                            QTextStream &err)
{
    const bool mainOnly = args.has(QStringLiteral("--main-only"));
    CityChoice choice;
    choice.province = resolveProvince(province);
    choice.city = resolveCity(choice.province, city);
    // loadCity resolves the already resolved names once more before loading.
    choice.load = loadCity(choice.province, choice.city, mainOnly);
    if (!choice.load.warning.isEmpty())
        err << choice.load.warning << "\n";
    if (args.has(QStringLiteral("--formula")))
        selectFormula(static_cast<int>(cliNumber(args, QStringLiteral("--formula"))));
    // The calculation keeps the main-only preference only when --main-only was given and the
    // loaded city did not ask to uncheck it.
    choice.showMainOnly = mainOnly && !choice.load.uncheckMainOnly;
    return choice;
}
