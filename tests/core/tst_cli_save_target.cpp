// What stormcalc-cli writes when the file it is told to write is something it must not
// replace: another user's link in a folder everybody may write in (/tmp), which points at a
// file of ours, and a read-only file. The command ends with the message naming the file and
// the cause; the file pointed at keeps its bytes.
#include "tests/common/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

const QStringList stormArgs{QStringLiteral("storm"), QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("-P"),
                            QStringLiteral("3"), QStringLiteral("--duration"), QStringLiteral("120"),
                            QStringLiteral("--step"), QStringLiteral("5"), QStringLiteral("--dat")};

} // namespace

class TestCliSaveTarget : public QObject {
    Q_OBJECT
private slots:
    void anotherUsersLinkIsNotWrittenThrough();
    void readOnlyFileIsNotReplaced();
};

void TestCliSaveTarget::anotherUsersLinkIsNotWrittenThrough()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString shared = root.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString ours = root.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    QVERIFY(put(ours, "our formulas"));
    const QString link = shared + QStringLiteral("/x.dat");
    QVERIFY(QFile::link(ours, link));
    // Only root can give a link another owner; the rule itself is tested for every user
    // in tst_atomicfile (decideWrite).
    if (::lchown(QFile::encodeName(link).constData(), 65534, 65534) != 0)
        QSKIP("making a link of another user needs root");

    const CliResult r = runCli(stormArgs + QStringList{link});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("无法写入文件：%1（这是另一个用户建立的链接，不能通过它写入）")
                                  .arg(QDir::toNativeSeparators(link)));
    QCOMPARE(contentOf(ours), QByteArray("our formulas"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("x.dat")});
}

// Decided by the permission bits: refused also when root runs it, who could write the file.
void TestCliSaveTarget::readOnlyFileIsNotReplaced()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString dat = root.filePath(QStringLiteral("rain.dat"));
    QVERIFY(put(dat, "kept"));
    QCOMPARE(::chmod(QFile::encodeName(dat).constData(), 0444), 0);
    const CliResult r = runCli(stormArgs + QStringList{dat});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("无法写入文件：%1（文件是只读的）").arg(QDir::toNativeSeparators(dat)));
    QCOMPARE(contentOf(dat), QByteArray("kept"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(dat).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0444);
}

QTEST_GUILESS_MAIN(TestCliSaveTarget)
#include "tst_cli_save_target.moc"
