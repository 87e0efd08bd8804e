/*
 * Exercises the HTTP test server from the client side, both through Qt's network access manager
 * and through raw blocking sockets, so that routing, ranges, redirects, faults, delays, connection
 * handling and the request log are checked against what actually reaches the wire. The helpers
 * `start` and `waitAll` issue requests and spin a local event loop until the replies finish,
 * collecting each result into a `Fetched`. `fetch` combines the two for a single request.
 * `rawExchange` and `statusOf` handle hand-written requests that the Qt client would normalise or
 * refuse to send. Each test slot builds its own server, configures routes, makes requests, and
 * then compares status, headers, body, request log, connection count or elapsed time.
 */
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using Fault = TestHttpServer::Fault;
using Response = TestHttpServer::Response;

namespace {

// Result of one request, filled in by the lambdas that `start` connects. `header()` dereferences
// `reply`, so it may only be used on a `Fetched` that `start` has filled, and only while its
// manager is alive.
struct Fetched {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QUrl finalUrl;
    QNetworkReply* reply = nullptr; // valid until the manager is destroyed

    QByteArray header(const QByteArray& name) const { return reply->rawHeader(name); }
};

// Starts a request whose result is collected into `out` (data too, as it arrives, so a
// body cut short by an error is still seen).
QNetworkReply* start(QNetworkAccessManager& nam, const QNetworkRequest& req, Fetched& out,
                     const QByteArray& verb = "GET") {
    // Only "HEAD" selects `head()`; any other verb is sent as GET.
    QNetworkReply* reply = verb == "HEAD" ? nam.head(req) : nam.get(req);
    out.reply = reply;
    // Appending on every readyRead keeps bytes that arrived before an error or abort. Using
    // `reply` as the context object drops the connection together with the reply, but `out` is
    // captured by reference and must stay alive until `finished` has fired.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, &out] { out.body += reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &out] {
        if (reply->isReadable()) // not after an abort
            out.body += reply->readAll();
        // Stays 0 when no status line arrived, for example when the connection failed before any
        // header.
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.error = reply->error();
        out.finalUrl = reply->url();
    });
    return reply;
}

// Runs the event loop until every reply has finished (or a generous guard expires).
bool waitAll(const QList<QNetworkReply*>& replies, int guardMs = 20000) {
    // `pending` counts only replies that are still running. Each finished handler decrements it
    // and quits the loop at zero. The handlers use `loop` as their context, so a reply finishing
    // after this function returns no longer touches these locals.
    QEventLoop loop;
    int pending = 0;
    for (QNetworkReply* r : replies) {
        if (r->isFinished())
            continue;
        ++pending;
        QObject::connect(r, &QNetworkReply::finished, &loop, [&] {
            if (--pending == 0)
                loop.quit();
        });
    }
    // With everything already finished, entering the loop would only end through the guard timer,
    // so the function returns at once.
    if (pending == 0)
        return true;
    // If the guard fires first, `loop` quits with `pending` above zero, and the function returns
    // false.
    QTimer::singleShot(guardMs, &loop, &QEventLoop::quit);
    loop.exec();
    return pending == 0;
}

// GET or HEAD on one request, waiting up to the 20 s guard from `waitAll`. On time-out the reply
// is aborted, so `finished` still fires and records a cancellation error.
Fetched fetch(QNetworkAccessManager& nam, const QNetworkRequest& req,
              const QByteArray& verb = "GET") {
    Fetched out;
    QNetworkReply* reply = start(nam, req, out, verb);
    if (!waitAll({reply}))
        reply->abort();
    return out;
}

// Plain GET of an absolute URL string, as produced by `server.url()`.
Fetched fetch(QNetworkAccessManager& nam, const QString& url) {
    return fetch(nam, QNetworkRequest(QUrl(url)));
}

// A raw exchange on one connection: writes `request`, reads until the server closes.
// Blocks the calling thread throughout, which the server must not mind.
QByteArray rawExchange(quint16 port, const QByteArray& request) {
    // Uses a blocking socket with no event loop, so every answer must come from the server's own
    // thread. A failed connect within 5 s yields an empty result.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(request);
    s.waitForBytesWritten(5000);
    QByteArray in;
    // Keeps reading until the peer closes or 10 s pass without data. The final `readAll` catches
    // bytes that arrived together with the close.
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(10000))
        in += s.readAll();
    return in + s.readAll();
}

