// The catalogue database: the CSV sources and the builder, the encrypted file, the access
// layer (settings, cursor, parameters) and the start-up steps of opening the catalogue.
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/CatalogueDb.h"
#include "common/StormError.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

using CatalogueBuilder::CsvRecord;

namespace {

// Expected message from the start-up path when the catalogue file or its resource cannot be found.
// It is compared whole, not by prefix, so any change to the wording breaks these checks.
const QString Broken = QStringLiteral("程序文件损坏，请重新下载新程序文件！");

// Each call returns a new fixture built from the catalogue_min test data folder, owned by the
// caller through the unique_ptr. Tests keep it alive while they use its path.
std::unique_ptr<FixtureCatalogue> minimalCatalogue()
{
    return FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("catalogue_min")));
}

// Connects with the same settings list the start-up path builds, so the test sees the catalogue as
// the program does.
void connectTo(CatalogueDb &db, const QString &file)
{
    db.connect(Catalogue::connectionSettings(file));
}

QString firstText(CatalogueDb &db, const QString &sql, const QString &column, const QVariantList &params = {})
{
    db.open(sql, params);
    return db.text(column);
}

// Reads every row and field of every table, and walks each index once.
void readEverything(CatalogueDb &db)
{
    // Fetching every field of every row makes each page of the file be read and decrypted. Damage
    // anywhere in the file then surfaces as an error here instead of passing unnoticed.
    for (const CatalogueBuilder::Table &table : CatalogueBuilder::tables()) {
        // Table names are double-quoted because at least one, Table_G, is mixed-case.
        for (db.open(QStringLiteral("SELECT * FROM \"%1\"").arg(table.tableName)); !db.eof(); db.next()) {
            // The returned text is discarded; only the read itself matters.
            for (int c = 0; c < db.columnCount(); ++c)
                db.text(c);
        }
    }
    // These lookups use the same WHERE shapes as the formula queries, so pages reached through the
    // indexes are read as well.
    db.open(QStringLiteral("SELECT * FROM storm WHERE province=? AND city=?"), {QStringLiteral("北京市"), QStringLiteral("北京")});
    db.open(QStringLiteral("SELECT * FROM autocity WHERE province=? AND city=?"), {QStringLiteral("上海市"), QStringLiteral("上海")});
    db.open(QStringLiteral("SELECT * FROM substorm WHERE autocityid=1 and repeatyear=2 and stormtime=5"));
}

// Runs the action and returns the message of a StormError it throws, or an empty string if it
// returns normally. Any other exception type is not caught here and fails the test.
QString stormErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const StormError &e) {
        return e.message();
    }
    return {};
}

} // namespace

// Each private slot is a Qt Test function. A slot ending in _data fills a table, and the slot of
// the same name without the suffix runs once per row, reading the columns with QFETCH.
class TestCatalogueDb : public QObject {
    Q_OBJECT
private slots:
    void parseCsv_data();
    void parseCsv();
    void sourceErrors_data();
    void sourceErrors();
    void roundTrip_data();
    void roundTrip();
    void hiddenRowsQuery();
    void boundParameters_data();
    void boundParameters();
    void cursor();
    void cursorErrors_data();
    void cursorErrors();
    void connectionSettingsApplied();
    void keyDerivationRounds();
    void cannotOpen_data();
    void cannotOpen();
    void damagedFile_data();
    void damagedFile();
    void plainSqliteCannotRead();
    void password();
    void versionCheck_data();
    void versionCheck();
    void countAndUpdateDate();
    void missingCatalogueFile();
    void builtInCatalogue();
    void missingResource();
};

