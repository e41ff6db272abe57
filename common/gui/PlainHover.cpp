#include "common/gui/PlainHover.h"

#include <QTextDocument>

namespace UserText {

QString PlainHover(const QString &text)
{
    // The same test the tip's label makes before it renders markup.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace UserText