// Takes the second space-separated field of the first line, e.g. "HTTP/1.1 206 Partial Content"
// gives 206. An empty or one-word answer gives 0.
int statusOf(const QByteArray& response) {
    const QList<QByteArray> parts = response.left(response.indexOf("\r\n")).split(' ');
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// 200 `text/plain` answer unless a status is given. Tests then adjust `contentType`, `fault` and
// timing fields on the copy.
Response textResponse(const QByteArray& body, int status = 200) {
    Response r;
    r.status = status;
    r.body = body;
    r.contentType = "text/plain";
    return r;
}

// Because all bytes differ, any slice pins down its offsets, e.g. "fghij" can only be bytes 15-19.
const QByteArray kDigits = "0123456789abcdefghij"; // 20 bytes, each distinct

} // namespace

// Every slot creates a fresh `TestHttpServer`, so no routes, log entries or connections carry over
// between tests or data rows.
class TestTestServer : public QObject {
    Q_OBJECT

private slots:
    void answersStatusBodyAndType_data();
    void answersStatusBodyAndType();
    void headSendsLengthWithoutBody();
    void followsRedirects_data();
    void followsRedirects();
    void honoursRanges_data();
    void honoursRanges();
    void faultsAreSeenByTheClient_data();
    void faultsAreSeenByTheClient();
    void stallKeepsConnectionOpenUntilDestroyed();
    void servesFilesAsTheyAreNow();
    void servesDirectoriesWithoutEscaping_data();
    void servesDirectoriesWithoutEscaping();
    void delaysDoNotSerialiseConnections();
    void delayedAnswersOverlapAcrossConnections();
    void servesManySimultaneousConnections();
    void answersWhileCallerBlocks();
    void logsRequestsInArrivalOrder();
    void reusesKeepAliveConnections();
    void pipelinedRequestsAnswerInOrder();
    void closesWhenAsked_data();
    void closesWhenAsked();
    void slowAndChunkedBodiesOnTheWire_data();
    void slowAndChunkedBodiesOnTheWire();
};

// Each row registers `configured` with a status and type and then requests `requested`. The last
// two columns give what the client must see.
void TestTestServer::answersStatusBodyAndType_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QByteArray>("expectedBody");

    QTest::newRow("ok") << "/a.txt" << 200 << QByteArray("text/plain") << "/a.txt" << 200
                        << QByteArray("hello");
    QTest::newRow("server error with body")
        << "/err" << 503 << QByteArray("text/html") << "/err" << 503 << QByteArray("hello");
    // The route is found by path alone; the query string after '?' plays no part in matching.
    QTest::newRow("query ignored when matching")
        << "/list.dat" << 200 << QByteArray("text/plain") << "/list.dat?v=3&x=y" << 200
        << QByteArray("hello");
    // A route with a space matches a request whose path spells it as %20.
    QTest::newRow("percent-decoded path") << "/User Channels.dat" << 200 << QByteArray("text/plain")
                                          << "/User%20Channels.dat" << 200 << QByteArray("hello");
    QTest::newRow("unknown path") << "/a.txt" << 200 << QByteArray("text/plain") << "/b.txt" << 404
                                  << QByteArray();
    // A trailing slash makes a different path, so "/a/" is not found even though "/a" exists.
    QTest::newRow("match is exact")
        << "/a" << 200 << QByteArray("text/plain") << "/a/" << 404 << QByteArray();
}

void TestTestServer::answersStatusBodyAndType() {
    QFETCH(QString, configured);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, requested);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, expectedBody);

    TestHttpServer server;
    QVERIFY(server.listen());
    QVERIFY(server.port() != 0);
    QCOMPARE(server.url("/x"), QStringLiteral("http://127.0.0.1:%1/x").arg(server.port()));
    Response r = textResponse("hello", status);
    r.contentType = contentType;
    server.setResponse(configured, r);

    QNetworkAccessManager nam;
    const Fetched f = fetch(nam, server.url(requested));
    QCOMPARE(f.status, expectedStatus);
    // For unknown paths the server produces its own HTML "Not Found" page, not the configured
    // response.
    if (expectedStatus == 404) {
        QCOMPARE(f.error, QNetworkReply::ContentNotFoundError);
        QVERIFY(f.body.contains("Not Found"));
        QCOMPARE(f.header("Content-Type"), QByteArray("text/html"));
    } else {
        QCOMPARE(f.body, expectedBody);
        QCOMPARE(f.header("Content-Type"), contentType);
        // Content-Length matches the body, here 5 for "hello".
        QCOMPARE(f.header("Content-Length"), QByteArray::number(expectedBody.size()));
        // Range support is advertised even for an in-memory answer.
        QCOMPARE(f.header("Accept-Ranges"), QByteArray("bytes"));
    }
}

