#pragma once
// Atomic replacement of a file: the new bytes go into a temporary file beside it, which is
// flushed to the disk and then renamed over the file. A process stopped at any point leaves
// either the old or the new file, never a part of one.
//
// The temporary file is named "<file name>.stormcalc-<process id>.tmp", a name no user file
// has, so a temporary file that a stop right before the rename leaves behind can be told
// apart and is removed by the next read or write of the same file (removeStrayTemporaries,
// which open() runs first).
#include <QFile>
#include <QString>

class AtomicFile {
public:
    explicit AtomicFile(const QString &path);
    ~AtomicFile(); // an uncommitted temporary file is removed
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Removes what stopped writes of the file left, then creates the temporary file; false
    // with errorString() when it cannot be created.
    bool open();
    // The device to write to while open.
    QIODevice *device() { return &m_temp; }
    qint64 write(const QByteArray &bytes) { return m_temp.write(bytes); }
    // Flushes, syncs and renames over the file; false with errorString() on failure, when
    // the file stays as it was and the temporary file is removed.
    bool commit();
    void cancel();
    QString errorString() const { return m_error; }

    // Renames `from` over `to` in one step (rename(2); MoveFileEx with replacement on
    // Windows). False with the reason in *error when it cannot.
    static bool renameOver(const QString &from, const QString &to, QString *error = nullptr);

    // The temporary file name of a path for this process.
    static QString temporaryPathOf(const QString &path);
    // Removes the temporary files of `path` that stopped writes of any process left. Only
    // regular files of exactly that name shape go; the file itself is never touched.
    static void removeStrayTemporaries(const QString &path);

private:
    QString m_target; // the path written, symbolic links followed
    QFile m_temp;
    QString m_error;
};
