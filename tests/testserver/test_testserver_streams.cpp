/*
 * Checks the test server's paced, HLS and Icecast routes over raw TCP, so status lines, headers
 * and body bytes can be compared exactly as the server wrote them. Each slot registers a route on
 * the shared m_server, which initTestCase starts listening once, and opens a fresh RawClient for
 * each request. RawClient gathers everything it receives in m_in and splits it at the first blank
 * line, so head() and body() only mean something once readBody has seen the end of the headers.
 * Timing checks are lower bounds only, so a slow machine cannot fail them by being late.
 */
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

using Pacing = TestHttpServer::Pacing;

namespace {

// Upper bound in milliseconds for each socket wait and each retried condition, so a server that
// never answers fails the test instead of hanging it.
constexpr int kGuardMs = 20000;

// A raw HTTP exchange, so headers and body arrive exactly as sent.
class RawClient {
public:
    explicit RawClient(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }

    bool get(const QByteArray& path, const QByteArray& extraHeaders = {}) {
        if (!m_socket.waitForConnected(kGuardMs))
            return false;
        // Each header in extraHeaders must bring its own trailing CRLF; the final CRLF here closes
        // the header block.
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
        return m_socket.waitForBytesWritten(kGuardMs);
    }
    // Reads until `n` bytes past the headers have come (or the connection ends).
    bool readBody(qint64 n) {
        QElapsedTimer guard;
        guard.start();
        // Keeps reading while the header terminator is missing or fewer than n body bytes are in,
        // so readBody(0) means waiting for complete headers.
        while ((m_in.indexOf("\r\n\r\n") < 0 || bodyBytes() < n) && guard.elapsed() < kGuardMs) {
            // A 500 ms wait with no data only ends the loop once the peer has disconnected;
            // otherwise it retries until the guard runs out.
            if (!m_socket.waitForReadyRead(500) &&
                m_socket.state() != QAbstractSocket::ConnectedState)
                break;
            m_in += m_socket.readAll();
        }
        m_in += m_socket.readAll();
        // True even when more than n bytes arrived; callers that need an exact count compare
        // bodyBytes themselves.
        return bodyBytes() >= n;
    }
    // Reads an answer with a Content-Length in full.
    bool readWhole() {
        if (!readBody(0))
            return false;
        // Lower-cased so the header name matches in any capitalisation; 15 below is the length of
        // "content-length:".
        const QByteArray h = head().toLower();
        const qsizetype at = h.indexOf("content-length:");
        if (at < 0)
            return false;
        const qsizetype end = h.indexOf("\r\n", at);
        // The value runs from after the colon to that header's CRLF, trimmed; "Content-Length: 9"
        // yields 9, and readBody then waits for 9 body bytes.
        return readBody(h.mid(at + 15, end - at - 15).trimmed().toLongLong());
    }
    QByteArray head() const { return m_in.left(m_in.indexOf("\r\n\r\n") + 4); }
    QByteArray body() const {
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : m_in.mid(end + 4);
    }
    qint64 bodyBytes() const { return body().size(); }

private:
    QTcpSocket m_socket;
    QByteArray m_in;
};

// Byte i is 7·i mod 251, so the sequence repeats only every 251 bytes; a body sent from a wrong
// offset or missing a chunk compares unequal.
QByteArray pattern(int size) {
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(i * 7 % 251);
    return out;
}

QList<TestHttpServer::HlsSegment> fakeSegments(int count) {
    QList<TestHttpServer::HlsSegment> out;
    for (int i = 0; i < count; ++i)
        out.append({QByteArray("segment ") + QByteArray::number(i), 1.0});
    return out;
}

} // namespace

// The streaming modes of the test server: media at playing speed, HLS, Icecast radio.
class TestServerStreams : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_server.listen()); }
    void pacedBodyKeepsItsPace();
    void pacedBodyHonoursRanges();
    void pacedStallHappensOnce();
    void onDemandHlsListsEverySegment();
    void liveHlsWindowMovesWithTime();
    void icecastInterleavesTheTitle_data();
    void icecastInterleavesTheTitle();

