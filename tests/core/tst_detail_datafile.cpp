/*
 * Checks how calculation records are turned into segment text and back, how SaveDetailData writes
 * a version 1.30 file, and how LoadDetailData and ParseDetailData read the 1.30, 1.20, 1.10 and
 * 1.00 fixtures. It also checks that other files are turned away and that damaged files raise
 * StormError with a set message. Helpers in the unnamed namespace build the expected records in
 * segment-text order, and the older versions' records are derived from the newer ones. Mutation
 * lambdas damage fixture lines, and badFiles loads each result both from a written file and from
 * the lines. File-name helpers and the fixed message texts are checked last.
 */
#include "detail/DetailDataFile.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include "tests/common/TestPaths.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

// Registering these types lets them serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(TDetailCalcData)
Q_DECLARE_METATYPE(DetailCalcList)
Q_DECLARE_METATYPE(DetailFileSettings)

using Mutation = std::function<void(QStringList &)>;
// A Mutation edits a fixture's decoded lines in place; registering it lets each badFiles_data row
// carry its own damage.
Q_DECLARE_METATYPE(Mutation)

namespace {

// Fixtures live in the detail/ folder of the test data tree.
QString fixture(const QString &name)
{
    return TestPaths::testData(QStringLiteral("detail/") + name);
}

// A file that cannot be opened yields an empty array rather than an error, so callers see it as an
// empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A record from the 28 values in the order of the segment text.
TDetailCalcData fromFileOrder(const QList<double> &n, const QString &material, const QString &prefix)
{
    // The 26 numbers skip the two text fields: material sits between n[11] and n[12], and prefix
    // sits between n[15] and n[16]. This makes them text fields 13 and 18 of 28, so n[12] is field
    // 14 and n[16] is field 19.
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = n[0];
    d.D_本段汇水面积_ha = n[1];
    d.D_转输汇水面积_ha = n[2];
    d.D_重现期_y = n[3];
    d.D_汇流时间_min = n[4];
    d.D_管内时间_min = n[5];
    d.D_暴雨强度_lsha = n[6];
    d.D_本段径流系数 = n[7];
    d.D_综合径流系数 = n[8];
    d.D_单位流量lsha = n[9];
    d.D_附加流量_ls = n[10];
    d.D_设计流量_ls = n[11];
    d.D_管道材质 = material;
    d.D_粗糙系数 = n[12];
    d.D_沟底宽_m = n[13];
    d.D_沟深度_m = n[14];
    d.D_沟边坡系数 = n[15];
    d.D_管径前缀 = prefix;
    d.D_管径mm = n[16];
    d.D_内径mm = n[17];
    d.D_坡度千分之 = n[18];
    d.D_流速_ms = n[19];
    d.D_排水能力_ls = n[20];
    d.D_管道坡降_m = n[21];
    // Indexes 0 to 21 need at least 22 values, while value() returns 0 past the end. A 22-number
    // list, as in segments110, therefore leaves the four 支管 fields at 0.
    d.D_支管汇水面积_ha = n.value(22);
    d.D_支管径流系数 = n.value(23);
    d.D_支管设计流量_ls = n.value(24);
    d.D_支管降雨历时_min = n.value(25);
    return d;
}

// The three segments of the 1.30 fixture (numbers without the two texts).
DetailCalcList segments130()
{
    return {
        fromFileOrder({120, 0.5, 0, 2, 10, 1.66666666666667, 245.123, 0.65, 0.65, 159.33, 0, 79.665, 0, 0, 0, 0,
                       300, 300, 3, 1.2, 95.4, 0.36, 0, 0, 0, 0},
                      QStringLiteral("钢筋混凝土管"), QStringLiteral("DN")),
        fromFileOrder({80, 0.3, 0.5, 2, 11.67, 0.83, 240.5, 0.6, 0.63125, 151.7, 5, 126.36, 0.013, 0.4, 0.25, 0,
                       0, 0, 2, 1.1, 110, 0.16, 0.2, 0.6, 15, 0},
                      QStringLiteral("矩形明沟"), QString()),
        fromFileOrder({60, 0.2, 1, 2, 12.5, 0, 238, 0.55, 0.612, 145.6, 1e-6, 150.2, 0.015, 0.6, 0.3, 2,
                       0, 0, 1.5, 0.95, 160, 0.09, 0, 0, 0, 0},
                      QStringLiteral("梯形暗沟"), QString()),
    };
}

// The 1.20 expectation equals 1.30 with the four 支管 fields zeroed, because a 1.20 segment line has
// only 24 fields.
DetailCalcList segments120()
{
    DetailCalcList list = segments130();
    for (TDetailCalcData &d : list) {
        d.D_支管汇水面积_ha = 0;
        d.D_支管径流系数 = 0;
        d.D_支管设计流量_ls = 0;
        d.D_支管降雨历时_min = 0;
    }
    return list;
}

// The column-wise files keep only what the grid showed.
DetailCalcList segments110()
{
    // Values here are the rounded ones, such as 1.67, 79.67 and 0.631. The third segment's
    // transfer area is 0.8 and its added flow is 0. With only 22 numbers per segment, the 支管
    // fields stay 0.
    return {
        fromFileOrder({120, 0.5, 0, 2, 10, 1.67, 245.123, 0.65, 0.65, 159.33, 0, 79.67, 0, 0, 0, 0,
                       300, 300, 3, 1.2, 95.4, 0.36},
                      QStringLiteral("钢筋混凝土管"), QStringLiteral("DN")),
        fromFileOrder({80, 0.3, 0.5, 2, 11.67, 0.83, 240.5, 0.6, 0.631, 151.7, 5, 126.36, 0.013, 0.4, 0.25, 0,
                       0, 0, 2, 1.1, 110, 0.16},
                      QStringLiteral("矩形明沟"), QString()),
        fromFileOrder({60, 0.2, 0.8, 2, 12.5, 0, 238, 0.55, 0.612, 145.6, 0, 150.2, 0.015, 0.6, 0.3, 2,
                       0, 0, 1.5, 0.95, 160, 0.09},
                      QStringLiteral("梯形暗沟"), QString()),
    };
}

// The 1.00 expectation differs from 1.10 only in D_附加流量_ls, which is 0 for every segment.
DetailCalcList segments100()
{
    DetailCalcList list = segments110();
    for (TDetailCalcData &d : list)
        d.D_附加流量_ls = 0;
    return list;
}

// repeatYear, stormTime and defaultSlope are the formatted forms the loader returns ("2.00",
// "10.00", "3.000"), so only province, city, material and the inner option vary between
// expectations.
DetailFileSettings settings(const QString &province, const QString &city, const QString &material, bool inner)
{
    DetailFileSettings s;
    s.province = province;
    s.city = city;
    s.repeatYear = QStringLiteral("2.00");
    s.stormTime = QStringLiteral("10.00");
    s.pipeMaterial = material;
    s.calcByInner = inner;
    s.defaultSlope = QStringLiteral("3.000");
    return s;
}

// Returns the decoded lines of a fixture so mutations can edit them as text.
QStringList fixtureLines(const QString &name)
{
    return TextFile::read(fixture(name)).lines;
}

// Replaces field `pos` (from 1) of the segment text on line `line` (from 1).
Mutation setField(int line, int pos, const QString &text)
{
    // The text after the first '=' is split on '|', field pos-1 is replaced, and the key part is
    // kept. For example, setField(11, 5, "abc") turns segment 2's 11.67 into abc. A line without
    // '=' has eq -1, so the whole line is split and nothing is kept in front.
    return [=](QStringList &lines) {
        QString &l = lines[line - 1];
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        QStringList fields = l.mid(eq + 1).split(QLatin1Char('|'));
        fields[pos - 1] = text;
        l = l.left(eq + 1) + fields.join(QLatin1Char('|'));
    };
}

// Lines count from 1, as in the loader's messages.
Mutation setLine(int line, const QString &text)
{
    return [=](QStringList &lines) { lines[line - 1] = text; };
}

Mutation removeLine(int line)
{
    return [=](QStringList &lines) { lines.removeAt(line - 1); };
}

} // namespace

