/*
 * Checks the stream player at two levels. First, the pure rules in streamreadings, which turn
 * phase flags, byte-rate samples, durations, error parts and metadata into readings, are driven
 * from data tables with worked numbers. Then the StreamPlayer itself runs against real media: a
 * loopback server, a StreamRig serving a paced clip, live and on-demand HLS, a stalling clip, an
 * endless radio-style stream and a silent source, and files in a temporary folder. initTestCase
 * has to run first, because it starts the rig and registers the tone and AVI bodies that later
 * tests fetch. Each player test mutes the player, spies on its signals and polls with the QTRY
 * macros within kStartMs.
 */
#include "platform/StreamPlayer.h"
#include "platform/StreamReadings.h"
#include "support/ClosedPort.h"
#include "support/MediaFixtures.h"
#include "support/StreamRig.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>
#include <optional>

using Response = TestHttpServer::Response;
using streamreadings::ByteMeter;
using streamreadings::Phase;

// Readings of the input rate: (ms since start, bytes per second), in order.
using RateSamples = QList<QPair<int, int>>;

namespace {

// Each QTRY poll ends as soon as its condition holds, so a passing run never waits this long.
constexpr int kStartMs = 20000; // generous: streams start in well under a second

// Collects the first argument of every recorded emission, in emission order. A spy records from
// the moment it is made, so a test can see the whole sequence afterwards, even a state too
// short-lived for a poll to catch.
QList<PlayState> statesOf(const QSignalSpy& spy) {
    QList<PlayState> states;
    for (const QList<QVariant>& args : spy)
        states << args.at(0).value<PlayState>();
    return states;
}

// A server answer with the given body and content type, with no delay or fault set.
Response media(const QByteArray& body, const QByteArray& type) {
    Response r;
    r.body = body;
    r.contentType = type;
    return r;
}

// Share of pixels that are not black: the picture area shows a picture.
double pictureShare(const QImage& image) {
    // A null grab counts as showing nothing.
    if (image.isNull())
        return 0;
    // Scaled to 40 by 30, so 1200 points are checked whatever the area's size. A point is lit when
    // its grey level passes 40; for example, 660 lit points give 0.55, enough for the checks that
    // ask for more than half.
    const QImage small = image.scaled(40, 30).convertToFormat(QImage::Format_RGB32);
    int lit = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x)
            lit += qGray(small.pixel(x, y)) > 40 ? 1 : 0;
    }
    return double(lit) / (small.width() * small.height());
}

// The test picture's left edge: a black bar above, the bright colour ramp across the
// bottom.
bool upright(const QImage& image) {
    // For a 320 by 240 picture this reads the column at x 16, at y 48 and y 192. The top point
    // must be dark and the bottom one bright, which fails if the picture is drawn upside down.
    const int x = image.width() / 20;
    const QColor above = image.pixelColor(x, image.height() / 5);
    const QColor below = image.pixelColor(x, image.height() * 4 / 5);
    return above.value() < 40 && below.value() > 150;
}

QWidget* pictureArea(StreamPlayer& player) {
    // Looked up by object name. Tests use the result without a null check, so the player must keep
    // naming its picture widget "picture".
    return player.findChild<QWidget*>(QStringLiteral("picture"));
}

} // namespace

// QtTest runs these slots in the order declared: initTestCase first, and each _data function right
// before its test.
class TestStreamPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stateOfPhase_data();
    void stateOfPhase();
    void byteMeter_data();
    void byteMeter();
    void lengthRule_data();
    void lengthRule();
    void mediaBytesRule_data();
    void mediaBytesRule();
    void errorTextRule_data();
    void errorTextRule();
    void titleFromMetadata_data();
    void titleFromMetadata();
    void playPauseStop_data();
    void playPauseStop();
    void realStreamsPlayWithReadings_data();
    void realStreamsPlayWithReadings();
    void onDemandHlsSeeks();
    void stallGivesOneBufferingPhase();
    void clipEndStops();
    void liveStreamHasNoLength();
    void titleIsAnnounced_data();
    void titleIsAnnounced();
    void failuresRaiseErrorWithText_data();
    void failuresRaiseErrorWithText();
    void unsafeAddressIsRefused();
    void silentServerIsGivenUp();
    void teardownInEveryPhase_data();
    void teardownInEveryPhase();
    void volumeIsClamped_data();
    void volumeIsClamped();
    void fullScreenAndBack();
    void openGlPicture();

