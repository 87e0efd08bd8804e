#include "platform/StreamPlayer.h"
#include "support/ClosedPort.h"
#include "support/MediaFixtures.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Response = TestHttpServer::Response;

namespace {

constexpr int kStartMs = 20000; // generous: the backend starts in well under a second

QList<PlayState> statesOf(const QSignalSpy& spy) {
    QList<PlayState> states;
    for (const QList<QVariant>& args : spy)
        states << args.at(0).value<PlayState>();
    return states;
}

Response media(const QByteArray& body, const QByteArray& type) {
    Response r;
    r.body = body;
    r.contentType = type;
    return r;
}

} // namespace

class TestStreamPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playPauseStop_data();
    void playPauseStop();
    void clipEndStops();
    void liveStreamHasNoLength();
    void titleIsAnnounced();
    void failuresRaiseErrorWithText_data();
    void failuresRaiseErrorWithText();
    void silentServerIsGivenUp();
    void volumeIsClamped_data();
    void volumeIsClamped();

private:
    TestHttpServer m_server;
    QTemporaryDir m_dir;
    QByteArray m_wav;
    QByteArray m_avi;
};

void TestStreamPlayer::initTestCase() {
    QVERIFY(m_server.listen());
    QVERIFY(m_dir.isValid());
    m_wav = mediafixtures::makeWav(4000);
    m_avi = mediafixtures::makeMjpegAvi(40); // 4 s at 10 frames a second
    m_server.setResponse("/tone.wav", media(m_wav, "audio/wav"));
    m_server.setResponse("/colours.avi", media(m_avi, "video/x-msvideo"));
    QFile local(m_dir.filePath("tone.wav"));
    QVERIFY(local.open(QIODevice::WriteOnly));
    local.write(m_wav);
}

void TestStreamPlayer::playPauseStop_data() {
    QTest::addColumn<QString>("source"); // a server path, or a file in the test folder
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<int>("hasVideo");
    QTest::addColumn<qint64>("bytes");

    QTest::newRow("sound over http") << "/tone.wav" << false << 0 << qint64(m_wav.size());
    QTest::newRow("video over http") << "/colours.avi" << false << 1 << qint64(m_avi.size());
    QTest::newRow("sound from a local path, auto-start")
        << "tone.wav" << true << 0 << qint64(m_wav.size());
}

void TestStreamPlayer::playPauseStop() {
    QFETCH(QString, source);
    QFETCH(bool, autoStart);
    QFETCH(int, hasVideo);
    QFETCH(qint64, bytes);
    const bool remote = source.startsWith(u'/');
    const QString link = remote ? m_server.url(source) : m_dir.filePath(source);

    StreamPlayer player;
    player.setVolume(0); // a test run makes no sound
    player.resize(160, 120);
    player.show();
    QSignalSpy states(&player, &StreamPlayer::playStateChanged);
    QSignalSpy buffering(&player, &StreamPlayer::bufferingProgress);
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    // What a listener reads at the moment "playing" is announced.
    int videoAtPlaying = -1;
    qint32 lengthAtPlaying = -1;
    connect(&player, &StreamPlayer::playStateChanged, this, [&](PlayState state) {
        if (state == PlayState::Playing && videoAtPlaying < 0) {
            videoAtPlaying = player.hasVideo();
            lengthAtPlaying = player.length();
        }
    });

    player.setAutoStart(autoStart);
    player.setSource(link);
    QCOMPARE(player.source(), link);
    if (!autoStart) {
        QCOMPARE(player.playState(), PlayState::Stopped); // setting the source alone starts nothing
        QVERIFY(states.isEmpty());
        player.play();
    }
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(5).toString()));

    // Connecting or buffering first, then playing; nothing else on the way.
    const QList<PlayState> seen = statesOf(states);
    QVERIFY2(seen.first() == PlayState::Contacting || seen.first() == PlayState::Buffering,
             qPrintable(QString::number(int(seen.first()))));
    QCOMPARE(seen.last(), PlayState::Playing);
    QCOMPARE(seen.count(PlayState::Playing), 1);
    QVERIFY(!seen.contains(PlayState::Stopped) && !seen.contains(PlayState::Paused));
    // The fill is reported complete by the time the clip plays.
    QVERIFY(!buffering.isEmpty());
    QCOMPARE(buffering.last().at(1).toInt(), 100);

    // What a listener asks for on "playing" is already known then.
    QCOMPARE(videoAtPlaying, hasVideo);
    QVERIFY2(qAbs(lengthAtPlaying - 4000) <= 100, qPrintable(QString::number(lengthAtPlaying)));
    QCOMPARE(player.hasVideo(), hasVideo);
    QCOMPARE(player.length(), lengthAtPlaying);
    const qint64 average = bytes * 8 * 1000 / 4000;
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(player.bandwidthAverage() - average) <= average / 10,
                              qPrintable(QString::number(player.bandwidthAverage())), kStartMs);
    QVERIFY(player.bandwidth() >= 2000);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 500, kStartMs);

    player.pause();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Paused, kStartMs);
    QCOMPARE(states.last().at(0).value<PlayState>(), PlayState::Paused);
    const qint32 pausedAt = player.position();
    QVERIFY(pausedAt > 500 && pausedAt < 4000);

    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    QVERIFY(player.position() >= pausedAt - 100); // resumed, not restarted

    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    QCOMPARE(states.last().at(0).value<PlayState>(), PlayState::Stopped);
    QCOMPARE(player.length(), 0);
    QCOMPARE(player.position(), 0);
    QCOMPARE(player.bandwidth(), 0);

    // Playing again after a stop connects again.
    const int requestsBefore = remote ? m_server.requestCount(source) : 0;
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    if (remote)
        QVERIFY(m_server.requestCount(source) > requestsBefore);
    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    QVERIFY(errors.isEmpty());
}

