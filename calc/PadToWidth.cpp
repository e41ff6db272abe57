#include "calc/PadToWidth.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

namespace BookText {

QFont mainWindowFont()
{
    static const QFont font = [] {
        QString family;
        const QStringList candidates = {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                        QStringLiteral("WenQuanYi Micro Hei")};
        const QStringList families = QFontDatabase::families();
        for (const QString &c : candidates) {
            if (families.contains(c, Qt::CaseInsensitive)) {
                family = c;
                break;
            }
        }
        QFont f = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
        f.setPixelSize(12);
        return f;
    }();
    return font;
}

int textWidth(const QString &text)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        int w = 0;
        for (const QChar c : text)
            w += c.unicode() < 0x80 ? 6 : 12;
        return w;
    }
    static const QFontMetrics metrics(mainWindowFont());
    return metrics.horizontalAdvance(text);
}

QString PadToWidth(const QString &text, int pixels, QChar fill, const std::function<int(const QString &)> &measure)
{
    QString s = text;
    // Each fill character adds at least one pixel; the bound guards a zero-width fill.
    for (int guard = 0; measure(s) < pixels && guard < pixels + 1; ++guard)
        s.append(fill);
    return s;
}

} // namespace BookText
