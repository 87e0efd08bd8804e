/*
 * Tests how the tab and its PlaybackStatus follow the StreamPlayer. The play and stop buttons
 * change the play state, and the test checks the button picture, panel 3, the message label and
 * whether the player and the starfield are visible. It also covers the status tick, which draws
 * the bandwidth graph and the seek bar, fills in tooltips and writes panel 3. initTestCase starts
 * one loopback server with a WAV tone and an MJPEG AVI clip, and a StreamRig for real streams; all
 * tests share both, while each test builds its own TvFixture. Tests of single ticks stop the
 * status timer and call apply themselves, so that only the ticks they make count.
 */
#include "ChannelTestSupport.h"
#include "channels/PictureBox.h"
#include "channels/PlaybackStatus.h"
#include "platform/AppPaths.h"
#include "support/MediaFixtures.h"
#include "support/StreamRig.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QtTest>

using namespace channels;

namespace {

// This is the timeout for every wait on the player's state and frames.
constexpr int kStartMs = 20000; // generous; the backend starts in well under a second

// One row of the visible state that follows the player.
struct Visible {
    QString picture; // the play button's picture
    QString panel3;
    QString message;
    bool playerShown;
    bool starfieldShown;
    bool starfieldRunning;
};

// Visibility is measured relative to the tab, so it does not depend on the tab's own window being
// on screen.
QString describe(const TvFixture& f) {
    return QStringLiteral("picture=%1 panel3=%2 message=%3 player=%4 starfield=%5 running=%6")
        .arg(f.tab->findChild<QPushButton*>("XPButton203")->property("picture").toString(),
             f.panels.panelText(3), f.tab->messageLabel()->text())
        .arg(f.player->isVisibleTo(f.tab.get()))
        .arg(f.tab->starfieldPicture()->isVisibleTo(f.tab.get()))
        .arg(f.state.StarfieldRunning);
}

QString expected(const Visible& v) {
    return QStringLiteral("picture=%1 panel3=%2 message=%3 player=%4 starfield=%5 running=%6")
        .arg(v.picture, v.panel3, v.message)
        .arg(v.playerShown)
        .arg(v.starfieldShown)
        .arg(v.starfieldRunning);
}

// The first argument of each playStateChanged emission, kept in the order the signals were
// emitted.
QList<PlayState> statesOf(const QSignalSpy& spy) {
    QList<PlayState> states;
    for (const QList<QVariant>& args : spy)
        states << args.at(0).value<PlayState>();
    return states;
}

// These are the file names the play button stores in its picture property.
const QString Play = QStringLiteral("mm-play small.ico");
const QString Pause = QStringLiteral("mm-pause small.ico");

} // namespace

class ChannelPlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playStatesDriveTheTab();
    void pauseWhileConnecting();
    void pictureHidesStarfield();
    void realStreamsFillTheStatus_data();
    void realStreamsFillTheStatus();
    void stallShowsTheBoxOnce();
    void lateBufferingReportLeavesThePicture();
    void buttonMessages();
    void moreInformation();
    void moreGoesThroughTheMessageInterface();
    void playerErrorIsShown();
    void buttonPictures();
    void timeText_data();
    void timeText();
    void statusTick_data();
    void statusTick();
    void graphNeverReadsPastHistory_data();
    void graphNeverReadsPastHistory();
    void lowBandwidthChangesNothing();
    void liveBroadcastNeverShowsSeekBar();
    void seekBarShowsPosition();
    void seekBarClickSeeksPlayer();
    void volumeSlider_data();
    void volumeSlider();

private:
    // This looks up a child by its object name and returns null when there is no such child.
    QPushButton* button(TvFixture& f, const char* name) {
        return f.tab->findChild<QPushButton*>(QLatin1String(name));
    }
    TestHttpServer m_server;
    StreamRig m_rig;
};

void ChannelPlaybackTest::initTestCase() {
    QString error;
    QVERIFY2(m_rig.setUp(&error), qPrintable(error));
    QVERIFY(m_server.listen());
    // /tone.wav is registered before the delay is set. The same Response then gets a 1500 ms delay
    // and is served as /slow.wav.
    TestHttpServer::Response wav;
    wav.body = mediafixtures::makeWav(4000);
    wav.contentType = "audio/wav";
    m_server.setResponse("/tone.wav", wav);
    wav.delayMs = 1500; // long enough to see the player contacting
    m_server.setResponse("/slow.wav", wav);
    TestHttpServer::Response avi;
    avi.body = mediafixtures::makeMjpegAvi(60);
    avi.contentType = "video/x-msvideo";
    m_server.setResponse("/colours.avi", avi);
}