void TestCatalogueDb::parseCsv_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QList<QStringList>>("fields");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("plain") << QByteArray("a,b\n1,2\n") << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    QTest::newRow("no final line end") << QByteArray("a,b\n1,2") << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    // The UTF-8 byte order mark is dropped and CRLF ends a line like LF, so the fields match the
    // plain row.
    QTest::newRow("CRLF and BOM") << QByteArray("\xEF\xBB\xBF" "a,b\r\n1,2\r\n")
                                  << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    QTest::newRow("empty fields") << QByteArray("a,b,c\n,,\n") << QList<QStringList>{{"a", "b", "c"}, {"", "", ""}} << QList<int>{1, 2};
    QTest::newRow("quoted comma and quote") << QByteArray("a,b\n\"x, y\",\"say \"\"hi\"\"\"\n")
                                            << QList<QStringList>{{"a", "b"}, {"x, y", "say \"hi\""}} << QList<int>{1, 2};
    QTest::newRow("line break in quotes") << QByteArray("a,b\n\"one\ntwo\",3\n4,5\n")
                                          << QList<QStringList>{{"a", "b"}, {"one\ntwo", "3"}, {"4", "5"}} << QList<int>{1, 2, 4};
    QTest::newRow("blank lines skipped") << QByteArray("a\n\n2.32\n\n\"\"\n")
                                         << QList<QStringList>{{"a"}, {"2.32"}, {""}} << QList<int>{1, 3, 5};
    QTest::newRow("chinese") << QByteArray("省,市\n北京市,北京\n") << QList<QStringList>{{"省", "市"}, {"北京市", "北京"}} << QList<int>{1, 2};
}

void TestCatalogueDb::parseCsv()
{
    QFETCH(QByteArray, csv);
    QFETCH(QList<QStringList>, fields);
    QFETCH(QList<int>, lines);
    const QList<CsvRecord> records = CatalogueBuilder::parseCsv(csv, QStringLiteral("t.csv"));
    QCOMPARE(records.size(), fields.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        QCOMPARE(records.at(i).fields, fields.at(i));
        QCOMPARE(records.at(i).line, lines.at(i));
    }
}

void TestCatalogueDb::sourceErrors_data()
{
    // The header has 15 columns, which is where "expected 15 fields" in the field count row comes
    // from; row is one valid record for it.
    const QString header = QStringLiteral("id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior\n");
    const QString row = QStringLiteral("1,P,C,4369,2001,0.8,,8,0.7,A,S,T,,,1\n");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("wrong header") << "storm.csv" << QString(header).replace("prior", "order") + row << "storm.csv:1: the header";
    QTest::newRow("missing header") << "pipe.csv" << QString() << "pipe.csv:1:";
    QTest::newRow("field count") << "storm.csv" << header + row + "2,P,C,4369\n" << "storm.csv:3: expected 15 fields, found 4";
    QTest::newRow("integer column") << "storm.csv" << header + QString(row).replace("4369", "43x9") << "storm.csv:2: column type";
    // Replacing ",,1\n" with ",,\n" empties prior, the last column. An empty integer is refused
    // there, while hide in the same row is also empty and is accepted.
    QTest::newRow("empty integer") << "storm.csv" << header + QString(row).replace(",,1\n", ",,\n") << "storm.csv:2: column prior";
    QTest::newRow("real column") << "substorm.csv" << "autocityid,repeatyear,stormtime,type,storm\n1,2,5,16,abc\n"
                                 << "substorm.csv:2: column storm";
    QTest::newRow("duplicate id") << "storm.csv" << header + row + row << "storm.csv:3: id 1 is already used on line 2";
    // replace(0, 1, ...) swaps the leading "1" for "50001", so the row's id becomes 50001 and the
    // build is refused with that id in the message.
    QTest::newRow("user id range") << "storm.csv" << header + QString(row).replace(0, 1, "50001") << "storm.csv:2: id 50001";
    // The three table_g rows cover the quoting faults: a quote never closed, a quote inside an
    // unquoted field, and text after a closing quote.
    QTest::newRow("open quote") << "table_g.csv" << "pipename,diameter,pre,flow\n\"a,110,dn,1\n" << "table_g.csv:2: a quoted field";
    QTest::newRow("stray quote") << "table_g.csv" << "pipename,diameter,pre,flow\na\"b,110,dn,1\n" << "table_g.csv:2: a quote";
    QTest::newRow("text after quote") << "table_g.csv" << "pipename,diameter,pre,flow\n\"a\"b,110,dn,1\n" << "table_g.csv:2: unexpected";
}

