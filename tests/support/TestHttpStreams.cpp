/*
 * Serves media the way streaming servers send it: paced files with Range support, HLS playlists
 * and segments, and looping Icecast-style radio. Handlers that answer over time write their own
 * head and give the socket to a PacedSender, whose timer pulls body bytes from a closure holding
 * its cursor in shared state. Fixed HLS content is registered as ordinary responses. The live
 * index is rebuilt at each request from a clock started at its first request.
 */
#include "support/TestHttpStreams.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace testhttp {
namespace {

using Response = TestHttpServer::Response;
using Pacing = TestHttpServer::Pacing;

// Tick period of PacedSender. The allowance comes from elapsed time, so the tick length changes
// only how bursty the writes are, not the rate.
constexpr int kTickMs = 20;
// Past this much unsent data the client is not reading; hold back, as TCP would.
constexpr qint64 kMaxQueuedBytes = 256 * 1024;

// Writes the bytes of `next` to the socket at the pace given, then closes the
// connection. Lives as the socket's child, so it goes with the connection.
class PacedSender : public QObject {
public:
    // `next(n)` gives up to n more body bytes; empty at the end of the body. With
    // `stallAt` >= 0 the sender goes quiet for the pacing's stall time once that many
    // bytes are out, if `claimStall()` allows it then.
    PacedSender(
        QTcpSocket* socket, const QByteArray& head, std::function<QByteArray(qint64)> next,
        const Pacing& pacing, qint64 stallAt = -1,
        std::function<bool()> claimStall = [] { return false; })
        : QObject(socket), m_socket(socket), m_next(std::move(next)), m_pacing(pacing),
          m_stallAt(stallAt), m_claimStall(std::move(claimStall)) {
        // The head goes out before pacing starts, so it is neither counted in m_sent nor held back
        // by the pace.
        m_socket->write(head);
        m_clock.start();
        m_timer.setInterval(kTickMs);
        connect(&m_timer, &QTimer::timeout, this, &PacedSender::tick);
        m_timer.start();
        // Ticking at once sends the burst now rather than one tick later.
        tick();
    }

private:
    void tick() {
        // Once the socket has closed, the timer stops. The sender goes away with the socket, its
        // parent.
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_timer.stop();
            return;
        }
        // During a stall a tick does nothing. At its end the stall's length is added to
        // m_pausedMs, so the pace resumes as if time had stopped, rather than sending everything
        // it missed at once.
        if (m_stallUntil > 0) {
            if (m_clock.elapsed() < m_stallUntil)
                return;
            m_pausedMs += m_clock.elapsed() - m_stallStart;
            m_stallUntil = 0;
        }
        const qint64 elapsed = m_clock.elapsed() - m_pausedMs;
        // Example: burst 1000, 500 bytes/s, 2000 ms unpaused gives an allowance of 2000; with 1500
        // sent, want is 500.
        const qint64 allowed = m_pacing.burstBytes + m_pacing.bytesPerSecond * elapsed / 1000;
        qint64 want = allowed - m_sent;
        // The allowance keeps growing while the client is slow, so once it reads again the backlog
        // leaves in one larger piece.
        if (want <= 0 || m_socket->bytesToWrite() > kMaxQueuedBytes)
            return;
        // Clips at the stall offset so that m_sent lands exactly on m_stallAt, which the equality
        // check below needs.
        if (m_stallAt > m_sent)
            want = std::min(want, m_stallAt - m_sent);
        const QByteArray bytes = m_next(want);
        if (bytes.isEmpty()) {
            m_timer.stop();
            m_socket->disconnectFromHost(); // sends what is buffered first
            return;
        }
        m_socket->write(bytes);
        m_sent += bytes.size();
        // The stall happens only if claimStall agrees at that moment. The default never does.
        if (m_sent == m_stallAt && m_pacing.stallMs > 0 && m_claimStall()) {
            m_stallStart = m_clock.elapsed();
            m_stallUntil = m_stallStart + m_pacing.stallMs;
        }
    }

    QTcpSocket* m_socket;
    std::function<QByteArray(qint64)> m_next;
    Pacing m_pacing;
    // Offset within the bytes this sender writes, or negative for none.
    qint64 m_stallAt;
    std::function<bool()> m_claimStall;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_sent = 0;
    // Total stall time, subtracted from the clock when computing the allowance.
    qint64 m_pausedMs = 0;
    qint64 m_stallStart = 0;
    // Zero while not stalled; otherwise the clock time at which the stall ends.
    qint64 m_stallUntil = 0;
};

