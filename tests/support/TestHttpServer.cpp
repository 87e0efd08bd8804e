/*
 * Runs a small HTTP/1.1 server on the loopback address for tests, on a thread of its own.
 * TestHttpServer's methods, called from the test's thread, write routes, directories and the
 * default delay into a shared State under its mutex; Worker, living on the server thread, accepts
 * sockets and gives each to a Connection. A Connection buffers input, parses one request at a
 * time, logs it, picks a route (exact path, then the longest directory prefix, then a 404), waits
 * any delay, and answers with range support, scripted faults or slow and chunked bodies. A handler
 * route can build its answer at request time or take the socket over.
 */
#include "support/TestHttpServer.h"

#include "support/TestHttpStreams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace testhttp {

using Response = TestHttpServer::Response;
using Fault = TestHttpServer::Fault;

namespace {

// Input past this size without a blank line ending the headers is answered with 400.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

// A fixed response, a file served at request time, or a handler; findRoute checks handler and file
// before falling back to the fixed response.
struct Route {
    Response response;
    QString filePath;                 // non-empty: the body comes from this file
    std::shared_ptr<Handler> handler; // set: the answer is made at request time
};

// text() gives "GET /a?x=1"; hasQuery keeps "/a?" apart from "/a".
struct LogEntry {
    QString method;
    QString path;
    QString query;
    bool hasQuery = false;

    QString text() const {
        return method + QLatin1Char(' ') + path + (hasQuery ? QLatin1Char('?') + query : QString());
    }
};

// Decoded path without the query; "" stays "/".
QString normalisePath(const QString& path, QString* query = nullptr, bool* hasQuery = nullptr) {
    // The query is cut at the first '?' and kept encoded, while the path is decoded, so
    // "/a%20b?x=1" gives "/a b" and "x=1".
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    QString p = q < 0 ? path : path.left(q);
    if (query)
        *query = q < 0 ? QString() : path.mid(q + 1);
    if (hasQuery)
        *hasQuery = q >= 0;
    // Decoding after the split keeps an encoded "%3F" in the path instead of starting a query.
    p = QUrl::fromPercentEncoding(p.toUtf8());
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return p;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // Codes not listed still get a reason phrase, so the status line stays well formed.
        return "Status";
    }
}

QByteArray htmlPage(int status, const QByteArray& extra = {}) {
    const QByteArray title = QByteArray::number(status) + ' ' + reasonPhrase(status);
    return "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>" + extra +
           "</body></html>\n";
}

Response errorResponse(int status) {
    Response r;
    r.status = status;
    r.body = htmlPage(status);
    r.contentType = "text/html";
    return r;
}

// 1xx, 204 and 304 answers carry no body, so no body or body headers are sent for them.
bool statusHasBody(int status) {
    return status >= 200 && status != 204 && status != 304;
}

enum class RangeResult { None, Satisfiable, Unsatisfiable };

// One "bytes=a-b", "bytes=a-" or "bytes=-n"; anything else is ignored (full answer).
RangeResult parseRange(const QByteArray& header, qint64 size, qint64& first, qint64& last) {
    QByteArray h = header.trimmed();
    if (!h.startsWith("bytes="))
        return RangeResult::None;
    h = h.mid(6).trimmed();
    const qsizetype dash = h.indexOf('-');
    // A list of ranges is not supported and is answered in full.
    if (dash < 0 || h.contains(','))
        return RangeResult::None;
    const QByteArray a = h.left(dash).trimmed();
    const QByteArray b = h.mid(dash + 1).trimmed();
    bool okA = true, okB = true;
    // Suffix form: with a size of 1000, "bytes=-100" gives 900 to 999, and a larger n starts at 0.
    if (a.isEmpty()) {
        const qint64 n = b.toLongLong(&okB);
        if (!okB || n < 0)
            return RangeResult::None;
        // "bytes=-0" or any suffix range on an empty body cannot be served, so it gets 416.
        if (n == 0 || size == 0)
            return RangeResult::Unsatisfiable;
        first = std::max<qint64>(0, size - n);
        last = size - 1;
        return RangeResult::Satisfiable;
    }
    const qint64 from = a.toLongLong(&okA);
    // An open end reaches the last byte: "bytes=500-" on 1000 bytes gives 500 to 999.
    const qint64 to = b.isEmpty() ? size - 1 : b.toLongLong(&okB);
    if (!okA || !okB || from < 0 || (!b.isEmpty() && to < from))
        return RangeResult::None;
    // A start at or past the end is unsatisfiable: "bytes=1000-" on 1000 bytes gives 416.
    if (from >= size)
        return RangeResult::Unsatisfiable;
    first = from;
    // An end past the body is clipped: "bytes=990-2000" on 1000 bytes gives 990 to 999.
    last = std::min(to, size - 1);
    return RangeResult::Satisfiable;
}