private:
    // Owns the loopback server that server() hands out, and provides the links to the rig's
    // streams.
    StreamRig m_rig;
    TestHttpServer& server() { return m_rig.server(); }
    // Temporary folder for local files, removed together with the test object.
    QTemporaryDir m_dir;
    // The fixture bodies are kept so playPauseStop can compare the bytes counted against their
    // sizes.
    QByteArray m_wav;
    QByteArray m_avi;
};

void TestStreamPlayer::initTestCase() {
    QString error;
    // Nothing below can run without the rig, so a set-up failure stops the test case with the
    // rig's own message.
    QVERIFY2(m_rig.setUp(&error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    m_wav = mediafixtures::makeWav(4000);
    m_avi = mediafixtures::makeMjpegAvi(40); // 4 s at 10 frames a second
    server().setResponse("/tone.wav", media(m_wav, "audio/wav"));
    server().setResponse("/colours.avi", media(m_avi, "video/x-msvideo"));
    // The same tone as a local file, for the local-path row of playPauseStop. The QFile closes
    // when this function returns, before any test reads it.
    QFile local(m_dir.filePath("tone.wav"));
    QVERIFY(local.open(QIODevice::WriteOnly));
    local.write(m_wav);
}

// ---- the rules behind the readings ----

void TestStreamPlayer::stateOfPhase_data() {
    // The columns are the five flags of a Phase in constructor order, then the state they must map
    // to.
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<PlayState>("state");
    QTest::newRow("nothing asked for")
        << false << false << false << false << false << PlayState::Stopped;
    QTest::newRow("asked, not open")
        << true << false << false << false << false << PlayState::Contacting;
    QTest::newRow("open, not started")
        << true << true << false << false << false << PlayState::Buffering;
    QTest::newRow("playing") << true << true << true << false << false << PlayState::Playing;
    // Started but waiting for data reads as Buffering, not Playing.
    QTest::newRow("waiting for data")
        << true << true << true << false << true << PlayState::Buffering;
    // Pause wins over every other flag shown: paused reads as Paused both before the stream is
    // open and while it waits for data.
    QTest::newRow("paused while connecting")
        << true << false << false << true << false << PlayState::Paused;
    QTest::newRow("paused while waiting")
        << true << true << true << true << true << PlayState::Paused;
}

void TestStreamPlayer::stateOfPhase() {
    QFETCH(bool, active);
    QFETCH(bool, opened);
    QFETCH(bool, started);
    QFETCH(bool, paused);
    QFETCH(bool, waiting);
    QFETCH(PlayState, state);
    QCOMPARE(streamreadings::stateOf(Phase{active, opened, started, paused, waiting}), state);
}

void TestStreamPlayer::byteMeter_data() {
    // Each row feeds rate samples at offsets in ms, then reads the total and the average at atMs.
    QTest::addColumn<RateSamples>("samples");
    QTest::addColumn<int>("atMs");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("average"); // bits per second at `atMs`
    QTest::newRow("nothing yet") << RateSamples{} << 1000 << qint64(0) << qint64(0);
    // Each rate holds until the next sample. 16000 bytes a second over two seconds is 32000 bytes,
    // and 32000 × 8 bits over 2 seconds gives 128000.
    QTest::newRow("steady 16 kB/s for 2 s") << RateSamples{{0, 16000}, {1000, 16000}, {2000, 16000}}
                                            << 2000 << qint64(32000) << qint64(128000);
    // Only the half second from 500 to 1000 ms carries data: 100000 × 0.5 = 50000 bytes. Over 5
    // seconds, quiet time included, that averages 50000 × 8 / 5 = 80000 bits a second.
    QTest::newRow("a burst, then quiet") << RateSamples{{0, 0}, {500, 100000}, {1000, 0}, {4000, 0}}
                                         << 5000 << qint64(50000) << qint64(80000);
    // The rate of 1000 holds for the full 3 seconds until the second sample: 3000 bytes, and 3000
    // × 8 / 3 = 8000. The 2000 arriving at 3000 ms adds nothing yet.
    QTest::newRow("a rate held until the next reading")
        << RateSamples{{0, 1000}, {3000, 2000}} << 3000 << qint64(3000) << qint64(8000);
}

void TestStreamPlayer::byteMeter() {
    QFETCH(RateSamples, samples);
    QFETCH(int, atMs);
    QFETCH(qint64, bytes);
    QFETCH(qint64, average);
    ByteMeter meter;
    // All times are shifted by 100000 ms, so the meter must measure from its start time, not from
    // zero.
    meter.start(100000);
    for (const auto& [ms, rate] : samples)
        meter.sample(rate, 100000 + ms);
    QCOMPARE(meter.totalBytes(), bytes);
    QCOMPARE(meter.averageBitsPerSecond(100000 + atMs), average);
    // The current reading is the rate times 8, or the given fallback of 64000 when the rate is not
    // above zero. The expectation is built from rate() itself, so this holds whatever the last
    // sample was.
    QCOMPARE(streamreadings::currentBitsPerSecond(meter.rate(), 64000),
             meter.rate() > 0 ? meter.rate() * 8 : 64000);
}

void TestStreamPlayer::lengthRule_data() {
    QTest::addColumn<double>("duration"); // < 0: none
    QTest::addColumn<bool>("seekable");
    QTest::addColumn<int>("length");
    // 40.25 seconds is 40250 ms.
    QTest::newRow("clip") << 40.25 << true << 40250;
    QTest::newRow("no duration: live") << -1.0 << true << 0;
    // A duration only counts when the stream can seek. Otherwise, or with no duration or a zero
    // one, the length is 0, as for live.
    QTest::newRow("duration but no seeking: live") << 12.0 << false << 0;
    QTest::newRow("zero duration") << 0.0 << true << 0;
    // 3.0e6 seconds is 3.0e9 ms, beyond the largest int, so it is held at 2147483647. 1.0e300 is
    // held the same way instead of overflowing the conversion.
    QTest::newRow("longer than the readings hold") << 3.0e6 << true << 2147483647;
    QTest::newRow("longer than a 64-bit count of ms") << 1.0e300 << true << 2147483647;
}

void TestStreamPlayer::lengthRule() {
    QFETCH(double, duration);
    QFETCH(bool, seekable);
    QFETCH(int, length);
    // A negative table value stands for no duration at all.
    const std::optional<double> d = duration < 0 ? std::nullopt : std::optional<double>(duration);
    QCOMPARE(streamreadings::lengthMs(d, seekable), length);
}

void TestStreamPlayer::mediaBytesRule_data() {
    QTest::addColumn<double>("start"); // NaN: unknown
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("bits");
    QTest::addColumn<qint64>("bytes");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ten seconds between start and end at 64000 bits a second: 10 × 64000 / 8 = 80000 bytes.
    QTest::newRow("ten seconds at 64 kbit/s") << 2.0 << 12.0 << 64000.0 << qint64(80000);
    // Any unknown, reversed, zero, NaN or infinite input gives 0.
    QTest::newRow("start unknown") << nan << 12.0 << 64000.0 << qint64(0);
    QTest::newRow("end before start") << 12.0 << 2.0 << 64000.0 << qint64(0);
    QTest::newRow("rate unknown") << 2.0 << 12.0 << 0.0 << qint64(0);
    QTest::newRow("rate not a number") << 2.0 << 12.0 << nan << qint64(0);
    QTest::newRow("rate infinite") << 2.0 << 12.0 << inf << qint64(0);
    // A result too large for 64 bits is held at the table's ceiling.
    QTest::newRow("beyond a 64-bit count") << 0.0 << 1.0e300 << 64000.0 << qint64(9000000000000000);
}

void TestStreamPlayer::mediaBytesRule() {
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, bits);
    QFETCH(qint64, bytes);
    // Only start and end are wrapped, with NaN there meaning unknown. The bits column is passed
    // raw, so the rule's own handling of NaN and infinity is what gets tested.
    const auto known = [](double v) {
        return std::isnan(v) ? std::nullopt : std::optional<double>(v);
    };
    QCOMPARE(streamreadings::mediaBytes(known(start), known(end), bits), bytes);
}

void TestStreamPlayer::errorTextRule_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("text");
    // Cause wins over summary. It is trimmed and its closing full stop dropped, and the text reads
    // "Could not play", then the link, a colon and that cause.
    QTest::newRow("cause") << " Connection refused. "
                           << "loading failed"
                           << "Could not play http://h/a: Connection refused";
    // With no cause the summary is used, its full stop dropped the same way.
    QTest::newRow("summary without a cause") << ""
                                             << "loading failed."
                                             << "Could not play http://h/a: loading failed";
    // A cause that is only a full stop after trimming counts as none.
    QTest::newRow("a cause of only a full stop") << " . "
                                                 << "loading failed"
                                                 << "Could not play http://h/a: loading failed";
    // With neither a cause nor a summary, the text ends in a fixed phrase.
    QTest::newRow("neither") << "."
                             << ""
                             << "Could not play http://h/a: the stream could not be opened";
}

