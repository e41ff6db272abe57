#pragma once
// INI files read and written the way the Windows profile functions do it
// (GetPrivateProfileString, WritePrivateProfileString, the section-name list):
//
// - "[name]" starts a section, "key=value" is an entry; section and key names are
//   compared ignoring letter case; names and values are trimmed of blanks;
// - a line whose first non-blank character is ";" is a comment, and any other line
//   without "=" is ignored; a ";" inside a value belongs to the value;
// - a value enclosed in a matching pair of double or single quotes is read without them;
// - when a section or a key appears twice, the first one wins;
// - whatever is missing (file, section or key) reads as the caller's default.
//
// The file is loaded once into memory; writes edit the lines in place, keeping every
// other line and comment as it was, and save() replaces the file atomically in the
// encoding it was read with (a byte-order mark is kept; a new file is GBK without one),
// with CR LF line ends. That way a caller that changes many keys writes the file once.
// Lines of a GBK file that no write touched go back byte for byte, whatever they hold; a
// written text with a character that GBK cannot hold makes save() fail instead of turning
// into "?".
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/TextFile.h"

class IniFile {
public:
    enum class LineKind { Other, Section, Entry };
    // One line of the file as the profile functions see it.
    struct ParsedLine {
        LineKind kind = LineKind::Other;
        QString name;  // section name or key name, trimmed
        QString value; // entry value, trimmed
    };

    // Loads the file. A missing or unreadable file gives an empty document (every read
    // gives its default); nothing is written until save().
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }
    // Whether the file could be read when the document was loaded.
    bool existed() const { return m_existed; }
    // Whether a write changed the document since it was loaded or saved.
    bool isModified() const { return m_modified; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // A whole decimal number (or hexadecimal with "0x" or "$"), else the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // A number with "." as decimal point, else the default.
    double readFloat(const QString &section, const QString &key, double defaultValue) const;
    // Stored as an integer: true for any value other than 0; a non-number gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Section names in file order as written in their headers, duplicates included and
    // the empty name "[]" left out.
    QStringList sectionNames() const;
    // Key names of the first section of that name, in file order.
    QStringList keyNames(const QString &section) const;
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

    // Replaces the value of the key in place (the key keeps its spelling in the file; a
    // line that already holds the value is left as it is); a missing key is added after
    // the last non-blank line of its section; a missing section is added at the end of the
    // file. The value is written as given, except that each line break in the section, key
    // or value (CR LF, CR or LF) is written as a blank: no text adds lines to the file.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value); // 1 or 0
    // Removes the key line; nothing happens when it is missing.
    void eraseKey(const QString &section, const QString &key);
    // Removes every section of that name with all its lines (comments inside included).
    void eraseSection(const QString &section);

    // Replaces the file atomically with the document. Throws StormError naming the file
    // when it cannot be written; the file on disk then stays as it was.
    void save();

    // Loads the file, writes one value and saves it: for callers that change one key.
    static void writeValue(const QString &path, const QString &section, const QString &key,
                           const QString &value);

private:
    int findSection(const QString &section) const;       // header line, or -1
    int sectionEnd(int headerLine) const;                // first line after the section
    int findKey(int headerLine, const QString &key) const; // entry line, or -1

    void setLine(int index, const QString &text);
    void insertLine(int index, const QString &text);
    void removeLines(int index, int count);

    QString m_path;
    QStringList m_lines;
    QList<ParsedLine> m_parsed; // m_lines as parsed, line for line
    // For a GBK file, the bytes each line was read from (none for a line written since):
    // an untouched line is written back exactly as it was, even bytes that are no GBK.
    QList<std::optional<QByteArray>> m_raw;
    TextFile::Encoding m_encoding = TextFile::Encoding::Gbk;
    bool m_existed = false;
    bool m_modified = false;
};