QByteArray headBlock(const QByteArray& statusLine, const QList<QPair<QByteArray, QByteArray>>& h) {
    QByteArray out = statusLine + "\r\n";
    for (const auto& [name, value] : h)
        out += name + ": " + value + "\r\n";
    return out + "\r\n";
}

// "bytes=a-" or "bytes=a-b" within `size`; anything else is the whole body.
bool parseRange(const QByteArray& header, qint64 size, qint64& first, qint64& last) {
    // A list of ranges, with commas, falls back to the whole body.
    const QByteArray h = header.trimmed();
    if (!h.startsWith("bytes=") || h.contains(','))
        return false;
    const QList<QByteArray> parts = h.mid(6).split('-');
    bool okA = false, okB = true;
    if (parts.size() != 2)
        return false;
    // A suffix range such as "bytes=-500" leaves the first part empty, so okA is false and the
    // whole body is served.
    first = parts[0].trimmed().toLongLong(&okA);
    // An open end means through the last byte. Example: size 1000 and "bytes=200-5000" give first
    // 200 and last 999.
    last = parts[1].trimmed().isEmpty() ? size - 1 : parts[1].trimmed().toLongLong(&okB);
    // A start beyond the body gives the whole body with 200, not a 416.
    if (!okA || !okB || first < 0 || first >= size || last < first)
        return false;
    last = std::min(last, size - 1);
    return true;
}

class PacedFile : public Handler {
public:
    PacedFile(QByteArray body, QByteArray type, const Pacing& pacing)
        : m_body(std::move(body)), m_type(std::move(type)), m_pacing(pacing) {}

    // Answers on the socket itself and returns no Response.
    std::optional<Response> handle(const RequestInfo& request, QTcpSocket* socket) override {
        qint64 first = 0;
        // Without a valid range the whole body is sent. For an empty body last is -1, so
        // Content-Length is 0.
        qint64 last = m_body.size() - 1;
        const bool ranged = request.headers.contains("range") &&
                            parseRange(request.headers.value("range"), m_body.size(), first, last);
        QList<QPair<QByteArray, QByteArray>> headers{
            {"Content-Type", m_type},
            {"Content-Length", QByteArray::number(last - first + 1)},
            {"Accept-Ranges", "bytes"},
            {"Connection", "close"}};
        if (ranged)
            headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' +
                                                 QByteArray::number(last) + '/' +
                                                 QByteArray::number(m_body.size())});
        const QByteArray head =
            headBlock(ranged ? "HTTP/1.1 206 Partial Content" : "HTTP/1.1 200 OK", headers);
        // HEAD gets the same headers, including the range's length, and no body.
        if (request.method == "HEAD") {
            socket->write(head);
            socket->disconnectFromHost();
            return std::nullopt;
        }
        // The cursor is shared so that each call of the copied closure advances the same offset.
        auto offset = std::make_shared<qint64>(first);
        const qint64 end = last + 1;
        const QByteArray body = m_body;
        const qint64 start = first;
        // One stall per route, where the body reaches the given offset.
        const qint64 stallAt =
            m_pacing.stallAfterBytes > start ? m_pacing.stallAfterBytes - start : -1;
        // One flag for all connections of this route. Since exchange returns the old value, only
        // the first connection to reach the offset stalls.
        auto stalled = m_stalled;
        new PacedSender(
            socket, head,
            [body, offset, end](qint64 n) {
                // Stops at the range's end; once offset reaches end the part is empty and the
                // sender closes.
                const QByteArray part = body.mid(*offset, std::min(n, end - *offset));
                *offset += part.size();
                return part;
            },
            m_pacing, stallAt, [stalled] { return !stalled->exchange(true); });
        return std::nullopt;
    }

private:
    QByteArray m_body;
    QByteArray m_type;
    Pacing m_pacing;
    std::shared_ptr<std::atomic<bool>> m_stalled = std::make_shared<std::atomic<bool>>(false);
};

