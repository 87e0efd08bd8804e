#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

namespace testhttp {
struct State;
class Worker;
class Handler;
} // namespace testhttp

// HTTP/1.1 server for tests and benchmarks, on 127.0.0.1 and an ephemeral port.
// Its sockets live on a thread of their own, so it keeps answering while the calling
// thread blocks (local event loops, waitFor... calls, decoding on the main thread).
// Every public member may be called from any thread but the server's own.
//
// Paths are compared after percent-decoding, without the query string. Exact routes
// (setResponse, serveFile, setRedirect) win over directory prefixes; the longest
// prefix wins among those. Unknown paths answer 404.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        None,
        StallMidBody, // part of the body, then silence with the connection open
        CloseEarly,   // no Content-Length, "Connection: close", part of the body, close
        Truncated,    // full Content-Length announced, part of the body, close
        CutChunked    // chunked body, whole chunks up to faultAfterBytes, then close
                      // without the last chunk (the connection had said keep-alive)
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        QList<QPair<QByteArray, QByteArray>> headers; // extra headers (e.g. Location)
        int delayMs = 0;                              // wait before answering
        Fault fault = Fault::None;
        qint64 faultAfterBytes = -1; // body bytes sent before the fault (-1: half)

        // Slow and chunked bodies. With pieceBytes > 0 the body goes out that many bytes
        // at a time, the first piece at once and each further one pieceIntervalMs later
        // (steady progress, or a drip with 1 byte and a long pause).
        int pieceBytes = 0;
        int pieceIntervalMs = 0;
        bool chunked = false; // Transfer-Encoding: chunked, one chunk per piece
    };

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override; // closes every connection and stops the thread

    bool listen(); // 127.0.0.1, port 0
    quint16 port() const;
    // "http://127.0.0.1:<port>" + path; a missing leading "/" is added.
    QString url(const QString& path) const;

    void setResponse(const QString& path, const Response& r);
    // The file is read at each request; a missing file answers 404. An empty content
    // type is guessed from the file name.
    void serveFile(const QString& path, const QString& filePath,
                   const QByteArray& contentType = {});
    // "<urlPrefix>/a/b.jpg" serves "<dirPath>/a/b.jpg"; ".." never leaves the folder.
    void serveDirectory(const QString& urlPrefix, const QString& dirPath);
    void setRedirect(const QString& from, const QString& to, int status = 302);
    void setDefaultDelay(int ms); // added before every answer
    void remove(const QString& path);

    // ---- Media as streaming servers send it (TestHttpStreams.cpp) ----
    // An answer made at request time, or sent over time (see testhttp::Handler).
    void setHandler(const QString& path, std::shared_ptr<testhttp::Handler> handler);

    struct Pacing {
        qint64 bytesPerSecond = 0;   // after the first burst
        qint64 burstBytes = 0;       // sent at once, as servers fill a player's buffer
        qint64 stallAfterBytes = -1; // body offset where the server goes quiet, once
        int stallMs = 0;             // for this long, then on at the same pace
    };
    // The body at playing speed, with a Content-Length; Range requests are honoured.
    void servePaced(const QString& path, const QByteArray& body, const QByteArray& contentType,
                    const Pacing& pacing);

    struct HlsSegment {
        QByteArray data; // MPEG-TS
        double seconds = 0;
    };
    // HLS: "<prefix>/index.m3u8" with segments "<prefix>/segN.ts", and a master playlist
    // "<prefix>/master.m3u8" naming it as its one variant, as broadcasters publish them.
    // On demand: every segment and the end mark.
    void serveHlsOnDemand(const QString& prefix, const QList<HlsSegment>& segments);
    // Live: a window of `window` segments that moves on by one segment each time a
    // segment's length of real time has passed since the playlist was first asked for;
    // once the last segment is in, the list ends.
    void serveHlsLive(const QString& prefix, const QList<HlsSegment>& segments, int window = 3);

    // Icecast-style radio: `audio` looped for ever at `bytesPerSecond` (after a burst of
    // one second), no length. A client that asks for metadata ("Icy-MetaData: 1") gets
    // "icy-metaint" and, every that many bytes, a metadata block with StreamTitle.
    void serveIcecast(const QString& path, const QByteArray& audio, const QByteArray& contentType,
                      qint64 bytesPerSecond, const QString& title, int metaInterval = 4096);

    QStringList requestLog() const; // "GET /path?query" in arrival order (path decoded)
    // Requests for this path, any method; with a "?" in `path` the query must match too.
    int requestCount(const QString& path) const;
    int connectionCount() const; // TCP connections accepted since the last clearLog()
    void clearLog();

private:
    std::shared_ptr<testhttp::State> m_state;
    QThread m_thread;
    testhttp::Worker* m_worker = nullptr;
    std::atomic<quint16> m_port{0};
};
