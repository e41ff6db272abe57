/*
 * Opens and closes the catalogue connection and counts the opens, both per connection and for the
 * whole process. Every open and close raises the generation, so sessions can tell that their
 * caches are stale. open clears the file's formula count and update date before trying, so a
 * failed or wrong-version open leaves them empty.
 */
#include "calc/CatalogueConnection.h"

#include "catalogue/Catalogue.h"
#include "common/Messages.h"
#include "common/StormError.h"

#include <atomic>

namespace {
// Shared by every connection in the process. It is atomic so that concurrent opens are all
// counted.
std::atomic<int> processOpens{0};
}

CatalogueConnection::CatalogueConnection() = default;
CatalogueConnection::~CatalogueConnection() = default;

int CatalogueConnection::processOpenCount()
{
    return processOpens.load();
}

OpenCatalogueResult CatalogueConnection::open(const QString &catalogueFile)
{
    OpenCatalogueResult result;
    ++m_generation;
    m_file = catalogueFile;
    m_formulaCount.clear();
    m_updateDate.clear();
    try {
        m_db.close();
        // Counted before the attempt, so opens that fail are counted too.
        ++m_opens;
        ++processOpens;
        const Catalogue::CatalogueInfo info = Catalogue::openCatalogue(m_db, catalogueFile);
        if (info.result == Catalogue::OpenResult::WrongVersion) {
            result.status = OpenCatalogueResult::Status::WrongVersion;
            return result;
        }
        m_updateDate = info.updateDate;
        m_formulaCount = info.formulaCount;
    } catch (const Catalogue::CatalogueFileMissing &e) {
        result.status = OpenCatalogueResult::Status::MissingFile;
        result.message = e.message();
    } catch (const StormError &e) {
        // A connection error closes the database again. A missing file only reports its message.
        m_db.close();
        result.status = OpenCatalogueResult::Status::ConnectFailed;
        result.message = Messages::errorTextOnce(e.message());
    }
    return result;
}

void CatalogueConnection::close()
{
    ++m_generation;
    m_db.close();
}

bool CatalogueConnection::isOpen() const
{
    return m_db.isOpen();
}