// The slow tone is used so that the contacting state lasts long enough to be seen.
void ChannelPlaybackTest::playStatesDriveTheTab() {
    TvFixture f;
    f.writeChannels({m_server.url("/slow.wav") + "|Tone|A steady tone|True|Radio"}, {});
    f.tab->LoadChannels();
    QWidget scope, vu;
    f.tab->setSmallScopeWidgets({&scope, &vu});
    f.tab->show();
    f.tab->setWindowTitle(QStringLiteral("Skyvane"));
    f.combo()->setEditText(QStringLiteral("Tone"));
    PictureBox* seekBar = f.tab->playbackStatus()->seekBar();
    seekBar->show();
    // Capture is switched off here so that the check after the click shows that starting playback
    // turns it back on.
    f.state.ScopeCapture = false;
    MessageBoxLog& boxes = f.boxes;
    boxes.clear();

    // Stopped -> connecting.
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);
    // Either early state is accepted, since the player may already have moved from Contacting to
    // Buffering when the check runs.
    QTRY_VERIFY_WITH_TIMEOUT(f.player->playState() == PlayState::Contacting ||
                                 f.player->playState() == PlayState::Buffering,
                             kStartMs);
    QTRY_COMPARE(describe(f),
                 expected({Pause, "Contacting...", "Contacting...", false, true, true}));
    QVERIFY(!f.state.StreamBuffered);
    QVERIFY(f.state.ScopeCapture);
    QVERIFY(scope.isVisibleTo(f.tab.get()) || !scope.isHidden());
    QVERIFY(!vu.isHidden());
    QVERIFY(seekBar->isHidden());
    QVERIFY(button(f, "XPButton2022")->isEnabled());

    // -> playing, sound only: the starfield goes on; buffering gave the caption.
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY(f.player->isVisibleTo(f.tab.get()));
    QVERIFY(f.state.StreamBuffered);
    QCOMPARE(f.tab->windowTitle(), QStringLiteral("Tone"));
    // A marker is put in panel 3 and the status timer is stopped, so the next check shows that
    // entering Playing leaves panel 3 alone and clears the message label.
    f.panels.setPanelText(3, QStringLiteral("(status timer)"));
    f.tab->playbackStatus()->timer()->stop();
    QTRY_COMPARE(describe(f), expected({Pause, "(status timer)", "", true, true, true}));

    // -> paused.
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Paused, kStartMs);
    // While paused, the starfield stays visible but stops running.
    QTRY_COMPARE(describe(f), expected({Play, "Paused", "Paused", false, true, false}));

    // -> playing again.
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY(f.player->isVisibleTo(f.tab.get()));
    QCOMPARE(f.tab->messageLabel()->text(), QString());

    // -> stopped; the caption keeps the channel's name.
    QTest::mouseClick(button(f, "XPButton202"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Stopped, kStartMs);
    QTRY_COMPARE(describe(f), expected({Play, "Ready", "Skyvane", false, true, true}));
    QVERIFY(!f.state.StreamBuffered);
    QCOMPARE(f.tab->windowTitle(), QStringLiteral("Tone"));
    // The stop button is left checked and the play button unchecked.
    QVERIFY(button(f, "XPButton202")->isChecked());
    QVERIFY(!button(f, "XPButton203")->isChecked());
    QVERIFY(boxes.texts().isEmpty());
}

void ChannelPlaybackTest::pauseWhileConnecting() {
    TvFixture f;
    f.writeChannels({m_server.url("/slow.wav") + "|Tone||True|Radio"}, {});
    f.tab->LoadChannels();
    f.tab->show();
    f.combo()->setEditText(QStringLiteral("Tone"));
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.player->playState() == PlayState::Contacting ||
                                 f.player->playState() == PlayState::Buffering,
                             kStartMs);
    // A second click while the player is still connecting pauses it.
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Paused, kStartMs);
    QTRY_COMPARE(describe(f), expected({Play, "Paused", "Paused", false, true, false}));
}

void ChannelPlaybackTest::pictureHidesStarfield() {
    TvFixture f;
    f.writeChannels({m_server.url("/colours.avi") + "|Colours||True|Nasa"}, {});
    f.tab->LoadChannels();
    f.tab->show();
    f.combo()->setEditText(QStringLiteral("Colours"));
    f.tab->PlayVideo();
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing, kStartMs);
    QVERIFY(f.player->hasVideo());
    QTRY_VERIFY(f.player->isVisibleTo(f.tab.get()));
    // A stream with video stops the starfield as soon as it plays, and the starfield picture is
    // hidden within 5 seconds.
    QVERIFY(!f.state.StarfieldRunning);
    QTRY_VERIFY_WITH_TIMEOUT(!f.tab->starfieldPicture()->isVisibleTo(f.tab.get()), 5000);
}

// Streams as servers send them: the picture shows, panel 3 tells the duration or the live
// bandwidth, the graph draws, and a clip that has a length gets the seek bar.
void ChannelPlaybackTest::realStreamsFillTheStatus_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("panel3");
    QTest::newRow("clip at playing speed") << "paced"
                                           << "Duration: ";
    QTest::newRow("live HLS") << "live"
                              << "Live Broadcast:  Bandwidth ";
    QTest::newRow("on-demand HLS") << "vod"
                                   << "Duration: ";
}

