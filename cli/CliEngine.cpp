#include "cli/CliEngine.h"

#include "calc/CityZones.h"
#include "catalogue/Catalogue.h"
#include "common/Paths.h"
#include "common/StormError.h"
#include "shell/BookFont.h"

CliEngine::CliEngine() : m_engine(BookFont::measure())
{
    m_catalogueFile = Catalogue::writeCatalogueFile();
    m_engine.setUserFormulaFile(Paths::userFormulaFile());
    m_engine.setUserPipesFile(Paths::userPipesFile());
    const OpenCatalogueResult r = m_engine.openCatalogue(m_catalogueFile);
    switch (r.status) {
    case OpenCatalogueResult::Status::Ok:
        break;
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

CityLoadResult CliEngine::loadCity(const QString &province, const QString &city, bool showMainOnly)
{
    if (!m_engine.provinces().contains(province.trimmed()))
        throw StormError(QStringLiteral("没有这个省/直辖市：%1").arg(province));
    m_engine.loadCityList(province.trimmed());
    if (const QStringList zones = CityZones::zonesOf(m_engine.cities(), city); !zones.isEmpty())
        throw StormError(CityZones::refusal(province.trimmed(), city.trimmed(), zones));
    if (!m_engine.cities().contains(city.trimmed()))
        throw StormError(QStringLiteral("%1没有这个市/地：%2").arg(province, city));
    CityLoadResult r = m_engine.loadCity(province, city, showMainOnly);
    if (!r.noticeBox.isEmpty())
        throw StormError(r.noticeBox);
    return r;
}

void CliEngine::selectFormula(int number)
{
    if (number < 1 || number > m_engine.formulaEntries().size())
        throw StormError(QStringLiteral("没有公式%1：该城市共有%2项").arg(number).arg(m_engine.formulaEntries().size()));
    m_engine.selectEntry(number - 1);
}

CliEngine::CityChoice CliEngine::chooseCity(const CliArgs &args, const QString &province, const QString &city,
                                            QTextStream &err)
{
    const bool mainOnly = args.has(QStringLiteral("--main-only"));
    CityChoice choice;
    choice.load = loadCity(province, city, mainOnly);
    if (!choice.load.warning.isEmpty())
        err << choice.load.warning << "\n";
    if (args.has(QStringLiteral("--formula")))
        selectFormula(static_cast<int>(cliNumber(args, QStringLiteral("--formula"))));
    choice.showMainOnly = mainOnly && !choice.load.uncheckMainOnly;
    return choice;
}