void TestStreamPlayer::errorTextRule() {
    QFETCH(QString, cause);
    QFETCH(QString, summary);
    QFETCH(QString, text);
    QCOMPARE(streamreadings::errorText(QStringLiteral("http://h/a"), cause, summary), text);
}

void TestStreamPlayer::titleFromMetadata_data() {
    QTest::addColumn<QVariantMap>("metadata");
    QTest::addColumn<QString>("title");
    QTest::newRow("none") << QVariantMap{} << QString();
    // Titles are trimmed, and the tag name is matched in any case, per these rows.
    QTest::newRow("title tag") << QVariantMap{{"title", " Evening Sky "}} << "Evening Sky";
    QTest::newRow("tag in capitals") << QVariantMap{{"TITLE", "Moon"}} << "Moon";
    // A radio title comes before the title tag, unless it is empty.
    QTest::newRow("radio title first")
        << QVariantMap{{"icy-title", "Now: Comets"}, {"title", "Station"}} << "Now: Comets";
    QTest::newRow("empty radio title")
        << QVariantMap{{"icy-title", ""}, {"title", "Station"}} << "Station";
}

void TestStreamPlayer::titleFromMetadata() {
    QFETCH(QVariantMap, metadata);
    QFETCH(QString, title);
    QCOMPARE(streamreadings::titleFrom(metadata), title);
}

