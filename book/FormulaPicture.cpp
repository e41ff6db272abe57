/*
 * Draws the typeset formula as a bitmap and saves it. measure takes the widths and heights of the
 * captions in the picture fonts. layoutPicture turns those measures into a canvas size, text
 * corners and a fraction bar, and drawPicture paints them on a white RGB888 image.
 * DrawFormulaPicture picks the format from the file name's extension, and savePicture writes the
 * image through an AtomicFile. The remaining functions build the save dialog's filters and its
 * proposed file name.
 */
#include "book/FormulaPicture.h"

#include "common/AtomicFile.h"

#include "book/BookFont.h"
#include "common/StormError.h"

#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>

namespace FormulaPicture {

namespace {

// The members are references, so a TextAt must not outlive the texts and fonts it names;
// drawPicture builds each one inside the call.
struct TextAt {
    const QString &text;
    const QFont &font;
    QPoint at;
};

// Draws a text with its top-left corner at a point, on an opaque white box as wide as the
// text's advance and as high as the font, the way a canvas with a white brush writes.
void drawText(QPainter &painter, const TextAt &t)
{
    const QFontMetrics fm(t.font);
    painter.setFont(t.font);
    // The white box is filled before the text is drawn; the baseline sits one ascent below the
    // given top.
    painter.fillRect(QRect(t.at.x(), t.at.y(), fm.horizontalAdvance(t.text), fm.height()), Qt::white);
    painter.drawText(QPoint(t.at.x(), t.at.y() + fm.ascent()), t.text);
}

const char *writerFormat(Format format)
{
    switch (format) {
    case Format::Bmp: return "bmp";
    case Format::Jpg: return "jpg";
    case Format::Png: return "png";
    }
    // Reached only for a value outside the enum, which then falls back to BMP.
    return "bmp";
}

} // namespace

QFont pictureFont(int pixelSize)
{
    QFont font = BookFont::mainWindowFont();
    font.setPixelSize(pixelSize);
    return font;
}

QString leftText(const FormulaText::Captions &captions)
{
    return captions.quantity + QLatin1Char(' ');
}

QString rightText(const FormulaText::Captions &captions)
{
    return QLatin1Char(' ') + captions.unit;
}

Layout layoutPicture(const Measures &m)
{
    Layout l;
    const int wBottom = m.w1 + m.w2;
    // With wTop 100, w1 80 and w2 30, wBottom is 110 and W is 110; with wTop 120, W would be 120.
    l.W = m.wTop <= wBottom ? wBottom : m.wTop;
    // Two text heights plus 8. With heights of 36, H is 80; the width adds the side texts, W and 4
    // pixels of margin on each side.
    const int H = m.hTop + m.hBottom1 + 8;
    l.size = QSize(m.wL + l.W + m.wR + 8, H);
    l.left = QPoint(4, (H - m.hL) / 2);
    // Centred in W and in the upper half: with H = 80 and hTop = 36, y = (40 - 36) / 2 = 2.
    l.top = QPoint(m.wL + 4 + (l.W - m.wTop) / 2, (H / 2 - m.hTop) / 2);
    // With H = 80 and hBottom1 = 36, y = (40 + 36) / 2 + 2 = 40, the bar's row.
    l.bottom1 = QPoint(m.wL + 4 + (l.W - wBottom) / 2, (H / 2 + m.hBottom1) / 2 + 2);
    // The exponent starts where the denominator ends, on the same top line.
    l.bottom2 = QPoint(l.bottom1.x() + m.w1, l.bottom1.y());
    l.right = QPoint(m.wL + l.W + 4, (H - m.hR) / 2);
    l.barX1 = m.wL + 4;
    l.barX2 = m.wL + l.W + 4;
    // With H = 80 the bar fills rows 39 and 40.
    l.barY = H / 2;
    return l;
}

Measures measure(const FormulaText::Captions &captions)
{
    const QFontMetrics large(pictureFont(kLargePixels));
    const QFontMetrics small(pictureFont(kSmallPixels));
    Measures m;
    m.wTop = large.horizontalAdvance(captions.numerator);
    m.w1 = large.horizontalAdvance(captions.denominator);
    m.w2 = small.horizontalAdvance(captions.exponent);
    m.wL = large.horizontalAdvance(leftText(captions));
    m.wR = large.horizontalAdvance(rightText(captions));
    // A canvas gives every text of one font the same height: the font's ascent + descent.
    m.hTop = m.hBottom1 = m.hL = m.hR = large.height();
    return m;
}

QImage drawPicture(const FormulaText::Captions &captions)
{
    const Layout l = layoutPicture(measure(captions));
    QImage image(l.size, QImage::Format_RGB888);
    image.fill(Qt::white);

    const QFont large = pictureFont(kLargePixels);
    const QFont small = pictureFont(kSmallPixels);
    const QString left = leftText(captions);
    const QString right = rightText(captions);

    QPainter painter(&image);
    painter.setPen(Qt::black);
    drawText(painter, {left, large, l.left});
    drawText(painter, {captions.numerator, large, l.top});
    drawText(painter, {captions.denominator, large, l.bottom1});
    drawText(painter, {captions.exponent, small, l.bottom2});
    drawText(painter, {right, large, l.right});
    // A 2-pixel pen on a horizontal line covers the row above the line and the line's own
    // row; the end point is not drawn.
    if (l.barX2 > l.barX1)
        painter.fillRect(QRect(l.barX1, l.barY - 1, l.barX2 - l.barX1, 2), Qt::black);
    // The painter is ended before the image is returned, so all drawing is done on it.
    painter.end();
    return image;
}

bool formatOfFileName(const QString &fileName, Format *format)
{
    const QString name = fileName.mid(qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot).toUpper();
    if (ext == QLatin1String(".BMP"))
        *format = Format::Bmp;
    else if (ext == QLatin1String(".JPG"))
        *format = Format::Jpg;
    else if (ext == QLatin1String(".PNG"))
        *format = Format::Png;
    else
        return false;
    return true;
}

void savePicture(const QImage &image, const QString &fileName, Format format)
{
    AtomicFile file(fileName);
    if (!file.open())
        throw StormError(QStringLiteral("无法创建文件 \"%1\"。%2").arg(fileName, file.errorString()));
    // The encoder writes into the AtomicFile's device, not the target path.
    QImageWriter writer(file.device(), writerFormat(format));
    if (!writer.write(image)) {
        // The partial file is dropped, so a failed encode does not replace the target.
        file.cancel();
        throw StormError(QStringLiteral("无法写入文件 \"%1\"。%2").arg(fileName, writer.errorString()));
    }
    if (!file.commit())
        throw StormError(QStringLiteral("无法写入文件 \"%1\"。%2").arg(fileName, file.errorString()));
}

bool DrawFormulaPicture(const QString &fileName, const FormulaText::Captions &captions)
{
    Format format;
    if (!formatOfFileName(fileName, &format))
        throw StormError(QStringLiteral("不支持的图片格式：%1").arg(fileName));
    savePicture(drawPicture(captions), fileName, format);
    // It returns true whenever it returns; every failure is thrown instead.
    return true;
}

QStringList saveDialogFilters()
{
    return {QStringLiteral("位图文件 (*.bmp)"), QStringLiteral("JPG文件 (*.jpg)"), QStringLiteral("PNG文件 (*.png)")};
}

QString saveDialogFilter()
{
    return saveDialogFilters().join(QStringLiteral(";;"));
}

QString filterForTag(int tag)
{
    const QStringList filters = saveDialogFilters();
    // A tag outside 1..3, such as 0 or 4, gives the BMP filter.
    return filters.at(tag >= 1 && tag <= filters.size() ? tag - 1 : 0);
}

QString extensionOfFilter(const QString &filter)
{
    // "PNG文件 (*.png)": the mask is the text inside the last brackets; a bare mask also works.
    QString mask = filter.trimmed();
    const qsizetype open = mask.lastIndexOf(QLatin1Char('('));
    // "PNG文件 (*.png)" yields "*.png" between the brackets; section keeps the first blank-separated
    // mask, and removing '*' leaves ".png".
    if (open >= 0 && mask.endsWith(QLatin1Char(')')))
        mask = mask.mid(open + 1, mask.size() - open - 2).trimmed();
    mask = mask.section(QLatin1Char(' '), 0, 0);
    if (mask.startsWith(QLatin1Char('*')))
        mask.remove(0, 1);
    return mask;
}

QString changeFileExt(const QString &fileName, const QString &extension)
{
    const qsizetype nameStart =
        qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // With "a.b/pic", nameStart is 4 and the dot is at 1, so ".png" is appended: "a.b/pic.png".
    if (dot >= nameStart)
        return fileName.left(dot) + extension;
    return fileName + extension;
}

QString proposedFileName(const QString &province, const QString &city, const QString &formulaName, int tag)
{
    // The three parts are inserted unchanged; tag 3 ends the name in ".png".
    return QStringLiteral("暴雨强度公式(%1-%2-%3)").arg(province, city, formulaName) +
           extensionOfFilter(filterForTag(tag));
}

} // namespace FormulaPicture
