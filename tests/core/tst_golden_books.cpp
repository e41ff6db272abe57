// The golden books of tests/data/books: each case computed through the logic with the fixed
// text measure gives exactly its book.txt. The program runs without a QGuiApplication; the
// same books computed under one are checked in tst_engine.
#include "calc/PadToWidth.h"
#include "tests/common/GoldenBooks.h"

#include <QGuiApplication>
#include <QtTest>

class TestGoldenBooks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void book_data();
    void book();
    void firstDifferenceNamesTheLine();
};

void TestGoldenBooks::initTestCase()
{
    // QTEST_GUILESS_MAIN sets up only a QCoreApplication; this check keeps the run free of GUI
    // text measurement, which tst_engine covers.
    QVERIFY(!qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    // Without this check an empty data folder would yield no rows and pass silently.
    QVERIFY(!GoldenBooks::cases().isEmpty());
}

void TestGoldenBooks::book_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : GoldenBooks::cases())
        QTest::newRow(qPrintable(name)) << name;
}

void TestGoldenBooks::book()
{
    QFETCH(QString, name);
    const QString expected = GoldenBooks::expectedBook(name);
    const QString actual = GoldenBooks::computeBook(name, BookText::fixedEstimate());
    // book.new.txt is written before any check, so it appears even for a failing or new case;
    // book.txt itself is never touched here.
    if (qEnvironmentVariableIsSet("STORMCALC_WRITE_GOLDEN")) {
        QFile f(GoldenBooks::folder(name) + QStringLiteral("/book.new.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(actual.toUtf8());
    }
    QVERIFY2(!expected.isEmpty(), qPrintable(name + QStringLiteral("/book.txt is missing or empty")));
    // An empty result means the two texts are equal; otherwise it holds the first differing line
    // for the failure message.
    const QString difference = GoldenBooks::firstDifference(expected, actual);
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("\n") + difference));
}

void TestGoldenBooks::firstDifferenceNamesTheLine()
{
    QCOMPARE(GoldenBooks::firstDifference(QStringLiteral("a\nb\n"), QStringLiteral("a\nb\n")), QString());
    QCOMPARE(GoldenBooks::firstDifference(QStringLiteral("a\nb\nc\nd\n"), QStringLiteral("a\nb\nc\nx\n")),
             QStringLiteral("@@ line 4 @@\n b\n c\n-d\n+x\n"));
    QCOMPARE(GoldenBooks::firstDifference(QStringLiteral("a"), QStringLiteral("a\nb")),
             QStringLiteral("@@ line 2 @@\n a\n-(end of text)\n+b\n"));
}

QTEST_GUILESS_MAIN(TestGoldenBooks)
#include "tst_golden_books.moc"
