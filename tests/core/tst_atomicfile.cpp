// The atomic replacement of a file and the clean-up of what a stopped write leaves.
#include "common/AtomicFile.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(AtomicFile::EntryFacts)
Q_DECLARE_METATYPE(AtomicFile::Decision)

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList entries(const QString &dir)
{
    QStringList list = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    list.sort();
    return list;
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private slots:
    void replacesAndKeepsNothingElse();
    void cancelAndDestructionKeepTheOldFile();
    void failureKeepsTheOldFile();
    void writesThroughALink();
    void keepsPermissions();
    void strayTemporaries_data();
    void strayTemporaries();
    void readingCleansUp();
    void namesInOtherEncodings();
    void plantedNamesAreNotFollowed_data();
    void plantedNamesAreNotFollowed();
    void twoWritersOfOneFile();
    void temporaryNamesCannotBeGuessed();
    void strayCleanUpLeavesOthersFiles_data();
    void strayCleanUpLeavesOthersFiles();
    void decideWrite_data();
    void decideWrite();
    void readOnlyFileIsRefused();
    void deviceIsRefused();
    void emptyPathIsNamed();
    void anotherUsersLinkInStickyFolder();
};

void TestAtomicFile::replacesAndKeepsNothingElse()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义管道.ini"));
    put(path, "old");
    AtomicFile file(path);
    QVERIFY(file.open());
    QCOMPARE(entries(dir.path()).size(), 2); // the file and the new bytes beside it
    QCOMPARE(file.write("new bytes"), qint64(9));
    QCOMPARE(contentOf(path), QByteArray("old")); // untouched until the commit
    QVERIFY(file.commit());
    QCOMPARE(contentOf(path), QByteArray("new bytes"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("自定义管道.ini")});
}

void TestAtomicFile::cancelAndDestructionKeepTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    put(path, "old");
    {
        AtomicFile file(path);
        QVERIFY(file.open());
        file.write("half");
        file.cancel();
    }
    {
        AtomicFile file(path);
        QVERIFY(file.open());
        file.write("half");
    } // never committed
    QCOMPARE(contentOf(path), QByteArray("old"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("options.ini")});
}

void TestAtomicFile::failureKeepsTheOldFile()
{
    QTemporaryDir dir;
    // A folder where the file should be: the rename fails, nothing changes.
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    AtomicFile file(path);
    QVERIFY(!file.open()); // a folder is refused before anything is written
    QCOMPARE(file.errorString(), QStringLiteral("这是一个文件夹"));
    QVERIFY(!file.commit());
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("book.pdf")});

    // A folder that does not exist: the temporary file cannot be made.
    AtomicFile nowhere(dir.filePath(QStringLiteral("missing/x.txt")));
    QVERIFY(!nowhere.open());
    QVERIFY(!nowhere.errorString().isEmpty());
}

void TestAtomicFile::writesThroughALink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    put(target, "old");
    QVERIFY(QFile::link(target, link));
    TextFile::writeBytes(link, "new");
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contentOf(target), QByteArray("new"));
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("link.txt"), QStringLiteral("real.txt")}));
}

void TestAtomicFile::keepsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.txt"));
    put(path, "old");
    const QFile::Permissions wanted = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, wanted));
    TextFile::writeBytes(path, "new");
    QCOMPARE(QFile::permissions(path) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
             wanted);
}

void TestAtomicFile::strayTemporaries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("stopped write") << "options.ini.stormcalc-999999999.tmp" << true;
    QTest::newRow("a user's backup") << "options.ini.backup" << false;
    QTest::newRow("six letters") << "options.ini.AbCdEf" << false;
    QTest::newRow("no number") << "options.ini.stormcalc-.tmp" << false;
    QTest::newRow("letters for the number") << "options.ini.stormcalc-12a.tmp" << false;
    QTest::newRow("another file's") << "other.ini.stormcalc-999999999.tmp" << false;
    QTest::newRow("longer name") << "options.ini.stormcalc-999999999.tmp.txt" << false;
    QTest::newRow("name in other case") << "OPTIONS.INI.stormcalc-999999999.tmp" << false;
    QTest::newRow("sign before the number") << "options.ini.stormcalc--5.tmp" << false;
}