// ---- the player on real streams ----

void TestStreamPlayer::playPauseStop_data() {
    QTest::addColumn<QString>("source"); // a server path, or a file in the test folder
    QTest::addColumn<bool>("autoStart");
    // An int rather than a bool, because it is compared with hasVideo(), which returns a number.
    QTest::addColumn<int>("hasVideo");
    QTest::addColumn<qint64>("bytes");

    // bytes is the whole body size, used for the average-rate check.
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
    // A leading slash marks a server path; anything else is a file in the temporary folder.
    const bool remote = source.startsWith(u'/');
    const QString link = remote ? server().url(source) : m_dir.filePath(source);

    StreamPlayer player;
    player.setVolume(0); // a test run makes no sound
    player.resize(160, 120);
    player.show();
    QSignalSpy states(&player, &StreamPlayer::playStateChanged);
    QSignalSpy buffering(&player, &StreamPlayer::bufferingProgress);
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    // What a listener reads at the moment "playing" is announced, and where it hears it.
    int videoAtPlaying = -1;
    qint32 lengthAtPlaying = -1;
    bool offGuiThread = false;
    // Direct connection: the lambda runs in whatever thread emits. That lets it record an emission
    // off the GUI thread, and read hasVideo and length at the very moment "playing" is announced
    // rather than after later events.
    connect(
        &player, &StreamPlayer::playStateChanged, this,
        [&](PlayState state) {
            offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
            // Only the first Playing is recorded; later ones after pause and restart are ignored.
            if (state == PlayState::Playing && videoAtPlaying < 0) {
                videoAtPlaying = player.hasVideo();
                lengthAtPlaying = player.length();
            }
        },
        Qt::DirectConnection);

    player.setAutoStart(autoStart);
    player.setSource(link);
    QCOMPARE(player.source(), link);
    if (!autoStart) {
        QCOMPARE(player.playState(), PlayState::Stopped); // setting the source alone starts nothing
        QVERIFY(states.isEmpty());
        player.play();
    }
    // Started once play was requested, so the elapsed time covers the whole download.
    QElapsedTimer sincePlay;
    sincePlay.start();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    // On failure, the message is the sixth argument of the first error, its text.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(5).toString()));

    // Connecting or buffering first, then playing; nothing else on the way.
    const QList<PlayState> seen = statesOf(states);
    // Depending on how fast the open goes, the first announced state may already be Buffering.
    QVERIFY2(seen.first() == PlayState::Contacting || seen.first() == PlayState::Buffering,
             qPrintable(QString::number(int(seen.first()))));
    QCOMPARE(seen.last(), PlayState::Playing);
    QCOMPARE(seen.count(PlayState::Playing), 1);
    QVERIFY(!seen.contains(PlayState::Stopped) && !seen.contains(PlayState::Paused));
    // The fill is reported complete by the time the clip plays.
    QVERIFY(!buffering.isEmpty());
    // The second argument of the last progress report is the percentage.
    QCOMPARE(buffering.last().at(1).toInt(), 100);

    // What a listener asks for on "playing" is already known then.
    QCOMPARE(videoAtPlaying, hasVideo);
    // Both fixtures last four seconds, so the length must be within 100 ms of 4000.
    QVERIFY2(qAbs(lengthAtPlaying - 4000) <= 100, qPrintable(QString::number(lengthAtPlaying)));
    QCOMPARE(player.hasVideo(), hasVideo);
    QCOMPARE(player.length(), lengthAtPlaying);
    // The average counts the bytes received: the whole file, over the time since play.
    QTRY_VERIFY2_WITH_TIMEOUT(
        qAbs(qint64(player.bandwidthAverage()) * sincePlay.elapsed() / 8000 - bytes) <= bytes / 4,
        qPrintable(QStringLiteral("%1 b/s after %2 ms")
                       .arg(player.bandwidthAverage())
                       .arg(sincePlay.elapsed())),
        kStartMs);
    // The current rate is at least 2000 bits a second.
    QVERIFY(player.bandwidth() >= 2000);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 500, kStartMs);

    player.pause();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Paused, kStartMs);
    QCOMPARE(states.last().at(0).value<PlayState>(), PlayState::Paused);
    const qint32 pausedAt = player.position();
    // Paused before the clip's four seconds ran out.
    QVERIFY(pausedAt > 500 && pausedAt < 4000);

    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    QVERIFY(player.position() >= pausedAt - 100); // resumed, not restarted

    player.stop();
    // Stop is synchronous: the state and the last signal are Stopped at once, and length, position
    // and rate read 0.
    QCOMPARE(player.playState(), PlayState::Stopped);
    QCOMPARE(states.last().at(0).value<PlayState>(), PlayState::Stopped);
    QCOMPARE(player.length(), 0);
    QCOMPARE(player.position(), 0);
    QCOMPARE(player.bandwidth(), 0);

    // Playing again after a stop connects again.
    const int requestsBefore = remote ? server().requestCount(source) : 0;
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    if (remote)
        QVERIFY(server().requestCount(source) > requestsBefore);
    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    QVERIFY(errors.isEmpty());
    // No state change was emitted off the GUI thread.
    QVERIFY(!offGuiThread);
}

