// The user formulas file: every reader over any file, then the three writes (add, modify,
// delete) with fields taken from the input, each either done as documented or refused with
// StormError and the lines left exactly as they were. Finally the lines must survive the
// way they are saved and read again.
//
// Input layout: one byte n, then n bytes of UTF-8 "id|province|city|type|a1|c|a1c|b|n" for
// the writes, then the file's bytes.
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/FuzzTargets.h"

#include "catalogue/UserFormulaFile.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QStringEncoder>

namespace {

QString field(const QStringList &fields, int i)
{
    return i < fields.size() ? fields.at(i) : QString();
}

// Whether `part` is `whole` with some lines left out, the others in their order.
bool isSubsequence(const QStringList &part, const QStringList &whole)
{
    qsizetype j = 0;
    for (const QString &line : part) {
        while (j < whole.size() && whole.at(j) != line)
            ++j;
        if (j == whole.size())
            return false;
        ++j;
    }
    return true;
}

void checkReaders(const UserFormulaLines &file)
{
    const int hiddenAt = file.hiddenFormulaLineIndex();
    if (hiddenAt >= 0)
        stormFuzzCheck(judgeUserLine(file.lines().at(hiddenAt)) == UserLineKind::Hidden,
                       "the hidden-formula line is no hidden line");
    (void)file.hiddenIdsForCityList();
    const QStringList hidden = file.hiddenIdsForCityFormulas();

    const QStringList provinces = file.provincesOfUserFile();
    for (const QString &province : provinces.mid(0, 6)) {
        stormFuzzCheck(!province.isEmpty() && province == province.trimmed(), "a province name that is empty or untrimmed");
        const QStringList cities = file.citiesOfProvince(province);
        for (const QString &city : cities.mid(0, 6)) {
            stormFuzzCheck(!city.isEmpty(), "an empty city name");
            CityFormulaRecords records;
            for (const QString &id : {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("50001")})
                records.append({id, TFormulaObject{}});
            const CityFormulaRecords before = records;
            try {
                file.applyToCityFormulas(province, city, records);
                for (const auto &record : records)
                    stormFuzzCheck(!hidden.contains(record.first), "a hidden formula stayed in the city's list");
            } catch (const StormError &) {
                stormFuzzCheck(records.size() == before.size(), "a refused city changed its records");
                for (qsizetype i = 0; i < records.size(); ++i)
                    stormFuzzCheck(records.at(i).first == before.at(i).first, "a refused city changed its records");
            }
        }
    }
}

void checkAdd(UserFormulaLines &file, const QString &province, const QString &city, const TFormulaObject &formula)
{
    const QStringList before = file.lines();
    try {
        const int id = file.addFormula(province, city, formula);
        stormFuzzCheck(id > UserFormulaLines::UserIdBase, "an added formula got a catalogue id");
        stormFuzzCheck(file.lines().size() == before.size() + 1 && file.lines().mid(0, before.size()) == before,
                       "adding a formula changed other lines");
        const TFormulaObject back = formulaFromUserLine(file.lines().constLast(), int(before.size()) + 1);
        stormFuzzCheck(back.id == QString::number(id) && back.Formula_Type == formula.Formula_Type
                           && back.a1 == formula.a1.trimmed() && back.c == formula.c.trimmed()
                           && back.a1c == formula.a1c.trimmed() && back.b == formula.b.trimmed()
                           && back.n == formula.n.trimmed(),
                       "an added formula reads back differently");
        const QStringList fields = userLineFields(file.lines().constLast());
        stormFuzzCheck(fields.at(1).trimmed() == province.trimmed() && fields.at(2).trimmed() == city.trimmed(),
                       "an added formula lost its province or city");
    } catch (const StormError &) {
        stormFuzzCheck(file.lines() == before, "a refused add changed the lines");
    }
}

void checkModify(UserFormulaLines &file, const QString &id, const QString &province, const QString &city,
                 const TFormulaObject &formula)
{
    const QStringList before = file.lines();
    try {
        file.modifyFormula(id, province, city, formula);
        const QStringList &after = file.lines();
        stormFuzzCheck(!after.isEmpty() && isSubsequence(after.mid(0, after.size() - 1), before),
                       "modifying a formula changed lines it did not remove");
        const int value = id.trimmed().toInt();
        for (const QString &line : before) {
            if (after.mid(0, after.size() - 1).contains(line))
                continue;
            stormFuzzCheck(judgeUserLine(line) == UserLineKind::Formula
                               && userLineFields(line).constFirst().trimmed().toInt() == value,
                           "modifying a formula removed a line of another formula");
        }
        stormFuzzCheck(userLineFields(after.constLast()).constFirst() == QString::number(value),
                       "the modified formula lost its id");
    } catch (const StormError &) {
        stormFuzzCheck(file.lines() == before, "a refused modify changed the lines");
    }
}

void checkDelete(UserFormulaLines &file, const QString &id)
{
    const QStringList before = file.lines();
    const bool hadHiddenLine = file.hiddenFormulaLineIndex() >= 0;
    try {
        const bool removed = file.deleteFormula(id);
        const int value = id.trimmed().toInt();
        const bool hides = value < UserFormulaLines::UserIdBase;
        const qsizetype expected = before.size() - (removed ? 1 : 0) + (hides && !hadHiddenLine ? 1 : 0);
        stormFuzzCheck(file.lines().size() == expected, "deleting a formula changed the number of lines wrongly");
        if (hides) {
            const int at = file.hiddenFormulaLineIndex();
            stormFuzzCheck(at >= 0, "deleting a catalogue formula left no hidden-formula line");
            stormFuzzCheck(file.hiddenIdsForCityFormulas().constLast() == QString::number(value),
                           "deleting a catalogue formula did not hide it");
        }
    } catch (const StormError &) {
        stormFuzzCheck(file.lines() == before, "a refused delete changed the lines");
    }
}

} // namespace