void TestAtomicFile::strayTemporaries()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    put(path, "kept");
    put(dir.filePath(name), "left");
    AtomicFile::removeStrayTemporaries(path);
    QCOMPARE(QFile::exists(dir.filePath(name)), !removed);
    QCOMPARE(contentOf(path), QByteArray("kept"));

    // The write of another running process (the one that started this test stands for it)
    // is left alone; this process's own can only be a leftover.
    const QString running = path + QStringLiteral(".stormcalc-%1.tmp").arg(::getppid());
    const QString own = path + QStringLiteral(".stormcalc-%1.tmp").arg(QCoreApplication::applicationPid());
    put(running, "writing");
    put(own, "left");
    AtomicFile::removeStrayTemporaries(path);
    QVERIFY(QFile::exists(running));
    QVERIFY(!QFile::exists(own));
}

void TestAtomicFile::readingCleansUp()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    put(path, "0\r\n");
    const QString stray = path + QStringLiteral(".stormcalc-999999999.tmp");
    put(stray, "half");
    QVERIFY(TextFile::readIfExists(path).has_value());
    QVERIFY(!QFile::exists(stray));
    // Also when the file itself is missing (a stop before the first rename).
    QFile::remove(path);
    put(stray, "half");
    QVERIFY(!TextFile::readIfExists(path).has_value());
    QVERIFY(!QFile::exists(stray));
}

void TestAtomicFile::namesInOtherEncodings()
{
    // A folder holding names that are no UTF-8 (GBK names unpacked from a Windows archive):
    // the walk passes over them, and a stray file in that folder is still found, also when
    // its own name is Chinese.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QList<QByteArray> foreign = {folder + "/\xB1\xB1\xBE\xA9.txt",
                                       folder + "/\xD7\xD4\xB6\xA8\xD2\xE5.ini.stormcalc-999999999.tmp"};
    for (const QByteArray &name : foreign) {
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const QString path = dir.filePath(QStringLiteral("自定义.ini"));
    put(path, "kept");
    const QString stray = path + QStringLiteral(".stormcalc-999999999.tmp");
    put(stray, "half");
    AtomicFile::removeStrayTemporaries(path);
    QVERIFY(!QFile::exists(stray));
    QCOMPARE(contentOf(path), QByteArray("kept"));
    for (const QByteArray &name : foreign) {
        QCOMPARE(::access(name.constData(), F_OK), 0); // not this file's, whatever they hold
        ::unlink(name.constData());
    }
}

void TestAtomicFile::plantedNamesAreNotFollowed_data()
{
    // Someone who may write in the folder plants a link (or a file) under the name of the
    // temporary file a write of this process would have used, pointing at a file of the
    // user's outside: the write must neither write through it nor move it into place.
    QTest::addColumn<QString>("planted"); // "link", "dangling link" or "hard link"
    QTest::addColumn<bool>("throughLink"); // the file is written through a link of its own
    for (const bool viaLink : {false, true}) {
        const QString suffix = viaLink ? QStringLiteral(" (file given as a link)") : QString();
        QTest::newRow(qPrintable("link" + suffix)) << "link" << viaLink;
        QTest::newRow(qPrintable("dangling link" + suffix)) << "dangling link" << viaLink;
        QTest::newRow(qPrintable("hard link" + suffix)) << "hard link" << viaLink;
    }
}