void TestCatalogueDb::sourceErrors()
{
    QFETCH(QString, file);
    QFETCH(QString, csv);
    QFETCH(QString, prefix);
    // Each row builds into its own temporary directory, so the empty-directory check below sees
    // only what this build wrote.
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out.db"));
    const QString message = stormErrorOf([&] {
        // Only one source file is given, keyed by its file name; the message is compared by
        // prefix, so wording after the prefix may change freely.
        CatalogueBuilder::buildCatalogue({{file, csv.toUtf8()}}, output, QStringLiteral("pw"));
    });
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    // A failed build leaves nothing that could be mistaken for a catalogue.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Each row gives the text a column must read as and whether it must be NULL. This separates an
// empty text field such as a1c from an empty hide, which reads as empty text but is NULL.
void TestCatalogueDb::roundTrip_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("null");
    QTest::newRow("id as text") << "SELECT * FROM storm WHERE id=102" << "id" << "102" << false;
    // Column names are looked up case-insensitively: PROVINCE finds province.
    QTest::newRow("case-insensitive name") << "SELECT * FROM storm WHERE id=102" << "PROVINCE" << "北京市" << false;
    QTest::newRow("quoted title") << "SELECT * FROM storm WHERE id=102" << "title" << "北京\"分区\"公式" << false;
    QTest::newRow("comma in field") << "SELECT * FROM storm WHERE id=102" << "area" << "通州区, 大兴区" << false;
    QTest::newRow("condition") << "SELECT * FROM storm WHERE id=102" << "condition" << "P<=10" << false;
    QTest::newRow("empty text stays text") << "SELECT * FROM storm WHERE id=102" << "a1c" << "" << false;
    QTest::newRow("empty hide is NULL") << "SELECT * FROM storm WHERE id=102" << "hide" << "" << true;
    QTest::newRow("hide value") << "SELECT * FROM storm WHERE id=103" << "hide" << "1" << false;
    // A formula parameter written as an expression is stored and read back exactly as written.
    QTest::newRow("expression parameter") << "SELECT * FROM storm WHERE id=301" << "a1" << "(1234.5+567.8LN(P+0.3))" << false;
    QTest::newRow("deleted NULL") << "SELECT * FROM autocity WHERE autocityid=1" << "deleted" << "" << true;
    QTest::newRow("calc_type") << "SELECT * FROM autocity WHERE autocityid=1" << "calc_type" << "2" << false;
    // A real column read as text gives its decimal form, here "330.25".
    QTest::newRow("real as text") << "SELECT * FROM substorm WHERE stormtime=10" << "storm" << "330.25" << false;
    QTest::newRow("pipe first row") << "SELECT * FROM pipe" << "PipeName" << "PVC-U管" << false;
    QTest::newRow("pipe series") << "SELECT * FROM pipe" << "InnerDiamter" << "103.6|152|190" << false;
    // In SQLite, a double-quoted word that names no column is taken as a string literal. That is
    // how "铸铁管" is compared as a pipe name here.
    QTest::newRow("roughness") << "SELECT * FROM pipe WHERE PipeName=\"铸铁管\"" << "CrudeRadio" << "0.013" << false;
    // Ordering by flow makes the first row the smallest flow at or above 5.50 for this pipe, and
    // its diameter is checked.
    QTest::newRow("riser") << "SELECT * FROM \"Table_G\" WHERE pipename=\"塑料管\" and flow>=5.50 ORDER BY flow"
                           << "diameter" << "110" << false;
    QTest::newRow("options row 1") << "SELECT * FROM options" << "value" << "2.32" << false;
}

void TestCatalogueDb::roundTrip()
{
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(bool, null);
    const auto fixture = minimalCatalogue();
    CatalogueDb db;
    connectTo(db, fixture->path());
    db.open(sql);
    // Checked first so the comparisons below read a real row, not the empty values given past the
    // end.
    QVERIFY(!db.eof());
    QCOMPARE(db.text(column), text);
    QCOMPARE(db.isNull(column), null);
}

