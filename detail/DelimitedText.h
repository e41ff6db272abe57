#pragma once
// Field lists in one line of text, read the way the data file's writers produced them: a
// field that begins with a double quote runs to the closing quote, a doubled quote inside
// standing for one; there is no other escaping.
#include <QString>
#include <QStringList>

namespace DelimitedText {

// Splits at every `delimiter`. The empty text has no field; a delimiter at the very end
// gives a last empty field. A quoted field without its closing quote runs to the end;
// text after a closing quote, up to the next delimiter, is a field of its own.
// With `trimBlanks`, blanks and control characters before a field and after it are dropped
// (the comma lists of old files have blanks beside their commas); without it every
// character belongs to a field.
QStringList split(const QString &text, QChar delimiter, bool trimBlanks);

// The text as a quoted field: in double quotes, each double quote doubled.
QString quote(const QString &text);

} // namespace DelimitedText
