/*
 * Pipe materials are read from a user INI file, whose section overrides a catalogue database row
 * only under exactly the same name, or else from the database's pipe table. Loaders are wrapped as
 * PipeMaterialSource functions, which can be cached. The picker list merges database names with
 * INI sections. Ditch kinds form a block at the end of that list, recognised by its last entry.
 * Risers are looked up by flow. Saving writes the same keys that loading reads.
 */
#include "hydraulics/PipeCatalogue.h"

#include "common/Paths.h"

#include "catalogue/CatalogueDb.h"
#include "common/IniFile.h"
#include "common/Numbers.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <memory>

namespace {

// These keys name both the INI entries and the database columns, so a user section and a catalogue
// row are read and written field by field alike.
const QString keyNominal = QStringLiteral("Diamter");
const QString keyInner = QStringLiteral("InnerDiamter");
const QString keyPrefix = QStringLiteral("Prefix");
const QString keyRoughness = QStringLiteral("CrudeRadio");
const QString keyPipeType = QStringLiteral("PipeType");

// AddDitchKinds and RemoveDitchKinds recognise the ditch block at the end of a list by this entry,
// which DitchKinds puts last.
const QString lastDitchKind = QStringLiteral(u"梯形暗沟");

} // namespace

QString UserPipesFileName()
{
    return Paths::userPipesFileName();
}

QStringList SplitSeries(const QString &text)
{
    // An empty text gives an empty series rather than one empty entry. Empty parts between bars
    // are kept, so "300||400" gives three entries, and the empty one later fails to parse as a
    // number.
    if (text.isEmpty())
        return {};
    return text.split(u'|', Qt::KeepEmptyParts);
}

PipeMaterial LoadPipeMaterial(CatalogueDb &db, const QString &userPipesFile, const QString &name)
{
    PipeMaterial material;
    material.name = name;

    // The profile functions find sections ignoring case, but a user section overrides a
    // material only under exactly its name, so the name is checked against the list first.
    const IniFile ini(userPipesFile);
    if (ini.sectionNames().contains(name, Qt::CaseSensitive)) {
        material.nominal = SplitSeries(ini.readString(name, keyNominal));
        material.inner = SplitSeries(ini.readString(name, keyInner));
        material.prefix = ini.readString(name, keyPrefix);
        // The raw text is kept beside the parsed number so that PipeMaterialProblem can show what
        // the user typed.
        material.roughnessText = ini.readString(name, keyRoughness);
        material.roughness = ini.readFloat(name, keyRoughness, 0.0);
        material.pipeType = ini.readString(name, keyPipeType);
        return material;
    }

    // Only the first matching row is read. When neither source knows the name, the material keeps
    // just its name and empty series, which the callers treat as an unknown material.
    db.open(QStringLiteral("SELECT * FROM pipe WHERE PipeName=?"), {name});
    if (!db.eof()) {
        material.nominal = SplitSeries(db.text(keyNominal));
        material.inner = SplitSeries(db.text(keyInner));
        material.prefix = db.text(keyPrefix);
        material.roughness = db.real(keyRoughness);
        // The database gives only a number, so the shown text is formatted from it.
        material.roughnessText = Numbers::formatG(material.roughness);
        material.pipeType = db.text(keyPipeType);
    }
    return material;
}

PipeMaterialSource CatalogueMaterialSource(CatalogueDb &db, const QString &userPipesFile)
{
    // The lambda holds db by reference, so the CatalogueDb must outlive the returned source and
    // all its copies.
    return [&db, userPipesFile](const QString &name) { return LoadPipeMaterial(db, userPipesFile, name); };
}

PipeMaterialSource CachedMaterialSource(PipeMaterialSource inner)
{
    // Copies of the returned source share one cache through the shared pointer. Entries never
    // expire, so later edits to the file or database are not seen for a name already loaded. A
    // name neither source knows is cached too, with its empty series.
    auto cache = std::make_shared<QHash<QString, PipeMaterial>>();
    return [cache, inner = std::move(inner)](const QString &name) {
        const auto found = cache->constFind(name);
        if (found != cache->constEnd())
            return *found;
        PipeMaterial material = inner(name);
        cache->insert(name, material);
        return material;
    };
}

