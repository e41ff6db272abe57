// The INI layer (options.ini and the user pipes file) on any file: every read, then a save
// without changes that must read back the same, then writes of a section named by the input
// (as the pipe editor writes a material the user named) that must read back as written.
//
// Input layout: one byte n, then n bytes of UTF-8 "section|value" for the writes, then the
// file's bytes.
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/FuzzTargets.h"

#include "common/IniFile.h"
#include "common/StormError.h"

#include <QDir>

namespace {

// Every section's keys and values, in the order the reads see them.
QStringList everything(const IniFile &ini)
{
    QStringList out;
    const QStringList sections = ini.sectionNames();
    for (const QString &section : sections.mid(0, 16)) {
        out << QLatin1Char('[') + section + QLatin1Char(']');
        const QStringList keys = ini.keyNames(section);
        for (const QString &key : keys.mid(0, 32)) {
            stormFuzzCheck(ini.hasKey(section, key), "a listed key is not there");
            out << key + QLatin1Char('=') + ini.readString(section, key, QStringLiteral("<none>"));
            (void)ini.readInteger(section, key, -7);
            (void)ini.readFloat(section, key, -7.5);
            (void)ini.readBool(section, key, true);
        }
    }
    return out;
}

bool isPlain(const QString &text)
{
    if (text.isEmpty() || text != text.trimmed() || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return false;
    // A value in matching quotes reads back without them, as the profile functions do it.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        return false;
    return true;
}

} // namespace

int stormFuzzIniFile(const uint8_t *data, size_t size)
{
    FuzzSupport::Reader reader(data, size);
    const QStringList edit = reader.fields();
    const QString section = edit.value(0);
    const QString value = edit.value(1);

    const QString folder = FuzzSupport::scratchFolder();
    const QString path = folder + QStringLiteral("/fuzz.ini");
    FuzzSupport::writeFile(path, reader.rest());

    IniFile ini(path);
    const QStringList before = everything(ini);

    // A save without changes keeps what every read gives.
    try {
        ini.save();
        stormFuzzCheck(everything(IniFile(path)) == before, "saving without changes changed what the file reads");
    } catch (const StormError &) {
        stormFuzzCheck(false, "saving an unchanged file failed");
    }

    // The pipe editor's writes: five keys of a section named by the user.
    const QStringList keys = {QStringLiteral("Diamter"), QStringLiteral("InnerDiamter"), QStringLiteral("Prefix"),
                              QStringLiteral("CrudeRadio"), QStringLiteral("PipeType")};
    for (const QString &key : keys)
        ini.writeString(section, key, value);
    stormFuzzCheck(ini.isModified() || !isPlain(value) || ini.readString(section, keys.first()) == value,
                   "a write neither changed the document nor found the value there");
    bool saved = false;
    try {
        ini.save();
        saved = true;
    } catch (const StormError &) {
        // A character that GBK cannot hold: the file must be as it was.
        stormFuzzCheck(everything(IniFile(path)) == before, "a refused save changed the file");
    }
    if (saved && isPlain(section) && isPlain(value)) {
        const IniFile back(path);
        for (const QString &key : keys)
            stormFuzzCheck(back.readString(section, key) == value, "a written value reads back differently");
    }

    // Erasing the section leaves no key of it behind.
    ini.eraseSection(section);
    for (const QString &key : keys)
        stormFuzzCheck(!ini.hasKey(section, key), "an erased section still has its keys");
    QFile::remove(path);
    return 0;
}