void TestTestServer::headSendsLengthWithoutBody() {
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/file.bin", textResponse(kDigits));
    QNetworkAccessManager nam;
    const Fetched head = fetch(nam, QNetworkRequest(QUrl(server.url("/file.bin"))), "HEAD");
    QCOMPARE(head.status, 200);
    // HEAD announces the length the GET would send (20 for `kDigits`) but sends no body bytes.
    QCOMPARE(head.header("Content-Length"), QByteArray("20"));
    QVERIFY(head.body.isEmpty());
    // The connection is still usable after a body-less answer.
    const Fetched get = fetch(nam, server.url("/file.bin"));
    QCOMPARE(get.body, kDigits);
    // Log entries are the method and the request target, separated by one space.
    QCOMPARE(server.requestLog(), QStringList({"HEAD /file.bin", "GET /file.bin"}));
}

void TestTestServer::followsRedirects_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("absolute");
    QTest::newRow("302 relative") << 302 << false;
    QTest::newRow("301 absolute") << 301 << true;
    QTest::newRow("307 relative") << 307 << false;
}

void TestTestServer::followsRedirects() {
    QFETCH(int, status);
    QFETCH(bool, absolute);
    TestHttpServer server;
    QVERIFY(server.listen());
    // Alternates between a relative and an absolute Location header, both of which the client must
    // follow.
    server.setRedirect("/old/page.htm", absolute ? server.url("/new.htm") : "/new.htm", status);
    server.setResponse("/new.htm", textResponse("moved here"));

    QNetworkAccessManager nam;
    const Fetched f = fetch(nam, server.url("/old/page.htm"));
    QCOMPARE(f.status, 200);
    QCOMPARE(f.body, QByteArray("moved here"));
    // `finalUrl` is the reply's URL after following, so it names the target, not the old page.
    QCOMPARE(f.finalUrl, QUrl(server.url("/new.htm")));
    QCOMPARE(server.requestLog(), QStringList({"GET /old/page.htm", "GET /new.htm"}));

    // Without following, the client sees the redirect itself.
    QNetworkRequest manual(QUrl(server.url("/old/page.htm")));
    // With manual policy the client stops at the 3xx answer and exposes it.
    manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::ManualRedirectPolicy);
    const Fetched raw = fetch(nam, manual);
    QCOMPARE(raw.status, status);
    // Only the path is compared, so both the relative and the absolute Location pass.
    QCOMPARE(QUrl(QString::fromUtf8(raw.header("Location"))).path(), QStringLiteral("/new.htm"));
}

void TestTestServer::honoursRanges_data() {
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentRange");

    // Every range case runs twice, once served from memory and once from a file, so that both
    // sources slice the same way.
    for (const bool file : {false, true}) {
        const char* src = file ? "file" : "memory";
        QTest::addRow("%s: no range", src)
            << file << QByteArray() << 200 << kDigits << QByteArray();
        // Both ends are inclusive: 2-5 is four bytes, "2345", with the total 20 after the slash.
        QTest::addRow("%s: a-b", src) << file << QByteArray("bytes=2-5") << 206
                                      << QByteArray("2345") << QByteArray("bytes 2-5/20");
        QTest::addRow("%s: a-", src) << file << QByteArray("bytes=15-") << 206
                                     << QByteArray("fghij") << QByteArray("bytes 15-19/20");
        // "-3" asks for the last three bytes, 17 to 19 of 20.
        QTest::addRow("%s: suffix", src) << file << QByteArray("bytes=-3") << 206
                                         << QByteArray("hij") << QByteArray("bytes 17-19/20");
        // An end beyond the data is cut back to the last byte, 19, giving "ij".
        QTest::addRow("%s: end past size", src) << file << QByteArray("bytes=18-99") << 206
                                                << QByteArray("ij") << QByteArray("bytes 18-19/20");
        QTest::addRow("%s: first byte only", src) << file << QByteArray("bytes=0-0") << 206
                                                  << QByteArray("0") << QByteArray("bytes 0-0/20");
        // A start equal to the size leaves nothing to send: 416 with "*" in place of a range.
        QTest::addRow("%s: start past end", src)
            << file << QByteArray("bytes=20-") << 416 << QByteArray() << QByteArray("bytes */20");
        // An unparsable Range header is ignored, and the full body is sent with 200.
        QTest::addRow("%s: malformed ignored", src)
            << file << QByteArray("bytes=x-y") << 200 << kDigits << QByteArray();
    }
}

void TestTestServer::honoursRanges() {
    QFETCH(bool, fromFile);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentRange);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestHttpServer server;
    QVERIFY(server.listen());
    // The file holds the same 20 bytes as the in-memory answer, so both sources have identical
    // expectations.
    if (fromFile) {
        QFile f(dir.filePath("media.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kDigits);
        f.close();
        server.serveFile("/media.bin", f.fileName(), "video/mp4");
    } else {
        server.setResponse("/media.bin", textResponse(kDigits));
    }

    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(server.url("/media.bin")));
    if (!range.isEmpty())
        req.setRawHeader("Range", range);
    const Fetched f = fetch(nam, req);
    QCOMPARE(f.status, status);
    QCOMPARE(f.header("Content-Range"), contentRange);
    QCOMPARE(f.header("Accept-Ranges"), QByteArray("bytes"));
    // A 416 body is not checked; only its Content-Range and Accept-Ranges are.
    if (status != 416) {
        QCOMPARE(f.body, body);
        QCOMPARE(f.header("Content-Length"), QByteArray::number(body.size()));
        QCOMPARE(f.header("Content-Type"), QByteArray(fromFile ? "video/mp4" : "text/plain"));
    }
}

