// The atomic replacement of a file and the clean-up of what a stopped write leaves.
#include "shell/AtomicFile.h"
#include "shell/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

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
};

void TestAtomicFile::replacesAndKeepsNothingElse()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义管道.ini"));
    put(path, "old");
    AtomicFile file(path);
    QVERIFY(file.open());
    QVERIFY(QFile::exists(AtomicFile::temporaryPathOf(path)));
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
    QVERIFY(file.open());
    file.write("x");
    QVERIFY(!file.commit());
    QVERIFY(!file.errorString().isEmpty());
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

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
