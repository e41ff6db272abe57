#include "book/NetworkPlanFiles.h"

#include "book/DrawingFiles.h"
#include "common/StormError.h"

#include <QPainter>

void WriteNetworkPlanPdf(const QString &fileName, const NetworkPlanSheet &sheet)
{
    WriteDrawingPdf(fileName, sheet.page, sheet.title,
                    [&](QPainter &painter, const QFont &font) { PaintNetworkPlan(painter, sheet, font); });
}

void WriteNetworkPlanSvg(const QString &fileName, const NetworkPlanSheet &sheet)
{
    WriteDrawingBytes(fileName, NetworkPlanSvg(sheet).toUtf8());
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
