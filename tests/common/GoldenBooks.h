#pragma once
// The golden books of tests/data/books: one folder per case with its inputs (inputs.txt,
// lines of key=value), optional user files (userformulas.txt, userpipes.ini), for mode 4
// its data file, and the whole book the case must give (book.txt, measured with the fixed
// estimate). A book here is the text as stormcalc-cli prints it: lines ended by "\n", the
// rule checks after the designed book where they apply; in mode 4 the segment grid
// (columns joined by tabs) and the two totals lines.
#include "calc/PadToWidth.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace GoldenBooks {

QString root();                     // tests/data/books
QStringList cases();                // the folder names, sorted
QString folder(const QString &name);
QMap<QString, QString> inputs(const QString &name); // throws StormError on a line without "="
QString expectedBook(const QString &name);          // book.txt as UTF-8

// The book of the case computed through the logic (the built-in catalogue, the folder's
// user files) with `measure`. Throws StormError when the case cannot be computed.
QString computeBook(const QString &name, const BookText::TextMeasure &measure);

// The stormcalc-cli arguments for the same book (mode 4: `detail` with the data file).
QStringList cliArguments(const QString &name);

// Empty when equal, else the first differing line in a unified-diff style: "@@ line N @@"
// with up to two lines of context, "-expected" and "+actual".
QString firstDifference(const QString &expected, const QString &actual);

} // namespace GoldenBooks