void ChannelPlaybackTest::realStreamsFillTheStatus() {
    QFETCH(QString, kind);
    QFETCH(QString, panel3);
    // The kind column picks one of the three StreamRig links.
    const QString link = kind == QLatin1String("paced")  ? m_rig.pacedClip()
                         : kind == QLatin1String("live") ? m_rig.liveHls()
                                                         : m_rig.onDemandHls();
    TvFixture f;
    f.writeChannels({link + "|Channel||True|Nasa"}, {});
    f.tab->LoadChannels();
    f.tab->resize(700, 450);
    f.tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.tab.get()));
    f.tab->setVolume(0);
    PlaybackStatus* status = f.tab->playbackStatus();
    f.combo()->setEditText(QStringLiteral("Channel"));
    f.boxes.clear();
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);

    // Playing, with the picture up and the starfield box gone.
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY(f.player->isVisibleTo(f.tab.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!f.tab->starfieldPicture()->isVisibleTo(f.tab.get()), 5000);
    // At least one frame must have been shown before the status checks are made.
    QTRY_VERIFY_WITH_TIMEOUT(f.player->framesShown() > 0, kStartMs);

    // Panel 3, both readings and the graph, within a few seconds.
    QTRY_VERIFY2_WITH_TIMEOUT(f.panels.panelText(3).startsWith(panel3),
                              qPrintable(f.panels.panelText(3)), 10000);
    QVERIFY(f.player->bandwidth() > 0 && f.player->bandwidthAverage() > 0);
    // This looks for the green bar colour anywhere on the bottom row of the graph.
    const auto graphDrawn = [&] { // bars rising from the bottom edge, newest on the right
        const QImage& graph = status->graph()->canvas();
        for (int x = 0; x < graph.width(); ++x) {
            if (graph.pixel(x, graph.height() - 1) == qRgb(0, 196, 0))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(graphDrawn(), 10000);
    QVERIFY(status->graph()->toolTip().startsWith(QStringLiteral("Bandwidth ")));

    if (kind == QLatin1String("live")) {
        QVERIFY(status->seekBar()->isHidden());
    } else {
        QTRY_VERIFY(!status->seekBar()->isHidden());
        QVERIFY(status->seekBar()->toolTip().startsWith(QStringLiteral("Position ")));
    }
    if (kind == QLatin1String("vod")) {
        // A click three quarters along the bar seeks there.
        PictureBox* seekBar = status->seekBar();
        const int length = f.player->length();
        QTest::mouseClick(seekBar, Qt::LeftButton, {},
                          QPoint(seekBar->width() * 3 / 4, seekBar->height() / 2));
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(f.player->position() - length * 3 / 4) < 1500,
                                  qPrintable(QString::number(f.player->position())), kStartMs);
    }
    // No message box may appear at any point; on failure the texts are joined with a bar.
    QVERIFY2(f.boxes.texts().isEmpty(), qPrintable(f.boxes.texts().join(u'|')));
}

// A server that goes quiet part way gives one buffering phase: the box covers the
// picture while playback waits and goes once it plays on.
void ChannelPlaybackTest::stallShowsTheBoxOnce() {
    TvFixture f;
    f.writeChannels({m_rig.stallingClip() + "|Stalling||True|Nasa"}, {});
    f.tab->LoadChannels();
    f.tab->show();
    f.tab->setVolume(0);
    f.combo()->setEditText(QStringLiteral("Stalling"));
    // The spy records every play state so the phases can be counted afterwards.
    QSignalSpy states(f.player, &StreamPlayer::playStateChanged);
    f.tab->PlayVideo();
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(f.panels.panelText(3).startsWith(QStringLiteral("Duration: ")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.tab->starfieldPicture()->isVisibleTo(f.tab.get()), 5000);

    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Buffering, kStartMs);
    QTRY_VERIFY(f.tab->starfieldPicture()->isVisibleTo(f.tab.get()));
    QTRY_VERIFY(f.panels.panelText(3).startsWith(QStringLiteral("Buffering ")));
    QVERIFY(!f.state.StreamBuffered);

    // The timeout grows by StallMs, because the server holds back data for that long.
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing,
                              kStartMs + StreamRig::StallMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.tab->starfieldPicture()->isVisibleTo(f.tab.get()), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(f.panels.panelText(3).startsWith(QStringLiteral("Duration: ")), 10000);
    QVERIFY(f.state.StreamBuffered);
    QCOMPARE(statesOf(states).count(PlayState::Buffering), 2); // opening, and the one stall
    QCOMPARE(statesOf(states).count(PlayState::Playing), 2);
}

// A buffering report that arrives after playback went on (or after a stop) is out of
// date: it must neither cover the picture nor take panel 3.
void ChannelPlaybackTest::lateBufferingReportLeavesThePicture() {
    TvFixture f;
    f.writeChannels({m_rig.pacedClip() + "|Clip||True|Nasa"}, {});
    f.tab->LoadChannels();
    f.tab->show();
    f.tab->setVolume(0);
    f.combo()->setEditText(QStringLiteral("Clip"));
    f.tab->PlayVideo();
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.tab->starfieldPicture()->isVisibleTo(f.tab.get()), 5000);
    f.tab->playbackStatus()->timer()->stop();
    f.panels.setPanelText(3, QStringLiteral("(status timer)"));

    // The report is emitted by hand while the player is already playing.
    emit f.player->bufferingProgress(0, 0);
    QCoreApplication::processEvents(); // the tab hears the player queued
    QVERIFY(!f.tab->starfieldPicture()->isVisibleTo(f.tab.get()));
    QVERIFY(f.state.StreamBuffered);
    QCOMPARE(f.panels.panelText(3), QStringLiteral("(status timer)"));

    f.player->stop();
    // After stop, panel 3 reads Ready. A buffering report that comes later leaves it as it is, and
    // StreamBuffered stays false.
    QTRY_COMPARE(f.panels.panelText(3), QStringLiteral("Ready"));
    emit f.player->bufferingProgress(0, 100);
    QCoreApplication::processEvents();
    QCOMPARE(f.panels.panelText(3), QStringLiteral("Ready"));
    QVERIFY(!f.state.StreamBuffered);
    QVERIFY(f.tab->starfieldPicture()->isVisibleTo(f.tab.get()));
}

