#pragma once
// The smallest single replacement that turns one text into another: the common beginning
// and the common end are kept. A text view shows a new text this way, so only the lines
// that changed are laid out and drawn again.
#include <QString>

namespace TextChange {

struct Replacement {
    qsizetype start = 0;  // first character that differs
    qsizetype length = 0; // characters of the old text replaced from `start`
    QString text;         // what replaces them
    bool none() const { return length == 0 && text.isEmpty(); }
};

Replacement between(const QString &oldText, const QString &newText);

} // namespace TextChange