// Lists segments [first, end). MEDIA-SEQUENCE is first, so that names segN.ts keep their numbers
// as the window moves.
QByteArray mediaPlaylist(const QList<TestHttpServer::HlsSegment>& segments, int first, int end,
                         bool ended) {
    double longest = 1;
    for (const auto& s : segments)
        longest = std::max(longest, s.seconds);
    // Target duration is the longest segment of the whole list, rounded up, at least 1. For
    // example, 4.2 s gives 5.
    QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" +
                     QByteArray::number(int(std::ceil(longest))) +
                     "\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + "\n";
    // VOD is marked only when the list both ends and starts at segment 0.
    if (ended && first == 0)
        out += "#EXT-X-PLAYLIST-TYPE:VOD\n";
    for (int i = first; i < end; ++i)
        out += "#EXTINF:" + QByteArray::number(segments[i].seconds, 'f', 3) + ",\nseg" +
               QByteArray::number(i) + ".ts\n";
    if (ended)
        out += "#EXT-X-ENDLIST\n";
    return out;
}

Response playlistResponse(const QByteArray& body) {
    Response r;
    r.body = body;
    r.contentType = "application/vnd.apple.mpegurl";
    // Live clients reload the playlist, so caches must not keep it.
    r.headers.emplaceBack("Cache-Control", "no-cache");
    return r;
}

class LivePlaylist : public Handler {
public:
    LivePlaylist(QList<TestHttpServer::HlsSegment> segments, int window)
        : m_segments(std::move(segments)), m_window(std::clamp(window, 1, int(m_segments.size()))) {
    }

    std::optional<Response> handle(const RequestInfo&, QTcpSocket*) override {
        // Time counts from the first playlist request.
        if (!m_clock.isValid())
            m_clock.start();
        // The first window is there from the start; each later segment comes in once a
        // segment's length of time has passed after the one before.
        const double now = m_clock.elapsed() / 1000.0;
        // Example: window 3, segments of 4 s, 9 s elapsed: due reaches 4 and then 8, both at most
        // 9, so 5 are available; 12 stops the loop. The list shows segments 2 to 4.
        int available = m_window;
        double due = 0;
        while (available < m_segments.size()) {
            due += m_segments[available].seconds;
            if (due > now)
                break;
            ++available;
        }
        const bool ended = available == m_segments.size();
        return playlistResponse(mediaPlaylist(m_segments, available - m_window, available, ended));
    }

private:
    QList<TestHttpServer::HlsSegment> m_segments;
    int m_window;
    QElapsedTimer m_clock; // server thread only
};

class IcecastStream : public Handler {
public:
    IcecastStream(QByteArray audio, QByteArray type, qint64 rate, QString title, int metaInterval)
        : m_audio(std::move(audio)), m_type(std::move(type)), m_rate(rate),
          m_title(std::move(title)), m_interval(std::max(16, metaInterval)) {}

    std::optional<Response> handle(const RequestInfo& request, QTcpSocket* socket) override {
        // Header names are looked up in lower case, as with "range" above.
        const bool meta = request.headers.value("icy-metadata").trimmed() == "1";
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", m_type},
                                                     {"icy-name", "Skyvane Test Radio"},
                                                     {"icy-br", QByteArray::number(m_rate / 125)},
                                                     {"Cache-Control", "no-cache"}};
        if (meta)
            headers.append({"icy-metaint", QByteArray::number(m_interval)});
        // There is no Content-Length, so the stream ends only when the connection closes.
        const QByteArray head = headBlock("HTTP/1.0 200 OK", headers);
        // An empty audio buffer could not loop, since the cursor below takes its position modulo
        // its size.
        if (request.method == "HEAD" || m_audio.isEmpty()) {
            socket->write(head);
            socket->disconnectFromHost();
            return std::nullopt;
        }
        // The audio loops for ever; with metadata, a block follows every interval.
        struct Cursor {
            qint64 audioPos = 0;
            // Counts audio bytes since the last block. Clipping keeps it from passing the
            // interval.
            qint64 sinceBlock = 0;
            // Only the first block carries the title. Later ones are a single zero length byte.
            bool titleSent = false;
        };
        auto cursor = std::make_shared<Cursor>();
        const QByteArray audio = m_audio;
        const QByteArray block = titleBlock(m_title);
        const int interval = m_interval;
        Pacing pacing;
        pacing.bytesPerSecond = m_rate;
        pacing.burstBytes = m_rate; // one second, as Icecast sends on connect
        new PacedSender(
            socket, head,
            [=](qint64 n) {
                QByteArray out;
                while (n > 0) {
                    // n counts audio only, so a piece may exceed n by its blocks. PacedSender
                    // counts those bytes too.
                    if (meta && cursor->sinceBlock == interval) {
                        out += cursor->titleSent ? QByteArray(1, '\0') : block;
                        cursor->titleSent = true;
                        cursor->sinceBlock = 0;
                    }
                    // Stops at the end of the buffer so the next pass wraps to its start. Example:
                    // size 1000 and position 2900 allow at most 100.
                    qint64 take = std::min(n, audio.size() - cursor->audioPos % audio.size());
                    if (meta)
                        take = std::min(take, interval - cursor->sinceBlock);
                    out += audio.mid(cursor->audioPos % audio.size(), take);
                    cursor->audioPos += take;
                    cursor->sinceBlock += take;
                    n -= take;
                }
                return out;
            },
            pacing);
        return std::nullopt;
    }

