/*
 * Builds the ordered file names for a province and a city, then looks them up in one res folder or
 * in several in turn, matching exactly or else ignoring letter case. candidateFiles supplies the
 * order, the one-folder findAreaPicture lists the folder once and checks each name against that
 * listing, and the several-folder form calls it folder by folder. The two size functions scale
 * 96-dpi pixel sizes to the given dpi with integer division.
 */
#include "book/AreaPictures.h"

#include "common/Paths.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace AreaPictures {

const QStringList &extensions()
{
    // A function-local static is built on the first call only, so the returned reference stays
    // valid for the rest of the process.
    static const QStringList list = {QStringLiteral(".jpg"), QStringLiteral(".png"), QStringLiteral(".gif"),
                                     QStringLiteral(".bmp")};
    return list;
}

const QStringList &specialCityNames()
{
    static const QStringList list = {QStringLiteral("广州"), QStringLiteral("雄安新区"), QStringLiteral("厦门"),
                                     QStringLiteral("深圳"), QStringLiteral("中山")};
    return list;
}

QString resDir(const QString &programDir)
{
    return Paths::withTrailingSeparator(programDir) + QStringLiteral("res/");
}

QStringList candidateFiles(const QString &province, const QString &city)
{
    QStringList names;
    const QString dash = QStringLiteral("-");
    // Example: province 广东 and city 深圳市 give 广东.jpg, 广东-深圳.jpg, 广东-深圳市.jpg, then the same three
    // names with .png, .gif and .bmp: twelve names in all.
    for (const QString &ext : extensions()) {
        names << province + ext;
        for (const QString &special : specialCityNames()) {
            if (city.contains(special))
                names << province + dash + special + ext;
        }
        names << province + dash + city + ext;
    }
    return names;
}

QString findAreaPicture(const QString &resDir, const QString &province, const QString &city)
{
    // One listing of the folder answers every try.
    const QDir dir(resDir);
    // Hidden and system files are listed too, so they can match; an empty listing, which includes
    // a folder that cannot be read, returns at once.
    const QStringList present = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (present.isEmpty())
        return {};
    const QSet<QString> exact(present.cbegin(), present.cend());
    QHash<QString, QString> folded;
    // Keyed by the lower-cased name; when two files differ only in case, the one listed later
    // replaces the earlier one.
    for (const QString &name : present)
        folded.insert(name.toLower(), name);

    for (const QString &name : candidateFiles(province, city)) {
        if (exact.contains(name))
            return dir.filePath(name);
        const auto it = folded.constFind(name.toLower());
        if (it != folded.cend())
            return dir.filePath(it.value());
    }
    return {};
}

QString findAreaPicture(const QStringList &resDirs, const QString &province, const QString &city)
{
    for (const QString &dir : resDirs) {
        const QString found = findAreaPicture(dir, province, city);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QSize defaultClientSize(int dpi)
{
    // Integer arithmetic: at 144 dpi, 144 × 300 / 96 = 450 and 144 × 350 / 96 = 525.
    return QSize(dpi * 300 / 96, dpi * 350 / 96);
}

QSize naturalClientSize(const QSize &picture, int dpi)
{
    return QSize(picture.width() * dpi / 96, picture.height() * dpi / 96);
}

} // namespace AreaPictures
