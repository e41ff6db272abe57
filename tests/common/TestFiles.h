#pragma once
// Small file helpers of the tests: whole-file reads and writes, the files below a folder,
// and the message of a StormError an action throws.
#include "common/StormError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestFiles {

// The file's bytes; empty when it cannot be read.
QByteArray readBytes(const QString &path);

// Writes the bytes, creating the folders on the way; false when it cannot.
bool writeBytes(const QString &path, const QByteArray &bytes);

// Every file under a folder, relative to it, sorted.
QStringList filesUnder(const QString &folder);

// While it lives, the system's temporary folder (TMPDIR, QDir::tempPath) is a new empty
// folder of its own, so that files other tests running at the same time write there do not
// count; then TMPDIR is as it was.
class PrivateTempFolder {
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
    bool m_hadTmp = false;
};

// The message of the StormError that `f` throws; empty when it throws none.
template <typename F>
QString errorOf(F f)
{
    try {
        f();
    } catch (const StormError &e) {
        return e.message();
    }
    return {};
}

} // namespace TestFiles