void ChannelPlaybackTest::buttonMessages() {
    TvFixture f;
    f.writeChannels({m_server.url("/tone.wav") + "|Tone||True|Radio"}, {});
    f.tab->LoadChannels();
    f.tab->show();
    MessageBoxLog& boxes = f.boxes;
    boxes.clear();

    // An empty selector asks for a channel.
    f.combo()->setEditText(QString());
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList{"Please Select a Channel"});

    // "Select Channel..." names no channel: nothing plays, no message, the starfield stops.
    boxes.clear();
    // The starfield is set to running so the check shows that "Select Channel..." stops it.
    f.state.StarfieldRunning = true;
    f.combo()->setEditText(SelectChannelEntry);
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);
    QVERIFY(!f.state.StarfieldRunning);
    QCOMPARE(f.player->source(), QString());

    // The separator does nothing at all.
    f.state.StarfieldRunning = true;
    // The separator leaves the running starfield and the stopped player exactly as they were.
    f.combo()->setEditText(CustomSeparator);
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);
    QVERIFY(f.state.StarfieldRunning);
    QCOMPARE(f.player->source(), QString());
    QCOMPARE(f.player->playState(), PlayState::Stopped);

    // The preview entry opens the wall with the starfield off.
    f.combo()->setEditText(PreviewEntry);
    QTest::mouseClick(button(f, "XPButton203"), Qt::LeftButton);
    QVERIFY(f.state.PreviewShown);
    QVERIFY(!f.state.StarfieldRunning);
    QCOMPARE(f.player->source(), QString());
    QVERIFY(boxes.texts().isEmpty());
}

void ChannelPlaybackTest::moreInformation() {
    TvFixture f;
    f.writeChannels({m_server.url("/tone.wav") + "|Described|Line one of the story|True|Radio",
                     m_server.url("/tone.wav") + "?b|Bare||True|Radio"},
                    {});
    f.tab->LoadChannels();
    f.tab->show();
    QPushButton* more = button(f, "XPButton2022");
    // More starts disabled and is enabled only once a channel with a description is played.
    QVERIFY(!more->isEnabled());
    MessageBoxLog& boxes = f.boxes;
    boxes.clear();

    f.combo()->setEditText(QStringLiteral("Described"));
    f.tab->PlayVideo();
    QVERIFY(more->isEnabled());
    QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList{"Line one of the story"});

    // Nobody is not a channel. The button is still enabled, but the box says that no information
    // is available.
    f.combo()->setEditText(QStringLiteral("Nobody"));
    QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(boxes.texts().last(), QStringLiteral("No Information Available"));

    f.combo()->setEditText(QStringLiteral("Bare"));
    f.tab->PlayVideo();
    QVERIFY(!more->isEnabled());
    f.player->stop();
}

// The "More" box is the message-box interface's: no window of the tab's own opens, and the
// description arrives as it is, markup and all, for the box to show as plain text.
void ChannelPlaybackTest::moreGoesThroughTheMessageInterface() {
    TvFixture f;
    const QString described = QStringLiteral("<b>Live</b> & <i>loud</i>");
    f.writeChannels({m_server.url("/tone.wav") + "|Marked|" + described + "|True|Radio"}, {});
    f.tab->LoadChannels();
    f.tab->show();
    bool otherBoxOpen = false;
    // This records whether any modal widget was already active when the box was shown.
    f.boxes.boxes.onShow = [&](const platform::Message&) {
        otherBoxOpen = otherBoxOpen || QApplication::activeModalWidget();
    };
    f.combo()->setEditText(QStringLiteral("Marked"));
    f.tab->PlayVideo();
    QTest::mouseClick(button(f, "XPButton2022"), Qt::LeftButton);
    f.player->stop();

    QCOMPARE(f.boxes.boxes.count(), 1);
    const ScriptedMessageBoxes::Shown& box = f.boxes.boxes.shown.first();
    QCOMPARE(box.parent.data(), static_cast<QWidget*>(f.tab.get()));
    QCOMPARE(box.message.title, QStringLiteral("Skyvane"));
    QCOMPARE(box.message.text, described);
    QCOMPARE(box.message.icon, platform::MessageIcon::Information);
    QVERIFY(!box.message.yesNo);
    QVERIFY(!otherBoxOpen);
}