int stormFuzzUserFormulas(const uint8_t *data, size_t size)
{
    FuzzSupport::Reader reader(data, size);
    const QStringList edit = reader.fields();
    const TextFile::Content content = TextFile::decode(reader.rest());

    UserFormulaLines file(content.lines, content.encoding);
    checkReaders(file);
    try {
        const int next = file.nextUserId();
        stormFuzzCheck(next > UserFormulaLines::UserIdBase, "the next user id is a catalogue id");
        for (const QString &line : file.lines()) {
            const UserLineKind kind = judgeUserLine(line);
            if (kind == UserLineKind::Formula || kind == UserLineKind::Hidden)
                stormFuzzCheck(userLineFields(line).constFirst().trimmed().toInt() != next, "the next user id is taken");
        }
    } catch (const StormError &) {
    }

    TFormulaObject formula;
    formula.Formula_Type = field(edit, 3).trimmed().toInt();
    formula.a1 = field(edit, 4);
    formula.c = field(edit, 5);
    formula.a1c = field(edit, 6);
    formula.b = field(edit, 7);
    formula.n = field(edit, 8);
    const QString id = field(edit, 0);
    const QString province = field(edit, 1);
    const QString city = field(edit, 2);

    checkAdd(file, province, city, formula);
    checkModify(file, id, province, city, formula);
    checkDelete(file, id);
    checkReaders(file);

    // What save() writes reads back as the same lines in the same encoding.
    const std::optional<QByteArray> written = TextFile::encode(file.lines(), file.encoding());
    if (written) {
        const TextFile::Content back = TextFile::decode(*written);
        // GBK gives way to UTF-8 only for a text whose GBK bytes would begin like a
        // byte-order mark (UTF-8, UTF-16 little- or big-endian).
        const std::optional<QByteArray> asGbk = file.encoding() == TextFile::Encoding::Gbk
            ? std::optional<QByteArray>(QStringEncoder("GBK").encode(file.lines().join(QStringLiteral("\r\n"))))
            : std::nullopt;
        const bool beginsLikeAMark = asGbk
            && (asGbk->startsWith("\xEF\xBB\xBF") || asGbk->startsWith("\xFF\xFE") || asGbk->startsWith("\xFE\xFF"));
        const TextFile::Encoding expected = beginsLikeAMark ? TextFile::Encoding::Utf8Bom : file.encoding();
        stormFuzzCheck(back.encoding == expected, "the saved file reads back in another encoding");
        stormFuzzCheck(back.lines == file.lines(), "the saved file reads back as other lines");
    }
    return 0;
}