void TestStreamPlayer::clipEndStops() {
    m_server.setResponse("/short.wav", media(mediafixtures::makeWav(400), "audio/wav"));
    StreamPlayer player;
    player.setVolume(0);
    QSignalSpy states(&player, &StreamPlayer::playStateChanged);
    player.setSource(m_server.url("/short.wav"));
    player.play();
    // The clip may be over before a poll sees it playing; the events tell it all.
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(states).contains(PlayState::Playing) &&
                                 player.playState() == PlayState::Stopped,
                             kStartMs);
    QCOMPARE(states.last().at(0).value<PlayState>(), PlayState::Stopped);

    // A play after the end starts the clip again.
    states.clear();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(states).contains(PlayState::Playing), kStartMs);
    player.stop();
}

// Radio-style: bare samples served without a length, so no length can be known.
void TestStreamPlayer::liveStreamHasNoLength() {
    Response live = media(mediafixtures::makeL16(4000), "audio/L16;rate=8000;channels=1");
    live.fault = TestHttpServer::Fault::CloseEarly; // no Content-Length, then the body
    live.faultAfterBytes = live.body.size();
    m_server.setResponse("/radio", live);

    StreamPlayer player;
    player.setVolume(0);
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    player.setSource(m_server.url("/radio"));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 0, kStartMs);
    QVERIFY2(player.length() <= 0, qPrintable(QString::number(player.length())));
    QCOMPARE(player.hasVideo(), 0);
    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    QVERIFY(errors.isEmpty());
}

void TestStreamPlayer::titleIsAnnounced() {
    m_server.setResponse("/titled.wav",
                         media(mediafixtures::makeWav(3000, "Evening Sky Report"), "audio/wav"));
    StreamPlayer player;
    player.setVolume(0);
    QSignalSpy texts(&player, &StreamPlayer::textNotification);
    player.setSource(m_server.url("/titled.wav"));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), kStartMs);
    QCOMPARE(texts.first().at(0).toString(), QStringLiteral("Evening Sky Report"));
    QCOMPARE(player.title(), QStringLiteral("Evening Sky Report"));
    player.stop();
}

void TestStreamPlayer::failuresRaiseErrorWithText_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("viaServer"); // false: the link is taken as it is

    m_server.setResponse("/page.html", media("<html><body>not a clip</body></html>", "text/html"));
    QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/tone.wav").arg(closedPort())
                                 << false;
    QTest::newRow("missing on the server") << "/nothing-here.wav" << true;
    QTest::newRow("not a media file") << "/page.html" << true;
    QTest::newRow("missing local file") << m_dir.filePath("absent.wav") << false;
}

void TestStreamPlayer::failuresRaiseErrorWithText() {
    QFETCH(QString, link);
    QFETCH(bool, viaServer);

    StreamPlayer player;
    player.setVolume(0);
    QSignalSpy states(&player, &StreamPlayer::playStateChanged);
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    player.setSource(viaServer ? m_server.url(link) : link);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kStartMs);
    QCOMPARE(player.playState(), PlayState::Stopped);
    QVERIFY(!statesOf(states).contains(PlayState::Playing));
    const QList<QVariant> args = errors.first();
    QCOMPARE(args.size(), 6);
    QVERIFY(!args.last().toString().trimmed().isEmpty());

    // One failure is one event, and the player can be used again afterwards.
    QTest::qWait(300);
    QCOMPARE(errors.size(), 1);
    player.setSource(m_server.url("/tone.wav"));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    player.stop();
}

void TestStreamPlayer::silentServerIsGivenUp() {
    Response silent = media(m_wav, "audio/wav");
    silent.delayMs = 60000;
    m_server.setResponse("/silent.wav", silent);

    StreamPlayer player;
    player.setVolume(0);
    player.setContactTimeout(500);
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    player.setSource(m_server.url("/silent.wav"));
    player.play();
    QVERIFY(player.playState() == PlayState::Contacting ||
            player.playState() == PlayState::Buffering);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kStartMs);
    QVERIFY(!errors.first().last().toString().isEmpty());
    QCOMPARE(player.playState(), PlayState::Stopped);
}

void TestStreamPlayer::volumeIsClamped_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("kept");
    QTest::newRow("below range") << -5 << 0;
    QTest::newRow("in range") << 37 << 37;
    QTest::newRow("above range") << 250 << 100;
}

void TestStreamPlayer::volumeIsClamped() {
    QFETCH(int, requested);
    QFETCH(int, kept);
    StreamPlayer player;
    player.setVolume(qint16(requested));
    QCOMPARE(int(player.volume()), kept);
}

QTEST_MAIN(TestStreamPlayer)
#include "test_streamplayer.moc"
