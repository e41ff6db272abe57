/*
 * Turns English failure texts and numeric codes into Chinese wording. Chinese() rewrites a message
 * by running every row of the faults table over it in order; FileFailure builds on it and wraps
 * what stays English, and NetworkFailure falls back to it for codes without a wording of their
 * own. SystemError and HttpStatus work from numbers alone, the latter through statusMeaning, and
 * hostOf picks the part of an address that names the server.
 */
#include "common/UserText.h"

#include <QRegularExpression>

#include <cerrno>

namespace UserText {

namespace {

// One row of the table: where the pattern matches, the whole match is replaced by the Chinese text
// with its captures filled in.
struct Fault {
    const char *pattern; // a regular expression on the English text
    const char16_t *chinese; // \1 .. \9 take the pattern's captures
};

// Order counts, since each row runs on the text the earlier rows left: the numbered list-bounds
// row comes before the plain one, so "List index out of bounds (5)" becomes "列表索引越界（5）" and the
// plain row then finds nothing.
const Fault faults[] = {
    {R"(Invalid floating point operation)", u"无效的浮点运算（结果不是数值）"},
    {R"(Floating point division by zero)", u"浮点数除以零"},
    {R"(Floating point overflow)", u"浮点运算溢出（数值超出范围）"},
    {R"(Floating point underflow)", u"浮点运算下溢"},
    {R"(Division by zero)", u"除以零"},
    {R"(List index out of bounds \((-?\d+)\))", u"列表索引越界（\\1）"},
    {R"(List index out of bounds)", u"列表索引越界"},
    {R"('([^']*)' is not a valid floating point value)", u"“\\1”不是有效的数值"},
    {R"('([^']*)' is not a valid integer value)", u"“\\1”不是有效的整数"},
    {R"(Host (\S+) not found)", u"找不到服务器“\\1”"},
    {R"(Connection refused)", u"连接被拒绝"},
    {R"(Connection timed out)", u"连接超时"},
    {R"(Remote host closed the connection)", u"服务器关闭了连接"},
    {R"(Network unreachable)", u"网络不可达"},
    {R"(Operation canceled)", u"操作已取消"},
    // Files: the system's texts (strerror), Qt's and libzip's own.
    {R"(No space left on device)", u"磁盘已满"},
    {R"(Disk quota exceeded)", u"磁盘配额已用完"},
    {R"(Permission denied)", u"没有权限"},
    {R"(Operation not permitted)", u"没有权限"},
    {R"(Is a directory)", u"这是一个文件夹"},
    {R"(Not a directory)", u"路径中有一部分不是文件夹"},
    {R"(No such file or directory)", u"文件或文件夹不存在"},
    {R"(File already exists)", u"文件已存在"},
    {R"(File exists)", u"文件已存在"},
    {R"(Read-only file system)", u"磁盘是只读的"},
    {R"(File name too long)", u"文件名过长"},
    {R"(Input/output error)", u"磁盘读写错误"},
    {R"(Too many open files)", u"打开的文件过多"},
    {R"(File too large)", u"文件过大"},
    {R"(Text file busy)", u"文件正在使用"},
    {R"(Device or resource busy)", u"文件正在使用"},
    {R"(Too many levels of symbolic links)", u"链接层数过多"},
    {R"(Invalid cross-device link)", u"不能跨磁盘移动"},
    {R"(No file name specified)", u"没有给出文件名"},
    {R"(Unknown error)", u"原因不明"},
};

// Whether the text holds Latin letters (something English that has no wording above).
bool hasLatinWords(const QString &text)
{
    // Only a run of three or more ASCII letters counts, so a single letter or a pair does not,
    // while any English word left in the text does.
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{3,}"));
    return words.match(text).hasMatch();
}

// The meaning of the usual HTTP statuses; others by their class.
QString statusMeaning(int status)
{
    switch (status) {
    case 400: return QStringLiteral("请求无效");
    case 401: return QStringLiteral("需要身份验证");
    case 403: return QStringLiteral("禁止访问");
    case 404: return QStringLiteral("未找到");
    case 405: return QStringLiteral("不允许的请求方法");
    case 408: return QStringLiteral("请求超时");
    case 410: return QStringLiteral("已被删除");
    case 429: return QStringLiteral("请求过多");
    case 500: return QStringLiteral("服务器内部错误");
    case 501: return QStringLiteral("服务器不支持该请求");
    case 502: return QStringLiteral("网关错误");
    case 503: return QStringLiteral("服务暂时不可用");
    case 504: return QStringLiteral("网关超时");
    default: break;
    }
    // Codes without a wording of their own fall back to their class: 418 gives "请求错误", 302 "重定向",
    // and anything outside 300 to 599, 200 included, "未知状态".
    if (status >= 500 && status < 600)
        return QStringLiteral("服务器错误");
    if (status >= 400 && status < 500)
        return QStringLiteral("请求错误");
    if (status >= 300 && status < 400)
        return QStringLiteral("重定向");
    return QStringLiteral("未知状态");
}

QString hostOf(const QUrl &url)
{
    const QString host = url.host();
    // A URL without a host is shown whole.
    if (host.isEmpty())
        return url.toDisplayString();
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(host).arg(url.port()) : host;
}

} // namespace

QString Chinese(const QString &message)
{
    QString text = message;
    for (const Fault &fault : faults) {
        // Each pattern is checked for a match first and only then substituted across the whole
        // text, so every occurrence is replaced.
        const QRegularExpression re(QString::fromUtf8(fault.pattern));
        if (re.match(text).hasMatch())
            text.replace(re, QString::fromUtf16(fault.chinese));
    }
    return text;
}

QString NetworkFailure(int error, const QUrl &url, const QString &qtText)
{
    // Connection failures name the server by host, content failures the full address, with any
    // user name and password removed.
    const QString host = hostOf(url);
    const QString address = url.toDisplayString(QUrl::RemoveUserInfo);
    switch (error) {
    case HostNotFoundError:
        return QStringLiteral("找不到服务器“%1”，请检查网络连接和服务器地址").arg(host);
    case ConnectionRefusedError:
        return QStringLiteral("服务器“%1”拒绝连接").arg(host);
    case RemoteHostClosedError:
        return QStringLiteral("服务器“%1”中断了连接").arg(host);
    case TimeoutError:
        return QStringLiteral("连接服务器“%1”超时").arg(host);
    case OperationCanceledError:
        return QStringLiteral("与服务器“%1”的连接已取消").arg(host);
    case SslHandshakeFailedError:
        return QStringLiteral("与服务器“%1”的安全连接（SSL）失败").arg(host);
    case TemporaryNetworkFailureError:
    case NetworkSessionFailedError:
        return QStringLiteral("网络暂时不可用，无法连接服务器“%1”").arg(host);
    case ProxyConnectionRefusedError:
    case ProxyConnectionClosedError:
    case ProxyNotFoundError:
    case ProxyTimeoutError:
    case ProxyAuthenticationRequiredError:
        return QStringLiteral("无法通过代理服务器连接“%1”").arg(host);
    case ContentNotFoundError:
        return QStringLiteral("服务器上没有找到“%1”").arg(address);
    case ContentAccessDenied:
    case AuthenticationRequiredError:
        return QStringLiteral("服务器拒绝访问“%1”").arg(address);
    case ProtocolUnknownError:
    case ProtocolInvalidOperationError:
        return QStringLiteral("不支持的地址“%1”").arg(address);
    default:
        break;
    }
    // Codes without a wording keep Qt's text, passed through Chinese() so known English phrases in
    // it are still translated.
    return QStringLiteral("与服务器“%1”通信失败（%2）").arg(host, Chinese(qtText));
}

QString SystemError(int code)
{
    switch (code) {
    case ENOSPC: return QStringLiteral("磁盘已满");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("磁盘配额已用完");
#endif
    case EACCES:
    case EPERM: return QStringLiteral("没有权限");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case ENOTDIR: return QStringLiteral("路径中有一部分不是文件夹");
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case EEXIST: return QStringLiteral("文件已存在");
    case EROFS: return QStringLiteral("磁盘是只读的");
    case ENAMETOOLONG: return QStringLiteral("文件名过长");
    case EIO: return QStringLiteral("磁盘读写错误");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件过多");
    case EFBIG: return QStringLiteral("文件过大");
    case ETXTBSY:
    case EBUSY: return QStringLiteral("文件正在使用");
    case ELOOP: return QStringLiteral("链接层数过多");
    case EXDEV: return QStringLiteral("不能跨磁盘移动");
    case ENOMEM: return QStringLiteral("内存不足");
    default: break;
    }
    return QStringLiteral("系统错误（错误号 %1）").arg(code);
}

QString FileFailure(const QString &english)
{
    // Empty or whitespace-only text gives "原因不明" without any translation.
    if (english.trimmed().isEmpty())
        return QStringLiteral("原因不明");
    const QString text = Chinese(english);
    // What still holds English words after translation goes in brackets after "原因不明": "Bad file
    // descriptor" gives "原因不明（Bad file descriptor）", while "Permission denied" becomes "没有权限".
    return hasLatinWords(text) ? QStringLiteral("原因不明（%1）").arg(text) : text;
}

QString HttpStatus(int status, const QUrl &url)
{
    // The status number, its meaning from statusMeaning and the address without user info fill the
    // three places in order.
    return QStringLiteral("服务器返回错误：%1（%2），地址：“%3”")
        .arg(QString::number(status), statusMeaning(status), url.toDisplayString(QUrl::RemoveUserInfo));
}

} // namespace UserText
