/*
 * Runs a local test HTTP server in a thread of its own. A Worker in that thread owns the
 * QTcpServer and creates one Connection per accepted socket; each Connection reads one request,
 * logs it, and builds the answer through a handler looked up in the shared State. The test's
 * thread and the server's thread share only State: its mutex guards routes, fallback and the
 * request log, and the release flag is atomic. listen() starts the thread and blocks until the
 * worker reports its port; the destructor deletes the worker inside that thread before stopping
 * it.
 */
#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

// The server object, the Worker and every Connection hold this through shared_ptr. The mutex
// guards routes, fallback and requests. Stalled connections poll released without taking the lock.
struct LocalHttpServer::State {
    mutable QMutex mutex;
    std::atomic<bool> released{false};
    QHash<QByteArray, Handler> routes;
    Handler fallback;
    QList<Request> requests;
};

namespace {

using Header = LocalHttpServer::Header;

// Supplies the phrase when Response::reason is empty. Any code not listed gets the word "Status",
// so 418 is sent as "HTTP/1.1 418 Status".
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The first name that matches case-insensitively wins. A missing header gives an empty array,
// which looks the same as a header with an empty value.
QByteArray headerValue(const QList<Header> &headers, const QByteArray &name)
{
    for (const Header &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

// A parameter of a header value such as `form-data; name="file"; filename="a.zip"`.
QByteArray headerParameter(const QByteArray &value, const QByteArray &key)
{
    // Parameters are searched only after the first ';', so the leading value ("form-data") is
    // never taken as a parameter. For `form-data; name="file"; filename="a.zip"` and key filename,
    // the first pass reads name/"file", and the second returns "a.zip".
    qsizetype i = value.indexOf(';');
    while (i >= 0 && i < value.size()) {
        ++i;
        while (i < value.size() && value.at(i) == ' ')
            ++i;
        const qsizetype eq = value.indexOf('=', i);
        if (eq < 0)
            return {};
        const QByteArray name = value.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        QByteArray result;
        // A quoted value ends at the next unescaped quote, and a backslash keeps the character
        // after it. j then moves to the next ';', or -1 when there is none, which ends the loop.
        if (j < value.size() && value.at(j) == '"') {
            ++j;
            while (j < value.size() && value.at(j) != '"') {
                if (value.at(j) == '\\' && j + 1 < value.size())
                    ++j;
                result.append(value.at(j++));
            }
            j = value.indexOf(';', j);
        } else {
            // An unquoted value runs to the next ';', trimmed. With no ';' it takes the rest of
            // the value and the loop ends.
            const qsizetype end = value.indexOf(';', j);
            result = value.mid(j, end < 0 ? -1 : end - j).trimmed();
            j = end;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return result;
        i = j;
    }
    return {};
}

// Accepts both CRLF and bare LF line ends and trims names and values. Lines without a colon, or
// starting with one, are dropped.
QList<Header> parseHeaderLines(const QByteArray &block)
{
    QList<Header> headers;
    for (const QByteArray &line : block.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = trimmed.indexOf(':');
        if (colon > 0)
            headers.append({trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed()});
    }
    return headers;
}

// One client connection: reads one request, answers it, closes.
class Connection : public QObject {
public:
    // The socket becomes this object's child, so deleteLater on disconnect frees both.
    // bytesWritten refills the socket through pump() as the client drains it.
    Connection(QTcpSocket *socket, std::shared_ptr<LocalHttpServer::State> state, QObject *parent)
        : QObject(parent), m_socket(socket), m_state(std::move(state))
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    }

private:
    // Bytes that arrive after the answer are still buffered but ignored. The header is parsed
    // once, and answer() runs only when the whole body is in, so each connection answers a single
    // request.
    void onReadyRead()
    {
        m_buffer += m_socket->readAll();
        if (m_answered)
            return;
        if (!m_headerDone && !readHeader())
            return;
        if (!readBody())
            return;
        m_answered = true;
        answer();
    }

    bool readHeader()
    {
        // The header ends at the first blank line. A buffer that grows past 1 MiB without one
        // aborts the connection instead of growing further.
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > 1024 * 1024)
                m_socket->abort();
            return false;
        }
        const QByteArray block = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        const qsizetype lineEnd = block.indexOf("\r\n");
        const QByteArray requestLine = lineEnd < 0 ? block : block.left(lineEnd);
        // The request line is split on single spaces. Missing pieces come out as empty arrays
        // through value().
        const QList<QByteArray> parts = requestLine.split(' ');
        m_request.method = parts.value(0);
        m_request.target = parts.value(1);
        m_request.version = parts.value(2);
        const qsizetype q = m_request.target.indexOf('?');
        m_request.path = q < 0 ? m_request.target : m_request.target.left(q);
        m_request.query = q < 0 ? QByteArray() : m_request.target.mid(q + 1);
        m_request.headers = parseHeaderLines(lineEnd < 0 ? QByteArray() : block.mid(lineEnd + 2));
        // When chunked is set, Content-Length is ignored by readBody(). A missing or non-numeric
        // Content-Length reads as 0, which gives an empty body.
        m_chunked = m_request.header("Transfer-Encoding").toLower().contains("chunked");
        m_length = m_request.header("Content-Length").toLongLong();
        // Clients that wait for 100 Continue before sending the body would otherwise stall until
        // their own time-out.
        if (m_request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        m_headerDone = true;
        return true;
    }

    bool readBody()
    {
        // Waits for exactly m_length bytes. Anything buffered beyond them is left unread.
        if (!m_chunked) {
            if (m_buffer.size() < m_length)
                return false;
            m_request.body = m_buffer.left(m_length);
            return true;
        }
        for (;;) {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n");
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // The chunk size is hex, and extensions after ';' are ignored: "1a;x" gives 26. A size
            // that does not parse aborts the connection.
            const qint64 size = m_buffer.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok) {
                m_socket->abort();
                return false;
            }
            if (size == 0) {
                // The last chunk: an empty line follows, after trailers if there are any.
                const qsizetype after = lineEnd + 2;
                // The body is complete once a CRLF follows the zero chunk directly, or once a
                // blank line ends the trailers. Trailers are discarded.
                if (m_buffer.mid(after, 2) != "\r\n" && m_buffer.indexOf("\r\n\r\n", after) < 0)
                    return false;
                m_buffer.clear();
                return true;
            }
            // Waits until the size line, the data and the data's own CRLF are all buffered. For
            // the line "5", lineEnd is 1, so 1+2+5+2 = 10 bytes are needed.
            if (m_buffer.size() < lineEnd + 2 + size + 2)
                return false;
            m_request.body += m_buffer.mid(lineEnd + 2, size);
            m_buffer.remove(0, lineEnd + 2 + size + 2);
        }
    }

    // The request is logged, and the handler chosen, under the lock; the handler itself runs after
    // the lock is released. Requests are logged even when the answer is dropped or never sent.
    void answer()
    {
        LocalHttpServer::Handler handler;
        {
            QMutexLocker lock(&m_state->mutex);
            m_state->requests.append(m_request);
            handler = m_state->routes.value(m_request.path, m_state->fallback);
        }
        // Only an empty std::function reaches this bare 404 with no body. Paths without a route
        // get the fallback instead.
        m_response = handler ? handler(m_request) : LocalHttpServer::Response::withStatus(404);
        if (m_response.dropConnection) {
            m_socket->disconnectFromHost();
            return;
        }
        if (m_response.neverAnswer)
            return;
        // The timer has this Connection as its context, so a connection deleted before the delay
        // ends never sends.
        if (m_response.delayMs > 0)
            QTimer::singleShot(m_response.delayMs, this, [this] { startSending(); });
        else
            startSending();
    }

    void startSending()
    {
        const LocalHttpServer::Response &r = m_response;
        // Example: body of 10 bytes, fillSize 1000 and stallAfterBytes 100 give total 1010,
        // "Content-Length: 1010" and m_limit 100. With contentLength false, the close of the
        // connection marks the end of the body.
        const qint64 total = r.body.size() + r.fillSize;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' '
            + (r.reason.isEmpty() ? reasonFor(r.status) : r.reason) + "\r\n";
        for (const Header &h : r.headers)
            head += h.first + ": " + h.second + "\r\n";
        if (r.contentLength)
            head += "Content-Length: " + QByteArray::number(r.declaredLength >= 0 ? r.declaredLength : total) + "\r\n";
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        m_limit = r.stallAfterBytes >= 0 ? qMin(total, r.stallAfterBytes) : total;
        m_sending = true;
        pump();
        if (r.stallAfterBytes >= 0 && r.resumeOnRelease)
            waitForRelease(total);
    }

    // Looks every few milliseconds whether the test released the stalled answers; then the
    // rest of the body follows and the connection closes as usual.
    void waitForRelease(qint64 total)
    {
        // Polls every 5 ms in the server's thread until releaseStalled() sets the flag from the
        // test's thread.
        if (!m_state->released.load()) {
            QTimer::singleShot(5, this, [this, total] { waitForRelease(total); });
            return;
        }
        // Clearing stallAfterBytes lets pump() close the connection after the last byte, as with
        // any other answer.
        m_response.stallAfterBytes = -1;
        m_limit = total;
        m_sending = true;
        pump();
    }

    // Writes the next pieces of the body while the socket takes them.
    void pump()
    {
        // m_sending is false before startSending() and after the last byte. Stray bytesWritten
        // signals therefore do nothing.
        if (!m_sending)
            return;
        constexpr qint64 piece = 64 * 1024;
        const LocalHttpServer::Response &r = m_response;
        // Keeps at most about 256 KiB queued, so a large fill is built piece by piece as the
        // client reads. Body bytes go out first, then fill: with a 100-byte body, the first piece
        // is those 100 bytes and the later pieces are fillByte.
        while (m_sent < m_limit && m_socket->bytesToWrite() < 4 * piece) {
            const qint64 n = qMin(piece, m_limit - m_sent);
            QByteArray chunk;
            if (m_sent < r.body.size()) {
                chunk = r.body.mid(m_sent, qMin<qint64>(n, r.body.size() - m_sent));
            } else {
                chunk = QByteArray(n, r.fillByte);
            }
            m_socket->write(chunk);
            m_sent += chunk.size();
        }
        // While stalled, m_sending stays true but m_sent has reached m_limit, so the connection
        // stays open and silent.
        if (m_sent >= m_limit && r.stallAfterBytes < 0) {
            m_sending = false;
            m_socket->disconnectFromHost();
        }
    }

    QTcpSocket *m_socket;
    std::shared_ptr<LocalHttpServer::State> m_state;
    QByteArray m_buffer;
    LocalHttpServer::Request m_request;
    LocalHttpServer::Response m_response;
    bool m_headerDone = false;
    bool m_chunked = false;
    bool m_answered = false;
    bool m_sending = false;
    // m_length is the declared request Content-Length. m_sent counts body bytes written so far,
    // and m_limit is how many to send before stopping or stalling.
    qint64 m_length = 0;
    qint64 m_sent = 0;
    qint64 m_limit = 0;
};

} // namespace