// Each slot with a _data twin runs once per row added in that twin.
class TestDetailDataFile : public QObject {
    Q_OBJECT
private slots:
    void segmentTextFieldOrder();
    void segmentTextReads24Fields();
    void saveWritesVersion130();
    void saveRefusesEmptyListAndUnwritableText();
    void roundTrip_data();
    void roundTrip();
    void loadVersions_data();
    void loadVersions();
    void notDetailFiles_data();
    void notDetailFiles();
    void unknownVersionLoadsNothing();
    void keysIgnoreCaseAndFirstCounts();
    void badFiles_data();
    void badFiles();
    void missingFile();
    void fileNames_data();
    void fileNames();
    void messages();
};

// Numbering the numbers 1 to 26 makes each position visible in the text. The numbers 1 to 12 come
// first, then the material, 13 to 16, the prefix, and 17 to 26. The record must also survive text
// and back unchanged.
void TestDetailDataFile::segmentTextFieldOrder()
{
    QList<double> n;
    for (int i = 1; i <= 26; ++i)
        n << i;
    const TDetailCalcData d = fromFileOrder(n, QStringLiteral("材质"), QStringLiteral("De"));
    QCOMPARE(DetailDataToText(d),
             QStringLiteral("1|2|3|4|5|6|7|8|9|10|11|12|材质|13|14|15|16|De|17|18|19|20|21|22|23|24|25|26"));
    QCOMPARE(DetailDataFromText(DetailDataToText(d)), d);
}

