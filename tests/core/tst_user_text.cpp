// Platform and library texts in Chinese: the English faults of the calculation and of the
// network said in Chinese, with the address a network failure concerns.
#include "common/UserText.h"

#include <QNetworkReply>
#include <QtTest>

#include <cerrno>

class TestUserText : public QObject {
    Q_OBJECT
private slots:
    void chinese_data();
    void chinese();
    void networkFailure_data();
    void networkFailure();
    void httpStatus_data();
    void httpStatus();
    void systemError_data();
    void systemError();
    void fileFailure_data();
    void fileFailure();
};

void TestUserText::chinese_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("invalid operation") << "出错：Invalid floating point operation"
                                       << "出错：无效的浮点运算（结果不是数值）";
    QTest::newRow("division by zero") << "出错：Floating point division by zero" << "出错：浮点数除以零";
    QTest::newRow("overflow") << "出错：Floating point overflow" << "出错：浮点运算溢出（数值超出范围）";
    QTest::newRow("list index") << "出错：List index out of bounds (-1)" << "出错：列表索引越界（-1）";
    QTest::newRow("segment kept") << "出错：管段\"2-3\"：Invalid floating point operation"
                                  << "出错：管段\"2-3\"：无效的浮点运算（结果不是数值）";
    QTest::newRow("number text") << "出错：'abc' is not a valid floating point value" << "出错：“abc”不是有效的数值";
    QTest::newRow("host") << "无法从服务器下载：Host www.example.cn not found"
                          << "无法从服务器下载：找不到服务器“www.example.cn”";
    QTest::newRow("Chinese stays") << "坡度太小，没有相应的管径" << "坡度太小，没有相应的管径";
    QTest::newRow("empty") << "" << "";
}

void TestUserText::chinese()
{
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QCOMPARE(UserText::Chinese(english), chinese);
}

void TestUserText::networkFailure_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("qtText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << "https://update.example.cn/ver.php"
                                    << "Host update.example.cn not found"
                                    << "找不到服务器“update.example.cn”，请检查网络连接和服务器地址";
    QTest::newRow("refused, with port") << int(QNetworkReply::ConnectionRefusedError) << "http://127.0.0.1:8123/x"
                                        << "Connection refused" << "服务器“127.0.0.1:8123”拒绝连接";
    QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << "https://a.example.cn/" << "Socket operation timed out"
                             << "连接服务器“a.example.cn”超时";
    QTest::newRow("not found") << int(QNetworkReply::ContentNotFoundError) << "https://a.example.cn/p/x.zip"
                               << "Error transferring https://a.example.cn/p/x.zip - server replied: Not Found"
                               << "服务器上没有找到“https://a.example.cn/p/x.zip”";
    QTest::newRow("other: the library's text in brackets")
        << int(QNetworkReply::UnknownNetworkError) << "https://a.example.cn/" << "Network unreachable"
        << "与服务器“a.example.cn”通信失败（网络不可达）";
}

void TestUserText::networkFailure()
{
    QFETCH(int, error);
    QFETCH(QString, url);
    QFETCH(QString, qtText);
    QFETCH(QString, expected);
    QCOMPARE(UserText::NetworkFailure(error, QUrl(url), qtText), expected);
}

void TestUserText::httpStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("404") << 404 << "https://a.example.cn/p/x.zip" << "服务器返回错误：404（未找到），地址：“https://a.example.cn/p/x.zip”";
    QTest::newRow("500, with port") << 500 << "http://127.0.0.1:8123/q.php?v=1"
                                    << "服务器返回错误：500（服务器内部错误），地址：“http://127.0.0.1:8123/q.php?v=1”";
    QTest::newRow("user info left out") << 403 << "https://me:secret@a.example.cn/x"
                                        << "服务器返回错误：403（禁止访问），地址：“https://a.example.cn/x”";
    QTest::newRow("other 5xx") << 599 << "https://a.example.cn/" << "服务器返回错误：599（服务器错误），地址：“https://a.example.cn/”";
    QTest::newRow("3xx without a new address") << 302 << "https://a.example.cn/"
                                               << "服务器返回错误：302（重定向），地址：“https://a.example.cn/”";
    QTest::newRow("Chinese address") << 404 << "https://a.example.cn/升级 包.zip"
                                     << "服务器返回错误：404（未找到），地址：“https://a.example.cn/升级 包.zip”";
}

void TestUserText::httpStatus()
{
    QFETCH(int, status);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    const QString text = UserText::HttpStatus(status, QUrl(url));
    QCOMPARE(text, expected);
    QVERIFY(!text.contains(QStringLiteral("HTTP/")));
}

void TestUserText::systemError_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("disk full") << int(ENOSPC) << "磁盘已满";
    QTest::newRow("permission") << int(EACCES) << "没有权限";
    QTest::newRow("not permitted") << int(EPERM) << "没有权限";
    QTest::newRow("folder") << int(EISDIR) << "这是一个文件夹";
    QTest::newRow("missing") << int(ENOENT) << "文件或文件夹不存在";
    QTest::newRow("exists") << int(EEXIST) << "文件已存在";
    QTest::newRow("read-only disk") << int(EROFS) << "磁盘是只读的";
    QTest::newRow("no wording") << 9999 << "系统错误（错误号 9999）";
}

void TestUserText::systemError()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(UserText::SystemError(code), expected);
}

void TestUserText::fileFailure_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Qt on a full disk") << "No space left on device" << "磁盘已满";
    QTest::newRow("Qt without a cause") << "Unknown error" << "原因不明";
    QTest::newRow("nothing at all") << "" << "原因不明";
    QTest::newRow("permission") << "Permission denied" << "没有权限";
    QTest::newRow("folder") << "Is a directory" << "这是一个文件夹";
    QTest::newRow("libzip") << "File already exists" << "文件已存在";
    QTest::newRow("no name") << "No file name specified" << "没有给出文件名";
    QTest::newRow("Chinese stays") << "文件是只读的" << "文件是只读的";
    QTest::newRow("unknown English kept in brackets") << "Something odd happened"
                                                      << "原因不明（Something odd happened）";
}

void TestUserText::fileFailure()
{
    QFETCH(QString, english);
    QFETCH(QString, expected);
    QCOMPARE(UserText::FileFailure(english), expected);
}

QTEST_GUILESS_MAIN(TestUserText)
#include "tst_user_text.moc"
