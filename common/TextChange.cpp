/*
 * Finds the replacement by matching characters from the front for the common beginning, then from
 * the back for the common end within what the beginning left, so the two never overlap.
 */
#include "common/TextChange.h"

#include <algorithm>

namespace TextChange {

Replacement between(const QString &oldText, const QString &newText)
{
    const qsizetype shorter = std::min(oldText.size(), newText.size());
    const QChar *o = oldText.constData();
    const QChar *n = newText.constData();
    qsizetype prefix = 0;
    while (prefix < shorter && o[prefix] == n[prefix])
        ++prefix;
    // A surrogate pair is never split: the change starts at its first half.
    if (prefix > 0 && prefix < shorter && o[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    // For old "aa" and new "aaa": prefix 2, maxSuffix 0, so start 2, length 0, text "a".
    const qsizetype maxSuffix = shorter - prefix;
    while (suffix < maxSuffix && o[oldText.size() - 1 - suffix] == n[newText.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && suffix < maxSuffix && o[oldText.size() - suffix].isLowSurrogate())
        --suffix;
    Replacement r;
    r.start = prefix;
    r.length = oldText.size() - prefix - suffix;
    r.text = newText.mid(prefix, newText.size() - prefix - suffix);
    return r;
}

} // namespace TextChange
