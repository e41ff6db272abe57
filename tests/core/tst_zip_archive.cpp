// Archive files through ZipArchive, with archives made by Info-ZIP zip and read back by
// Info-ZIP unzip: entry names and attributes (links, "../" and absolute names, folders,
// executables), extraction under a bound, damaged archives, and archives of files with
// Chinese names written and read again.
#include "common/StormError.h"
#include "common/ZipArchive.h"

#include "tests/common/TestFiles.h"
#include "tests/common/UpdateTestPackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using UpdateTestPackage::File;
using namespace TestFiles;

namespace {

// The entry of that name; fails the test when there is none.
ZipArchive::FileEntry entryNamed(const QList<ZipArchive::FileEntry> &entries, const QString &name)
{
    for (const ZipArchive::FileEntry &e : entries)
        if (e.name == name)
            return e;
    QTest::qFail(qPrintable(QStringLiteral("no entry %1").arg(name)), __FILE__, __LINE__);
    return {};
}

// The message of the StormError of that type that `work` throws, empty when it throws none.
template <typename Error, typename Work>
QString errorOf(Work work)
{
    try {
        work();
    } catch (const Error &e) {
        return e.message();
    }
    return {};
}

// The general-purpose flags of every local and every central header, read by hand.
QList<quint16> headerFlags(const QByteArray &zip)
{
    QList<quint16> flags;
    const auto at16 = [&](qsizetype i) { return qFromLittleEndian<quint16>(zip.constData() + i); };
    const auto at32 = [&](qsizetype i) { return qFromLittleEndian<quint32>(zip.constData() + i); };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return flags;
    qsizetype at = at32(end + 16);
    for (int i = 0; i < at16(end + 10); ++i) {
        flags << at16(at + 8);
        const qsizetype local = at32(at + 42);
        flags << at16(local + 6);
        at += 46 + at16(at + 28) + at16(at + 30) + at16(at + 32);
    }
    return flags;
}

} // namespace

class TestZipArchive : public QObject {
    Q_OBJECT

private slots:
    void entryKinds_data();
    void entryKinds();
    void namesAsStored_data();
    void namesAsStored();
    void extractUnderBound_data();
    void extractUnderBound();
    void damagedArchives_data();
    void damagedArchives();
    void damagedEntryData_data();
    void damagedEntryData();
    void packFilesRoundTrip_data();
    void packFilesRoundTrip();
    void packNoFiles();
    void packMissingFile();
    void markNamesUtf8OfDamagedBytes();
    void entryLargerThanClaimed();
    void messagesAreChinese_data();
    void messagesAreChinese();

private:
    QString write(const QByteArray &zip)
    {
        const QString path = m_dir.filePath(QStringLiteral("p%1.zip").arg(++m_count));
        if (!writeBytes(path, zip))
            QTest::qFail("cannot write the archive", __FILE__, __LINE__);
        return path;
    }
    QTemporaryDir m_dir;
    int m_count = 0;
};

void TestZipArchive::entryKinds_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<qulonglong>("size");
    using UpdateTestPackage::buildZip;
    QTest::newRow("file") << buildZip({{QStringLiteral("a.txt"), "abc"}}) << "a.txt" << false << false << false
                          << qulonglong(3);
    QTest::newRow("executable") << buildZip({{QStringLiteral("run"), "#!/bin/sh\n", {}, true}}) << "run" << false
                                << false << true << qulonglong(10);
    // zip stores no folder entries for the files it is given; a name ending in "/" is one.
    QTest::newRow("folder") << UpdateTestPackage::renameEntry(buildZip({{QStringLiteral("resx"), {}}}), "resx", "res/")
                            << "res/" << true << false << false << qulonglong(0);
    QTest::newRow("link out") << buildZip({{QStringLiteral("link"), {}, QStringLiteral("../outside")}}) << "link"
                              << false << true << false << qulonglong(10);
    QTest::newRow("link to a system file") << buildZip({{QStringLiteral("res/x.jpg"), {}, QStringLiteral("/etc/passwd")}})
                                           << "res/x.jpg" << false << true << false << qulonglong(11);
}

