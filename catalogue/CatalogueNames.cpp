/*
 * Matches a typed province or city name against a list. An exact match comes first, then the one
 * list name that has the same base once baseName cuts one administrative suffix, and otherwise
 * ranked suggestions. notFoundText turns the outcome into the message shown to the user.
 */
#include "catalogue/CatalogueNames.h"

#include <algorithm>

namespace CatalogueNames {

namespace {

// Longest first, so "自治区" goes before "区" would (区 itself is not cut: 广州(从化区)).
const QStringList &suffixes()
{
    static const QStringList list = {QStringLiteral("特别行政区"), QStringLiteral("自治区"), QStringLiteral("自治州"),
                                     QStringLiteral("自治县"),     QStringLiteral("地区"),   QStringLiteral("省"),
                                     QStringLiteral("市"),         QStringLiteral("县"),     QStringLiteral("盟")};
    return list;
}

// The peoples named before 自治区 in the names of the five autonomous regions.
const QStringList &peoples()
{
    static const QStringList list = {QStringLiteral("壮族"), QStringLiteral("回族"), QStringLiteral("维吾尔")};
    return list;
}

// Levenshtein distance over UTF-16 units, kept in two rolling rows. 杭州 against 杭洲 gives 1, and an
// empty side gives the other side's length.
int editDistance(const QString &a, const QString &b)
{
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitute = previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace

QString baseName(const QString &name)
{
    QString base = name.trimmed();
    for (const QString &suffix : suffixes()) {
        // The size test keeps a bare suffix such as "市" as it is, and the break cuts at most one
        // suffix. "广西壮族自治区" loses 自治区 and then 壮族, leaving 广西.
        if (base.size() > suffix.size() && base.endsWith(suffix)) {
            base.chop(suffix.size());
            if (suffix == QStringLiteral("自治区")) {
                for (const QString &people : peoples())
                    if (base.size() > people.size() && base.endsWith(people))
                        base.chop(people.size());
            }
            break;
        }
    }
    return base;
}

Match match(const QString &typed, const QStringList &names, int maxSuggestions)
{
    Match m;
    const QString name = typed.trimmed();
    if (names.contains(name)) {
        m.name = name;
        return m;
    }
    const QString base = baseName(name);
    QStringList same;
    // An empty base, from blank input, matches nothing here.
    for (const QString &n : names)
        if (!base.isEmpty() && baseName(n) == base)
            same << n;
    if (same.size() == 1) {
        m.name = same.first();
        return m;
    }
    // Nearest first: the same base, then containment, then by edit distance of the bases.
    struct Ranked {
        int rank;
        int distance;
        qsizetype index;
    };
    QList<Ranked> ranked;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString other = baseName(names.at(i));
        // Rank 3 means the names have nothing in common except through edit distance.
        int rank = 3;
        if (same.contains(names.at(i)))
            rank = 0;
        else if (!base.isEmpty() && (other.contains(base) || base.contains(other)))
            rank = 1;
        const int distance = editDistance(base, other);
        // Far names (nothing in common but their length) are no suggestion.
        if (rank == 3 && distance >= std::max(base.size(), other.size()))
            continue;
        ranked << Ranked{rank, distance, i};
    }
    // stable_sort keeps the list's own order among names of equal rank and distance.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        return a.rank != b.rank ? a.rank < b.rank : a.distance < b.distance;
    });
    for (const Ranked &r : std::as_const(ranked)) {
        if (m.suggestions.size() >= maxSuggestions)
            break;
        m.suggestions << names.at(r.index);
    }
    return m;
}

QString notFoundText(const QString &what, const QString &typed, const QStringList &names, const QString &listName)
{
    QString text = QStringLiteral("%1：%2").arg(what, typed.trimmed());
    const Match m = match(typed, names);
    if (!m.suggestions.isEmpty())
        text += QStringLiteral("；是否要找：%1").arg(m.suggestions.join(QStringLiteral("、")));
    // A short list is printed in full after any suggestions, so both parts can appear in one
    // message.
    if (names.size() <= 30 && !names.isEmpty())
        text += QStringLiteral("；%1有：%2").arg(listName, names.join(QStringLiteral("、")));
    return text;
}

} // namespace CatalogueNames
