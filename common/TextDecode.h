#pragma once
// Text that users bring from other programs (a spreadsheet's CSV, a bureau's data table):
// with a byte-order mark it is read as the mark says; without one it is UTF-8 when its
// bytes are valid UTF-8 (as spreadsheets and most editors now save) and the ANSI code page
// GBK otherwise. Line ends are CR LF, CR or LF.
#include <QByteArray>
#include <QStringList>

namespace TextDecode {

QStringList linesOfUtf8OrAnsi(const QByteArray &bytes);

} // namespace TextDecode
