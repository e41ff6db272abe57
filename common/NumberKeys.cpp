/*
 * Decides per key event whether a number field drops it: digits, the point, backspace, empty text
 * and Ctrl/Meta shortcuts pass.
 */
#include "common/NumberKeys.h"

namespace NumberKeys {

bool isDropped(int key, const QString &text, Qt::KeyboardModifiers modifiers)
{
    if (text.isEmpty() || key == Qt::Key_Backspace)
        return false;
    // Shortcuts type nothing themselves.
    if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !(modifiers & Qt::AltModifier))
        return false;
    const QChar c = text.at(0);
    if ((c >= u'0' && c <= u'9') || c == u'.')
        return false;
    // Non-printing text passes; any other printable character is dropped.
    return c.isPrint();
}

} // namespace NumberKeys