void TestZipArchive::entryKinds()
{
    QFETCH(QByteArray, zip);
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, link);
    QFETCH(bool, executable);
    QFETCH(qulonglong, size);
    const ZipArchive::ArchiveFile archive(write(zip));
    const ZipArchive::FileEntry e = entryNamed(archive.entries(), name);
    QCOMPARE(e.folder, folder);
    QCOMPARE(e.link, link);
    QCOMPARE(e.executable, executable);
    QCOMPARE(e.special, false);
    QCOMPARE(e.encrypted, false);
    QCOMPARE(e.methodSupported, true);
    QVERIFY(e.sizeKnown);
    QCOMPARE(e.size, size);
}

void TestZipArchive::namesAsStored_data()
{
    // Names zip itself refuses to store are put in place afterwards, byte for byte: the
    // archive gives them as they stand, the judging is the caller's.
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QStringList>("names");
    using namespace UpdateTestPackage;
    QTest::newRow("parent folder") << renameEntry(buildZip({{QStringLiteral("xx/evil.txt"), "evil"}}), "xx/evil.txt",
                                                  "../evil.txt")
                                   << QStringList{"../evil.txt"};
    QTest::newRow("parent folder deeper")
        << renameEntry(buildZip({{QStringLiteral("res/xx/xx/e.txt"), "evil"}}), "res/xx/xx/e.txt", "res/../../e.txt")
        << QStringList{"res/../../e.txt"};
    QTest::newRow("absolute") << renameEntry(buildZip({{QStringLiteral("xetc-evil"), "evil"}}), "xetc-evil", "/etc-evil")
                              << QStringList{"/etc-evil"};
    QTest::newRow("backslashes") << buildZip({{QStringLiteral("..\\evil.txt"), "evil"}}) << QStringList{"..\\evil.txt"};
    QTest::newRow("utf-8 flag") << markNamesUtf8(buildZip({{QStringLiteral("北京.jpg"), "x"}}))
                                << QStringList{QStringLiteral("北京.jpg")};
    // Without the flag the bytes of "北" (E5 8C 97) read as code page 437 are "σîù".
    QTest::newRow("code page 437") << buildZip({{QStringLiteral("北.jpg"), "x"}}) << QStringList{QStringLiteral("σîù.jpg")};
    // An archive made on Chinese Windows: GBK bytes without the flag ("北京" is B1 B1 BE A9).
    QTest::newRow("gbk without the flag") << renameEntry(buildZip({{QStringLiteral("res/abcd.jpg"), "x"}}), "res/abcd.jpg",
                                                         "res/\xB1\xB1\xBE\xA9.jpg")
                                          << QStringList{QStringLiteral("res/北京.jpg")};
}

void TestZipArchive::namesAsStored()
{
    QFETCH(QByteArray, zip);
    QFETCH(QStringList, names);
    const ZipArchive::ArchiveFile archive(write(zip));
    QStringList got;
    for (const ZipArchive::FileEntry &e : archive.entries())
        got << e.name;
    QCOMPARE(got, names);
}

void TestZipArchive::extractUnderBound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<long long>("bound");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty") << 0 << 0LL << false;
    QTest::newRow("exactly the bound") << 1000 << 1000LL << false;
    QTest::newRow("one byte over") << 1001 << 1000LL << true;
    QTest::newRow("several chunks") << 300000 << 300000LL << false;
    QTest::newRow("several chunks, one over") << 300001 << 300000LL << true;
    QTest::newRow("far over") << 300000 << 10LL << true;
}