// `after` is `faultAfterBytes`; -1 means the default, which the rows expect to be half of the
// 20-byte body.
void TestTestServer::faultsAreSeenByTheClient_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("clientError");
    QTest::addColumn<QNetworkReply::NetworkError>("error");

    // A stall is only ended by the client's own transfer time-out.
    QTest::newRow("stall, default half") << Fault::StallMidBody << qint64(-1) << kDigits.left(10)
                                         << true << QNetworkReply::OperationCanceledError;
    QTest::newRow("stall after 3") << Fault::StallMidBody << qint64(3) << kDigits.left(3) << true
                                   << QNetworkReply::OperationCanceledError;
    // Without a length the client cannot tell: it sees a short body and success.
    QTest::newRow("close early, default half")
        << Fault::CloseEarly << qint64(-1) << kDigits.left(10) << false << QNetworkReply::NoError;
    QTest::newRow("close early after 4")
        << Fault::CloseEarly << qint64(4) << kDigits.left(4) << false << QNetworkReply::NoError;
    QTest::newRow("truncated, default half") << Fault::Truncated << qint64(-1) << kDigits.left(10)
                                             << true << QNetworkReply::RemoteHostClosedError;
    QTest::newRow("truncated after 7") << Fault::Truncated << qint64(7) << kDigits.left(7) << true
                                       << QNetworkReply::RemoteHostClosedError;
    // A fault point past the end of the body is never reached, so the whole body arrives normally.
    QTest::newRow("after more than the body")
        << Fault::Truncated << qint64(500) << kDigits << false << QNetworkReply::NoError;
}

void TestTestServer::faultsAreSeenByTheClient() {
    QFETCH(Fault, fault);
    QFETCH(qint64, after);
    QFETCH(QByteArray, received);
    QFETCH(bool, clientError);
    QFETCH(QNetworkReply::NetworkError, error);

    TestHttpServer server;
    QVERIFY(server.listen());
    Response r = textResponse(kDigits);
    r.fault = fault;
    r.faultAfterBytes = after;
    server.setResponse("/broken", r);
    server.setResponse("/fine", textResponse("fine"));

    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(server.url("/broken")));
    // A 1 s transfer time-out lets the client give up on a stalled body, which it reports as
    // OperationCanceledError.
    req.setTransferTimeout(1000);
    const Fetched f = fetch(nam, req);
    QCOMPARE(f.body, received);
    QCOMPARE(f.error != QNetworkReply::NoError, clientError);
    QCOMPARE(f.error, error);
    // Status 0 means no header was received. CloseEarly is excluded because it announces no
    // length.
    if (fault != Fault::CloseEarly && f.status != 0)
        QCOMPARE(f.reply->rawHeader("Content-Length"), QByteArray("20"));

    // The server goes on answering afterwards.
    const Fetched next = fetch(nam, server.url("/fine"));
    QCOMPARE(next.body, QByteArray("fine"));
}

void TestTestServer::stallKeepsConnectionOpenUntilDestroyed() {
    // Held by pointer so the server can be destroyed while the client socket is still open.
    auto server = std::make_unique<TestHttpServer>();
    QVERIFY(server->listen());
    Response r = textResponse(kDigits);
    r.fault = Fault::StallMidBody;
    r.faultAfterBytes = 5;
    server->setResponse("/stall", r);

    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server->port());
    QVERIFY(s.waitForConnected(5000));
    s.write("GET /stall HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray in;
    // Waits for the end of the header followed by exactly the first five digits, where the stall
    // begins.
    while (!in.endsWith("\r\n\r\n01234") && s.waitForReadyRead(5000))
        in += s.readAll();
    QVERIFY2(in.endsWith("\r\n\r\n01234"), in.constData());
    // A further request on the stalled connection gets nothing either.
    s.write("GET /stall HTTP/1.1\r\nHost: x\r\n\r\n");
    // A pipelined second request gets no answer while the first stays stalled. The 300 ms of
    // silence is the evidence.
    QVERIFY(!s.waitForReadyRead(300));
    QCOMPARE(s.state(), QAbstractSocket::ConnectedState);

    // Destroying the server must close the stalled connection rather than leave it hanging.
    server.reset();
    QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(5000));
}