// With a field count of 24, the last field read is 管道坡降 and the 支管 fields come back 0. A text with
// 3 fields throws StormError.
void TestDetailDataFile::segmentTextReads24Fields()
{
    const TDetailCalcData d = DetailDataFromText(
        QStringLiteral("120|0.5|0|2|10|1.5|245|0.65|0.65|159|0|79|管|0|0|0|0|DN|300|300|3|1.2|95.4|0.36"), 24);
    QCOMPARE(d.D_内径mm, 300.0);
    QCOMPARE(d.D_管道坡降_m, 0.36);
    QCOMPARE(d.D_支管汇水面积_ha, 0.0);
    QVERIFY_THROWS_EXCEPTION(StormError, DetailDataFromText(QStringLiteral("1|2|3"), 24));
}

// The file must have no UTF-8 mark and end with CRLF. Its 12 line ends (header, 8 key lines, 3
// segments) must all be CRLF, since the counts of "\r\n" and '\n' must match.
void TestDetailDataFile::saveWritesVersion130()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    SaveDetailData(path, settings(QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("钢筋混凝土管"), true),
                   segments130());
    const QByteArray bytes = readBytes(path);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 12);
    QCOMPARE(bytes.count('\n'), 12);
    // Decoding as GBK without error shows the text was written in GBK.
    QStringDecoder gbk("GBK");
    const QString text = gbk(bytes);
    QVERIFY(!gbk.hasError());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QVERIFY(lines[0].startsWith(QStringLiteral("室外详细计算文件，版本号1.30，")));
    QVERIFY(!lines[0].contains(QLatin1Char('=')));
    const QStringList expected{
        QStringLiteral("省=广东"),
        QStringLiteral("市=广州"),
        QStringLiteral("重现期=2.00"),
        QStringLiteral("地面集水时间t1=10.00"),
        QStringLiteral("默认管道材质=钢筋混凝土管"),
        QStringLiteral("按内径计算=-1"),
        QStringLiteral("默认坡度=3.000"),
        QStringLiteral("管段数=3"),
        QStringLiteral("1=120|0.5|0|2|10|1.66666666666667|245.123|0.65|0.65|159.33|0|79.665|钢筋混凝土管|0|0|0|0|DN|300|300|3|1.2|95.4|0.36|0|0|0|0"),
        QStringLiteral("2=80|0.3|0.5|2|11.67|0.83|240.5|0.6|0.63125|151.7|5|126.36|矩形明沟|0.013|0.4|0.25|0||0|0|2|1.1|110|0.16|0.2|0.6|15|0"),
        QStringLiteral("3=60|0.2|1|2|12.5|0|238|0.55|0.612|145.6|1E-6|150.2|梯形暗沟|0.015|0.6|0.3|2||0|0|1.5|0.95|160|0.09|0|0|0|0"),
        QString(),
    };
    QCOMPARE(lines.mid(1), expected);

    // Saving over the same path with one segment and the inner option off replaces the earlier
    // content.
    SaveDetailData(path, settings({}, {}, {}, false), segments130().mid(0, 1));
    QVERIFY(QString(gbk(readBytes(path))).contains(QStringLiteral("\r\n按内径计算=0\r\n")));
}

