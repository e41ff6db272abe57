// The INI layer: the reading rules of the Windows profile functions, edits in place,
// the file's encoding kept byte for byte, and atomic saves.
#include "common/IniFile.h"
#include "common/StormError.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Encodes test text as GBK. qFatal stops the whole run if any character has no GBK form, so every
// expected byte string built here is a full encoding that loses nothing.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        qFatal("test text has no GBK form");
    return bytes;
}

// Replaces the file at path with exactly these bytes. If QVERIFY or QCOMPARE fails inside this
// void helper, the failure is recorded and the helper returns, but the calling test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Returns the file's bytes, or the marker "<missing>" when the file cannot be opened. A missing
// file then fails a byte comparison instead of passing as an empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// A settings file the way the program and a user with a text editor leave it.
const QString sample = QStringLiteral(
    "; 雨水计算的设置\r\n"
    "[LASTDATA]\r\n"
    "计算类型序号=3\r\n"
    "  重现期 =  5 \r\n"
    "; 上次的城市\r\n"
    "省=广东省\r\n"
    "\r\n"
    "[OPTIONS]\r\n"
    "显示适用范围图示=0\r\n");

} // namespace

// Each slot runs in a fresh temporary directory set up by init(). Each *_data slot feeds rows to
// the test of the same name, which reads them with QFETCH.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readString_data();
    void readString();
    void numbers_data();
    void numbers();
    void missingFileGivesDefaults();
    void damagedFileGivesDefaults_data();
    void damagedFileGivesDefaults();
    void sectionAndKeyNames();
    void writeString_data();
    void writeString();
    void eraseSectionAndKey();
    void manyWritesOneSave();
    void newFileIsGbkWithoutMark();
    void gbkRoundTripByteForByte();
    void markedEncodingsKept_data();
    void markedEncodingsKept();
    void failedSaveLeavesFile();
    void failedSaveNamesFile_data();
    void failedSaveNamesFile();
    void writeValueInOneStep();
    void brokenLeadByteEndsWithItsLine();
    void lookupsFollowEdits();
    void lineBreaksStayInTheirLine_data();
    void lineBreaksStayInTheirLine();

private:
    // Replaced by init() before every test function and every data row, so no file carries over
    // from one row to the next. Replacing the unique_ptr destroys the previous QTemporaryDir,
    // which removes its directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Most tests share the default name options.ini. failedSaveLeavesFile relies on that name
    // being the only entry in the directory.
    QString file(const QString &name = QStringLiteral("options.ini")) const { return m_dir->filePath(name); }
};

