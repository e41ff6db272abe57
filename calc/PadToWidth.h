#pragma once
// Column alignment of the calculation book: texts padded with blanks to a pixel width
// measured in the main window's font. The window and the command-line program measure
// with the same font, so their books are the same text.
#include <QFont>
#include <QString>
#include <functional>

namespace BookText {

// The main window's font: 微软雅黑 at 12 pixels (9 points at 96 dpi) where present,
// else the system's CJK sans-serif. Needs a QGuiApplication.
QFont mainWindowFont();

// Width of a text in pixels in mainWindowFont(). Without a QGuiApplication (plain logic
// tests) a fixed estimate stands in: 6 pixels for an ASCII character, 12 otherwise.
int textWidth(const QString &text);

// PadToWidth: appends `fill` until the text's width reaches at least `pixels`.
QString PadToWidth(const QString &text, int pixels, QChar fill = QLatin1Char(' '),
                   const std::function<int(const QString &)> &measure = textWidth);

} // namespace BookText
