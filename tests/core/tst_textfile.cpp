/*
 * Tests TextFile, which turns file bytes into lines plus an encoding and back again. decode
 * chooses a Unicode encoding only from a leading byte order mark and otherwise reads GBK,
 * splitting lines at CR LF, LF or a lone CR. encode ends every line with CR LF, and writes GBK
 * text as UTF-8 with its mark when its bytes would otherwise begin like a mark. read, tryRead and
 * readIfExists report a missing or unreadable path differently, and a failed write must leave both
 * the old file and the folder's entries as they were.
 */
#include "common/StormError.h"
#include "common/TextFile.h"

#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Registered so that the enum can serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(TextFile::Encoding)

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as no bytes.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A failing QVERIFY or QCOMPARE here records the failure but returns only from this helper; the
// calling test goes on.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// "北京" in each encoding.
const QByteArray beijingGbk = QByteArray::fromHex("b1b1bea9");
// UTF-8 takes three bytes per character here and GBK two, so the same two characters are 6 bytes
// against 4.
const QByteArray beijingUtf8 = QByteArray::fromHex("e58c97e4baac");
const QString beijing = QStringLiteral("北京");

} // namespace

class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void encodeRefusesCharactersWithoutGbkCode();
    void fixtureRoundTrip_data();
    void fixtureRoundTrip();
    void readUtf16LeFixture();
    void lastLineGainsLineEnd();
    void writeKeepsEncoding_data();
    void writeKeepsEncoding();
    void writeNewIsGbkWithCrLf();
    void writeReplacesExistingFile();
    void readStatus_data();
    void readStatus();
    void readErrors_data();
    void readErrors();
    void writeFailureLeavesOldFile_data();
    void writeFailureLeavesOldFile();
};

// Each row also states the encoding detectEncoding must report. Bytes without a mark, the empty
// file included, count as GBK.
void TestTextFile::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextFile::Encoding>("encoding");

    using E = TextFile::Encoding;
    // No bytes give no lines at all, not one empty line.
    QTest::newRow("empty file") << QByteArray() << QStringList() << E::Gbk;
    QTest::newRow("gbk crlf") << beijingGbk + "\r\na\r\n" << QStringList{beijing, "a"} << E::Gbk;
    QTest::newRow("lf only") << QByteArray("a\nb\n") << QStringList{"a", "b"} << E::Gbk;
    QTest::newRow("cr only") << QByteArray("a\rb\r") << QStringList{"a", "b"} << E::Gbk;
    QTest::newRow("mixed line ends") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"} << E::Gbk;
    QTest::newRow("last line without end") << QByteArray("a\r\nb") << QStringList{"a", "b"} << E::Gbk;
    // A final line end does not open an extra empty line: four ends give four lines, the last of
    // them empty.
    QTest::newRow("blank lines kept") << QByteArray("\r\n\r\na\r\n\r\n") << QStringList{"", "", "a", ""} << E::Gbk;
    // The lone CR ends "a", then CR LF counts as one end for the empty line between.
    QTest::newRow("cr then crlf") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"} << E::Gbk;
    // Only CR followed by LF is paired; LF followed by CR is two separate ends, leaving an empty
    // line.
    QTest::newRow("lf then cr is two ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"} << E::Gbk;
    // Spaces and tabs are part of the line and are not trimmed.
    QTest::newRow("blanks belong to lines") << QByteArray("  a \r\n\t\r\n") << QStringList{"  a ", "\t"} << E::Gbk;
    QTest::newRow("utf8 bom") << QByteArray::fromHex("efbbbf") + beijingUtf8 + "\r\nx\r\n"
                              << QStringList{beijing, "x"} << E::Utf8Bom;
    // A mark with nothing after it still sets the encoding while giving no lines.
    QTest::newRow("utf8 bom only") << QByteArray::fromHex("efbbbf") << QStringList() << E::Utf8Bom;
    QTest::newRow("utf16 le bom") << QByteArray::fromHex("fffe1753ac4e0d000a0078000a00")
                                  << QStringList{beijing, "x"} << E::Utf16LeBom;
    QTest::newRow("utf16 be bom") << QByteArray::fromHex("feff53174eac000d000a0078")
                                  << QStringList{beijing, "x"} << E::Utf16BeBom;
    // Without a mark the bytes are GBK, whatever they look like.
    QTest::newRow("utf8 without bom is gbk") << QByteArray("50001|a") << QStringList{"50001|a"} << E::Gbk;
}

