// PadToWidth against its definition: fill characters are appended one at a time until the
// measured width reaches the target, with at most pixels + 1 of them.
#include "calc/PadToWidth.h"

#include <QtTest>
#include <functional>

namespace {

using Measure = std::function<int(const QString &)>;

QString literalPad(const QString &text, int pixels, QChar fill, const Measure &measure)
{
    QString s = text;
    for (int guard = 0; measure(s) < pixels && guard < pixels + 1; ++guard)
        s.append(fill);
    return s;
}

// The book's measure without a window: 6 pixels for ASCII, 12 for the rest.
int additive(const QString &text)
{
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() < 0x80 ? 6 : 12;
    return w;
}

// Widths that do not add up: a long text gets 7 pixels more, a space after a space is narrower.
int notAdditive(const QString &text)
{
    int w = text.size() > 10 ? 7 : 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        w += (text.at(i) == QLatin1Char(' ') && i > 0 && text.at(i - 1) == QLatin1Char(' ')) ? 2 : 5;
    return w;
}

int zeroFill(const QString &text)
{
    return int(text.trimmed().size()) * 9;
}

} // namespace

Q_DECLARE_METATYPE(Measure)

class TestPadToWidth : public QObject {
    Q_OBJECT
private slots:
    void matchesDefinition_data();
    void matchesDefinition();
    void fixedEstimate_data();
    void fixedEstimate();
};

void TestPadToWidth::matchesDefinition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QChar>("fill");
    QTest::addColumn<Measure>("measure");
    QTest::addColumn<int>("fills"); // expected number of fills

    const QString period = QStringLiteral("      重现期         P = 5年");
    QTest::newRow("book line") << period << 220 << QChar(u' ') << Measure(additive) << 9;
    QTest::newRow("already wide") << period << 100 << QChar(u' ') << Measure(additive) << 0;
    QTest::newRow("exactly wide") << QStringLiteral("abcd") << 24 << QChar(u' ') << Measure(additive) << 0;
    QTest::newRow("one short") << QStringLiteral("abcd") << 25 << QChar(u' ') << Measure(additive) << 1;
    QTest::newRow("rounding up") << QStringLiteral("ab") << 145 << QChar(u' ') << Measure(additive) << 23;
    QTest::newRow("wide fill") << QString() << 30 << QChar(u'　') << Measure(additive) << 3;
    QTest::newRow("empty target") << QStringLiteral("x") << 0 << QChar(u' ') << Measure(additive) << 0;
    QTest::newRow("not additive") << QStringLiteral("abc") << 60 << QChar(u' ') << Measure(notAdditive) << 18;
    QTest::newRow("not additive, long text") << QStringLiteral("abcdefghijk") << 70 << QChar(u' ')
                                             << Measure(notAdditive) << 3;
    QTest::newRow("zero-width fill") << QStringLiteral("ab") << 40 << QChar(u' ') << Measure(zeroFill) << 41;
}

void TestPadToWidth::matchesDefinition()
{
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(QChar, fill);
    QFETCH(Measure, measure);
    QFETCH(int, fills);
    const QString padded = BookText::PadToWidth(text, pixels, fill, measure);
    QCOMPARE(padded, literalPad(text, pixels, fill, measure));
    QCOMPARE(padded, text + QString(fills, fill));
}

void TestPadToWidth::fixedEstimate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ASCII") << QStringLiteral("q = 1.5") << 7 * 6;
    QTest::newRow("Chinese") << QStringLiteral("重现期") << 3 * 12;
    QTest::newRow("mixed") << QStringLiteral("P = 5年") << 5 * 6 + 12;
    QTest::newRow("full-width blank") << QStringLiteral("　") << 12;
    QTest::newRow("Latin-1 beyond ASCII") << QStringLiteral("ψ·") << 24;
}

void TestPadToWidth::fixedEstimate()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QCOMPARE(BookText::fixedEstimateWidth(text), width);
    QCOMPARE(BookText::fixedEstimate()(text), width);
    // The book's line of the return period, 220 pixels wide: 6 blanks, 重现期, 9 blanks,
    // "P = 5", 年 are 6*6 + 36 + 9*6 + 5*6 + 12 = 168 pixels, so 52 more: 9 blanks of 6.
    const QString period = QStringLiteral("      重现期         P = 5年");
    QCOMPARE(BookText::PadToWidth(period, 220, QLatin1Char(' '), BookText::fixedEstimate()), period + QString(9, u' '));
}

QTEST_GUILESS_MAIN(TestPadToWidth)
#include "tst_padtowidth.moc"