void TestDetailDataFile::saveRefusesEmptyListAndUnwritableText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    try {
        SaveDetailData(path, settings({}, {}, {}, false), {});
        QFAIL("an empty table was saved");
    } catch (const StormError &e) {
        QCOMPARE(e.message(), QStringLiteral("没有数据可以保存！"));
    }
    QVERIFY(!QFile::exists(path));

    // A character without a GBK code cannot be saved; an older file stays as it was.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    DetailCalcList list = segments130();
    // The emoji has no GBK code, so encoding fails and SaveDetailData throws.
    list[0].D_管道材质 = QStringLiteral("管\U0001F600");
    QVERIFY_THROWS_EXCEPTION(StormError, SaveDetailData(path, settings({}, {}, {}, false), list));
    QCOMPARE(readBytes(path), QByteArray("old"));
}

void TestDetailDataFile::roundTrip_data()
{
    QTest::addColumn<DetailCalcList>("list");
    QTest::addColumn<bool>("inner");
    QTest::newRow("calculated pipes and ditches") << segments130() << true;
    QTest::newRow("inner option off") << segments130() << false;

    // These texts contain a '|' inside a field, a leading double quote and blanks at both ends.
    // The numbers are very small, negative and very large. Every one must come back equal after
    // the round trip.
    DetailCalcList odd = segments130();
    odd[0].D_管道材质 = QStringLiteral("PE|双壁波纹管");
    odd[0].D_管径前缀 = QStringLiteral("\"De");
    odd[1].D_管道材质 = QStringLiteral("\"引号\"开头");
    odd[2].D_管道材质 = QStringLiteral(" 前后空格 ");
    odd[2].D_粗糙系数 = 1.5e-7;
    odd[2].D_管道坡降_m = -0.25;
    odd[2].D_排水能力_ls = 123456789012.345;
    QTest::newRow("texts with bars, quotes, blanks; small and large numbers") << odd << false;
}

// Settings are saved unformatted as "3", "12.5" and "2.5". They load formatted to two, two and
// three decimals, as "3.00", "12.50" and "2.500", and the records must load exactly equal.
void TestDetailDataFile::roundTrip()
{
    QFETCH(DetailCalcList, list);
    QFETCH(bool, inner);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.txt"));
    DetailFileSettings saved = settings(QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("HDPE管"), inner);
    saved.repeatYear = QStringLiteral("3");
    saved.stormTime = QStringLiteral("12.5");
    saved.defaultSlope = QStringLiteral("2.5");
    SaveDetailData(path, saved, list);

    const DetailFileLoad load = LoadDetailData(path);
    QVERIFY(load.isDetailFile);
    QCOMPARE(load.content.version, QStringLiteral("1.30"));
    QCOMPARE(load.content.segments, list);
    QVERIFY(load.content.settings.has_value());
    DetailFileSettings expected = saved;
    expected.repeatYear = QStringLiteral("3.00");
    expected.stormTime = QStringLiteral("12.50");
    expected.defaultSlope = QStringLiteral("2.500");
    QCOMPARE(*load.content.settings, expected);
}