void TestStreamPlayer::realStreamsPlayWithReadings_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("live");
    QTest::newRow("clip at playing speed") << "paced" << false;
    QTest::newRow("live HLS") << "live" << true;
    QTest::newRow("on-demand HLS") << "vod" << false;
}

void TestStreamPlayer::realStreamsPlayWithReadings() {
    QFETCH(QString, kind);
    QFETCH(bool, live);
    // kind picks one of the rig's streams; the live flag decides how the length is checked.
    const QString link = kind == QLatin1String("paced")  ? m_rig.pacedClip()
                         : kind == QLatin1String("live") ? m_rig.liveHls()
                                                         : m_rig.onDemandHls();
    StreamPlayer player;
    player.setVolume(0);
    player.resize(320, 240);
    player.show();
    // Waits until the window is on screen, so frames are drawn and can be grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    QSignalSpy buffering(&player, &StreamPlayer::bufferingProgress);
    player.setSource(link);
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(5).toString()));
    QCOMPARE(player.hasVideo(), 1);
    // A live stream reports no length above zero. The clip and the on-demand stream must match the
    // rig's seconds within half a second.
    if (live)
        QVERIFY2(player.length() <= 0, qPrintable(QString::number(player.length())));
    else
        QVERIFY2(qAbs(player.length() - (kind == QLatin1String("vod")
                                             ? StreamRig::OnDemandSeconds * 1000
                                             : StreamRig::ClipSeconds * 1000)) <= 500,
                 qPrintable(QString::number(player.length())));

    // The picture is drawn into the area.
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() > 3, kStartMs);
    // More than half the area is lit, and the picture is the right way up.
    QTRY_VERIFY_WITH_TIMEOUT(pictureShare(pictureArea(player)->grab().toImage()) > 0.5, kStartMs);
    QVERIFY(upright(pictureArea(player)->grab().toImage()));

    // Both readings come from the bytes received.
    QTRY_VERIFY_WITH_TIMEOUT(player.bandwidthAverage() >= 2000 && player.bandwidth() >= 2000,
                             kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 1000, kStartMs);
    QCOMPARE(player.playState(), PlayState::Playing);
    // Playing along raises no buffering events.
    const qsizetype bufferingEvents = buffering.size();
    const qint32 at = player.position();
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > at + 1500, kStartMs);
    QCOMPARE(buffering.size(), bufferingEvents);
    player.stop();
    QVERIFY(errors.isEmpty());
}