// A failing QVERIFY here fails the row before the test function body runs.
void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The rows set out the reading rules. Section and key names ignore case, and blanks around names
// and values are trimmed. One matching pair of quotes is dropped. ';' marks a comment only at the
// start of a line. The first of any duplicates wins, and CR, LF or CR LF each end a line.
void TestIniFile::readString_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Sentinel default. A row that expects it means nothing was found, which differs from finding
    // an empty value.
    const QString def = QStringLiteral("<default>");

    QTest::newRow("plain") << "[A]\r\nk=v\r\n" << "A" << "k" << "v";
    QTest::newRow("section ignores case") << "[Options]\r\nk=v\r\n" << "OPTIONS" << "k" << "v";
    QTest::newRow("key ignores case") << "[A]\r\nKey=v\r\n" << "A" << "kEY" << "v";
    QTest::newRow("blanks trimmed") << "[A]\r\n\t k \t=  two words \t\r\n" << "A" << "k" << "two words";
    QTest::newRow("blanks around header") << "  [ A ]  \r\nk=v\r\n" << "A" << "k" << "v";
    QTest::newRow("chinese names") << "[LASTDATA]\r\n重现期=5\r\n" << "LASTDATA" << "重现期" << "5";
    QTest::newRow("empty value is not the default") << "[A]\r\nk=\r\n" << "A" << "k" << "";
    QTest::newRow("value keeps later =") << "[A]\r\nk=a=b\r\n" << "A" << "k" << "a=b";
    QTest::newRow("value keeps ;") << "[A]\r\nk=v ; not a comment\r\n" << "A" << "k" << "v ; not a comment";
    // The quotes are removed after trimming, so the blanks inside them survive: "\" v \"" reads as
    // " v ".
    QTest::newRow("double quotes dropped") << "[A]\r\nk=\" v \"\r\n" << "A" << "k" << " v ";
    QTest::newRow("single quotes dropped") << "[A]\r\nk='v'\r\n" << "A" << "k" << "v";
    // A lone opening quote with no partner at the end stays part of the value.
    QTest::newRow("unmatched quote kept") << "[A]\r\nk=\"v\r\n" << "A" << "k" << "\"v";
    QTest::newRow("commented key") << "[A]\r\n;k=v\r\n" << "A" << "k" << def;
    QTest::newRow("commented header") << ";[A]\r\nk=v\r\n" << "A" << "k" << def;
    QTest::newRow("line without =") << "[A]\r\nk\r\n" << "A" << "k" << def;
    QTest::newRow("first key wins") << "[A]\r\nk=1\r\nK=2\r\n" << "A" << "k" << "1";
    // k is read from the first [A]. The later [a], its case duplicate, also holds k=2 but is
    // ignored.
    QTest::newRow("first section wins") << "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\nj=3\r\n" << "A" << "k" << "1";
    // A duplicate section's keys are not merged into the first one: j exists only under [a], so
    // A/j gives the default.
    QTest::newRow("key only in duplicate section") << "[A]\r\nk=1\r\n[a]\r\nj=3\r\n" << "A" << "j" << def;
    QTest::newRow("key of another section") << "[A]\r\nk=1\r\n[B]\r\n" << "B" << "k" << def;
    // A line before the first header belongs to no section.
    QTest::newRow("key before any section") << "k=0\r\n[A]\r\n" << "A" << "k" << def;
    QTest::newRow("missing section") << "[A]\r\nk=1\r\n" << "C" << "k" << def;
    QTest::newRow("LF line ends") << "[A]\nk=v\n" << "A" << "k" << "v";
    QTest::newRow("CR line ends") << "[A]\rk=v\r" << "A" << "k" << "v";
    QTest::newRow("no final line end") << "[A]\r\nk=v" << "A" << "k" << "v";
}

// The row's text is written as GBK and read through a const IniFile. existed() must report that
// the file was there when it was loaded.
void TestIniFile::readString()
{
    QFETCH(QString, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeBytes(file(), gbk(content));
    const IniFile ini(file());
    QVERIFY(ini.existed());
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), expected);
}

// Each row gives what readInteger, readFloat and readBool return for one value, using the defaults
// in the column comments. Only "0" gives false for readBool. Every other row gives true, either as
// a nonzero number or as the true default, so these rows cannot tell those two cases apart.
void TestIniFile::numbers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("integer"); // with default -7
    QTest::addColumn<double>("real"); // with default -7.5
    QTest::addColumn<bool>("boolean"); // with default true

    QTest::newRow("integer") << "12" << 12 << 12.0 << true;
    QTest::newRow("negative") << "-3" << -3 << -3.0 << true;
    QTest::newRow("zero") << "0" << 0 << 0.0 << false;
    QTest::newRow("one") << "1" << 1 << 1.0 << true;
    QTest::newRow("two is true") << "2" << 2 << 2.0 << true;
    // "0x1F" reads as the integer 31, but readFloat does not accept the 0x prefix and returns its
    // default.
    QTest::newRow("hexadecimal") << "0x1F" << 31 << -7.5 << true;
    QTest::newRow("decimal") << "0.013" << -7 << 0.013 << true;
    QTest::newRow("text") << "abc" << -7 << -7.5 << true;
    QTest::newRow("number then text") << "12abc" << -7 << -7.5 << true;
    QTest::newRow("empty") << "" << -7 << -7.5 << true;
    // 99999999999 is past the int range, so readInteger returns -7, while readFloat reads the
    // value exactly.
    QTest::newRow("too large") << "99999999999" << -7 << 99999999999.0 << true;
    // A comma is not taken as a decimal separator, so both number reads return their defaults.
    QTest::newRow("comma decimal") << "0,5" << -7 << -7.5 << true;
}

