#pragma once
// Text in PDF files written by Qt that a PDF reader can read back.
//
// Qt's PDF writer maps every glyph back to a character through a reverse lookup of the
// font's character map. Two things go wrong with CJK fonts such as Noto Sans CJK:
// - a digit that the shaper replaced by a contextual form (after Latin letters: "dn315",
//   "n=0.013", "(t+7)") has no character at all and is lost to extraction and search, so
//   the drawing functions here shape digit runs on their own;
// - a glyph the font shares between a radical and the ideograph gets the radical (the
//   lookup goes in code-point order), so "雨" would read back as "⾬"; fixPdfText()
//   corrects the written maps.
#include <QByteArray>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace PdfText {

// The text cut where digits (and the decimal point) begin and end.
QStringList shapingRuns(const QString &text);
// The width of the text drawn run by run.
double runsWidth(const QString &text, const QFont &font);
// A text with its baseline starting at a point.
void drawTextAt(QPainter &p, QPointF baseline, const QString &text, const QFont &font);
// One line in a box: left, centred or right, vertically centred.
void drawTextIn(QPainter &p, const QRectF &box, Qt::Alignment align, const QString &text, const QFont &font);

// The ideograph a CJK radical or stroke stands for when fonts draw both with one glyph
// (0 for any other character).
char16_t ideographOf(char16_t c);

// Rewrites, in the ToUnicode maps of a PDF written by Qt, every target that is such a
// radical or stroke by its ideograph. The maps are plain text; a four-digit code is
// replaced by a four-digit code, so no offset in the file moves.
void fixPdfText(QByteArray &pdf);

} // namespace PdfText
