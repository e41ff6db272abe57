/*
 * Serves a session over a catalogue of storm-intensity formulas. It lists provinces and cities
 * from the catalogue's storm table merged with the user's formula file, loads one city's formulas
 * as selectable entries, and answers each city's automatic-choice question. All state lives in
 * Impl: the shared CatalogueConnection, the db cursor, the name lists and their initials keys, and
 * the current city with its records and entries. Calls go in order: openCatalogue or openSession
 * loads provinces, loadCityList fills one province's cities, and loadCity or loadCityEntry loads
 * formulas and selects the first entry. Caches tied to the connection are dropped by follow when
 * the connection's generation changes, so the query paths call follow before using db.
 */
#include "calc/StormEngine.h"

#include "calc/PadToWidth.h"
#include "calc/StormEngineImpl.h"
#include "catalogue/AutoChoice.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DataStatus.h"
#include "catalogue/Initials.h"
#include "catalogue/NameSort.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/Messages.h"

#include <stdexcept>


// Delegates with a fresh connection of its own, not shared with any other engine.
StormEngine::StormEngine(BookText::TextMeasure measure)
    : StormEngine(std::make_shared<CatalogueConnection>(), std::move(measure))
{
}

// A null connection is replaced by a fresh one. setTextWidth throws on an empty measure, so
// construction fails without one.
StormEngine::StormEngine(std::shared_ptr<CatalogueConnection> connection, BookText::TextMeasure measure)
    : d(std::make_unique<Impl>(connection ? std::move(connection) : std::make_shared<CatalogueConnection>()))
{
    setTextWidth(std::move(measure));
}

// The generation changes when the connection's content changes. The automatic-choice rows, the
// last-row shortcut and sizing then describe a stale catalogue and are discarded.
void StormEngine::Impl::follow()
{
    if (generation == connection->generation())
        return;
    generation = connection->generation();
    autoRows.clear();
    lastAutoRow = {};
    sizing.reset();
}

// Defined here, where Impl is a complete type, as the unique_ptr to Impl requires.
StormEngine::~StormEngine()
{
}

void StormEngine::setUserFormulaFile(const QString &path) { d->userFormulaFile = path; }
QString StormEngine::userFormulaFile() const { return d->userFormulaFile; }
void StormEngine::setUserPipesFile(const QString &path) { d->userPipesFile = path; }
QString StormEngine::userPipesFile() const { return d->userPipesFile; }

// The book cannot be laid out without a measure, so an empty one is refused with
// std::invalid_argument.
void StormEngine::setTextWidth(BookText::TextMeasure measure)
{
    if (!measure)
        throw std::invalid_argument("StormEngine: the book needs a text measure");
    d->measure = std::move(measure);
}

const BookText::TextMeasure &StormEngine::textWidth() const { return d->measure; }

// follow runs first so a caller never queries with caches from an older generation.
CatalogueDb &StormEngine::db()
{
    d->follow();
    return d->db;
}
const std::shared_ptr<CatalogueConnection> &StormEngine::connection() const { return d->connection; }
// Bundles the connection and the user file paths so that openSession can build a second engine
// over the same connection.
SessionSource StormEngine::sessionSource() const { return {d->connection, d->userFormulaFile, d->userPipesFile}; }
QString StormEngine::catalogueFormulaCount() const { return d->connection->formulaCount(); }
QString StormEngine::catalogueUpdateDate() const { return d->connection->updateDate(); }
const QStringList &StormEngine::provinces() const { return d->provinces; }
const QStringList &StormEngine::provinceKeys() const { return d->provinceKeys; }
const QStringList &StormEngine::cities() const { return d->cities; }
const QStringList &StormEngine::cityKeys() const { return d->cityKeys; }
QString StormEngine::curProvince() const { return d->curProvince; }
// Clears only the names; the city's records and entries stay until the next loadCity.
void StormEngine::clearCurrentNames()
{
    d->curProvince.clear();
    d->curCity.clear();
}
QString StormEngine::curCity() const { return d->curCity; }
const CityFormulaRecords &StormEngine::cityFormulas() const { return d->cityFormulas; }
const UserFormulaLines &StormEngine::userFormulaLines() const { return d->userLines; }
const QVector<FormulaEntry> &StormEngine::formulaEntries() const { return d->entries; }
int StormEngine::selectedEntry() const { return d->selected; }
const TAllData &StormEngine::allData() const { return d->all; }
const TFormulaObject *StormEngine::currentFormula() const { return d->current; }

