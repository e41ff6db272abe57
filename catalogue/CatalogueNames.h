#pragma once
// Province and city names as people type them: "浙江省" for 浙江, "杭州市" for 杭州,
// "广西壮族自治区" for 广西. A name that the list holds is taken as it is; otherwise the
// list's name that is the same without its administrative suffix, when exactly one is;
// otherwise the names nearest to it are offered.
#include <QString>
#include <QStringList>

namespace CatalogueNames {

// The name without the administrative suffix it ends with (省, 市, 自治区, 特别行政区,
// 自治州, 地区, 县, 盟, and the people's name before 自治区) and without blanks at both ends.
// A name that is nothing but a suffix stays as it is.
QString baseName(const QString &name);

struct Match {
    QString name;            // the list's name; "" when none matches
    QStringList suggestions; // when none matches: the nearest names, nearest first
};

// The list's name for a typed name: the same name, or the one name with the same base name.
// Without a match (or with several names of the same base) `suggestions` holds up to
// `maxSuggestions` names: those of the same base, those that contain the typed base or
// are contained in it, then those nearest by edit distance.
Match match(const QString &typed, const QStringList &names, int maxSuggestions = 8);

// The message for a name that is not in the list: "<what>：<typed>；<suggestion part>", the
// suggestion part being "<listName>有：a、b、…" when the list is short (up to 30 names), else
// "是否要找：a、b、…" with the nearest names.
QString notFoundText(const QString &what, const QString &typed, const QStringList &names, const QString &listName);

} // namespace CatalogueNames