void TestCatalogueDb::hiddenRowsQuery()
{
    const auto fixture = minimalCatalogue();
    CatalogueDb db;
    connectTo(db, fixture->path());

    // Double-quoted "" is the empty text, as the formula queries write it.
    db.open(QStringLiteral("SELECT * FROM storm WHERE hide IS NULL OR hide=\"\""));
    QStringList ids;
    for (; !db.eof(); db.next())
        ids << db.text(QStringLiteral("id"));
    // Of the seven rows in storm, 103 and one other are hidden, so five ids remain in table order.
    QCOMPARE(ids, (QStringList{"101", "102", "201", "301", "302"}));

    db.open(QStringLiteral("SELECT distinct province FROM storm WHERE (hide IS NULL OR hide=\"\")"));
    QStringList provinces;
    for (; !db.eof(); db.next())
        provinces << db.text(QStringLiteral("province"));
    provinces.sort(); // the list sorts them anyway; SQL promises no order here
    QCOMPARE(provinces, (QStringList{"上海市", "北京市", "河北省"}));

    // Ordered by prior, Beijing has exactly two visible formulas: prior 1 first, then the one of
    // type 4369, and then the end. This matches the 2 rows expected for the real city in
    // boundParameters.
    db.open(QStringLiteral("SELECT * FROM storm WHERE city = \"北京\" and province=\"北京市\" AND (hide IS NULL OR hide=\"\") ORDER BY prior"));
    QCOMPARE(db.integer(QStringLiteral("prior")), 1);
    db.next();
    QCOMPARE(db.integer(QStringLiteral("type")), 4369);
    QCOMPARE(db.real(QStringLiteral("n")), 0.658);
    db.next();
    QVERIFY(db.eof());
}

void TestCatalogueDb::boundParameters_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("province");
    QTest::addColumn<int>("rows");
    // Only this row names a real place. Every other value is bound as plain text, so text that
    // looks like SQL matches no row and runs nothing.
    QTest::newRow("real city") << "北京" << "北京市" << 2;
    QTest::newRow("drop table") << "x\"; DROP TABLE storm; --" << "北京市" << 0;
    QTest::newRow("quoted or") << "北京\" OR \"1\"=\"1" << "北京市\" OR \"1\"=\"1" << 0;
    QTest::newRow("single quotes") << "' OR '1'='1" << "'; DELETE FROM storm; --" << 0;
    QTest::newRow("semicolons") << ";;;" << ";" << 0;
    // A question mark passed as a value is just a character, not a further placeholder.
    QTest::newRow("question mark") << "?" << "?" << 0;
}

void TestCatalogueDb::boundParameters()
{
    QFETCH(QString, city);
    QFETCH(QString, province);
    QFETCH(int, rows);
    const auto fixture = minimalCatalogue();
    CatalogueDb db;
    connectTo(db, fixture->path());
    int found = 0;
    for (db.open(QStringLiteral("SELECT * FROM storm WHERE city = ? and province=? AND (hide IS NULL OR hide=\"\") ORDER BY prior"),
                 {city, province});
         !db.eof(); db.next())
        ++found;
    // Afterwards, storm still holds its 7 rows and the schema its 6 tables, so no bound value was
    // run as a statement.
    QCOMPARE(found, rows);
    // Nothing was changed by the odd names.
    QCOMPARE(firstText(db, QStringLiteral("SELECT count(*) AS n FROM storm"), QStringLiteral("n")), QStringLiteral("7"));
    QCOMPARE(firstText(db, QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE type='table'"), QStringLiteral("n")),
             QStringLiteral("6"));
}

void TestCatalogueDb::cursor()
{
    const auto fixture = minimalCatalogue();
    CatalogueDb db;
    QVERIFY(!db.isOpen());
    connectTo(db, fixture->path());
    QVERIFY(db.isOpen());

    // The options table holds two rows, the version and then the update date, which next() steps
    // through.
    db.open(QStringLiteral("SELECT value FROM options"));
    QCOMPARE(db.columnCount(), 1);
    QCOMPARE(db.columnName(0), QStringLiteral("value"));
    QCOMPARE(db.text(0), QStringLiteral("2.32"));
    db.next();
    // Lookup by name ignores case here too: Value finds value.
    QCOMPARE(db.text(QStringLiteral("Value")), QStringLiteral("2024/05/20"));
    db.next();
    QVERIFY(db.eof());
    QCOMPARE(db.text(QStringLiteral("value")), QString()); // past the end every field is empty
    db.next();                                              // and stays there
    QVERIFY(db.eof());

    // A new text replaces the previous result.
    db.open(QStringLiteral("SELECT * FROM pipe"));
    QVERIFY(!db.hasColumn(QStringLiteral("value")));
    QVERIFY(db.hasColumn(QStringLiteral("pipetype")));
    QCOMPARE(db.text(QStringLiteral("PipeType")), QStringLiteral("塑料管"));

    // Same name twice: the first column wins. Blanks and comments after the statement are fine.
    db.open(QStringLiteral("SELECT 1 AS a, 2 AS A; -- done\n"));
    QCOMPARE(db.text(QStringLiteral("a")), QStringLiteral("1"));

    // An empty result still knows its columns.
    db.open(QStringLiteral("SELECT * FROM substorm WHERE autocityid=?"), {99});
    QVERIFY(db.eof());
    QCOMPARE(db.text(QStringLiteral("storm")), QString());
    QCOMPARE(db.real(QStringLiteral("storm")), 0.0);

    db.close();
    QVERIFY(!db.isOpen());
}

// An empty column means only open() is tried. Otherwise the named field is also read after
// opening.
void TestCatalogueDb::cursorErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown column") << "SELECT * FROM storm" << QVariantList{} << "nope" << "Field 'nope' not found";
    // For a missing table or column, the library's own message is passed through unchanged.
    QTest::newRow("missing table") << "SELECT * FROM nosuch" << QVariantList{} << "" << "no such table: nosuch";
    QTest::newRow("missing column") << "SELECT nope FROM storm" << QVariantList{} << "" << "no such column: nope";
    // The second statement is refused before either runs; the count of 7 checked afterwards shows
    // storm was not dropped.
    QTest::newRow("two statements") << "SELECT 1; DROP TABLE storm" << QVariantList{} << ""
                                    << "Only one SQL statement can be run at a time";
    // The number of ? placeholders is checked against the values given before the statement runs.
    QTest::newRow("too few parameters") << "SELECT * FROM storm WHERE id=?" << QVariantList{} << ""
                                        << "The SQL text takes 1 parameters, 0 given";
    // Text holding only blanks counts as having no statement.
    QTest::newRow("empty text") << "  " << QVariantList{} << "" << "No SQL statement to run";
}