// Each row writes one key k in section S. Key x is absent, so reading it checks each reader's
// default path. readBool uses false there, so the result cannot be mistaken for the true values
// above.
void TestIniFile::numbers()
{
    QFETCH(QString, value);
    QFETCH(int, integer);
    QFETCH(double, real);
    QFETCH(bool, boolean);
    writeBytes(file(), gbk(QStringLiteral("[S]\r\nk=%1\r\n").arg(value)));
    const IniFile ini(file());
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("k"), -7), integer);
    QCOMPARE(ini.readFloat(QStringLiteral("S"), QStringLiteral("k"), -7.5), real);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("k"), true), boolean);
    // A missing key gives each default.
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("x"), -7), -7);
    QCOMPARE(ini.readFloat(QStringLiteral("S"), QStringLiteral("x"), -7.5), -7.5);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("x"), false), false);
}

// Only reading through an IniFile on a missing path must not create the file; the last check
// confirms it.
void TestIniFile::missingFileGivesDefaults()
{
    const IniFile ini(file(QStringLiteral("none.ini")));
    QVERIFY(!ini.existed());
    QVERIFY(ini.sectionNames().isEmpty());
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("明沟宽"), QStringLiteral("0.40")), QStringLiteral("0.40"));
    QCOMPARE(ini.readInteger(QStringLiteral("LASTDATA"), QStringLiteral("管材序号"), -1), -1);
    QCOMPARE(ini.readBool(QStringLiteral("LASTDATA"), QStringLiteral("按内径计算"), true), true);
    QVERIFY(!QFile::exists(file(QStringLiteral("none.ini"))));
}

// Content that cannot be read as settings: binary bytes, a cut-off header, a GBK lead byte left
// without its second byte, an empty file, and a UTF-8 mark with nothing after it.
void TestIniFile::damagedFileGivesDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("binary") << QByteArray::fromHex("00ff13fe8081c0de0d0a5b00ff5d0a3d3d00");
    QTest::newRow("cut header") << QByteArray("[LASTD");
    // chopped(1) drops the last byte, leaving the final character's lead byte alone at the end of
    // the file.
    QTest::newRow("cut multibyte") << gbk(QStringLiteral("[LASTDATA]\r\n重")).chopped(1);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF");
}

// Not const, because writeString and save() follow the default reads. Writing over damaged content
// must succeed, and a fresh IniFile must read the new value back.
void TestIniFile::damagedFileGivesDefaults()
{
    QFETCH(QByteArray, bytes);
    writeBytes(file(), bytes);
    IniFile ini(file());
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("明沟宽"), QStringLiteral("0.40")), QStringLiteral("0.40"));
    QCOMPARE(ini.readInteger(QStringLiteral("LASTDATA"), QStringLiteral("计算类型序号"), 1), 1);
    // The program can still write its settings over it.
    ini.writeString(QStringLiteral("LASTDATA"), QStringLiteral("明沟宽"), QStringLiteral("0.5"));
    ini.save();
    QCOMPARE(IniFile(file()).readString(QStringLiteral("LASTDATA"), QStringLiteral("明沟宽")), QStringLiteral("0.5"));
}

// sectionNames lists every header in file order. That includes the repeated 塑料管, whose header "[
// 塑料管 ]" is trimmed. It skips the commented header, the empty "[]" and the key before any header.
// keyNames looks only at the first occurrence and keeps the first spelling of a case duplicate, so
// B appears and b does not. hasKey still matches "b", and it does not see c, which is in the
// repeated section.
void TestIniFile::sectionAndKeyNames()
{
    writeBytes(file(), gbk(QStringLiteral("k=0\r\n[塑料管]\r\na=1\r\nB=2\r\nb=3\r\n;[注释]\r\n[]\r\n[钢管]\r\n[ 塑料管 ]\r\nc=4\r\n")));
    const IniFile ini(file());
    QCOMPARE(ini.sectionNames(), (QStringList{QStringLiteral("塑料管"), QStringLiteral("钢管"), QStringLiteral("塑料管")}));
    QCOMPARE(ini.keyNames(QStringLiteral("塑料管")), (QStringList{QStringLiteral("a"), QStringLiteral("B")}));
    QVERIFY(ini.hasSection(QStringLiteral("钢管")));
    QVERIFY(!ini.hasSection(QStringLiteral("注释")));
    QVERIFY(ini.hasKey(QStringLiteral("塑料管"), QStringLiteral("b")));
    QVERIFY(!ini.hasKey(QStringLiteral("塑料管"), QStringLiteral("c")));
}