void TestAtomicFile::plantedNamesAreNotFollowed()
{
    QFETCH(QString, planted);
    QFETCH(bool, throughLink);
    QTemporaryDir shared;  // a folder others can write in
    QTemporaryDir outside; // the user's own files
    const QString victim = outside.filePath(QStringLiteral("论文.docx"));
    const QString absent = outside.filePath(QStringLiteral("never.txt"));
    put(victim, "the user's work");

    const QString real = shared.filePath(QStringLiteral("公式.png"));
    put(real, "old picture");
    QString path = real;
    if (throughLink) {
        path = shared.filePath(QStringLiteral("link.png"));
        QVERIFY(QFile::link(real, path));
    }
    // Every name the temporary file could be given that is known beforehand: the one
    // derived from the file and this process, for the path and for the link's target,
    // and the one this class itself names for the file.
    QStringList names{real + QStringLiteral(".stormcalc-%1.tmp").arg(QCoreApplication::applicationPid()),
                      path + QStringLiteral(".stormcalc-%1.tmp").arg(QCoreApplication::applicationPid()),
                      AtomicFile::temporaryPathOf(real), AtomicFile::temporaryPathOf(path)};
    names.removeDuplicates();
    for (const QString &name : std::as_const(names)) {
        if (planted == QLatin1String("link"))
            QVERIFY(QFile::link(victim, name));
        else if (planted == QLatin1String("dangling link"))
            QVERIFY(QFile::link(absent, name));
        else
            QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(name).constData()), 0);
    }

    TextFile::writeBytes(path, "new picture");

    QCOMPARE(contentOf(victim), QByteArray("the user's work"));
    QVERIFY(!QFileInfo::exists(absent) && !QFileInfo(absent).isSymLink());
    QCOMPARE(contentOf(real), QByteArray("new picture"));
    QVERIFY(!QFileInfo(real).isSymLink());
    if (throughLink)
        QCOMPARE(QFileInfo(path).symLinkTarget(), real);
    // A planted link is not ours to remove either.
    for (const QString &name : std::as_const(names)) {
        if (planted != QLatin1String("hard link"))
            QVERIFY2(QFileInfo(name).isSymLink(), qPrintable(name));
    }
}

void TestAtomicFile::twoWritersOfOneFile()
{
    // Two saves of the same file at once (two windows of the program): each has its own
    // temporary file, and the last to commit wins whole.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    put(path, "old");
    AtomicFile first(path);
    AtomicFile second(path);
    QVERIFY(first.open());
    QVERIFY(second.open());
    QCOMPARE(first.write("first"), qint64(5));
    QCOMPARE(second.write("second"), qint64(6));
    QVERIFY(first.commit());
    QCOMPARE(contentOf(path), QByteArray("first"));
    QVERIFY2(second.commit(), qPrintable(second.errorString()));
    QCOMPARE(contentOf(path), QByteArray("second"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("options.ini")});
}

void TestAtomicFile::temporaryNamesCannotBeGuessed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.txt"));
    put(path, "old");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const QRegularExpression shape(QStringLiteral("^data\\.txt\\.stormcalc-%1-[0-9a-f]{16}\\.tmp$")
                                       .arg(QCoreApplication::applicationPid()));
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        AtomicFile file(path);
        QVERIFY(file.open());
        QStringList names = entries(dir.path());
        names.removeAll(QStringLiteral("data.txt"));
        QCOMPARE(names.size(), 1);
        QVERIFY2(shape.match(names.first()).hasMatch(), qPrintable(names.first()));
        seen.insert(names.first());
        // Made by this write alone: readable and writable by the user only until it
        // becomes the file, which then keeps the permissions it had.
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(dir.filePath(names.first())).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_mode & 0077, mode_t(0));
        file.write("x");
        QVERIFY(file.commit());
    }
    QCOMPARE(seen.size(), 20);
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::ReadGroup | QFile::ReadOther);
    // The names this class hands out are as random.
    QVERIFY(AtomicFile::temporaryPathOf(path) != AtomicFile::temporaryPathOf(path));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("data.txt")});
}

void TestAtomicFile::strayCleanUpLeavesOthersFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("stopped write") << "options.ini.stormcalc-999999999-0123456789abcdef.tmp" << true;
    QTest::newRow("stopped write of an older version") << "options.ini.stormcalc-999999999.tmp" << true;
    QTest::newRow("short random part") << "options.ini.stormcalc-999999999-0123456789abcde.tmp" << false;
    QTest::newRow("long random part") << "options.ini.stormcalc-999999999-0123456789abcdef0.tmp" << false;
    QTest::newRow("capital letters") << "options.ini.stormcalc-999999999-0123456789ABCDEF.tmp" << false;
    QTest::newRow("not hexadecimal") << "options.ini.stormcalc-999999999-0123456789abcdeg.tmp" << false;
    QTest::newRow("no number") << "options.ini.stormcalc--0123456789abcdef.tmp" << false;
    QTest::newRow("two dashes") << "options.ini.stormcalc-999999999--0123456789abcdef.tmp" << false;
}

