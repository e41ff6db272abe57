// options.ini: the absent-values of every key, the order in which the keys are written,
// the encoding of a new file, and files that are damaged or half-filled.
#include "book/Settings.h"
#include "tests/common/OptionsFixtures.h"
#include "tests/common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace OptionsFixtures;
using TestFiles::readBytes;

namespace {

// Opens with Truncate, so the file holds exactly these bytes, even when an earlier write left a
// longer file at the same path.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Splits only on "\r\n" and drops lines that are blank after trimming. Blank lines between
// sections and the empty piece after the final line break therefore never count. A bare "\n" does
// not split, so a stray line feed stays inside its line and shows up in the comparison.
QStringList nonEmptyLines(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    const QString text = decoder.decode(bytes);
    QStringList lines;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

// Each slot is one Qt Test case. A slot ending in _data fills a table of rows, and the slot of the
// same name without the suffix runs once for each row, reading that row's values with QFETCH.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void missingFileGivesDefaults();
    void damagedFileGivesDefaults_data();
    void damagedFileGivesDefaults();
    void badValuesGiveTheirKeysDefault_data();
    void badValuesGiveTheirKeysDefault();
    void presentButEmptyDitchValues();
    void newFileKeyOrderAndEncoding();
    void roundTrip();
    void noModeButtonWritesNoModeKey_data();
    void noModeButtonWritesNoModeKey();
    void existingFileKeepsItsOtherLines();
    void unwritablePathIsNotReported();
    void lineBreaksInTextsAddNoLines();
};

// The temporary folder is new and empty, so options.ini does not exist. Comparing with
// StoredOptions{} alone would still pass if the defaults themselves changed. The explicit
// QCOMPAREs below fix the actual absent-values.
void TestSettings::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    const StoredOptions o = Settings::loadOptions(dir.filePath(QStringLiteral("options.ini")));
    compareInputs(o, StoredOptions{});
    QCOMPARE(o.calcType, 1);
    QCOMPARE(o.calcByInner, true);
    QCOMPARE(o.showMainOnly, false);
    QCOMPARE(o.gouKuan, QStringLiteral("0.40"));
    QCOMPARE(o.gouCuCaoXiShu, QStringLiteral("0.013"));
    QCOMPARE(o.pipeIndex, -1);
    QCOMPARE(o.formulaIndex, 0);
    QCOMPARE(o.showAreaDefine, true);
    QCOMPARE(o.scrollBookToBottom, false);
    QVERIFY(o.repeatYear.isEmpty());
    QVERIFY(o.province.isEmpty());
}

// Every row must load as StoredOptions{}. A file that cannot be parsed, or that has no [LASTDATA]
// section, gives no value at all, not a partial one.
void TestSettings::damagedFileGivesDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray binary;
    // The 512 bytes come from a fixed formula, so every run sees the same garbage. Because 37 is
    // odd, each run of 256 steps hits every byte value once, e.g. i=0 gives 11 and i=1 gives 48.
    for (int i = 0; i < 512; ++i)
        binary.append(char((i * 37 + 11) & 0xFF));
    QTest::newRow("binary garbage") << binary;
    QTest::newRow("empty file") << QByteArray();
    // The keys come before any section header, so the loader must ignore them. The expected values
    // show that the key's 3 does not reach calcType.
    QTest::newRow("no sections") << QByteArray("计算类型序号=3\r\n省=x\r\n");
    QTest::newRow("broken header") << gbk(QStringLiteral("[LASTDATA\r\n计算类型序号=3\r\n"));
    // The explicit length 7 keeps the embedded zero bytes. Without it, the literal would end at
    // the first \0 after the byte-order mark.
    QTest::newRow("truncated utf-16") << QByteArray("\xFF\xFE[\0L\0A", 7);
}

void TestSettings::damagedFileGivesDefaults()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    writeBytes(path, bytes);
    compareInputs(Settings::loadOptions(path), StoredOptions{});
}

// Each key falls back to its own absent-value independently, so one bad key does not reset the
// others in the same file.
void TestSettings::badValuesGiveTheirKeysDefault_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("calcType");
    QTest::addColumn<int>("pipeIndex");
    QTest::addColumn<int>("formulaIndex");
    QTest::addColumn<bool>("byInner");
    QTest::addColumn<bool>("mainOnly");
    // No value parses, so each key takes the absent-value that missingFileGivesDefaults fixes: 1,
    // -1, 0, true, false.
    QTest::newRow("letters") << QStringLiteral("计算类型序号=abc\r\n管材序号=x\r\n公式编号=?\r\n按内径计算=no\r\n只显示总公式=yes\r\n")
                             << 1 << -1 << 0 << true << false;
    // Reading 0 for 按内径计算 gives false, and 2 for 只显示总公式 gives true. Any parsed number sets the
    // field, not just 1.
    QTest::newRow("numbers") << QStringLiteral("计算类型序号=4\r\n管材序号=7\r\n公式编号=3\r\n按内径计算=0\r\n只显示总公式=2\r\n")
                             << 4 << 7 << 3 << false << true;
    // The loader does not clamp. A calcType of 5 and a formulaIndex of 99 come back exactly as
    // stored, even though saving a calcType of 5 writes no key (see noModeButtonWritesNoModeKey).
    QTest::newRow("out of range mode kept as read")
        << QStringLiteral("计算类型序号=5\r\n管材序号=-1\r\n公式编号=99\r\n") << 5 << -1 << 99 << true << false;
    // Blanks on both sides of the key and of the value are ignored, so "计算类型序号 =  2 " reads as 2.
    QTest::newRow("blanks around") << QStringLiteral("计算类型序号 =  2 \r\n公式编号= 1\r\n") << 2 << -1 << 1 << true << false;
}

