#include "book/PdfText.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

namespace PdfText {

namespace {

bool digitLike(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

} // namespace

QStringList shapingRuns(const QString &text)
{
    QStringList runs;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i == text.size() || digitLike(text.at(i)) != digitLike(text.at(start))) {
            runs << text.mid(start, i - start);
            start = i;
        }
    }
    return runs;
}

double runsWidth(const QString &text, const QFont &font)
{
    const QFontMetricsF fm(font);
    double w = 0;
    for (const QString &run : shapingRuns(text))
        w += fm.horizontalAdvance(run);
    return w;
}

void drawTextAt(QPainter &p, QPointF baseline, const QString &text, const QFont &font)
{
    const QFontMetricsF fm(font);
    p.setFont(font);
    double x = baseline.x();
    for (const QString &run : shapingRuns(text)) {
        p.drawText(QPointF(x, baseline.y()), run);
        x += fm.horizontalAdvance(run);
    }
}

void drawTextIn(QPainter &p, const QRectF &box, Qt::Alignment align, const QString &text, const QFont &font)
{
    const QFontMetricsF fm(font);
    const double w = runsWidth(text, font);
    double x = box.left();
    if (align & Qt::AlignHCenter)
        x = box.center().x() - w / 2;
    else if (align & Qt::AlignRight)
        x = box.right() - w;
    drawTextAt(p, QPointF(x, box.center().y() + (fm.ascent() - fm.descent()) / 2), text, font);
}

// The ideographs of the CJK radicals and strokes that fonts draw with the ideograph's glyph
// (Unicode's EquivalentUnifiedIdeograph.txt, those in the Basic Multilingual Plane); the
// Kangxi radicals U+2F00..U+2FD5 are their compatibility decompositions.
char16_t ideographOf(char16_t c)
{
    static const QHash<char16_t, char16_t> table = [] {
        static const char16_t pairs[][2] = {
            {0x2E81, 0x5382}, {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E84, 0x4E59}, {0x2E85, 0x4EBB}, {0x2E86, 0x5182},
            {0x2E88, 0x5200}, {0x2E89, 0x5202}, {0x2E8A, 0x535C}, {0x2E8B, 0x353E}, {0x2E8C, 0x5C0F}, {0x2E8D, 0x5C0F},
            {0x2E8E, 0x5140}, {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A}, {0x2E94, 0x5F51},
            {0x2E96, 0x5FC4}, {0x2E97, 0x5FC3}, {0x2E98, 0x624C}, {0x2E99, 0x6535}, {0x2E9B, 0x65E1}, {0x2E9C, 0x65E5},
            {0x2E9D, 0x6708}, {0x2E9E, 0x6B7A}, {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35}, {0x2EA2, 0x6C3A},
            {0x2EA3, 0x706C}, {0x2EA4, 0x722B}, {0x2EA5, 0x722B}, {0x2EA6, 0x4E2C}, {0x2EA7, 0x725B}, {0x2EA8, 0x72AD},
            {0x2EA9, 0x738B}, {0x2EAB, 0x76EE}, {0x2EAC, 0x793A}, {0x2EAD, 0x793B}, {0x2EAF, 0x7CF9}, {0x2EB0, 0x7E9F},
            {0x2EB1, 0x7F53}, {0x2EB2, 0x7F52}, {0x2EB3, 0x34C1}, {0x2EB4, 0x5197}, {0x2EB6, 0x7F8A}, {0x2EB9, 0x8002},
            {0x2EBA, 0x8080}, {0x2EBB, 0x807F}, {0x2EBC, 0x8089}, {0x2EBE, 0x8279}, {0x2EBF, 0x8279}, {0x2EC0, 0x8279},
            {0x2EC1, 0x864E}, {0x2EC2, 0x8864}, {0x2EC3, 0x8980}, {0x2EC4, 0x897F}, {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2},
            {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECB, 0x8F66}, {0x2ECC, 0x8FB6}, {0x2ECD, 0x8FB6}, {0x2ECE, 0x8FB6},
            {0x2ECF, 0x9091}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F}, {0x2ED4, 0x95E8},
            {0x2ED6, 0x961D}, {0x2ED7, 0x96E8}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875}, {0x2EDB, 0x98CE},
            {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDF, 0x98E0}, {0x2EE0, 0x9963}, {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8},
            {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F}, {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4},
            {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589}, {0x2EEC, 0x9F50}, {0x2EED, 0x6B6F}, {0x2EEE, 0x9F7F}, {0x2EEF, 0x7ADC},
            {0x2EF0, 0x9F99}, {0x2EF1, 0x9F9C}, {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F}, {0x31CF, 0x4E40}, {0x31D0, 0x4E00},
            {0x31D1, 0x4E28}, {0x31D2, 0x4E3F}, {0x31D3, 0x4E3F}, {0x31D4, 0x4E36}, {0x31D6, 0x4E5B}, {0x31DA, 0x4E85},
            {0x31DD, 0x4E40}, {0x31DF, 0x4E5A}, {0x31E0, 0x4E59},
        };
        QHash<char16_t, char16_t> t;
        for (const auto &p : pairs)
            t.insert(p[0], p[1]);
        return t;
    }();
    if (c >= 0x2F00 && c <= 0x2FD5) {
        const QString n = QString(QChar(c)).normalized(QString::NormalizationForm_KC);
        return n.size() == 1 ? n.at(0).unicode() : 0;
    }
    return table.value(c, 0);
}

