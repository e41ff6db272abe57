#include "calc/PadToWidth.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <vector>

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

QString PadToWidth(const QString &text, int pixels, QChar fill, const std::function<int(const QString &)> &measure)
{
    // The text grows by `fill` until it is at least `pixels` wide; at most pixels + 1 fills,
    // since each fill adds at least one pixel (the bound guards a zero-width fill).
    const int limit = pixels + 1;
    const int start = measure(text);
    if (start >= pixels)
        return text;
    // A width grows as characters are appended, so the first count that reaches the width
    // is the answer. With the widths of characters adding up (as the book's measure does)
    // the count follows from one fill's width; two measurements confirm it, and anything
    // else falls back to adding one fill at a time.
    const int fillWidth = measure(QString(fill));
    if (fillWidth > 0) {
        const int count = qMin(limit, (pixels - start + fillWidth - 1) / fillWidth); // at least 1
        const QString s = text + QString(count, fill);
        if (measure(s) < pixels) {
            if (count == limit)
                return s;
        } else if (measure(text + QString(count - 1, fill)) < pixels) {
            return s;
        }
    }
    QString s = text;
    for (int guard = 0; measure(s) < pixels && guard < limit; ++guard)
        s.append(fill);
    return s;
}

} // namespace BookText
