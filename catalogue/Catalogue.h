#pragma once
// The built-in catalogue at start-up: the temporary copy of the resource ":/STORM", the
// connection settings, and the first steps of OpenCatalogue (connect, check the version,
// read the update date and the formula count). The province list and the user formulas
// file come after these steps and live with the formula lists.
#include "common/StormError.h"

#include <QString>
#include <QStringList>
#include <QStringView>

class CatalogueDb;

namespace Catalogue {

// The first options row of a catalogue must equal this, the program version.
inline constexpr QStringView CatalogueVersion = u"" STORM_VERSION_TEXT;

// The resource that holds the catalogue file.
inline constexpr QStringView ResourcePath = u":/STORM";

// The temporary copy of the catalogue is gone: the program cannot go on.
class CatalogueFileMissing : public StormError {
public:
    CatalogueFileMissing() : StormError(QStringLiteral("程序文件损坏，请重新下载新程序文件！")) {}
};

// The password the catalogue is encrypted with (fixed at build time).
QString cataloguePassword();

// The connection settings, in the order they are applied: driver, file, cipher, password,
// page cache, date format, temporary store, locking, open mode, string format.
QStringList connectionSettings(const QString &catalogueFile);
QStringList connectionSettings(const QString &catalogueFile, const QString &password);

// CatalogueFile: a new unique "tmp*.tmp" file in the temporary folder holding the bytes of
// the catalogue resource. Throws StormError when the file cannot be written, and
// CatalogueFileMissing when the resource is missing or empty.
QString writeCatalogueFile(const QString &resource = ResourcePath.toString());

// Closes the connection when it is open and deletes the temporary copy. Never throws;
// false when the file could not be deleted.
bool closeCatalogue(CatalogueDb &db, const QString &catalogueFile);

enum class OpenResult {
    Opened,       // connected and of this version; the fields below are filled
    WrongVersion, // another catalogue version: the program ends without a message
};

struct CatalogueInfo {
    OpenResult result = OpenResult::WrongVersion;
    QString version;      // the first options row as stored
    QString updateDate;   // CatalogueUpdateDate: the second options row ("" when missing)
    QString formulaCount; // CatalogueFormulaCount: rows of storm, hidden rows included
};

// Steps 1 to 4 of opening the catalogue. Throws CatalogueFileMissing when the file does
// not exist and StormError with the library's message when it cannot be connected or
// read (wrong password, damaged file, missing table). On WrongVersion the connection is
// closed again.
CatalogueInfo openCatalogue(CatalogueDb &db, const QString &catalogueFile);

} // namespace Catalogue