// Checks that decode and detectEncoding agree on the encoding for every row.
void TestTextFile::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(TextFile::Encoding, encoding);
    const TextFile::Content content = TextFile::decode(bytes);
    QCOMPARE(content.lines, lines);
    QCOMPARE(content.encoding, encoding);
    QCOMPARE(TextFile::detectEncoding(bytes), encoding);
}

// Every line, the last one included, is followed by CR LF, and a Unicode encoding always starts
// with its mark.
void TestTextFile::encode_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextFile::Encoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    using E = TextFile::Encoding;
    // An empty list writes nothing, while one empty line writes a CR LF, so the two stay distinct.
    QTest::newRow("no lines") << QStringList() << E::Gbk << QByteArray();
    QTest::newRow("one empty line") << QStringList{""} << E::Gbk << QByteArray("\r\n");
    QTest::newRow("gbk, crlf after the last line") << QStringList{beijing, "a"} << E::Gbk
                                                   << beijingGbk + "\r\na\r\n";
    QTest::newRow("utf8 with mark") << QStringList{beijing} << E::Utf8Bom
                                    << QByteArray::fromHex("efbbbf") + beijingUtf8 + "\r\n";
    // With no lines the mark alone is written, and it reads back as Utf8Bom with no lines.
    QTest::newRow("utf8 no lines keeps mark") << QStringList() << E::Utf8Bom << QByteArray::fromHex("efbbbf");
    QTest::newRow("utf16 le with mark") << QStringList{beijing} << E::Utf16LeBom
                                        << QByteArray::fromHex("fffe1753ac4e0d000a00");
    QTest::newRow("utf16 be with mark") << QStringList{beijing} << E::Utf16BeBom
                                        << QByteArray::fromHex("feff53174eac000d000a");
    // GBK bytes that would begin like the UTF-8 mark read back as UTF-8: such a text is
    // written as UTF-8 with its mark instead, and only such a text.
    QTest::newRow("gbk beginning like the utf8 mark") << QStringList{QStringLiteral("锘勘|a"), beijing} << E::Gbk
        << QByteArray::fromHex("efbbbf" "e99498e58b987c61" "0d0a") + beijingUtf8 + "\r\n";
    // Only the complete three-byte mark at the start triggers UTF-8; two of its bytes leave the
    // text in GBK.
    QTest::newRow("gbk beginning with half the mark") << QStringList{QStringLiteral("锘a")} << E::Gbk
                                                      << QByteArray::fromHex("efbb610d0a");
    // Mark bytes anywhere after the start do not matter, and the text stays GBK.
    QTest::newRow("gbk with the mark's bytes later") << QStringList{"a", QStringLiteral("锘勘")} << E::Gbk
                                                     << QByteArray::fromHex("610d0a" "efbbbfb1" "0d0a");
    // The code page writes U+F8F5 as the single byte FF and U+FA0D as FE 41, so a text
    // beginning with the two would read back as UTF-16 little-endian.
    QTest::newRow("gbk beginning like the utf16 le mark")
        << QStringList{QStringLiteral("\uF8F5\uFA0D|a")} << E::Gbk
        << QByteArray::fromHex("efbbbf" "efa3b5" "efa88d" "7c61" "0d0a");
    // FF without FE after it is no UTF-16 mark, so GBK is kept.
    QTest::newRow("gbk beginning with FF and no FE")
        << QStringList{QStringLiteral("\uF8F5a")} << E::Gbk << QByteArray::fromHex("ff610d0a");
    // As with the UTF-8 mark, FF FE later in the text leaves it GBK.
    QTest::newRow("gbk with FF FE later")
        << QStringList{"a", QStringLiteral("\uF8F5\uFA0D")} << E::Gbk << QByteArray::fromHex("610d0a" "fffe41" "0d0a");
}

