#pragma once
// A calculation session over a connection of its own, for tests that need one session on a
// given catalogue: a catalogue file is opened where it lies; the built-in resource
// (":/STORM") is written to a temporary file first, which goes away with the object.
#include "calc/StormEngine.h"

#include <QString>
#include <memory>

class TestSession {
public:
    // Throws StormError when the catalogue cannot be opened or listed.
    explicit TestSession(const QString &catalogue, const QString &userFormulaFile = QStringLiteral("/nonexistent/f.txt"),
                         const QString &userPipesFile = QStringLiteral("/nonexistent/p.ini"));
    ~TestSession();
    TestSession(const TestSession &) = delete;
    TestSession &operator=(const TestSession &) = delete;

    StormEngine &engine() { return *m_session; }
    const std::shared_ptr<CatalogueConnection> &connection() const { return m_connection; }
    SessionSource source() const { return m_session->sessionSource(); }
    // StormEngine::loadCityEntry.
    CityLoadResult loadCity(const QString &province, const QString &city, bool showMainOnly, int formulaEntry);

private:
    std::shared_ptr<CatalogueConnection> m_connection;
    std::unique_ptr<StormEngine> m_session;
    QString m_written;
};