void ChannelPlaybackTest::playerErrorIsShown() {
    TvFixture f;
    f.writeChannels({m_server.url("/nothing-here.wav") + "|Gone||True|Radio"}, {});
    f.tab->LoadChannels();
    f.tab->show();
    QSignalSpy errors(f.player, &StreamPlayer::errorOccurred);
    MessageBoxLog& boxes = f.boxes;
    boxes.clear();
    f.combo()->setEditText(QStringLiteral("Gone"));
    f.tab->PlayVideo();
    // The starfield is hidden by hand, so the last check shows that the error brings it back.
    f.tab->starfieldPicture()->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts().isEmpty(), kStartMs);
    QCOMPARE(errors.size(), 1);
    // The box text is the last argument of the errorOccurred signal.
    QCOMPARE(boxes.texts(), QStringList{errors.first().last().toString()});
    QVERIFY(f.tab->starfieldPicture()->isVisibleTo(f.tab.get()));
}

void ChannelPlaybackTest::buttonPictures() {
    TvFixture f;
    QVERIFY(
        platform::installShippedData(platform::shippedDataFolder(), f.env.home()).contains(Play));
    f.writeChannels({m_server.url("/tone.wav") + "|Tone||True|Radio"}, {});
    f.tab->LoadChannels();
    f.tab->show();
    QPushButton* playPause = button(f, "XPButton203");
    const auto shown = [&] { return playPause->icon().pixmap(16, 16).toImage(); };
    const auto shipped = [&](const QString& file) {
        return QIcon(platform::appFile(file)).pixmap(16, 16).toImage();
    };
    QCOMPARE(playPause->property("picture").toString(), Play); // before the first event
    // The two shipped pictures must differ, or the comparisons below would prove nothing.
    QVERIFY(shipped(Play) != shipped(Pause));

    f.combo()->setEditText(QStringLiteral("Tone"));
    f.tab->PlayVideo();
    QTRY_COMPARE_WITH_TIMEOUT(playPause->property("picture").toString(), Pause, kStartMs);
    QCOMPARE(shown(), shipped(Pause));

    // A missing picture file leaves the button with a picture all the same.
    QVERIFY(platform::DeleteFile(platform::appFile(Play)));
    f.player->stop();
    QTRY_COMPARE_WITH_TIMEOUT(playPause->property("picture").toString(), Play, kStartMs);
    QVERIFY(!playPause->icon().isNull());
    // With the play file deleted, the button still gets a non-null icon, and that icon differs
    // from the pause picture.
    QVERIFY(shown() != shipped(Pause));
}

void ChannelPlaybackTest::timeText_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // Hours are not wrapped at 24, and milliseconds are cut rather than rounded. For example,
    // 3725400 ms is 3725 s, which is 1 hour, 2 minutes and 5 seconds. 2147483647 ms is 2147483 s,
    // which is 596 hours with 1883 s left over, or 31 minutes and 23 seconds.
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("cut to whole seconds") << qint64(59999) << "00:00:59";
    QTest::newRow("hours, minutes, seconds") << qint64(3725400) << "01:02:05";
    QTest::newRow("a day and more") << qint64(90000000) << "25:00:00";
    QTest::newRow("three-digit hours") << qint64(360000000) << "100:00:00";
    QTest::newRow("largest position") << qint64(2147483647) << "596:31:23";
    QTest::newRow("negative") << qint64(-5000) << "00:00:00";
}

void ChannelPlaybackTest::timeText() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(channels::timeText(ms), text);
}

void ChannelPlaybackTest::statusTick_data() {
    QTest::addColumn<PlayState>("state");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("plotted");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("buffered");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<QString>("graphTip");
    // A percent of -1 marks rows where the seek bar stays hidden, and "-" marks rows where panel 3
    // is left alone.
    QTest::addColumn<int>("percent"); // -1: the seek bar stays hidden
    QTest::addColumn<QString>("seekTip");
    QTest::addColumn<QString>("panel3"); // "-": left alone

    // The plotted reading is below 2000 b/s, so nothing runs and nothing is set, although the
    // shown reading is high.
    QTest::newRow("below 2000 b/s") << PlayState::Playing << 64000 << 1999 << 60000 << 30000 << true
                                    << false << false << "" << -1 << ""
                                    << "-";
    QTest::newRow("live, buffered") << PlayState::Playing << 128000 << 130000 << 0 << 0 << true
                                    << false << true << "Bandwidth 128 Kb" << -1 << ""
                                    << "Live Broadcast:  Bandwidth 128 Kb";
    // A length of -1 with the stream not yet buffered still draws the graph but leaves panel 3
    // alone.
    QTest::newRow("live, not buffered yet")
        << PlayState::Playing << 128000 << 130000 << -1 << 0 << false << false << true
        << "Bandwidth 128 Kb" << -1 << ""
        << "-";
    QTest::newRow("live, panel busy") << PlayState::Playing << 128000 << 130000 << 0 << 0 << true
                                      << true << true << "Bandwidth 128 Kb" << -1 << ""
                                      << "-";
    // The shown reading of 56999 b/s is cut to 56 Kb. A position of 1862700 out of 3725400 ms
    // gives 50%, shown as 00:31:02 of 01:02:05.
    QTest::newRow("clip, playing")
        << PlayState::Playing << 56999 << 64000 << 3725400 << 1862700 << true << false << true
        << "Bandwidth 56 Kb" << 50 << "Position 50%  00:31:02 - 01:02:05  Click to seek to position"
        << "Duration: 00:31:02 - 01:02:05";
    // When paused, the graph reads 0 Kb and plots 0.001. A position of 59999 out of 60000 gives
    // 99.998%, which is cut to 99. Panel 3 is left alone.
    QTest::newRow("clip, paused: readings of 1 b/s")
        << PlayState::Paused << 64000 << 64000 << 60000 << 59999 << true << false << true
        << "Bandwidth 0 Kb" << 99 << "Position 99%  00:00:59 - 00:01:00  Click to seek to position"
        << "-";
    QTest::newRow("clip, panel busy")
        << PlayState::Playing << 64000 << 64000 << 60000 << 0 << true << true << true
        << "Bandwidth 64 Kb" << 0 << "Position 0%  00:00:00 - 00:01:00  Click to seek to position"
        << "-";
    QTest::newRow("clip of a day, at the end")
        << PlayState::Playing << 64000 << 64000 << 90000000 << 90000000 << true << false << true
        << "Bandwidth 64 Kb" << 100
        << "Position 100%  25:00:00 - 25:00:00  Click to seek to position"
        << "Duration: 25:00:00 - 25:00:00";
}

