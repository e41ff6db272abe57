#include "tests/common/FixtureCatalogue.h"

#include "catalogue/CatalogueBuilder.h"
#include "common/StormError.h"

#include <QDir>
#include <QFile>

FixtureCatalogue::FixtureCatalogue(const QHash<QString, QString> &csv, const QString &password)
    : m_dir(std::make_unique<QTemporaryDir>())
{
    if (!m_dir->isValid())
        throw StormError(QStringLiteral("cannot create a temporary folder: %1").arg(m_dir->errorString()));
    QHash<QString, QByteArray> files;
    for (auto it = csv.cbegin(); it != csv.cend(); ++it)
        files.insert(it.key(), it.value().toUtf8());
    if (!files.contains(QStringLiteral("options.csv")))
        files.insert(QStringLiteral("options.csv"), defaultOptionsCsv().toUtf8());
    m_path = m_dir->filePath(QStringLiteral("STORM.db"));
    CatalogueBuilder::buildCatalogue(files, m_path, password);
}

std::unique_ptr<FixtureCatalogue> FixtureCatalogue::fromFolder(const QString &folder, const QString &password)
{
    QHash<QString, QString> csv;
    for (const CatalogueBuilder::Table &table : CatalogueBuilder::tables()) {
        QFile file(QDir(folder).filePath(table.fileName));
        if (file.open(QIODevice::ReadOnly))
            csv.insert(table.fileName, QString::fromUtf8(file.readAll()));
    }
    return std::make_unique<FixtureCatalogue>(csv, password);
}

QString FixtureCatalogue::defaultOptionsCsv()
{
    return QStringLiteral("value\n") + Catalogue::CatalogueVersion.toString() + QStringLiteral("\n2024/01/01\n");
}
