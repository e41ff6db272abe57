/*
 * Composes failure texts around a single prefix, so callers can add it, add it at most once, or
 * strip every copy of it.
 */
#include "common/Messages.h"

#include "common/StormError.h"

namespace Messages {

namespace {

QString errorPrefix()
{
    return QStringLiteral("出错：");
}

} // namespace

QString balloonText(const QString &label)
{
    return errorPrefix() + label + QStringLiteral("数值有误，请检查！");
}

QString errorText(const QString &text)
{
    return errorPrefix() + text;
}

QString errorTextOnce(const QString &text)
{
    return text.startsWith(errorPrefix()) ? text : errorText(text);
}

QString withoutErrorPrefix(QString text)
{
    const QString prefix = errorPrefix();
    // The loop also strips a prefix added twice by nested errorText calls.
    while (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

QString errorText(const StormError &error)
{
    return errorText(error.message());
}

} // namespace Messages
