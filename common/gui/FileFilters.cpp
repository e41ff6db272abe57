/*
 * Splits Qt filter texts into entries and reads each entry's name and patterns through one regular
 * expression, which nameOf and patternsOf both match against the trimmed entry. hidesDetails
 * builds on these two to decide whether every name already spells out its patterns. shownNames and
 * applyTo follow that one decision, so the listed names and the dialog's option agree.
 * completeName uses the same parsing to keep a file name or extend it by a pattern's extension.
 */
#include "common/gui/FileFilters.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace FileFilters {

namespace {

// The patterns in the last brackets of an entry, as QFileDialog reads them.
const QRegularExpression &entryPattern()
{
    // The greedy first group makes the last bracketed group the patterns. Round brackets are not
    // in the character set, so full-width （） stay part of the name.
    static const QRegularExpression re(
        QStringLiteral("^(.*)\\(([a-zA-Z0-9_.,*? +;#\\-\\[\\]@\\{\\}/!<>\\$%&=^~:\\|]*)\\)$"));
    return re;
}

} // namespace

QStringList entries(const QString &filter)
{
    QStringList list;
    for (const QString &entry : filter.split(QStringLiteral(";;"))) {
        if (!entry.trimmed().isEmpty())
            list << entry.trimmed();
    }
    return list;
}

QString nameOf(const QString &entry)
{
    const QRegularExpressionMatch m = entryPattern().match(entry.trimmed());
    return m.hasMatch() ? m.captured(1).trimmed() : entry.trimmed();
}

QStringList patternsOf(const QString &entry)
{
    const QRegularExpressionMatch m = entryPattern().match(entry.trimmed());
    if (!m.hasMatch())
        return {};
    // Patterns are separated by spaces, so "*.jpg *.jpeg" gives two.
    return m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool hidesDetails(const QString &filter)
{
    const QStringList list = entries(filter);
    if (list.isEmpty())
        return false;
    for (const QString &entry : list) {
        const QString name = nameOf(entry);
        const QStringList patterns = patternsOf(entry);
        // An entry without patterns cannot name them, so Qt's details stay shown.
        if (patterns.isEmpty())
            return false;
        for (const QString &pattern : patterns) {
            if (!name.contains(pattern, Qt::CaseInsensitive))
                return false;
        }
    }
    return true;
}

QStringList shownNames(const QString &filter)
{
    const bool hide = hidesDetails(filter);
    QStringList names;
    for (const QString &entry : entries(filter))
        names << (hide ? nameOf(entry) : entry);
    return names;
}

void applyTo(QFileDialog &dialog, const QString &filter)
{
    dialog.setOption(QFileDialog::HideNameFilterDetails, hidesDetails(filter));
}

QString completeName(const QString &fileName, const QString &filter, const QString &selected)
{
    const QStringList all = entries(filter);
    const auto extensionOf = [](const QString &pattern) {
        // Only "*.ext" patterns give an extension, dot included: "*.svg" gives ".svg". Other
        // patterns give none and add nothing.
        return pattern.startsWith(QStringLiteral("*.")) ? pattern.mid(1) : QString();
    };
    for (const QString &entry : all)
        for (const QString &pattern : patternsOf(entry))
            if (const QString ext = extensionOf(pattern); !ext.isEmpty() && fileName.endsWith(ext, Qt::CaseInsensitive))
                return fileName;
    QString chosen = all.value(0);
    // There is no break, so when several entries match, the last one wins.
    for (const QString &entry : all)
        if (entry.trimmed() == selected.trimmed())
            chosen = entry;
    const QString ext = extensionOf(patternsOf(chosen).value(0));
    return fileName + ext;
}

} // namespace FileFilters
