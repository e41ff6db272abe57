#pragma once
// Builds an encrypted catalogue file from the CSV sources (one file per table, see
// resources/catalogue/README.md). Used by the build-time generator and by tests that
// need small catalogues of their own. Every problem in the sources throws StormError
// with "<file>:<line>: <what is wrong>".
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace CatalogueBuilder {

enum class ColumnKind {
    Integer,      // whole number; an empty field is an error
    Real,         // number; an empty field is an error
    Text,         // stored as given, empty stays the empty text
    NullableText, // stored as given, empty becomes NULL (storm.hide, autocity.deleted)
};

struct Column {
    QString name;
    ColumnKind kind;
    // A column added in a later catalogue: a source may end before it (its header then
    // lacks it) and the rows of such a source store NULL there.
    bool optional = false;
};

struct Table {
    QString fileName;  // "storm.csv"
    QString tableName; // "storm"
    QList<Column> columns;
};

// The six tables of the catalogue, in the order they are built.
const QList<Table> &tables();

// One record of a CSV file; line is where the record starts (the header is line 1).
struct CsvRecord {
    int line = 0;
    QStringList fields;
};

// RFC 4180 over UTF-8 (a byte-order mark is skipped); blank lines are skipped.
// fileName only names the source in error messages.
QList<CsvRecord> parseCsv(const QByteArray &data, const QString &fileName);

// Checks a file against its table (header, field count, number columns, unique formula
// ids below 50000, known storm.status words) and gives the values to insert, one list per
// row in file order (always one value per column of the table).
QList<QVariantList> readTable(const Table &table, const QByteArray &csv);

// Reads the six CSV files of a folder; a missing file throws StormError naming it.
QHash<QString, QByteArray> readCsvFolder(const QString &folder);

// Writes a new catalogue file (replacing outputFile) encrypted with the password.
// csvFiles maps file names ("storm.csv") to their contents; a table whose file is not
// given stays empty. On failure no outputFile is left behind.
void buildCatalogue(const QHash<QString, QByteArray> &csvFiles, const QString &outputFile,
                    const QString &password);

} // namespace CatalogueBuilder