void fixPdfText(QByteArray &pdf)
{
    qsizetype pos = 0;
    while ((pos = pdf.indexOf("begincmap", pos)) >= 0) {
        const qsizetype end = pdf.indexOf("endcmap", pos);
        if (end < 0)
            return;
        enum class Section { None, Char, Range } section = Section::None;
        qsizetype lineStart = pos;
        while (lineStart < end) {
            qsizetype lineEnd = pdf.indexOf('\n', lineStart);
            if (lineEnd < 0 || lineEnd > end)
                lineEnd = end;
            const QByteArray line = pdf.mid(lineStart, lineEnd - lineStart).trimmed();
            if (line.endsWith("beginbfchar")) {
                section = Section::Char;
            } else if (line.endsWith("beginbfrange")) {
                section = Section::Range;
            } else if (line.startsWith("end")) {
                section = Section::None;
            } else if (section != Section::None) {
                // Tokens <XXXX>: the first (bfchar) or the first two (bfrange) are glyphs.
                // A range "<a> <b> <c>" maps a run of glyphs to a run of characters and is
                // only touched when it is a single glyph.
                QList<qsizetype> tokens;
                for (qsizetype i = lineStart; i < lineEnd; ++i) {
                    if (pdf.at(i) == '<')
                        tokens << i;
                }
                const int firstTarget = section == Section::Char ? 1 : 2;
                const bool array = line.contains('[');
                const bool single = tokens.size() >= 2 && pdf.mid(tokens.at(0), 6) == pdf.mid(tokens.at(1), 6);
                if (section == Section::Char || array || single) {
                    for (qsizetype t = firstTarget; t < tokens.size(); ++t) {
                        const qsizetype at = tokens.at(t) + 1;
                        if (at + 4 >= pdf.size() || pdf.at(at + 4) != '>')
                            continue;
                        bool ok = false;
                        const uint code = pdf.mid(at, 4).toUInt(&ok, 16);
                        const char16_t ideograph = ok ? ideographOf(static_cast<char16_t>(code)) : 0;
                        if (ideograph)
                            pdf.replace(at, 4, QByteArray::number(ideograph, 16).toUpper().rightJustified(4, '0'));
                    }
                }
            }
            lineStart = lineEnd + 1;
        }
        pos = end;
    }
}

} // namespace PdfText
