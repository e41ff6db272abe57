// The search for an applicability-area picture in the folder res, and the window sizes of
// the picture at a dpi.
#include "book/AreaPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace AreaPictures;

namespace {

// A file with the given name in the folder (its content does not matter to the search).
void touch(const QString &dir, const QString &name)
{
    // touch returns nothing, so QVERIFY2 may return from it; a failed open marks the test failed
    // and writes nothing.
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(name));
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.fileName()));
    f.write("x");
}

} // namespace

// Each slot is one Qt Test case; a slot ending in _data fills the table with which its namesake
// runs once per row.
class TestAreaPictures : public QObject {
    Q_OBJECT
private slots:
    void resFolder();
    void candidates_data();
    void candidates();
    void firstExisting_data();
    void firstExisting();
    void missingResFolder();
    void folderIsNoPicture();
    void letterCaseOfExtension();
    void sizes_data();
    void sizes();
};

void TestAreaPictures::resFolder()
{
    // With or without a trailing slash, the result ends in exactly one "res/".
    QCOMPARE(resDir(QStringLiteral("/opt/storm/")), QStringLiteral("/opt/storm/res/"));
    QCOMPARE(resDir(QStringLiteral("/opt/storm")), QStringLiteral("/opt/storm/res/"));
}

void TestAreaPictures::candidates_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QStringList>("firstExtension"); // the tries with ".jpg"

    // No special name occurs in 北京, so there are only the province try and the province-city try.
    QTest::newRow("plain city") << "北京" << "北京" << QStringList{"北京.jpg", "北京-北京.jpg"};
    QTest::newRow("city name beginning with 广州")
        << "广东" << "广州（中心城区）" << QStringList{"广东.jpg", "广东-广州.jpg", "广东-广州（中心城区）.jpg"};
    QTest::newRow("special name inside the city name")
        << "河北" << "保定雄安新区" << QStringList{"河北.jpg", "河北-雄安新区.jpg", "河北-保定雄安新区.jpg"};
    // 厦门 is both a special name and the whole city name, and repeats are not removed, so the same
    // name appears twice.
    QTest::newRow("the special name itself is tried twice")
        << "福建" << "厦门" << QStringList{"福建.jpg", "福建-厦门.jpg", "福建-厦门.jpg"};
    QTest::newRow("two special names in their order")
        << "广东" << "深圳中山" << QStringList{"广东.jpg", "广东-深圳.jpg", "广东-中山.jpg", "广东-深圳中山.jpg"};
    // Special names are tried in the order of specialCityNames, 广州 before 深圳, not in the order
    // they occur in the city name.
    QTest::newRow("广州 before 深圳 whatever the city's spelling")
        << "广东" << "深圳广州" << QStringList{"广东.jpg", "广东-广州.jpg", "广东-深圳.jpg", "广东-深圳广州.jpg"};
}

void TestAreaPictures::candidates()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QStringList, firstExtension);
    // The same tries follow with .png, .gif and .bmp: every .jpg try comes first.
    QStringList expected;
    // For 北京 the expected list has 8 names: two tries for each of the four extensions.
    for (const QString &ext : {QStringLiteral(".jpg"), QStringLiteral(".png"), QStringLiteral(".gif"),
                               QStringLiteral(".bmp")}) {
        for (QString name : firstExtension)
            expected << name.replace(QStringLiteral(".jpg"), ext);
    }
    QCOMPARE(candidateFiles(province, city), expected);
    // Both lists are checked in full, so a new extension or special name changes every expected
    // row.
    QCOMPARE(extensions(), (QStringList{".jpg", ".png", ".gif", ".bmp"}));
    QCOMPARE(specialCityNames(), (QStringList{"广州", "雄安新区", "厦门", "深圳", "中山"}));
}