// The encoding that decode reads back is not compared, because the rows rewritten as UTF-8 come
// back as Utf8Bom even though they were asked for as Gbk.
void TestTextFile::encode()
{
    QFETCH(QStringList, lines);
    QFETCH(TextFile::Encoding, encoding);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> encoded = TextFile::encode(lines, encoding);
    QVERIFY(encoded.has_value());
    // Comparing in hex makes a mismatch print as readable bytes.
    QCOMPARE(encoded->toHex(), bytes.toHex());
    // What is written reads back as the same lines.
    QCOMPARE(TextFile::decode(*encoded).lines, lines);
}

// encode returns no value, rather than replacement bytes, when a character has no GBK code.
void TestTextFile::encodeRefusesCharactersWithoutGbkCode()
{
    // The emoji lies outside the Basic Multilingual Plane and has no GBK code; the two Chinese
    // characters and the space do.
    const QStringList lines{QStringLiteral("北京 \U0001F600")};
    QVERIFY(!TextFile::encode(lines, TextFile::Encoding::Gbk).has_value());
    // The Unicode encodings hold every character.
    const std::optional<QByteArray> utf8 = TextFile::encode(lines, TextFile::Encoding::Utf8Bom);
    QVERIFY(utf8.has_value());
    QCOMPARE(TextFile::decode(*utf8).lines, lines);
}

// Each fixture is a real file whose encoding, first line and line count are known.
void TestTextFile::fixtureRoundTrip_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<TextFile::Encoding>("encoding");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<int>("lineCount");
    QTest::newRow("gbk crlf from a windows editor")
        << "gbk_crlf.txt" << TextFile::Encoding::Gbk << QStringLiteral("// 自定义暴雨强度公式") << 10;
    QTest::newRow("utf8 with mark") << "utf8_bom.txt" << TextFile::Encoding::Utf8Bom
                                    << QStringLiteral("// 另一个编辑器保存的文件（UTF-8 带 BOM）") << 4;
    QTest::newRow("utf16 le with mark") << "utf16le_bom.txt" << TextFile::Encoding::Utf16LeBom
                                        << QStringLiteral("// UTF-16 小端") << 2;
}

// Reading a fixture and writing it again must give identical bytes. Because write ends every line
// with CR LF, this holds only for fixtures whose every line, the last included, already ends that
// way.
void TestTextFile::fixtureRoundTrip()
{
    QFETCH(QString, fixture);
    QFETCH(TextFile::Encoding, encoding);
    QFETCH(QString, firstLine);
    QFETCH(int, lineCount);

    const QString source = TestPaths::testData(QStringLiteral("userformulas/") + fixture);
    const TextFile::Content content = TextFile::read(source);
    QCOMPARE(content.encoding, encoding);
    QCOMPARE(content.lines.size(), lineCount);
    // The size check comes first, so when it fails the test returns before first() can touch an
    // empty list.
    QCOMPARE(content.lines.first(), firstLine);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(fixture);
    // write takes the Content as read, so the encoding found in the fixture is the one written.
    TextFile::write(copy, content);
    QCOMPARE(readBytes(copy).toHex(), readBytes(source).toHex());
}

void TestTextFile::readUtf16LeFixture()
{
    const TextFile::Content content = TextFile::read(TestPaths::testData("userformulas/utf16le_bom.txt"));
    QCOMPARE(content.encoding, TextFile::Encoding::Utf16LeBom);
    QCOMPARE(content.lines, (QStringList{QStringLiteral("// UTF-16 小端"),
                                         QStringLiteral("50006|四川省|成都市|4369|2500|0.55||11|0.72")}));
}