// after holds the exact text expected in the file once saved. Only the line an edit touches
// changes; comments, blank lines and other lines keep their text.
void TestIniFile::writeString_data()
{
    QTest::addColumn<QString>("before"); // "<new>" for no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");

    // A replaced line is rewritten as key=value with no blanks, so "  重现期 =  5 " becomes "重现期=10".
    QTest::newRow("replace in place")
        << sample << "LASTDATA" << "重现期" << "10"
        << QString(sample).replace(QStringLiteral("  重现期 =  5 "), QStringLiteral("重现期=10"));
    // The names match without regard to case, but the file's own spelling "Prefix" and the header
    // stay as written; only the value changes.
    QTest::newRow("names ignore case, file spelling kept")
        << "[Pipe]\r\nPrefix=dn\r\n" << "PIPE" << "prefix" << "DN" << "[Pipe]\r\nPrefix=DN\r\n";
    // The stored value already equals "v" after trimming, so the padded line is not rewritten at
    // all.
    QTest::newRow("same value leaves the line")
        << "[A]\r\n k = v \r\n" << "A" << "k" << "v" << "[A]\r\n k = v \r\n";
    // A new key goes right after the section's last key line, before the blank line that ends the
    // section.
    QTest::newRow("new key before blank lines")
        << sample << "LASTDATA" << "市" << "广州市"
        << QString(sample).replace(QStringLiteral("省=广东省\r\n"), QStringLiteral("省=广东省\r\n市=广州市\r\n"));
    // OPTIONS is the last section and has no trailing blank line, so the key lands at the very end
    // of the file. The lower-case "options" still finds it.
    QTest::newRow("new key in last section")
        << sample << "options" << "计算书滚动至末尾" << "1"
        << sample + QStringLiteral("计算书滚动至末尾=1\r\n");
    // In a section that holds only a blank line, the key goes directly below the header.
    QTest::newRow("new key in empty section")
        << "[A]\r\n\r\n[B]\r\n" << "A" << "k" << "v" << "[A]\r\nk=v\r\n\r\n[B]\r\n";
    // An unknown section is appended at the end of the file, followed by its key.
    QTest::newRow("new section at the end")
        << sample << "塑料管" << "Prefix" << "dn" << sample + QStringLiteral("[塑料管]\r\nPrefix=dn\r\n");
    // Writes go to the first of two sections whose names differ only in case; the second keeps
    // k=2.
    QTest::newRow("first of duplicate sections")
        << "[A]\r\nk=1\r\n[a]\r\nk=2\r\n" << "A" << "k" << "3" << "[A]\r\nk=3\r\n[a]\r\nk=2\r\n";
    // The last line has no line end, so CR LF is added before the appended header.
    QTest::newRow("final line end added")
        << "[A]\r\nk=1" << "B" << "j" << "2" << "[A]\r\nk=1\r\n[B]\r\nj=2\r\n";
    // Saving writes every line with CR LF, unchanged lines included: "[A]" also gets CR LF here.
    QTest::newRow("LF file written with CR LF")
        << "[A]\nk=1\n" << "A" << "k" << "2" << "[A]\r\nk=2\r\n";
    // "<new>" means no file exists beforehand. An empty value is still written, as "省=".
    QTest::newRow("new file") << "<new>" << "LASTDATA" << "省" << "" << "[LASTDATA]\r\n省=\r\n";
}

