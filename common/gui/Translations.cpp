/*
 * Installs Qt's Chinese catalogue plus a small translator for the texts it lacks, and puts a proxy
 * model into Qt's own file dialog so its size and date columns follow the default QLocale. The
 * installed file's path, kept in a function-local static, also marks the work as done, so a
 * repeated InstallChineseTranslations returns true at once.
 */
#include "common/gui/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

QString &installedFile()
{
    static QString file;
    return file;
}

// Texts that Qt 6 asks for under a context its Chinese catalogue does not have yet (the
// file type names moved to QAbstractFileIconProvider).
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // isEmpty is false so the application keeps asking this translator. For any other text it
    // returns empty, which leaves the answer to the other translators.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return MissingQtText(context, sourceText);
    }
};

// The columns of Qt's file list: name, size, type, date modified.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;

// Sizes and dates in the words of the program's locale instead of the system's.
class LocaleFileModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && index.isValid()) {
            const QModelIndex source = mapToSource(index);
            // Directories keep the source model's value.
            if (index.column() == SizeColumn && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            if (index.column() == DateColumn) {
                const QDateTime modified = files->lastModified(source);
                // An invalid modification time shows as an empty cell.
                return modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat) : QString();
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QString MissingQtText(const char *context, const char *sourceText)
{
    // Null pointers and any other context give an empty result.
    if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
        return {};
    static const struct {
        const char *english;
        const char16_t *chinese;
    } texts[] = {{"Folder", u"文件夹"}, {"File Folder", u"文件夹"}, {"File", u"文件"}, {"Drive", u"驱动器"}};
    for (const auto &t : texts) {
        if (std::strcmp(sourceText, t.english) == 0)
            return QString::fromUtf16(t.chinese);
    }
    return {};
}

bool InstallChineseTranslations()
{
    if (!installedFile().isEmpty())
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QStringList folders = {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // The folder beside the program is tried first; a translator that fails to load or install is
    // deleted before the next folder.
    for (const QString &folder : folders) {
        auto *translator = new QTranslator(app);
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder) && QCoreApplication::installTranslator(translator)) {
            installedFile() = translator->filePath();
            // Installed after the catalogue, so Qt asks it first; being parented to the
            // application, it lives as long as the application does.
            QCoreApplication::installTranslator(new MissingQtTexts(app));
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

void UseChineseFileDialogTexts(QFileDialog &dialog)
{
    // The dialog takes the model over; a system dialog never shows it.
    dialog.setProxyModel(new LocaleFileModel(&dialog));
}