void TestStreamPlayer::onDemandHlsSeeks() {
    StreamPlayer player;
    player.setVolume(0);
    player.setSource(m_rig.onDemandHls());
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    const qint32 length = player.length();
    // Long enough that seeks to three quarters and back to one second land far apart.
    QVERIFY(length > 10000);
    // For a 20000 ms stream this seeks to 15000 and expects the position within 1500 of it. The
    // later seek back to 1000 expects below 3000, so both forward and backward seeks are checked.
    player.seek(length * 3 / 4);
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(player.position() - length * 3 / 4) < 1500,
                              qPrintable(QString::number(player.position())), kStartMs);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    player.seek(1000);
    QTRY_VERIFY2_WITH_TIMEOUT(player.position() < 3000,
                              qPrintable(QString::number(player.position())), kStartMs);
    player.stop();
}

void TestStreamPlayer::stallGivesOneBufferingPhase() {
    StreamPlayer player;
    player.setVolume(0);
    QSignalSpy states(&player, &StreamPlayer::playStateChanged);
    QSignalSpy buffering(&player, &StreamPlayer::bufferingProgress);
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    player.setSource(m_rig.stallingClip());
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    // Counts are taken at the first Playing, so only what follows is examined.
    const qsizetype startEvents = buffering.size();
    const qsizetype startStates = states.size();

    // The server goes quiet part way: playback waits for data once, then goes on.
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Buffering, kStartMs);
    const qint32 heldAt = player.position();
    // The stall itself lasts StallMs, so that is added to the wait.
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing,
                              kStartMs + StreamRig::StallMs);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > heldAt + 2000, kStartMs);

    // After the start, exactly one Buffering and one Playing follow, nothing else.
    QCOMPARE(statesOf(states).mid(startStates),
             (QList<PlayState>{PlayState::Buffering, PlayState::Playing}));
    // One phase: a few rising percentages, ending at 100, not one per second of play.
    QList<int> percents;
    for (qsizetype i = startEvents; i < buffering.size(); ++i)
        percents << buffering.at(i).at(1).toInt();
    // The reports must be non-empty and non-decreasing, end at 100 with 100 only once, and number
    // at most 101, one per percentage.
    QVERIFY2(!percents.isEmpty() && percents.last() == 100 && percents.count(100) == 1 &&
                 percents.size() <= 101 && std::is_sorted(percents.begin(), percents.end()),
             qPrintable(QDebug::toString(percents)));
    QVERIFY(errors.isEmpty());
    player.stop();
}

void TestStreamPlayer::clipEndStops() {
    // A 400 ms clip, short enough to end before most polls.
    server().setResponse("/short.wav", media(mediafixtures::makeWav(400), "audio/wav"));
    StreamPlayer player;
    player.setVolume(0);
    QSignalSpy states(&player, &StreamPlayer::playStateChanged);
    player.setSource(server().url("/short.wav"));
    player.play();
    // The clip may be over before a poll sees it playing; the events tell it all.
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(states).contains(PlayState::Playing) &&
                                 player.playState() == PlayState::Stopped,
                             kStartMs);
    // The last state emitted is Stopped, not just the polled one.
    QCOMPARE(states.last().at(0).value<PlayState>(), PlayState::Stopped);

    // A play after the end starts the clip again.
    states.clear();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(states).contains(PlayState::Playing), kStartMs);
    player.stop();
}

// Radio-style: an endless stream served without a length, so no length can be known.
void TestStreamPlayer::liveStreamHasNoLength() {
    StreamPlayer player;
    player.setVolume(0);
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    player.setSource(m_rig.radio());
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    // Waits for the position to move, so the length is read while data flows.
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 0, kStartMs);
    QVERIFY2(player.length() <= 0, qPrintable(QString::number(player.length())));
    QCOMPARE(player.hasVideo(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(player.bandwidthAverage() >= 2000 && player.bandwidth() >= 2000,
                             kStartMs);
    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    QVERIFY(errors.isEmpty());
}

void TestStreamPlayer::titleIsAnnounced_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // Registered in the data function, which runs before any row of the test.
    server().setResponse("/titled.wav",
                         media(mediafixtures::makeWav(3000, "Evening Sky Report"), "audio/wav"));
    QTest::newRow("title tag of a clip") << "/titled.wav"
                                         << "Evening Sky Report";
    // The radio path serves the rig's stream title.
    QTest::newRow("Icecast stream title") << "/radio" << StreamRig::RadioTitle;
}

