#pragma once
// Atomic replacement of a file: the new bytes go into a temporary file beside it, which is
// flushed to the disk and then renamed over the file. A process stopped at any point leaves
// either the old or the new file, never a part of one.
//
// The temporary file is named "<file name>.stormcalc-<process id>-<16 random hex digits>.tmp"
// and created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW), readable by the user only until
// it becomes the file: in a folder others can write in, nobody can plant a link or a file
// under a name the write will use and so send the bytes into another file. A name no user
// file has, so a temporary file that a stop right before the rename leaves behind can be
// told apart and is removed by the next read or write of the same file
// (removeStrayTemporaries, which open() runs first).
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

    // A new temporary file name for a path: of the shape above, with fresh random digits on
    // every call. The name is only a name: create it exclusively (createExclusive).
    static QString temporaryPathOf(const QString &path);
    // Creates the file at `path` for writing, only when nothing at all is there (not even a
    // link, which is never followed), with the permissions `mode` (before the umask).
    // False with the reason in *error when it cannot.
    static bool createExclusive(const QString &path, QFile &file, int mode, QString *error = nullptr);
    // Removes the temporary files of `path` that stopped writes of any process left. Only
    // regular files of this user of exactly that name shape go (or of the older shape
    // "<file name>.stormcalc-<process id>.tmp"); a link is never followed nor removed, and
    // the file itself is never touched.
    static void removeStrayTemporaries(const QString &path);

    // The temporary file while open.
    QString temporaryPath() const { return m_tempPath; }

private:
    QString m_target;   // the path written, symbolic links followed
    QString m_tempPath; // the temporary file, once created
    QFile m_temp;
    QString m_error;
    int m_finalMode = -1; // the permissions the file gets at the commit, -1: as created
};
