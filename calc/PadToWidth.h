#pragma once
// Column alignment of the calculation book: texts padded with blanks to a pixel width.
// The measure of a text's width is always given by the caller: the main window and the
// command-line program measure in the window's font (book/BookFont.h), so their books are
// the same text; the logic's own tests measure with the fixed estimate below.
#include <QString>
#include <functional>

namespace BookText {

// The width of a text in pixels.
using TextMeasure = std::function<int(const QString &)>;

// The fixed estimate of a text's width: 6 pixels for an ASCII character, 12 for any other
// (one UTF-16 unit each). Needs no font and gives the same widths everywhere.
int fixedEstimateWidth(const QString &text);
TextMeasure fixedEstimate();

// PadToWidth: appends `fill` until the text's width in `measure` reaches at least `pixels`.
QString PadToWidth(const QString &text, int pixels, QChar fill, const TextMeasure &measure);

} // namespace BookText
