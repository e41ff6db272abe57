#include "common/UserText.h"

#include <QRegularExpression>

namespace UserText {

namespace {

struct Fault {
    const char *pattern; // a regular expression on the English text
    const char16_t *chinese; // \1 .. \9 take the pattern's captures
};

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
    {R"(Permission denied)", u"没有访问权限"},
    {R"(No such file or directory)", u"文件或文件夹不存在"},
    {R"(No space left on device)", u"磁盘空间不足"},
    {R"(Read-only file system)", u"文件系统是只读的"},
    {R"(Is a directory)", u"这是一个文件夹"},
    {R"(Not a directory)", u"路径中有一部分不是文件夹"},
    {R"(File name too long)", u"文件名太长"},
    {R"(Too many open files)", u"打开的文件太多"},
    {R"(Device or resource busy)", u"文件正被占用"},
    {R"(Disk quota exceeded)", u"超出磁盘配额"},
    {R"(Unknown error)", u"未知错误"},
    {R"(Host (\S+) not found)", u"找不到服务器“\\1”"},
    {R"(Connection refused)", u"连接被拒绝"},
    {R"(Connection timed out)", u"连接超时"},
    {R"(Remote host closed the connection)", u"服务器关闭了连接"},
    {R"(Network unreachable)", u"网络不可达"},
    {R"(Operation canceled)", u"操作已取消"},
};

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
    if (host.isEmpty())
        return url.toDisplayString();
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(host).arg(url.port()) : host;
}

} // namespace

QString Chinese(const QString &message)
{
    QString text = message;
    for (const Fault &fault : faults) {
        const QRegularExpression re(QString::fromUtf8(fault.pattern));
        if (re.match(text).hasMatch())
            text.replace(re, QString::fromUtf16(fault.chinese));
    }
    return text;
}

QString NetworkFailure(int error, const QUrl &url, const QString &qtText)
{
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
    return QStringLiteral("与服务器“%1”通信失败（%2）").arg(host, Chinese(qtText));
}

QString HttpStatus(int status, const QUrl &url)
{
    return QStringLiteral("服务器返回错误：%1（%2），地址：“%3”")
        .arg(QString::number(status), statusMeaning(status), url.toDisplayString(QUrl::RemoveUserInfo));
}

} // namespace UserText
