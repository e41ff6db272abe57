/*
 * Writes a drawing to a file. WriteDrawingPdf paints one margin-free page into a PDF held in
 * memory, passes the bytes through PdfText::fixPdfText, then hands them to WriteDrawingBytes.
 * WriteDrawingBytes writes them through an AtomicFile and commits only after the full write.
 */
#include "book/DrawingFiles.h"

#include "book/BookFont.h"
#include "book/PdfText.h"
#include "common/AtomicFile.h"
#include "common/StormError.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr int kDotsPerInch = 300;

} // namespace

void WriteDrawingPdf(const QString &fileName, const QSizeF &pageMm, const QString &title, const DrawingPainter &paint)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kDotsPerInch);
        writer.setPageLayout(QPageLayout(QPageSize(pageMm, QPageSize::Millimeter), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("stormcalc " STORM_VERSION_TEXT));
        QPainter painter(&writer);
        // 300 dots per inch is 300 / 25.4 (about 11.81) dots per millimetre, so one painter unit
        // becomes one millimetre, as DrawingPainter expects.
        painter.scale(kDotsPerInch / 25.4, kDotsPerInch / 25.4);
        paint(painter, BookFont::mainWindowFont());
    }
    // The painter and writer go out of scope in the block above, which finishes the PDF in the
    // buffer before fixPdfText reads it.
    PdfText::fixPdfText(bytes);
    WriteDrawingBytes(fileName, bytes);
}

void WriteDrawingBytes(const QString &fileName, const QByteArray &bytes)
{
    AtomicFile file(fileName);
    if (!file.open())
        throw StormError(QStringLiteral("无法创建文件 \"%1\"。%2").arg(fileName, file.errorString()));
    // A short write and a failed commit both throw with the file's error text.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw StormError(QStringLiteral("无法写入文件 \"%1\"。%2").arg(fileName, file.errorString()));
}
