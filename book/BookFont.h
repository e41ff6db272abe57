#pragma once
// The main window's font and the measure of book texts in it: the measure the main window
// and the command-line program give their engines, so both lay out the same book.
#include "calc/PadToWidth.h"

#include <QFont>
#include <QString>

namespace BookFont {

// The main window's font: 微软雅黑 at 12 pixels (9 points at 96 dpi) where present,
// else the system's CJK sans-serif. Needs a QGuiApplication.
QFont mainWindowFont();

// Width of a text in pixels in mainWindowFont(): the sum of its characters' advances.
// Needs a QGuiApplication.
int textWidth(const QString &text);

// textWidth as a book measure (StormEngine, PadToWidth).
BookText::TextMeasure measure();

} // namespace BookFont