void TestZipArchive::extractUnderBound()
{
    QFETCH(int, size);
    QFETCH(long long, bound);
    QFETCH(bool, refused);
    QByteArray content(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        content[i] = char('a' + (i * 7 + i / 13) % 26);
    const ZipArchive::ArchiveFile archive(write(UpdateTestPackage::buildZip({{QStringLiteral("big.bin"), content}})));
    const ZipArchive::FileEntry e = entryNamed(archive.entries(), QStringLiteral("big.bin"));
    const QString target = m_dir.filePath(QStringLiteral("out-%1").arg(++m_count));
    long long written = -1;
    const QString message = errorOf<ZipArchive::TooLarge>([&] { written = archive.extract(e, target, bound); });
    if (refused) {
        QCOMPARE(message, QStringLiteral("压缩包中的“big.bin”解压后超过%1字节").arg(bound));
        QVERIFY(QFileInfo(target).size() <= bound);
    } else {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(written, (long long)size);
        QCOMPARE(readBytes(target), content);
    }
}

void TestZipArchive::damagedArchives_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("html page") << QByteArray("<html><body>404</body></html>");
    const QByteArray zip = UpdateTestPackage::buildZip({{QStringLiteral("a.txt"), QByteArray(1000, 'a')}});
    QTest::newRow("cut short") << zip.left(zip.size() / 2);
    QTest::newRow("end record only, wrong count") << QByteArray("PK\x05\x06\0\0\0\0\x01\0\x01\0\0\0\0\0\0\0\0\0\0\0", 22);
}

void TestZipArchive::damagedArchives()
{
    QFETCH(QByteArray, bytes);
    const QString path = write(bytes);
    const QString message = errorOf<ZipArchive::Unreadable>([&] {
        const ZipArchive::ArchiveFile archive(path);
        archive.entries();
    });
    QVERIFY2(message.startsWith(QStringLiteral("无法读取压缩包：")), qPrintable(message));
    QVERIFY2(message.size() > QStringLiteral("无法读取压缩包：").size(), qPrintable(message));
}

void TestZipArchive::damagedEntryData_data()
{
    QTest::addColumn<QByteArray>("zip");
    QByteArray content;
    for (int i = 0; i < 5000; ++i)
        content += char('a' + (i * i) % 26);
    const QByteArray zip = UpdateTestPackage::buildZip({{QStringLiteral("a.txt"), content}});
    // The directory's checksum no longer matches the one of the local header and the data.
    QTest::newRow("checksum") << UpdateTestPackage::claimChecksum(zip, "a.txt", 0x12345678);
    // A byte in the middle of the compressed data changed.
    const qsizetype data = 30 + qFromLittleEndian<quint16>(zip.constData() + 26) + qFromLittleEndian<quint16>(zip.constData() + 28);
    const qsizetype length = qFromLittleEndian<quint32>(zip.constData() + 18);
    QByteArray flipped = zip;
    flipped[data + length / 2] = char(flipped.at(data + length / 2) ^ 0x55);
    QTest::newRow("data") << flipped;
}

void TestZipArchive::damagedEntryData()
{
    // Refused when opened (the headers disagree) or when the data are read to their end
    // (the checksum or the inflating fails); never taken as they read.
    QFETCH(QByteArray, zip);
    const QString path = write(zip);
    const QString target = m_dir.filePath(QStringLiteral("damaged-%1.txt").arg(++m_count));
    const QString message = errorOf<ZipArchive::Unreadable>([&] {
        const ZipArchive::ArchiveFile archive(path);
        archive.extract(entryNamed(archive.entries(), QStringLiteral("a.txt")), target, 1 << 20);
    });
    QVERIFY2(message.startsWith(QStringLiteral("无法读取压缩包")), qPrintable(message));
}

void TestZipArchive::packFilesRoundTrip_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("chinese") << QStringList{QStringLiteral("信息.txt"), QStringLiteral("北京-北京.jpg")};
    QTest::newRow("folders") << QStringList{QStringLiteral("res/广东-广州.jpg"), QStringLiteral("a/b/c.txt")};
    QTest::newRow("ascii only") << QStringList{QStringLiteral("1234.txt")};
    QTest::newRow("outside the basic plane") << QStringList{QStringLiteral("雨𠀀.txt")};
}

