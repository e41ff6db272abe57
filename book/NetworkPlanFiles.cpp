#include "book/NetworkPlanFiles.h"

#include "common/AtomicFile.h"
#include "common/StormError.h"
#include "book/BookFont.h"
#include "book/PdfText.h"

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

void WriteNetworkPlanPdf(const QString &fileName, const NetworkPlanSheet &sheet)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kDotsPerInch);
        writer.setPageLayout(QPageLayout(QPageSize(sheet.page, QPageSize::Millimeter), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(sheet.title);
        writer.setCreator(QStringLiteral("stormcalc " STORM_VERSION_TEXT));
        QPainter painter(&writer);
        painter.scale(kDotsPerInch / 25.4, kDotsPerInch / 25.4);
        PaintNetworkPlan(painter, sheet, BookFont::mainWindowFont());
    }
    PdfText::fixPdfText(bytes);
    writeBytes(fileName, bytes);
}

void WriteNetworkPlanSvg(const QString &fileName, const NetworkPlanSheet &sheet)
{
    writeBytes(fileName, NetworkPlanSvg(sheet).toUtf8());
}

void WriteNetworkPlanFile(const QString &fileName, const NetworkPlanSheet &sheet)
{
    if (fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        WriteNetworkPlanPdf(fileName, sheet);
    else if (fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        WriteNetworkPlanSvg(fileName, sheet);
    else
        throw StormError(QStringLiteral("管网示意图只能保存为 .pdf 或 .svg 文件：%1").arg(fileName));
}