private:
    // Length byte (in units of 16), then "StreamTitle='...';" padded with zeros.
    static QByteArray titleBlock(const QString& title) {
        QByteArray text = "StreamTitle='" + title.toUtf8() + "';";
        // Pads to a multiple of 16. Example: "StreamTitle='Hi';" is 17 bytes, padded to 32, with a
        // length byte of 2.
        text.append(QByteArray((16 - text.size() % 16) % 16, '\0'));
        return char(text.size() / 16) + text;
    }

    QByteArray m_audio;
    QByteArray m_type;
    qint64 m_rate;
    QString m_title;
    int m_interval;
};

} // namespace
} // namespace testhttp

void TestHttpServer::servePaced(const QString& path, const QByteArray& body,
                                const QByteArray& contentType, const Pacing& pacing) {
    // Each request gets its own PacedSender. Only the stall is shared across the route.
    setHandler(path, std::make_shared<testhttp::PacedFile>(body, contentType, pacing));
}

namespace {

// Serves every segment as a fixed response, plus a master playlist whose single variant is the
// relative "index.m3u8", resolved next to the master.
void serveSegments(TestHttpServer& server, const QString& prefix,
                   const QList<TestHttpServer::HlsSegment>& segments) {
    qint64 bytes = 0;
    double seconds = 0;
    for (int i = 0; i < segments.size(); ++i) {
        TestHttpServer::Response r;
        r.body = segments[i].data;
        r.contentType = "video/mp2t";
        server.setResponse(prefix + QStringLiteral("/seg%1.ts").arg(i), r);
        bytes += segments[i].data.size();
        seconds += segments[i].seconds;
    }
    // Average bit rate. Example: 1,500,000 bytes over 6 s gives 2,000,000.
    const qint64 bandwidth = seconds > 0 ? qint64(bytes * 8 / seconds) : 0;
    server.setResponse(prefix + QStringLiteral("/master.m3u8"),
                       testhttp::playlistResponse(
                           "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=" + QByteArray::number(bandwidth) +
                           "\nindex.m3u8\n"));
}

} // namespace

void TestHttpServer::serveHlsOnDemand(const QString& prefix, const QList<HlsSegment>& segments) {
    serveSegments(*this, prefix, segments);
    // The whole list, ended, fixed at registration.
    setResponse(prefix + QStringLiteral("/index.m3u8"),
                testhttp::playlistResponse(
                    testhttp::mediaPlaylist(segments, 0, int(segments.size()), true)));
}

void TestHttpServer::serveHlsLive(const QString& prefix, const QList<HlsSegment>& segments,
                                  int window) {
    serveSegments(*this, prefix, segments);
    // The segment files are all present from the start. Only the index's window moves.
    setHandler(prefix + QStringLiteral("/index.m3u8"),
               std::make_shared<testhttp::LivePlaylist>(segments, window));
}

void TestHttpServer::serveIcecast(const QString& path, const QByteArray& audio,
                                  const QByteArray& contentType, qint64 bytesPerSecond,
                                  const QString& title, int metaInterval) {
    // The title and interval are taken now; each connection starts the audio from its beginning.
    setHandler(path, std::make_shared<testhttp::IcecastStream>(audio, contentType, bytesPerSecond,
                                                               title, metaInterval));
}
