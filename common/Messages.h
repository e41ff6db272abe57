#pragma once
// The texts of a rejected value and of a failure, built in one place so that every window,
// tool and the command-line program word them alike.
#include <QString>

class StormError;

namespace Messages {

// The balloon of a rejected field: "出错：" + label + "数值有误，请检查！", where the label is
// the field's caption in brackets, e.g. "[重现期P]".
QString balloonText(const QString &label);

// The message of a failure: "出错：" followed by the text.
QString errorText(const QString &text);
QString errorText(const StormError &error);

// errorText(text), unless the text begins with "出错：" already: then the text as it is.
QString errorTextOnce(const QString &text);

// The text without the "出错：" it begins with (all of them when there are several).
QString withoutErrorPrefix(QString text);

} // namespace Messages