void TestZipArchive::packFilesRoundTrip()
{
    QFETCH(QStringList, names);
    QTemporaryDir sources;
    QVERIFY(sources.isValid());
    QList<ZipArchive::FileSource> files;
    QHash<QString, QByteArray> contents;
    for (const QString &name : names) {
        const QByteArray content = name.toUtf8().repeated(200) + "\r\n";
        const QString path = sources.filePath(QString::number(contents.size()) + QStringLiteral(".src"));
        QVERIFY(writeBytes(path, content));
        contents.insert(name, content);
        files.append({name, path});
    }
    const QString zipPath = m_dir.filePath(QStringLiteral("packed-%1.zip").arg(++m_count));
    ZipArchive::packFiles(files, zipPath);

    // Every name promises UTF-8, in the local and the central header alike, and every entry
    // is compressed with Deflate (method 8 at offset 10 of the local header).
    const QByteArray bytes = readBytes(zipPath);
    const QList<quint16> flags = headerFlags(bytes);
    QCOMPARE(flags.size(), 2 * names.size());
    for (const quint16 f : flags)
        QVERIFY2(f & 0x0800, qPrintable(QString::number(f, 16)));
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 8), quint16(8));

    // Info-ZIP unzip gives back the names and the data.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess unzip;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    unzip.setProcessEnvironment(environment);
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), zipPath, QStringLiteral("-d"), out.path()});
    QVERIFY(unzip.waitForFinished(60000));
    QCOMPARE(unzip.exitCode(), 0);
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        QCOMPARE(readBytes(out.filePath(it.key())), it.value());

    // And so does the archive's own reader.
    const ZipArchive::ArchiveFile archive(zipPath);
    QStringList got;
    for (const ZipArchive::FileEntry &e : archive.entries()) {
        got << e.name;
        const QString target = out.filePath(QStringLiteral("again.bin"));
        QCOMPARE(archive.extract(e, target, 1 << 20), (long long)contents.value(e.name).size());
        QCOMPARE(readBytes(target), contents.value(e.name));
    }
    QCOMPARE(got, names);
}

void TestZipArchive::packNoFiles()
{
    const QString zipPath = m_dir.filePath(QStringLiteral("empty.zip"));
    ZipArchive::packFiles({}, zipPath);
    QCOMPARE(readBytes(zipPath), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    const ZipArchive::ArchiveFile archive(zipPath);
    QVERIFY(archive.entries().isEmpty());
}

void TestZipArchive::packMissingFile()
{
    const QString zipPath = m_dir.filePath(QStringLiteral("missing.zip"));
    const QString missing = m_dir.filePath(QStringLiteral("no such file.txt"));
    const QString message = errorOf<StormError>([&] { ZipArchive::packFiles({{QStringLiteral("a.txt"), missing}}, zipPath); });
    QVERIFY2(!message.isEmpty(), "a missing file was packed");
    QVERIFY(!QFileInfo::exists(zipPath));
}

void TestZipArchive::markNamesUtf8OfDamagedBytes()
{
    const QByteArray zip = UpdateTestPackage::buildZip({{QStringLiteral("a.txt"), "a"}});
    for (const QByteArray &bytes : {QByteArray(), QByteArray("no archive"), zip.left(zip.size() - 10),
                                    zip.left(zip.size() - 22) + QByteArray("PK\x05\x06", 4) + QByteArray(18, '\x7f')}) {
        const QString message = errorOf<StormError>([&] { ZipArchive::markNamesUtf8(bytes); });
        QCOMPARE(message, QStringLiteral("压缩包已损坏"));
    }
    // More entries than the plain end record can count.
    QByteArray many = zip;
    qToLittleEndian<quint16>(0xFFFF, many.data() + many.size() - 22 + 10);
    QCOMPARE(errorOf<StormError>([&] { ZipArchive::markNamesUtf8(many); }), QStringLiteral("压缩包太大，无法打包"));
    // A sound archive gets the flag everywhere.
    for (const quint16 f : headerFlags(ZipArchive::markNamesUtf8(zip)))
        QVERIFY(f & 0x0800);
}

// An entry whose data go beyond the size both its headers claim: the data are refused as
// soon as they pass that size, in memory and on disk, with the entry named in Chinese.
void TestZipArchive::entryLargerThanClaimed()
{
    QByteArray content;
    for (int i = 0; i < 5000; ++i)
        content += char('a' + (i * 7) % 26);
    QByteArray zip = UpdateTestPackage::buildZip({{QStringLiteral("a.txt"), content}});
    // The uncompressed size in the local header (offset 22) and in the central one.
    QCOMPARE(qFromLittleEndian<quint32>(zip.constData() + 22), quint32(content.size()));
    qToLittleEndian<quint32>(100, zip.data() + 22);
    zip = UpdateTestPackage::claimSize(zip, "a.txt", 100);
    const QString expected = QStringLiteral("无法读取压缩包中的“a.txt”：解压后的数据比压缩包记录的大小（100字节）多");

    const QString target = m_dir.filePath(QStringLiteral("larger-%1.txt").arg(++m_count));
    const QString onDisk = errorOf<ZipArchive::Unreadable>([&] {
        const ZipArchive::ArchiveFile archive(write(zip));
        const ZipArchive::FileEntry e = entryNamed(archive.entries(), QStringLiteral("a.txt"));
        QCOMPARE(e.size, 100ull);
        archive.extract(e, target, 1 << 20);
    });
    QCOMPARE(onDisk, expected);
    QVERIFY(QFileInfo(target).size() <= 100 + 64 * 1024);
    QVERIFY(QFileInfo(target).size() < content.size());

    QCOMPARE(errorOf<ZipArchive::Unreadable>([&] { ZipArchive::unpack(zip); }), expected);
}

void TestZipArchive::messagesAreChinese_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected"); // the start of the message
    QTest::newRow("no zip") << "no zip" << QStringLiteral("无法读取压缩包：");
    QTest::newRow("missing archive") << "missing archive" << QStringLiteral("无法读取压缩包：");
    QTest::newRow("target in a missing folder") << "missing folder" << QStringLiteral("无法写入文件：");
    QTest::newRow("target is a folder") << "folder" << QStringLiteral("无法写入文件：");
    QTest::newRow("file to pack is missing") << "pack missing" << QStringLiteral("无法读取文件：");
}

