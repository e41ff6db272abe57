#pragma once
// The profile drawing of a chain (detail/ProfileDrawing.h) as a file: a PDF of one A3
// landscape sheet, or SVG text (UTF-8). Both replace the file only when complete.
#include "detail/ProfileDrawing.h"

#include <QString>

// Throws StormError naming the file when it cannot be written.
void WriteProfilePdf(const QString &fileName, const ProfileGeometry &geometry);
void WriteProfileSvg(const QString &fileName, const ProfileGeometry &geometry);
// PDF for a name ending in ".pdf" (any case), SVG for ".svg"; throws StormError otherwise.
void WriteProfileFile(const QString &fileName, const ProfileGeometry &geometry);