void TestTestServer::servesFilesAsTheyAreNow() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Channels.dat");
    // Truncate ensures that a shorter rewrite leaves no tail from the previous content.
    auto writeFile = [&](const QByteArray& content) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    };
    writeFile("first\r\n");

    TestHttpServer server;
    QVERIFY(server.listen());
    server.serveFile("/channels/Channels.dat", path);
    QNetworkAccessManager nam;
    const QString url = server.url("/channels/Channels.dat");

    // The file is read at request time, so each fetch sees the content on disk at that moment.
    QCOMPARE(fetch(nam, url).body, QByteArray("first\r\n"));
    writeFile("second, longer\r\n");
    QCOMPARE(fetch(nam, url).body, QByteArray("second, longer\r\n"));
    QVERIFY(QFile::remove(path));
    // A missing file gives 404 while the route itself remains, so the file's reappearance is
    // served again.
    QCOMPARE(fetch(nam, url).status, 404);
    writeFile("back\r\n");
    QCOMPARE(fetch(nam, url).body, QByteArray("back\r\n"));
    // After the route is removed, the file is no longer reachable even though it exists.
    server.remove("/channels/Channels.dat");
    QCOMPARE(fetch(nam, url).status, 404);
}

// The directory layout is set up in the test itself: `/soho/` maps to www, `/` maps to www/sub,
// and secret.txt sits above both.
void TestTestServer::servesDirectoriesWithoutEscaping_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    QTest::newRow("file") << QByteArray("/soho/a.htm") << 200 << QByteArray("<p>a</p>")
                          << QByteArray("text/html");
    QTest::newRow("subfolder") << QByteArray("/soho/sub/b.jpg") << 200 << QByteArray("jpegbytes")
                               << QByteArray("image/jpeg");
    // Both decoding (%20 to a space) and dropping the query apply to directory routes as well.
    QTest::newRow("encoded name") << QByteArray("/soho/sub/c%20d.gif?t=1") << 200
                                  << QByteArray("gifbytes") << QByteArray("image/gif");
    // An exact route on the same path is preferred over the directory mapping. The query is
    // ignored here too.
    QTest::newRow("exact route wins") << QByteArray("/soho/a.htm?exact") << 200
                                      << QByteArray("exact") << QByteArray("text/x-exact");
    QTest::newRow("missing") << QByteArray("/soho/none.jpg") << 404 << QByteArray() << QByteArray();
    // A directory is never answered as if it were a file.
    QTest::newRow("folder itself")
        << QByteArray("/soho/sub") << 404 << QByteArray() << QByteArray();
    QTest::newRow("dot-dot") << QByteArray("/soho/../secret.txt") << 404 << QByteArray()
                             << QByteArray();
    QTest::newRow("encoded dot-dot")
        << QByteArray("/soho/%2e%2e/secret.txt") << 404 << QByteArray() << QByteArray();
    QTest::newRow("encoded slash")
        << QByteArray("/soho/sub%2F..%2F..%2Fsecret.txt") << 404 << QByteArray() << QByteArray();
    // "/sohoX" does not start with the segment "/soho/", so it falls to the "/" mapping, which has
    // no a.htm.
    QTest::newRow("prefix is a whole segment")
        << QByteArray("/sohoX/a.htm") << 404 << QByteArray() << QByteArray();
}

