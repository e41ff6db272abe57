#pragma once
// The key filter of the number fields: they take digits, the decimal point and backspace
// from the keyboard. Keys that type nothing (arrows, Delete, Tab) and editing shortcuts
// (Ctrl+V, Ctrl+A...) pass, so pasted text still reaches the check of the calculation.
#include <QString>
#include <Qt>

namespace NumberKeys {

// True for a key that must not reach the field: `key` is the Qt::Key, `text` what the key
// types and `modifiers` the modifiers held (a key event's key(), text() and modifiers()).
bool isDropped(int key, const QString &text, Qt::KeyboardModifiers modifiers);

} // namespace NumberKeys