void TestDetailDataFile::loadVersions_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("version");
    QTest::addColumn<DetailFileSettings>("settings");
    QTest::addColumn<DetailCalcList>("segments");
    const DetailFileSettings s130 = settings(QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("钢筋混凝土管"), true);
    QTest::newRow("1.30") << "v130.txt" << "1.30" << s130 << segments130();
    QTest::newRow("1.30 with UTF-8 mark") << "v130_utf8bom.txt" << "1.30" << s130 << segments130();
    QTest::newRow("1.30 with UTF-16 mark") << "v130_utf16le.txt" << "1.30" << s130 << segments130();
    QTest::newRow("1.20") << "v120.txt" << "1.20"
                          << settings(QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("钢筋混凝土管"), false)
                          << segments120();
    QTest::newRow("1.10") << "v110.txt" << "1.10" << settings({}, {}, {}, true) << segments110();
    QTest::newRow("1.00") << "v100.txt" << "1.00" << settings({}, {}, {}, true) << segments100();
}

// Segment texts are compared first so a mismatch shows up as readable fields, then the whole
// records are compared.
void TestDetailDataFile::loadVersions()
{
    QFETCH(QString, file);
    QFETCH(DetailFileSettings, settings);
    QFETCH(DetailCalcList, segments);
    const DetailFileLoad load = LoadDetailData(fixture(file));
    QVERIFY(load.isDetailFile);
    QTEST(load.content.version, "version");
    QVERIFY(load.content.settings.has_value());
    QCOMPARE(*load.content.settings, settings);
    QCOMPARE(load.content.segments.size(), segments.size());
    for (qsizetype i = 0; i < segments.size(); ++i)
        QCOMPARE(DetailDataToText(load.content.segments[i]), DetailDataToText(segments[i]));
    QCOMPARE(load.content.segments, segments);
}

void TestDetailDataFile::notDetailFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("what");
    QTest::newRow("another text file") << readBytes(fixture(QStringLiteral("not_detail.txt"))) << "";
    QTest::newRow("UTF-8 without a mark") << readBytes(fixture(QStringLiteral("v130_utf8_nobom.txt"))) << "";
    QByteArray utf16 = readBytes(fixture(QStringLiteral("v130_utf16le.txt")));
    QTest::newRow("UTF-16 without a mark") << utf16.mid(2) << "";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << "";
    QTest::newRow("binary") << QByteArray("\x00\x01\x02PK\x03\x04", 8) << "";
}

// Any bytes are written to a temporary file. Loading must report isDetailFile false with no
// settings and no segments, rather than throwing.
void TestDetailDataFile::notDetailFiles()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const DetailFileLoad load = LoadDetailData(path);
    QVERIFY(!load.isDetailFile);
    QVERIFY(!load.content.settings.has_value());
    QVERIFY(load.content.segments.isEmpty());
}

// An unrecognised version still counts as a detail file but loads an empty version, no settings
// and no segments, without throwing.
void TestDetailDataFile::unknownVersionLoadsNothing()
{
    const DetailFileLoad load = LoadDetailData(fixture(QStringLiteral("unknown_version.txt")));
    QVERIFY(load.isDetailFile);
    QVERIFY(load.content.version.isEmpty());
    QVERIFY(!load.content.settings.has_value());
    QVERIFY(load.content.segments.isEmpty());
}

