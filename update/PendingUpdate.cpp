#include "update/PendingUpdate.h"

#include "common/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace PendingUpdate {

void finish(const QString &programDir)
{
    try {
        const QDir program(programDir);
        const QString update = program.filePath(QStringLiteral("update"));
        const QString source = program.filePath(QStringLiteral("update/res"));
        const QFileInfo sourceInfo(source);
        if (!sourceInfo.isDir() || sourceInfo.isSymLink() || QFileInfo(update).isSymLink())
            return;
        const QString target = program.filePath(QStringLiteral("res"));
        QDir().mkpath(target);
        const QDir sourceDir(source);
        QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (it.fileInfo().isSymLink())
                continue;
            const QString destination = QDir(target).filePath(sourceDir.relativeFilePath(file));
            QDir().mkpath(QFileInfo(destination).absolutePath());
            QFile::remove(destination);
            QFile::copy(file, destination);
        }
        Paths::removeDir(update);
    } catch (...) {
        // An unfinished update never stops the program from starting.
    }
}

} // namespace PendingUpdate