// An out-of-range index, negative included, leaves no selection (-1) rather than being clamped.
void StormEngine::selectEntry(int index)
{
    d->selected = (index >= 0 && index < d->entries.size()) ? index : -1;
}

// A failed open is returned unchanged; only a successful open goes on to read provinces.
OpenCatalogueResult StormEngine::openCatalogue(const QString &catalogueFile)
{
    const OpenCatalogueResult opened = d->connection->open(catalogueFile);
    if (opened.status != OpenCatalogueResult::Status::Ok)
        return opened;
    return loadProvinces();
}

// The source's connection must already be open. A province load that fails with an empty message
// gets the version-mismatch text before the StormError is thrown.
std::unique_ptr<StormEngine> StormEngine::openSession(const SessionSource &source, BookText::TextMeasure measure)
{
    if (!source.connection || !source.connection->isOpen())
        throw StormError(QStringLiteral("数据库没有打开"));
    auto session = std::make_unique<StormEngine>(source.connection, std::move(measure));
    session->setUserFormulaFile(source.userFormulaFile);
    session->setUserPipesFile(source.userPipesFile);
    const OpenCatalogueResult r = session->loadProvinces();
    if (r.status != OpenCatalogueResult::Status::Ok)
        throw StormError(r.message.isEmpty() ? QStringLiteral("数据库版本与程序版本不符") : r.message);
    return session;
}

// Loads the user formula file if a path is set, queries the visible catalogue provinces, adds the
// user file's provinces, sorts them with duplicates removed, and builds an initials key for each.
OpenCatalogueResult StormEngine::loadProvinces()
{
    OpenCatalogueResult result;
    d->follow();
    if (!d->userFormulaFile.isEmpty())
        d->userLines.loadIfExists(d->userFormulaFile);

    QStringList names;
    // A query failure closes the shared connection and reports ConnectFailed. The message passes
    // through Messages::errorTextOnce.
    try {
        d->db.open(QStringLiteral("SELECT distinct province FROM storm WHERE (hide IS NULL OR hide=\"\")"));
        for (; !d->db.eof(); d->db.next())
            names << d->db.text(QStringLiteral("province")).trimmed();
    } catch (const StormError &e) {
        // A damaged page that the version check did not read shows up here: the same
        // message as a catalogue that cannot be opened at all.
        d->connection->close();
        result.status = OpenCatalogueResult::Status::ConnectFailed;
        result.message = Messages::errorTextOnce(e.message());
        return result;
    }
    names << d->userLines.provincesOfUserFile();
    d->provinces = sortedUniqueNames(names);
    // provinceKeys stays index-aligned with provinces, which narrowByInitials relies on.
    d->provinceKeys.clear();
    for (const QString &name : std::as_const(d->provinces))
        d->provinceKeys << GetInitials(name);
    return result;
}

void StormEngine::closeCatalogue()
{
    d->connection->close();
}

// Names are matched trimmed against the loaded lists, and an unknown name throws StormError. An
// out-of-range formulaEntry keeps loadCity's own selection.
CityLoadResult StormEngine::loadCityEntry(const QString &province, const QString &city, bool showMainOnly,
                                          int formulaEntry)
{
    if (!provinces().contains(province.trimmed()))
        throw StormError(QStringLiteral("没有这个省/直辖市：%1").arg(province));
    loadCityList(province.trimmed());
    if (!cities().contains(city.trimmed()))
        throw StormError(QStringLiteral("%1没有这个市/地：%2").arg(province, city));
    CityLoadResult r = loadCity(province, city, showMainOnly);
    if (formulaEntry >= 0 && formulaEntry < formulaEntries().size())
        selectEntry(formulaEntry);
    return r;
}

// With no provinces loaded, the current city list is returned unchanged and its keys are not
// rebuilt.
QStringList StormEngine::loadCityList(const QString &province)
{
    if (d->provinces.isEmpty())
        return d->cities;
    d->cities = cityListOf(province);
    d->cityKeys.clear();
    for (const QString &name : std::as_const(d->cities))
        d->cityKeys << GetInitials(name);
    return d->cities;
}

