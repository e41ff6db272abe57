#pragma once
// The user formulas file "自定义暴雨强度公式.txt": the user's own formulas, their changes to
// catalogue formulas and the catalogue formulas they deleted, one line each.
//
// Line rules (every line is judged after blanks at both ends are trimmed):
//   - an empty line, or a line starting with "//", is ignored;
//   - every other line is split at each "|" into fields; fields are trimmed before use;
//   - a line whose first field is "0" is a hidden-formula line: its further fields are ids
//     of catalogue formulas the user deleted; only the first such line counts;
//   - every other line is a formula line: id|province|city|type|a1|c|a1c|b|n, optionally
//     followed by what a formula table brings along: condition (its terms joined with ";"),
//     title, area, source, data status and the city's automatic choice (calc_type), all six
//     together (fifteen fields). A line of nine fields (or of any other count above nine)
//     is read as nine: a formula of the user's own, as the formula dialog writes it.
// The whole file is kept in memory and always written back whole, so comments, empty
// lines and the order of lines the program does not change survive every write. A line of
// a GBK file that no change touched goes back byte for byte, even bytes that are no GBK.
#include "catalogue/FormulaObject.h"
#include "common/TextFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The formulas of one city in list order, each under its id text (CityFormulas).
using CityFormulaRecords = QList<std::pair<QString, TFormulaObject>>;

enum class UserLineKind {
    Empty,   // nothing but blanks
    Comment, // starts with "//" after trimming
    Hidden,  // first field, trimmed, is "0"
    Formula, // everything else
};

// How a line of the file is read.
UserLineKind judgeUserLine(const QString &line);

// The fields of a line: the trimmed line split at every "|". The fields themselves are
// NOT trimmed here; callers trim them except where untrimmed comparison is the rule.
QStringList userLineFields(const QString &line);

// A formula line as a record: id, Formula_Type and a1..n from the trimmed fields; a line of
// nine fields has empty A_Area, A_source and A_condition and A_title "自定义", the further
// fields fill A_condition, A_title (when not empty), A_Area, A_source and A_status.
// `lineNumber` (1-based) names the line in the StormError thrown for fewer than nine
// fields or a type that is not an integer.
TFormulaObject formulaFromUserLine(const QString &line, int lineNumber);

// The automatic choice a formula line carries (field 15), or -1 for none.
int userLineChoice(const QString &line);

// The first control character of a text (U+0000-U+001F, U+007F-U+009F), as "U+001F";
// "" when it has none. Names and texts of the file never hold one.
QString controlCharacterOf(const QString &text);

// The line written for a formula: the nine fields, each trimmed, joined with "|"; when the
// formula has a condition, a title other than "自定义", an area, a source, a status other
// than the user's own, or `choice` is not -1, the six further fields follow. Throws
// StormError when a field holds "|", a line break or another control character, which
// the file cannot store.
QString userFormulaLine(int id, const QString &province, const QString &city, const TFormulaObject &formula,
                        int choice = -1);

class UserFormulaLines {
public:
    // Ids of formulas added by the user start above this number; catalogue ids lie below.
    static constexpr int UserIdBase = 50000;

    UserFormulaLines() = default;
    explicit UserFormulaLines(QStringList lines, TextFile::Encoding encoding = TextFile::Encoding::Gbk);

    const QStringList &lines() const { return m_lines; }
    TextFile::Encoding encoding() const { return m_encoding; }
    void clear();

    // Replaces the lines by the file's. A missing file gives no lines (and GBK for the
    // first write). Throws StormError when the file exists but cannot be read.
    void load(const QString &path);

    // The rule of opening the catalogue: the lines are replaced only when the file exists;
    // a missing file leaves them as they are. Returns whether the file existed.
    bool loadIfExists(const QString &path);

    // Writes every line back atomically in the encoding it was read with (GBK for a new
    // file), CR LF after each; a line of a GBK file that no change touched is written as
    // the bytes it was read from. On failure throws StormError; the file on disk and the
    // lines in memory stay as they were, so the caller can try again. A line that cannot be
    // written (a character GBK lacks) is named by its number and text.
    void save(const QString &path) const;

    // Field 2, trimmed, of every formula line, in file order, each name once (an empty
    // name, or one with a control character, names no province and is left out).
    QStringList provincesOfUserFile() const;

    // Field 3, trimmed, of every formula line whose field 2, trimmed, equals the province;
    // in file order, each name once, empty names and names with a control character left out.
    QStringList citiesOfProvince(const QString &province) const;

    // Hidden ids as the city list reads them: the fields after the first of the first line
    // whose trimmed text starts with "0" (any line, even "0123|..."), each trimmed, empty
    // fields left out.
    QStringList hiddenIdsForCityList() const;

    // Hidden ids as a city's formula list reads them: the fields after the first of the
    // first non-comment, non-empty line whose first field, trimmed, is "0"; NOT trimmed,
    // so " 12" does not hide the formula "12".
    QStringList hiddenIdsForCityFormulas() const;

    // Index of that hidden-formula line (the formula-list reading), or -1 when there is none.
    int hiddenFormulaLineIndex() const;

    // Adds the user formulas of a province and city to the city's records: each formula
    // line, in file order, first removes every record of the same id and is then appended
    // at the end; afterwards every record whose id is a hidden id is removed. Throws
    // StormError naming the line (records unchanged) when a line of this city has fewer
    // than nine fields or a type that is not an integer.
    void applyToCityFormulas(const QString &province, const QString &city, CityFormulaRecords &records) const;

    // The first integer above UserIdBase that no line's first field holds. Throws
    // StormError naming the line when a first field is not an integer.
    int nextUserId() const;

    // Appends a new formula line under nextUserId() and returns that id. Nothing changes
    // when it throws (a first field that is not an integer, a field with "|").
    int addFormula(const QString &province, const QString &city, const TFormulaObject &formula, int choice = -1);

    // The automatic choice (calc_type) the formula lines of a place carry: the first such
    // line's, or -1 when none carries one (the city is chosen by hand).
    int cityChoice(const QString &province, const QString &city) const;

    // Modifies the formula whose id is the integer value of `id`: every non-comment,
    // non-empty line whose first field is that integer goes, then the new line is appended.
    // Throws StormError, changing nothing, when `id` or a line's first field is no integer.
    void modifyFormula(const QString &id, const QString &province, const QString &city,
                       const TFormulaObject &formula);

    // Deletes the formula whose id is the integer value of `id`: the first formula line
    // whose first field, trimmed, is that number's text goes. A catalogue id (below
    // UserIdBase) is also added as the last field of the hidden-formula line, or as a new
    // last line "0|<id>" when there is none. Returns whether a formula line was removed.
    // Throws StormError, changing nothing, when `id` is empty or no integer.
    bool deleteFormula(const QString &id);

private:
    void removeLine(int index);
    QByteArray gbkBytes(const QString &path) const;

    QStringList m_lines;
    // For a GBK file, the bytes each line was read from (none for a line written since).
    QList<std::optional<QByteArray>> m_raw;
    TextFile::Encoding m_encoding = TextFile::Encoding::Gbk;
};
