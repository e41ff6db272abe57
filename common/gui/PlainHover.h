#pragma once
// A hover text (tool tip) that shows exactly the characters given. Qt takes a tip whose
// first line looks like markup ("<b>x</b>", "<a href=...>") for rich text; such a text is
// escaped and kept as written (blanks and line breaks included), any other text is returned
// as it is. Every tip that shows texts from a file, the catalogue or a server goes through here.
#include <QString>

namespace UserText {

QString PlainHover(const QString &text);

} // namespace UserText