struct Request {
    QByteArray method;
    QByteArray version;
    QString path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    bool keepAlive = true;
};

} // namespace

// Shared by the caller's thread and the server thread; every read and write goes through the
// mutex. connections counts accepted sockets since the last clearLog.
struct State {
    mutable QMutex mutex;
    QHash<QString, Route> routes;
    QList<QPair<QString, QString>> directories; // url prefix (no trailing "/"), folder
    int defaultDelayMs = 0;
    QList<LogEntry> log;
    int connections = 0;
};

namespace {

class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, std::shared_ptr<State> state, QObject* parent)
        : QObject(parent), m_socket(socket), m_state(std::move(state)) {
        // The socket becomes the Connection's child, so both are deleted together; LowDelayOption
        // turns off Nagle's algorithm so small pieces leave at once.
        m_socket->setParent(this);
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_delay.setSingleShot(true);
        // After a delayed answer, any requests that queued up meanwhile are handled.
        connect(&m_delay, &QTimer::timeout, this, [this] {
            answer();
            processPending();
        });
        connect(m_socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        // The Connection deletes itself when the client goes away.
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            // A remote close is left to the disconnected signal; any other error aborts the
            // socket.
            if (e != QAbstractSocket::RemoteHostClosedError)
                m_socket->abort();
        });
    }

