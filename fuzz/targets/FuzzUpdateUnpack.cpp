// Unpacking an update package, any bytes: the package is unpacked or refused with
// StormError, and whatever happens nothing is written outside the update folder and no
// symbolic link is made.
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/FuzzTargets.h"

#include "common/StormError.h"
#include "update/UpdateUnpack.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

// Everything below a folder, symbolic links not followed.
QFileInfoList below(const QString &folder)
{
    QFileInfoList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        all.append(it.fileInfo());
    }
    return all;
}

} // namespace

int stormFuzzUpdateUnpack(const uint8_t *data, size_t size)
{
    const QString scratch = FuzzSupport::scratchFolder() + QStringLiteral("/unpack");
    QDir().mkpath(scratch);
    FuzzSupport::emptyFolder(scratch);
    const QString zipPath = FuzzSupport::scratchFolder() + QStringLiteral("/package.zip");
    FuzzSupport::writeFile(zipPath, FuzzSupport::bytes(data, size));
    const QString folder = scratch + QStringLiteral("/update");

    bool unpacked = false;
    UpdateUnpack::Result result;
    try {
        result = UpdateUnpack::unpack(zipPath, folder);
        unpacked = true;
    } catch (const StormError &e) {
        stormFuzzCheck(!e.message().isEmpty(), "a refused package without a message");
    }

    // Nothing beside the update folder, no link inside it.
    const QFileInfoList all = below(scratch);
    for (const QFileInfo &info : all) {
        stormFuzzCheck(!info.isSymLink(), "unpacking made a symbolic link");
        stormFuzzCheck(info.absoluteFilePath().startsWith(folder + QLatin1Char('/')) || info.absoluteFilePath() == folder,
                       "unpacking wrote outside the update folder");
    }
    if (unpacked) {
        for (const QString &file : result.files) {
            const QFileInfo info(folder + QLatin1Char('/') + file);
            stormFuzzCheck(info.isFile() && !info.isSymLink(), "a listed file was not unpacked");
        }
        for (const QString &file : result.executables)
            stormFuzzCheck(result.files.contains(file), "an executable that is no unpacked file");
    }
    FuzzSupport::emptyFolder(scratch);
    return 0;
}
