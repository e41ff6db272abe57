// Formula tables in and out of the user formulas file: reading and judging each row,
// appending the accepted rows in one write, the export and its round trip, and the
// command line's import-formulas and export-formulas.
#include "catalogue/UserFormulaFile.h"
#include "editing/FormulaTable.h"
#include "common/StormError.h"
#include "common/TextFile.h"
#include "tests/common/CliRunner.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

const QString header = QStringLiteral("province,city,style,unit,log,A,C,b,n,source\n");
// 杭州 as the 2008 provincial table prints it, and Shanghai's DB31/T 1043-2017 formula.
const QString hangzhou = QStringLiteral("浙江,杭州,样式二,mm/min,lg,57.694,53.476,31.546,1.008,建设发〔2008〕89号\n");
const QString shanghai = QStringLiteral("上海,上海,样式一,L/s·ha,lg,1600,0.846,7,0.656,\n");

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

FormulaTable::Table read(const QByteArray &bytes, const QList<TFormulaObject> &existing = {})
{
    return FormulaTable::readTable(bytes, [&](const QString &, const QString &) { return existing; });
}

QString reasons(const FormulaTable::Table &t)
{
    QStringList out;
    for (const FormulaTable::Row &r : t.rows)
        out << QStringLiteral("%1:%2").arg(r.line).arg(r.accepted ? QStringLiteral("accepted") : r.reason);
    return out.join(QLatin1Char('\n'));
}

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TestFormulaTable : public QObject {
    Q_OBJECT
private slots:
    void goodTableInEveryEncoding_data();
    void goodTableInEveryEncoding();
    void refusedFile_data();
    void refusedFile();
    void refusedRow_data();
    void refusedRow();
    void duplicates();
    void userFormulaLines();
    void appendWritesOnceWithTheDialogsIds();
    void appendWritesNothingOnFailure();
    void exportThenImportGivesTheSameFormulas();
    void exportLeavesOutWhatTheTableCannotHold();
    void cliImportAndExport();
    void deletedFormulaIsNoDuplicate();

private:
    QTemporaryDir m_dir;
};

void TestFormulaTable::goodTableInEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    const QString text = header + hangzhou + shanghai;
    QTest::newRow("UTF-8") << text.toUtf8() << "UTF-8";
    QTest::newRow("UTF-8 with its mark") << text.toUtf8().prepend("\xEF\xBB\xBF") << "UTF-8";
    QTest::newRow("GBK, CR LF") << gbk(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))) << "GBK";
    // Chinese headers and another column order.
    QTest::newRow("Chinese header") << QStringLiteral("省,市,公式样式,单位,对数,A,Ac,b,n\n"
                                                      "浙江,杭州,2,mm/min,lg,57.694,53.476,31.546,1.008\n"
                                                      "上海,上海,1,L/(s·ha),lg,1600,0.846,7,0.656\n")
                                           .toUtf8()
                                    << "UTF-8";
}

void TestFormulaTable::goodTableInEveryEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    const FormulaTable::Table t = read(bytes);
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QCOMPARE(t.encoding, encoding);
    QCOMPARE(t.rows.size(), 2);
    QCOMPARE(t.acceptedCount(), 2);
    const FormulaTable::Row &h = t.rows.at(0);
    QCOMPARE(h.line, 2);
    QCOMPARE(h.province, QStringLiteral("浙江"));
    QCOMPARE(h.city, QStringLiteral("杭州"));
    QCOMPARE(h.formula.Formula_Type, 4642); // i, mm/min, style two, lg
    QCOMPARE(h.formula.a1, QStringLiteral("57.694"));
    QCOMPARE(h.formula.a1c, QStringLiteral("53.476"));
    QCOMPARE(h.formula.c, QString());
    // By hand: (57.694 + 53.476·lg2)/(41.546)^1.008 = 1.72397564 mm/min = 287.329273 L/(s·ha).
    QVERIFY(h.q2y10Valid && std::abs(h.q2y10 / 287.3292732770912 - 1) < 1e-9);
    const FormulaTable::Row &s = t.rows.at(1);
    QCOMPARE(s.formula.Formula_Type, 4369);
    QCOMPARE(s.formula.c, QStringLiteral("0.846"));
    QCOMPARE(s.formula.a1c, QString());
    // 1600(1 + 0.846·lg2)/17^0.656 = 312.950378 L/(s·ha).
    QVERIFY(std::abs(s.q2y10 / 312.950378019553 - 1) < 1e-9);
}

