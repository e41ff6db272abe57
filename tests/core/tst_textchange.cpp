// The single replacement between two texts: applying it to the old text gives the new one,
// and it touches no more than the part that differs.
#include "common/TextChange.h"

#include <QtTest>

class TestTextChange : public QObject {
    Q_OBJECT
private slots:
    void between_data();
    void between();
};

void TestTextChange::between_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QString>("text");
    // Equal texts give an empty replacement placed at their end: the text has 9 UTF-16 units, so
    // start is 9, not 0.
    QTest::newRow("same") << "计算过程：\nq=1" << "计算过程：\nq=1" << qsizetype(9) << qsizetype(0) << "";
    QTest::newRow("both empty") << "" << "" << qsizetype(0) << qsizetype(0) << "";
    QTest::newRow("from empty") << "" << "abc" << qsizetype(0) << qsizetype(0) << "abc";
    QTest::newRow("to empty") << "abc" << "" << qsizetype(0) << qsizetype(3) << "";
    // The common prefix "F=50" gives start 4 and the common suffix "5\n" is 2 units, so 13 - 4 - 2
    // = 7 old units are replaced by the 12 - 4 - 2 = 6 new units "\nQ=2.0".
    QTest::newRow("one figure") << "F=500\nQ=20.5\n" << "F=50\nQ=2.05\n" << qsizetype(4) << qsizetype(7) << "\nQ=2.0";
    QTest::newRow("appended line") << "a\nb" << "a\nb\nc" << qsizetype(3) << qsizetype(0) << "\nc";
    QTest::newRow("removed line") << "a\nb\nc" << "a\nc" << qsizetype(2) << qsizetype(2) << "";
    // The prefix consumes all of the old text, so the suffix cannot overlap it and the extra "a"
    // is inserted at the end, at 3.
    QTest::newRow("repeated characters") << "aaa" << "aaaa" << qsizetype(3) << qsizetype(0) << "a";
    // The two four-byte characters share a leading surrogate, yet the start is 1, not 2: the
    // replacement takes the whole pair rather than only the low surrogate that differs.
    QTest::newRow("surrogate pair kept whole") << QString::fromUtf8("x\xF0\xA0\x80\x80y") << QString::fromUtf8("x\xF0\xA0\x80\x81y")
                                               << qsizetype(1) << qsizetype(2) << QString::fromUtf8("\xF0\xA0\x80\x81");
}

void TestTextChange::between()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, length);
    QFETCH(QString, text);
    const TextChange::Replacement r = TextChange::between(oldText, newText);
    QCOMPARE(r.start, start);
    QCOMPARE(r.length, length);
    QCOMPARE(r.text, text);
    QString applied = oldText;
    // Applying the replacement checks that it rebuilds the new text, independently of the expected
    // start, length and text.
    applied.replace(r.start, r.length, r.text);
    QCOMPARE(applied, newText);
}

QTEST_GUILESS_MAIN(TestTextChange)
#include "tst_textchange.moc"