void ChannelPlaybackTest::statusTick() {
    QFETCH(PlayState, state);
    QFETCH(int, shown);
    QFETCH(int, plotted);
    QFETCH(int, length);
    QFETCH(int, position);
    QFETCH(bool, buffered);
    QFETCH(bool, busy);
    QFETCH(bool, ran);
    QFETCH(QString, graphTip);
    QFETCH(int, percent);
    QFETCH(QString, seekTip);
    QFETCH(QString, panel3);

    BandwidthHistory history;
    // The width 97 gives 100 graph columns. The order of fields is state, shown, plotted, length
    // and position.
    const StatusTick t =
        computeStatusTick(history, {state, shown, plotted, length, position}, 97, buffered, busy);
    QCOMPARE(t.ran, ran);
    QCOMPARE(t.graphToolTip, graphTip);
    QCOMPARE(t.seekBarShown, percent >= 0);
    if (percent >= 0) {
        QCOMPARE(t.percent, percent);
        QCOMPARE(t.seekToolTip, seekTip);
    }
    QCOMPARE(t.panel3.value_or(QStringLiteral("-")), panel3);
    if (ran) {
        // The newest reading sits at the last column; paused clips plot 1 b/s.
        QCOMPARE(t.columns, 100);
        // A fresh history gets only this one reading, so column 100 holds the plotted value
        // divided by 1000 and column 99 holds zero.
        QCOMPARE(history.at(100), state == PlayState::Playing ? plotted / 1000.0 : 0.001);
        QCOMPARE(history.at(99), 0.0);
    }
}

void ChannelPlaybackTest::graphNeverReadsPastHistory_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // The data shows columns as width plus 3, capped at 197. For example, 97 gives 100, 0 gives 3,
    // and 600 gives 197.
    QTest::newRow("design width") << 97 << 100;
    QTest::newRow("widest that fits") << 194 << 197;
    QTest::newRow("one wider") << 195 << 197;
    QTest::newRow("far wider") << 600 << 197;
    QTest::newRow("no width") << 0 << 3;
}

void ChannelPlaybackTest::graphNeverReadsPastHistory() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(BandwidthHistory::columnsFor(width), columns);

    TvFixture f;
    PlaybackStatus* status = f.tab->playbackStatus();
    status->timer()->stop();
    status->graph()->resize(width, 22);
    // Bandwidth climbing from 10 to 300 kbit/s over many ticks.
    for (int i = 1; i <= 30; ++i)
        status->apply({PlayState::Playing, i * 10000, i * 10000, 0, 0});
    // The graph's scale height is the largest reading, 300.
    QCOMPARE(status->graphScaleHeight(), 300.0);
    const BandwidthHistory& h = status->history();
    QCOMPARE(h.at(columns), 300.0);
    QCOMPARE(h.at(columns - 1), 290.0);
    // Column values average four readings. At the newest column only 300 exists and the three past
    // it count as zero, which gives 75.
    QCOMPARE(h.column(columns), (300.0 + 0 + 0 + 0) / 4); // past the newest reading: zeros

    // The newest columns stand tall; nothing is drawn past the last column.
    const QImage& canvas = status->graph()->canvas();
    // The pixel checks run only when the canvas is at least as wide as the columns; widths of 195
    // and 0 skip them.
    if (width >= columns) {
        QCOMPARE(canvas.pixel(columns - 3, canvas.height() - 1), qRgb(0, 196, 0));
        for (int x = columns + 1; x < canvas.width(); ++x)
            QCOMPARE(canvas.pixel(x, canvas.height() - 1), qRgb(0, 0, 0));
    }
}

