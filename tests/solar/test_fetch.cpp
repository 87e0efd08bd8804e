/*
 * Tests platform::HttpFetcher against local test servers: the fetch timeout and overall limit read
 * from the settings, failed or refused fetches that leave the target file as it was, redirects,
 * size caps, chunked and close-delimited bodies, FetchJob objects that store only when waited on,
 * certificate refusal, unknown hosts and proxies taken from the environment. initTestCase builds
 * one shared server, settings store and fetcher with a 0.5 s timeout, and most slots use them.
 * Slots that need other settings build their own FetchRig or SettingsStore, and one slot changes
 * the shared timeout and puts it back through a scope guard. Each target file goes in one
 * temporary directory, which is why several checks can look at what else appears there.
 */
#include "platform/Http.h"
#include "platform/Settings.h"
#include "solar/SolarTestSupport.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using Fault = TestHttpServer::Fault;

namespace {

// Small enough that the overall limit is close to its setting.
constexpr qint64 kSmallCap = 64 * 1024;

// `pieces` pieces of `pieceBytes`, the first at once and one every `intervalMs` after.
TestHttpServer::Response steadyBody(int pieces, int intervalMs, int pieceBytes = 100) {
    TestHttpServer::Response r;
    // Each pass adds one digit, so the body ends at exactly pieces * pieceBytes bytes. For
    // example, steadyBody(3, 50) gives 300 bytes sent as pieces at 0, 50 and 100 ms.
    for (int i = 0; r.body.size() < pieces * pieceBytes; ++i)
        r.body += QByteArray::number(i % 10);
    r.pieceBytes = pieceBytes;
    r.pieceIntervalMs = intervalMs;
    return r;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and later slots rely on the shared
// members set up by initTestCase.
class TestFetch : public QObject {
    Q_OBJECT

private:
    // Checked for validity in initTestCase before the settings store or fetcher is created.
    TempAppEnv m_env;
    TestHttpServer m_server;
    // Held by pointer so it is built only after m_env is checked. The fetcher keeps a raw pointer
    // to it, and declaring it before m_fetcher means it is destroyed after the fetcher.
    std::unique_ptr<platform::SettingsStore> m_settings;
    // Built with m_settings, so it reads FetchTimeout from the shared store.
    std::unique_ptr<platform::HttpFetcher> m_fetcher;
    // failedFetchLeavesTargetAlone lists this directory and expects only its own file there. That
    // works because no slot before it writes here.
    QTemporaryDir m_dir;

    // The name may contain slashes, as in "no/such/folder/x.dat", which gives a path below folders
    // that do not exist.
    QString target(const QString& name) const { return m_dir.path() + u'/' + name; }

private slots:
    // Failing QVERIFYs here abort the whole run, so no slot runs with a server that is not
    // listening or an environment that is not valid.
    void initTestCase() {
        QVERIFY(m_env.isValid());
        QVERIFY(m_server.listen());
        m_settings = std::make_unique<platform::SettingsStore>();
        // Short, so that a stalled transfer gives up quickly.
        m_settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("0.5"));
        // untrustedCertificateIsRefused raises FetchTimeout on this same store while the fetcher
        // exists, then sets it back to 0.5.
        m_fetcher = std::make_unique<platform::HttpFetcher>(m_settings.get());
    }

    void timeoutComesFromTheSettings() {
        // A setting of "0.5" seconds gives 500 ms. A fetcher with no settings store falls back to
        // 30000 ms.
        QCOMPARE(m_fetcher->timeoutMs(), 500);
        platform::HttpFetcher withoutSettings;
        QCOMPARE(withoutSettings.timeoutMs(), 30000);
    }

    void outlandishTimeoutIsCapped_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("ms");
        // Huge and infinite values are clamped to 86400000 ms, which is 24 hours.
        QTest::newRow("huge") << "1e300" << 86400000;
        QTest::newRow("infinite") << "inf" << 86400000;
        // A positive value below a millisecond rounds up to 1 ms instead of 0.
        QTest::newRow("tiny") << "0.0000001" << 1;
        // NaN and negative values are not clamped. They give the same 30000 ms default as having
        // no settings at all.
        QTest::newRow("not a number") << "nan" << 30000;
        QTest::newRow("negative") << "-5" << 30000;
    }
    void outlandishTimeoutIsCapped() {
        QFETCH(QString, setting);
        QFETCH(int, ms);
        // Each row builds its own TempAppEnv and SettingsStore and leaves the shared m_settings at
        // its 0.5 value.
        TempAppEnv env;
        platform::SettingsStore settings;
        settings.set(QStringLiteral("FetchTimeout"), setting);
        QCOMPARE(platform::HttpFetcher(&settings).timeoutMs(), ms);
    }

