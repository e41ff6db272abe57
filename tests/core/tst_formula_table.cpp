// Formula tables in and out of the user formulas file: reading and judging each row,
// appending the accepted rows in one write, the export and its round trip, and the
// command line's import-formulas and export-formulas.
#include "calc/PadToWidth.h"
#include "calc/StormEngine.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueNames.h"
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

// The English header with all ten columns; the rows below fill it in order, and shanghai's
// trailing comma leaves the source empty.
const QString header = QStringLiteral("province,city,style,unit,log,A,C,b,n,source\n");
// 杭州 as the 2008 provincial table prints it, and Shanghai's DB31/T 1043-2017 formula.
const QString hangzhou = QStringLiteral("浙江,杭州,样式二,mm/min,lg,57.694,53.476,31.546,1.008,建设发〔2008〕89号\n");
// Against the shipped catalogue this row is a duplicate, as the command-line test shows; against
// read()'s default empty list it is new.
const QString shanghai = QStringLiteral("上海,上海,样式一,L/s·ha,lg,1600,0.846,7,0.656,\n");

// Encodes text as GBK bytes, the encoding the user formulas file is written in, to exercise the
// reader's detection of non-UTF-8 input.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

FormulaTable::Table read(const QByteArray &bytes, const QList<TFormulaObject> &existing = {})
{
    // The duplicate lookup ignores province and city and returns `existing` for every row, so
    // tests without a list see no duplicates and duplicates() compares every row with one formula.
    return FormulaTable::readTable(bytes, [&](const QString &, const QString &) { return existing; });
}

QString reasons(const FormulaTable::Table &t)
{
    // Each row becomes "line:accepted" or "line:reason", joined by newlines, so one string
    // comparison checks every verdict and its order, and a failed check prints all of them.
    QStringList out;
    for (const FormulaTable::Row &r : t.rows)
        out << QStringLiteral("%1:%2").arg(r.line).arg(r.accepted ? QStringLiteral("accepted") : r.reason);
    return out.join(QLatin1Char('\n'));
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
    void roundTripKeepsEveryFormulaKind_data();
    void roundTripKeepsEveryFormulaKind();
    void importedChoiceIsTheCitys();
    void exportRefusesWhatCannotComeBack();
    void deviceIsReadToTheLimitOnly();
    void rowsStopAtTheLimit();
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();
    void formulaLikeCellsAreText();
    void parameterReasons_data();
    void parameterReasons();
    void tablesAsUsersBringThem_data();
    void tablesAsUsersBringThem();
    void gbkNameRefusedInDryRun();
    void suffixedNamesResolve();

private:
    // One temporary folder shared by all test functions of this object; each test uses its own
    // file name in it, and the folder goes with the object.
    QTemporaryDir m_dir;
};

void TestFormulaTable::goodTableInEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    // The same two rows come as UTF-8, UTF-8 with a byte-order mark and GBK with CR LF; the
    // Chinese header drops the source column, names the second parameter Ac, gives styles as
    // digits and writes the unit L/(s·ha). All must yield the same two formulas and report their
    // encoding.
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
    // Lines are counted with the header as the first, so the first data row is 2.
    QCOMPARE(h.line, 2);
    QCOMPARE(h.province, QStringLiteral("浙江"));
    QCOMPARE(h.city, QStringLiteral("杭州"));
    // In style two the second parameter lands in a1c and c stays empty; the Shanghai row of style
    // one below has it in c and a1c empty.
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
    // Whole-file refusals leave no rows and a message containing the expected text: UTF-16 even
    // with its byte-order mark, bytes invalid in both UTF-8 and GBK, a zip signature with NUL
    // bytes, a header lacking log and n (both named), a column given twice, an unclosed quote on
    // the second line, and only blank lines.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16") << QByteArray(utf16.encode(header + hangzhou)) << "无法识别文件的编码";
    QTest::newRow("neither UTF-8 nor GBK") << QByteArray("province,city\n\xFF\xFF\x80,\x81\x20\n") << "无法识别文件的编码";
    QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\0", 7) << "不是文本文件";
    QTest::newRow("missing columns") << QStringLiteral("province,city,style,unit,A,C,b\n浙江,杭州,2,mm/min,1,2,3\n").toUtf8()
                                     << "第1行：表头缺少列 log, n";
    QTest::newRow("a column twice") << (QStringLiteral("A,") + header).toUtf8() << "列“A”出现了两次";
    QTest::newRow("open quote") << (header + QStringLiteral("\"浙江,杭州\n")).toUtf8() << "第2行：引号没有闭合";
    QTest::newRow("empty") << QByteArray("\r\n  \r\n") << "文件中没有公式";
    // 100,000 rows pass the 5000-row limit of rowsStopAtTheLimit; only the word for the limit is
    // expected, so any limit message containing it satisfies this row.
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
    // A refused table appends nothing: no ids come back and the user file is not even created.
    QVERIFY(FormulaTable::appendAccepted(lines, path, t).isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestFormulaTable::refusedRow_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");
    // "b and n swapped" fails the range of n before any evaluation; with n = 9.5 the range holds
    // but q(2 years, 10 minutes) is so small it prints as 0 and the plausibility check fails.
    // "digit lost": 160(1 + 0.846·lg2)/17^0.656 ≈ 31.3, below 100. A function the evaluator lacks
    // makes A no number.
    QTest::newRow("not a number") << "浙江,杭州,2,mm/min,lg,57.69a,53.476,31.546,1.008," << "参数A不是数值：“57.69a”";
    QTest::newRow("empty n") << "浙江,杭州,2,mm/min,lg,57.694,53.476,31.546,," << "参数n不是数值：“”";
    QTest::newRow("expression with a function the evaluator lacks") << "浙江,杭州,2,mm/min,lg,(57+SIN(P)),53.476,31.546,1.008,"
                                                                    << "参数A不是数值";
    QTest::newRow("b and n swapped") << "浙江,杭州,2,mm/min,lg,57.694,53.476,1.008,31.546,"
                                     << "参数n=31.546不在0～10之间（不含0）";
    QTest::newRow("b and n swapped, n small") << "浙江,杭州,2,mm/min,lg,57.694,53.476,1.008,9.5,"
                                              << "未通过合理性检查：q(2年, 10分钟) = 0 L/(s·ha)";
    QTest::newRow("digit lost") << "上海,上海,1,L/s·ha,lg,160,0.846,7,0.656," << "不在100～800之间";
    // A "|" or a line break is refused in names because "|" separates the user file's fields and
    // each formula takes one line; 8 fields against 10 columns is refused, while
    // tablesAsUsersBringThem accepts a row that leaves off only the last empty field.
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
    // The refused row stays in the table with accepted false and its reason, so two rows come
    // back.
    QCOMPARE(t.rows.size(), 2);
    QVERIFY(!t.rows.first().accepted);
    QVERIFY2(t.rows.first().reason.contains(reason), qPrintable(t.rows.first().reason));
    QVERIFY2(t.rows.last().accepted, qPrintable(reasons(t)));
}