void TestFormulaTable::refusedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16") << QByteArray(utf16.encode(header + hangzhou)) << "无法识别文件的编码";
    QTest::newRow("neither UTF-8 nor GBK") << QByteArray("province,city\n\xFF\xFF\x80,\x81\x20\n") << "无法识别文件的编码";
    QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\0", 7) << "不是文本文件";
    QTest::newRow("missing columns") << QStringLiteral("province,city,style,unit,A,C,b\n浙江,杭州,2,mm/min,1,2,3\n").toUtf8()
                                     << "第1行：表头缺少列 log, n";
    QTest::newRow("a column twice") << (QStringLiteral("A,") + header).toUtf8() << "列“A”出现了两次";
    QTest::newRow("open quote") << (header + QStringLiteral("\"浙江,杭州\n")).toUtf8() << "第2行：引号没有闭合";
    QTest::newRow("empty") << QByteArray("\r\n  \r\n") << "文件中没有公式";
    QString big = header;
    for (int i = 0; i < 100000; ++i)
        big += QStringLiteral("浙江,地%1,2,mm/min,lg,57.694,53.476,31.546,1.008,\n").arg(i);
    QTest::newRow("100,000 rows") << big.toUtf8() << "上限";
}

void TestFormulaTable::refusedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const FormulaTable::Table t = read(bytes);
    QVERIFY2(t.error.contains(error), qPrintable(t.error));
    QVERIFY(t.rows.isEmpty());
    // Nothing to append, nothing written.
    UserFormulaLines lines;
    const QString path = m_dir.filePath(QStringLiteral("refused.txt"));
    QVERIFY(FormulaTable::appendAccepted(lines, path, t).isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestFormulaTable::refusedRow_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a number") << "浙江,杭州,2,mm/min,lg,57.69a,53.476,31.546,1.008," << "参数A不是数值：“57.69a”";
    QTest::newRow("empty n") << "浙江,杭州,2,mm/min,lg,57.694,53.476,31.546,," << "参数n不是数值：“”";
    QTest::newRow("expression") << "浙江,杭州,2,mm/min,lg,(57+LGP),53.476,31.546,1.008," << "参数A不是数值";
    QTest::newRow("b and n swapped") << "浙江,杭州,2,mm/min,lg,57.694,53.476,1.008,31.546,"
                                     << "未通过合理性检查：q(2年, 10分钟) = 0 L/(s·ha)";
    QTest::newRow("digit lost") << "上海,上海,1,L/s·ha,lg,160,0.846,7,0.656," << "不在100～800之间";
    QTest::newRow("name with |") << "\"浙|江\",杭州,2,mm/min,lg,57.694,53.476,31.546,1.008," << "省/直辖市中不能有“|”或换行";
    QTest::newRow("name with a line break") << "浙江,\"杭\n州\",2,mm/min,lg,57.694,53.476,31.546,1.008," << "市/地中不能有“|”或换行";
    QTest::newRow("empty city") << "浙江, ,2,mm/min,lg,57.694,53.476,31.546,1.008," << "市/地为空";
    QTest::newRow("unknown style") << "浙江,杭州,3,mm/min,lg,57.694,53.476,31.546,1.008," << "公式样式无法识别：“3”";
    QTest::newRow("unknown unit") << "浙江,杭州,2,mm/s,lg,57.694,53.476,31.546,1.008," << "单位无法识别：“mm/s”";
    QTest::newRow("unknown logarithm") << "浙江,杭州,2,mm/min,log,57.694,53.476,31.546,1.008," << "对数无法识别：“log”";
    QTest::newRow("field count") << "浙江,杭州,2,mm/min,lg,57.694,53.476,31.546" << "这一行有8个字段，表头有10个";
}