void TestStreamPlayer::titleIsAnnounced() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    StreamPlayer player;
    player.setVolume(0);
    QSignalSpy texts(&player, &StreamPlayer::textNotification);
    player.setSource(server().url(path));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), kStartMs);
    // The first text notification is the title, and title() keeps it.
    QCOMPARE(texts.first().at(0).toString(), title);
    QCOMPARE(player.title(), title);
    player.stop();
}

void TestStreamPlayer::failuresRaiseErrorWithText_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("viaServer"); // false: the link is taken as it is
    QTest::addColumn<QString>("cause");

    // An HTML page served normally, so the failure comes from the media format rather than the
    // network.
    server().setResponse("/page.html", media("<html><body>not a clip</body></html>", "text/html"));
    // Each cause is a substring the error text must contain.
    QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/tone.wav").arg(closedPort())
                                 << false << "Connection refused";
    QTest::newRow("missing on the server") << "/nothing-here.wav" << true << "404 Not Found";
    QTest::newRow("not a media file") << "/page.html" << true << "recognize file format";
    QTest::newRow("missing local file") << m_dir.filePath("absent.wav") << false << "No such file";
}

void TestStreamPlayer::failuresRaiseErrorWithText() {
    QFETCH(QString, link);
    QFETCH(bool, viaServer);
    QFETCH(QString, cause);

    StreamPlayer player;
    player.setVolume(0);
    QSignalSpy states(&player, &StreamPlayer::playStateChanged);
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    player.setSource(viaServer ? server().url(link) : link);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kStartMs);
    QCOMPARE(player.playState(), PlayState::Stopped);
    QVERIFY(!statesOf(states).contains(PlayState::Playing));
    const QList<QVariant> args = errors.first();
    // Six arguments, with the text last.
    QCOMPARE(args.size(), 6);
    QVERIFY(!args.last().toString().trimmed().isEmpty());
    // The text names the stream and the cause.
    const QString text = args.last().toString();
    // Checked against player.source(), so the text names the link as the player holds it.
    QVERIFY2(text.contains(player.source()) && text.contains(cause), qPrintable(text));

    // One failure is one event, and the player can be used again afterwards.
    QTest::qWait(300);
    QCOMPARE(errors.size(), 1);
    // The same player then plays a working link.
    player.setSource(server().url("/tone.wav"));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    player.stop();
}

// A channel list names streams, not devices or the engine's own pseudo-protocols.
void TestStreamPlayer::unsafeAddressIsRefused() {
    StreamPlayer player;
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    player.setSource(QStringLiteral("av://lavfi:testsrc"));
    player.play();
    // Checked right after play with no wait: the refusal is raised within play itself, and the
    // player stays stopped.
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().last().toString().contains(QStringLiteral("av://lavfi:testsrc")));
    QCOMPARE(player.playState(), PlayState::Stopped);
}

void TestStreamPlayer::silentServerIsGivenUp() {
    Response silent = media(m_wav, "audio/wav");
    // The answer is held back for a minute, while the player gives up after half a second.
    silent.delayMs = 60000;
    server().setResponse("/silent.wav", silent);

    StreamPlayer player;
    player.setVolume(0);
    player.setContactTimeout(500);
    QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
    player.setSource(server().url("/silent.wav"));
    player.play();
    // Right after play the player is still contacting or already buffering, not stopped.
    QVERIFY(player.playState() == PlayState::Contacting ||
            player.playState() == PlayState::Buffering);
    // One error arrives within the wait, and the player is back at Stopped.
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kStartMs);
    QVERIFY(!errors.first().last().toString().isEmpty());
    QCOMPARE(player.playState(), PlayState::Stopped);
}

// The player goes while the engine is busy with a stream in any phase; nothing of the
// engine may call into it afterwards.
void TestStreamPlayer::teardownInEveryPhase_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<PlayState>("reached");
    QTest::newRow("connecting to a silent server") << "silent" << PlayState::Contacting;
    QTest::newRow("playing a clip") << "paced" << PlayState::Playing;
    QTest::newRow("playing live HLS") << "live" << PlayState::Playing;
    QTest::newRow("paused radio") << "radio" << PlayState::Paused;
}