// Checks three views: the read from memory right after the write, the saved bytes, and a fresh
// IniFile on the saved file.
void TestIniFile::writeString()
{
    QFETCH(QString, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, after);
    if (before != QStringLiteral("<new>"))
        writeBytes(file(), gbk(before));
    IniFile ini(file());
    ini.writeString(section, key, value);
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), value);
    ini.save();
    QCOMPARE(readBytes(file()), gbk(after));
    QCOMPARE(IniFile(file()).readString(section, key, QStringLiteral("<default>")), value);
}

// eraseSection removes a header and every line up to the next header. Here that includes the
// comment "; 上次的城市" and the blank line before [OPTIONS]. The comment above the first header stays.
// eraseKey leaves an empty [OPTIONS] header. Erasing an absent key or section changes nothing.
void TestIniFile::eraseSectionAndKey()
{
    writeBytes(file(), gbk(sample));
    IniFile ini(file());
    ini.eraseSection(QStringLiteral("lastdata"));
    ini.eraseKey(QStringLiteral("OPTIONS"), QStringLiteral("显示适用范围图示"));
    ini.eraseKey(QStringLiteral("OPTIONS"), QStringLiteral("absent"));
    ini.eraseSection(QStringLiteral("absent"));
    ini.save();
    QCOMPARE(readBytes(file()), gbk(QStringLiteral("; 雨水计算的设置\r\n[OPTIONS]\r\n")));

    // eraseSection matches names without regard to case and removes every section of that name, so
    // both [A] and [a] go and only B is left.
    writeBytes(file(), gbk(QStringLiteral("[A]\r\nk=1\r\n[B]\r\nj=2\r\n[a]\r\nk=3\r\n")));
    IniFile twice(file());
    twice.eraseSection(QStringLiteral("A"));
    QCOMPARE(twice.sectionNames(), QStringList{QStringLiteral("B")});
}

// isModified becomes true with the first change and false again after save(). writeBool stores
// false as "0", and the untouched 省 keeps its value.
void TestIniFile::manyWritesOneSave()
{
    writeBytes(file(), gbk(sample));
    IniFile ini(file());
    QVERIFY(!ini.isModified());
    ini.writeBool(QStringLiteral("LASTDATA"), QStringLiteral("只显示总公式"), false);
    ini.writeBool(QStringLiteral("LASTDATA"), QStringLiteral("按内径计算"), true);
    ini.writeInteger(QStringLiteral("LASTDATA"), QStringLiteral("管材序号"), -1);
    ini.writeString(QStringLiteral("OPTIONS"), QStringLiteral("显示适用范围图示"), QStringLiteral("1"));
    QVERIFY(ini.isModified());
    QCOMPARE(readBytes(file()), gbk(sample)); // nothing reaches the file before save()
    ini.save();
    QVERIFY(!ini.isModified());
    const IniFile back(file());
    QCOMPARE(back.readString(QStringLiteral("LASTDATA"), QStringLiteral("只显示总公式")), QStringLiteral("0"));
    QCOMPARE(back.readBool(QStringLiteral("LASTDATA"), QStringLiteral("按内径计算"), false), true);
    QCOMPARE(back.readInteger(QStringLiteral("LASTDATA"), QStringLiteral("管材序号"), 5), -1);
    QCOMPARE(back.readBool(QStringLiteral("OPTIONS"), QStringLiteral("显示适用范围图示"), false), true);
    QCOMPARE(back.readString(QStringLiteral("LASTDATA"), QStringLiteral("省")), QStringLiteral("广东省"));
}

// 市 is written after [OPTIONS] was created, yet it lands in LASTDATA after 省, ahead of the later
// section. A file made from nothing is GBK with no byte-order mark.
void TestIniFile::newFileIsGbkWithoutMark()
{
    IniFile ini(file());
    ini.writeString(QStringLiteral("LASTDATA"), QStringLiteral("省"), QStringLiteral("广东省"));
    ini.writeString(QStringLiteral("OPTIONS"), QStringLiteral("计算书滚动至末尾"), QStringLiteral("0"));
    ini.writeString(QStringLiteral("LASTDATA"), QStringLiteral("市"), QStringLiteral("广州市"));
    ini.save();
    const QByteArray expected = gbk(QStringLiteral("[LASTDATA]\r\n省=广东省\r\n市=广州市\r\n[OPTIONS]\r\n计算书滚动至末尾=0\r\n"));
    QCOMPARE(readBytes(file()), expected);
    QVERIFY(!readBytes(file()).startsWith("\xEF\xBB\xBF"));
}

