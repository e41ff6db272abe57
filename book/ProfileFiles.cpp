#include "book/ProfileFiles.h"

#include "book/DrawingFiles.h"
#include "common/StormError.h"

#include <QPainter>

void WriteProfilePdf(const QString &fileName, const ProfileGeometry &geometry)
{
    WriteDrawingPdf(fileName, geometry.page, QStringLiteral("纵断面图"),
                    [&](QPainter &painter, const QFont &font) { PaintProfile(painter, geometry, font); });
}

void WriteProfileSvg(const QString &fileName, const ProfileGeometry &geometry)
{
    WriteDrawingBytes(fileName, ProfileSvg(geometry).toUtf8());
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
