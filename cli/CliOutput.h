#pragma once
#include <QString>
#include <QTextStream>

// Writes a calculation book ("\r\n" line ends) as lines of the command-line output.
inline void printBook(QTextStream &out, const QString &book)
{
    QString text = book;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out << text;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        out << "\n";
}
