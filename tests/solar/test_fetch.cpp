#include "platform/Http.h"
#include "platform/Settings.h"
#include "solar/SolarTestSupport.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using Fault = TestHttpServer::Fault;

class TestFetch : public QObject {
    Q_OBJECT

private:
    TempAppEnv m_env;
    TestHttpServer m_server;
    std::unique_ptr<platform::SettingsStore> m_settings;
    std::unique_ptr<platform::HttpFetcher> m_fetcher;
    QTemporaryDir m_dir;

    QString target(const QString& name) const { return m_dir.path() + u'/' + name; }

private slots:
    void initTestCase() {
        QVERIFY(m_env.isValid());
        QVERIFY(m_server.listen());
        m_settings = std::make_unique<platform::SettingsStore>();
        // Short, so that a stalled transfer gives up quickly.
        m_settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("0.5"));
        m_fetcher = std::make_unique<platform::HttpFetcher>(m_settings.get());
    }

    void timeoutComesFromTheSettings() {
        QCOMPARE(m_fetcher->timeoutMs(), 500);
        platform::HttpFetcher withoutSettings;
        QCOMPARE(withoutSettings.timeoutMs(), 30000);
    }

    void outlandishTimeoutIsCapped_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("ms");
        QTest::newRow("huge") << "1e300" << 86400000;
        QTest::newRow("infinite") << "inf" << 86400000;
        QTest::newRow("tiny") << "0.0000001" << 1;
        QTest::newRow("not a number") << "nan" << 30000;
        QTest::newRow("negative") << "-5" << 30000;
    }
    void outlandishTimeoutIsCapped() {
        QFETCH(QString, setting);
        QFETCH(int, ms);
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
        QTest::newRow("not found") << "/missing" << 404 << int(Fault::None) << 0 << 100 << image;
        QTest::newRow("server error") << "/broken" << 500 << int(Fault::None) << 0 << 100 << image;
        QTest::newRow("stall mid body")
            << "/stall" << 200 << int(Fault::StallMidBody) << 0 << 4000 << image;
        QTest::newRow("no answer before time-out")
            << "/late" << 200 << int(Fault::None) << 5000 << 100 << image;
        QTest::newRow("body cut short")
            << "/short" << 200 << int(Fault::Truncated) << 0 << 4000 << image;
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
        QVERIFY(writeFile(file, "old content"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!m_fetcher->DownloadFile(m_server.url(path), file, cap));
        // Well before the server's own delay or a stall would have ended.
        QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(readFile(file), QByteArray("old content"));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("kept.dat")});
    }

    void unreachableOrUnusableTargets_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("file");
        QTest::newRow("nothing listens") << unreachableUrl() << "kept.dat";
        QTest::newRow("not an http address") << "file:///etc/hostname"
                                             << "kept.dat";
        QTest::newRow("empty address") << ""
                                       << "kept.dat";
        QTest::newRow("folder missing") << m_server.url("/ok") << "no/such/folder/x.dat";
    }
    void unreachableOrUnusableTargets() {
        QFETCH(QString, url);
        QFETCH(QString, file);
        TestHttpServer::Response ok;
        ok.body = "fresh";
        m_server.setResponse(QStringLiteral("/ok"), ok);
        QVERIFY(writeFile(target(QStringLiteral("kept.dat")), "old content"));
        QVERIFY(!m_fetcher->DownloadFile(url, target(file)));
        QCOMPARE(readFile(target(QStringLiteral("kept.dat"))), QByteArray("old content"));
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("no"))));
    }

    void blankInThePathIsSent() {
        TestHttpServer::Response r;
        r.body = "user list";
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
        r.body = "second";
        m_server.setResponse(QStringLiteral("/doc"), r);
        QVERIFY(m_fetcher->DownloadFile(m_server.url("/doc"), file));
        QCOMPARE(readFile(file), QByteArray("second"));
    }

    void redirectsAreFollowedAndCaseIsIgnored() {
        TestHttpServer::Response r;
        r.body = "moved here";
        m_server.setResponse(QStringLiteral("/new"), r);
        m_server.setRedirect(QStringLiteral("/old"), m_server.url("/new"));
        QVERIFY(writeFile(target(QStringLiteral("Links.TXT")), "old"));
        QVERIFY(m_fetcher->DownloadFile(m_server.url("/old"), target(QStringLiteral("links.txt"))));
        // One file, under the spelling it had.
        QCOMPARE(readFile(target(QStringLiteral("Links.TXT"))), QByteArray("moved here"));
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("links.txt"))));
    }

    void unannouncedBodyOverTheCapIsRefused() {
        TestHttpServer::Response r;
        r.body = QByteArray(int(platform::TextListMaxBytes) + 10, 'a');
        r.fault = Fault::CloseEarly;
        r.faultAfterBytes = r.body.size();
        m_server.setResponse(QStringLiteral("/list"), r);
        const QString file = target(QStringLiteral("list.dat"));
        QVERIFY(!m_fetcher->DownloadFile(m_server.url("/list"), file, platform::TextListMaxBytes));
        QVERIFY(!QFileInfo::exists(file));
        r.body.resize(1000);
        r.faultAfterBytes = r.body.size();
        m_server.setResponse(QStringLiteral("/list"), r);
        QVERIFY(m_fetcher->DownloadFile(m_server.url("/list"), file, platform::TextListMaxBytes));
        QCOMPARE(readFile(file).size(), 1000);
    }

    void jobsStoreOnlyWhenWaitedFor() {
        TestHttpServer::Response r;
        for (int i = 0; i < 3; ++i) {
            r.body = "page " + QByteArray::number(i);
            r.delayMs = 200 - i * 100; // the last one answers first
            m_server.setResponse(QStringLiteral("/p%1").arg(i), r);
        }
        std::vector<std::unique_ptr<platform::FetchJob>> jobs;
        for (int i = 0; i < 3; ++i)
            jobs.push_back(m_fetcher->start(m_server.url(QStringLiteral("/p%1").arg(i)),
                                            target(QStringLiteral("p%1").arg(i))));
        QTRY_VERIFY(jobs[2]->isFinished());
        QVERIFY(jobs[2]->succeeded());
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("p2"))));
        QVERIFY(jobs[0]->wait());
        QCOMPARE(readFile(target(QStringLiteral("p0"))), QByteArray("page 0"));
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("p1"))));
        jobs[1].reset(); // given up: nothing is stored
        QVERIFY(jobs[2]->wait());
        QVERIFY(jobs[2]->wait());
        QCOMPARE(readFile(target(QStringLiteral("p2"))), QByteArray("page 2"));
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("p1"))));
    }

    void downloadImageLeavesExactlyTheNewBytes() {
        TestHttpServer::Response r;
        r.body = QByteArray("\x00\x01GIF\xff", 6);
        m_server.setResponse(QStringLiteral("/img.gif"), r);
        const QString file = target(QStringLiteral("latest.gif"));
        QVERIFY(writeFile(file, QByteArray(5000, 'o')));
        RecordingStatus status;
        QVERIFY(m_fetcher->DownloadImage(m_server.url("/img.gif"), file, &status));
        QCOMPARE(readFile(file), r.body);
        QVERIFY(status.log.isEmpty());
    }

    void downloadImageReportsAnUnreachableServer() {
        const QString file = target(QStringLiteral("latest2.gif"));
        QVERIFY(writeFile(file, "previous"));
        RecordingStatus status;
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(!m_fetcher->DownloadImage(unreachableUrl(), file, &status));
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(status.log.size(), 1);
        const QString text = status.panelText(1);
        QVERIFY(text == "Error Downloading @ " + platform::generalDateText(before) ||
                text == "Error Downloading @ " + platform::generalDateText(after));
        QCOMPARE(readFile(file), QByteArray("previous"));
    }

    void generalDateTextShowsDateAndSeconds() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QString text =
            platform::generalDateText(QDateTime(QDate(2005, 1, 2), QTime(13, 4, 5)));
        QLocale::setDefault(QLocale::system());
        QCOMPARE(text, QStringLiteral("02/01/2005 13:04:05"));
    }
};

QTEST_GUILESS_MAIN(TestFetch)
#include "test_fetch.moc"
