#pragma once
// Ordering of province and city names: the locale-aware, case-insensitive comparison
// of a Chinese system, which puts Chinese names in pinyin order
// (安徽 < 北京 < 重庆 < 福建 ...).
#include <QString>
#include <QStringList>

// Negative, zero or positive as a sorts before, equal to or after b. Names that
// differ only in letter case compare equal.
int compareNames(const QString &a, const QString &b);

// True when the two names compare equal, that is, when they are the same list entry.
bool namesEqual(const QString &a, const QString &b);

// The names in pinyin order, each once: of names that compare equal the first one
// given is kept. Names are taken as they are (callers trim them first).
QStringList sortedUniqueNames(const QStringList &names);