// What libzip and the file system say reaches the user in Chinese, naming the file.
void TestZipArchive::messagesAreChinese()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    const QByteArray zip = UpdateTestPackage::buildZip({{QStringLiteral("a.txt"), "abc"}});
    QString message;
    QString named;
    if (kind == u"no zip") {
        named = write("<html>404</html>" + QByteArray(100, ' '));
        message = errorOf<StormError>([&] { ZipArchive::ArchiveFile archive(named); });
        QVERIFY2(message.endsWith(QStringLiteral("（不是zip压缩包）")), qPrintable(message));
    } else if (kind == u"missing archive") {
        named = m_dir.filePath(QStringLiteral("none.zip"));
        message = errorOf<StormError>([&] { ZipArchive::ArchiveFile archive(named); });
        QVERIFY2(message.endsWith(QStringLiteral("（文件或文件夹不存在）")), qPrintable(message));
    } else if (kind == u"missing folder" || kind == u"folder") {
        named = kind == u"folder" ? m_dir.path() : m_dir.filePath(QStringLiteral("no/such/folder/a.txt"));
        message = errorOf<StormError>([&] {
            const ZipArchive::ArchiveFile archive(write(zip));
            archive.extract(entryNamed(archive.entries(), QStringLiteral("a.txt")), named, 1000);
        });
    } else {
        named = m_dir.filePath(QStringLiteral("不在.txt"));
        message = errorOf<StormError>(
            [&] { ZipArchive::packFiles({{QStringLiteral("a.txt"), named}}, m_dir.filePath(QStringLiteral("out.zip"))); });
        QCOMPARE(message, QStringLiteral("无法读取文件：%1（文件或文件夹不存在）").arg(QDir::toNativeSeparators(named)));
    }
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    if (!named.isEmpty())
        QVERIFY2(message.contains(QDir::toNativeSeparators(named)), qPrintable(message));
    // No English word of the library or the system is left ("zip" is the format's name).
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    QString withoutPaths = message;
    if (!named.isEmpty())
        withoutPaths.remove(QDir::toNativeSeparators(named));
    withoutPaths.remove(QDir::toNativeSeparators(m_dir.path()));
    withoutPaths.remove(QStringLiteral("zip"));
    QVERIFY2(!english.match(withoutPaths).hasMatch(), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_zip_archive.moc"
