// options.ini through its one owner, OptionsFile: each part (the inputs, the window's place,
// the title block) read back as written, a write of one part leaving every other byte of
// the file as it was, a file of the kind users have read as before, and the file replaced
// whole or not at all.
#include "common/StormError.h"
#include "common/WindowPlacement.h"
#include "book/BookDocument.h"
#include "book/OptionsFile.h"
#include "book/Settings.h"
#include "tests/common/OptionsFixtures.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace OptionsFixtures;
using TestFiles::readBytes;

namespace {

// The sample made by tests/data/options/make_sample.py, copied into the folder.
QString copySample(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    QFile::copy(TestPaths::testData(QStringLiteral("options/options_sample.ini")), path);
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

WindowPlacement::Stored otherPlace()
{
    WindowPlacement::Stored place;
    place.valid = true;
    place.geometry = QRect(10, 20, 800, 600);
    place.maximized = false;
    return place;
}

BookDocument::TitleBlock otherTitle()
{
    return {QStringLiteral("某厂区雨水工程"), QStringLiteral("王工"), QStringLiteral("2025/03/01"), QStringLiteral("钱工"),
            QStringLiteral("孙总")};
}

void compareTitles(const BookDocument::TitleBlock &a, const BookDocument::TitleBlock &b)
{
    QCOMPARE(a.project, b.project);
    QCOMPARE(a.designer, b.designer);
    QCOMPARE(a.date, b.date);
    QCOMPARE(a.checker, b.checker);
    QCOMPARE(a.reviewer, b.reviewer);
}

enum class Part { Inputs, WindowPlace, TitleBlock };

} // namespace

class TestOptionsFile : public QObject {
    Q_OBJECT

private slots:
    void sampleReadsAsBefore();
    void missingFileReadsAsAbsent();
    void inputsRoundTrip();
    void windowPlaceRoundTrip();
    void titleBlockRoundTrip();
    void swmmEngineRoundTrip();
    void onePartKeepsTheRest_data();
    void onePartKeepsTheRest();
    void saveReplacesTheFileWhole();
    void failedSaveLeavesTheFile();
};

void TestOptionsFile::sampleReadsAsBefore()
{
    // The values the sample's lines spell (make_sample.py), key by key.
    const OptionsFile file(TestPaths::testData(QStringLiteral("options/options_sample.ini")));
    compareInputs(file.inputs(), sampleInputs());

    const WindowPlacement::Stored place = file.windowPlace();
    QVERIFY(place.valid);
    QCOMPARE(place.geometry, QRect(-1200, 35, 640, 720));
    QVERIFY(place.maximized);

    QVERIFY(file.hasTitleBlock());
    compareTitles(file.titleBlock(), {QStringLiteral("某小区雨水工程"), QStringLiteral("张工"), QStringLiteral("2024/12/31"),
                                      QStringLiteral("李工"), QStringLiteral("赵总")});
}

void TestOptionsFile::missingFileReadsAsAbsent()
{
    QTemporaryDir dir;
    const OptionsFile file(dir.filePath(QStringLiteral("options.ini")));
    compareInputs(file.inputs(), StoredOptions{});
    QVERIFY(!file.windowPlace().valid);
    QVERIFY(!file.windowPlace().maximized);
    QVERIFY(!file.hasTitleBlock());
    compareTitles(file.titleBlock(), {QString(), QString(), BookDocument::today(), QString(), QString()});
    QVERIFY(!QFile::exists(file.path()));
}

void TestOptionsFile::inputsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    OptionsFile file(path);
    file.setInputs(otherInputs());
    file.save();
    compareInputs(OptionsFile(path).inputs(), otherInputs());
    // A new file is GBK without a byte-order mark, with CR LF line ends, the inputs only.
    const QByteArray bytes = readBytes(path);
    QVERIFY(bytes.startsWith("[LASTDATA]\r\n"));
    QVERIFY(bytes.contains(gbk(QStringLiteral("\r\n省=浙江\r\n"))));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QVERIFY(!OptionsFile(path).windowPlace().valid);
    QVERIFY(!OptionsFile(path).hasTitleBlock());
}

