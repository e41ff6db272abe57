// catgen: builds the encrypted catalogue file from the CSV sources at build time.
//
//   catgen --csv-dir DIR --password-file FILE --output FILE [--expect-version TEXT]
//
// The password is read from a file so that it never shows in a command line or a build
// log. Every problem in the sources stops the build with "<csv path>:<line>: <problem>".
#include "catalogue/CatalogueBuilder.h"
#include "common/StormError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "catgen: error: %s\n", message.toUtf8().constData());
    return 1;
}

// Source messages name the bare file ("storm.csv:3: ..."); give the full path instead so
// the line can be opened straight from the build output.
QString withFolder(const QString &message, const QString &folder)
{
    for (const CatalogueBuilder::Table &table : CatalogueBuilder::tables()) {
        if (message.startsWith(table.fileName + QLatin1Char(':')))
            return QDir(folder).filePath(message);
    }
    return message;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QHash<QString, QString> options;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &name = args.at(i);
        if (!name.startsWith(QLatin1String("--")) || i + 1 >= args.size())
            return fail(QStringLiteral("usage: catgen --csv-dir DIR --password-file FILE --output FILE [--expect-version TEXT]"));
        options.insert(name, args.at(++i));
    }
    const QString csvDir = options.value(QStringLiteral("--csv-dir"));
    const QString passwordFile = options.value(QStringLiteral("--password-file"));
    const QString output = options.value(QStringLiteral("--output"));
    if (csvDir.isEmpty() || passwordFile.isEmpty() || output.isEmpty())
        return fail(QStringLiteral("--csv-dir, --password-file and --output are required"));

    QFile keyFile(passwordFile);
    if (!keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: cannot read the password file").arg(passwordFile));
    const QString password = QString::fromUtf8(keyFile.readAll());
    if (password.isEmpty())
        return fail(QStringLiteral("%1: the password is empty").arg(passwordFile));

    try {
        const QHash<QString, QByteArray> sources = CatalogueBuilder::readCsvFolder(csvDir);

        // A catalogue of another version would make the program end silently at start.
        const QString expected = options.value(QStringLiteral("--expect-version"));
        if (!expected.isEmpty()) {
            const CatalogueBuilder::Table &optionsTable = CatalogueBuilder::tables().first();
            const QList<QVariantList> rows = CatalogueBuilder::readTable(optionsTable, sources.value(optionsTable.fileName));
            const QString version = rows.isEmpty() ? QString() : rows.first().first().toString();
            if (version != expected)
                return fail(QStringLiteral("%1:2: the first row must be the catalogue version \"%2\", found \"%3\"")
                                .arg(QDir(csvDir).filePath(optionsTable.fileName), expected, version));
            if (rows.size() < 2)
                return fail(QStringLiteral("%1: the second row (the update date) is missing")
                                .arg(QDir(csvDir).filePath(optionsTable.fileName)));
        }

        CatalogueBuilder::buildCatalogue(sources, output, password);
    } catch (const StormError &e) {
        return fail(withFolder(e.message(), csvDir));
    }
    return 0;
}