void TestDetailDataFile::keysIgnoreCaseAndFirstCounts()
{
    QStringList lines = fixtureLines(QStringLiteral("v130.txt"));
    lines[4] = QStringLiteral("地面集水时间T1=7.125");
    lines[6] = QStringLiteral("按内径计算=false");
    lines.insert(9, QStringLiteral("重现期=9")); // a second line of a key does not count
    lines.insert(1, QStringLiteral("备注=不认识的行"));
    lines.removeAt(2); // no "省": the province reads as empty
    const DetailFileLoad load = ParseDetailData(lines);
    QVERIFY(load.content.settings.has_value());
    const DetailFileSettings &s = *load.content.settings;
    QCOMPARE(s.province, QString());
    QCOMPARE(s.stormTime, QStringLiteral("7.13"));
    QCOMPARE(s.repeatYear, QStringLiteral("2.00"));
    QVERIFY(!s.calcByInner);
    QCOMPARE(load.content.segments, segments130());

    // The same line with other truth values: the reading follows the line.
    lines[6] = QStringLiteral("按内径计算=TRUE");
    QVERIFY(ParseDetailData(lines).content.settings->calcByInner);
    lines[6] = QStringLiteral("按内径计算=0.5");
    QVERIFY(ParseDetailData(lines).content.settings->calcByInner);
    lines[6] = QStringLiteral("按内径计算=0");
    QVERIFY(!ParseDetailData(lines).content.settings->calcByInner);
}

