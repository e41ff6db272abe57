// The texts of a rejected value and of a failure, written out by hand.
#include "common/Messages.h"
#include "common/StormError.h"

#include <QtTest>

// Each data/test pair pins one function of Messages to hand-written expected strings that use the
// full-width colon of the prefix 出错：.
class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void balloonText_data();
    void balloonText();
    void errorText_data();
    void errorText();
    void errorTextOfStormError();
    void errorTextOnce_data();
    void errorTextOnce();
    void withoutErrorPrefix_data();
    void withoutErrorPrefix();
};

void TestMessages::balloonText_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    // The label is kept exactly as given, square brackets included, between the prefix and the
    // fixed ending.
    QTest::newRow("return period") << QStringLiteral("[重现期P]") << QStringLiteral("出错：[重现期P]数值有误，请检查！");
    QTest::newRow("area") << QStringLiteral("[SWMM汇水面积F(ha)]")
                          << QStringLiteral("出错：[SWMM汇水面积F(ha)]数值有误，请检查！");
    // Even a trailing comma in the label stays, so the label is inserted verbatim.
    QTest::newRow("side slope of zero") << QStringLiteral("梯形边坡系数不能为0,")
                                        << QStringLiteral("出错：梯形边坡系数不能为0,数值有误，请检查！");
    // A null label leaves only the prefix and the ending joined.
    QTest::newRow("empty") << QString() << QStringLiteral("出错：数值有误，请检查！");
}

void TestMessages::balloonText()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QCOMPARE(Messages::balloonText(label), text);
}

void TestMessages::errorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << QStringLiteral("没有对应的公式") << QStringLiteral("出错：没有对应的公式");
    // A null text yields the bare prefix.
    QTest::newRow("empty") << QString() << QStringLiteral("出错：");
    // A text with its own prefix gets another: errorText adds, it does not look.
    QTest::newRow("prefixed") << QStringLiteral("出错：计算出错") << QStringLiteral("出错：出错：计算出错");
}

void TestMessages::errorText()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(Messages::errorText(text), message);
}

void TestMessages::errorTextOfStormError()
{
    // For a StormError, errorText prefixes its message just as it does a plain text.
    QCOMPARE(Messages::errorText(StormError(QStringLiteral("无法读取压缩包：Not a zip archive"))),
             QStringLiteral("出错：无法读取压缩包：Not a zip archive"));
}

void TestMessages::errorTextOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << QStringLiteral("计算出错") << QStringLiteral("出错：计算出错");
    // errorTextOnce leaves a text that already starts with the prefix alone.
    QTest::newRow("prefixed") << QStringLiteral("出错：计算出错") << QStringLiteral("出错：计算出错");
    // A text that starts with the prefix twice is not reduced to one.
    QTest::newRow("prefixed twice") << QStringLiteral("出错：出错：x") << QStringLiteral("出错：出错：x");
    // Only the start of the text counts: a prefix inside it still gets one in front.
    QTest::newRow("prefix inside") << QStringLiteral("管段\"1\"出错：x") << QStringLiteral("出错：管段\"1\"出错：x");
    // A half-width colon is not taken as the prefix, so the full-width prefix is added in front.
    QTest::newRow("half-width colon") << QStringLiteral("出错:x") << QStringLiteral("出错：出错:x");
}

void TestMessages::errorTextOnce()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(Messages::errorTextOnce(text), message);
}

void TestMessages::withoutErrorPrefix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rest");
    QTest::newRow("none") << QStringLiteral("除数为0") << QStringLiteral("除数为0");
    QTest::newRow("one") << QStringLiteral("出错：除数为0") << QStringLiteral("除数为0");
    // Every leading prefix is removed, not just the first. Two prefixes before 除数为0 leave only
    // 除数为0.
    QTest::newRow("two") << QStringLiteral("出错：出错：除数为0") << QStringLiteral("除数为0");
    // Stripping the whole text leaves an empty string. This is compared with a null QString, which
    // QString equality treats as equal.
    QTest::newRow("only the prefix") << QStringLiteral("出错：") << QString();
    // A prefix after other text is not at the start and stays.
    QTest::newRow("inside stays") << QStringLiteral("x出错：y") << QStringLiteral("x出错：y");
}

void TestMessages::withoutErrorPrefix()
{
    QFETCH(QString, text);
    QFETCH(QString, rest);
    QCOMPARE(Messages::withoutErrorPrefix(text), rest);
}

QTEST_APPLESS_MAIN(TestMessages)
#include "tst_messages.moc"