QStringList FillPipeList(CatalogueDb &db, const QString &userPipesFile)
{
    QStringList list;
    for (db.open(QStringLiteral("SELECT * FROM pipe")); !db.eof(); db.next())
        list.append(db.text(QStringLiteral("PipeName")));

    // The names already listed, case-folded once: one look-up per section, however many
    // sections the file holds.
    QSet<QString> listed;
    listed.reserve(list.size());
    for (const QString &name : std::as_const(list))
        listed.insert(name.toCaseFolded());
    const QStringList sections = IniFile(userPipesFile).sectionNames();
    // Sections are walked from last to first. Among sections whose names differ only in case, the
    // last one in the file is listed. A section whose folded name matches a database name is
    // skipped.
    for (auto it = sections.crbegin(); it != sections.crend(); ++it) {
        const QString folded = it->toCaseFolded();
        if (listed.contains(folded))
            continue;
        listed.insert(folded);
        list.append(*it);
    }
    return list;
}

const QStringList &DitchKinds()
{
    static const QStringList kinds = {
        QStringLiteral(u"矩形明沟"),
        QStringLiteral(u"梯形明沟"),
        QStringLiteral(u"矩形暗沟"),
        lastDitchKind,
    };
    return kinds;
}

bool IsDitch(const QString &name)
{
    for (const QString &kind : DitchKinds())
        if (name.contains(kind))
            return true;
    return false;
}

bool IsTrapezoidDitch(const QString &name)
{
    return IsDitch(name) && name.contains(QStringLiteral(u"梯形"));
}

bool IsRectangularDitch(const QString &name)
{
    return IsDitch(name) && name.contains(QStringLiteral(u"矩形"));
}

bool IsOpenDitch(const QString &name)
{
    return IsDitch(name) && name.contains(QStringLiteral(u"明沟"));
}

void AddDitchKinds(QStringList &list)
{
    // Compared case-insensitively, a list already ending with the block is left alone, so calling
    // this twice adds nothing more.
    if (!list.isEmpty() && list.last().compare(lastDitchKind, Qt::CaseInsensitive) == 0)
        return;
    list.append(DitchKinds());
}

void RemoveDitchKinds(QStringList &list)
{
    if (list.isEmpty() || list.last().compare(lastDitchKind, Qt::CaseInsensitive) != 0)
        return;
    // The last four entries are removed. Both the start and the count are clamped: for a list of
    // two, remove(0, 2) empties it.
    list.remove(qMax<qsizetype>(0, list.size() - DitchKinds().size()),
                qMin<qsizetype>(list.size(), DitchKinds().size()));
}

Riser FindRiser(CatalogueDb &db, const QString &pipeType, double flowLs)
{
    Riser riser;
    // A flow that is not finite returns a riser that is not found, without querying.
    if (!std::isfinite(flowLs))
        return riser;
    // The flow is compared as the number that its two-decimal text (rounded half away from
    // zero, 12.345 -> "12.35") stands for. roundDecimals(2) builds exactly that text and
    // reads it back with a correctly rounded conversion, and SQLite reads such a short
    // decimal literal to the same nearest double, so binding the number selects the same
    // rows as writing the text into the query would, without splicing anything into SQL.
    const double limit = Numbers::roundDecimals(2, flowLs);
    // Rows come sorted by flow, so the first row is the smallest capacity at or above the rounded
    // flow.
    db.open(QStringLiteral("SELECT * FROM \"Table_G\" WHERE pipename=? and flow>=? ORDER BY flow"),
            {pipeType, limit});
    if (!db.eof()) {
        riser.text = db.text(QStringLiteral("pre")) + db.text(QStringLiteral("diameter"));
        riser.capacityLs = db.real(QStringLiteral("flow"));
        riser.found = true;
    }
    return riser;
}

void SavePipeMaterial(const QString &userPipesFile, const QString &name, const QStringList &nominal,
                      const QStringList &inner, const QString &prefix, const QString &roughnessText,
                      const QString &pipeType)
{
    IniFile ini(userPipesFile);
    // An empty list is written as an empty value, which SplitSeries reads back as an empty series.
    ini.writeString(name, keyNominal, nominal.join(u'|'));
    ini.writeString(name, keyInner, inner.join(u'|'));
    ini.writeString(name, keyPrefix, prefix);
    ini.writeString(name, keyRoughness, roughnessText);
    ini.writeString(name, keyPipeType, pipeType);
    ini.save();
}
