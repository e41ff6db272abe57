#pragma once
// The typeset formula as a picture file (BMP, JPG or PNG) for design reports. The picture
// is drawn anew from the five captions of the formula panel in a fixed font and size, so
// it looks the same whatever the size and dpi of the main window.
//
// Sizes: the canvas is a 96-dpi bitmap; font size 20 (points) is 27 pixels and size 16 is
// 21 pixels (points × 96 / 72, rounded), in the main window's font family (微软雅黑 where
// present). Every width and height is measured in the font of the moment; heights are the
// font's ascent + descent.
#include "catalogue/FormulaText.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace FormulaPicture {

enum class Format { Bmp = 1, Jpg = 2, Png = 3 };

// Pixel sizes of the two font sizes of the picture.
constexpr int kLargePixels = 27; // size 20
constexpr int kSmallPixels = 21; // size 16

// The picture's font at a pixel size: the main window's family. Needs a QGuiApplication.
QFont pictureFont(int pixelSize);

// The side texts as drawn: the quantity followed by a blank, a blank followed by the unit.
QString leftText(const FormulaText::Captions &captions);
QString rightText(const FormulaText::Captions &captions);

// What the layout needs to know of the texts, measured in their fonts.
struct Measures {
    int wTop = 0;     // numerator, size 20
    int w1 = 0;       // denominator base, size 20
    int w2 = 0;       // exponent, size 16
    int wL = 0;       // left text, size 20
    int wR = 0;       // right text, size 20
    int hTop = 0;     // heights at size 20
    int hBottom1 = 0;
    int hL = 0;
    int hR = 0;
};

// Where everything goes. Text positions are the top-left corners of the texts.
struct Layout {
    QSize size;        // the bitmap
    int W = 0;         // width of the fraction: the wider of numerator and denominator+exponent
    QPoint left;
    QPoint top;
    QPoint bottom1;
    QPoint bottom2;
    QPoint right;
    // The fraction bar: a 2-pixel black line from (barX1, barY) to (barX2, barY). It fills
    // the rows barY - 1 and barY and the columns barX1 .. barX2 - 1.
    int barX1 = 0;
    int barX2 = 0;
    int barY = 0;
};

// The arithmetic of the picture on measured texts (integer division toward zero).
Layout layoutPicture(const Measures &m);

// The measures of the captions in the picture fonts. Needs a QGuiApplication.
Measures measure(const FormulaText::Captions &captions);

// The picture: 24 bits per pixel, white, the texts on opaque white boxes, the bar drawn last.
QImage drawPicture(const FormulaText::Captions &captions);

// The format named by a file name's extension (case ignored); false when it names none.
bool formatOfFileName(const QString &fileName, Format *format);

// Writes the picture in a format, replacing the file atomically. JPEG uses the encoder's
// default settings. Throws StormError with the system's message when the file cannot be
// written.
void savePicture(const QImage &image, const QString &fileName, Format format);

// DrawFormulaPicture: draws the picture and saves it in the format of the file name's
// extension; returns true when it has finished. Throws StormError when the extension is
// none of .bmp, .jpg, .png or the file cannot be written.
bool DrawFormulaPicture(const QString &fileName, const FormulaText::Captions &captions);

// --- the save dialog -------------------------------------------------------------------

// The dialog's file types in their order (tag 1, 2, 3), in Qt's filter form.
QStringList saveDialogFilters();
// All of them joined with ";;".
QString saveDialogFilter();
// The file type of a tag (1 BMP, 2 JPG, 3 PNG; anything else counts as 1).
QString filterForTag(int tag);
// The extension of a file type: its mask without the leading "*" (".png").
QString extensionOfFilter(const QString &filter);
// The file name with its extension replaced (or the extension appended when it has none);
// only the name part after the last folder separator is looked at.
QString changeFileExt(const QString &fileName, const QString &extension);
// "暴雨强度公式(province-city-formula)" followed by the extension of the tag.
QString proposedFileName(const QString &province, const QString &city, const QString &formulaName, int tag);

} // namespace FormulaPicture