// Rewriting a file normalises its line ends: the missing end of the last line is added, and LF and
// CR become CR LF.
void TestTextFile::lastLineGainsLineEnd()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    writeRaw(path, beijingGbk + "\r\nlast");
    TextFile::write(path, TextFile::read(path));
    QCOMPARE(readBytes(path), beijingGbk + "\r\nlast\r\n");

    // LF and CR line ends become CR LF.
    writeRaw(path, "a\nb\rc\n");
    TextFile::write(path, TextFile::read(path));
    QCOMPARE(readBytes(path), QByteArray("a\r\nb\r\nc\r\n"));
}

void TestTextFile::writeKeepsEncoding_data()
{
    QTest::addColumn<TextFile::Encoding>("encoding");
    QTest::newRow("gbk") << TextFile::Encoding::Gbk;
    QTest::newRow("utf8") << TextFile::Encoding::Utf8Bom;
    QTest::newRow("utf16 le") << TextFile::Encoding::Utf16LeBom;
    QTest::newRow("utf16 be") << TextFile::Encoding::Utf16BeBom;
}

// The file name is non-ASCII, and an empty line sits between two others, so each encoding must
// round-trip both the path and a blank line.
void TestTextFile::writeKeepsEncoding()
{
    QFETCH(TextFile::Encoding, encoding);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义.txt"));
    const QStringList lines{QStringLiteral("// 注释"), QString(), QStringLiteral("50001|江苏省|南京市|4369|2000|0.5||10|0.7")};
    TextFile::write(path, lines, encoding);
    const TextFile::Content back = TextFile::read(path);
    QCOMPARE(back.encoding, encoding);
    QCOMPARE(back.lines, lines);
}

void TestTextFile::writeNewIsGbkWithCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.txt");
    // writeNew takes no encoding; the bytes show it writes GBK with CR LF after each line, the
    // empty middle line included.
    TextFile::writeNew(path, {beijing, QString(), "x"});
    QCOMPARE(readBytes(path).toHex(), (beijingGbk + "\r\n\r\nx\r\n").toHex());
}

// The existing file is longer than the new content, so the result also shows it was replaced
// rather than partly overwritten.
void TestTextFile::writeReplacesExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    writeRaw(path, "old old old old\r\n");
    // QDir::Hidden is included in the listing below so that a leftover dot-file would be caught
    // too.
    TextFile::writeNew(path, {"new"});
    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    // Only the file itself is in the folder: no temporary file is left over.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

// The status is kept as an int so the column needs no registered metatype. Each row's path is
// relative to a fresh folder holding file.txt and an empty subfolder named folder.
void TestTextFile::readStatus_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("status");
    QTest::newRow("existing file") << "file.txt" << int(TextFile::ReadStatus::Ok);
    QTest::newRow("missing file") << "nothing.txt" << int(TextFile::ReadStatus::Missing);
    // A path under a folder that does not exist is also Missing, not Unreadable.
    QTest::newRow("missing folder") << "nofolder/nothing.txt" << int(TextFile::ReadStatus::Missing);
    // An existing folder cannot be read as a file, so it is Unreadable rather than Missing.
    QTest::newRow("a folder") << "folder" << int(TextFile::ReadStatus::Unreadable);
}