void TestFormulaTable::duplicates()
{
    TFormulaObject existing;
    existing.Formula_Type = 4642;
    // The existing a1 differs from the table's "57.694" only in its written form, so duplicates
    // are found by numeric value.
    existing.a1 = QStringLiteral("57.6940"); // the same number written otherwise
    existing.a1c = QStringLiteral("53.476");
    existing.b = QStringLiteral("31.546");
    existing.n = QStringLiteral("1.008");
    const FormulaTable::Table t = read((header + hangzhou + shanghai + shanghai).toUtf8(), {existing});
    // The second line matches the existing list (same type 4642 as the Hangzhou row; the Shanghai
    // rows' type differs); the third is new; the fourth repeats the third and is named by that
    // line, so duplicates within one table count too.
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
    // A file in the user formulas format, pipe-separated with the id first, is recognised by
    // itself, here in GBK with CR LF. The comment line yields no row; 0|4001 is a deletion record;
    // a formula line needs nine fields; type 99 is unknown.
    const FormulaTable::Table t = read(gbk(text));
    QVERIFY(t.error.isEmpty());
    QVERIFY(t.userLines);
    QCOMPARE(reasons(t), QStringLiteral("2:accepted\n3:这是删除公式的记录行，不是公式\n4:公式行应有9个字段，这一行有6个\n"
                                        "5:公式类型无法识别：“99”\n6:accepted"));
    // Fields are read by position, so the empty sixth field leaves c empty and 53.476 goes to a1c.
    QCOMPARE(t.rows.first().formula.a1c, QStringLiteral("53.476"));
}

// The accepted rows go to the end of the file as the dialog's add writes them: the next
// free ids above 50000, nine fields (and the source after them when the row has one); the
// file's own lines keep their place.
void TestFormulaTable::appendWritesOnceWithTheDialogsIds()
{
    const QString path = m_dir.filePath(QStringLiteral("append.txt"));
    // The file holds ids 50001 and 50003, so the two accepted rows take the free 50002 and then
    // 50004; the row whose A is "x" is refused and takes no id.
    TextFile::writeNew(path, {QStringLiteral("// mine"), QStringLiteral("50001|江苏|南京|4369|2989.3|0.671||13.3|0.8"),
                              QStringLiteral("50003|江苏|苏州|4369|2887.43|0.794||18.8|0.81")});
    UserFormulaLines lines;
    lines.load(path);
    const FormulaTable::Table t = read((header + hangzhou + QStringLiteral("浙江,杭州,2,mm/min,lg,x,1,1,1,\n") + shanghai).toUtf8());
    QCOMPARE(t.acceptedCount(), 2);
    // The file keeps GBK, its comment and its order; the Hangzhou row, which has a source, gets
    // six more fields with the source fourth among them, while the Shanghai row stays at nine; the
    // in-memory lines match the file afterwards.
    QCOMPARE(FormulaTable::appendAccepted(lines, path, t), QStringList({"50002", "50004"}));
    const TextFile::Content content = TextFile::read(path);
    QCOMPARE(content.encoding, TextFile::Encoding::Gbk);
    QCOMPARE(content.lines, QStringList({"// mine", "50001|江苏|南京|4369|2989.3|0.671||13.3|0.8",
                                         "50003|江苏|苏州|4369|2887.43|0.794||18.8|0.81",
                                         "50002|浙江|杭州|4642|57.694||53.476|31.546|1.008||||建设发〔2008〕89号||",
                                         "50004|上海|上海|4369|1600|0.846||7|0.656"}));
    QCOMPARE(lines.lines(), content.lines);
}

void TestFormulaTable::appendWritesNothingOnFailure()
{
    UserFormulaLines lines(QStringList{QStringLiteral("50001|江苏|南京|4369|2989.3|0.671||13.3|0.8")});
    const QString path = m_dir.filePath(QStringLiteral("no/such/folder/user.txt"));
    const FormulaTable::Table t = read((header + hangzhou).toUtf8());
    // A folder that does not exist makes the add throw StormError; the in-memory list keeps its
    // one line and no file appears, so a failed write adds nothing anywhere.
    QVERIFY_THROWS_EXCEPTION(StormError, FormulaTable::appendAccepted(lines, path, t));
    QCOMPARE(lines.lines().size(), 1);
    QVERIFY(!QFile::exists(path));

    // A first field that is no integer stops the add before anything is written.
    const QString other = m_dir.filePath(QStringLiteral("bad-id.txt"));
    // A first field of "x" is no id, so the next free id cannot be found and the add throws with
    // the file still holding its single line.
    TextFile::writeNew(other, {QStringLiteral("x|江苏|南京|4369|2989.3|0.671||13.3|0.8")});
    UserFormulaLines bad;
    bad.load(other);
    QVERIFY_THROWS_EXCEPTION(StormError, FormulaTable::appendAccepted(bad, other, t));
    QCOMPARE(TextFile::read(other).lines.size(), 1);
}

