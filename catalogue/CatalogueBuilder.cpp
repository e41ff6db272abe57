/*
 * Builds the encrypted catalogue database from CSV sources. tables() lists each source file with
 * its table name and column kinds. readCsvFolder loads the files, parseCsv splits each file into
 * records with line numbers, and readTable checks the header and converts every field by its
 * column kind. buildCatalogue checks all tables before writing anything. It then creates the
 * tables, inserts the rows and adds indexes in one transaction on a ".part" file, which is renamed
 * over the target only after success.
 */
#include "catalogue/CatalogueBuilder.h"

#include "catalogue/CatalogueDb.h"
#include "catalogue/DataStatus.h"
#include "common/StormError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cmath>

namespace CatalogueBuilder {

namespace {

// Formula ids above this belong to the user formulas file.
constexpr qint64 FirstUserFormulaId = 50000;

StormError sourceError(const QString &fileName, int line, const QString &what)
{
    // Errors read "file:line: message", so a bad source line can be found directly.
    return StormError(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(what));
}

QString sqlType(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Integer:
        return QStringLiteral("INTEGER");
    case ColumnKind::Real:
        return QStringLiteral("REAL");
    case ColumnKind::Text:
    case ColumnKind::NullableText:
        break;
    }
    // Text and NullableText both map to TEXT; the difference shows only in the values that get
    // inserted.
    return QStringLiteral("TEXT");
}

QString quoted(const QString &identifier)
{
    // Table names are double-quoted in the SQL, so "Table_G" keeps its case as written; column
    // names are not quoted.
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

QString createTableSql(const Table &table)
{
    QStringList columns;
    for (const Column &c : table.columns)
        columns << c.name + QLatin1Char(' ') + sqlType(c.kind);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.tableName), columns.join(QStringLiteral(", ")));
}

QString insertSql(const Table &table)
{
    QStringList marks;
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(table.tableName), marks.join(QLatin1Char(',')));
}

} // namespace

const QList<Table> &tables()
{
    using K = ColumnKind;
    // Column order here is both the CSV header order and the SQL column order. readTable compares
    // headers to it and inserts values by position, so reordering a list changes both.
    static const QList<Table> all = {
        {QStringLiteral("options.csv"), QStringLiteral("options"), {{QStringLiteral("value"), K::Text}}},
        {QStringLiteral("storm.csv"),
         QStringLiteral("storm"),
         {{QStringLiteral("id"), K::Integer},
          {QStringLiteral("province"), K::Text},
          {QStringLiteral("city"), K::Text},
          {QStringLiteral("type"), K::Integer},
          {QStringLiteral("a1"), K::Text},
          {QStringLiteral("c"), K::Text},
          {QStringLiteral("a1c"), K::Text},
          {QStringLiteral("b"), K::Text},
          {QStringLiteral("n"), K::Text},
          {QStringLiteral("area"), K::Text},
          {QStringLiteral("source"), K::Text},
          {QStringLiteral("title"), K::Text},
          {QStringLiteral("condition"), K::Text},
          {QStringLiteral("hide"), K::NullableText},
          {QStringLiteral("prior"), K::Integer},
          {QStringLiteral("status"), K::NullableText, true}}},
        {QStringLiteral("autocity.csv"),
         QStringLiteral("autocity"),
         {{QStringLiteral("autocityid"), K::Integer},
          {QStringLiteral("province"), K::Text},
          {QStringLiteral("city"), K::Text},
          {QStringLiteral("calc_type"), K::Integer},
          {QStringLiteral("deleted"), K::NullableText}}},
        {QStringLiteral("substorm.csv"),
         QStringLiteral("substorm"),
         {{QStringLiteral("autocityid"), K::Integer},
          {QStringLiteral("repeatyear"), K::Integer},
          {QStringLiteral("stormtime"), K::Integer},
          {QStringLiteral("type"), K::Integer},
          {QStringLiteral("storm"), K::Real}}},
        {QStringLiteral("pipe.csv"),
         QStringLiteral("pipe"),
         {{QStringLiteral("PipeName"), K::Text},
          {QStringLiteral("Diamter"), K::Text},
          {QStringLiteral("InnerDiamter"), K::Text},
          {QStringLiteral("Prefix"), K::Text},
          {QStringLiteral("CrudeRadio"), K::Real},
          {QStringLiteral("PipeType"), K::Text}}},
        {QStringLiteral("table_g.csv"),
         QStringLiteral("Table_G"),
         {{QStringLiteral("pipename"), K::Text},
          {QStringLiteral("diameter"), K::Text},
          {QStringLiteral("pre"), K::Text},
          {QStringLiteral("flow"), K::Real}}},
    };
    return all;
}

