#pragma once
// Texts that come from the platform or a library in English (floating-point faults, list
// bounds, number conversion, network failures) said in Chinese before they reach the user.
// The calculation keeps its own texts (the command-line program prints them as they are);
// the windows pass every message through Chinese() on the way to the screen.
#include <QString>
#include <QUrl>

namespace UserText {

// The message with each known English fault replaced by its Chinese wording; everything
// else stays as it is ("出错：Invalid floating point operation" gives
// "出错：无效的浮点运算（结果不是数值）").
QString Chinese(const QString &message);

// The codes of QNetworkReply::NetworkError that have a Chinese wording. The base layer does
// not use the network library; the update's download checks at compile time that these
// values are the library's.
enum NetworkError : int {
    ConnectionRefusedError = 1,
    RemoteHostClosedError = 2,
    HostNotFoundError = 3,
    TimeoutError = 4,
    OperationCanceledError = 5,
    SslHandshakeFailedError = 6,
    TemporaryNetworkFailureError = 7,
    NetworkSessionFailedError = 8,
    ProxyConnectionRefusedError = 101,
    ProxyConnectionClosedError = 102,
    ProxyNotFoundError = 103,
    ProxyTimeoutError = 104,
    ProxyAuthenticationRequiredError = 105,
    ContentAccessDenied = 201,
    ContentNotFoundError = 203,
    AuthenticationRequiredError = 204,
    ProtocolUnknownError = 301,
    ProtocolInvalidOperationError = 302,
};

// A network failure in Chinese, naming the address it concerns: `error` is the
// QNetworkReply::NetworkError code, `qtText` the library's own text (kept in brackets for
// failures without a Chinese wording).
QString NetworkFailure(int error, const QUrl &url, const QString &qtText);

// An HTTP answer other than 2xx in Chinese, with the address it came for: "服务器返回错误：
// 404（未找到），地址：“https://a.example.cn/p/x.zip”". The server's own reason phrase is
// not shown (it is English, or whatever the server sends).
QString HttpStatus(int status, const QUrl &url);

// The cause of a failed file operation in Chinese, from the system's error number (errno):
// ENOSPC "磁盘已满", EACCES "没有权限", EISDIR "这是一个文件夹"... A number without a
// wording of its own gives "系统错误（错误号 <n>）".
QString SystemError(int code);

// The cause of a failed file operation in Chinese, from the English text the platform or a
// library gives ("No space left on device", "Permission denied", "Unknown error"...). A text
// with nothing English in it is kept; an empty text or an unknown one gives "原因不明".
QString FileFailure(const QString &english);

} // namespace UserText