void TestFormulaTable::exportThenImportGivesTheSameFormulas()
{
    // Names with a comma and with quotes, ln, and mm/h in both styles must survive export and
    // import. Export writes the 15-column header and CR LF endings, quotes the cell holding a
    // comma, and leaves the five trailing columns empty for formulas without them.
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
    QVERIFY(csv.startsWith(QStringLiteral("province,city,style,unit,log,A,C,b,n,source,title,condition,area,status,auto\r\n")));
    QVERIFY(csv.contains(QStringLiteral("浙江,杭州,样式二,mm/min,lg,57.694,53.476,31.546,1.008,,,,,,\r\n")));
    QVERIFY(csv.contains(QStringLiteral("上海,\"上海, 浦东\",样式一,L/s·ha,lg,1600,0.846,7,0.656,,,,,,\r\n")));

    const FormulaTable::Table t = read(gbk(csv));
    QVERIFY2(t.acceptedCount() == original.size(), qPrintable(reasons(t)));
    const QString path = m_dir.filePath(QStringLiteral("roundtrip.txt"));
    UserFormulaLines empty;
    // Appending to an empty list numbers from 50001, so 50005 and 50006 come back as 50003 and
    // 50004; the comparison therefore drops the id with section(1).
    QCOMPARE(FormulaTable::appendAccepted(empty, path, t), QStringList({"50001", "50002", "50003", "50004"}));
    const QStringList written = TextFile::read(path).lines;
    QCOMPARE(written.size(), original.size());
    for (qsizetype i = 0; i < original.size(); ++i)
        QCOMPARE(written.at(i).section(QLatin1Char('|'), 1), original.at(i).section(QLatin1Char('|'), 1));
}

void TestFormulaTable::exportLeavesOutWhatTheTableCannotHold()
{
    // Type 8465 with P-expressions and a two-part condition is written as it is; 0x111, which is
    // 273 in the message, is refused by type; SQRT(P) is neither a number nor an accepted P
    // expression. Skipped entries start with "province-city q=" and end with the cause.
    TFormulaObject range;
    range.Formula_Type = 8465;
    range.a1 = QStringLiteral("167*(67.931-10.04LN(P-0.378))");
    range.c = QStringLiteral("0");
    range.b = QStringLiteral("(31.178-1.281LN(P-0.836))");
    range.n = QStringLiteral("(0.986-0.106LN(P-0.247))");
    range.A_condition = QStringLiteral("P≥1|P<10");
    TFormulaObject noLog;
    noLog.Formula_Type = 0x111;
    noLog.a1 = QStringLiteral("1600");
    noLog.c = QStringLiteral("0.8");
    noLog.b = QStringLiteral("7");
    noLog.n = QStringLiteral("0.6");
    TFormulaObject function = range;
    function.n = QStringLiteral("SQRT(P)");
    QStringList skipped;
    const QString csv = FormulaTable::exportTable({{QStringLiteral("广东"), QStringLiteral("广州"), range},
                                                   {QStringLiteral("上海"), QStringLiteral("上海"), noLog},
                                                   {QStringLiteral("广东"), QStringLiteral("佛山"), function}},
                                                  &skipped);
    // Range variables (expressions in P) go into the table as they are: the import takes them.
    QCOMPARE(csv, QStringLiteral("province,city,style,unit,log,A,C,b,n,source,title,condition,area,status,auto\r\n"
                                 "广东,广州,样式一,L/s·ha,ln,167*(67.931-10.04LN(P-0.378)),0,(31.178-1.281LN(P-0.836)),"
                                 "(0.986-0.106LN(P-0.247)),,,P≥1|P<10,,,\r\n"));
    QCOMPARE(skipped.size(), 2);
    QVERIFY(skipped.at(0).endsWith(QStringLiteral("公式类型273不能写入表格")));
    QVERIFY2(skipped.at(1).startsWith(QStringLiteral("广东-佛山 q=")), qPrintable(skipped.at(1)));
    QVERIFY2(skipped.at(1).endsWith(QStringLiteral("参数“SQRT(P)”既不是数值也不是P的表达式，不能写入表格")), qPrintable(skipped.at(1)));
    // Reading the exported text back accepts its single row and keeps b's expression text as
    // written.
    const FormulaTable::Table back = read(csv.toUtf8());
    QVERIFY2(back.acceptedCount() == 1, qPrintable(reasons(back)));
    QCOMPARE(back.rows.first().formula.b, range.b);
}