// Catalogue rows whose id the user file hides are skipped, and the user file's cities for the
// province are added. The query yields one row per city and id, so a name can repeat before
// sortedUniqueNames.
QStringList StormEngine::cityListOf(const QString &province)
{
    if (d->provinces.isEmpty())
        return {};
    d->follow();
    const QStringList hidden = d->userLines.hiddenIdsForCityList();
    QStringList names;
    d->db.open(QStringLiteral("SELECT distinct city,id FROM storm WHERE province = ? AND (hide IS NULL OR hide=\"\")"),
               {province});
    for (; !d->db.eof(); d->db.next()) {
        if (!hidden.contains(d->db.text(QStringLiteral("id"))))
            names << d->db.text(QStringLiteral("city")).trimmed();
    }
    names << d->userLines.citiesOfProvince(province);
    return sortedUniqueNames(names);
}

// The typed text is uppercased and turned into initials, then matched as a prefix of each key.
// Empty input returns all names, and the loop stops at the shorter of names and keys.
QStringList StormEngine::narrowByInitials(const QStringList &names, const QStringList &keys, const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return names;
    const QString key = GetInitials(trimmed.toUpper());
    QStringList out;
    for (qsizetype i = 0; i < names.size() && i < keys.size(); ++i) {
        if (keys.at(i).startsWith(key))
            out << names.at(i);
    }
    return out;
}

// Two caches sit in front of the query: the single last answer, then the map autoRows; follow
// clears both.
StormEngine::Impl::AutoRow StormEngine::Impl::queryAutoCity(const QString &province, const QString &city)
{
    // The calculation asks for the loaded city again and again: the last answer first.
    if (lastAutoRow.valid && lastAutoRow.province == province && lastAutoRow.city == city)
        return lastAutoRow.row;
    const AutoRow row = queryAutoCityCached(province, city);
    lastAutoRow = {true, province, city, row};
    return row;
}

StormEngine::Impl::AutoRow StormEngine::Impl::queryAutoCityCached(const QString &province, const QString &city)
{
    // The 0x1F separator keeps, for example, ("ab", "c") and ("a", "bc") from sharing a key.
    const QString key = province + QChar(0x1F) + city;
    const auto cached = autoRows.constFind(key);
    if (cached != autoRows.constEnd())
        return *cached;
    AutoRow row;
    db.open(QStringLiteral("SELECT * FROM autocity WHERE city = ? and province=? and (deleted IS NULL OR deleted=\"\")"),
            {city, province});
    // A catalogue row takes precedence over the user file's choice; autocityid -1 marks a choice
    // that came from the user file. A row that is not found is cached too, so a miss is not
    // queried again until follow clears the map.
    if (!db.eof()) {
        row.found = true;
        row.autocityid = db.integer(QStringLiteral("autocityid"));
        row.calcType = db.integer(QStringLiteral("calc_type"));
    } else if (const int choice = userLines.cityChoice(province, city); choice >= 0) {
        // A city imported from a formula table brings its automatic choice along.
        row.found = true;
        row.autocityid = -1;
        row.calcType = choice;
    }
    autoRows.insert(key, row);
    return row;
}

