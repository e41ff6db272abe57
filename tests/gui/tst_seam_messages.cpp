// The message boxes of the dialog seam, shown for real (no queued answer, not in test
// mode): whatever text they carry - a server's answer, an error of the network layer, a
// name read from a file - is shown as it stands, never read as markup: no link to click,
// no picture to load, no entity turned into a character.
#include "common/gui/Seam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

struct ShownBox {
    bool seen = false;
    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString labelText;
    QString title;
};

// Shows a box through `show` and reads it while it is open, then closes it with its
// default answer.
ShownBox showAndRead(const std::function<void()> &show)
{
    ShownBox shown;
    std::function<void()> look;
    look = [&shown, &look] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, look);
            return;
        }
        shown.seen = true;
        shown.boxFormat = box->textFormat();
        shown.title = box->windowTitle();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            shown.labelFormat = label->textFormat();
            shown.labelText = label->text();
        }
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    };
    QTimer::singleShot(0, look);
    show();
    return shown;
}

} // namespace

class TestSeamMessages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void outsideTextIsPlain_data();
    void outsideTextIsPlain();
    void nothingIsRecordedUnlessATestAsks();
};

void TestSeamMessages::init()
{
    Seam::setTestMode(false);
    Seam::clearRecords();
}

void TestSeamMessages::outsideTextIsPlain_data()
{
    QTest::addColumn<QString>("entry"); // which of the seam's functions shows it
    QTest::addColumn<QString>("text");
    const QStringList texts = {
        QStringLiteral("<a href=\"https://evil.example/update.exe\">点此领取新版本</a>"),
        QStringLiteral("<b>上传成功</b><img src=\"/etc/hostname\">"),
        QStringLiteral("出错：a &lt; b &amp;&amp; <i>c</i>"),
        QStringLiteral("<html><body><h1>502 Bad Gateway</h1></body></html>"),
    };
    for (const char *entry : {"message", "information", "warning", "error", "confirm"}) {
        for (int i = 0; i < texts.size(); ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(entry)).arg(i))) << QString::fromLatin1(entry) << texts.at(i);
    }
}

void TestSeamMessages::outsideTextIsPlain()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);
    const ShownBox shown = showAndRead([&] {
        if (entry == QLatin1String("message"))
            Seam::message(nullptr, Seam::Icon::Information, QStringLiteral("信息"), text);
        else if (entry == QLatin1String("information"))
            Seam::information(nullptr, text);
        else if (entry == QLatin1String("warning"))
            Seam::warning(nullptr, text);
        else if (entry == QLatin1String("error"))
            Seam::error(nullptr, text);
        else
            Seam::confirm(nullptr, text);
    });
    QVERIFY(shown.seen);
    QCOMPARE(shown.boxFormat, Qt::PlainText);
    QCOMPARE(shown.labelFormat, Qt::PlainText);
    QCOMPARE(shown.labelText, text);
    QCOMPARE(Seam::lastMessage().text, text);
    QCOMPARE(Seam::lastMessage().answer, QMessageBox::Ok);
}

// The running program keeps no copy of what it showed: the records start only when a test
// asks for them (test mode, a queued answer, clearRecords or setRecording).
void TestSeamMessages::nothingIsRecordedUnlessATestAsks()
{
    Seam::setRecording(false);
    const ShownBox shown = showAndRead([] { Seam::error(nullptr, QStringLiteral("出错：磁盘已满")); });
    QVERIFY(shown.seen);
    QWidget field;
    field.setObjectName(QStringLiteral("EditRepeatYear"));
    Seam::showBalloon(&field, QStringLiteral("出错"), QStringLiteral("[重现期]数值有误，请检查！"), Seam::Icon::Error, 5000);
    Seam::hideBalloon();
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(Seam::balloons().isEmpty());

    // Armed by a test, the same box is recorded.
    Seam::setRecording(true);
    showAndRead([] { Seam::error(nullptr, QStringLiteral("出错：磁盘已满")); });
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("出错：磁盘已满"));
}

QTEST_MAIN(TestSeamMessages)
#include "tst_seam_messages.moc"