void TestFormulaTable::cliImportAndExport()
{
    QTemporaryDir program;
    // Both variables point the program at a fresh temporary folder, so the user file is created
    // there and the shipped catalogue is the only other source of formulas.
    const QStringList env = {QStringLiteral("STORMCALC_PROGRAM_DIR=") + program.path(),
                             QStringLiteral("STORMCALC_DATA_DIR=") + program.path()};
    const QString userFile = program.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    const QString table = program.filePath(QStringLiteral("table.csv"));
    {
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The GBK table holds a new city, Shanghai's catalogue formula, and a row with b and n
        // swapped.
        f.write(gbk(header + QStringLiteral("测试省,新城,样式二,mm/min,lg,57.694,53.476,31.546,1.008,\n") + shanghai
                    + QStringLiteral("测试省,坏城,样式二,mm/min,lg,57.694,53.476,1.008,31.546,\n")));
    }

    const CliResult dry = runCli({"import-formulas", table, "--dry-run"}, {}, env);
    // Exit code 1 whenever a row is refused; stdout gives each row's verdict with q at 2 years, 10
    // minutes to two decimals, then the totals, and stderr counts the rows not imported.
    QCOMPARE(dry.exitCode, 1);
    QCOMPARE(dry.out, QStringLiteral("第2行 测试省-新城：接受，q(2年,10分钟)=287.33 L/(s·ha)\n"
                                     "第3行 上海-上海：拒绝，与上海-上海已有的公式重复\n"
                                     "第4行 测试省-坏城：拒绝，参数n=31.546不在0～10之间（不含0）\n"
                                     "共3行：接受1行，拒绝2行\n"
                                     "试运行，未写入文件\n"));
    QCOMPARE(dry.err, QStringLiteral("有2行未导入\n"));
    QVERIFY(!QFile::exists(userFile));

    const CliResult done = runCli({"import-formulas", table}, {}, env);
    // Without --dry-run the accepted row is written as 50001 even though the exit code still
    // reports the refused rows.
    QCOMPARE(done.exitCode, 1);
    QVERIFY(done.out.contains(QStringLiteral("：编号 50001\n")));
    QCOMPARE(TextFile::read(userFile).lines, QStringList({"50001|测试省|新城|4642|57.694||53.476|31.546|1.008"}));

    // The imported formula is a formula of the lists now, and its table comes back out.
    const CliResult provinces = runCli({"provinces"}, {}, env);
    QVERIFY(provinces.out.contains(QStringLiteral("\n测试省\n")));
    // With no filter export-formulas prints only the user file's formulas, ending lines with LF on
    // stdout; with --province and --city it prints the catalogue city's formula with its source,
    // title, area and status filled.
    const CliResult all = runCli({"export-formulas"}, {}, env);
    QCOMPARE(all.exitCode, 0);
    QCOMPARE(all.out, QStringLiteral("province,city,style,unit,log,A,C,b,n,source,title,condition,area,status,auto\n"
                                     "测试省,新城,样式二,mm/min,lg,57.694,53.476,31.546,1.008,,,,,,\n"));
    const CliResult city = runCli({"export-formulas", "--province", "上海", "--city", "上海"}, {}, env);
    QCOMPARE(city.out, QStringLiteral("province,city,style,unit,log,A,C,b,n,source,title,condition,area,status,auto\n"
                                      "上海,上海,样式一,L/s·ha,lg,1600,0.846,7,0.656,"
                                      "上海市地方标准DB31/T 1043-2017《暴雨强度公式与设计雨型标准》,总公式,,上海市,verified,\n"));
    // Importing the same table again adds nothing: every row is there already.
    const CliResult again = runCli({"import-formulas", table}, {}, env);
    QVERIFY(again.out.contains(QStringLiteral("第2行 测试省-新城：拒绝，与测试省-新城已有的公式重复\n")));
    QVERIFY(again.out.endsWith(QStringLiteral("没有可导入的公式，未写入文件\n")));
    QCOMPARE(TextFile::read(userFile).lines.size(), 1);

    // A file that cannot be read gives exit code 1 and a message on stderr.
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
    // The user file holds only the deletion record 0|4001; with it the Shanghai row, a duplicate
    // in cliImportAndExport, is accepted with exit code 0, and the new line follows the record.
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


namespace {

// An engine over the built-in catalogue with the user formulas file `userFile`.
struct ShippedEngine {
    // Members initialise in declaration order, so the catalogue file is written before the engine
    // exists and before the constructor body opens it.
    QString file = Catalogue::writeCatalogueFile();
    StormEngine engine{BookText::fixedEstimate()};
    explicit ShippedEngine(const QString &userFile)
    {
        // The user formulas and pipes files are set before the catalogue is opened; the pipes file
        // sits beside the formulas file with ".ini" added.
        engine.setUserFormulaFile(userFile);
        engine.setUserPipesFile(userFile + QStringLiteral(".ini"));
        engine.openCatalogue(file);
    }
    // Closes the written catalogue through the engine's database when the object goes out of
    // scope.
    ~ShippedEngine() { Catalogue::closeCatalogue(engine.db(), file); }
    // q in L/(s·ha), or -1 when the city has no formula for P and t.
    double q(const QString &province, const QString &city, double P, double t)
    {
        // The province's city list is loaded before the city and the city before
        // calculateIntensity; repeating all three on each call lets q switch between cities
        // freely.
        engine.loadCityList(province);
        engine.loadCity(province, city, false);
        const CalcOutcome r = engine.calculateIntensity(province, city, P, t, false);
        if (r.status != CalcOutcome::Status::Ok || r.noFormula)
            return -1;
        // On success the value is read from the engine's shared data, in L/(s·ha), not from the
        // outcome.
        return engine.allData().A_暴雨强度_LSha;
    }
    QList<FormulaTable::ExportFormula> city(const QString &province, const QString &city)
    {
        engine.loadCityList(province);
        engine.loadCity(province, city, false);
        // The place's automatic choice is looked up once and stamped on every formula of the city,
        // which the export writes as the auto column.
        const int choice = FormulaTable::placeChoice(engine.db(), engine.userFormulaLines(), province, city);
        QList<FormulaTable::ExportFormula> out;
        for (const auto &record : engine.cityFormulas())
            out.append({province, city, record.second, choice});
        return out;
    }
};

} // namespace

void TestFormulaTable::roundTripKeepsEveryFormulaKind_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    // 从化区: formulas for one return period each, range-variable formulas, a main formula,
    // each for short and long durations; chosen by P and t.
    QTest::newRow("广州(从化区)") << "广东" << "广州(从化区)";
    QTest::newRow("广州(中心城区)") << "广东" << "广州(中心城区)";
    QTest::newRow("a city chosen by hand") << "上海" << "上海";
    QTest::newRow("重庆 渝中区") << "重庆" << "渝中区";
}

// Export a city, import the table under another province, and the new city gives the same
// q at every P and t as the catalogue's.
void TestFormulaTable::roundTripKeepsEveryFormulaKind()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QTemporaryDir dir;
    const QString userFile = dir.filePath(QStringLiteral("user.txt"));
    QString csv;
    {
        // This engine is scoped so it is destroyed before the second engine opens the catalogue
        // together with the written user file.
        ShippedEngine shipped(userFile);
        QStringList skipped;
        csv = FormulaTable::exportTable(shipped.city(province, city), &skipped);
        QVERIFY2(skipped.isEmpty(), qPrintable(skipped.join(QLatin1Char('\n'))));
    }
    // The same table under 测试省.
    QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Only data rows are renamed; the startsWith check ensures the province cell is unquoted, so
    // replacing its first characters keeps the CSV valid.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QVERIFY(lines[i].startsWith(province + QLatin1Char(',')));
        lines[i] = QStringLiteral("测试省") + lines[i].mid(province.size());
    }
    // The renamed table goes through GBK as a user's file would, and every data row must be
    // accepted.
    const FormulaTable::Table t = read(gbk(lines.join(QStringLiteral("\r\n"))));
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QVERIFY2(t.acceptedCount() == lines.size() - 1, qPrintable(reasons(t)));
    UserFormulaLines user;
    FormulaTable::appendAccepted(user, userFile, t);

    ShippedEngine both(userFile);
    int compared = 0;
    // 10 return periods by 8 durations give 80 points; where the city has no formula both calls
    // give -1, which the tolerance also accepts, so `compared` counts only points with positive q
    // and must end above zero.
    for (double P : {1.0, 2.0, 3.0, 4.0, 5.0, 7.5, 10.0, 20.0, 50.0, 100.0}) {
        for (double minutes : {5.0, 10.0, 30.0, 120.0, 180.0, 240.0, 720.0, 1440.0}) {
            const double original = both.q(province, city, P, minutes);
            const double imported = both.q(QStringLiteral("测试省"), city, P, minutes);
            QVERIFY2(std::abs(imported - original) <= 1e-9 * std::abs(original),
                     qPrintable(QStringLiteral("P=%1 t=%2: %3 against %4").arg(P).arg(minutes).arg(imported).arg(original)));
            compared += original > 0;
        }
    }
    QVERIFY(compared > 0);
    if (city == QStringLiteral("广州(从化区)")) {
        // By hand from the published P = 2 a and P = 100 a short-duration formulas:
        // 5864.205/(10+18.485)^0.822 = 373.692695, 3475.27/(10+10.808)^0.583 = 592.188901.
        QVERIFY(std::abs(both.q(QStringLiteral("测试省"), city, 2, 10) - 373.692694709) < 1e-6);
        QVERIFY(std::abs(both.q(QStringLiteral("测试省"), city, 100, 10) - 592.188901237) < 1e-6);
        // The titles came along: the list reads as the catalogue's.
        QVERIFY(both.engine.formulaEntries().first().text.endsWith(QStringLiteral("短历时 P=1年公式")));
        QCOMPARE(both.engine.cityFormulas().first().second.A_status, FormulaStatus::Verified);
        QVERIFY(both.engine.cityFormulas().first().second.A_source.contains(QStringLiteral("广州市水务局")));
    }
}