private:
    void onReadyRead() {
        if (m_stalled || m_closing) {
            // Input is still drained so the socket buffer does not grow while nothing is answered.
            m_socket->readAll(); // nothing more is answered on this connection
            return;
        }
        m_in += m_socket->readAll();
        processPending();
    }

    // Answers buffered requests one at a time. It stops when a request is incomplete, when a delay
    // is pending (the timer resumes it), or when a shaped body is being sent (sendNextPiece
    // resumes it).
    void processPending() {
        while (!m_busy && !m_closing && !m_stalled &&
               m_socket->state() == QAbstractSocket::ConnectedState) {
            if (!takeRequest())
                return;
            const int delay = startRequest();
            if (delay > 0) {
                m_delay.start(delay);
                return;
            }
            answer();
        }
    }

    // Moves one complete request from the input buffer to m_request.
    bool takeRequest() {
        // Stray blank lines between pipelined requests are dropped.
        while (m_in.startsWith("\r\n"))
            m_in.remove(0, 2);
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_in.size() > kMaxHeaderBytes)
                fail(400);
            return false;
        }
        // Lines are split on '\n' alone; the trimming below removes each '\r'.
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        const QList<QByteArray> parts = lines.first().trimmed().split(' ');
        // The request line must be exactly method, target and an HTTP/1.x version.
        if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) {
            fail(400);
            return false;
        }
        Request req;
        req.method = parts[0];
        req.version = parts[2];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                req.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
        // Chunked request bodies are not parsed, so such requests get 501.
        if (req.headers.contains("transfer-encoding")) {
            fail(501);
            return false;
        }
        bool ok = true;
        const qint64 bodyLength = req.headers.value("content-length", "0").toLongLong(&ok);
        if (!ok || bodyLength < 0) {
            fail(400);
            return false;
        }
        // The request is consumed only once its whole body has arrived; the body itself is thrown
        // away.
        if (m_in.size() < end + 4 + bodyLength)
            return false; // the request body is still arriving
        m_in.remove(0, end + 4 + bodyLength);

        const QByteArray connection = req.headers.value("connection").toLower();
        // HTTP/1.1 stays open unless "close" is sent; HTTP/1.0 stays open only with "keep-alive".
        req.keepAlive = req.version == "HTTP/1.1" ? !connection.contains("close")
                                                  : connection.contains("keep-alive");
        QByteArray target = parts[1];
        if (target.startsWith("http://") || target.startsWith("https://")) {
            const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        LogEntry entry;
        entry.method = QString::fromLatin1(req.method);
        entry.path = normalisePath(QString::fromLatin1(target), &entry.query, &entry.hasQuery);
        req.path = entry.path;
        {
            // Requests are logged when parsed, before any delay or answer, so requests whose
            // answer is delayed or never sent still appear in the log.
            QMutexLocker lock(&m_state->mutex);
            m_state->log.append(entry);
        }
        m_request = req;
        return true;
    }

    // Chooses the route for m_request; returns the delay before answering.
    int startRequest() {
        // Setting m_busy keeps processPending from taking the next request until answer() runs.
        m_busy = true;
        QMutexLocker lock(&m_state->mutex);
        // The wait is the server-wide default plus the route's own delay.
        const int delay = m_state->defaultDelayMs;
        m_route = findRoute(m_request.path);
        return delay + m_route.response.delayMs;
    }

    // A returned copy, so route changes made while an answer is pending do not touch it. A
    // directory prefix matches only at a '/' boundary: "/media" covers "/media/x" but not
    // "/mediax", and an empty prefix covers every path.
    Route findRoute(const QString& path) const {
        const auto exact = m_state->routes.constFind(path);
        if (exact != m_state->routes.constEnd())
            return *exact;
        const QPair<QString, QString>* best = nullptr;
        for (const auto& dir : m_state->directories) {
            const bool under =
                dir.first.isEmpty() ||
                (path.startsWith(dir.first) && (path.size() == dir.first.size() ||
                                                path.at(dir.first.size()) == QLatin1Char('/')));
            if (under && (!best || dir.first.size() > best->first.size()))
                best = &dir;
        }
        if (best) {
            const QStringList parts =
                path.mid(best->first.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            // Segments "..", "." or containing '\' are refused so the path cannot leave the
            // folder; the prefix itself, with no parts, gets a 404.
            const bool escapes = std::any_of(parts.begin(), parts.end(), [](const QString& s) {
                return s == QLatin1String("..") || s == QLatin1String(".") ||
                       s.contains(QLatin1Char('\\'));
            });
            if (!escapes && !parts.isEmpty()) {
                Route r;
                r.filePath = QDir(best->second).filePath(parts.join(QLatin1Char('/')));
                // An empty content type makes answer() guess one from the file's extension.
                r.response.contentType.clear();
                return r;
            }
        }
        Route missing;
        missing.response = errorResponse(404);
        return missing;
    }

    void answer() {
        m_busy = false;
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (m_route.handler) {
            // The handler sees the method, path and lower-case headers and may write to the socket
            // itself; returning no response means it keeps the connection.
            const std::optional<Response> made = m_route.handler->handle(
                {m_request.method, m_request.path, m_request.headers}, m_socket);
            if (!made) {
                m_stalled = true; // the handler owns this connection now
                m_in.clear();
                return;
            }
            m_route.response = *made;
        }
        const bool head = m_request.method == "HEAD";
        // Only GET and HEAD are served; anything else gets 405, checked after a handler has
        // already run.
        if (!head && m_request.method != "GET") {
            Response r = errorResponse(405);
            r.headers.emplaceBack("Allow", "GET, HEAD");
            send(r, r.body, r.body.size(), {}, false);
            return;
        }
        Response r = m_route.response;
        std::optional<QFile> file;
        qint64 size = r.body.size();
        if (!m_route.filePath.isEmpty()) {
            file.emplace(m_route.filePath);
            // A file route whose file is missing or unreadable when asked gives 404.
            if (!QFileInfo(m_route.filePath).isFile() || !file->open(QIODevice::ReadOnly)) {
                r = errorResponse(404);
                file.reset();
                size = r.body.size();
            } else {
                size = file->size();
                if (r.contentType.isEmpty())
                    r.contentType =
                        QMimeDatabase()
                            .mimeTypeForFile(m_route.filePath, QMimeDatabase::MatchExtension)
                            .name()
                            .toLatin1();
            }
        }

        qint64 first = 0;
        qint64 last = size - 1;
        QByteArray contentRange;
        // Ranges apply only to 200 answers, from either a file or a fixed body.
        if (r.status == 200 && m_request.headers.contains("range")) {
            switch (parseRange(m_request.headers.value("range"), size, first, last)) {
            case RangeResult::Satisfiable:
                r.status = 206;
                contentRange = "bytes " + QByteArray::number(first) + '-' +
                               QByteArray::number(last) + '/' + QByteArray::number(size);
                break;
            case RangeResult::Unsatisfiable: {
                Response bad = errorResponse(416);
                send(bad, bad.body, bad.body.size(), "bytes */" + QByteArray::number(size), head);
                return;
            }
            case RangeResult::None:
                break;
            }
        }
        // An empty body gives last = -1, so the length comes out as 0.
        const qint64 length = std::max<qint64>(0, last - first + 1);
        QByteArray body;
        if (!head) {
            if (file) {
                file->seek(first);
                body = file->read(length);
            } else {
                body = r.body.mid(first, length);
            }
        }
        send(r, body, length, contentRange, head);
    }

    // `body` holds the bytes to send (empty for HEAD); `length` is the full answer's size.
    void send(const Response& r, const QByteArray& body, qint64 length,
              const QByteArray& contentRange, bool head) {
        const bool hasBody = statusHasBody(r.status);
        // Faults apply only when a body is actually sent, never to HEAD or bodyless statuses.
        const Fault fault = head || !hasBody ? Fault::None : r.fault;
        // Qt's client can send a request a second time when a redirect arrives on a
        // connection it keeps; closing after a redirect keeps the request log exact.
        const bool redirect = r.status >= 300 && r.status < 400 && r.status != 304;
        // Any fault closes the connection after the answer instead of keeping it.
        const bool keepAlive = m_request.keepAlive && fault == Fault::None && !redirect;
        const bool shaped = hasBody && !head && isShaped(r, fault);
        const bool chunked = shaped && (r.chunked || fault == Fault::CutChunked);
        // A cut chunked body comes unannounced: the connection said it would stay.
        const bool sayKeepAlive =
            keepAlive || (fault == Fault::CutChunked && m_request.keepAlive && !redirect);

        QList<QPair<QByteArray, QByteArray>> headers;
        if (!r.contentType.isEmpty() && hasBody)
            headers.emplaceBack("Content-Type", r.contentType);
        // Close-early answers carry no Content-Length, so only the close marks the end of the
        // body.
        if (hasBody && fault != Fault::CloseEarly && !chunked)
            headers.emplaceBack("Content-Length", QByteArray::number(length));
        if (chunked)
            headers.emplaceBack("Transfer-Encoding", "chunked");
        if (!contentRange.isEmpty())
            headers.emplaceBack("Content-Range", contentRange);
        headers.emplaceBack("Accept-Ranges", "bytes");
        headers.emplaceBack("Connection", sayKeepAlive ? "keep-alive" : "close");
        // An extra header replaces a standard one of the same name.
        for (const auto& extra : r.headers)
            headers.removeIf([&](const QPair<QByteArray, QByteArray>& h) {
                return h.first.compare(extra.first, Qt::CaseInsensitive) == 0;
            });
        headers.append(r.headers);

        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
        for (const auto& h : headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "\r\n";
        // For shaped bodies the headers go out now and the body follows piece by piece on the
        // timer.
        if (shaped) {
            m_socket->write(out);
            startShapedBody(r, body, fault, keepAlive, chunked);
            return;
        }
        if (hasBody && !head) {
            if (fault == Fault::None) {
                out += body;
            } else {
                // A negative faultAfterBytes means half the body: 500 bytes of 1000 before the
                // fault.
                const qint64 part = r.faultAfterBytes < 0
                                        ? body.size() / 2
                                        : std::min<qint64>(r.faultAfterBytes, body.size());
                out += body.left(part);
            }
        }
        m_socket->write(out);

        // A stalled connection stays open but sends nothing more, and its further input is
        // discarded.
        if (fault == Fault::StallMidBody) {
            m_stalled = true;
            m_in.clear();
        } else if (!keepAlive) {
            m_closing = true;
            m_socket->disconnectFromHost(); // sends what is buffered first
        }
    }

    // Clearing keepAlive makes send close the connection after the error, and the buffered input
    // is thrown away.
    void fail(int status) {
        m_request = Request();
        m_request.keepAlive = false;
        const Response r = errorResponse(status);
        send(r, r.body, r.body.size(), {}, false);
        m_in.clear();
    }

    // ---- Slow and chunked bodies ----
    static bool isShaped(const Response& r, Fault fault) {
        // A body is shaped when it is sent in timed pieces, chunked, or cut in the middle of
        // chunked encoding.
        return r.pieceBytes > 0 || r.chunked || fault == Fault::CutChunked;
    }

    // Holds what is left to send and how; only one shaped body is in progress per connection.
    struct ShapedBody {
        QByteArray rest; // still to send
        qsizetype pieceBytes = 1;
        int intervalMs = 0;
        bool chunked = false;
        Fault fault = Fault::None;
        bool keepAlive = false;
    };

    // Sends the body (or, with a fault, the part before it) piece by piece; the
    // connection takes no further request until it is done.
    void startShapedBody(const Response& r, const QByteArray& body, Fault fault, bool keepAlive,
                         bool chunked) {
        // m_busy stays set until the last piece, so pipelined requests wait.
        m_busy = true;
        qsizetype part = body.size();
        if (fault != Fault::None)
            part = r.faultAfterBytes < 0 ? body.size() / 2
                                         : qsizetype(std::min<qint64>(r.faultAfterBytes, part));
        // With no piece size the whole part goes as one piece, and a negative interval becomes 0:
        // 10000 bytes in pieces of 1000 every 100 ms take ten writes over about 900 ms.
        m_shaped = ShapedBody{body.left(part),
                              r.pieceBytes > 0 ? r.pieceBytes : std::max<qsizetype>(1, part),
                              std::max(0, r.pieceIntervalMs),
                              chunked,
                              fault,
                              keepAlive};
        // The piece timer is made on first use and reused for later answers on this connection.
        if (!m_pieceTimer) {
            m_pieceTimer = new QTimer(this);
            m_pieceTimer->setSingleShot(true);
            connect(m_pieceTimer, &QTimer::timeout, this, &Connection::sendNextPiece);
        }
        sendNextPiece();
    }

    void sendNextPiece() {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (!m_shaped.rest.isEmpty()) {
            const QByteArray piece = m_shaped.rest.left(m_shaped.pieceBytes);
            m_shaped.rest.remove(0, piece.size());
            // Chunk sizes are hexadecimal, so a 4096-byte piece is framed as "1000\r\n", the
            // piece, then "\r\n".
            m_socket->write(m_shaped.chunked
                                ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"
                                : piece);
            if (!m_shaped.rest.isEmpty()) {
                m_pieceTimer->start(m_shaped.intervalMs);
                return;
            }
        }
        switch (m_shaped.fault) {
        case Fault::None:
            // The final zero-length chunk is sent only on a clean finish; a cut chunked body ends
            // without it.
            if (m_shaped.chunked)
                m_socket->write("0\r\n\r\n");
            m_busy = false;
            if (m_shaped.keepAlive) {
                // On a kept connection, requests that arrived during the body are handled now.
                processPending();
            } else {
                m_closing = true;
                m_socket->disconnectFromHost();
            }
            return;
        case Fault::StallMidBody:
            m_stalled = true;
            m_in.clear();
            return;
        // Other faults, such as closing early or cutting a chunked body, end by closing the
        // connection.
        default:
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
    }

    ShapedBody m_shaped;
    QTimer* m_pieceTimer = nullptr;
    // ---- end of slow and chunked bodies ----

    QTcpSocket* m_socket;
    std::shared_ptr<State> m_state;
    QTimer m_delay;
    QByteArray m_in;
    Request m_request;
    Route m_route;
    bool m_busy = false;
    bool m_stalled = false;
    bool m_closing = false;
};

} // namespace

// Lives on the server thread and owns the listening socket, made on the first listen call.
class Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    quint16 listen() {
        if (!m_server) {
            m_server = new QTcpServer(this);
            // Large queues let many clients connect at once without being refused.
            m_server->setMaxPendingConnections(1024);
            m_server->setListenBacklogSize(256);
            connect(m_server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                    {
                        QMutexLocker lock(&m_state->mutex);
                        ++m_state->connections;
                    }
                    // Connections are children of the Worker, so deleting it deletes every open
                    // connection.
                    new Connection(socket, m_state, this);
                }
            });
        }
        // A second call keeps the port already in use; 0 means listening failed.
        if (!m_server->isListening() && !m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        return m_server->serverPort();
    }