void TestCatalogueDb::cursorErrors()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QString, column);
    QFETCH(QString, message);
    const auto fixture = minimalCatalogue();
    CatalogueDb db;
    connectTo(db, fixture->path());
    QCOMPARE(stormErrorOf([&] {
                 db.open(sql, params);
                 if (!column.isEmpty())
                     db.text(column);
             }),
             message);
    // The connection stays usable and nothing was dropped.
    QCOMPARE(firstText(db, QStringLiteral("SELECT count(*) FROM storm"), QStringLiteral("count(*)")), QStringLiteral("7"));
}

void TestCatalogueDb::connectionSettingsApplied()
{
    const auto fixture = minimalCatalogue();
    CatalogueDb db;
    // Names we do not know, and lines without "=", are ignored.
    db.connect(Catalogue::connectionSettings(fixture->path()) << QStringLiteral("Pooled=False") << QStringLiteral("junk"));
    QCOMPARE(firstText(db, QStringLiteral("PRAGMA cache_size"), QStringLiteral("cache_size")), QStringLiteral("100000"));
    QCOMPARE(firstText(db, QStringLiteral("PRAGMA temp_store"), QStringLiteral("temp_store")), QStringLiteral("2")); // memory
    QCOMPARE(firstText(db, QStringLiteral("PRAGMA locking_mode"), QStringLiteral("locking_mode")), QStringLiteral("exclusive"));
    QCOMPARE(firstText(db, QStringLiteral("PRAGMA encoding"), QStringLiteral("encoding")), QStringLiteral("UTF-8"));
    // The cipher name is compared in lower case, so its letter case may vary.
    db.open(QStringLiteral("PRAGMA cipher"));
    QCOMPARE(db.text(0).toLower(), QStringLiteral("aes-256-cbc"));

    // The list order is fixed: driver, file and cipher first, then the password at index 3. The
    // password value is never compared, and the seven tuning settings follow it.
    QCOMPARE(Catalogue::connectionSettings(QStringLiteral("F")).mid(0, 3),
             (QStringList{"DriverID=SQLite", "Database=F", "Encrypt=aes-256"}));
    QVERIFY(Catalogue::connectionSettings(QStringLiteral("F")).at(3).startsWith(QStringLiteral("Password=")));
    QCOMPARE(Catalogue::connectionSettings(QStringLiteral("F")).mid(4),
             (QStringList{"CacheSize=100000", "DateTimeFormat=DateTime", "SQLiteAdvanced=temp_store=Memory",
                          "LockingMod=Exclusive", "OpenMode=CreateUTF8", "StringFormat=Unicode", "KdfIter=256"}));
}