void TestAtomicFile::strayCleanUpLeavesOthersFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    const QString victim = outside.filePath(QStringLiteral("mine.txt"));
    put(path, "kept");
    put(victim, "the user's");

    put(dir.filePath(name), "left");
    AtomicFile::removeStrayTemporaries(path);
    QCOMPARE(QFile::exists(dir.filePath(name)), !removed);
    QCOMPARE(contentOf(path), QByteArray("kept"));
    QFile::remove(dir.filePath(name));

    // A link of that name is no temporary file of ours: it stays, and so does its target.
    QVERIFY(QFile::link(victim, dir.filePath(name)));
    AtomicFile::removeStrayTemporaries(path);
    QVERIFY(QFileInfo(dir.filePath(name)).isSymLink());
    QCOMPARE(contentOf(victim), QByteArray("the user's"));
    QFile::remove(dir.filePath(name));

    // Nor is a file of another user's, whatever its name.
    put(dir.filePath(name), "someone else's");
    if (::geteuid() == 0) {
        QCOMPARE(::chown(QFile::encodeName(dir.filePath(name)).constData(), 65534, 65534), 0);
        AtomicFile::removeStrayTemporaries(path);
        QVERIFY(QFile::exists(dir.filePath(name)));
    }
}

// Who may write what, decided from ids and permission bits alone: user 1000 writes, user
// 2000 is someone else, user 0 owns /tmp. The same for every user that runs the test.
void TestAtomicFile::decideWrite_data()
{
    using D = AtomicFile::Decision;
    using F = AtomicFile::EntryFacts;
    QTest::addColumn<F>("entry");
    QTest::addColumn<F>("folder");
    QTest::addColumn<F>("target");
    QTest::addColumn<D>("decision");
    const F nothing{};
    const F home{true, false, false, true, 1000, 1000, 0755};
    const F tmp{true, false, false, true, 0, 0, 01777};
    const F ownFile{true, false, true, false, 1000, 1000, 0644};
    const F othersFile{true, false, true, false, 2000, 2000, 0644};
    const F othersWritable{true, false, true, false, 2000, 2000, 0666};
    const F ownLink{true, true, false, false, 1000, 1000, 0777};
    const F othersLink{true, true, false, false, 2000, 2000, 0777};
    QTest::newRow("new file") << nothing << home << nothing << D::Replace;
    QTest::newRow("own file") << ownFile << home << nothing << D::Replace;
    QTest::newRow("own file in /tmp") << ownFile << tmp << nothing << D::Replace;
    QTest::newRow("own read-only file") << F{true, false, true, false, 1000, 1000, 0444} << home << nothing
                                        << D::RefuseReadOnly;
    QTest::newRow("someone's file, not writable for us") << othersFile << home << nothing << D::RefuseReadOnly;
    QTest::newRow("someone's world-writable file") << othersWritable << home << nothing << D::Replace;
    QTest::newRow("someone's file in /tmp") << othersWritable << tmp << nothing << D::RefuseForeignFile;
    QTest::newRow("group-writable file of our group") << F{true, false, true, false, 2000, 1000, 0664} << home << nothing
                                                      << D::Replace;
    QTest::newRow("group-writable file of another group") << F{true, false, true, false, 2000, 3000, 0664} << home
                                                          << nothing << D::RefuseReadOnly;
    QTest::newRow("folder") << F{true, false, false, true, 1000, 1000, 0755} << home << nothing << D::RefuseFolder;
    QTest::newRow("device") << F{true, false, false, false, 0, 0, 0666} << home << nothing << D::RefuseSpecial;
    QTest::newRow("someone's link in /tmp to our file") << othersLink << tmp << ownFile << D::RefuseForeignLink;
    QTest::newRow("someone's link in /tmp, dangling") << othersLink << tmp << nothing << D::RefuseForeignLink;
    QTest::newRow("someone's link in our folder") << othersLink << home << ownFile << D::RefuseForeignLink;
    QTest::newRow("own link to own file") << ownLink << home << ownFile << D::WriteLinkTarget;
    QTest::newRow("own link in /tmp to own file") << ownLink << tmp << ownFile << D::WriteLinkTarget;
    QTest::newRow("own link, dangling") << ownLink << home << nothing << D::WriteLinkTarget;
    QTest::newRow("own link to someone's file") << ownLink << home << othersWritable << D::RefuseForeignTarget;
    QTest::newRow("own link to own read-only file") << ownLink << home << F{true, false, true, false, 1000, 1000, 0444}
                                                    << D::RefuseReadOnly;
    QTest::newRow("own link to a folder") << ownLink << home << F{true, false, false, true, 1000, 1000, 0755}
                                          << D::RefuseFolder;
    QTest::newRow("own link to own link") << ownLink << home << ownLink << D::WriteLinkTarget;
}