// Resets the current formula, records, entries and selection first. A city missing from the loaded
// city list, or an empty name, returns with loaded false and nothing listed.
CityLoadResult StormEngine::loadCity(const QString &province, const QString &city, bool showMainOnly)
{
    CityLoadResult r;
    d->curCity = city.trimmed();
    d->curProvince = province.trimmed();
    if (!d->cities.contains(d->curCity))
        d->curCity.clear();
    d->current = nullptr;
    d->cityFormulas.clear();
    d->entries.clear();
    d->selected = -1;
    if (d->curCity.isEmpty() || d->curProvince.isEmpty())
        return r;
    r.loaded = true;
    d->follow();

    CityFormulaRecords records;
    d->db.open(QStringLiteral("SELECT * FROM storm WHERE city = ? and province=? AND (hide IS NULL OR hide=\"\") "
                              "ORDER BY prior"),
               {d->curCity, d->curProvince});
    // Decided once per query, so older catalogues without the column read every row with an empty
    // status.
    const bool hasStatus = d->db.hasColumn(QStringLiteral("status"));
    for (; !d->db.eof(); d->db.next()) {
        TFormulaObject f;
        f.id = d->db.text(QStringLiteral("id"));
        f.Formula_Type = static_cast<int>(d->db.integer(QStringLiteral("type")));
        f.a1 = d->db.text(QStringLiteral("a1"));
        f.c = d->db.text(QStringLiteral("c"));
        f.a1c = d->db.text(QStringLiteral("a1c"));
        f.b = d->db.text(QStringLiteral("b"));
        f.n = d->db.text(QStringLiteral("n"));
        f.A_Area = d->db.text(QStringLiteral("area"));
        f.A_source = d->db.text(QStringLiteral("source"));
        f.A_title = d->db.text(QStringLiteral("title"));
        f.A_condition = d->db.text(QStringLiteral("condition"));
        // Catalogues made before the status column shipped verified formulas only.
        f.A_status = DataStatus::fromCatalogue(hasStatus ? d->db.text(QStringLiteral("status")) : QString());
        records.append({f.id, f});
    }
    // The user formula file may change this province and city's records before they become
    // cityFormulas.
    d->userLines.applyToCityFormulas(d->curProvince, d->curCity, records);
    d->cityFormulas = records;

    for (qsizetype i = 0; i < d->cityFormulas.size(); ++i) {
        // Entries are labelled from one in Chinese numerals, and each keeps the index of its
        // record.
        d->entries.append({QStringLiteral("公式%1 %2").arg(ChineseNumeral(static_cast<int>(i + 1)),
                                                          d->cityFormulas.at(i).second.A_title),
                           static_cast<int>(i)});
    }
    r.notice = QStringLiteral("[%1-%2] 共包括%3个公式").arg(d->curProvince, d->curCity).arg(d->cityFormulas.size());

    // With an automatic choice, a temporary entry (record -1) is added and the list is disabled.
    const Impl::AutoRow row = d->queryAutoCity(d->curProvince, d->curCity);
    qint64 calcType = 0;
    if (row.found) {
        calcType = row.calcType;
        r.calcType = static_cast<int>(calcType);
        r.notice += QStringLiteral(" [按P-t自动选择]");
        d->entries.append({QStringLiteral("临时"), -1});
        r.listEnabled = false;
        if (showMainOnly) {
            // These calc types have no main formula. The city is loaded again with showMainOnly
            // false, which skips this branch, so the recursion goes only one level deep.
            if (calcType == 1 || calcType == 4 || calcType == 5 || calcType == 6) {
                // No main formula here: the preference is cancelled and the city loaded again.
                CityLoadResult again = loadCity(province, city, false);
                again.uncheckMainOnly = true;
                again.warning = d->curProvince + QStringLiteral("-") + d->curCity + QStringLiteral(" 不包含总公式!")
                                + QStringLiteral("\n") + QStringLiteral("总公式优先选项已取消！");
                return again;
            }
            // Runs backwards so that removeAt does not shift entries not yet visited. It drops the
            // temporary entry and formulas whose n contains 'P'.
            for (qsizetype i = d->entries.size() - 1; i >= 0; --i) {
                const FormulaEntry &e = d->entries.at(i);
                const bool temporary = e.text.trimmed().contains(QStringLiteral("临时"));
                const bool rangeN = e.record >= 0
                                    && d->cityFormulas.at(e.record).second.n.trimmed().contains(QLatin1Char('P'));
                if (temporary || rangeN)
                    d->entries.removeAt(i);
            }
            bool hasMain = false;
            for (const FormulaEntry &e : std::as_const(d->entries))
                hasMain = hasMain || e.text.trimmed().contains(QStringLiteral("总公式"));
            // Only when some entry is a main formula are the others removed; otherwise the
            // remaining entries are all kept.
            if (hasMain) {
                for (qsizetype i = d->entries.size() - 1; i >= 0; --i) {
                    if (!d->entries.at(i).text.trimmed().contains(QStringLiteral("总公式")))
                        d->entries.removeAt(i);
                }
            }
            r.listEnabled = true;
            // Returns with nothing selected (-1), and the notice goes to noticeBox.
            if (d->entries.isEmpty()) {
                r.noticeBox = r.notice;
                return r;
            }
        }
        r.modifyEnabled = false;
    }

    // For calc type 4, each record's condition P is listed as a selectable return period.
    if (calcType == 4) {
        for (const auto &rec : std::as_const(d->cityFormulas))
            r.repeatYears << Numbers::formatG(AutoChoice::ConditionP(rec.second.A_condition));
        r.repeatYearVisible = true;
    }
    // The first entry is selected whenever any entries remain.
    if (!d->entries.isEmpty())
        d->selected = 0;
    return r;
}

// The pipe materials come from the catalogue and the user pipes file together, read through the
// same db cursor.
QStringList StormEngine::materials()
{
    d->follow();
    return FillPipeList(d->db, d->userPipesFile);
}