void TestCatalogueDb::keyDerivationRounds()
{
    // The program's own files are keyed with the fast rounds: the library's default
    // rounds alone cannot read them.
    const auto fixture = minimalCatalogue();
    QStringList defaultRounds = Catalogue::connectionSettings(fixture->path());
    defaultRounds.removeAll(QString::fromLatin1(CatalogueKdfSetting));
    CatalogueDb db;
    // With the library's default rounds, the program's own file fails with the library's message
    // and the connection is left closed.
    QCOMPARE(stormErrorOf([&] { db.connect(defaultRounds); }), QStringLiteral("file is encrypted or is not a database"));
    QVERIFY(!db.isOpen());

    // A file keyed with the default rounds (an older catalogue) still opens with the
    // standard settings.
    QTemporaryDir dir;
    const QString older = dir.filePath(QStringLiteral("older.db"));
    {
        CatalogueDb writer;
        // No KDF setting is given, so this file is keyed with the library's default rounds.
        writer.connect({QStringLiteral("Database=") + older, QStringLiteral("Encrypt=aes-256"),
                        QStringLiteral("Password=") + Catalogue::cataloguePassword()});
        writer.open(QStringLiteral("CREATE TABLE t(x)"));
        writer.open(QStringLiteral("INSERT INTO t VALUES (42)"));
    }
    db.connect(Catalogue::connectionSettings(older));
    QCOMPARE(firstText(db, QStringLiteral("SELECT x FROM t"), QStringLiteral("x")), QStringLiteral("42"));
}

// An empty password builds the file with the program's own key, so only the wrong key row uses a
// different one.
void TestCatalogueDb::cannotOpen_data()
{
    QTest::addColumn<QString>("password");   // the key the file is built with
    QTest::addColumn<QStringList>("extra"); // settings after the standard list
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong key") << "another key" << QStringList{} << "file is encrypted or is not a database";
    // The extra settings come after the standard list, so these rows rely on a later entry taking
    // effect over an earlier one of the same name: here, the empty password and no encryption.
    QTest::newRow("no key") << QString() << QStringList{"Password=", "Encrypt=No"} << "file is encrypted or is not a database";
    QTest::newRow("unknown cipher") << QString() << QStringList{"Encrypt=rot13"} << "Unsupported encryption: rot13";
}

void TestCatalogueDb::cannotOpen()
{
    QFETCH(QString, password);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    const FixtureCatalogue fixture({}, password.isEmpty() ? Catalogue::cataloguePassword() : password);
    CatalogueDb db;
    QCOMPARE(stormErrorOf([&] { db.connect(Catalogue::connectionSettings(fixture.path()) + extra); }), message);
    QVERIFY(!db.isOpen());
    // The start-up path reports the same message.
    if (extra.isEmpty())
        QCOMPARE(stormErrorOf([&] { Catalogue::openCatalogue(db, fixture.path()); }), message);
}

// Each row picks 8 bytes to corrupt. Page -2 instead replaces the whole file with plain text.
void TestCatalogueDb::damagedFile_data()
{
    QTest::addColumn<int>("page");   // counted from 0; -1 is the last page
    QTest::addColumn<int>("offset"); // inside the page
    // The first bytes of a SQLCipher file are its salt, so damaging them changes the key derived
    // for every page.
    QTest::newRow("salt") << 0 << 0;
    QTest::newRow("first page") << 0 << 300;
    QTest::newRow("first page check bytes") << 0 << 1010;
    QTest::newRow("second page") << 1 << 40;
    QTest::newRow("middle page") << 4 << 500;
    QTest::newRow("last page") << -1 << 100;
    QTest::newRow("not a database") << -2 << 0;
}