void TestAtomicFile::decideWrite()
{
    QFETCH(AtomicFile::EntryFacts, entry);
    QFETCH(AtomicFile::EntryFacts, folder);
    QFETCH(AtomicFile::EntryFacts, target);
    QFETCH(AtomicFile::Decision, decision);
    const AtomicFile::Writer writer{1000, {1000, 27}};
    QCOMPARE(AtomicFile::decideWrite(entry, folder, target, writer), decision);
}

// Decided by the permission bits, so that root, who could write it, refuses it too.
void TestAtomicFile::readOnlyFileIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("只读.dat"));
    put(path, "old");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QString message;
    try {
        TextFile::writeBytes(path, "new");
    } catch (const StormError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("无法写入文件：%1（文件是只读的）").arg(QDir::toNativeSeparators(path)));
    QCOMPARE(contentOf(path), QByteArray("old"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("只读.dat")});
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0444);
}

// A device is no file to replace: /dev/null stays the device (as root the rename would
// have replaced it).
void TestAtomicFile::deviceIsRefused()
{
    AtomicFile file(QStringLiteral("/dev/null"));
    QVERIFY(!file.open());
    QCOMPARE(file.errorString(), QStringLiteral("这不是普通文件"));
    struct stat st {};
    QCOMPARE(::lstat("/dev/null", &st), 0);
    QVERIFY(S_ISCHR(st.st_mode));
}

void TestAtomicFile::emptyPathIsNamed()
{
    QString written;
    try {
        TextFile::writeBytes(QString(), "x");
    } catch (const StormError &e) {
        written = e.message();
    }
    QCOMPARE(written, QStringLiteral("无法写入文件：（没有给出文件名）"));
    QString read;
    try {
        TextFile::read(QString());
    } catch (const StormError &e) {
        read = e.message();
    }
    QCOMPARE(read, QStringLiteral("无法读取文件：（没有给出文件名）"));
}

// Another user's link in a folder everybody may write in, pointing at a file of ours: the
// write is refused and our file keeps its bytes. Needs a link of another owner, which
// only root can make (lchown); decideWrite covers the rule for every user.
void TestAtomicFile::anotherUsersLinkInStickyFolder()
{
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString ours = dir.filePath(QStringLiteral("ours.ini"));
    put(ours, "our settings");
    const QString link = shared + QStringLiteral("/x.dat");
    QVERIFY(QFile::link(ours, link));
    if (::lchown(QFile::encodeName(link).constData(), 65534, 65534) != 0)
        QSKIP("making a link of another user needs root; decideWrite covers the rule");
    QString message;
    try {
        TextFile::writeBytes(link, "overwritten");
    } catch (const StormError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("无法写入文件：%1（这是另一个用户建立的链接，不能通过它写入）")
                          .arg(QDir::toNativeSeparators(link)));
    QCOMPARE(contentOf(ours), QByteArray("our settings"));
    QVERIFY(QFileInfo(link).isSymLink());

    // Our own link to a file of another user is not written through either.
    const QString theirs = dir.filePath(QStringLiteral("theirs.ini"));
    put(theirs, "their settings");
    QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    const QString ownLink = dir.filePath(QStringLiteral("mine.ini"));
    QVERIFY(QFile::link(theirs, ownLink));
    try {
        TextFile::writeBytes(ownLink, "overwritten");
        message.clear();
    } catch (const StormError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("无法写入文件：%1（链接指向另一个用户的文件，不能通过它写入）")
                          .arg(QDir::toNativeSeparators(ownLink)));
    QCOMPARE(contentOf(theirs), QByteArray("their settings"));
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
