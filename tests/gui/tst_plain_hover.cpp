// Hover texts from files, the catalogue or a server show exactly the characters given.
#include "common/gui/PlainHover.h"

#include <QTextDocument>
#include <QtTest>

class TestPlainHover : public QObject {
    Q_OBJECT
private slots:
    void plainHover_data();
    void plainHover();
};

void TestPlainHover::plainHover_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    // Texts Qt would render as markup: escaped, blanks and line breaks kept.
    QTest::newRow("bold tag") << "<b>x</b>" << "<p style='white-space:pre'>&lt;b&gt;x&lt;/b&gt;</p>";
    QTest::newRow("link") << "<a href=\"http://evil.example/\">公式</a>"
                          << "<p style='white-space:pre'>&lt;a href=&quot;http://evil.example/&quot;&gt;公式&lt;/a&gt;</p>";
    QTest::newRow("entity") << "a &lt; b" << "<p style='white-space:pre'>a &amp;lt; b</p>";
    QTest::newRow("tag, second line, blanks") << "<i>北京  总公式</i>\n数据状态"
                                              << "<p style='white-space:pre'>&lt;i&gt;北京  总公式&lt;/i&gt;\n数据状态</p>";
    QTest::newRow("doctype") << "<!DOCTYPE html>x" << "<p style='white-space:pre'>&lt;!DOCTYPE html&gt;x</p>";
    // Texts Qt shows as plain text anyway stay as they are.
    QTest::newRow("plain") << "HDPE管" << "HDPE管";
    QTest::newRow("less than, no tag") << "P<10 时" << "P<10 时";
    QTest::newRow("tag on the second line") << "北京\n<b>x</b>" << "北京\n<b>x</b>";
    QTest::newRow("empty") << "" << "";
}

void TestPlainHover::plainHover()
{
    QFETCH(QString, text);
    QFETCH(QString, tip);
    const QString got = UserText::PlainHover(text);
    QCOMPARE(got, tip);
    // What the tip shows is the text itself, whatever Qt decides about markup.
    QTextDocument shown;
    if (Qt::mightBeRichText(got))
        shown.setHtml(got);
    else
        shown.setPlainText(got);
    QCOMPARE(shown.toPlainText(), text);
}

QTEST_MAIN(TestPlainHover)
#include "tst_plain_hover.moc"
