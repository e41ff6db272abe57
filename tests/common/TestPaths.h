#pragma once
// Where the tests find their data and the programs they run.
#include <QString>

namespace TestPaths {
inline QString sourceDir() { return QStringLiteral(STORM_SOURCE_DIR); }
inline QString testData(const QString &relative = {})
{
    return QStringLiteral(STORM_TEST_DATA_DIR) + (relative.isEmpty() ? QString() : QStringLiteral("/") + relative);
}
inline QString cliPath() { return QStringLiteral(STORM_CLI_PATH); }
} // namespace TestPaths