    void failedFetchLeavesTargetAlone_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<qint64>("cap");
        const qint64 image = platform::ImageMaxBytes;
        // Each row uses its own path, so a response set up by one row does not answer another.
        QTest::newRow("not found") << "/missing" << 404 << int(Fault::None) << 0 << 100 << image;
        QTest::newRow("server error") << "/broken" << 500 << int(Fault::None) << 0 << 100 << image;
        QTest::newRow("stall mid body")
            << "/stall" << 200 << int(Fault::StallMidBody) << 0 << 4000 << image;
        // The server waits 5 s before answering, ten times the 0.5 s timeout.
        QTest::newRow("no answer before time-out")
            << "/late" << 200 << int(Fault::None) << 5000 << 100 << image;
        QTest::newRow("body cut short")
            << "/short" << 200 << int(Fault::Truncated) << 0 << 4000 << image;
        // The announced length is one byte over the cap of 1000, which tests the boundary.
        QTest::newRow("announced length over the cap")
            << "/huge" << 200 << int(Fault::None) << 0 << 1001 << qint64(1000);
    }
    void failedFetchLeavesTargetAlone() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(int, fault);
        QFETCH(int, delayMs);
        QFETCH(int, bodyBytes);
        QFETCH(qint64, cap);
        TestHttpServer::Response r;
        r.status = status;
        r.body = QByteArray(bodyBytes, 'x');
        r.fault = Fault(fault);
        r.delayMs = delayMs;
        m_server.setResponse(path, r);

        const QString file = target(QStringLiteral("kept.dat"));
        // Existing content proves that a failed fetch neither truncates nor overwrites the target.
        QVERIFY(writeFile(file, "old content"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!m_fetcher->DownloadFile(m_server.url(path), file, cap));
        // Well before the server's own delay or a stall would have ended.
        QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(readFile(file), QByteArray("old content"));
        // QDir::Hidden is included, so a leftover partial or temporary file of any name would make
        // this list longer.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("kept.dat")});
    }

    void unreachableOrUnusableTargets_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("file");
        // unreachableUrl comes from the test support code, and the row name says nothing listens
        // at that address.
        QTest::newRow("nothing listens") << unreachableUrl() << "kept.dat";
        QTest::newRow("not an http address") << "file:///etc/hostname"
                                             << "kept.dat";
        QTest::newRow("empty address") << ""
                                       << "kept.dat";
        // The address is fine, so only the missing parent folders can make this fetch fail.
        QTest::newRow("folder missing") << m_server.url("/ok") << "no/such/folder/x.dat";
    }
    void unreachableOrUnusableTargets() {
        QFETCH(QString, url);
        QFETCH(QString, file);
        TestHttpServer::Response ok;
        ok.body = "fresh";
        m_server.setResponse(QStringLiteral("/ok"), ok);
        QVERIFY(writeFile(target(QStringLiteral("kept.dat")), "old content"));
        // The two-argument call uses DownloadFile's default cap.
        QVERIFY(!m_fetcher->DownloadFile(url, target(file)));
        QCOMPARE(readFile(target(QStringLiteral("kept.dat"))), QByteArray("old content"));
        // The fetcher must not create the missing parent folders on its way to failing.
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("no"))));
    }

    void blankInThePathIsSent() {
        TestHttpServer::Response r;
        r.body = "user list";
        // The response exists only under the path with a literal blank. The fetch therefore
        // succeeds only if the request reaches that path, and the target name carries a blank too.
        m_server.setResponse(QStringLiteral("/download/skyvane/User channels.dat"), r);
        const QString file = target(QStringLiteral("User channels.tmp"));
        QVERIFY(m_fetcher->DownloadFile(m_server.url("/download/skyvane/User channels.dat"), file));
        QCOMPARE(readFile(file), r.body);
    }

    void secondDownloadReplacesTheFirst() {
        TestHttpServer::Response r;
        r.body = "a first body that is rather long";
        m_server.setResponse(QStringLiteral("/doc"), r);
        const QString file = target(QStringLiteral("doc.txt"));
        QVERIFY(m_fetcher->DownloadFile(m_server.url("/doc"), file));
        QCOMPARE(readFile(file), r.body);
        // The second body is shorter than the first. Comparing whole contents catches any tail of
        // the longer first body left in the file.
        r.body = "second";
        m_server.setResponse(QStringLiteral("/doc"), r);
        QVERIFY(m_fetcher->DownloadFile(m_server.url("/doc"), file));
        QCOMPARE(readFile(file), QByteArray("second"));
    }

    void redirectsAreFollowedAndCaseIsIgnored() {
        TestHttpServer::Response r;
        r.body = "moved here";
        m_server.setResponse(QStringLiteral("/new"), r);
        // /old answers with a redirect to the full URL of /new, and only /new has a body.
        m_server.setRedirect(QStringLiteral("/old"), m_server.url("/new"));
        QVERIFY(writeFile(target(QStringLiteral("Links.TXT")), "old"));
        // The target is spelled in lower case while the existing file is "Links.TXT".
        QVERIFY(m_fetcher->DownloadFile(m_server.url("/old"), target(QStringLiteral("links.txt"))));
        // One file, under the spelling it had.
        QCOMPARE(readFile(target(QStringLiteral("Links.TXT"))), QByteArray("moved here"));
        // The fetcher wrote into the existing file whose name differs only in case, and created no
        // second file.
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("links.txt"))));
    }

    void unannouncedBodyOverTheCapIsRefused() {
        TestHttpServer::Response r;
        r.body = QByteArray(int(platform::TextListMaxBytes) + 10, 'a');
        // CloseEarly with faultAfterBytes equal to the body size ends the body by closing the
        // connection after its last byte.
        r.fault = Fault::CloseEarly;
        r.faultAfterBytes = r.body.size();
        m_server.setResponse(QStringLiteral("/list"), r);
        const QString file = target(QStringLiteral("list.dat"));
        QVERIFY(!m_fetcher->DownloadFile(m_server.url("/list"), file, platform::TextListMaxBytes));
        QVERIFY(!QFileInfo::exists(file));
        // faultAfterBytes must follow the resize so that the close still comes right after the
        // whole 1000-byte body.
        r.body.resize(1000);
        r.faultAfterBytes = r.body.size();
        m_server.setResponse(QStringLiteral("/list"), r);
        // 1000 bytes is far under the text-list cap, so a close-delimited body that fits is
        // accepted and stored.
        QVERIFY(m_fetcher->DownloadFile(m_server.url("/list"), file, platform::TextListMaxBytes));
        QCOMPARE(readFile(file).size(), 1000);
    }

    void jobsStoreOnlyWhenWaitedFor() {
        TestHttpServer::Response r;
        for (int i = 0; i < 3; ++i) {
            r.body = "page " + QByteArray::number(i);
            // The delays are 200, 100 and 0 ms for p0, p1 and p2.
            r.delayMs = 200 - i * 100; // the last one answers first
            m_server.setResponse(QStringLiteral("/p%1").arg(i), r);
        }
        std::vector<std::unique_ptr<platform::FetchJob>> jobs;
        for (int i = 0; i < 3; ++i)
            jobs.push_back(m_fetcher->start(m_server.url(QStringLiteral("/p%1").arg(i)),
                                            target(QStringLiteral("p%1").arg(i))));
        // QTRY_VERIFY keeps the event loop turning until job 2 reports it has finished.
        QTRY_VERIFY(jobs[2]->isFinished());
        QVERIFY(jobs[2]->succeeded());
        // Job 2 has finished and succeeded, yet nothing is written until someone waits on it.
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("p2"))));
        QVERIFY(jobs[0]->wait());
        QCOMPARE(readFile(target(QStringLiteral("p0"))), QByteArray("page 0"));
        // p1, with its 100 ms delay, is likely done by the time p0's 200 ms answer arrives, but it
        // has not been waited on, so no file exists.
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("p1"))));
        jobs[1].reset(); // given up: nothing is stored
        QVERIFY(jobs[2]->wait());
        // A second wait on a job that has already stored its file still returns true.
        QVERIFY(jobs[2]->wait());
        QCOMPARE(readFile(target(QStringLiteral("p2"))), QByteArray("page 2"));
        // 300 ms is longer than any of the delays, so p1's answer has surely come. The dropped job
        // still stores nothing.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("p1"))));
    }

    void downloadImageLeavesExactlyTheNewBytes() {
        TestHttpServer::Response r;
        // The body holds a zero byte, so the length of 6 is given explicitly; the char-pointer
        // constructor alone would stop at that byte.
        r.body = QByteArray("\x00\x01GIF\xff", 6);
        m_server.setResponse(QStringLiteral("/img.gif"), r);
        const QString file = target(QStringLiteral("latest.gif"));
        // The old file is 5000 bytes and the new body is 6. An exact comparison shows that no tail
        // of the old content survives.
        QVERIFY(writeFile(file, QByteArray(5000, 'o')));
        RecordingStatus status;
        QVERIFY(m_fetcher->DownloadImage(m_server.url("/img.gif"), file, &status));
        QCOMPARE(readFile(file), r.body);
        // A successful image download records nothing in the status log.
        QVERIFY(status.log.isEmpty());
    }

    void downloadImageReportsAnUnreachableServer() {
        const QString file = target(QStringLiteral("latest2.gif"));
        QVERIFY(writeFile(file, "previous"));
        RecordingStatus status;
        // The seconds shown may change during the call, so the text may carry either the time
        // before it or the time after it.
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(!m_fetcher->DownloadImage(unreachableUrl(), file, &status));
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(status.log.size(), 1);
        const QString text = status.panelText(1);
        QVERIFY(text == "Error Downloading @ " + platform::generalDateText(before) ||
                text == "Error Downloading @ " + platform::generalDateText(after));
        QCOMPARE(readFile(file), QByteArray("previous"));
    }

    // More transfers to one host than it gets connections: the later ones wait their
    // turn, and neither the idle time-out nor the overall limit counts the wait.
    void queuedTransfersWaitWithoutTimingOut() {
        FetchRig rig;
        // The idle timeout of 1.5 s is shorter than the 2.4 s each transfer takes, so the timeout
        // only holds because each transfer keeps delivering pieces.
        QVERIFY(rig.start(false, QStringLiteral("1.5")));
        rig.settings->set(QStringLiteral("FetchDeadline"), QStringLiteral("4"));
        const TestHttpServer::Response slow = steadyBody(25, 100); // 2.4 s each
        rig.server.setResponse(QStringLiteral("/slow"), slow);
        constexpr int kTransfers = 8;
        std::vector<std::unique_ptr<platform::FetchJob>> jobs;
        // The distinct queries keep the eight URLs apart, while the server counts them all under
        // /slow.
        for (int i = 0; i < kTransfers; ++i)
            jobs.push_back(rig.fetcher->start(rig.server.url(QStringLiteral("/slow?%1").arg(i)),
                                              target(QStringLiteral("slow%1").arg(i)), kSmallCap));
        // Failures are collected with their error text, so one run reports every job that failed
        // rather than only the first.
        QStringList failed;
        for (int i = 0; i < kTransfers; ++i) {
            if (!jobs[i]->wait())
                failed.append(QStringLiteral("%1 (%2)").arg(i + 1).arg(jobs[i]->errorString()));
        }
        QCOMPARE(failed, QStringList());
        for (int i = 0; i < kTransfers; ++i)
            QCOMPARE(readFile(target(QStringLiteral("slow%1").arg(i))), slow.body);
        // Exactly one request per transfer, so no job passed by retrying.
        QCOMPARE(rig.server.requestCount(QStringLiteral("/slow")), kTransfers);
    }

    // A server that sends a byte now and then, well inside the idle time-out, is given
    // up at the overall limit.
    void drippingServerMeetsTheOverallLimit() {
        FetchRig rig;
        QVERIFY(rig.start(false, QStringLiteral("1")));
        rig.settings->set(QStringLiteral("FetchDeadline"), QStringLiteral("1"));
        rig.server.setResponse(QStringLiteral("/drip"), steadyBody(1000, 100, 1)); // 100 s
        const QString file = target(QStringLiteral("drip.dat"));
        QVERIFY(writeFile(file, "old content"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.fetcher->DownloadFile(rig.server.url("/drip"), file, kSmallCap));
        // At one byte every 100 ms the body would take about 100 s. 20 s is generous for a 1 s
        // limit plus the small cap's share.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(readFile(file), QByteArray("old content"));
    }

    void overallLimitScalesWithTheCap_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<int>("expectedMs");
        // The rows fit a limit that grows with both the setting and the cap. With a 64 KiB cap,
        // 2.5 gives 3000 ms. The text-list cap gives 18000 ms at 10 and 68000 ms when the setting
        // is empty or not a number.
        QTest::newRow("text list, default") << "" << platform::TextListMaxBytes << 68000;
        QTest::newRow("image, default") << "" << platform::ImageMaxBytes << 572000;
        QTest::newRow("text list, set") << "10" << platform::TextListMaxBytes << 18000;
        QTest::newRow("small cap, set") << "2.5" << qint64(64 * 1024) << 3000;
        QTest::newRow("not a number") << "soon" << platform::TextListMaxBytes << 68000;
    }
    void overallLimitScalesWithTheCap() {
        QFETCH(QString, setting);
        QFETCH(qint64, cap);
        QFETCH(int, expectedMs);
        platform::SettingsStore settings;
        settings.set(QStringLiteral("FetchDeadline"), setting);
        const platform::HttpFetcher fetcher(&settings);
        QCOMPARE(fetcher.deadlineMs(cap), expectedMs);
    }

    // The server cuts a chunked body off before its last chunk, on a connection of its
    // own or on one that has just served a whole answer: never stored, never true.
    void cutChunkedBodyIsNeverStored_data() {
        QTest::addColumn<bool>("reused");
        QTest::newRow("fresh connection") << false;
        QTest::newRow("reused connection") << true;
    }
    void cutChunkedBodyIsNeverStored() {
        QFETCH(bool, reused);
        FetchRig rig;
        // A rig of its own keeps the connection counts of this slot apart from the shared server.
        QVERIFY(rig.start(false));
        TestHttpServer::Response whole;
        whole.body = "complete";
        rig.server.setResponse(QStringLiteral("/whole"), whole);
        TestHttpServer::Response cut;
        cut.body = "hello, and the rest that never comes";
        cut.fault = Fault::CutChunked;
        // Only the five bytes "hello" go out before the chunked body is cut.
        cut.faultAfterBytes = 5;
        rig.server.setResponse(QStringLiteral("/cut"), cut);

        // Forty rounds give any timing-dependent acceptance of a cut body many chances to show.
        constexpr int kRounds = 40;
        const QString file = target(QStringLiteral("cut.dat"));
        QVERIFY(writeFile(file, "old content"));
        int stored = 0;
        for (int i = 0; i < kRounds; ++i) {
            if (reused)
                QVERIFY(rig.fetcher->DownloadFile(rig.server.url("/whole"),
                                                  target(QStringLiteral("whole.dat"))));
            // The bool result adds 0 or 1, so the count of stored cut bodies must stay at 0.
            stored += rig.fetcher->DownloadFile(rig.server.url("/cut"), file);
            QCOMPARE(readFile(file), QByteArray("old content"));
        }
        QCOMPARE(stored, 0);
        QCOMPARE(rig.server.requestCount(QStringLiteral("/cut")), kRounds);
        // Reused: each cut answer came on the connection of the whole one before it.
        QCOMPARE(rig.server.connectionCount(), kRounds);
    }

    void chunkedAndSlowBodiesArriveWhole_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("pieceBytes");
        QTest::newRow("chunked, one chunk") << true << 0;
        QTest::newRow("chunked, many chunks") << true << 700;
        QTest::newRow("length, in pieces") << false << 700;
    }
    void chunkedAndSlowBodiesArriveWhole() {
        QFETCH(bool, chunked);
        QFETCH(int, pieceBytes);
        TestHttpServer::Response r;
        // The body is "0 1 2 … 999 " and comes to 3890 bytes. At 700 bytes per piece, that is six
        // pieces 10 ms apart.
        for (int i = 0; i < 1000; ++i)
            r.body += QByteArray::number(i) + ' ';
        r.chunked = chunked;
        r.pieceBytes = pieceBytes;
        r.pieceIntervalMs = 10;
        m_server.setResponse(QStringLiteral("/pieces"), r);
        const QString file = target(QStringLiteral("pieces.dat"));
        QVERIFY(m_fetcher->DownloadFile(m_server.url("/pieces"), file));
        QCOMPARE(readFile(file), r.body);
    }

    // A server whose certificate no authority vouches for is refused; nothing is stored.
    void untrustedCertificateIsRefused() {
        QTemporaryDir keys;
        const QString key = keys.filePath(QStringLiteral("key.pem"));
        const QString cert = keys.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                       "-days", "2", "-keyout", key, "-out", cert});
        // Generating a key can be slow on a loaded machine, so openssl gets up to a minute.
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile keyFile(key), certFile(cert);
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        QVERIFY(!tls.privateKey().isNull() && !tls.localCertificate().isNull());
        QSslServer server;
        server.setSslConfiguration(tls);
        int handshakes = 0;
        // The count shows the fetcher reached the TLS handshake, which separates a refusal from a
        // failed connect.
        connect(&server, &QSslServer::startedEncryptionHandshake, this, [&] { ++handshakes; });
        QVERIFY(server.listen(QHostAddress::LocalHost));

        const QString file = target(QStringLiteral("secure.dat"));
        QVERIFY(writeFile(file, "old content"));
        // The handshake, not a stall, must end this fetch: time enough for it on a slow
        // (sanitized, loaded) machine.
        m_settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("20"));
        // The guard puts the 0.5 s timeout back even when a QVERIFY below returns early, so later
        // slots keep their short timeout.
        const auto restore = qScopeGuard(
            [&] { m_settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("0.5")); });
        // A FetchJob is used instead of DownloadFile so that its error text can be checked.
        const auto job = m_fetcher->start(
            QStringLiteral("https://127.0.0.1:%1/list.dat").arg(server.serverPort()), file);
        QVERIFY(!job->wait());
        QVERIFY2(job->errorString().contains(QStringLiteral("certificate"), Qt::CaseInsensitive),
                 qPrintable(job->errorString()));
        // Exactly one handshake, so the refused fetch was not tried again.
        QCOMPARE(handshakes, 1);
        QCOMPARE(readFile(file), QByteArray("old content"));
    }

    // A host whose name cannot be looked up fails every transfer to it at once, the
    // ones still waiting for a connection included.
    void unknownHostFailsEveryTransferToIt() {
        std::vector<std::unique_ptr<platform::FetchJob>> jobs;
        // Twice the number of connections per host means some jobs are still queued when the name
        // lookup fails. The .invalid domain is reserved and never resolves.
        for (int i = 0; i < 2 * platform::ConnectionsPerHost; ++i)
            jobs.push_back(
                m_fetcher->start(QStringLiteral("http://skyvane-missing.invalid/p%1").arg(i),
                                 target(QStringLiteral("missing%1").arg(i))));
        for (const auto& job : jobs) {
            // Each job, queued or not, must fail and report the host as not found.
            QVERIFY(!job->wait());
            QVERIFY2(job->hostNotFound(), qPrintable(job->errorString()));
        }
    }

    // Fetches go where the system's proxy settings say: here the variables, read at
    // each transfer. The proxy is a loopback server of the test's own; the hosts asked
    // for do not exist, so only the proxy can answer for them.
    void fetchesFollowTheSystemProxy_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("noProxy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("proxySees");
        // The proxy answers for /list.dat, so the body stored can only have come through it.
        QTest::newRow("http through http_proxy")
            << "http_proxy"
            << ""
            << "http://skyvane-proxied.invalid/list.dat" << true << "GET /list.dat";
        // The test server logs the CONNECT but does not tunnel, so nothing is stored.
        QTest::newRow("https tunnelled through https_proxy")
            << "https_proxy"
            << ""
            << "https://skyvane-proxied.invalid/list.dat" << false
            << "CONNECT /skyvane-proxied.invalid:443";
        // The host bypasses the proxy, so a direct lookup of the made-up name fails and the proxy
        // log stays empty.
        QTest::newRow("host named in no_proxy")
            << "http_proxy"
            << "skyvane-proxied.invalid"
            << "http://skyvane-proxied.invalid/list.dat" << false << "";
    }
    void fetchesFollowTheSystemProxy() {
        QFETCH(QString, variable);
        QFETCH(QString, noProxy);
        QFETCH(QString, url);
        QFETCH(bool, stored);
        QFETCH(QString, proxySees);
        TestHttpServer proxy;
        QVERIFY(proxy.listen());
        TestHttpServer::Response r;
        r.body = "through the proxy";
        proxy.setResponse(QStringLiteral("/list.dat"), r);

        // The desktop-session variables are cleared along with the proxy variables, so only what
        // this test sets is in play.
        const QList<QByteArray> names{"http_proxy",
                                      "https_proxy",
                                      "no_proxy",
                                      "all_proxy",
                                      "XDG_CURRENT_DESKTOP",
                                      "DESKTOP_SESSION",
                                      "GNOME_DESKTOP_SESSION_ID",
                                      "KDE_FULL_SESSION"};
        // std::optional tells a variable that was unset apart from one set to an empty value, so
        // each is restored to exactly its former state.
        QList<QPair<QByteArray, std::optional<QByteArray>>> saved;
        for (const QByteArray& name : names) {
            saved.append({name, qEnvironmentVariableIsSet(name.constData())
                                    ? std::optional<QByteArray>(qgetenv(name.constData()))
                                    : std::nullopt});
            qunsetenv(name.constData());
        }
        const auto restore = qScopeGuard([&] {
            for (const auto& [name, value] : saved) {
                if (value)
                    qputenv(name.constData(), *value);
                else
                    qunsetenv(name.constData());
            }
        });
        // proxy.url with an empty path gives the proxy's own base address as the variable's value.
        qputenv(variable.toLatin1().constData(), proxy.url(QString()).toLatin1());
        if (!noProxy.isEmpty())
            qputenv("no_proxy", noProxy.toLatin1());

        const QString file = target(QStringLiteral("proxied.dat"));
        // Removed first, so a file left by an earlier row cannot pass for a stored one. An absent
        // file reads as empty below.
        QFile::remove(file);
        QCOMPARE(m_fetcher->DownloadFile(url, file), stored);
        QCOMPARE(readFile(file), stored ? r.body : QByteArray());
        QCOMPARE(proxy.requestLog(), proxySees.isEmpty() ? QStringList() : QStringList{proxySees});
    }

    void generalDateTextShowsDateAndSeconds() {
        // A fixed UK English locale makes the expected text day-first with a 24-hour clock.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QString text =
            platform::generalDateText(QDateTime(QDate(2005, 1, 2), QTime(13, 4, 5)));
        // The default locale is restored before QCOMPARE, which returns early on failure and would
        // otherwise leave the UK default in place.
        QLocale::setDefault(QLocale::system());
        QCOMPARE(text, QStringLiteral("02/01/2005 13:04:05"));
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include that follows is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFetch)
#include "test_fetch.moc"