// A table's automatic choice makes the imported city choose, interpolate or list its return
// periods as a catalogue city of that choice does.
void TestFormulaTable::importedChoiceIsTheCitys()
{
    QTemporaryDir dir;
    const QString userFile = dir.filePath(QStringLiteral("user.txt"));
    // 插值市 uses choice 1 with three P= conditions, 列表市 choice 4 with two; the written line shows
    // the condition and title right after the nine fields and the choice in the last of the six
    // extra fields.
    const QString table = QStringLiteral(
        "province,city,style,unit,log,A,C,b,n,source,title,condition,area,status,auto\n"
        "测试省,插值市,1,L/s·ha,lg,2000,0,10,0.7,,P=2年,P=2,,,1\n"
        "测试省,插值市,1,L/s·ha,lg,2600,0,10,0.7,,P=5年,P=5,,,1\n"
        "测试省,插值市,1,L/s·ha,lg,3000,0,10,0.7,,P=10年,P=10,,,1\n"
        "测试省,列表市,1,L/s·ha,lg,2000,0,10,0.7,,,P=2,,,4\n"
        "测试省,列表市,1,L/s·ha,lg,2600,0,10,0.7,,,P=5,,,4\n");
    const FormulaTable::Table t = read(table.toUtf8());
    QVERIFY2(t.acceptedCount() == 5, qPrintable(reasons(t)));
    UserFormulaLines user;
    FormulaTable::appendAccepted(user, userFile, t);
    QCOMPARE(TextFile::read(userFile).lines.first(), QStringLiteral("50001|测试省|插值市|4369|2000|0||10|0.7|P=2|P=2年||||1"));

    ShippedEngine e(userFile);
    // P = 3 between the formulas for 2 and 5: a1 = 2000 + (2600 - 2000)/3 = 2200, and
    // q = 2200/(10+10)^0.7 = 270.676 (python3: 2200/20**0.7).
    QVERIFY(std::abs(e.q(QStringLiteral("测试省"), QStringLiteral("插值市"), 3, 10) - 2200 / std::pow(20.0, 0.7)) < 1e-9);
    // P = 5 takes its own formula: 2600/20^0.7.
    QVERIFY(std::abs(e.q(QStringLiteral("测试省"), QStringLiteral("插值市"), 5, 10) - 2600 / std::pow(20.0, 0.7)) < 1e-9);
    e.engine.loadCityList(QStringLiteral("测试省"));
    const CityLoadResult list = e.engine.loadCity(QStringLiteral("测试省"), QStringLiteral("列表市"), false);
    // The list city loads with calcType 4 and offers its return periods "2" and "5" for choosing.
    QCOMPARE(list.calcType, 4);
    QVERIFY(list.repeatYearVisible);
    QCOMPARE(list.repeatYears, QStringList({"2", "5"}));
    // A P without a formula gives none.
    QCOMPARE(e.q(QStringLiteral("测试省"), QStringLiteral("列表市"), 3, 10), -1.0);

    // Rows of one city must agree on the choice; interpolation needs "P=" conditions.
    const FormulaTable::Table bad = read(QStringLiteral(
        "province,city,style,unit,log,A,C,b,n,condition,auto\n"
        "测试省,甲市,1,L/s·ha,lg,2000,0,10,0.7,P=2,2\n"
        "测试省,甲市,1,L/s·ha,lg,2600,0,10,0.7,P=5,5\n"
        "测试省,乙市,1,L/s·ha,lg,2000,0,10,0.7,P≥2,1\n"
        "测试省,丙市,1,L/s·ha,lg,2000,0,10,0.7,P=2,3\n"
        "测试省,丁市,1,L/s·ha,lg,2000,0,10,0.7,Q<3,\n").toUtf8());
    QCOMPARE(reasons(bad), QStringLiteral("2:accepted\n3:自动选择方式与第2行（同一城市）不同\n"
                                          "4:自动选择方式1的公式，适用条件应为单项“P=重现期”：“P≥2”\n"
                                          "5:自动选择方式无法识别：“3”（应为1、2、4、5、6或留空）\n"
                                          "6:适用条件无法识别：“Q<3”（每项应为P或T、比较符和数值，如P≥2|T≤180）"));
}

// What the import could not take back is not exported: a city of tabulated intensities,
// and every formula of an automatic city when one of them cannot be written.
void TestFormulaTable::exportRefusesWhatCannotComeBack()
{
    QTemporaryDir dir;
    ShippedEngine shipped(dir.filePath(QStringLiteral("user.txt")));
    QStringList skipped;
    // The 深圳 city looks its intensities up in a table, so only the header line comes out, with one
    // CR LF, and a skipped note says why.
    const QString csv = FormulaTable::exportTable(shipped.city(QStringLiteral("广东"), QStringLiteral("深圳(西部流域和水系)")),
                                                  &skipped);
    QCOMPARE(csv.count(QStringLiteral("\r\n")), 1);
    QVERIFY(!skipped.isEmpty());
    QVERIFY2(skipped.first().endsWith(QStringLiteral("按表查算的城市：强度取自程序数据库中的表，不能写入表格")),
             qPrintable(skipped.first()));

    // city[3] assumes the city has at least four formulas; a "|" in its source makes the whole
    // city skip, one skipped entry per formula, the fourth naming the cause and the others saying
    // the whole city is not exported, again leaving only the header.
    QList<FormulaTable::ExportFormula> city = shipped.city(QStringLiteral("广东"), QStringLiteral("广州(从化区)"));
    city[3].formula.A_source += QStringLiteral("|第二版");
    skipped.clear();
    const QString partial = FormulaTable::exportTable(city, &skipped);
    QCOMPARE(partial.count(QStringLiteral("\r\n")), 1);
    QCOMPARE(skipped.size(), city.size());
    QVERIFY2(skipped.at(3).endsWith(QStringLiteral("出处中不能有“|”或换行")), qPrintable(skipped.at(3)));
    QVERIFY2(skipped.at(0).contains(QStringLiteral("整个城市不导出")), qPrintable(skipped.at(0)));
}