// Lives in the server's thread. start() must run there, which listen() ensures, and it returns 0
// when listening fails. Connections are its children, so deleting it closes them all.
class LocalHttpServer::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    quint16 start()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending socket, because one signal can cover several connections.
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                new Connection(socket, m_state, this);
        });
        return m_server->serverPort();
    }

private:
    std::shared_ptr<State> m_state;
    QTcpServer *m_server = nullptr;
};

// ---------------------------------------------------------------------------------------

QByteArray LocalHttpServer::Request::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

// Returns either every part up to the closing delimiter, or an empty list as soon as anything is
// malformed. A part's data lies between the blank line after its headers and the CRLF before the
// next delimiter. With boundary "b" and body "--b\r\nContent-Disposition: form-data;
// name=\"f\"\r\n\r\nhi\r\n--b--", the result is one part named "f" holding "hi".
QList<LocalHttpServer::Part> LocalHttpServer::multipartParts(const Request &request)
{
    QList<Part> parts;
    const QByteArray contentType = request.header("Content-Type");
    if (!contentType.toLower().startsWith("multipart/"))
        return parts;
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts; // the closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return {};
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return {};
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return {};
        Part part;
        part.headers = parseHeaderLines(body.mid(pos, headersEnd - pos));
        const QByteArray disposition = headerValue(part.headers, "Content-Disposition");
        part.name = headerParameter(disposition, "name");
        part.fileName = headerParameter(disposition, "filename");
        part.contentType = headerValue(part.headers, "Content-Type");
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        pos = next + 2;
    }
    // A body that ends without the closing "--" delimiter counts as malformed.
    return {};
}

