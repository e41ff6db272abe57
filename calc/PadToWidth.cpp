#include "calc/PadToWidth.h"

namespace BookText {

int fixedEstimateWidth(const QString &text)
{
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() < 0x80 ? 6 : 12;
    return w;
}

TextMeasure fixedEstimate()
{
    return fixedEstimateWidth;
}

QString PadToWidth(const QString &text, int pixels, QChar fill, const TextMeasure &measure)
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
