/*
 * Opens a catalogue connection and a StormEngine session over it. A path starting with ':' is
 * first written out by Catalogue::writeCatalogueFile. A written file is later closed through
 * Catalogue::closeCatalogue instead of a plain close.
 */
#include "tests/common/TestSession.h"

#include "catalogue/Catalogue.h"
#include "common/StormError.h"

TestSession::TestSession(const QString &catalogue, const QString &userFormulaFile, const QString &userPipesFile)
    : m_connection(std::make_shared<CatalogueConnection>())
{
    QString file = catalogue;
    if (catalogue.startsWith(QLatin1Char(':'))) {
        m_written = Catalogue::writeCatalogueFile(catalogue);
        file = m_written;
    }
    const OpenCatalogueResult r = m_connection->open(file);
    if (r.status != OpenCatalogueResult::Status::Ok) {
        // The destructor does not run when the constructor throws, so the written file is closed
        // here before the error leaves.
        if (!m_written.isEmpty())
            Catalogue::closeCatalogue(m_connection->db(), m_written);
        throw StormError(r.message.isEmpty() ? QStringLiteral("数据库版本与程序版本不符") : r.message);
    }
    try {
        m_session = StormEngine::openSession({m_connection, userFormulaFile, userPipesFile}, BookText::fixedEstimate());
    } catch (...) {
        if (!m_written.isEmpty())
            Catalogue::closeCatalogue(m_connection->db(), m_written);
        throw;
    }
}

TestSession::~TestSession()
{
    // The session is dropped first, while the connection it works over is still open.
    m_session.reset();
    if (!m_written.isEmpty())
        Catalogue::closeCatalogue(m_connection->db(), m_written);
    else
        m_connection->close();
}

CityLoadResult TestSession::loadCity(const QString &province, const QString &city, bool showMainOnly, int formulaEntry)
{
    return m_session->loadCityEntry(province, city, showMainOnly, formulaEntry);
}
