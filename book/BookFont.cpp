#include "book/BookFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <vector>

namespace BookFont {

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
    // The width of a text is the sum of its characters' advances, as a plain canvas
    // measures it (no kerning between characters). The advances of the characters met
    // so far are kept, since the book measures the same few characters again and again.
    static const QFontMetrics metrics(mainWindowFont());
    static std::vector<qint16> advances(0x10000, -1);
    int w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            w += metrics.horizontalAdvance(text.mid(i, 2));
            ++i;
            continue;
        }
        qint16 &a = advances[c.unicode()];
        if (a < 0)
            a = static_cast<qint16>(metrics.horizontalAdvance(c));
        w += a;
    }
    return w;
}

BookText::TextMeasure measure()
{
    return textWidth;
}

} // namespace BookFont
