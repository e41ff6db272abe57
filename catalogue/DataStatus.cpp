/*
 * Converts FormulaStatus to and from the catalogue's status words and gives the texts that show a
 * status to the designer. key() is the single source of the words, used both for writing and for
 * reading them back.
 */
#include "catalogue/DataStatus.h"

namespace DataStatus {

QString key(FormulaStatus status)
{
    switch (status) {
    case FormulaStatus::Verified:
        return QStringLiteral("verified");
    case FormulaStatus::Secondary:
        return QStringLiteral("secondary");
    case FormulaStatus::Legacy:
        return QStringLiteral("legacy");
    case FormulaStatus::User:
        break;
    }
    return QStringLiteral("user");
}

FormulaStatus fromCatalogue(const QString &field)
{
    const QString word = field.trimmed();
    // "secondary" and any unknown word both fall through to Secondary; only an empty field or
    // "verified" reads as Verified.
    if (word.isEmpty() || word == key(FormulaStatus::Verified))
        return FormulaStatus::Verified;
    if (word == key(FormulaStatus::Legacy))
        return FormulaStatus::Legacy;
    return FormulaStatus::Secondary;
}

bool isCatalogueWord(const QString &field)
{
    const QString word = field.trimmed();
    return word.isEmpty() || word == key(FormulaStatus::Verified) || word == key(FormulaStatus::Secondary)
           || word == key(FormulaStatus::Legacy);
}

FormulaStatus weaker(FormulaStatus a, FormulaStatus b)
{
    // The loop order is the order of weakness, and the first status either side holds wins:
    // Secondary with User gives Secondary, and only Verified with Verified gives Verified.
    for (FormulaStatus s : {FormulaStatus::Legacy, FormulaStatus::Secondary, FormulaStatus::User}) {
        if (a == s || b == s)
            return s;
    }
    return FormulaStatus::Verified;
}

QString note(FormulaStatus status)
{
    switch (status) {
    case FormulaStatus::Secondary:
        return QStringLiteral("数据未经核对原文");
    case FormulaStatus::Legacy:
        return QStringLiteral("旧公式");
    case FormulaStatus::Verified:
    case FormulaStatus::User:
        break;
    }
    return {};
}

QString description(FormulaStatus status)
{
    switch (status) {
    case FormulaStatus::Verified:
        return QStringLiteral("已核对");
    case FormulaStatus::Secondary:
        return QStringLiteral("单一转引资料，未经核对原文");
    case FormulaStatus::Legacy:
        return QStringLiteral("旧公式，已被新发布的公式取代");
    case FormulaStatus::User:
        break;
    }
    return QStringLiteral("自定义公式");
}

QString bookLine(FormulaStatus status)
{
    // The line is empty exactly when note() is empty, which is for verified and user formulas.
    if (note(status).isEmpty())
        return {};
    return QStringLiteral("数据状态：") + description(status) + QStringLiteral("，设计前请核对当地最新发布文本");
}

} // namespace DataStatus
