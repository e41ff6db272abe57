// The "保存公式图片" commands: the save dialog's proposal and file types, the file type
// deciding the format, and opening the saved picture afterwards.
#include "catalogue/FormulaText.h"
#include "book/FormulaPicture.h"
#include "shell/gui/FormulaPictureCommands.h"
#include "common/gui/Seam.h"

#include <QFile>
#include <QImageReader>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// These captions feed the command in every row, and the picture size check compares against
// drawPicture over the same captions, so both sides must use this one function.
FormulaText::Captions workedExample()
{
    return FormulaText::Captions{QStringLiteral("q="), QStringLiteral("2011(1+0.811lgP)"), QStringLiteral("(t+8)"),
                                 QStringLiteral("0.711"), QStringLiteral("(L/s.ha)")};
}

// Province 广东, city 广州 and formula 公式一 make up the proposal "暴雨强度公式(广东-广州-公式一)" in every data row;
// tag picks the file type (1 bmp, 2 jpg, 3 png in the rows). The result is the saved path, or
// empty when nothing was saved.
QString click(QWidget *window, int tag)
{
    return FormulaPictureCommands::BMP1Click(window, workedExample(), QStringLiteral("广东"), QStringLiteral("广州"),
                                             QStringLiteral("公式一"), tag);
}

} // namespace

class TestFormulaPictureCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void savesInTheDialogsFileType_data();
    void savesInTheDialogsFileType();
    void cancelSavesNothing_data();
    void cancelSavesNothing();
    void failedSaveIsReportedAndNotOpened();

private:
    QMainWindow m_window;
};

void TestFormulaPictureCommands::init()
{
    // In test mode the seam answers dialogs from queued values and records requests, messages and
    // opened URLs instead of showing them.
    Seam::setTestMode(true);
    // Cleared per row, so counts such as one file request cover only the current row.
    Seam::clearRecords();
}

void TestFormulaPictureCommands::savesInTheDialogsFileType_data()
{
    // typed is what the dialog returns, saved is the file expected on disk, and format is the name
    // QImageReader gives (jpeg for a .jpg).
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("proposal");

    QTest::newRow("bmp") << 1 << "公式.bmp" << "公式.bmp" << QByteArray("bmp") << "暴雨强度公式(广东-广州-公式一).bmp";
    QTest::newRow("jpg") << 2 << "公式.jpg" << "公式.jpg" << QByteArray("jpeg") << "暴雨强度公式(广东-广州-公式一).jpg";
    QTest::newRow("png") << 3 << "公式.png" << "公式.png" << QByteArray("png") << "暴雨强度公式(广东-广州-公式一).png";
    // The chosen file type wins over a typed extension: 公式.png with tag 1 is saved as 公式.bmp.
    QTest::newRow("typed png, file type bmp") << 1 << "公式.png" << "公式.bmp" << QByteArray("bmp")
                                              << "暴雨强度公式(广东-广州-公式一).bmp";
    QTest::newRow("typed without extension") << 3 << "公式" << "公式.png" << QByteArray("png")
                                             << "暴雨强度公式(广东-广州-公式一).png";
    QTest::newRow("proposal accepted") << 2 << "暴雨强度公式(广东-广州-公式一).jpg" << "暴雨强度公式(广东-广州-公式一).jpg"
                                       << QByteArray("jpeg") << "暴雨强度公式(广东-广州-公式一).jpg";
}

void TestFormulaPictureCommands::savesInTheDialogsFileType()
{
    QFETCH(int, tag);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Queued before the click, because the command asks the dialog inside BMP1Click.
    Seam::setNextFileName(dir.filePath(typed));

    const QString result = click(&m_window, tag);
    const QString expected = dir.filePath(saved);
    QCOMPARE(result, expected);
    // A replaced extension must not leave a second file under the typed name.
    if (typed != saved)
        QVERIFY(!QFile::exists(dir.filePath(typed)));

    QImageReader reader(expected);
    // Reading the format from the bytes keeps the .bmp/.jpg/.png name from deciding what the
    // reader reports.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), FormulaPicture::drawPicture(workedExample()).size());

    const QList<Seam::FileRequest> requests = Seam::fileRequests();
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests[0].save);
    // The proposed file name reaches the dialog in the request's dir field and is checked against
    // the row's "proposal" column.
    QTEST(requests[0].dir, "proposal");
    QCOMPARE(requests[0].filter, QStringLiteral("位图文件 (*.bmp);;JPG文件 (*.jpg);;PNG文件 (*.png)"));

    // Opened afterwards with the shell's default action.
    QCOMPARE(Seam::openedUrls(), QList<QUrl>{QUrl::fromLocalFile(expected)});
    QVERIFY(Seam::messages().isEmpty());
}

void TestFormulaPictureCommands::cancelSavesNothing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancelled") << "";
    // A name of only blanks is treated like a cancelled dialog.
    QTest::newRow("blank name") << "   ";
}

void TestFormulaPictureCommands::cancelSavesNothing()
{
    QFETCH(QString, answer);
    Seam::setNextFileName(answer);
    QCOMPARE(click(&m_window, 3), QString());
    // The dialog was still asked once even though nothing was saved.
    QCOMPARE(Seam::fileRequests().size(), 1);
    QVERIFY(Seam::openedUrls().isEmpty());
    QVERIFY(Seam::messages().isEmpty());
}

void TestFormulaPictureCommands::failedSaveIsReportedAndNotOpened()
{
    QTemporaryDir dir;
    // The folder 没有的文件夹 does not exist in the temporary directory, so writing the picture must
    // fail.
    const QString target = dir.filePath(QStringLiteral("没有的文件夹/公式.png"));
    Seam::setNextFileName(target);
    QCOMPARE(click(&m_window, 3), QString());
    QVERIFY(!QFile::exists(target));
    QVERIFY(Seam::openedUrls().isEmpty());
    QCOMPARE(Seam::messages().size(), 1);
    const Seam::Message m = Seam::lastMessage();
    QCOMPARE(m.icon, Seam::Icon::Error);
    QCOMPARE(m.title, QStringLiteral("错误"));
    // The message starts with 出错： and names the target path.
    QVERIFY2(m.text.startsWith(QStringLiteral("出错：")) && m.text.contains(target), qPrintable(m.text));
}

QTEST_MAIN(TestFormulaPictureCommands)
#include "tst_formula_picture_commands.moc"