// A device never ends: only the limit and one byte more are read.
void TestFormulaTable::deviceIsReadToTheLimitOnly()
{
    QByteArray bytes;
    // /dev/zero never ends, so reading stops after the limit plus one byte; the error names the
    // 4194304-byte limit and bytes stays empty.
    const QString error = FormulaTable::readFileBytes(QStringLiteral("/dev/zero"), &bytes);
    QVERIFY2(error.startsWith(QStringLiteral("文件太大（超过4194304字节的上限），未导入")), qPrintable(error));
    QVERIFY(bytes.isEmpty());
    // Just the limit is read whole.
    const QString path = m_dir.filePath(QStringLiteral("limit.csv"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file of exactly MaxBytes is read whole without error, so the limit itself is allowed.
        f.write(QByteArray(FormulaTable::MaxBytes, 'x'));
    }
    QVERIFY(FormulaTable::readFileBytes(path, &bytes).isEmpty());
    QCOMPARE(bytes.size(), FormulaTable::MaxBytes);

    QTemporaryDir program;
    // The command line refuses the device too, with exit code 1 and the too-large message on
    // stderr.
    const CliResult r = runCli({"import-formulas", "/dev/zero", "--dry-run"}, {},
                               {QStringLiteral("STORMCALC_PROGRAM_DIR=") + program.path(),
                                QStringLiteral("STORMCALC_DATA_DIR=") + program.path()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("文件太大")), qPrintable(r.err));
}

// Row 5001 ends the reading: what follows it is never looked at (here a quote that is not
// closed, which a reading of the whole file reports instead).
void TestFormulaTable::rowsStopAtTheLimit()
{
    QString text = header;
    // MaxRows + 1 data rows come before an unclosed quote; getting the row-limit error instead of
    // the quote error shows parsing stops at the first row past the limit.
    for (int i = 0; i < FormulaTable::MaxRows + 1; ++i)
        text += QStringLiteral("浙江,地%1,2,mm/min,lg,57.694,53.476,31.546,1.008,\n").arg(i);
    text += QStringLiteral("\"浙江,杭州\n");
    const FormulaTable::Table t = read(text.toUtf8());
    QCOMPARE(t.error, QStringLiteral("表格超过5000行的上限，未导入"));
    // 5000 rows are taken (blank rows do not count).
    QString full = header;
    // A blank row follows each of the 5000 data rows; blank rows are not counted, so all 5000 are
    // kept without error.
    for (int i = 0; i < FormulaTable::MaxRows; ++i)
        full += QStringLiteral("浙江,地%1,2,mm/min,lg,57.694,53.476,31.546,1.008,\n,,,,,,,,,\n").arg(i);
    const FormulaTable::Table all = read(full.toUtf8());
    QVERIFY2(all.error.isEmpty(), qPrintable(all.error));
    QCOMPARE(all.rows.size(), FormulaTable::MaxRows);
}

void TestFormulaTable::controlCharactersAreRefused_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");
    // Each control character is named by field and code point: U+001F in the city, a bell in the
    // province, C1 U+0085 in the source, and a tab even inside quotes; the reason is compared
    // exactly.
    QTest::newRow("the separator of the lists") << QStringLiteral("浙江,杭\x1F州,2,mm/min,lg,57.694,53.476,31.546,1.008,")
                                                << "市/地中不能有控制字符（U+001F）";
    QTest::newRow("a bell in the province") << QStringLiteral("浙\x07江,杭州,2,mm/min,lg,57.694,53.476,31.546,1.008,")
                                            << "省/直辖市中不能有控制字符（U+0007）";
    QTest::newRow("C1 control in the source") << QStringLiteral("浙江,杭州,2,mm/min,lg,57.694,53.476,31.546,1.008,来\u0085源")
                                              << "出处中不能有控制字符（U+0085）";
    QTest::newRow("a tab in a quoted city") << QStringLiteral("浙江,\"杭\t州\",2,mm/min,lg,57.694,53.476,31.546,1.008,")
                                            << "市/地中不能有控制字符（U+0009）";
}

void TestFormulaTable::controlCharactersAreRefused()
{
    QFETCH(QString, row);
    QFETCH(QString, reason);
    const FormulaTable::Table t = read((header + row + QStringLiteral("\n")).toUtf8());
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(t.rows.first().reason, reason);

    // The user formulas file takes none either: not from the formula dialog's add, and a
    // name of a line with one names no province or city.
    UserFormulaLines lines;
    TFormulaObject f;
    f.Formula_Type = 4369;
    f.a1 = QStringLiteral("1600");
    f.c = QStringLiteral("0.846");
    f.b = QStringLiteral("7");
    f.n = QStringLiteral("0.656");
    // addFormula throws on a city with a control character and leaves the list empty.
    QVERIFY_THROWS_EXCEPTION(StormError, lines.addFormula(QStringLiteral("上海"), QStringLiteral("上\x1F海"), f));
    QVERIFY(lines.lines().isEmpty());
    const UserFormulaLines file(QStringList{QStringLiteral("50001|上\x1F海|上海|4369|1600|0.846||7|0.656"),
                                            QStringLiteral("50002|上海|浦\x01东|4369|1600|0.846||7|0.656")});
    // Lines with a control character in province or city are left out of the lists: the first
    // line's province and the second line's city are dropped, so 上海 is listed only through the
    // second line and has no city.
    QCOMPARE(file.provincesOfUserFile(), QStringList({"上海"}));
    QCOMPARE(file.citiesOfProvince(QStringLiteral("上海")), QStringList());
}