void TestOptionsFile::windowPlaceRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    OptionsFile file(path);
    file.setWindowPlace(otherPlace());
    file.save();
    const WindowPlacement::Stored back = OptionsFile(path).windowPlace();
    QVERIFY(back.valid);
    QCOMPARE(back.geometry, QRect(10, 20, 800, 600));
    QVERIFY(!back.maximized);
    QCOMPARE(readBytes(path), gbk(QStringLiteral("[OPTIONS]\r\n窗口左=10\r\n窗口上=20\r\n窗口宽=800\r\n窗口高=600\r\n"
                                                 "窗口最大化=0\r\n")));

    // A place that is not valid writes nothing.
    OptionsFile again(path);
    again.setWindowPlace(WindowPlacement::Stored{});
    again.save();
    QCOMPARE(OptionsFile(path).windowPlace().geometry, QRect(10, 20, 800, 600));
}

void TestOptionsFile::titleBlockRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    OptionsFile file(path);
    BookDocument::TitleBlock title = otherTitle();
    title.project = QStringLiteral("  ") + title.project + QStringLiteral(" ");
    file.setTitleBlock(title);
    file.save();
    QVERIFY(OptionsFile(path).hasTitleBlock());
    compareTitles(OptionsFile(path).titleBlock(), otherTitle());

    // Today's date is not kept: read back it is today's again, on whatever day that is.
    OptionsFile today(path);
    title.date = BookDocument::today();
    today.setTitleBlock(title);
    today.save();
    QVERIFY(!readBytes(path).contains(gbk(QStringLiteral("日期"))));
    QCOMPARE(OptionsFile(path).titleBlock().date, BookDocument::today());
}

// The model check's engine: kept under OPTIONS as the user chose it (trimmed, Chinese folder
// names as GBK), removed again by an empty choice; the other lines stay byte for byte.
void TestOptionsFile::swmmEngineRoundTrip()
{
    QTemporaryDir dir;
    const QString path = copySample(dir);
    const QByteArray original = readBytes(path);
    QCOMPARE(OptionsFile(path).swmmEngine(), QString());

    OptionsFile file(path);
    file.setSwmmEngine(QStringLiteral("  /opt/模型/runswmm "));
    file.save();
    const QByteArray written = readBytes(path);
    QCOMPARE(written.count(gbk(QStringLiteral("SWMM计算程序=/opt/模型/runswmm\r\n"))), 1);
    QCOMPARE(OptionsFile(path).swmmEngine(), QStringLiteral("/opt/模型/runswmm"));
    // Only the new line was added.
    QCOMPARE(written.size(), original.size() + gbk(QStringLiteral("SWMM计算程序=/opt/模型/runswmm\r\n")).size());

    OptionsFile cleared(path);
    cleared.setSwmmEngine(QStringLiteral(" "));
    cleared.save();
    QCOMPARE(readBytes(path), original);
    QCOMPARE(OptionsFile(path).swmmEngine(), QString());
}