private:
    std::shared_ptr<State> m_state;
    QTcpServer* m_server = nullptr;
};

} // namespace testhttp

using testhttp::State;

// The Worker is moved to the server thread before the thread starts, so all socket work happens
// there.
TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>()) {
    m_thread.setObjectName(QStringLiteral("TestHttpServer"));
    m_worker = new testhttp::Worker(m_state);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

// The Worker is deleted on its own thread, waiting until done, so its sockets and timers die on
// the thread that owns them; only then is the thread stopped.
TestHttpServer::~TestHttpServer() {
    testhttp::Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool TestHttpServer::listen() {
    quint16 port = 0;
    // The blocking call runs listen on the server thread and hands the port back to this one.
    QMetaObject::invokeMethod(
        m_worker, [this] { return m_worker->listen(); }, Qt::BlockingQueuedConnection, &port);
    m_port = port;
    return port != 0;
}

quint16 TestHttpServer::port() const {
    return m_port;
}

QString TestHttpServer::url(const QString& path) const {
    const QString p = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(p);
}

void TestHttpServer::setResponse(const QString& path, const Response& r) {
    QMutexLocker lock(&m_state->mutex);
    // A route for the same normalised path replaces the earlier one.
    m_state->routes.insert(testhttp::normalisePath(path), testhttp::Route{r, {}, {}});
}

void TestHttpServer::serveFile(const QString& path, const QString& filePath,
                               const QByteArray& contentType) {
    testhttp::Route route;
    route.filePath = filePath;
    route.response.contentType = contentType;
    QMutexLocker lock(&m_state->mutex);
    m_state->routes.insert(testhttp::normalisePath(path), route);
}

// Trailing slashes are dropped so "/media/" and "/media" are one prefix, and "/" becomes the empty
// prefix that covers every path; a prefix given again replaces its folder.
void TestHttpServer::serveDirectory(const QString& urlPrefix, const QString& dirPath) {
    QString prefix = testhttp::normalisePath(urlPrefix);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    QMutexLocker lock(&m_state->mutex);
    m_state->directories.removeIf([&](const auto& d) { return d.first == prefix; });
    m_state->directories.emplaceBack(prefix, dirPath);
}

void TestHttpServer::setHandler(const QString& path, std::shared_ptr<testhttp::Handler> handler) {
    testhttp::Route route;
    route.handler = std::move(handler);
    QMutexLocker lock(&m_state->mutex);
    m_state->routes.insert(testhttp::normalisePath(path), route);
}

// The body's link is percent-encoded except for URL punctuation, and Location carries the target
// as QUrl encodes it.
void TestHttpServer::setRedirect(const QString& from, const QString& to, int status) {
    Response r;
    r.status = status;
    r.contentType = "text/html";
    const QByteArray target = to.toUtf8();
    r.body = testhttp::htmlPage(status, "<a href=\"" + target.toPercentEncoding("/:?&=#%") +
                                            "\">moved</a>");
    r.headers.emplaceBack("Location", QUrl(to).toEncoded());
    setResponse(from, r);
}

void TestHttpServer::setDefaultDelay(int ms) {
    QMutexLocker lock(&m_state->mutex);
    // Negative delays count as no delay.
    m_state->defaultDelayMs = std::max(0, ms);
}

// Removes both an exact route and a directory with the same prefix.
void TestHttpServer::remove(const QString& path) {
    const QString p = testhttp::normalisePath(path);
    QString prefix = p;
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    QMutexLocker lock(&m_state->mutex);
    m_state->routes.remove(p);
    m_state->directories.removeIf([&](const auto& d) { return d.first == prefix; });
}

QStringList TestHttpServer::requestLog() const {
    QMutexLocker lock(&m_state->mutex);
    QStringList out;
    out.reserve(m_state->log.size());
    for (const auto& e : m_state->log)
        out.append(e.text());
    return out;
}

// A path with a query counts only requests with that same query; without one, every query counts:
// "/a" matches "/a" and "/a?x=1", while "/a?x=1" matches only itself.
int TestHttpServer::requestCount(const QString& path) const {
    QString query;
    bool hasQuery = false;
    const QString p = testhttp::normalisePath(path, &query, &hasQuery);
    QMutexLocker lock(&m_state->mutex);
    return int(std::count_if(m_state->log.begin(), m_state->log.end(), [&](const auto& e) {
        return e.path == p && (!hasQuery || (e.hasQuery && e.query == query));
    }));
}

int TestHttpServer::connectionCount() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->connections;
}

// Resets the connection count together with the log, so both measure from the same moment.
void TestHttpServer::clearLog() {
    QMutexLocker lock(&m_state->mutex);
    m_state->log.clear();
    m_state->connections = 0;
}