// Each bad row is refused with its reason; the good row after it is still accepted.
void TestFormulaTable::refusedRow()
{
    QFETCH(QString, row);
    QFETCH(QString, reason);
    const FormulaTable::Table t = read((header + row + QStringLiteral("\n") + shanghai).toUtf8());
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QCOMPARE(t.rows.size(), 2);
    QVERIFY(!t.rows.first().accepted);
    QVERIFY2(t.rows.first().reason.contains(reason), qPrintable(t.rows.first().reason));
    QVERIFY2(t.rows.last().accepted, qPrintable(reasons(t)));
}

void TestFormulaTable::duplicates()
{
    TFormulaObject existing;
    existing.Formula_Type = 4642;
    existing.a1 = QStringLiteral("57.6940"); // the same number written otherwise
    existing.a1c = QStringLiteral("53.476");
    existing.b = QStringLiteral("31.546");
    existing.n = QStringLiteral("1.008");
    const FormulaTable::Table t = read((header + hangzhou + shanghai + shanghai).toUtf8(), {existing});
    QCOMPARE(reasons(t), QStringLiteral("2:与浙江-杭州已有的公式重复\n3:accepted\n4:与第3行的公式重复"));
}

void TestFormulaTable::userFormulaLines()
{
    const QString text = QStringLiteral("// exported\r\n"
                                        "50007|浙江|杭州|4642|57.694||53.476|31.546|1.008\r\n"
                                        "0|4001\r\n"
                                        "50008|上海|上海|4369|1600|0.846\r\n"
                                        "50009|上海|上海|99|1600|0.846||7|0.656\r\n"
                                        "50010|上海|上海|4369|1600|0.846||7|0.656\r\n");
    const FormulaTable::Table t = read(gbk(text));
    QVERIFY(t.error.isEmpty());
    QVERIFY(t.userLines);
    QCOMPARE(reasons(t), QStringLiteral("2:accepted\n3:这是删除公式的记录行，不是公式\n4:公式行应有9个字段，这一行有6个\n"
                                        "5:公式类型无法识别：“99”\n6:accepted"));
    QCOMPARE(t.rows.first().formula.a1c, QStringLiteral("53.476"));
}

// The accepted rows go to the end of the file as the dialog's add writes them: the next
// free ids above 50000, nine fields; the file's own lines keep their place.
void TestFormulaTable::appendWritesOnceWithTheDialogsIds()
{
    const QString path = m_dir.filePath(QStringLiteral("append.txt"));
    TextFile::writeNew(path, {QStringLiteral("// mine"), QStringLiteral("50001|江苏|南京|4369|2989.3|0.671||13.3|0.8"),
                              QStringLiteral("50003|江苏|苏州|4369|2887.43|0.794||18.8|0.81")});
    UserFormulaLines lines;
    lines.load(path);
    const FormulaTable::Table t = read((header + hangzhou + QStringLiteral("浙江,杭州,2,mm/min,lg,x,1,1,1,\n") + shanghai).toUtf8());
    QCOMPARE(t.acceptedCount(), 2);
    QCOMPARE(FormulaTable::appendAccepted(lines, path, t), QStringList({"50002", "50004"}));
    const TextFile::Content content = TextFile::read(path);
    QCOMPARE(content.encoding, TextFile::Encoding::Gbk);
    QCOMPARE(content.lines, QStringList({"// mine", "50001|江苏|南京|4369|2989.3|0.671||13.3|0.8",
                                         "50003|江苏|苏州|4369|2887.43|0.794||18.8|0.81",
                                         "50002|浙江|杭州|4642|57.694||53.476|31.546|1.008",
                                         "50004|上海|上海|4369|1600|0.846||7|0.656"}));
    QCOMPARE(lines.lines(), content.lines);
}

void TestFormulaTable::appendWritesNothingOnFailure()
{
    UserFormulaLines lines(QStringList{QStringLiteral("50001|江苏|南京|4369|2989.3|0.671||13.3|0.8")});
    const QString path = m_dir.filePath(QStringLiteral("no/such/folder/user.txt"));
    const FormulaTable::Table t = read((header + hangzhou).toUtf8());
    QVERIFY_THROWS_EXCEPTION(StormError, FormulaTable::appendAccepted(lines, path, t));
    QCOMPARE(lines.lines().size(), 1);
    QVERIFY(!QFile::exists(path));

    // A first field that is no integer stops the add before anything is written.
    const QString other = m_dir.filePath(QStringLiteral("bad-id.txt"));
    TextFile::writeNew(other, {QStringLiteral("x|江苏|南京|4369|2989.3|0.671||13.3|0.8")});
    UserFormulaLines bad;
    bad.load(other);
    QVERIFY_THROWS_EXCEPTION(StormError, FormulaTable::appendAccepted(bad, other, t));
    QCOMPARE(TextFile::read(other).lines.size(), 1);
}