void TestOptionsFile::onePartKeepsTheRest_data()
{
    QTest::addColumn<int>("part");
    // The sample's lines the write changes, each with its new text; every other byte stays.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("inputs") << int(Part::Inputs)
                            << QStringList{QStringLiteral("只显示总公式=1"), QStringLiteral("按内径计算=0"),
                                           QStringLiteral("省=江苏"), QStringLiteral("市=南京"),
                                           QStringLiteral("公式编号=2"), QStringLiteral("重现期 = 10 "),
                                           QStringLiteral("降雨历时=15"), QStringLiteral("流量校正系数=1.5"),
                                           QStringLiteral("汇水面积=1200"), QStringLiteral("综合径流系数=0.9"),
                                           QStringLiteral("横管坡度=4.0"), QStringLiteral("悬吊管坡度=6"),
                                           QStringLiteral("管道数量=2"), QStringLiteral("管材序号=9"),
                                           QStringLiteral("明沟宽=0.6"), QStringLiteral("明沟粗糙系数=0.017"),
                                           QStringLiteral("计算类型序号=3"), QStringLiteral("显示适用范围图示=0"),
                                           QStringLiteral("计算书滚动至末尾=1")}
                            << QStringList{QStringLiteral("只显示总公式=0"), QStringLiteral("按内径计算=1"),
                                           QStringLiteral("省=浙江"), QStringLiteral("市=杭州"),
                                           QStringLiteral("公式编号=1"), QStringLiteral("重现期=5"),
                                           QStringLiteral("降雨历时=20"), QStringLiteral("流量校正系数=1.2"),
                                           QStringLiteral("汇水面积=800"), QStringLiteral("综合径流系数=0.85"),
                                           QStringLiteral("横管坡度=3.5"), QStringLiteral("悬吊管坡度=5"),
                                           QStringLiteral("管道数量=3"), QStringLiteral("管材序号=4"),
                                           QStringLiteral("明沟宽=0.5"), QStringLiteral("明沟粗糙系数=0.014"),
                                           QStringLiteral("计算类型序号=2"), QStringLiteral("显示适用范围图示=1"),
                                           QStringLiteral("计算书滚动至末尾=0")};
    QTest::newRow("window place") << int(Part::WindowPlace)
                                  << QStringList{QStringLiteral("窗口左=-1200"), QStringLiteral("窗口上=35"),
                                                 QStringLiteral("窗口宽=640"), QStringLiteral("窗口高=720"),
                                                 QStringLiteral("窗口最大化=1")}
                                  << QStringList{QStringLiteral("窗口左=10"), QStringLiteral("窗口上=20"),
                                                 QStringLiteral("窗口宽=800"), QStringLiteral("窗口高=600"),
                                                 QStringLiteral("窗口最大化=0")};
    QTest::newRow("title block") << int(Part::TitleBlock)
                                 << QStringList{QStringLiteral("工程名称=某小区雨水工程"), QStringLiteral("设计人=张工"),
                                                QStringLiteral("日期=2024/12/31"), QStringLiteral("校对=李工"),
                                                QStringLiteral("审核=赵总")}
                                 << QStringList{QStringLiteral("工程名称=某厂区雨水工程"), QStringLiteral("设计人=王工"),
                                                QStringLiteral("日期=2025/03/01"), QStringLiteral("校对=钱工"),
                                                QStringLiteral("审核=孙总")};
}

void TestOptionsFile::onePartKeepsTheRest()
{
    QFETCH(int, part);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QCOMPARE(before.size(), after.size());
    QTemporaryDir dir;
    const QString path = copySample(dir);
    QByteArray expected = readBytes(path);
    QVERIFY(!expected.isEmpty());
    for (int i = 0; i < before.size(); ++i) {
        const QByteArray line = "\r\n" + gbk(before.at(i)) + "\r\n";
        QCOMPARE(expected.count(line), 1);
        expected.replace(line, "\r\n" + gbk(after.at(i)) + "\r\n");
    }

    OptionsFile file(path);
    switch (Part(part)) {
    case Part::Inputs:
        file.setInputs(otherInputs());
        break;
    case Part::WindowPlace:
        file.setWindowPlace(otherPlace());
        break;
    case Part::TitleBlock:
        file.setTitleBlock(otherTitle());
        break;
    }
    file.save();
    QCOMPARE(readBytes(path), expected);
}

void TestOptionsFile::saveReplacesTheFileWhole()
{
    // The new file takes the old one's name in one step: a reader that opened the old file
    // before the save still reads the whole old file, never a mix or a cut one.
    QTemporaryDir dir;
    const QString path = copySample(dir);
    const QByteArray old = readBytes(path);
    QFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly));

    OptionsFile file(path);
    file.setTitleBlock(otherTitle());
    file.save();

    QCOMPARE(reader.readAll(), old);
    QVERIFY(readBytes(path) != old);
    compareTitles(OptionsFile(path).titleBlock(), otherTitle());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("options.ini")});
}

void TestOptionsFile::failedSaveLeavesTheFile()
{
    // A title GBK cannot hold fails the save: the file stays byte for byte and no temporary
    // file is left beside it.
    QTemporaryDir dir;
    const QString path = copySample(dir);
    const QByteArray old = readBytes(path);
    OptionsFile file(path);
    file.setInputs(otherInputs());
    BookDocument::TitleBlock title = otherTitle();
    title.project = QStringLiteral("ไทย");
    file.setTitleBlock(title);
    QVERIFY_THROWS_EXCEPTION(StormError, file.save());
    QCOMPARE(readBytes(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("options.ini")});

    // The path taken by a folder: refused, the folder stays.
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    QVERIFY(QDir().mkpath(folder));
    OptionsFile atFolder(folder);
    atFolder.setWindowPlace(otherPlace());
    QVERIFY_THROWS_EXCEPTION(StormError, atFolder.save());
    QVERIFY(QFileInfo(folder).isDir());
}

QTEST_GUILESS_MAIN(TestOptionsFile)
#include "tst_options_file.moc"
