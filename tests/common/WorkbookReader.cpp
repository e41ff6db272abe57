/*
 * Reads a sheet by running a short openpyxl script under the system's python3, with the workbook
 * path and sheet name as arguments, and parses the JSON it prints. Numbers become doubles; strings
 * and empty cells pass through as they are.
 */
#include "tests/common/WorkbookReader.h"

#include <QJsonDocument>
#include <QProcess>
#include <QtGlobal>

namespace TestWorkbook {

QJsonArray sheetRows(const QString &path, const QString &sheet)
{
    QProcess python;
    // Debian's openpyxl belongs to the system's python, not to one that comes first on PATH.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]\n"
                                 "print(json.dumps([[c if c is None or isinstance(c, str) else float(c) for c in r] "
                                 "for r in ws.iter_rows(values_only=True)]))\n"),
                  path, sheet});
    // A timeout after 60 s, a crash or a non-zero exit, such as an import error or an unknown
    // sheet, gives an empty array with python's error text as the warning.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning("openpyxl could not read the sheet: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace TestWorkbook
