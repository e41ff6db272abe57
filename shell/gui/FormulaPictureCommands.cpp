/*
 * Saves the formula panel's captions as a picture file the user names, opens the saved file, and
 * words why a save is refused.
 */
#include "shell/gui/FormulaPictureCommands.h"

#include "book/FormulaPicture.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"

#include <QUrl>

namespace FormulaPictureCommands {

QString BMP1Click(QWidget *mainWindow, const FormulaText::Captions &captions, const QString &province,
                  const QString &city, const QString &formulaName, int tag)
{
    using namespace FormulaPicture;
    const QString proposed = proposedFileName(province, city, formulaName, tag);
    QString selected = filterForTag(tag);
    // The system's dialog asks before it overwrites a file.
    const QString chosen = Seam::getSaveFileName(mainWindow, QStringLiteral("保存公式图片"), proposed, saveDialogFilter(),
                                                 &selected);
    if (chosen.trimmed().isEmpty())
        return {};

    // The extension comes from the filter picked in the dialog and replaces whatever the user
    // typed, so the file name and the format drawn agree.
    const QString fileName = changeFileExt(chosen, extensionOfFilter(selected));
    try {
        // A false result ends the command quietly; only a StormError is shown. In both cases
        // nothing is opened and the result is empty.
        if (!DrawFormulaPicture(fileName, captions))
            return {};
    } catch (const StormError &e) {
        Seam::error(mainWindow, Messages::errorText(e));
        return {};
    }
    Seam::openUrl(QUrl::fromLocalFile(fileName));
    return fileName;
}

QString RefusalText(bool panelShown, bool formulaShown, const QString &panelCaption)
{
    // The checks run in order: a hidden panel comes first, a shown fraction allows the save, and
    // only then is the caption read; the caption 没有对应的公式 gives 没有对应的公式，无法保存公式图片。
    if (!panelShown)
        return QStringLiteral("没有选择城市，没有公式可保存为图片。");
    if (formulaShown)
        return {};
    const QString caption = panelCaption.trimmed();
    if (caption.startsWith(QStringLiteral("q =")))
        return QStringLiteral("本城市按重现期和降雨历时直接查表得到暴雨强度（%1），没有公式可保存为图片。").arg(caption);
    if (caption.isEmpty())
        return QStringLiteral("公式栏中没有公式，无法保存公式图片。");
    return caption + QStringLiteral("，无法保存公式图片。");
}

} // namespace FormulaPictureCommands