// A name that a spreadsheet would run as a formula is written as text, and comes back as
// it was.
void TestFormulaTable::formulaLikeCellsAreText()
{
    // Names starting with =, @, + or - get a leading apostrophe on export so a spreadsheet takes
    // them as text, and the cell with quotes is quoted with doubled quotes; parameters keep their
    // sign, so b = -1 stays -1.
    UserFormulaLines source(QStringList{QStringLiteral("50001|=HYPERLINK(\"http://x\",\"y\")|@SUM(A1)|4369|1600|0.846||-1|0.656"),
                                        QStringLiteral("50002|+86|-市|4369|1600|0.846||7|0.656")});
    QStringList skipped;
    const QString csv = FormulaTable::exportTable(FormulaTable::allUserFormulas(source), &skipped);
    QVERIFY(skipped.isEmpty());
    QVERIFY2(csv.contains(QStringLiteral("\r\n\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'@SUM(A1),样式一,L/s·ha,lg,1600,0.846,-1,0.656,")),
             qPrintable(csv));
    QVERIFY2(csv.contains(QStringLiteral("\r\n'+86,'-市,样式一")), qPrintable(csv));
    QVERIFY2(csv.contains(QStringLiteral(",1600,0.846,-1,0.656,")), qPrintable(csv));
    // On every data line the first character is none of =+-@ and no cell after a comma starts with
    // "="; reading back drops the apostrophes and returns the names unchanged.
    for (const QString &line : csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1))
        QVERIFY2(!QStringLiteral("=+-@").contains(line.at(0)) && !line.contains(QStringLiteral(",=")), qPrintable(line));
    const FormulaTable::Table t = read(csv.toUtf8());
    QVERIFY2(t.acceptedCount() == 2, qPrintable(reasons(t)));
    QCOMPARE(t.rows.at(0).province, QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"));
    QCOMPARE(t.rows.at(0).city, QStringLiteral("@SUM(A1)"));
    QCOMPARE(t.rows.at(0).formula.b, QStringLiteral("-1"));
    QCOMPARE(t.rows.at(1).province, QStringLiteral("+86"));
    QCOMPARE(t.rows.at(1).city, QStringLiteral("-市"));
}

void TestFormulaTable::parameterReasons_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");
    // Limits checked before evaluation: |A| at most 1,000,000, n between 0 and 10 with 0 excluded,
    // A above 0, C not below 0, b not below 0 in style two. Expressions in P pass these and fail
    // only in evaluation: 1600^(P^4) overflows and LN(0-P) is no number for positive P.
    QTest::newRow("huge A") << "上海,上海,1,L/s·ha,lg,1e300,0.846,7,0.656," << "参数A=1e300太大：绝对值应不超过1000000";
    QTest::newRow("huge n") << "上海,上海,1,L/s·ha,lg,1600,0.846,7,400," << "参数n=400不在0～10之间（不含0）";
    QTest::newRow("negative n") << "上海,上海,1,L/s·ha,lg,1600,0.846,7,-0.656," << "参数n=-0.656不在0～10之间（不含0）";
    QTest::newRow("negative A") << "上海,上海,1,L/s·ha,lg,-1600,0.846,7,0.656," << "参数A=-1600不是正数：A应大于0";
    QTest::newRow("negative C") << "上海,上海,1,L/s·ha,lg,1600,-0.846,7,0.656," << "参数C=-0.846是负数：C不能小于0";
    // An expression in P that the evaluator cannot compute: its fault in Chinese.
    QTest::newRow("range variable overflowing") << "上海,上海,1,L/s·ha,lg,(1600^(P*P*P*P)),0.846,(7+P),(0.656+P),"
                                                << "未通过合理性检查：无法计算：浮点运算溢出（数值超出范围）";
    QTest::newRow("range variable of no number") << "上海,上海,1,L/s·ha,lg,(1600*LN(0-P)),0.846,(7+P),(0.656+P),"
                                                 << "未通过合理性检查：无法计算：无效的浮点运算（结果不是数值）";
    QTest::newRow("negative b in style two") << "浙江,杭州,2,mm/min,lg,57.694,53.476,-31.546,1.008,"
                                             << "参数b=-31.546是负数：样式二的b加在t上，不能小于0";
}

// Parameters that the evaluator cannot compute are named with the field and the cause, in
// Chinese, before any evaluation.
void TestFormulaTable::parameterReasons()
{
    QFETCH(QString, row);
    QFETCH(QString, reason);
    const FormulaTable::Table t = read((header + row + QStringLiteral("\n")).toUtf8());
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(t.rows.first().reason, reason);

    QTemporaryDir program;
    const QString table = program.filePath(QStringLiteral("table.csv"));
    {
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((header + row + QStringLiteral("\n")).toUtf8());
    }
    const CliResult r = runCli({"import-formulas", table, "--dry-run"}, {},
                               {QStringLiteral("STORMCALC_PROGRAM_DIR=") + program.path(),
                                QStringLiteral("STORMCALC_DATA_DIR=") + program.path()});
    QVERIFY2(r.out.startsWith(QStringLiteral("第2行 ")) && r.out.contains(QStringLiteral("：拒绝，") + reason + QLatin1Char('\n')),
             qPrintable(r.out));
}

void TestFormulaTable::tablesAsUsersBringThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("lines");
    // Every shape must give the Shanghai formula; the expected text is the line of its single
    // accepted row. The replace calls put decimal points back before reading, so this row checks
    // only the semicolon separator.
    QTest::newRow("semicolons") << QByteArray("province;city;style;unit;log;A;C;b;n;source\n"
                                              "\xE4\xB8\x8A\xE6\xB5\xB7;\xE4\xB8\x8A\xE6\xB5\xB7;1;L/s\xC2\xB7ha;lg;1600;0,846;7;0,656;\n")
                                           .replace("0,846", "0.846")
                                           .replace("0,656", "0.656")
                                << "2";
    QTest::newRow("tabs") << QStringLiteral("province\tcity\tstyle\tunit\tlog\tA\tC\tb\tn\tsource\r\n"
                                            "上海\t上海\t1\tL/s·ha\tlg\t1600\t0.846\t7\t0.656\t\r\n")
                                 .toUtf8()
                          << "2";
    QTest::newRow("省份 and 城市") << gbk(QStringLiteral("省份,城市,公式样式,单位,对数,A,C,b,n\r\n"
                                                        "上海,上海,样式一,L/s·ha,lg,1600,0.846,7,0.656\r\n"))
                                  << "2";
    // Full-width digits, letters and point are normalised, so "１６００" becomes 1600 and "０．８４６"
    // becomes 0.846.
    QTest::newRow("full-width digits") << QStringLiteral("province,city,style,unit,log,A,C,b,n\n"
                                                         "上海,上海,１,Ｌ/s·ha,ｌｇ,１６００,０．８４６,７,０．６５６\n")
                                              .toUtf8()
                                       << "2";
    QTest::newRow("a spreadsheet's blank rows") << (header + QStringLiteral(",,,,,,,,,\n\n ,,, ,,,,,,\n") + shanghai + QStringLiteral(",,,,,,,,,\n")).toUtf8()
                                                << "5";
    QTest::newRow("the last empty field left off") << (header + QStringLiteral("上海,上海,样式一,L/s·ha,lg,1600,0.846,7,0.656\n")).toUtf8()
                                                   << "2";
    QTest::newRow("an extra empty field") << (header + QStringLiteral("上海,上海,样式一,L/s·ha,lg,1600,0.846,7,0.656,,,\n")).toUtf8()
                                          << "2";
}