private:
    TestHttpServer m_server;
};

void TestServerStreams::pacedBodyKeepsItsPace() {
    const QByteArray body = pattern(40000);
    m_server.servePaced("/paced.bin", body, "application/octet-stream", {40000, 8000, -1, 0});
    RawClient client(m_server.port());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(client.get("/paced.bin"));
    QVERIFY(client.readBody(body.size()));
    // A first burst, then 40 kB a second: the rest cannot come before 0.8 s have passed.
    QVERIFY2(clock.elapsed() >= 750, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(client.head().startsWith("HTTP/1.1 200 OK"));
    QVERIFY(client.head().contains("Content-Length: 40000"));
    QCOMPARE(client.body(), body);
}

void TestServerStreams::pacedBodyHonoursRanges() {
    const QByteArray body = pattern(20000);
    m_server.servePaced("/ranged.bin", body, "video/mp4", {100000, 100000, -1, 0});
    RawClient client(m_server.port());
    // Bytes 15000 to the end of a 20000-byte body are 5000 bytes, which matches the Content-Range
    // 15000-19999/20000 checked below.
    QVERIFY(client.get("/ranged.bin", "Range: bytes=15000-\r\n"));
    QVERIFY(client.readBody(5000));
    QVERIFY(client.head().startsWith("HTTP/1.1 206 Partial Content"));
    QVERIFY(client.head().contains("Content-Range: bytes 15000-19999/20000"));
    QCOMPARE(client.body(), body.mid(15000));
}

void TestServerStreams::pacedStallHappensOnce() {
    const QByteArray body = pattern(30000);
    m_server.servePaced("/stall.bin", body, "video/mp4", {200000, 200000, 10000, 1500});
    RawClient first(m_server.port());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(first.get("/stall.bin"));
    // readBody returns as soon as 10000 bytes are in; the equality on the next line then shows
    // that nothing past the stall offset had arrived yet.
    QVERIFY(first.readBody(10000));
    QCOMPARE(first.bodyBytes(), 10000); // quiet at the stall point
    QVERIFY(first.readBody(body.size()));
    // 1400 ms is 100 ms under the 1500 in the Pacing value, so reaching this point this late shows
    // the pause took place.
    QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(first.body(), body);

    // The route has stalled once; the next client gets the body without a pause at that
    // point (it arrives in one burst, so it is all there by the time any of it is).
    RawClient second(m_server.port());
    QVERIFY(second.get("/stall.bin"));
    QVERIFY(second.readBody(body.size()));
    QCOMPARE(second.body(), body);
}

void TestServerStreams::onDemandHlsListsEverySegment() {
    m_server.serveHlsOnDemand("/vod", fakeSegments(4));
    RawClient master(m_server.port());
    QVERIFY(master.get("/vod/master.m3u8"));
    QVERIFY(master.readWhole());
    QVERIFY(master.body().contains("#EXT-X-STREAM-INF:BANDWIDTH="));
    QVERIFY(master.body().contains("\nindex.m3u8\n"));

    RawClient index(m_server.port());
    QVERIFY(index.get("/vod/index.m3u8"));
    QVERIFY(index.readWhole());
    const QByteArray list = index.body();
    QVERIFY(list.contains("#EXT-X-MEDIA-SEQUENCE:0\n"));
    QVERIFY(list.contains("seg0.ts") && list.contains("seg3.ts"));
    QVERIFY(list.endsWith("#EXT-X-ENDLIST\n"));

    RawClient segment(m_server.port());
    QVERIFY(segment.get("/vod/seg2.ts"));
    QVERIFY(segment.readWhole());
    QCOMPARE(segment.body(), QByteArray("segment 2"));
}

void TestServerStreams::liveHlsWindowMovesWithTime() {
    m_server.serveHlsLive("/live", fakeSegments(5), 3);
    // Each call opens a new connection and returns an empty array on any failure, so the QTRY
    // conditions below retry instead of aborting.
    const auto playlist = [this] {
        RawClient client(m_server.port());
        if (!client.get("/live/index.m3u8") || !client.readWhole())
            return QByteArray();
        return client.body();
    };
    const QByteArray first = playlist();
    QVERIFY(first.contains("#EXT-X-MEDIA-SEQUENCE:0\n"));
    // Five segments with a window of 3: the first list holds seg0 to seg2.
    QVERIFY(first.contains("seg2.ts") && !first.contains("seg3.ts"));
    QVERIFY(!first.contains("#EXT-X-ENDLIST"));

    // One segment's length later the window has moved on by one.
    QTRY_VERIFY_WITH_TIMEOUT(playlist().contains("#EXT-X-MEDIA-SEQUENCE:1\n"), kGuardMs);
    // Once the last segment is in, the list ends.
    QTRY_VERIFY_WITH_TIMEOUT(playlist().endsWith("seg4.ts\n#EXT-X-ENDLIST\n"), kGuardMs);
    // The final window holds the last three of the five segments, seg2 to seg4, so it starts at
    // sequence 5 − 3 = 2.
    QVERIFY(playlist().contains("#EXT-X-MEDIA-SEQUENCE:2\n"));
}

void TestServerStreams::icecastInterleavesTheTitle_data() {
    QTest::addColumn<bool>("askForMetadata");
    QTest::newRow("a player that asks for titles") << true;
    QTest::newRow("a plain client") << false;
}

void TestServerStreams::icecastInterleavesTheTitle() {
    QFETCH(bool, askForMetadata);
    const QByteArray audio = pattern(3000);
    m_server.serveIcecast("/radio", audio, "audio/mpeg", 8000, QStringLiteral("Night Sky"), 1024);
    RawClient client(m_server.port());
    QVERIFY(client.get("/radio", askForMetadata ? "Icy-MetaData: 1\r\n" : ""));
    // 4000 bytes cover both rows: 3000 + 500 for the plain client, and 1024 + 1 + 32 + 1024 + 1 =
    // 2082 for the metadata layout checked below.
    QVERIFY(client.readBody(4000));
    QVERIFY(client.head().startsWith("HTTP/1.0 200 OK"));
    QVERIFY(client.head().contains("Content-Type: audio/mpeg"));
    QVERIFY(!client.head().contains("Content-Length"));
    const QByteArray body = client.body();
    if (!askForMetadata) {
        QVERIFY(!client.head().contains("icy-metaint"));
        QCOMPARE(body.left(3000), audio); // then the audio again, for ever
        QCOMPARE(body.mid(3000, 500), audio.left(500));
        return;
    }
    QVERIFY(client.head().contains("icy-metaint: 1024"));
    // 1024 bytes of audio, a block of 16-byte units with the title, 1024 more, then an
    // empty block (the title has not changed).
    const QByteArray title = "StreamTitle='Night Sky';";
    // Rounds up to whole 16-byte units: the 24-byte title gives (24 + 15) / 16 = 2 units, a
    // 32-byte block padded with 8 zero bytes.
    const int units = (title.size() + 15) / 16;
    QCOMPARE(body.left(1024), audio.left(1024));
    QCOMPARE(int(body.at(1024)), units);
    QCOMPARE(body.mid(1025, title.size()), title);
    QCOMPARE(body.mid(1025 + title.size(), units * 16 - title.size()),
             QByteArray(units * 16 - title.size(), '\0'));
    // 1025 + 32 = 1057, where the second stretch of audio starts, continuing from audio offset
    // 1024.
    const int next = 1025 + units * 16;
    QCOMPARE(body.mid(next, 1024), audio.mid(1024, 1024));
    QCOMPARE(int(body.at(next + 1024)), 0);
}

QTEST_GUILESS_MAIN(TestServerStreams)
#include "test_testserver_streams.moc"