void TestDetailDataFile::badFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Mutation>("mutation");
    QTest::addColumn<QString>("message");

    const QString v130 = QStringLiteral("v130.txt");
    QTest::newRow("cut short") << v130 << removeLine(12)
                               << "数据文件不完整：第11行之后缺少管段3的数据行“3=…”";
    QTest::newRow("cut short inside a line") << v130
        << Mutation([](QStringList &l) { l[11] = l[11].left(40); l = l.mid(0, 12); })
        << "数据文件第12行：管段3应有28项数据，实有";
    QTest::newRow("missing return period") << v130 << removeLine(4) << "数据文件缺少“重现期”一行";
    QTest::newRow("missing t1") << v130 << removeLine(5) << "数据文件缺少“地面集水时间t1”一行";
    QTest::newRow("missing inner option") << v130 << removeLine(7) << "数据文件缺少“按内径计算”一行";
    QTest::newRow("missing slope") << v130 << removeLine(8) << "数据文件缺少“默认坡度”一行";
    QTest::newRow("missing count") << v130 << removeLine(9) << "数据文件缺少“管段数”一行";
    QTest::newRow("return period no number") << v130 << setLine(4, QStringLiteral("重现期=两年"))
                                             << "数据文件第4行：“重现期”的值“两年”不是数值";
    QTest::newRow("empty slope") << v130 << setLine(8, QStringLiteral("默认坡度="))
                                 << "数据文件第8行：“默认坡度”的值“”不是数值";
    QTest::newRow("inner option no truth value") << v130 << setLine(7, QStringLiteral("按内径计算=maybe"))
                                                 << "数据文件第7行：“按内径计算”的值“maybe”不是逻辑值";
    QTest::newRow("segment field no number") << v130 << setField(11, 5, QStringLiteral("abc"))
                                             << "数据文件第11行：管段2的第5项[汇流时间]“abc”不是数值";
    QTest::newRow("empty number field") << v130 << setField(10, 1, QString())
                                        << "数据文件第10行：管段1的第1项[管段长度]“”不是数值";
    QTest::newRow("decimal comma") << v130 << setField(12, 28, QStringLiteral("0,5"))
                                   << "数据文件第12行：管段3的第28项[支管降雨历时]“0,5”不是数值";
    QTest::newRow("too few fields") << v130
        << Mutation([](QStringList &l) { l[10] = l[10].left(l[10].lastIndexOf(QLatin1Char('|'))); })
        << "数据文件第11行：管段2应有28项数据，实有27项";
    QTest::newRow("too many fields") << v130 << Mutation([](QStringList &l) { l[10] += QStringLiteral("|0"); })
                                     << "数据文件第11行：管段2应有28项数据，实有29项";
    // "1=" with nothing after it counts as 0 fields, not one empty field.
    QTest::newRow("empty segment line") << v130 << setLine(10, QStringLiteral("1="))
                                        << "数据文件第10行：管段1应有28项数据，实有0项";
    // A count larger than the file's 12 lines is refused before any segment line is read.
    QTest::newRow("huge count") << v130 << setLine(9, QStringLiteral("管段数=999999999"))
                                << "数据文件第9行：管段数999999999大于文件的行数12，文件不完整";
    // A count outside the integer range, a fraction and a negative number all get the same
    // not-a-valid-integer message.
    QTest::newRow("count beyond integers") << v130 << setLine(9, QStringLiteral("管段数=99999999999999999999"))
                                           << "数据文件第9行：管段数“99999999999999999999”不是有效的整数";
    QTest::newRow("count not whole") << v130 << setLine(9, QStringLiteral("管段数=2.5"))
                                     << "数据文件第9行：管段数“2.5”不是有效的整数";
    QTest::newRow("count negative") << v130 << setLine(9, QStringLiteral("管段数=-1"))
                                    << "数据文件第9行：管段数“-1”不是有效的整数";
    // Names reach the grid, the workbook and the drawings: control characters are refused.
    QTest::newRow("control character in the prefix") << v130 << setField(10, 18, QStringLiteral("DN\u0001"))
                                                     << "数据文件第10行：管段1的第18项（管径前缀）含有控制字符";
    QTest::newRow("escape in the material") << v130 << setField(11, 13, QStringLiteral("钢管\u001B[31m"))
                                            << "数据文件第11行：管段2的第13项（管道材质）含有控制字符";

    const QString v120 = QStringLiteral("v120.txt");
    // A 1.20 line must have exactly 24 fields, so appending the four 支管 values is an error.
    QTest::newRow("1.20 with 28 fields") << v120
        << Mutation([](QStringList &l) { l[9] += QStringLiteral("|0|0|0|0"); })
        << "数据文件第10行：管段1应有24项数据，实有28项";
    QTest::newRow("1.20 cut short") << v120 << removeLine(11)
                                    << "数据文件不完整：第11行之后缺少管段2的数据行“2=…”";
    QTest::newRow("1.20 field no number") << v120 << setField(12, 24, QStringLiteral("x"))
                                          << "数据文件第12行：管段3的第24项[管道坡降]“x”不是数值";

    const QString v110 = QStringLiteral("v110.txt");
    QTest::newRow("1.10 list short of an item") << v110
        << Mutation([](QStringList &l) { l[8] = l[8].left(l[8].lastIndexOf(QLatin1Char(','))); })
        << "数据文件第9行：列表应有4项（标题和3段），实有3项";
    QTest::newRow("1.10 item no number") << v110
        << Mutation([](QStringList &l) { l[7].replace(QStringLiteral("1.67"), QStringLiteral("abc")); })
        << "数据文件第8行：第1段的“abc”不是数值";
    QTest::newRow("1.10 ditch roughness no number") << v110
        << Mutation([](QStringList &l) { l[14].replace(QStringLiteral("n=0.013"), QStringLiteral("n=x")); })
        << "数据文件第15行：第2段的“x”不是数值";
    // A 1.10 file needs 21 lines; keeping 15 fails before any list is read.
    QTest::newRow("1.10 cut short") << v110 << Mutation([](QStringList &l) { l = l.mid(0, 15); })
                                    << "数据文件不完整：版本1.10的文件应有21行，只有15行";
    QTest::newRow("1.10 without segments") << v110
        << Mutation([](QStringList &l) {
               for (int i = 2; i < l.size(); ++i)
                   l[i] = l[i].left(l[i].indexOf(QLatin1Char(',')));
           })
        << "数据文件第3行：文件中没有管段数据";

    const QString v100 = QStringLiteral("v100.txt");
    // A 1.00 file needs 20 lines, one fewer than 1.10.
    QTest::newRow("1.00 cut short") << v100 << Mutation([](QStringList &l) { l = l.mid(0, 10); })
                                    << "数据文件不完整：版本1.00的文件应有20行，只有10行";
    // The design-flow list sits on line 13 of a 1.00 file, before the added list is counted.
    QTest::newRow("1.00 item no number") << v100
        << Mutation([](QStringList &l) { l[12].replace(QStringLiteral("126.36"), QStringLiteral("abc")); })
        << "数据文件第13行：第2段的“abc”不是数值";
    QTest::newRow("1.00 list short of an item") << v100
        << Mutation([](QStringList &l) { l[19] = l[19].left(l[19].lastIndexOf(QLatin1Char(','))); })
        << "数据文件第20行：列表应有4项（标题和3段），实有3项";
}

