#pragma once
// The update's HTTP client: a blocking GET that keeps the program responsive. While a
// request runs, a local event loop processes every event of the GUI thread, so a window
// can show the progress and its cancel button can call cancel(); the call returns once the
// transfer has ended one way or the other.
//
// Every request: method GET, User-Agent "PluvimarUpdate", the browser-like Accept header,
// redirects followed only to the same scheme, host and port (at most maxRedirects), a read time-out
// that starts again whenever anything arrives, and an upper bound of the body's size
// (checked against Content-Length before the body comes, and while it comes).
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

class UpdateDownload {
public:
    UpdateDownload();
    ~UpdateDownload();
    UpdateDownload(const UpdateDownload &) = delete;
    UpdateDownload &operator=(const UpdateDownload &) = delete;

    static constexpr int defaultReadTimeoutMs = 30000;

    // The longest wait for the next bytes (also for the connection and the first answer).
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    int readTimeout() const { return m_readTimeoutMs; }

    // Progress: onWorkBegin once the answer's header has arrived, with the expected body
    // size (0 when the server does not say); onWork with the bytes received so far.
    std::function<void(qint64 expected)> onWorkBegin;
    std::function<void(qint64 received)> onWork;

    // GETs the address and returns the body. Throws StormError with the reason: no
    // connection, the read time-out, an HTTP status other than 2xx (UserText::HttpStatus:
    // "服务器返回错误：404（未找到），地址：“…”"), a redirect elsewhere, a body over maxBytes,
    // or the cancellation.
    QByteArray get(const QUrl &url, qint64 maxBytes);

    // The same, writing the body into `sink` as it arrives (nothing is buffered).
    void get(const QUrl &url, QIODevice *sink, qint64 maxBytes);

    // Breaks off the running transfer; get() then throws the cancellation message. Nothing
    // happens when no transfer runs.
    void cancel();

    // True while a transfer runs.
    bool isConnected() const { return !m_reply.isNull(); }

    // The message get() throws after cancel().
    static QString cancelledMessage();

    // How many redirects one get() follows.
    static constexpr int maxRedirects = 5;

private:
    void run(const QUrl &url, QIODevice *sink, QByteArray *buffer, qint64 maxBytes);
    // One request; returns the address a redirect answer points to, else an empty URL.
    QUrl runOnce(const QUrl &url, QIODevice *sink, QByteArray *buffer, qint64 maxBytes);

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    int m_readTimeoutMs = defaultReadTimeoutMs;
    bool m_cancelled = false;
};
