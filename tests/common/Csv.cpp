#include "Csv.h"

#include <QFile>

namespace Csv {

QList<QStringList> parse(const QString &text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quotedField = false;
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const qsizetype n = text.size();

    auto endRecord = [&] {
        record << field;
        // A line with nothing on it is no record.
        if (!(record.size() == 1 && record.first().isEmpty() && !quotedField))
            records << record;
        record.clear();
        field.clear();
        quotedField = false;
    };

    while (i < n) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"') && field.isEmpty() && !quotedField) {
            quotedField = true;
            for (++i; i < n; ++i) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i);
            }
            continue;
        }
        if (ch == QLatin1Char(',')) {
            record << field;
            field.clear();
            quotedField = false;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
        } else {
            field += ch;
        }
        ++i;
    }
    if (!field.isEmpty() || quotedField || !record.isEmpty())
        endRecord();
    return records;
}

QList<Row> readFile(const QString &path, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return QList<Row>();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(path));
    const QList<QStringList> records = parse(QString::fromUtf8(file.readAll()));
    if (records.isEmpty())
        return fail(QStringLiteral("%1 has no header line").arg(path));

    // Line numbers count physical lines; quoted line breaks do not occur in our data files,
    // so the record index plus one is the line (blank lines are not used either).
    const QStringList &header = records.first();
    QList<Row> rows;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList &fields = records.at(r);
        if (fields.size() != header.size())
            return fail(QStringLiteral("%1: record %2 has %3 fields, the header %4")
                            .arg(path)
                            .arg(r + 1)
                            .arg(fields.size())
                            .arg(header.size()));
        Row row;
        row.line = int(r) + 1;
        for (qsizetype c = 0; c < header.size(); ++c)
            row.fields.insert(header.at(c), fields.at(c));
        rows << row;
    }
    if (error)
        error->clear();
    return rows;
}

} // namespace Csv