void ChannelPlaybackTest::lowBandwidthChangesNothing() {
    TvFixture f;
    PlaybackStatus* status = f.tab->playbackStatus();
    status->timer()->stop();
    f.state.StreamBuffered = true;
    // A normal tick first sets up the graph, the seek bar, the tooltips and the history.
    status->apply({PlayState::Playing, 64000, 64000, 60000, 15000});
    f.panels.setPanelText(3, QStringLiteral("kept"));
    const QImage graph = status->graph()->canvas().copy();
    const QImage seek = status->seekBar()->canvas().copy();
    const QString graphTip = status->graph()->toolTip();
    const QString seekTip = status->seekBar()->toolTip();

    // The plotted reading of 1999 is under the 2000 limit, so this tick changes nothing, although
    // its shown reading and position differ.
    status->apply({PlayState::Playing, 1000000, 1999, 60000, 45000});
    QCOMPARE(status->graph()->canvas(), graph);
    QCOMPARE(status->seekBar()->canvas(), seek);
    QCOMPARE(status->graph()->toolTip(), graphTip);
    QCOMPARE(status->seekBar()->toolTip(), seekTip);
    QCOMPARE(f.panels.panelText(3), QStringLiteral("kept"));
    QCOMPARE(status->history().at(100), 64.0);
}

void ChannelPlaybackTest::liveBroadcastNeverShowsSeekBar() {
    TvFixture f;
    f.tab->show();
    auto* scope = new QWidget(f.tab.get());
    scope->show();
    f.tab->setSmallScopeWidgets({scope});
    PlaybackStatus* status = f.tab->playbackStatus();
    status->timer()->stop();
    f.state.ScopeCapture = true;

    f.panels.setPanelText(3, QStringLiteral("Buffering 40%"));
    // Panel 3 is left alone until StreamBuffered is set.
    status->apply({PlayState::Playing, 96000, 96000, 0, 0});
    QCOMPARE(f.panels.panelText(3), QStringLiteral("Buffering 40%")); // not buffered yet
    f.state.StreamBuffered = true;
    // Lengths of 0 and -1 both count as a live broadcast. The seek bar stays hidden, while the
    // scope stays visible and capturing.
    for (int length : {0, -1, 0}) {
        status->apply({PlayState::Playing, 96000, 96000, length, 5000});
        QVERIFY(status->seekBar()->isHidden());
        QVERIFY(!scope->isHidden());
        QVERIFY(f.state.ScopeCapture);
        QCOMPARE(f.panels.panelText(3), QStringLiteral("Live Broadcast:  Bandwidth 96 Kb"));
    }
    // A visible seek bar from an earlier clip is cleared each tick.
    status->seekBar()->canvas().fill(Qt::white);
    status->apply({PlayState::Playing, 96000, 96000, 0, 0});
    // The seek bar canvas was painted white by hand; the live tick repaints it all black.
    QImage black(status->seekBar()->canvas().size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(status->seekBar()->canvas(), black);

    // A click on it seeks nothing: there is no length.
    status->seekTo(50);
    QCOMPARE(f.player->position(), 0);
}

void ChannelPlaybackTest::seekBarShowsPosition() {
    TvFixture f;
    f.tab->show();
    QWidget scope, vu;
    f.tab->setSmallScopeWidgets({&scope, &vu});
    PlaybackStatus* status = f.tab->playbackStatus();
    status->timer()->stop();
    status->seekBar()->resize(200, 24);
    f.state.StreamBuffered = true;
    f.state.ScopeCapture = true;

    // A position of 30000 out of 60000 ms on a bar 200 pixels wide puts the position line at x
    // 100. The played part is green and the rest black.
    status->apply({PlayState::Playing, 64000, 64000, 60000, 30000});
    QVERIFY(!status->seekBar()->isHidden());
    // While a clip has a seek bar, the small scope widgets are hidden and capture is off.
    QVERIFY(scope.isHidden() && vu.isHidden());
    QVERIFY(!f.state.ScopeCapture);
    QCOMPARE(status->seekBar()->toolTip(),
             QStringLiteral("Position 50%  00:00:30 - 00:01:00  Click to seek to position"));
    QCOMPARE(f.panels.panelText(3), QStringLiteral("Duration: 00:00:30 - 00:01:00"));
    const QImage& c = status->seekBar()->canvas();
    QCOMPARE(c.pixel(10, 20), qRgb(0, 194, 0));     // the played part
    QCOMPARE(c.pixel(190, 20), qRgb(0, 0, 0));      // the rest
    QCOMPARE(c.pixel(100, 20), qRgb(255, 255, 64)); // the position line
}

void ChannelPlaybackTest::seekBarClickSeeksPlayer() {
    TvFixture f;
    f.writeChannels({m_server.url("/tone.wav") + "|Tone||True|Radio"}, {});
    f.tab->LoadChannels();
    f.tab->show();
    PictureBox* seekBar = f.tab->playbackStatus()->seekBar();
    seekBar->resize(200, 24);
    seekBar->show();
    f.combo()->setEditText(QStringLiteral("Tone"));
    f.tab->PlayVideo();
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(f.player->length() > 3000, kStartMs);
    // The player is paused, so the position stays where each click puts it.
    f.player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Paused, kStartMs);

    const int length = f.player->length();
    // x 150 of 200 is three quarters of the length. The right click at x 40 below gives 40 of 200,
    // one fifth, so the right button seeks too. Both may be off by less than 250 ms.
    QTest::mouseClick(seekBar, Qt::LeftButton, {}, QPoint(150, 12));
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(f.player->position() - length * 3 / 4) < 250,
                              qPrintable(QString::number(f.player->position())), kStartMs);
    QTest::mouseClick(seekBar, Qt::RightButton, {}, QPoint(40, 3));
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(f.player->position() - length / 5) < 250,
                              qPrintable(QString::number(f.player->position())), kStartMs);
}