void TestAreaPictures::firstExisting_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("found");

    // The first existing candidate wins, and the special-name try comes before the full city name.
    QTest::newRow("special name found before the full city name")
        << QStringList{"广东-广州.jpg", "广东-广州（中心城区）.jpg"} << "广东" << "广州（中心城区）" << "广东-广州.jpg";
    // The province picture is the first try, so it beats any city picture.
    QTest::newRow("municipality picture for every city")
        << QStringList{"重庆.jpg", "重庆-万州.jpg"} << "重庆" << "万州" << "重庆.jpg";
    QTest::newRow("municipality picture for another city")
        << QStringList{"重庆.jpg"} << "重庆" << "涪陵" << "重庆.jpg";
    // Every .jpg try comes before any .png try, so the province's jpg wins over the city's own
    // png.
    QTest::newRow("province jpg beats the city's own png")
        << QStringList{"浙江-杭州.png", "浙江.jpg"} << "浙江" << "杭州" << "浙江.jpg";
    QTest::newRow("city jpg beats province png")
        << QStringList{"浙江-杭州.jpg", "浙江.png"} << "浙江" << "杭州" << "浙江-杭州.jpg";
    QTest::newRow("png when there is no jpg") << QStringList{"北京-北京.png"} << "北京" << "北京" << "北京-北京.png";
    QTest::newRow("gif before bmp") << QStringList{"江苏-南京.bmp", "江苏-南京.gif"} << "江苏" << "南京"
                                    << "江苏-南京.gif";
    QTest::newRow("bmp last") << QStringList{"江苏-南京.bmp", "江苏-苏州.jpg"} << "江苏" << "南京" << "江苏-南京.bmp";
    // .jpeg is none of the four extensions, and another city's picture is never a candidate.
    QTest::newRow("another city's picture is not taken")
        << QStringList{"江苏-苏州.jpg", "江苏-南京.jpeg"} << "江苏" << "南京" << "";
    QTest::newRow("city part must match a whole name") << QStringList{"广东-广州市.jpg"} << "广东" << "广州" << "";
}

void TestAreaPictures::firstExisting()
{
    QFETCH(QStringList, files);
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QString, found);
    // The temporary folder stands for the program folder; touch creates res below it.
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString res = resDir(program.path());
    for (const QString &name : files)
        touch(res, name);
    // An empty found column means no picture, and then a null QString is expected.
    const QString expected = found.isEmpty() ? QString() : QDir(res).filePath(found);
    QCOMPARE(findAreaPicture(res, province, city), expected);
}

void TestAreaPictures::missingResFolder()
{
    QTemporaryDir program;
    // res is never created here; the search finds nothing and throws nothing.
    QCOMPARE(findAreaPicture(resDir(program.path()), QStringLiteral("重庆"), QStringLiteral("重庆")), QString());
}

void TestAreaPictures::folderIsNoPicture()
{
    QTemporaryDir program;
    const QString res = resDir(program.path());
    // A folder bearing the name of the first candidate is passed over, so the search goes on to
    // the png.
    QVERIFY(QDir().mkpath(res + QStringLiteral("重庆.jpg")));
    touch(res, QStringLiteral("重庆-重庆.png"));
    QCOMPARE(findAreaPicture(res, QStringLiteral("重庆"), QStringLiteral("重庆")),
             QDir(res).filePath(QStringLiteral("重庆-重庆.png")));
}

void TestAreaPictures::letterCaseOfExtension()
{
    QTemporaryDir program;
    const QString res = resDir(program.path());
    // The png exists too, so a result of the .JPG shows that it ranks among the .jpg tries.
    touch(res, QStringLiteral("北京-北京.JPG"));
    touch(res, QStringLiteral("北京-北京.png"));
    // The picture named with an upper-case extension still counts as a .jpg try.
    QCOMPARE(findAreaPicture(res, QStringLiteral("北京"), QStringLiteral("北京")),
             QDir(res).filePath(QStringLiteral("北京-北京.JPG")));
}

void TestAreaPictures::sizes_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("defaultSize");
    QTest::addColumn<QSize>("naturalSize");
    // At 96 dpi the default is 300×350, and both sizes scale with dpi/96. At 144 dpi (×1.5) that
    // gives 450×525 and 800×600 becomes 1200×900.
    QTest::newRow("96 dpi") << 96 << QSize(800, 600) << QSize(300, 350) << QSize(800, 600);
    QTest::newRow("144 dpi") << 144 << QSize(800, 600) << QSize(450, 525) << QSize(1200, 900);
    // At 120 dpi (×1.25), 350 becomes 437.5 and is expected as 437, and 801×601 becomes 1001×751,
    // so the fraction is dropped.
    QTest::newRow("120 dpi") << 120 << QSize(801, 601) << QSize(375, 437) << QSize(1001, 751);
    QTest::newRow("192 dpi") << 192 << QSize(1, 1) << QSize(600, 700) << QSize(2, 2);
}

void TestAreaPictures::sizes()
{
    QFETCH(int, dpi);
    QFETCH(QSize, picture);
    // QTEST compares with the named column of the current row without a QFETCH.
    QTEST(defaultClientSize(dpi), "defaultSize");
    QTEST(naturalClientSize(picture, dpi), "naturalSize");
}

// The test runs under a QCoreApplication with no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestAreaPictures)
#include "tst_area_pictures.moc"