void TestTestServer::servesDirectoriesWithoutEscaping() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // secret.txt lies outside both served directories; no row may ever reveal its content.
    QVERIFY(QDir(root.path()).mkpath("www/sub"));
    const auto put = [&](const QString& name, const QByteArray& content) {
        QFile f(root.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    put("secret.txt", "secret");
    put("www/a.htm", "<p>a</p>");
    put("www/sub/b.jpg", "jpegbytes");
    put("www/sub/c d.gif", "gifbytes");

    TestHttpServer server;
    QVERIFY(server.listen());
    server.serveDirectory("/soho/", root.filePath("www"));
    // The longer prefix "/soho/" takes precedence, so requests under it are served from www, not
    // from www/sub.
    server.serveDirectory("/", root.filePath("www/sub")); // shorter prefix loses
    Response exact = textResponse("exact");
    exact.contentType = "text/x-exact";
    server.setResponse("/soho/a.htm", exact);
    // The exact route is kept only for the row that tests precedence. Every other row removes it
    // so that a.htm comes from the directory.
    if (QByteArray(QTest::currentDataTag()) != "exact route wins")
        server.remove("/soho/a.htm");

    // Raw, so that ".." reaches the server as written.
    const QByteArray response = rawExchange(
        server.port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QCOMPARE(statusOf(response), status);
    if (status == 200) {
        QVERIFY2(response.endsWith("\r\n\r\n" + body), response.constData());
        QVERIFY2(response.contains("Content-Type: " + contentType + "\r\n"), response.constData());
    }
    // Checked on every row, error pages included: no response may contain the secret file's
    // content.
    QVERIFY(!response.contains("secret"));
}

void TestTestServer::delaysDoNotSerialiseConnections() {
    TestHttpServer server;
    QVERIFY(server.listen());
    constexpr int kRequests = 10;
    constexpr int kDelay = 300;
    // The default delay of 100 ms and the route's own 200 ms add up to 300 ms per answer.
    server.setDefaultDelay(100);
    Response slow = textResponse("slow");
    slow.delayMs = kDelay - 100;
    server.setResponse("/slow", slow);

    QNetworkAccessManager nam;
    QList<Fetched> results(kRequests);
    QList<QNetworkReply*> replies;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRequests; ++i)
        replies.append(
            start(nam, QNetworkRequest(QUrl(server.url("/slow?n=%1").arg(i))), results[i]));
    QVERIFY(waitAll(replies));
    const qint64 elapsed = clock.elapsed();
    for (const Fetched& f : results)
        QCOMPARE(f.body, QByteArray("slow"));
    QCOMPARE(server.requestCount("/slow"), kRequests);
    // Served one after another this would take kRequests * kDelay at the least.
    QVERIFY2(elapsed < kRequests * kDelay, qPrintable(QString::number(elapsed)));
    // Each answer did wait for its delay (default + own).
    QVERIFY2(elapsed >= kDelay, qPrintable(QString::number(elapsed)));
}

void TestTestServer::delayedAnswersOverlapAcrossConnections() {
    // Raw connections, so no client-side cap on parallel connections hides a queue.
    TestHttpServer server;
    QVERIFY(server.listen());
    // 24 connections at 150 ms each would take at least 3600 ms if they were answered one at a
    // time.
    constexpr int kConnections = 24;
    constexpr int kDelay = 150;
    server.setDefaultDelay(kDelay);
    server.setResponse("/img.jpg", textResponse("img"));

    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < kConnections; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
    }
    for (auto& s : sockets)
        QVERIFY(s->waitForConnected(5000));
    QElapsedTimer clock;
    clock.start();
    for (auto& s : sockets) {
        s->write("GET /img.jpg HTTP/1.1\r\nHost: x\r\n\r\n");
        s->flush(); // sends now rather than when this socket is waited on
    }
    int answered = 0;
    // Sockets are drained in order. If the server answered them in parallel, later sockets already
    // hold their answers and return immediately.
    for (auto& s : sockets) {
        QByteArray in;
        while (!in.endsWith("\r\n\r\nimg") && s->waitForReadyRead(10000))
            in += s->readAll();
        answered += in.endsWith("\r\n\r\nimg") ? 1 : 0;
    }
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(answered, kConnections);
    QVERIFY2(elapsed < kConnections * kDelay, qPrintable(QString::number(elapsed)));
}