void TestStreamPlayer::teardownInEveryPhase() {
    QFETCH(QString, kind);
    QFETCH(PlayState, reached);
    // Held in a unique_ptr so it can be destroyed mid-stream while the test goes on.
    auto player = std::make_unique<StreamPlayer>();
    player->setVolume(0);
    player->resize(160, 120);
    player->show();
    const QString link = kind == QLatin1String("silent")  ? m_rig.silent()
                         : kind == QLatin1String("paced") ? m_rig.pacedClip()
                         : kind == QLatin1String("live")  ? m_rig.liveHls()
                                                          : m_rig.radio();
    player->setSource(link);
    player->play();
    // Pause is requested only once the radio plays, so the wait below then sees Paused.
    if (reached == PlayState::Paused) {
        QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, kStartMs);
        player->pause();
    }
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), reached, kStartMs);
    // For playing streams at least one frame is drawn, so the picture path is busy when the player
    // goes.
    if (reached == PlayState::Playing)
        QTRY_VERIFY_WITH_TIMEOUT(player->framesShown() > 0, kStartMs);
    player.reset();
    // Whatever the engine had queued for the player is dropped with it.
    QTest::qWait(200);
    // The wait and the event pass give queued deliveries a chance to run, so one that still
    // reached the deleted player would show up here.
    QCoreApplication::processEvents();
}

void TestStreamPlayer::volumeIsClamped_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("kept");
    // -5 becomes 0, 250 becomes 100, and 37 stays as it is.
    QTest::newRow("below range") << -5 << 0;
    QTest::newRow("in range") << 37 << 37;
    QTest::newRow("above range") << 250 << 100;
}

void TestStreamPlayer::volumeIsClamped() {
    QFETCH(int, requested);
    QFETCH(int, kept);
    StreamPlayer player;
    // Cast to qint16, the type setVolume takes here.
    player.setVolume(qint16(requested));
    QCOMPARE(int(player.volume()), kept);
}

// The picture area takes the whole screen while a clip plays; Esc brings it back into
// the player, and it goes on showing frames there.
void TestStreamPlayer::fullScreenAndBack() {
    StreamPlayer player;
    player.setVolume(0);
    player.resize(320, 240);
    player.show();
    // A local clip long enough for a slow machine: no network, no end in sight.
    QString error;
    // Built in memory and written to the temporary folder; an empty result reports the fixture's
    // error.
    const QByteArray clip = mediafixtures::makeMp4(120, {160, 120}, 10, &error);
    QVERIFY2(!clip.isEmpty(), qPrintable(error));
    QFile file(m_dir.filePath("long.mp4"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(clip) == clip.size());
    file.close();
    player.setSource(file.fileName());
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    QWidget* area = pictureArea(player);
    player.fullScreen();
    // Full screen makes the picture area a window of its own.
    QTRY_VERIFY(area->isWindow() && area->isFullScreen());
    const int before = player.framesShown();
    // Frames keep coming while in full screen.
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() > before + 3, kStartMs);
    QTest::keyClick(area, Qt::Key_Escape);
    QTRY_VERIFY(!area->isWindow());
    // Back in the player, the area fills the player's whole rectangle again.
    QCOMPARE(area->geometry(), player.rect());
    const int back = player.framesShown();
    // Frames keep coming there too, and the clip is still playing.
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() > back + 3, kStartMs);
    QCOMPARE(player.playState(), PlayState::Playing);
    player.stop();
}

// Where the windows have OpenGL (an X server, also a virtual one), the picture goes
// through it; the test runs under a virtual X server in CI (test_streamplayer_gl).
void TestStreamPlayer::openGlPicture() {
    // The offscreen platform has no OpenGL, so the test is skipped there.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("no OpenGL off screen; run under an X server");
    StreamPlayer player;
    player.setVolume(0);
    player.resize(320, 240);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.setSource(m_rig.pacedClip());
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, kStartMs);
    // The cast fails unless the picture area is an OpenGL widget.
    auto* gl = qobject_cast<QOpenGLWidget*>(pictureArea(player));
    QVERIFY2(gl, "the picture area does not use OpenGL");
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() > 3, kStartMs);
    // grabFramebuffer reads the OpenGL framebuffer itself rather than a widget grab.
    QTRY_VERIFY_WITH_TIMEOUT(pictureShare(gl->grabFramebuffer()) > 0.5, kStartMs);
    QVERIFY(upright(gl->grabFramebuffer()));

    // Hidden and shown again, as the TV tab does on every buffering phase.
    player.hide();
    // Frames are counted before the widget is shown again; more than three new ones prove drawing
    // resumed after it was hidden.
    const int shown = player.framesShown();
    player.show();
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() > shown + 3, kStartMs);
    QVERIFY(pictureShare(gl->grabFramebuffer()) > 0.5);
    player.stop();
}

int main(int argc, char** argv) {
    // As the program does: the picture area's OpenGL context shares with the windows'.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestStreamPlayer test;
    // Lets QFINDTESTDATA look in the source folder.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_streamplayer.moc"
