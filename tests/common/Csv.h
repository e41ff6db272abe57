#pragma once
// A small RFC 4180 reader for the tests' data files (UTF-8, header line first).
// Tests read the catalogue sources and their check values with it, independently of the
// catalogue generator, so that a mistake in one cannot hide a mistake in the other.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Csv {

// One data record: its fields by header name, and the line where it starts (header = 1).
struct Row {
    int line = 0;
    QHash<QString, QString> fields;
    QString value(const QString &column) const { return fields.value(column); }
};

// The records of a UTF-8 text in CSV form (a byte-order mark is skipped). Quoted fields may
// hold commas, quotes (doubled) and line breaks; blank lines are skipped.
QList<QStringList> parse(const QString &text);

// Reads a file and keys each record by the header line's names. Sets *error and gives an
// empty list when the file cannot be read, is empty or a record has the wrong field count.
QList<Row> readFile(const QString &path, QString *error = nullptr);

} // namespace Csv