// Each of the 40 connections stalls after 4 bytes and is never closed, so all of them stay open at
// once.
void TestTestServer::servesManySimultaneousConnections() {
    // Every connection gets its partial body while all the others stay open: only a
    // server that holds all of them at once can do that.
    TestHttpServer server;
    QVERIFY(server.listen());
    Response r = textResponse(kDigits);
    r.fault = Fault::StallMidBody;
    r.faultAfterBytes = 4;
    server.setResponse("/live", r);

    constexpr int kConnections = 40;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < kConnections; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
    }
    for (auto& s : sockets) {
        QVERIFY(s->waitForConnected(5000));
        s->write("GET /live HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    int served = 0;
    for (auto& s : sockets) {
        QByteArray in;
        while (!in.endsWith("0123") && s->waitForReadyRead(5000))
            in += s->readAll();
        served += in.endsWith("\r\n\r\n0123") ? 1 : 0;
        // The stall leaves every connection open, which proves they were held simultaneously
        // rather than served and closed in turn.
        QCOMPARE(s->state(), QAbstractSocket::ConnectedState);
    }
    QCOMPARE(served, kConnections);
    // Counts accepted connections: one per socket, 40 in total.
    QCOMPARE(server.connectionCount(), kConnections);
}

// `rawExchange` blocks this thread, so the answer can only come if the server runs on its own
// thread.
void TestTestServer::answersWhileCallerBlocks() {
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/ping", textResponse("pong"));
    // No event loop runs on this thread during the exchange.
    const QByteArray response =
        rawExchange(server.port(), "GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QCOMPARE(statusOf(response), 200);
    // Content-Length 4 for "pong".
    QVERIFY(response.contains("\r\nContent-Length: 4\r\n"));
    QVERIFY(response.endsWith("\r\n\r\npong"));
}

void TestTestServer::logsRequestsInArrivalOrder() {
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/a", textResponse("a"));
    server.setResponse("/b", textResponse("b"));

    QNetworkAccessManager nam;
    fetch(nam, server.url("/a"));
    fetch(nam, server.url("/b?x=1&y=2"));
    fetch(nam, server.url("/missing"));
    fetch(nam, QNetworkRequest(QUrl(server.url("/a"))), "HEAD");
    fetch(nam, server.url("/b?x=3"));

    QCOMPARE(server.requestLog(),
             QStringList({"GET /a", "GET /b?x=1&y=2", "GET /missing", "HEAD /a", "GET /b?x=3"}));
    // Counts cover all methods, so GET and HEAD on "/a" make 2.
    QCOMPARE(server.requestCount("/a"), 2);
    // A count without a query includes every query on that path: "?x=1&y=2" and "?x=3" make 2.
    QCOMPARE(server.requestCount("/b"), 2);
    // A count with a query matches only that exact target.
    QCOMPARE(server.requestCount("/b?x=3"), 1);
    QCOMPARE(server.requestCount("/b?x=4"), 0);
    QCOMPARE(server.requestCount("/missing"), 1);
    QCOMPARE(server.requestCount("/c"), 0);

    // `clearLog` empties both the log and the counts; later requests are recorded afresh.
    server.clearLog();
    QVERIFY(server.requestLog().isEmpty());
    QCOMPARE(server.requestCount("/a"), 0);
    fetch(nam, server.url("/b"));
    QCOMPARE(server.requestLog(), QStringList({"GET /b"}));
}

void TestTestServer::reusesKeepAliveConnections() {
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/one", textResponse("1"));
    // A 100 000-byte body checks that a large answer is read out completely before the connection
    // is reused.
    server.setResponse("/two", textResponse(QByteArray(100000, 'x')));
    server.setResponse("/gone", textResponse("no", 404));

    QNetworkAccessManager nam;
    const QStringList paths{"/one", "/two", "/gone", "/one", "/two"};
    for (const QString& p : paths) {
        const Fetched f = fetch(nam, server.url(p));
        QVERIFY(f.status == 200 || f.status == 404);
    }
    QCOMPARE(server.requestLog().size(), paths.size());
    // All five requests, including the 404, travel over the one kept-alive connection.
    QCOMPARE(server.connectionCount(), 1);
}

void TestTestServer::pipelinedRequestsAnswerInOrder() {
    TestHttpServer server;
    QVERIFY(server.listen());
    Response slow = textResponse("first");
    slow.delayMs = 200;
    server.setResponse("/slow", slow);
    server.setResponse("/fast", textResponse("second"));

    // Both requests in one write; the delayed answer must still come first.
    const QByteArray response = rawExchange(server.port(), "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"
                                                           "GET /fast HTTP/1.1\r\nHost: x\r\n"
                                                           "Connection: close\r\n\r\n");
    const qsizetype first = response.indexOf("\r\n\r\nfirst");
    const qsizetype second = response.indexOf("\r\n\r\nsecond");
    QVERIFY2(first > 0 && second > first, response.constData());
    // Exactly two status lines; the second request asks to close, so `rawExchange` returns after
    // it.
    QCOMPARE(response.count("HTTP/1.1 200 OK"), 2);
    QVERIFY(response.endsWith("second"));
    QCOMPARE(server.connectionCount(), 1);
}

void TestTestServer::closesWhenAsked_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("closes");
    QTest::newRow("1.1 default keeps") << QByteArray("GET /p HTTP/1.1\r\nHost: x\r\n\r\n") << false;
    QTest::newRow("1.1 close") << QByteArray("GET /p HTTP/1.1\r\nConnection: close\r\n\r\n")
                               << true;
    QTest::newRow("1.0 default closes") << QByteArray("GET /p HTTP/1.0\r\n\r\n") << true;
    QTest::newRow("1.0 keep-alive")
        << QByteArray("GET /p HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << false;
    // Even an unparsable request line gets some answer, and the connection is then closed.
    QTest::newRow("garbage") << QByteArray("NONSENSE\r\n\r\n") << true;
}

void TestTestServer::closesWhenAsked() {
    QFETCH(QByteArray, request);
    QFETCH(bool, closes);
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/p", textResponse("p"));

    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(s.waitForConnected(5000));
    s.write(request);
    QByteArray in;
    // Reads only up to the end of the header, since the body is one byte and only the connection
    // state matters afterwards.
    while (!in.contains("\r\n\r\n") && s.waitForReadyRead(5000))
        in += s.readAll();
    QVERIFY2(!in.isEmpty(), "no answer");
    if (closes) {
        QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(5000));
    } else {
        // A kept connection must survive 300 ms idle and then answer a second request.
        QVERIFY(!s.waitForDisconnected(300));
        s.write("GET /p HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(s.waitForReadyRead(5000));
        QVERIFY(s.readAll().startsWith("HTTP/1.1 200 OK"));
    }
}

// ---- Slow and chunked bodies ----

namespace {

// The body of a chunked answer, and whether its last chunk came.
QByteArray unchunk(QByteArray rest, bool* terminated) {
    // Parses hex size line, data, CRLF, repeatedly. E.g. "6\r\n012345\r\n0\r\n\r\n" gives "012345"
    // with `terminated` true. An incomplete chunk is dropped, and what came before is returned.
    QByteArray body;
    *terminated = false;
    for (;;) {
        const qsizetype eol = rest.indexOf("\r\n");
        if (eol < 0)
            return body;
        bool ok = false;
        // The size is hexadecimal: "14" would mean 20 bytes.
        const qsizetype size = rest.left(eol).toLongLong(&ok, 16);
        // The whole chunk must be present: size line, CRLF, data and the trailing CRLF. A partly
        // received chunk adds nothing to the result.
        if (!ok || rest.size() < eol + 2 + size + 2)
            return body;
        // The zero-size chunk ends the body; it counts as complete only if exactly one CRLF
        // follows it.
        if (size == 0) {
            *terminated = rest.mid(eol + 2) == "\r\n";
            return body;
        }
        body += rest.mid(eol + 2, size);
        rest.remove(0, eol + 2 + size + 2);
    }
}

} // namespace

// `fault` is stored as an int, and the test casts it back to `Fault`.
void TestTestServer::slowAndChunkedBodiesOnTheWire_data() {
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("pieceBytes");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QByteArray>("connection");
    // Twenty bytes in 4-byte pieces make 5 pieces, 60 ms apart.
    QTest::newRow("steady pieces, length announced")
        << false << int(Fault::None) << 4 << kDigits << true << QByteArray("close");
    QTest::newRow("chunked in pieces")
        << true << int(Fault::None) << 6 << kDigits << true << QByteArray("close");
    // After 8 bytes (two 4-byte chunks) the connection is cut without the zero chunk. The answer
    // still claims keep-alive, because the request did not ask to close.
    QTest::newRow("chunked, cut before the last chunk")
        << true << int(Fault::CutChunked) << 4 << kDigits.left(8) << false
        << QByteArray("keep-alive");
}

void TestTestServer::slowAndChunkedBodiesOnTheWire() {
    QFETCH(bool, chunked);
    QFETCH(int, fault);
    QFETCH(int, pieceBytes);
    QFETCH(QByteArray, expectedBody);
    QFETCH(bool, complete);
    QFETCH(QByteArray, connection);
    TestHttpServer server;
    QVERIFY(server.listen());
    Response r = textResponse(kDigits);
    r.chunked = chunked;
    r.fault = Fault(fault);
    // The fault position is set on every row but is only reached in the CutChunked row.
    r.faultAfterBytes = 8;
    r.pieceBytes = pieceBytes;
    r.pieceIntervalMs = 60;
    server.setResponse("/b", r);

    // A cut answer ends the connection even though the request asked to keep it.
    const QByteArray close = Fault(fault) == Fault::None ? "Connection: close\r\n" : "";
    QElapsedTimer clock;
    clock.start();
    const QByteArray in =
        rawExchange(server.port(), "GET /b HTTP/1.1\r\nHost: x\r\n" + close + "\r\n");
    const qint64 elapsed = clock.elapsed();
    const qsizetype headEnd = in.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    // The header is lowercased so that the checks below ignore header-name case.
    const QByteArray head = in.left(headEnd).toLower();
    const QByteArray rest = in.mid(headEnd + 4);
    QVERIFY(head.contains("connection: " + connection));
    QCOMPARE(head.contains("transfer-encoding: chunked"), chunked);
    // A chunked answer carries no Content-Length, and a plain answer always carries one.
    QCOMPARE(head.contains("content-length"), !chunked);
    bool terminated = false;
    QCOMPARE(chunked ? unchunk(rest, &terminated) : rest, expectedBody);
    if (chunked)
        QCOMPARE(terminated, complete);
    // The pieces came one pause apart (a coarse timer may fire 5 % early).
    const qsizetype pieces = (expectedBody.size() + pieceBytes - 1) / pieceBytes;
    // With N pieces there are N-1 pauses. For 5 pieces that is 240 ms, so at least 216 ms must
    // pass.
    QVERIFY2(elapsed >= (pieces - 1) * 60 * 9 / 10, qPrintable(QString::number(elapsed)));
}

// A core application without GUI is enough, and it provides the event loops that `waitAll` runs.
QTEST_GUILESS_MAIN(TestTestServer)
#include "test_testserver.moc"
