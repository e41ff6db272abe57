#pragma once
// The data status of a formula: the catalogue's `status` column read into FormulaStatus,
// and the texts that show it to the designer (main window note, hover text, book line,
// command line).
#include "catalogue/FormulaObject.h"

#include <QString>

namespace DataStatus {

// The catalogue's word for a status ("verified", "secondary", "legacy"; "user" for the
// user's own formulas, which the catalogue never holds).
QString key(FormulaStatus status);

// A `status` field of the catalogue. Catalogues made before the column existed shipped
// only verified formulas, so a missing column or an empty field reads as verified. A word
// that this program does not know is never taken for verified: it reads as secondary.
FormulaStatus fromCatalogue(const QString &field);

// True for the catalogue words key() gives, and the empty field.
bool isCatalogueWord(const QString &field);

// The status of a formula made from two others (an interpolation): the weaker of the
// two, legacy before secondary before the user's own before verified.
FormulaStatus weaker(FormulaStatus a, FormulaStatus b);

// The short note beside the formula count: "" for verified and user formulas,
// "数据未经核对原文" or "旧公式" otherwise.
QString note(FormulaStatus status);

// The status as a phrase: "已核对", "单一转引资料，未经核对原文", "旧公式，已被新发布的公式取代",
// "自定义公式".
QString description(FormulaStatus status);

// The book line after the source line, without indent and line end: "" for verified and
// user formulas, else "数据状态：" + description + "，设计前请核对当地最新发布文本".
QString bookLine(FormulaStatus status);

} // namespace DataStatus