QList<CsvRecord> parseCsv(const QByteArray &data, const QString &fileName)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        throw sourceError(fileName, 1, QStringLiteral("the file is not valid UTF-8"));
    // A leading byte order mark is dropped so it does not become part of the first header name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QList<CsvRecord> records;
    CsvRecord record;
    QString field;
    bool fieldQuoted = false; // the current field was quoted (so it is a real value)
    int line = 1;
    record.line = 1;
    const qsizetype n = text.size();
    qsizetype i = 0;

    auto endField = [&] {
        record.fields << field;
        field.clear();
    };
    auto endRecord = [&] {
        endField();
        // A line with nothing on it is not a record.
        const bool blank = record.fields.size() == 1 && record.fields.first().isEmpty() && !fieldQuoted;
        if (!blank)
            records << record;
        record = CsvRecord();
        fieldQuoted = false;
    };

    while (i < n) {
        const QChar ch = text.at(i);
        // A quote opens a quoted field only at the very start of a field; anywhere else it is an
        // error below.
        if (field.isEmpty() && !fieldQuoted && ch == QLatin1Char('"')) {
            // A quoted field: runs to the next lone quote; "" stands for one quote.
            const int startLine = line;
            fieldQuoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar q = text.at(i);
                if (q == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // Newlines inside quotes stay in the field but still advance the line count, so
                // later errors name the right line.
                if (q == QLatin1Char('\n'))
                    ++line;
                field += q;
                ++i;
            }
            if (!closed)
                throw sourceError(fileName, startLine, QStringLiteral("a quoted field is not closed"));
            // Only a comma, a line end or the end of the text may follow a closing quote, so "ab"c
            // fails.
            if (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
                throw sourceError(fileName, line, QStringLiteral("unexpected text after a closing quote"));
            continue;
        }
        if (ch == QLatin1Char(',')) {
            endField();
            fieldQuoted = false;
            ++i;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            endRecord();
            // CR LF counts as one line end; a lone CR or a lone LF also ends a line.
            if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++i;
            ++line;
            record.line = line;
        } else if (ch == QLatin1Char('"')) {
            throw sourceError(fileName, line, QStringLiteral("a quote inside an unquoted field (quote the field and double the quote)"));
        } else {
            field += ch;
            ++i;
        }
    }
    // A last line with no line end is still closed as a record; a text that ends in a line end has
    // nothing left pending.
    if (!field.isEmpty() || fieldQuoted || !record.fields.isEmpty())
        endRecord();
    return records;
}

QList<QVariantList> readTable(const Table &table, const QByteArray &csv)
{
    const QList<CsvRecord> records = parseCsv(csv, table.fileName);
    QStringList expected;
    for (const Column &c : table.columns)
        expected << c.name;
    if (records.isEmpty())
        throw sourceError(table.fileName, 1, QStringLiteral("the header line is missing (expected \"%1\")").arg(expected.join(QLatin1Char(','))));
    const CsvRecord &header = records.first();
    // A source of an older catalogue may stop before the optional columns at the end.
    qsizetype required = table.columns.size();
    // Only trailing optional columns may be left out. For storm that is status, so a header of 15
    // or 16 names is accepted.
    while (required > 0 && table.columns.at(required - 1).optional)
        --required;
    const qsizetype given = header.fields.size();
    // The header must be an exact prefix of the expected names, in the same order and case;
    // "id,city,province" fails even though the names are right.
    if (given < required || given > expected.size() || header.fields != expected.mid(0, given))
        throw sourceError(table.fileName, header.line,
                          QStringLiteral("the header must be \"%1\", found \"%2\"")
                              .arg(expected.join(QLatin1Char(',')), header.fields.join(QLatin1Char(','))));

    const bool isStorm = table.tableName == QLatin1String("storm");
    const qsizetype statusColumn = expected.indexOf(QStringLiteral("status"));
    QHash<qint64, int> idLines;
    QList<QVariantList> rows;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const CsvRecord &rec = records.at(r);
        // Each data row must have as many fields as the header, not as the full column list.
        if (rec.fields.size() != given)
            throw sourceError(table.fileName, rec.line,
                              QStringLiteral("expected %1 fields, found %2").arg(given).arg(rec.fields.size()));
        QVariantList values;
        for (qsizetype c = 0; c < given; ++c) {
            const Column &column = table.columns.at(c);
            const QString &field = rec.fields.at(c);
            switch (column.kind) {
            case ColumnKind::Integer: {
                bool ok = false;
                // Whole numbers are trimmed first and read in base 10, so " 42 " passes and "4.0"
                // fails.
                const qint64 v = field.trimmed().toLongLong(&ok, 10);
                if (!ok)
                    throw sourceError(table.fileName, rec.line,
                                      QStringLiteral("column %1 must be a whole number, found \"%2\"").arg(column.name, field));
                values << QVariant(v);
                break;
            }
            case ColumnKind::Real: {
                bool ok = false;
                const double v = field.trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(v))
                    throw sourceError(table.fileName, rec.line,
                                      QStringLiteral("column %1 must be a number, found \"%2\"").arg(column.name, field));
                values << QVariant(v);
                break;
            }
            case ColumnKind::Text:
                // A field that was cleared is a null QString, so it is replaced with "" to store
                // empty text rather than NULL. NullableText, below, does store NULL for an empty
                // field.
                values << QVariant(field.isNull() ? QStringLiteral("") : field);
                break;
            case ColumnKind::NullableText:
                values << (field.isEmpty() ? QVariant() : QVariant(field));
                break;
            }
        }
        // Columns missing from an older header are filled with null, so every row has the full
        // width for the insert.
        for (qsizetype c = given; c < table.columns.size(); ++c)
            values << QVariant();
        if (isStorm) {
            // When the source has no status column, the status checked is empty text.
            const QString status = statusColumn < 0 ? QString() : values.at(statusColumn).toString();
            if (!DataStatus::isCatalogueWord(status))
                throw sourceError(table.fileName, rec.line,
                                  QStringLiteral("status must be verified, secondary or legacy, found \"%1\"").arg(status));
            const qint64 id = values.first().toLongLong();
            // Ids run from 1 to 49999; ids from 50000 up belong to the user formulas file, so no
            // catalogue id may reach that range.
            if (id <= 0 || id >= FirstUserFormulaId)
                throw sourceError(table.fileName, rec.line,
                                  QStringLiteral("id %1 must lie between 1 and %2").arg(id).arg(FirstUserFormulaId - 1));
            // A repeated id is reported together with the line where it first appeared.
            if (idLines.contains(id))
                throw sourceError(table.fileName, rec.line,
                                  QStringLiteral("id %1 is already used on line %2").arg(id).arg(idLines.value(id)));
            idLines.insert(id, rec.line);
        }
        rows << values;
    }
    return rows;
}

