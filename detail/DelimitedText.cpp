#include "detail/DelimitedText.h"

namespace DelimitedText {
namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

} // namespace

QStringList split(const QString &text, QChar delimiter, bool trimBlanks)
{
    QStringList fields;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        if (trimBlanks)
            while (p < n && isBlank(text[p]))
                ++p;
    };
    skipBlanks();
    while (p < n) {
        QString field;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        field.append(QLatin1Char('"'));
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field.append(text[p]);
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != delimiter)
                ++p;
            field = text.mid(start, p - start);
            if (trimBlanks) {
                qsizetype end = field.size();
                while (end > 0 && isBlank(field[end - 1]))
                    --end;
                field.truncate(end);
            }
        }
        fields.append(field);
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            if (p + 1 == n)
                fields.append(QString());
            ++p;
            skipBlanks();
        }
    }
    return fields;
}

QString quote(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace DelimitedText