void TestSettings::badValuesGiveTheirKeysDefault()
{
    QFETCH(QString, content);
    QFETCH(int, calcType);
    QFETCH(int, pipeIndex);
    QFETCH(int, formulaIndex);
    QFETCH(bool, byInner);
    QFETCH(bool, mainOnly);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    // The row's lines are placed under a [LASTDATA] header, the section these keys are read from.
    writeBytes(path, gbk(QStringLiteral("[LASTDATA]\r\n") + content));
    const StoredOptions o = Settings::loadOptions(path);
    QCOMPARE(o.calcType, calcType);
    QCOMPARE(o.pipeIndex, pipeIndex);
    QCOMPARE(o.formulaIndex, formulaIndex);
    QCOMPARE(o.calcByInner, byInner);
    QCOMPARE(o.showMainOnly, mainOnly);
}

void TestSettings::presentButEmptyDitchValues()
{
    // A key that is there with nothing after "=" is an empty text, not the absent-value.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    writeBytes(path, gbk(QStringLiteral("[LASTDATA]\r\n明沟宽=\r\n降雨历时=\r\n")));
    const StoredOptions o = Settings::loadOptions(path);
    QCOMPARE(o.gouKuan, QString());
    // 明沟粗糙系数 is not in the file at all, so it keeps its absent-value "0.013". Only the two keys
    // with an empty value become empty texts.
    QCOMPARE(o.gouCuCaoXiShu, QStringLiteral("0.013"));
    QCOMPARE(o.stormTime, QString());
}

// A new file has no byte-order mark (neither UTF-8 nor UTF-16LE), uses CRLF only, and writes the
// [LASTDATA] keys in a fixed order before [OPTIONS].
void TestSettings::newFileKeyOrderAndEncoding()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    QVERIFY(Settings::saveOptions(path, sampleInputs()));
    const QByteArray bytes = readBytes(path);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!bytes.startsWith("\xFF\xFE"));
    QVERIFY(bytes.contains(gbk(QStringLiteral("省=江苏\r\n"))));
    // Two line feeds in a row would mean a bare LF blank line. Blank CRLF lines between sections
    // are allowed, since nonEmptyLines drops them.
    QVERIFY(!bytes.contains("\n\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    // Every '\n' in the file belongs to a "\r\n" pair, so there is no lone line feed anywhere.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

    // Two headers plus 17 [LASTDATA] keys plus 2 [OPTIONS] keys make 21 lines. The values come
    // from sampleInputs().
    const QStringList expected = {
        QStringLiteral("[LASTDATA]"),      QStringLiteral("只显示总公式=1"), QStringLiteral("按内径计算=0"),
        QStringLiteral("省=江苏"),          QStringLiteral("市=南京"),        QStringLiteral("公式编号=2"),
        QStringLiteral("重现期=10"),        QStringLiteral("降雨历时=15"),    QStringLiteral("流量校正系数=1.5"),
        QStringLiteral("汇水面积=1200"),    QStringLiteral("综合径流系数=0.9"), QStringLiteral("横管坡度=4.0"),
        QStringLiteral("悬吊管坡度=6"),     QStringLiteral("管道数量=2"),     QStringLiteral("管材序号=9"),
        QStringLiteral("明沟宽=0.6"),       QStringLiteral("明沟粗糙系数=0.017"), QStringLiteral("计算类型序号=3"),
        QStringLiteral("[OPTIONS]"),       QStringLiteral("显示适用范围图示=0"), QStringLiteral("计算书滚动至末尾=1")};
    QCOMPARE(nonEmptyLines(bytes), expected);
}

// Save then load must give back the same inputs. A second save over the file must update values in
// place.
void TestSettings::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    QVERIFY(Settings::saveOptions(path, sampleInputs()));
    compareInputs(Settings::loadOptions(path), sampleInputs());

    // Saving again over the file changes values in place and adds nothing.
    StoredOptions changed = sampleInputs();
    changed.province = QStringLiteral("甘肃");
    // An empty city still writes its 市= line, and calcType 1 still writes its key, so the line
    // count stays at 21.
    changed.city.clear();
    changed.calcType = 1;
    QVERIFY(Settings::saveOptions(path, changed));
    compareInputs(Settings::loadOptions(path), changed);
    // A count of 21 after the second save shows that no key or header was appended again.
    QCOMPARE(nonEmptyLines(readBytes(path)).size(), 21);
}