void TestFormulaTable::tablesAsUsersBringThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, lines);
    const FormulaTable::Table t = read(bytes);
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QCOMPARE(reasons(t), lines + QStringLiteral(":accepted"));
    const TFormulaObject &f = t.rows.first().formula;
    QCOMPARE(f.Formula_Type, 4369);
    QCOMPARE(f.a1, QStringLiteral("1600"));
    QCOMPARE(f.c, QStringLiteral("0.846"));
    QCOMPARE(f.n, QStringLiteral("0.656"));
    QCOMPARE(t.rows.first().city, QStringLiteral("上海"));
}

// A name that GBK cannot hold cannot go into the user formulas file: the dry run says so
// already, on the row's line.
void TestFormulaTable::gbkNameRefusedInDryRun()
{
    QTemporaryDir program;
    const QString table = program.filePath(QStringLiteral("table.csv"));
    {
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((header + shanghai + QStringLiteral("测试省,\"新\n城😀\",1,L/s·ha,lg,1600,0.846,7,0.656,\n")).toUtf8());
    }
    const CliResult r = runCli({"import-formulas", table, "--dry-run"}, {},
                               {QStringLiteral("STORMCALC_PROGRAM_DIR=") + program.path(),
                                QStringLiteral("STORMCALC_DATA_DIR=") + program.path()});
    // A city with a line break and an emoji is refused by the line-break rule first, reported on
    // the line where the quoted row starts.
    QVERIFY2(r.out.contains(QStringLiteral("第3行 测试省-新\n城😀：拒绝，市/地中不能有“|”或换行\n")), qPrintable(r.out));
    const QString text = header + QStringLiteral("测试省,新城😀,1,L/s·ha,lg,1600,0.846,7,0.656,\n");
    const FormulaTable::Table t = read(text.toUtf8());
    // With only the emoji the city is refused because GBK cannot encode it, both by readTable and
    // by the dry run, which exits 1.
    QCOMPARE(reasons(t), QStringLiteral("2:市/地“新城😀”中有GBK编码无法表示的字符“😀”"));
    const QString table2 = program.filePath(QStringLiteral("table2.csv"));
    {
        QFile f(table2);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    const CliResult dry = runCli({"import-formulas", table2, "--dry-run"}, {},
                                 {QStringLiteral("STORMCALC_PROGRAM_DIR=") + program.path(),
                                  QStringLiteral("STORMCALC_DATA_DIR=") + program.path()});
    QCOMPARE(dry.exitCode, 1);
    QVERIFY2(dry.out.startsWith(QStringLiteral("第2行 测试省-新城😀：拒绝，市/地“新城😀”中有GBK编码无法表示的字符“😀”\n")),
             qPrintable(dry.out));
}

// "浙江省", "杭州市" are 浙江 and 杭州 of the lists; a new place keeps its name.
void TestFormulaTable::suffixedNamesResolve()
{
    const QStringList provinces = {QStringLiteral("上海"), QStringLiteral("浙江")};
    // The resolver renames in place: the province is matched against the list and the city only
    // within a matched province; an unmatched province leaves both names as typed, so 新城市 keeps
    // its suffix.
    const FormulaTable::ResolvePlace resolve = [&](QString &province, QString &city) {
        const CatalogueNames::Match p = CatalogueNames::match(province, provinces);
        if (p.name.isEmpty())
            return;
        province = p.name;
        const CatalogueNames::Match c =
            CatalogueNames::match(city, province == QStringLiteral("浙江") ? QStringList{QStringLiteral("杭州")}
                                                                           : QStringList{QStringLiteral("上海")});
        if (!c.name.isEmpty())
            city = c.name;
    };
    const FormulaTable::Table t = FormulaTable::readTable(
        (header + QStringLiteral("浙江省,杭州市,样式二,mm/min,lg,57.694,53.476,31.546,1.008,\n"
                                 "测试省,新城市,样式一,L/s·ha,lg,1600,0.846,7,0.656,\n"))
            .toUtf8(),
        [](const QString &, const QString &) { return QList<TFormulaObject>(); }, resolve);
    QCOMPARE(t.acceptedCount(), 2);
    QCOMPARE(t.rows.at(0).province, QStringLiteral("浙江"));
    QCOMPARE(t.rows.at(0).city, QStringLiteral("杭州"));
    QCOMPARE(t.rows.at(1).province, QStringLiteral("测试省"));
    QCOMPARE(t.rows.at(1).city, QStringLiteral("新城市"));

    // The command line resolves against the catalogue: 杭州市 is the catalogue's 杭州, whose
    // formula is there already.
    QTemporaryDir program;
    const QString table = program.filePath(QStringLiteral("table.csv"));
    {
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((header + QStringLiteral("浙江省,杭州市,样式二,mm/min,lg,57.694,53.476,31.546,1.008,\n")).toUtf8());
    }
    const CliResult r = runCli({"import-formulas", table, "--dry-run"}, {},
                               {QStringLiteral("STORMCALC_PROGRAM_DIR=") + program.path(),
                                QStringLiteral("STORMCALC_DATA_DIR=") + program.path()});
    QVERIFY2(r.out.startsWith(QStringLiteral("第2行 浙江-杭州：")), qPrintable(r.out));
}

// QTEST_GUILESS_MAIN creates no GUI application, since nothing here draws or measures fonts.
QTEST_GUILESS_MAIN(TestFormulaTable)
#include "tst_formula_table.moc"