void TestCatalogueDb::damagedFile()
{
    QFETCH(int, page);
    QFETCH(int, offset);
    const auto fixture = minimalCatalogue();
    QFile file(fixture->path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int pageSize = 1024;
    if (page == -2) {
        bytes = QByteArray("this is a text file, not a catalogue\n").repeated(100);
    } else {
        // For page -1, the last whole page is used: in a 6144-byte file, bytes.size() / 1024 - 1
        // is 5, so damage starts at 5 * 1024 + 100 = 5220.
        const qsizetype start = (page < 0 ? bytes.size() / pageSize - 1 : page) * pageSize + offset;
        // All 8 bytes must lie inside the file.
        QVERIFY(start + 8 <= bytes.size());
        // XOR with the nonzero 0x5A changes every one of the 8 bytes.
        for (qsizetype i = start; i < start + 8; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
    }
    // The file is rewritten in place: seek to the start, truncate, then write all bytes.
    QVERIFY(file.seek(0) && file.resize(0) && file.write(bytes) == bytes.size());
    file.close();

    // Either the opening or one of the reads must fail with the library's message.
    CatalogueDb db;
    const QString message = stormErrorOf([&] {
        Catalogue::openCatalogue(db, fixture->path());
        readEverything(db);
    });
    QVERIFY2(!message.isEmpty(), "the damage went unnoticed");
    // Either wording is accepted, covering "file is encrypted or is not a database" as well as a
    // malformed image found during a read.
    QVERIFY2(message.contains(QLatin1String("database")) || message.contains(QLatin1String("malformed")), qPrintable(message));
}

void TestCatalogueDb::plainSqliteCannotRead()
{
    const auto fixture = minimalCatalogue();
    QFile file(fixture->path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An encrypted catalogue does not begin with the plain SQLite header text.
    QVERIFY(!file.read(16).startsWith("SQLite format 3"));
    file.close();

    sqlite3 *raw = nullptr;
    // Opening does not read the file yet, so it succeeds; the failure comes at prepare or at the
    // first step.
    QCOMPARE(sqlite3_open_v2(fixture->path().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    const int prepared = sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    // Whichever of prepare or step fails first, the code must be SQLITE_NOTADB.
    const int stepped = prepared == SQLITE_OK ? sqlite3_step(stmt) : prepared;
    QCOMPARE(stepped, SQLITE_NOTADB);
    // Finalizing a null statement does nothing, so this is fine even when prepare failed.
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

void TestCatalogueDb::password()
{
    const QString key = Catalogue::cataloguePassword();
    // Only the key's shape is checked: 31 characters, with upper and lower case letters, a digit
    // and a Han character. Its value is never printed.
    QCOMPARE(key.size(), 31);
    QVERIFY(key.contains(QRegularExpression(QStringLiteral("[A-Z]"))));
    QVERIFY(key.contains(QRegularExpression(QStringLiteral("[a-z]"))));
    QVERIFY(key.contains(QRegularExpression(QStringLiteral("[0-9]"))));
    QVERIFY(key.contains(QRegularExpression(QStringLiteral("\\p{Han}"))));
}

void TestCatalogueDb::versionCheck_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("version");
    // Only a first row reading exactly 2.32 opens the catalogue. The version reported is that
    // row's text as stored, with any blank kept, as in the trailing blank row.
    QTest::newRow("this version") << "value\n2.32\n2024/05/20\n" << true << "2.32";
    QTest::newRow("older") << "value\n2.31\n2024/05/20\n" << false << "2.31";
    QTest::newRow("newer") << "value\n2.40\n2024/05/20\n" << false << "2.40";
    QTest::newRow("trailing blank") << "value\n\"2.32 \"\n2024/05/20\n" << false << "2.32 ";
    QTest::newRow("other text") << "value\nV2.32\n2024/05/20\n" << false << "V2.32";
    QTest::newRow("empty row") << "value\n\"\"\n2024/05/20\n" << false << "";
    // With no rows there is no version, and the reported version is empty.
    QTest::newRow("no rows") << "value\n" << false << "";
    // Position matters: the first row is taken as the version even when it holds a date.
    QTest::newRow("date first") << "value\n2024/05/20\n2.32\n" << false << "2024/05/20";
}

void TestCatalogueDb::versionCheck()
{
    QFETCH(QString, options);
    QFETCH(bool, opened);
    QFETCH(QString, version);
    const FixtureCatalogue fixture({{QStringLiteral("options.csv"), options}});
    CatalogueDb db;
    // A version mismatch is returned in the result rather than thrown, and the connection is left
    // closed.
    const Catalogue::CatalogueInfo info = Catalogue::openCatalogue(db, fixture.path());
    QCOMPARE(info.result == Catalogue::OpenResult::Opened, opened);
    QCOMPARE(info.version, version);
    QCOMPARE(db.isOpen(), opened);
}

void TestCatalogueDb::countAndUpdateDate()
{
    const auto fixture = minimalCatalogue();
    CatalogueDb db;
    const Catalogue::CatalogueInfo info = Catalogue::openCatalogue(db, fixture->path());
    QVERIFY(info.result == Catalogue::OpenResult::Opened);
    QCOMPARE(info.updateDate, QStringLiteral("2024/05/20"));
    QCOMPARE(info.formulaCount, QStringLiteral("7")); // two of them hidden
    QVERIFY(db.isOpen());

    // A second opening (after a formula was saved) connects again and reads the same.
    const Catalogue::CatalogueInfo again = Catalogue::openCatalogue(db, fixture->path());
    QCOMPARE(again.formulaCount, info.formulaCount);

    // Without the date row the date is empty; an empty storm table counts "0".
    const FixtureCatalogue bare({{QStringLiteral("options.csv"), QStringLiteral("value\n2.32\n")}});
    const Catalogue::CatalogueInfo empty = Catalogue::openCatalogue(db, bare.path());
    QVERIFY(empty.result == Catalogue::OpenResult::Opened);
    QCOMPARE(empty.updateDate, QString());
    QCOMPARE(empty.formulaCount, QStringLiteral("0"));
}

void TestCatalogueDb::missingCatalogueFile()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("tmpGONE.tmp"));
    CatalogueDb db;
    bool thrown = false;
    try {
        // A missing file must raise the specific CatalogueFileMissing type, carrying the Broken
        // message.
        Catalogue::openCatalogue(db, gone);
    } catch (const Catalogue::CatalogueFileMissing &e) {
        thrown = true;
        QCOMPARE(e.message(), Broken);
    }
    QVERIFY(thrown);
    QVERIFY(!db.isOpen());
    QVERIFY(!QFileInfo::exists(gone)); // the "create" open mode must not have made one
    // An empty path gives the same message, caught here as a StormError.
    QCOMPARE(stormErrorOf([&] { Catalogue::openCatalogue(db, QString()); }), Broken);
}

void TestCatalogueDb::builtInCatalogue()
{
    QFile resource(Catalogue::ResourcePath.toString());
    QVERIFY2(resource.open(QIODevice::ReadOnly), "the catalogue resource is not linked in");
    const QByteArray bytes = resource.readAll();
    QVERIFY(!bytes.isEmpty());

    const QString file = Catalogue::writeCatalogueFile();
    // The copy is a name of tmp, hex digits and .tmp, inside the system temp directory.
    QVERIFY(QFileInfo(file).fileName().contains(QRegularExpression(QStringLiteral("^tmp[0-9A-Fa-f]+\\.tmp$"))));
    QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QFile copy(file);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The written file must be a byte-for-byte copy of the built-in resource.
    QCOMPARE(copy.readAll(), bytes);
    copy.close();

    // Two start-ups never share a file.
    const QString second = Catalogue::writeCatalogueFile();
    QVERIFY(second != file);
    // A fresh, never-connected CatalogueDb can still close a catalogue: the call returns true, and
    // the second copy is gone by the checks at the end.
    QVERIFY(Catalogue::closeCatalogue(*std::make_unique<CatalogueDb>(), second));

    CatalogueDb db;
    const Catalogue::CatalogueInfo info = Catalogue::openCatalogue(db, file);
    QVERIFY(info.result == Catalogue::OpenResult::Opened);
    QVERIFY(info.formulaCount.toInt() > 0);
    QVERIFY(!info.updateDate.isEmpty());

    // Closing disconnects db and deletes the file, checked by the next three lines.
    QVERIFY(Catalogue::closeCatalogue(db, file));
    QVERIFY(!db.isOpen());
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(second));
}

void TestCatalogueDb::missingResource()
{
    // An unknown resource path gives the same message as a missing catalogue file.
    QCOMPARE(stormErrorOf([] { Catalogue::writeCatalogueFile(QStringLiteral(":/NO_SUCH_RESOURCE")); }), Broken);
}

QTEST_GUILESS_MAIN(TestCatalogueDb)
#include "tst_catalogue_db.moc"
