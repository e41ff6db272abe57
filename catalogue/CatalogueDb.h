#pragma once
// Our small access layer over SQLCipher: one connection configured by a list of
// "Name=Value" settings, and one query cursor that reads fields by name. Opening a new
// SQL text closes the previous result. Values from outside reach SQL only as bound
// parameters ("?" in the text).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The key derivation of the program's own catalogue files. The key ships with the program,
// so SQLCipher's default of 64000 PBKDF2 rounds (about a fifth of a second on every open)
// buys nothing here; files made with the default still open (see connect()).
inline constexpr const char *CatalogueKdfSetting = "KdfIter=256";

class CatalogueDb {
public:
    CatalogueDb();
    ~CatalogueDb();
    CatalogueDb(const CatalogueDb &) = delete;
    CatalogueDb &operator=(const CatalogueDb &) = delete;

    // Replaces the settings and connects ("DriverID=SQLite", "Database=<file>",
    // "Encrypt=aes-256", "Password=<...>", "CacheSize=100000", ...). Throws StormError
    // with the library's message when the file cannot be opened or read with the key.
    // Setting names are case-insensitive; names we do not know are ignored.
    // "KdfIter=N" sets the rounds of the key derivation; a file that does not open with
    // them is tried once more with the library's default.
    void connect(const QStringList &settings);
    void close();
    bool isOpen() const;

    // Runs one SQL text with "?" parameters bound in order; the cursor stands on the
    // first row. Throws StormError with the library's message on failure. A null or
    // invalid QVariant binds NULL; integers and doubles bind as numbers, all else as text.
    void open(const QString &sql, const QVariantList &params = {});
    bool eof() const;
    void next();

    // Field of the current row by column name (case-insensitive) or index; NULL reads as "".
    // An unknown column name throws StormError; at the end of the result every field is empty.
    QString text(const QString &column) const;
    QString text(int column) const;
    bool isNull(const QString &column) const;
    qint64 integer(const QString &column) const;
    double real(const QString &column) const;
    int columnCount() const;

    // Column names of the open result, and whether it has a column of that name.
    QString columnName(int column) const;
    bool hasColumn(const QString &column) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
