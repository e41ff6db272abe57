#include "shell/gui/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

QString &installedFile()
{
    static QString file;
    return file;
}

} // namespace

bool InstallChineseTranslations()
{
    if (!installedFile().isEmpty())
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QStringList folders = {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        auto *translator = new QTranslator(app);
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder) && QCoreApplication::installTranslator(translator)) {
            installedFile() = translator->filePath();
            return true;
        }
        delete translator;
    }
    return false;
}

QString InstalledTranslationFile()
{
    return installedFile();
}