void TestFormulaTable::exportThenImportGivesTheSameFormulas()
{
    const QStringList original = {
        QStringLiteral("50001|浙江|杭州|4642|57.694||53.476|31.546|1.008"),
        QStringLiteral("50002|上海|上海, 浦东|4369|1600|0.846||7|0.656"),
        // i in mm/h with ln; i in mm/h in style two.
        QStringLiteral("50005|测试省|\"引号\"市|8498|500|0.9||10|0.7"),
        QStringLiteral("50006|测试省|小时市|4658|600||500|12|0.7"),
    };
    UserFormulaLines source(original);
    QStringList skipped;
    const QString csv = FormulaTable::exportTable(FormulaTable::allUserFormulas(source), &skipped);
    QVERIFY(skipped.isEmpty());
    QVERIFY(csv.startsWith(QStringLiteral("province,city,style,unit,log,A,C,b,n,source\r\n")));
    QVERIFY(csv.contains(QStringLiteral("浙江,杭州,样式二,mm/min,lg,57.694,53.476,31.546,1.008,\r\n")));
    QVERIFY(csv.contains(QStringLiteral("上海,\"上海, 浦东\",样式一,L/s·ha,lg,1600,0.846,7,0.656,\r\n")));

    const FormulaTable::Table t = read(gbk(csv));
    QVERIFY2(t.acceptedCount() == original.size(), qPrintable(reasons(t)));
    const QString path = m_dir.filePath(QStringLiteral("roundtrip.txt"));
    UserFormulaLines empty;
    QCOMPARE(FormulaTable::appendAccepted(empty, path, t), QStringList({"50001", "50002", "50003", "50004"}));
    const QStringList written = TextFile::read(path).lines;
    QCOMPARE(written.size(), original.size());
    for (qsizetype i = 0; i < original.size(); ++i)
        QCOMPARE(written.at(i).section(QLatin1Char('|'), 1), original.at(i).section(QLatin1Char('|'), 1));
}

void TestFormulaTable::exportLeavesOutWhatTheTableCannotHold()
{
    TFormulaObject range;
    range.Formula_Type = 8465;
    range.a1 = QStringLiteral("167*(67.931-10.04LN(P-0.378))");
    range.c = QStringLiteral("0");
    range.b = QStringLiteral("(31.178-1.281LN(P-0.836))");
    range.n = QStringLiteral("(0.986-0.106LN(P-0.247))");
    TFormulaObject noLog;
    noLog.Formula_Type = 0x111;
    noLog.a1 = QStringLiteral("1600");
    noLog.c = QStringLiteral("0.8");
    noLog.b = QStringLiteral("7");
    noLog.n = QStringLiteral("0.6");
    QStringList skipped;
    const QString csv = FormulaTable::exportTable({{QStringLiteral("广东"), QStringLiteral("广州"), range},
                                                   {QStringLiteral("上海"), QStringLiteral("上海"), noLog}},
                                                  &skipped);
    QCOMPARE(csv, QStringLiteral("province,city,style,unit,log,A,C,b,n,source\r\n"));
    QCOMPARE(skipped.size(), 2);
    QVERIFY(skipped.at(0).startsWith(QStringLiteral("广东-广州 q=")));
    QVERIFY(skipped.at(0).endsWith(QStringLiteral("参数不是数值（区间变量或表达式），不能写入表格")));
    QVERIFY(skipped.at(1).endsWith(QStringLiteral("公式类型273不能写入表格")));
}