void ChannelPlaybackTest::volumeSlider_data() {
    QTest::addColumn<bool>("download"); // a download holds panel 3 throughout
    QTest::addColumn<QString>("how");   // "mouse" drags the handle, "keys" presses Right
    QTest::addColumn<QString>("held");  // panel 3 while the slider is held, "-": untouched
    QTest::addColumn<QString>("after"); // panel 3 afterwards
    QTest::addColumn<bool>("busyAfter");

    // Using the mouse, panel 3 shows the volume while the slider is held and reads Ready
    // afterwards. StatusPanelBusy returns to false unless a download holds it.
    QTest::newRow("mouse") << false << "mouse"
                           << "Volume = %1%"
                           << "Ready" << false;
    QTest::newRow("mouse during a download") << true << "mouse"
                                             << "Volume = %1%"
                                             << "Ready" << true;
    // Using the keys without a download leaves panel 3 untouched. During a download, panel 3 ends
    // on the volume and StatusPanelBusy stays true.
    QTest::newRow("keys") << false << "keys"
                          << "-"
                          << "(before)" << false;
    QTest::newRow("keys during a download") << true << "keys"
                                            << "-"
                                            << "Volume = %1%" << true;
}

void ChannelPlaybackTest::volumeSlider() {
    QFETCH(bool, download);
    QFETCH(QString, how);
    QFETCH(QString, held);
    QFETCH(QString, after);
    QFETCH(bool, busyAfter);

    TvFixture f;
    f.tab->resize(700, 400);
    f.tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.tab.get()));
    PlaybackStatus* status = f.tab->playbackStatus();
    status->timer()->stop();
    QSlider* slider = status->volumeSlider();
    QCOMPARE(slider->objectName(), QStringLiteral("VolumeSlider"));

    // Set at start-up: no message, no flag.
    f.panels.setPanelText(3, QStringLiteral("(before)"));
    // Setting the volume here, as at start-up, writes neither panel 3 nor StatusPanelBusy.
    f.tab->setVolume(50);
    QCOMPARE(slider->value(), 50);
    QCOMPARE(int(f.player->volume()), 50);
    QCOMPARE(f.panels.panelText(3), QStringLiteral("(before)"));
    f.state.StatusPanelBusy = download;
    f.state.StreamBuffered = true;

    if (how == QLatin1String("mouse")) {
        // The style gives the handle's rectangle for the current value, so the press lands on the
        // handle itself.
        QStyleOptionSlider opt;
        opt.initFrom(slider);
        opt.orientation = Qt::Horizontal;
        opt.minimum = slider->minimum();
        opt.maximum = slider->maximum();
        opt.sliderPosition = slider->value();
        opt.sliderValue = slider->value();
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &opt,
                                                             QStyle::SC_SliderHandle, slider);
        QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
        QVERIFY(f.state.StatusPanelBusy);
        QCOMPARE(f.panels.panelText(3), QStringLiteral("Volume = 50%"));
        // Dragging a quarter of the slider's width to the right must raise the value above 55. The
        // player and CurrentVolume follow each move.
        QTest::mouseMove(slider, handle.center() + QPoint(slider->width() / 4, 0));
        const int v = slider->value();
        QVERIFY(v > 55);
        QCOMPARE(int(f.state.CurrentVolume), v);
        QCOMPARE(int(f.player->volume()), v);
        QCOMPARE(f.panels.panelText(3), held.arg(v));
        // The status timer leaves the panel alone meanwhile.
        status->apply({PlayState::Playing, 64000, 64000, 60000, 1000});
        QCOMPARE(f.panels.panelText(3), held.arg(v));
        QTest::mouseRelease(slider, Qt::LeftButton, {},
                            handle.center() + QPoint(slider->width() / 4, 0));
        QCOMPARE(f.panels.panelText(3), after.arg(v));
    } else {
        slider->setFocus();
        // Five presses of Right move the value from 50 to 55, one step each.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(slider->value(), 55);
        QCOMPARE(int(f.state.CurrentVolume), 55);
        QCOMPARE(int(f.player->volume()), 55);
        QCOMPARE(f.panels.panelText(3), after.arg(55));
    }
    QCOMPARE(f.state.StatusPanelBusy, busyAfter);
}

// QTEST_MAIN creates the application object the tab and its widgets need.
QTEST_MAIN(ChannelPlaybackTest)
#include "test_channels_playback.moc"
