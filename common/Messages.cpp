#include "common/Messages.h"

#include "common/StormError.h"

namespace Messages {

QString balloonText(const QString &label)
{
    return QStringLiteral("出错：") + label + QStringLiteral("数值有误，请检查！");
}

QString errorText(const QString &text)
{
    return QStringLiteral("出错：") + text;
}

QString errorText(const StormError &error)
{
    return errorText(error.message());
}

} // namespace Messages