// The damaged lines are written to a new file with TextFile::writeNew. The loader is then run on
// that file and on the lines directly, and both must throw a message starting with the expected
// text.
void TestDetailDataFile::badFiles()
{
    QFETCH(QString, file);
    QFETCH(Mutation, mutation);
    QFETCH(QString, message);
    QStringList lines = fixtureLines(file);
    mutation(lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    TextFile::writeNew(path, lines);

    // Loading fails as a whole, from the file and from its lines alike: no part of a damaged
    // file comes back (that a full table keeps its rows is the panel's test).
    for (const bool fromFile : {true, false}) {
        try {
            const DetailFileLoad load = fromFile ? LoadDetailData(path) : ParseDetailData(lines);
            // If loading succeeds, the test fails and reports how many segments came back.
            QFAIL(qPrintable(QStringLiteral("a damaged file was loaded with %1 segments").arg(load.content.segments.size())));
        } catch (const StormError &e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
    }
}

// A missing path and a folder both throw, unlike readable non-detail files, which return
// isDetailFile false.
void TestDetailDataFile::missingFile()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(StormError, LoadDetailData(dir.filePath(QStringLiteral("none.txt"))));
    QVERIFY_THROWS_EXCEPTION(StormError, LoadDetailData(dir.path())); // a folder
}

void TestDetailDataFile::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("forced");
    QTest::newRow("no extension") << "/d/数据" << "/d/数据.txt";
    QTest::newRow("other extension") << "/d/数据.dat" << "/d/数据.txt";
    QTest::newRow("txt kept") << "/d/数据.txt" << "/d/数据.txt";
    QTest::newRow("two dots") << "/d/a.b.c" << "/d/a.b.txt";
    QTest::newRow("dot in folder") << "/d.x/数据" << "/d.x/数据.txt";
    QTest::newRow("windows folder") << "C:\\d.x\\数据" << "C:\\d.x\\数据.txt";
}

void TestDetailDataFile::fileNames()
{
    QFETCH(QString, chosen);
    QTEST(ForceTxtExtension(chosen), "forced");
    // The proposed name puts the date as a four-digit year followed by two-digit month and day,
    // padded with zeros.
    QCOMPARE(ProposedDetailFileName(QDate(2024, 1, 5)), QStringLiteral("室外详算数据20240105.txt"));
}

// These texts are fixed; the empty-list save above must throw the same nothing-to-save text.
void TestDetailDataFile::messages()
{
    QCOMPARE(DetailFileMessages::nothingToSave(), QStringLiteral("没有数据可以保存！"));
    QCOMPARE(DetailFileMessages::loadQuestion(), QStringLiteral("载入数据会使现有的数据丢失，继续吗？"));
    QCOMPARE(DetailFileMessages::notDetailFile(), QStringLiteral("该文件不是室外详细计算数据文件！！"));
    QCOMPARE(DetailFileMessages::loaded(), QStringLiteral("计算数据载入成功！"));
}

// The suite runs without a GUI. The .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestDetailDataFile)
#include "tst_detail_datafile.moc"
