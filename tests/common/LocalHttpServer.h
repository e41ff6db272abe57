#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests that talk to "the maker's server": the
// version query and the update package, the formula upload, and their failures.
//
// It runs in a thread of its own, so it answers whether the client under test pumps
// events (QNetworkAccessManager with a local event loop) or blocks its thread (a socket
// waiting for data). Every answer closes the connection ("Connection: close").
//
// Use:
//     LocalHttpServer server;
//     QVERIFY(server.listen());
//     server.setRoute("/update.php", LocalHttpServer::Response::text("2.4\r\n...@@@@"));
//     server.setRoute("/pkg.zip", LocalHttpServer::Response::bytes(zipBytes, "application/zip"));
//     server.setRoute("/slow", LocalHttpServer::Response::never());      // time-out tests
//     server.setHandler("/upload", [](const LocalHttpServer::Request &r) { ... });
//     client.get(server.url("/update.php"));
//     const auto request = server.lastRequest("/upload");
//     const auto parts = LocalHttpServer::multipartParts(request);     // multipart/form-data
//
// Routes match the path without the query string; the method is not matched (a handler
// can look at Request::method). A path without a route answers 404. Handlers run in the
// server's thread: they must not touch widgets or objects of the test's thread.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class LocalHttpServer {
public:
    using Header = QPair<QByteArray, QByteArray>;

    // One request as it arrived (chunked request bodies are already joined).
    struct Request {
        QByteArray method;  // "GET", "POST"...
        QByteArray target;  // path and query as sent, e.g. "/a%20b?x=1"
        QByteArray path;    // the target without the query, still percent-encoded
        QByteArray query;   // after "?", without it
        QByteArray version; // "HTTP/1.1"
        QList<Header> headers;
        QByteArray body;

        // The first header of that name (case-insensitive), or an empty array.
        QByteArray header(const QByteArray &name) const;
    };

    // One part of a multipart/form-data body.
    struct Part {
        QList<Header> headers;
        QByteArray name;        // from Content-Disposition
        QByteArray fileName;    // from Content-Disposition, empty for a plain field
        QByteArray contentType; // the part's Content-Type, when given
        QByteArray data;
    };

    // The parts of a multipart request (boundary from its Content-Type); empty when the
    // request is not multipart or the body is malformed.
    static QList<Part> multipartParts(const Request &request);

    // What the server does with a request.
    struct Response {
        int status = 200;
        QByteArray reason;            // empty: the usual phrase for the status
        QList<Header> headers;        // extra headers (Content-Type, Location...)
        QByteArray body;
        qint64 fillSize = 0;          // this many bytes of fillByte follow the body, sent
        char fillByte = 'x';          // in pieces as the client takes them (large bodies)
        bool contentLength = true;    // false: no Content-Length, the body ends at the close
        qint64 declaredLength = -1;   // >= 0: this Content-Length whatever the real size
        int delayMs = 0;              // wait this long before answering
        bool neverAnswer = false;     // read the request and say nothing, connection kept open
        qint64 stallAfterBytes = -1;  // >= 0: send the header and this many body bytes, then
                                      // say nothing more, connection kept open
        bool dropConnection = false;  // close the connection without a word
        bool resumeOnRelease = false; // with stallAfterBytes: the rest follows once
                                      // releaseStalled() was called

        static Response text(const QByteArray &body, int status = 200,
                             const QByteArray &contentType = "text/plain; charset=utf-8");
        static Response bytes(const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
        static Response withStatus(int status, const QByteArray &body = {});
        static Response redirect(const QByteArray &location, int status = 302);
        static Response never();
    };

    using Handler = std::function<Response(const Request &)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    // Starts listening on 127.0.0.1 on a free port. False when that fails.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>" and that with a path ("/update.php").
    QUrl baseUrl() const;
    QUrl url(const QString &path) const;

    // The answer for a path (without query); replaces an earlier route of that path.
    void setRoute(const QByteArray &path, const Response &response);
    void setHandler(const QByteArray &path, Handler handler);
    void removeRoute(const QByteArray &path);
    // The answer for paths without a route (404 unless set).
    void setFallback(const Response &response);

    // Requests received so far, in order of arrival; all, or those of one path.
    QList<Request> requests() const;
    QList<Request> requests(const QByteArray &path) const;
    Request lastRequest(const QByteArray &path) const;
    void clearRequests();
    // Lets every answer that stalls with resumeOnRelease send the rest of its body.
    void releaseStalled();

    // Waits, processing the calling thread's events, until `count` requests in all have
    // arrived or the time is up. True when they have.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

    class Worker; // the part that lives in the server's thread
    struct State; // routes and requests, shared with the server's thread

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<class QThread> m_thread;
    Worker *m_worker = nullptr;
    quint16 m_port = 0;
};
