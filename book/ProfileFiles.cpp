#include "book/ProfileFiles.h"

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

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    AtomicFile file(fileName);
    if (!file.open())
        throw StormError(QStringLiteral("无法创建文件 \"%1\"。%2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw StormError(QStringLiteral("无法写入文件 \"%1\"。%2").arg(fileName, file.errorString()));
}

} // namespace

void WriteProfilePdf(const QString &fileName, const ProfileGeometry &geometry)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kDotsPerInch);
        writer.setPageLayout(QPageLayout(QPageSize(geometry.page, QPageSize::Millimeter), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("纵断面图"));
        writer.setCreator(QStringLiteral("stormcalc " STORM_VERSION_TEXT));
        QPainter painter(&writer);
        painter.scale(kDotsPerInch / 25.4, kDotsPerInch / 25.4);
        PaintProfile(painter, geometry, BookFont::mainWindowFont());
    }
    PdfText::fixPdfText(bytes);
    writeBytes(fileName, bytes);
}

void WriteProfileSvg(const QString &fileName, const ProfileGeometry &geometry)
{
    writeBytes(fileName, ProfileSvg(geometry).toUtf8());
}

void WriteProfileFile(const QString &fileName, const ProfileGeometry &geometry)
{
    if (fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        WriteProfilePdf(fileName, geometry);
    else if (fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        WriteProfileSvg(fileName, geometry);
    else
        throw StormError(QStringLiteral("纵断面图只能保存为 .pdf 或 .svg 文件：%1").arg(fileName));
}