void TestTextFile::readStatus()
{
    QFETCH(QString, relative);
    QFETCH(int, status);
    QTemporaryDir dir;
    writeRaw(dir.filePath("file.txt"), "a\r\n");
    QVERIFY(QDir(dir.path()).mkdir("folder"));

    TextFile::Content content;
    QString reason;
    // tryRead returns its status and fills content and, on failure, reason through the out
    // parameters.
    QCOMPARE(int(TextFile::tryRead(dir.filePath(relative), content, &reason)), status);
    if (status == int(TextFile::ReadStatus::Ok))
        QCOMPARE(content.lines, QStringList{"a"});
    if (status == int(TextFile::ReadStatus::Unreadable))
        QVERIFY(!reason.isEmpty());
    // readIfExists gives a value for an existing file and none for a missing one; its Unreadable
    // case throws and is covered by readErrors.
    if (status == int(TextFile::ReadStatus::Ok))
        QVERIFY(TextFile::readIfExists(dir.filePath(relative)).has_value());
    if (status == int(TextFile::ReadStatus::Missing))
        QVERIFY(!TextFile::readIfExists(dir.filePath(relative)).has_value());
}

void TestTextFile::readErrors_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("missingIsError");
    QTest::newRow("missing") << "nothing.txt" << QStringLiteral("文件不存在：") << false;
    QTest::newRow("folder") << "folder" << QStringLiteral("无法读取文件：") << true;
}

// read throws StormError both for a missing path and for an unreadable one, with a message that
// starts with a row-specific prefix and the native form of the path.
void TestTextFile::readErrors()
{
    QFETCH(QString, relative);
    QFETCH(QString, prefix);
    QFETCH(bool, missingIsError);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString path = dir.filePath(relative);

    try {
        TextFile::read(path);
        // Reached only if read returned normally.
        QFAIL("read did not throw");
    } catch (const StormError &error) {
        QVERIFY2(error.message().startsWith(prefix + QDir::toNativeSeparators(path)), qPrintable(error.message()));
    }

    // readIfExists tells the two apart: missing is no error, unreadable is.
    bool threw = false;
    try {
        // In the missing row this check runs and passes; in the folder row readIfExists throws
        // before the check is reached.
        QVERIFY(!TextFile::readIfExists(path).has_value());
    } catch (const StormError &) {
        threw = true;
    }
    QCOMPARE(threw, missingIsError);
}

void TestTextFile::writeFailureLeavesOldFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("oldFile");
    // The tests run as root, so permissions cannot make a write fail; these paths can.
    QTest::newRow("target is a folder") << "folder" << QStringList{"x"} << "folder/inside.txt";
    // The path runs through a regular file as if it were a folder, so the write cannot even create
    // its file.
    QTest::newRow("parent is a regular file") << "old.txt/new.txt" << QStringList{"x"} << "old.txt";
    // Here the path is fine and the failure comes from encoding, since GBK has no code for the
    // emoji.
    QTest::newRow("character without a gbk code") << "old.txt" << QStringList{QStringLiteral("\U0001F600")}
                                                  << "old.txt";
}

// Each row writes an old GBK file, tries writeNew on the target and expects a StormError.
// Afterwards the old file's bytes and the folder's entry list must be unchanged, so no partial or
// temporary file may remain.
void TestTextFile::writeFailureLeavesOldFile()
{
    QFETCH(QString, target);
    QFETCH(QStringList, lines);
    QFETCH(QString, oldFile);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QByteArray oldBytes = beijingGbk + "\r\nold\r\n";
    writeRaw(dir.filePath(oldFile), oldBytes);
    // Hidden entries are listed as well, so a leftover temporary dot-file would show up in the
    // comparison below.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QString path = dir.filePath(target);
    try {
        TextFile::writeNew(path, lines);
        QFAIL("write did not throw");
    } catch (const StormError &error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(path)),
                 qPrintable(error.message()));
        // The message must be longer than the prefix and path plus two characters, so that a
        // reason follows them.
        QVERIFY2(error.message().size() > QStringLiteral("无法写入文件：").size() + path.size() + 2,
                 "the message gives a reason");
    }
    QCOMPARE(readBytes(dir.filePath(oldFile)), oldBytes);
    // The same listing as before the write, compared whole, shows the failed write neither created
    // nor removed any entry.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