void TestFormulaTable::cliImportAndExport()
{
    QTemporaryDir program;
    const QStringList env = {QStringLiteral("STORMCALC_PROGRAM_DIR=") + program.path(),
                             QStringLiteral("STORMCALC_DATA_DIR=") + program.path()};
    const QString userFile = program.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    const QString table = program.filePath(QStringLiteral("table.csv"));
    {
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(gbk(header + QStringLiteral("测试省,新城,样式二,mm/min,lg,57.694,53.476,31.546,1.008,\n") + shanghai
                    + QStringLiteral("测试省,坏城,样式二,mm/min,lg,57.694,53.476,1.008,31.546,\n")));
    }

    const CliResult dry = runCli({"import-formulas", table, "--dry-run"}, {}, env);
    QCOMPARE(dry.exitCode, 1);
    QCOMPARE(dry.out, QStringLiteral("第2行 测试省-新城：接受，q(2年,10分钟)=287.33 L/(s·ha)\n"
                                     "第3行 上海-上海：拒绝，与上海-上海已有的公式重复\n"
                                     "第4行 测试省-坏城：拒绝，未通过合理性检查：q(2年, 10分钟) = 0 L/(s·ha)，不在100～800之间\n"
                                     "共3行：接受1行，拒绝2行\n"
                                     "试运行，未写入文件\n"));
    QCOMPARE(dry.err, QStringLiteral("有2行未导入\n"));
    QVERIFY(!QFile::exists(userFile));

    const CliResult done = runCli({"import-formulas", table}, {}, env);
    QCOMPARE(done.exitCode, 1);
    QVERIFY(done.out.contains(QStringLiteral("：编号 50001\n")));
    QCOMPARE(TextFile::read(userFile).lines, QStringList({"50001|测试省|新城|4642|57.694||53.476|31.546|1.008"}));

    // The imported formula is a formula of the lists now, and its table comes back out.
    const CliResult provinces = runCli({"provinces"}, {}, env);
    QVERIFY(provinces.out.contains(QStringLiteral("\n测试省\n")));
    const CliResult all = runCli({"export-formulas"}, {}, env);
    QCOMPARE(all.exitCode, 0);
    QCOMPARE(all.out, QStringLiteral("province,city,style,unit,log,A,C,b,n,source\n"
                                     "测试省,新城,样式二,mm/min,lg,57.694,53.476,31.546,1.008,\n"));
    const CliResult city = runCli({"export-formulas", "--province", "上海", "--city", "上海"}, {}, env);
    QCOMPARE(city.out, QStringLiteral("province,city,style,unit,log,A,C,b,n,source\n"
                                      "上海,上海,样式一,L/s·ha,lg,1600,0.846,7,0.656,"
                                      "上海市地方标准DB31/T 1043-2017《暴雨强度公式与设计雨型标准》\n"));
    // Importing the same table again adds nothing: every row is there already.
    const CliResult again = runCli({"import-formulas", table}, {}, env);
    QVERIFY(again.out.contains(QStringLiteral("第2行 测试省-新城：拒绝，与测试省-新城已有的公式重复\n")));
    QVERIFY(again.out.endsWith(QStringLiteral("没有可导入的公式，未写入文件\n")));
    QCOMPARE(TextFile::read(userFile).lines.size(), 1);

    const CliResult missing = runCli({"import-formulas", program.filePath(QStringLiteral("none.csv"))}, {}, env);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.startsWith(QStringLiteral("无法读取文件：")));
}

// A catalogue formula the user deleted is no longer in the list: importing it is no duplicate.
void TestFormulaTable::deletedFormulaIsNoDuplicate()
{
    QTemporaryDir program;
    const QStringList env = {QStringLiteral("STORMCALC_PROGRAM_DIR=") + program.path(),
                             QStringLiteral("STORMCALC_DATA_DIR=") + program.path()};
    const QString userFile = program.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    TextFile::writeNew(userFile, {QStringLiteral("0|4001")});
    const QString table = program.filePath(QStringLiteral("table.csv"));
    {
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((header + shanghai).toUtf8());
    }
    const CliResult r = runCli({"import-formulas", table}, {}, env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("第2行 上海-上海：接受")), qPrintable(r.out));
    QCOMPARE(TextFile::read(userFile).lines, QStringList({"0|4001", "50001|上海|上海|4369|1600|0.846||7|0.656"}));
}

QTEST_GUILESS_MAIN(TestFormulaTable)
#include "tst_formula_table.moc"
