#include "shell/NumberKeys.h"

#include <QKeyEvent>

namespace NumberKeys {

bool isDropped(const QKeyEvent *key)
{
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Backspace)
        return false;
    // Shortcuts type nothing themselves.
    const Qt::KeyboardModifiers mods = key->modifiers();
    if ((mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier))
        return false;
    const QChar c = text.at(0);
    if ((c >= u'0' && c <= u'9') || c == u'.')
        return false;
    return c.isPrint();
}

} // namespace NumberKeys