LocalHttpServer::Response LocalHttpServer::Response::text(const QByteArray &body, int status,
                                                          const QByteArray &contentType)
{
    Response r;
    r.status = status;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::bytes(const QByteArray &body, const QByteArray &contentType)
{
    return text(body, 200, contentType);
}

LocalHttpServer::Response LocalHttpServer::Response::withStatus(int status, const QByteArray &body)
{
    return text(body, status, "text/plain; charset=utf-8");
}

// No body and no Content-Type; the answer carries "Content-Length: 0" and the Location header.
LocalHttpServer::Response LocalHttpServer::Response::redirect(const QByteArray &location, int status)
{
    Response r;
    r.status = status;
    r.headers.append({"Location", location});
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::never()
{
    Response r;
    r.neverAnswer = true;
    return r;
}

LocalHttpServer::LocalHttpServer() : m_state(std::make_shared<State>())
{
    // Differs from a route whose handler is empty: this 404 carries the body "not found".
    m_state->fallback = [](const Request &) { return Response::withStatus(404, "not found"); };
}

LocalHttpServer::~LocalHttpServer()
{
    if (m_thread) {
        Worker *worker = m_worker;
        // Blocks until the worker, and with it the QTcpServer and every open Connection, is
        // deleted in the thread they live in. Only then does the thread stop.
        QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
}

bool LocalHttpServer::listen()
{
    // A second call starts nothing new and repeats the first call's outcome.
    if (m_thread)
        return m_port != 0;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("LocalHttpServer"));
    m_thread->start();
    m_worker = new Worker(m_state);
    m_worker->moveToThread(m_thread.get());
    quint16 port = 0;
    Worker *worker = m_worker;
    // The blocking call returns only after start() has run in the server's thread, so port is set
    // before it is read, and capturing it by reference is sound.
    QMetaObject::invokeMethod(worker, [worker, &port] { port = worker->start(); }, Qt::BlockingQueuedConnection);
    m_port = port;
    return m_port != 0;
}

quint16 LocalHttpServer::port() const
{
    return m_port;
}

QUrl LocalHttpServer::baseUrl() const
{
    // Gives port 0 until listen() succeeds.
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl LocalHttpServer::url(const QString &path) const
{
    // Joined as text, so path needs its leading "/".
    return QUrl(baseUrl().toString() + path);
}

void LocalHttpServer::setRoute(const QByteArray &path, const Response &response)
{
    // The response is copied into the handler, so every request to that path gets the same answer.
    setHandler(path, [response](const Request &) { return response; });
}

void LocalHttpServer::setHandler(const QByteArray &path, Handler handler)
{
    QMutexLocker lock(&m_state->mutex);
    // Affects only requests answered after this call.
    m_state->routes.insert(path, std::move(handler));
}

void LocalHttpServer::removeRoute(const QByteArray &path)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->routes.remove(path);
}

void LocalHttpServer::setFallback(const Response &response)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->fallback = [response](const Request &) { return response; };
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

QList<LocalHttpServer::Request> LocalHttpServer::requests(const QByteArray &path) const
{
    QList<Request> result;
    // Works on a copy taken under the lock. Paths compare exactly, without the query.
    for (const Request &r : requests()) {
        if (r.path == path)
            result.append(r);
    }
    return result;
}

LocalHttpServer::Request LocalHttpServer::lastRequest(const QByteArray &path) const
{
    const QList<Request> list = requests(path);
    // A default Request, with every field empty, when that path has no requests.
    return list.isEmpty() ? Request{} : list.last();
}

void LocalHttpServer::releaseStalled()
{
    m_state->released.store(true);
}

void LocalHttpServer::clearRequests()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->requests.clear();
}

// Counts requests of all paths, logged once fully read. processEvents lets a client in the calling
// thread make progress between polls.
bool LocalHttpServer::waitForRequests(int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (requests().size() < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}
