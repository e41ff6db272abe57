#pragma once
// A drawing of the program as a file, written atomically (the file is replaced only when
// complete): a PDF of one page the drawing's size, painted in millimetres with the main
// window's font, or the bytes of another form (SVG text).
#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <functional>

class QFont;
class QPainter;

// Paints the page: the painter's unit is 1 mm from the page's top left corner.
using DrawingPainter = std::function<void(QPainter &painter, const QFont &font)>;

// Throws StormError naming the file when it cannot be written.
void WriteDrawingPdf(const QString &fileName, const QSizeF &pageMm, const QString &title, const DrawingPainter &paint);
void WriteDrawingBytes(const QString &fileName, const QByteArray &bytes);
