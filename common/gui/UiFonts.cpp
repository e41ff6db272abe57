/*
 * Builds a fallback list of font families: YaHei under either of its names if installed, then the
 * application's current family, then three CJK families if installed, with no duplicates. font()
 * puts that list on a copy of the application font at the given pixel size.
 */
#include "common/gui/UiFonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace UiFonts {

QStringList families()
{
    QStringList list;
    const QStringList installed = QFontDatabase::families();
    for (const QString &name : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")}) {
        if (installed.contains(name, Qt::CaseInsensitive))
            list << name;
    }
    const QString appFamily = QApplication::font().family();
    if (!list.contains(appFamily))
        list << appFamily;
    for (const QString &name : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Source Han Sans SC")}) {
        if (!list.contains(name) && installed.contains(name, Qt::CaseInsensitive))
            list << name;
    }
    return list;
}

QFont font(int pixelSize)
{
    QFont f = QApplication::font();
    f.setFamilies(families());
    f.setPixelSize(pixelSize);
    return f;
}

} // namespace UiFonts