// The file is opened and saved in three passes. A plain load and save must give back the same
// bytes, and so must writing a value equal to the stored one. Changing 省 must alter only that
// line. Lines that are not valid GBK are carried through unchanged.
void TestIniFile::gbkRoundTripByteForByte()
{
    // Characters beyond GB 2312, a byte the code page maps privately and a lead byte
    // without its second byte (no GBK at all) must survive.
    QByteArray original = gbk(sample) + gbk(QStringLiteral("[自定义]\r\n名称=镕堃\r\n"))
        + QByteArray("raw=\xFF\r\nbroken=\x81\r\n");
    writeBytes(file(), original);
    {
        IniFile ini(file());
        ini.save();
    }
    // Closing the scope destroys the IniFile, so each pass reads the file that the previous pass
    // saved.
    QCOMPARE(readBytes(file()), original);
    {
        IniFile ini(file());
        ini.writeString(QStringLiteral("自定义"), QStringLiteral("名称"), QStringLiteral("镕堃"));
        ini.save();
    }
    QCOMPARE(readBytes(file()), original); // the same value rewrites nothing
    {
        IniFile ini(file());
        ini.writeString(QStringLiteral("LASTDATA"), QStringLiteral("省"), QStringLiteral("湖南省"));
        ini.save();
    }
    QByteArray changed = original;
    changed.replace(gbk(QStringLiteral("省=广东省")), gbk(QStringLiteral("省=湖南省")));
    QCOMPARE(readBytes(file()), changed);
}

// The encoding is stored as an int and cast back to QStringConverter::Encoding in the test.
void TestIniFile::markedEncodingsKept_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<int>("encoding"); // QStringConverter::Encoding
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") << int(QStringConverter::Utf8);
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") << int(QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") << int(QStringConverter::Utf16BE);
}

// A file that opens with one of these marks is read in that encoding and saved in it with the mark
// kept. That lets text outside GBK, including characters that need UTF-16 surrogate pairs, be read
// and written. The new key is appended after the section's last line.
void TestIniFile::markedEncodingsKept()
{
    QFETCH(QByteArray, mark);
    QFETCH(int, encoding);
    const auto encode = [encoding](const QString &text) {
        QStringEncoder encoder{QStringConverter::Encoding(encoding)};
        return QByteArray(encoder.encode(text));
    };
    // A character outside GBK stays readable and writable in a Unicode file.
    const QString text = QStringLiteral("[管道]\r\n名称=PE😀\r\n");
    writeBytes(file(), mark + encode(text));
    IniFile ini(file());
    QCOMPARE(ini.readString(QStringLiteral("管道"), QStringLiteral("名称")), QStringLiteral("PE😀"));
    ini.writeString(QStringLiteral("管道"), QStringLiteral("前缀"), QStringLiteral("𠀀dn"));
    ini.save();
    QCOMPARE(readBytes(file()), mark + encode(text + QStringLiteral("前缀=𠀀dn\r\n")));
}

// The value has no GBK form, yet writeString accepts it and only save() throws a StormError. The
// message must contain the file's path with native separators, the file must keep its old bytes,
// and no extra or hidden file may be left in the directory.
void TestIniFile::failedSaveLeavesFile()
{
    // GBK has no code for the emoji: the save fails and the file keeps its bytes.
    writeBytes(file(), gbk(sample));
    IniFile ini(file());
    ini.writeString(QStringLiteral("LASTDATA"), QStringLiteral("省"), QStringLiteral("😀"));
    try {
        ini.save();
        QFAIL("save() did not fail");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(file())), qPrintable(e.message()));
    }
    QCOMPARE(readBytes(file()), gbk(sample));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("options.ini")});
}

// Two targets that cannot be written: a path whose parent is a regular file, and a path where a
// directory already sits.
void TestIniFile::failedSaveNamesFile_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("folderAtPath");
    QTest::newRow("parent is a file") << "plain/options.ini" << false;
    QTest::newRow("folder at the path") << "options.ini" << true;
}