// Neither 0 nor 5 names a mode button, so saving must leave the 计算类型序号 key out.
void TestSettings::noModeButtonWritesNoModeKey_data()
{
    QTest::addColumn<int>("calcType");
    QTest::newRow("none checked") << 0;
    QTest::newRow("beyond the buttons") << 5;
}

void TestSettings::noModeButtonWritesNoModeKey()
{
    QFETCH(int, calcType);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    StoredOptions o = sampleInputs();
    o.calcType = calcType;
    QVERIFY(Settings::saveOptions(path, o));
    const QByteArray bytes = readBytes(path);
    QVERIFY(!bytes.contains(gbk(QStringLiteral("计算类型序号"))));
    // With the key absent, loading falls back to the absent-value 1, not to the 0 or 5 that was
    // saved.
    QCOMPARE(Settings::loadOptions(path).calcType, 1);
}

// The file starts with a comment line, puts [OPTIONS] first, holds an unknown key 其他=x, and has
// its own 省 value. A save must keep all of this and change only the known keys' values.
void TestSettings::existingFileKeepsItsOtherLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    writeBytes(path, gbk(QStringLiteral("; kept\r\n[OPTIONS]\r\n计算书滚动至末尾=1\r\n其他=x\r\n"
                                        "[LASTDATA]\r\n省=北京市\r\n")));
    StoredOptions o = sampleInputs();
    QVERIFY(Settings::saveOptions(path, o));
    const QStringList lines = nonEmptyLines(readBytes(path));
    QCOMPARE(lines.first(), QStringLiteral("; kept"));
    QVERIFY(lines.contains(QStringLiteral("其他=x")));
    QCOMPARE(lines.count(QStringLiteral("[LASTDATA]")), 1);
    // Only the 省 key's line contains "省=". One match means the old 北京市 line was overwritten, not
    // kept alongside a new one.
    QCOMPARE(lines.filter(QStringLiteral("省=")).size(), 1);
    // The sections stay where they were: OPTIONS before LASTDATA in this file.
    QVERIFY(lines.indexOf(QStringLiteral("[OPTIONS]")) < lines.indexOf(QStringLiteral("[LASTDATA]")));
    compareInputs(Settings::loadOptions(path), o);
}

// QTemporaryDir removes the folder and everything in it when the test ends.
void TestSettings::unwritablePathIsNotReported()
{
    QTemporaryDir dir;
    // A folder in the file's place: the write fails quietly and the folder stays.
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    QVERIFY(QDir().mkpath(path));
    // saveOptions gives false rather than throwing. The QVERIFY on the next line shows that it
    // also does not delete the folder to make room.
    QVERIFY(!Settings::saveOptions(path, sampleInputs()));
    QVERIFY(QFileInfo(path).isDir());
    // Loading from a path that is a folder gives the same defaults as a missing file.
    compareInputs(Settings::loadOptions(path), StoredOptions{});
}

// Provides main() without a GUI application. The moc include needs only the class declaration, so
// the slot defined after it is still registered and run.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"

void TestSettings::lineBreaksInTextsAddNoLines()
{
    // Texts with line breaks (a pasted text, a name from a damaged file) keep to their own
    // key: each break is stored as a blank, and every other setting reads back unchanged.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    StoredOptions o = sampleInputs();
    // The injected text would, if written unchanged, create a second [OPTIONS] header and a
    // 显示适用范围图示=0 line. Setting showAreaDefine to true makes any such leak show up as a false on
    // loading.
    o.province = QStringLiteral("江苏\r\n[OPTIONS]\r\n显示适用范围图示=0");
    o.city = QStringLiteral("南京\n计算类型序号=4\n[EXTRA]");
    o.repeatYear = QStringLiteral("5\r");
    // The city's hidden 计算类型序号=4 works the same way against sampleInputs' calcType of 3.
    o.showAreaDefine = true;
    QVERIFY(Settings::saveOptions(path, o));

    const QStringList lines = nonEmptyLines(readBytes(path));
    // The 21 lines are the 2 headers plus 19 keys, the same count as a file written from plain
    // inputs.
    QCOMPARE(lines.size(), 21); // two section headers and every key, nothing more
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^\\["))),
             QStringList({QStringLiteral("[LASTDATA]"), QStringLiteral("[OPTIONS]")}));

    StoredOptions expected = o;
    // A CRLF pair becomes one blank, not two: "江苏\r\n[OPTIONS]" reads back as "江苏 [OPTIONS]".
    expected.province = QStringLiteral("江苏 [OPTIONS] 显示适用范围图示=0");
    expected.city = QStringLiteral("南京 计算类型序号=4 [EXTRA]");
    // The trailing "\r" of "5\r" leaves no blank behind in the value that loads back.
    expected.repeatYear = QStringLiteral("5");
    compareInputs(Settings::loadOptions(path), expected);
}
