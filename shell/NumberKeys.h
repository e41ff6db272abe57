#pragma once
// The key filter of the number fields: they take digits, the decimal point and backspace
// from the keyboard. Keys that type nothing (arrows, Delete, Tab) and editing shortcuts
// (Ctrl+V, Ctrl+A...) pass, so pasted text still reaches the check of the calculation.
class QKeyEvent;

namespace NumberKeys {

// True for a key that must not reach the field.
bool isDropped(const QKeyEvent *key);

} // namespace NumberKeys
