#pragma once
// The key filter of the number fields (NumberKeys) applied to a key-press event.
#include "common/NumberKeys.h"

#include <QKeyEvent>

// True for a key press that must not reach a number field.
inline bool isDroppedKey(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return NumberKeys::isDropped(key->key(), key->text(), key->modifiers());
}
