#pragma once
// Reads one sheet of a workbook with an independent reader, openpyxl of Debian's
// python3-openpyxl: every row of the sheet as a JSON array of its cells' values (null for an
// empty cell, a string, or a number as a double). Empty (with a warning) when it cannot.
#include <QJsonArray>
#include <QString>

namespace TestWorkbook {

QJsonArray sheetRows(const QString &path, const QString &sheet);

} // namespace TestWorkbook
