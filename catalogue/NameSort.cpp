#include "catalogue/NameSort.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace {

// Every province and city load sorts with this, so the collator is set up once.
// Qt is built with ICU here, whose Chinese collation is pinyin order.
const QCollator &nameCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        // The first comparison finishes the collator's set-up; doing it here keeps
        // later comparisons free of any lazy initialisation.
        c.compare(QStringLiteral("a"), QStringLiteral("b"));
        return c;
    }();
    return collator;
}

} // namespace

int compareNames(const QString &a, const QString &b)
{
    // The names are one entry only when they are the same text but for letter case; the
    // collator, set to ignore case, also ignores width ("（" and "(" collate equal), so two
    // names it cannot tell apart are put in a fixed order by their characters instead.
    const int exact = a.compare(b, Qt::CaseInsensitive);
    if (exact == 0)
        return 0;
    const int collated = nameCollator().compare(a, b);
    if (collated != 0)
        return collated;
    return exact < 0 ? -1 : 1;
}

bool namesEqual(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QStringList sortedUniqueNames(const QStringList &names)
{
    QStringList sorted = names;
    // Stable, so that of equal names the first one given survives the de-duplication.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return compareNames(a, b) < 0; });
    const auto end = std::unique(sorted.begin(), sorted.end(), namesEqual);
    sorted.erase(end, sorted.end());
    return sorted;
}