// Both rows create the regular file "plain"; the first row uses it as a parent directory. save()
// is called a second time only to read the thrown message, and neither the file "plain" nor the
// directory at the path may change.
void TestIniFile::failedSaveNamesFile()
{
    QFETCH(QString, relative);
    QFETCH(bool, folderAtPath);
    writeBytes(file(QStringLiteral("plain")), "x");
    if (folderAtPath)
        QVERIFY(QDir(m_dir->path()).mkdir(relative));
    const QString path = file(relative);
    IniFile ini(path);
    QVERIFY(!ini.existed());
    ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY_THROWS_EXCEPTION(StormError, ini.save());
    try {
        ini.save();
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    QCOMPARE(readBytes(file(QStringLiteral("plain"))), QByteArray("x"));
    QCOMPARE(QFileInfo(path).isDir(), folderAtPath);
}

// The static writeValue loads the file, sets one key and saves in a single call, and only that one
// line changes.
void TestIniFile::writeValueInOneStep()
{
    writeBytes(file(), gbk(sample));
    IniFile::writeValue(file(), QStringLiteral("OPTIONS"), QStringLiteral("显示适用范围图示"), QStringLiteral("1"));
    QCOMPARE(readBytes(file()), gbk(QString(sample).replace(QStringLiteral("显示适用范围图示=0"), QStringLiteral("显示适用范围图示=1"))));
}


void TestIniFile::brokenLeadByteEndsWithItsLine()
{
    // A lead byte without its second byte at the end of a line must not take the first byte
    // of the next line with it: every line is decoded on its own.
    writeBytes(file(), QByteArray("[A]\r\nbroken=\x81\r\n") + gbk(QStringLiteral("[中]\r\n键=值\r\nnext=\xB0")) + "\r\n"
                           + gbk(QStringLiteral("后=文\r\n")));
    const IniFile ini(file());
    QCOMPARE(ini.readString(QStringLiteral("中"), QStringLiteral("键")), QStringLiteral("值"));
    QCOMPARE(ini.readString(QStringLiteral("中"), QStringLiteral("后")), QStringLiteral("文"));
    QCOMPARE(ini.sectionNames(), QStringList({QStringLiteral("A"), QStringLiteral("中")}));
}

// The value "[C]" is stored as a value and does not create a section; C appears only once it is
// written as a section. After A is erased, together with the blank line that followed its keys,
// and C's only key is erased, the saved file holds [B] and an empty [C] header.
void TestIniFile::lookupsFollowEdits()
{
    // Reads after inserts, replacements and removals see the document as it now is.
    writeBytes(file(), gbk(QStringLiteral("[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n")));
    IniFile ini(file());
    ini.writeString(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("3"));  // inserted
    ini.writeString(QStringLiteral("B"), QStringLiteral("j"), QStringLiteral("[C]")); // replaced: no header
    ini.writeString(QStringLiteral("C"), QStringLiteral("m"), QStringLiteral("4"));  // new section
    QCOMPARE(ini.keyNames(QStringLiteral("A")), QStringList({QStringLiteral("k"), QStringLiteral("n")}));
    QCOMPARE(ini.readString(QStringLiteral("B"), QStringLiteral("j")), QStringLiteral("[C]"));
    QCOMPARE(ini.sectionNames(), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    ini.eraseSection(QStringLiteral("A"));
    QVERIFY(!ini.hasKey(QStringLiteral("A"), QStringLiteral("k")));
    QCOMPARE(ini.readInteger(QStringLiteral("C"), QStringLiteral("m"), 0), 4);
    ini.eraseKey(QStringLiteral("C"), QStringLiteral("m"));
    QVERIFY(!ini.hasKey(QStringLiteral("C"), QStringLiteral("m")));
    QCOMPARE(ini.readString(QStringLiteral("B"), QStringLiteral("j")), QStringLiteral("[C]"));
    ini.save();
    QCOMPARE(readBytes(file()), gbk(QStringLiteral("[B]\r\nj=[C]\r\n[C]\r\n")));
}

// Defines main() with a QCoreApplication to run the slots. The .moc include compiles the
// meta-object code for the Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"

void TestIniFile::lineBreaksStayInTheirLine_data()
{
    // A text with a line break (pasted into a field, or a name read from a file) must not
    // add lines to the file: each break becomes one blank, so the text keeps its line.
    QTest::addColumn<QString>("section");
    // section2, key2 and value2 are the names and value after each line break has become a blank.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("section2"); // what is stored and read back
    QTest::addColumn<QString>("key2");
    QTest::addColumn<QString>("value2");
    QTest::newRow("LF adds a section") << "LASTDATA" << "省" << "江苏\n[OPTIONS]\n显示适用范围图示=0"
                                       << "LASTDATA" << "省" << "江苏 [OPTIONS] 显示适用范围图示=0";
    QTest::newRow("CR adds a key") << "LASTDATA" << "市" << "南京\r计算类型序号=4"
                                   << "LASTDATA" << "市" << "南京 计算类型序号=4";
    QTest::newRow("CR LF is one break") << "LASTDATA" << "重现期" << "5\r\n[EVIL]\r\nk=1"
                                        << "LASTDATA" << "重现期" << "5 [EVIL] k=1";
    // The leading "\n\r" is two breaks (LF then CR), but the blanks they become at the ends are
    // not part of the value read back, which is just "100".
    QTest::newRow("breaks at both ends") << "LASTDATA" << "汇水面积" << "\n\r100\r\n"
                                         << "LASTDATA" << "汇水面积" << "100";
    // The bracket characters stay inside one header line, so this row adds one new section named
    // "铸铁管] [OPTIONS" and its key.
    QTest::newRow("in a section name") << "铸铁管]\r\n[OPTIONS" << "Prefix" << "DN"
                                       << "铸铁管] [OPTIONS" << "Prefix" << "DN";
    QTest::newRow("in a key name") << "LASTDATA" << "k\n[OPTIONS]\nj" << "1"
                                   << "LASTDATA" << "k [OPTIONS] j" << "1";
}

// original is a second, unchanged view of the sample, used as the reference once the edited file
// has been saved.
void TestIniFile::lineBreaksStayInTheirLine()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, section2);
    QFETCH(QString, key2);
    QFETCH(QString, value2);
    writeBytes(file(), gbk(sample));
    const IniFile original(file());
    {
        IniFile ini(file());
        ini.writeString(section, key, value);
        QCOMPARE(ini.readString(section2, key2, QStringLiteral("<default>")), value2);
        ini.save();
    }
    const QByteArray bytes = readBytes(file());
    // As many lines as before with a key replaced, one more with a new key, two with its
    // new section.
    const bool newSection = !original.hasSection(section2);
    const bool newKey = !original.hasKey(section2, key2);
    // Worked count: the sample has 9 LF. The "CR LF is one break" row replaces 重现期 and leaves 9.
    // "CR adds a key" adds 市 for 10. "in a section name" adds a header and a key for 11.
    QCOMPARE(bytes.count('\n'), gbk(sample).count('\n') + (newSection ? 1 : 0) + (newKey ? 1 : 0));
    // Equal CR and LF counts show that every line end in the saved file is CR LF.
    QCOMPARE(bytes.count('\r'), bytes.count('\n'));

    const IniFile back(file());
    // The expected section list is the original one, plus the new section at the end only when
    // section2 did not exist before.
    QStringList sections = original.sectionNames();
    if (newSection)
        sections << section2;
    QCOMPARE(back.sectionNames(), sections);
    for (const QString &name : original.sectionNames()) {
        QStringList keys = original.keyNames(name);
        if (name == section2 && newKey)
            keys << key2;
        QCOMPARE(back.keyNames(name), keys);
        // Every other key of every original section must read back exactly as before.
        for (const QString &k : original.keyNames(name)) {
            if (name != section2 || k != key2)
                QCOMPARE(back.readString(name, k), original.readString(name, k));
        }
    }
    QCOMPARE(back.readString(section2, key2, QStringLiteral("<default>")), value2);
}