QHash<QString, QByteArray> readCsvFolder(const QString &folder)
{
    QHash<QString, QByteArray> files;
    for (const Table &table : tables()) {
        // Every table's file must exist in the folder; the files are keyed by file name, which is
        // how buildCatalogue looks them up.
        const QString path = QDir(folder).filePath(table.fileName);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw StormError(QStringLiteral("%1: cannot read the file (%2)").arg(path, file.errorString()));
        files.insert(table.fileName, file.readAll());
    }
    return files;
}

void buildCatalogue(const QHash<QString, QByteArray> &csvFiles, const QString &outputFile, const QString &password)
{
    // Check every source before anything is written.
    QList<QList<QVariantList>> contents;
    for (const Table &table : tables()) {
        const auto it = csvFiles.constFind(table.fileName);
        // A table whose file is absent from the map is created empty rather than failing.
        contents << (it == csvFiles.cend() ? QList<QVariantList>() : readTable(table, it.value()));
    }

    // Build beside the target and move it into place at the end, so that a failed build
    // never leaves a file that looks finished.
    const QString partial = outputFile + QStringLiteral(".part");
    // A leftover .part file from an earlier failed build is removed first, and the output folder
    // is created if it is needed.
    QFile::remove(partial);
    QDir().mkpath(QFileInfo(outputFile).absolutePath());
    try {
        CatalogueDb db;
        // The build passes only the driver, file, cipher, password, open mode and key setting,
        // without the cache, locking and format settings that the reader adds.
        db.connect({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + partial,
                    QStringLiteral("Encrypt=aes-256"), QStringLiteral("Password=") + password,
                    QStringLiteral("OpenMode=CreateUTF8"), QString::fromLatin1(CatalogueKdfSetting)});
        // All tables, rows and indexes go into one transaction, so an error leaves nothing
        // committed.
        db.open(QStringLiteral("BEGIN"));
        for (qsizetype t = 0; t < tables().size(); ++t) {
            const Table &table = tables().at(t);
            db.open(createTableSql(table));
            const QString insert = insertSql(table);
            for (const QVariantList &row : contents.at(t))
                db.open(insert, row);
        }
        // The city lookups of the formula lists and the direct intensity lookup.
        db.open(QStringLiteral("CREATE INDEX storm_province_city ON storm(province, city)"));
        db.open(QStringLiteral("CREATE INDEX autocity_province_city ON autocity(province, city)"));
        db.open(QStringLiteral("CREATE INDEX substorm_lookup ON substorm(autocityid, repeatyear, stormtime)"));
        db.open(QStringLiteral("COMMIT"));
        db.close();
    } catch (...) {
        // Any failure deletes the partial file and then rethrows the same exception.
        QFile::remove(partial);
        throw;
    }
    // The old target is deleted before the rename because QFile::rename does not overwrite an
    // existing file.
    QFile::remove(outputFile);
    if (!QFile::rename(partial, outputFile)) {
        QFile::remove(partial);
        throw StormError(QStringLiteral("%1: cannot write the catalogue").arg(outputFile));
    }
}

} // namespace CatalogueBuilder
