#include "update/UpdateDownload.h"

#include "common/StormError.h"
#include "common/UserText.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDevice>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

// UserText words these failures without the network library; its codes must be the library's.
#define STORM_SAME_CODE(name) static_assert(int(UserText::name) == int(QNetworkReply::name))
STORM_SAME_CODE(ConnectionRefusedError);
STORM_SAME_CODE(RemoteHostClosedError);
STORM_SAME_CODE(HostNotFoundError);
STORM_SAME_CODE(TimeoutError);
STORM_SAME_CODE(OperationCanceledError);
STORM_SAME_CODE(SslHandshakeFailedError);
STORM_SAME_CODE(TemporaryNetworkFailureError);
STORM_SAME_CODE(NetworkSessionFailedError);
STORM_SAME_CODE(ProxyConnectionRefusedError);
STORM_SAME_CODE(ProxyConnectionClosedError);
STORM_SAME_CODE(ProxyNotFoundError);
STORM_SAME_CODE(ProxyTimeoutError);
STORM_SAME_CODE(ProxyAuthenticationRequiredError);
STORM_SAME_CODE(ContentAccessDenied);
STORM_SAME_CODE(ContentNotFoundError);
STORM_SAME_CODE(AuthenticationRequiredError);
STORM_SAME_CODE(ProtocolUnknownError);
STORM_SAME_CODE(ProtocolInvalidOperationError);
#undef STORM_SAME_CODE


namespace {

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

bool sameSite(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

// Why a transfer ended early, in the order the reasons are reported.
enum class Stop { None, Cancelled, TimedOut, TooLarge, WriteFailed };

} // namespace

UpdateDownload::UpdateDownload() : m_manager(std::make_unique<QNetworkAccessManager>()) {}

UpdateDownload::~UpdateDownload()
{
    if (m_reply)
        m_reply->abort();
}

QString UpdateDownload::cancelledMessage()
{
    return QStringLiteral("下载已取消");
}

QByteArray UpdateDownload::get(const QUrl &url, qint64 maxBytes)
{
    QByteArray body;
    run(url, nullptr, &body, maxBytes);
    return body;
}

void UpdateDownload::get(const QUrl &url, QIODevice *sink, qint64 maxBytes)
{
    run(url, sink, nullptr, maxBytes);
}

void UpdateDownload::cancel()
{
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

void UpdateDownload::run(const QUrl &url, QIODevice *sink, QByteArray *buffer, qint64 maxBytes)
{
    if (m_reply)
        throw StormError(QStringLiteral("另一个下载正在进行"));
    m_cancelled = false;
    // Redirects are followed here rather than by the network library, so that each target
    // is checked before anything is sent to it.
    QUrl current = url;
    for (int redirects = 0;; ++redirects) {
        if (m_cancelled)
            throw StormError(cancelledMessage());
        const QUrl target = runOnce(current, sink, buffer, maxBytes);
        if (target.isEmpty())
            return;
        if (!sameSite(target, url))
            throw StormError(QStringLiteral("服务器把请求转到了别的网站：%1").arg(target.toDisplayString()));
        if (redirects >= maxRedirects)
            throw StormError(QStringLiteral("服务器转向的次数过多（超过%1次）").arg(maxRedirects));
        current = target;
    }
}

QUrl UpdateDownload::runOnce(const QUrl &url, QIODevice *sink, QByteArray *buffer, qint64 maxBytes)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("PluvimarUpdate"));
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;

    QEventLoop loop;
    QTimer readTimer;
    readTimer.setSingleShot(true);
    readTimer.setInterval(m_readTimeoutMs);

    Stop stop = Stop::None;
    QString writeError;
    qint64 received = 0;
    bool begun = false;

    const auto breakOff = [&](Stop why) {
        if (stop == Stop::None)
            stop = why;
        reply->abort();
    };
    const auto alive = [&]() { readTimer.start(); };
    const auto isRedirect = [&]() {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 300 && status < 400 && reply->hasRawHeader("Location");
    };
    // Takes a piece of the body into the sink or the buffer; false when it must stop.
    const auto take = [&](const QByteArray &chunk) {
        if (chunk.isEmpty())
            return true;
        if (received + chunk.size() > maxBytes) {
            breakOff(Stop::TooLarge);
            return false;
        }
        received += chunk.size();
        if (sink) {
            if (sink->write(chunk) != chunk.size()) {
                writeError = UserText::FileFailure(sink->errorString());
                if (const auto *file = qobject_cast<QFileDevice *>(sink); file && !file->fileName().isEmpty())
                    writeError = QStringLiteral("无法写入文件：%1（%2）")
                                     .arg(QDir::toNativeSeparators(file->fileName()), writeError);
                else
                    writeError = QStringLiteral("无法写入下载的文件：%1").arg(writeError);
                breakOff(Stop::WriteFailed);
                return false;
            }
        } else {
            buffer->append(chunk);
        }
        if (onWork)
            onWork(received);
        return true;
    };

    QObject::connect(&readTimer, &QTimer::timeout, reply, [&]() { breakOff(Stop::TimedOut); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&]() {
        alive();
        if (isRedirect())
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            breakOff(Stop::TooLarge);
            return;
        }
        if (!begun) {
            begun = true;
            if (onWorkBegin)
                onWorkBegin(length.isValid() ? length.toLongLong() : 0);
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&]() {
        alive();
        if (stop != Stop::None)
            return;
        const QByteArray chunk = reply->readAll();
        if (!isRedirect())
            take(chunk);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64, qint64) { alive(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    readTimer.start();
    if (!reply->isFinished())
        loop.exec();
    readTimer.stop();
    // Disconnect the handlers that refer to this frame before the reply outlives it.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    m_reply.clear();
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> cleanup(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    if (m_cancelled)
        stop = Stop::Cancelled;
    switch (stop) {
    case Stop::Cancelled:
        throw StormError(cancelledMessage());
    case Stop::TimedOut:
        throw StormError(QStringLiteral("读取超时：服务器在%1秒内没有回答").arg(m_readTimeoutMs / 1000.0));
    case Stop::TooLarge:
        throw StormError(QStringLiteral("服务器发来的数据超过了%1字节的上限").arg(maxBytes));
    case Stop::WriteFailed:
        throw StormError(writeError);
    case Stop::None:
        break;
    }

    if (isRedirect())
        return url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() >= 300))
        throw StormError(UserText::HttpStatus(status.toInt(), url));
    if (reply->error() != QNetworkReply::NoError)
        throw StormError(QStringLiteral("无法从服务器下载：%1")
                             .arg(UserText::NetworkFailure(reply->error(), url, reply->errorString())));
    // Whatever is left unread when the reply finished (readyRead may not follow the last bytes).
    if (!take(reply->readAll())) {
        if (stop == Stop::TooLarge)
            throw StormError(QStringLiteral("服务器发来的数据超过了%1字节的上限").arg(maxBytes));
        throw StormError(writeError);
    }
    return {};
}
