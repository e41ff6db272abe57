#pragma once
// The plan of a network (管网示意图) as a file: a one-page PDF (the sheet's size, landscape) or
// an SVG document. Both are written atomically.
#include "detail/NetworkLayout.h"

#include <QString>

void WriteNetworkPlanPdf(const QString &fileName, const NetworkPlanSheet &sheet);
void WriteNetworkPlanSvg(const QString &fileName, const NetworkPlanSheet &sheet);
// By the file's extension (.pdf or .svg); throws StormError for any other.
void WriteNetworkPlanFile(const QString &fileName, const NetworkPlanSheet &sheet);
