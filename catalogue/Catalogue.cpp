/*
 * Prepares the built-in catalogue for use. writeCatalogueFile copies the resource into a temporary
 * file, and openCatalogue connects to that copy with connectionSettings, then checks the version
 * and reads the update date and the formula count. closeCatalogue closes the connection and
 * deletes the copy. The password is unmasked from the build-generated bytes each time the settings
 * are made.
 */
#include "catalogue/Catalogue.h"

#include "catalogue/CatalogueDb.h"
#include "common/Paths.h"

#include <QFile>
#include <QFileInfo>

// Written by the build from the STORM_CATALOGUE_PASSWORD setting; holds the password's
// UTF-8 bytes masked, so the binary carries no readable copy of it.
#include "StormCatalogueKey.h"

namespace Catalogue {

QString cataloguePassword()
{
    QByteArray bytes(int(sizeof(StormCatalogueKey::masked)), Qt::Uninitialized);
    // Each byte is unmasked by XOR with mask(i), and the result is read as UTF-8.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(StormCatalogueKey::masked[i] ^ StormCatalogueKey::mask(i));
    return QString::fromUtf8(bytes);
}

QStringList connectionSettings(const QString &catalogueFile)
{
    return connectionSettings(catalogueFile, cataloguePassword());
}

QStringList connectionSettings(const QString &catalogueFile, const QString &password)
{
    // The cipher, password and key setting here must match those buildCatalogue writes with, or
    // the catalogue cannot be opened.
    return {
        QStringLiteral("DriverID=SQLite"),
        QStringLiteral("Database=") + catalogueFile,
        QStringLiteral("Encrypt=aes-256"),
        QStringLiteral("Password=") + password,
        QStringLiteral("CacheSize=100000"),
        QStringLiteral("DateTimeFormat=DateTime"),
        QStringLiteral("SQLiteAdvanced=temp_store=Memory"),
        QStringLiteral("LockingMod=Exclusive"),
        QStringLiteral("OpenMode=CreateUTF8"),
        QStringLiteral("StringFormat=Unicode"),
        QString::fromLatin1(CatalogueKdfSetting),
    };
}

QString writeCatalogueFile(const QString &resource)
{
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly))
        throw CatalogueFileMissing();
    const QByteArray bytes = source.readAll();
    // An empty resource counts as missing, so an empty catalogue is never written out.
    if (bytes.isEmpty())
        throw CatalogueFileMissing();

    const QString path = Paths::createTempFile();
    QFile target(path);
    // A short write or a failed flush also counts as failure; the half-written temporary file is
    // removed before the error is thrown.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(bytes) != bytes.size() || !target.flush()) {
        const QString reason = target.errorString();
        target.close();
        Paths::removeFile(path);
        throw StormError(QStringLiteral("无法写入临时文件：%1（%2）").arg(path, reason));
    }
    target.close();
    return path;
}

bool closeCatalogue(CatalogueDb &db, const QString &catalogueFile)
{
    db.close();
    // An empty name means no copy was made, which counts as success.
    return catalogueFile.isEmpty() || Paths::removeFile(catalogueFile);
}

CatalogueInfo openCatalogue(CatalogueDb &db, const QString &catalogueFile)
{
    // The "create" open mode would quietly make an empty file, so look first.
    if (catalogueFile.isEmpty() || !QFileInfo(catalogueFile).isFile())
        throw CatalogueFileMissing();

    db.connect(connectionSettings(catalogueFile));

    CatalogueInfo info;
    db.open(QStringLiteral("SELECT * FROM options"));
    info.version = db.text(QStringLiteral("value"));
    // The first options row holds the version. The cursor then moves to the second row for the
    // update date, so the options rows must stay in this order.
    if (info.version != CatalogueVersion) {
        db.close();
        info.result = OpenResult::WrongVersion;
        return info;
    }
    db.next();
    info.updateDate = db.text(QStringLiteral("value"));

    db.open(QStringLiteral("SELECT count(*) FROM storm"));
    // The count is taken as text from the first column of the result.
    info.formulaCount = db.text(0);
    info.result = OpenResult::Opened;
    return info;
}

} // namespace Catalogue
