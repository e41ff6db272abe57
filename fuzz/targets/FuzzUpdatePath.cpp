// The check of every path that comes from an update package: a path it lets through stays
// inside its folder however the folder is joined with it, and the install plan built from a
// file list holds only such paths.
//
// Input layout: the bytes of a file list (update.ini); each of its lines is also checked as
// an entry name.
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/FuzzTargets.h"

#include "update/UpdateLogic.h"

#include <QDir>
#include <QSet>

namespace {

void checkPath(const QString &raw)
{
    const QString path = UpdateLogic::normalizePath(raw);
    stormFuzzCheck(!path.contains(QLatin1Char('\\')), "a normalised path still holds a backslash");
    QString reason;
    if (!UpdateLogic::isSafeRelativePath(path, &reason)) {
        stormFuzzCheck(!reason.isEmpty(), "a refused path without a reason");
        return;
    }
    stormFuzzCheck(!path.isEmpty() && !path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1Char(':')),
                   "an empty, absolute or drive path passed");
    stormFuzzCheck(path.size() <= UpdateLogic::maxPathLength, "an overlong path passed");
    for (const QString &part : path.split(QLatin1Char('/'))) {
        stormFuzzCheck(!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String(".."),
                       "a path with an empty, \".\" or \"..\" component passed");
        stormFuzzCheck(!part.endsWith(QLatin1Char('.')) && !part.endsWith(QLatin1Char(' ')),
                       "a component that Windows would strip passed");
        for (QChar c : part)
            stormFuzzCheck(c.unicode() >= 0x20 && c.unicode() != 0x7F, "a path with a control character passed");
    }
    const QString base = QStringLiteral("/update/folder");
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + path);
    stormFuzzCheck(joined.startsWith(base + QLatin1Char('/')), "a safe path leaves its folder");
}

} // namespace

int stormFuzzUpdatePath(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    const QStringList lines = UpdateLogic::parseFileList(bytes);
    for (const QString &line : lines)
        checkPath(line);
    // The same bytes as one UTF-8 name, the way a zip entry name arrives.
    checkPath(QString::fromUtf8(bytes));

    // Pretend every listed file was unpacked, every other one marked executable.
    QSet<QString> unpacked;
    QSet<QString> executables;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString path = UpdateLogic::normalizePath(lines.at(i));
        unpacked.insert(path);
        if (i % 2)
            executables.insert(path);
    }
    const QList<UpdateLogic::InstallStep> plan = UpdateLogic::planInstall(lines, unpacked, executables);
    QSet<QString> seen;
    for (const UpdateLogic::InstallStep &step : plan) {
        stormFuzzCheck(UpdateLogic::isSafeRelativePath(step.path), "the install plan holds an unsafe path");
        stormFuzzCheck(unpacked.contains(step.path), "the install plan holds a file that was not unpacked");
        stormFuzzCheck(!seen.contains(step.path), "the install plan names a file twice");
        seen.insert(step.path);
        stormFuzzCheck(step.start == (UpdateLogic::isProgramFileName(step.path) || executables.contains(step.path)),
                       "the install plan starts the wrong files");
    }
    return 0;
}
