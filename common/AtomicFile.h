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
//
// What is at the name decides whether it may be written at all (decideWrite): a symbolic
// link that another user put there is never written through (in a folder everybody can
// write in, such as /tmp, that is how someone else's file would be overwritten), a link of
// our own stays a link and the file it points at is replaced (only when that file is ours
// too), a read-only file, a folder or a device is refused, not replaced.
#include <QFile>
#include <QList>
#include <QString>

class AtomicFile {
public:
    // What the file system says of one name (lstat: a link is described, not followed).
    struct EntryFacts {
        bool exists = false;    // something is there (a link, also one that leads nowhere)
        bool link = false;      // a symbolic link
        bool regular = false;   // a plain file
        bool directory = false;
        unsigned owner = 0;     // user id
        unsigned group = 0;     // group id
        unsigned mode = 0;      // permission bits with the sticky bit (07777)
    };
    // Who writes: the effective user id and the groups the user belongs to.
    struct Writer {
        unsigned user = 0;
        QList<unsigned> groups;
    };
    enum class Decision {
        Replace,             // write a new file under the name (there is none, or a plain file of ours)
        WriteLinkTarget,     // the name is our own link: the file it points at is replaced, the link stays
        RefuseForeignLink,   // a link that another user made
        RefuseForeignTarget, // our link points at another user's file
        RefuseForeignFile,   // another user's file in a folder with the sticky bit (/tmp)
        RefuseReadOnly,      // the permission bits allow us no writing
        RefuseFolder,        // a folder is there
        RefuseSpecial,       // a device, a pipe or a socket is there
    };
    // The decision for a write of `entry` (its facts), which lies in `folder`; `linkTarget`
    // describes what a link points at (ignored for anything else). Decided from the ids and
    // permission bits alone, the same for every user, root included (root may write a 0444
    // file, this program does not).
    static Decision decideWrite(const EntryFacts &entry, const EntryFacts &folder, const EntryFacts &linkTarget,
                                const Writer &writer);
    // The cause of a refusal in Chinese ("文件是只读的"...); empty for the two that write.
    static QString refusalText(Decision decision);

    explicit AtomicFile(const QString &path);
    ~AtomicFile(); // an uncommitted temporary file is removed
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Decides whether the file may be written (decideWrite), removes what stopped writes of
    // the file left, then creates the temporary file; false with errorString() (Chinese)
    // when the file may not be written or the temporary file cannot be created.
    bool open();
    // The device to write to while open.
    QIODevice *device() { return &m_temp; }
    qint64 write(const QByteArray &bytes) { return m_temp.write(bytes); }
    // Flushes, syncs and renames over the file, then syncs the folder so that the new name
    // reaches the disk; false with errorString() on failure, when the file stays as it was
    // and the temporary file is removed.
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
    bool resolveTarget(); // m_target from m_path, or false with m_error
    QString m_path;     // the path as given
    QString m_target;   // the file written: the path, or what our own link points at
    QString m_tempPath; // the temporary file, once created
    QFile m_temp;
    QString m_error;
    int m_finalMode = -1; // the permissions the file gets at the commit, -1: as created
};
