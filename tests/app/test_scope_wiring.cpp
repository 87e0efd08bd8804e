// The audio scope and the starfield as the main window wires them: Ctrl+S, the screen
// timer's tick, the TV tab's picture while nothing plays. The sound input is a fake fed by
// the test (the real input has a test of its own in tests/scope).
#include "../scope/FakeAudioInput.h"
#include "app/AppServices.h"
#include "app/AppTestSupport.h"
#include "app/Form1.h"
#include "channels/PictureBox.h"
#include "channels/Starfield.h"
#include "channels/TvTab.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StreamPlayer.h"
#include "scope/AudioScope.h"
#include "scope/ScopeWidgets.h"
#include "support/ClosedPort.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int kWaitMs = 20000;
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kLeftColour = qRgb(0, 255, 0);

bool allBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kBlack)
                return false;
    return true;
}

bool anyPixel(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

scope::Block loudLeft() {
    scope::Block b;
    for (int i = 0; i < scope::BlockBytes; ++i)
        b[i] = i % 2 == 0 ? 200 : 128;
    return b;
}

// The program's main window over its own folders, shown on the TV tab; nothing plays at
// start and nothing leaves the machine.
struct Program {
    TempAppEnv env;
    ScriptedMessageBoxes boxes;
    RecordingAutoStart autoStart;
    FakeAudioInput audio;
    std::unique_ptr<Form1> form;
    bool ready = false;

    explicit Program(bool showStarField = true) {
        write("loading.htm", "<html><head><title>loading</title></head></html>");
        write("nasapreview.htm", "<html><head><title>previews</title></head></html>");
        {
            QSettings ini(env.settingsFile(), QSettings::IniFormat);
            const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
            for (const char* id : {"vendorServer", "trackingServer", "sightingsServer",
                                   "scienceServer", "heavensAboveServer", "countdownServer",
                                   "nasaPortalServer", "kscVideoServer", "sohoServer"})
                ini.setValue(QStringLiteral("Endpoints/%1").arg(QLatin1String(id)), nowhere);
        }
        {
            platform::SettingsStore store(env.settingsFile());
            store.set("AutoTV", "0");
            store.set("AutoUpdate", "0");
            store.set("ShowStarField", showStarField ? "1" : "0");
            store.set("SohoSavePath", env.root() + "/soho/");
        }
        Form1Services services;
        services.settingsFile = env.settingsFile();
        services.messages = &boxes;
        services.autoStart = &autoStart;
        services.audioInput = &audio;
        services.trayAvailable = [] { return false; };
        form = std::make_unique<Form1>(services);
        form->Form_Load();
        form->startupTimer()->stop(); // no delayed checks
        form->show();
        ready = QTest::qWaitForWindowExposed(form.get());
    }
    ~Program() {
        if (form) {
            form->player()->stop();
            form->hide();
            form.reset();
        }
    }
    void write(const QString& name, const QByteArray& bytes) const { env.write(name, bytes); }
    SharedState& state() const { return form->sharedState(); }
    scope::AudioScope* scope() const { return form->audioScope(); }
    channels::Starfield* stars() const { return form->tvTab()->starfield(); }
    PictureBox* picture() const { return form->tvTab()->starfieldPicture(); }
    // Ctrl+S, typed into the focused channel selector.
    void ctrlS() const {
        QLineEdit* edit = form->tvTab()->channelCombo()->lineEdit();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    }
    // Lets the screen timer run `ticks` more of its ticks (the drift moves on at each).
    bool waitTicks(int ticks) const {
        const double until = stars()->rules().u() + 0.02 * ticks - 0.001;
        return QTest::qWaitFor([&] { return stars()->rules().u() >= until; }, kWaitMs);
    }
};

} // namespace

class ScopeWiringTest : public QObject {
    Q_OBJECT
private slots:
    void noInputDeviceLeavesTheProgramRunning();
    void ctrlSSwitchesTheScope();
    void starfieldWhileNothingPlays_data();
    void starfieldWhileNothingPlays();
    void starfieldStopsWhenAPicturePlays();
};

void ScopeWiringTest::noInputDeviceLeavesTheProgramRunning() {
    Program p;
    QVERIFY(p.ready);
    QTimer* screen = p.form->screenTimer();
    QVERIFY(screen->isActive());
    QCOMPARE(screen->interval(), 25);
    QVERIFY(p.state().ScopeOff);

    p.ctrlS();
    QCOMPARE(p.boxes.count(), 1);
    const platform::Message& m = p.boxes.shown.last().message;
    QCOMPARE(m.title, QStringLiteral("Ack!"));
    QCOMPARE(m.text, QStringLiteral("You have no audio input devices!"));
    QCOMPARE(m.icon, platform::MessageIcon::Error);
    QVERIFY(p.state().ScopeOff);
    QCOMPARE(p.audio.starts, 0);

    // Still running: the window is there, the timer ticks, the scope stays blank.
    QVERIFY(p.waitTicks(5));
    QVERIFY(p.form->isVisible());
    QVERIFY(screen->isActive());
    QVERIFY(!QCoreApplication::closingDown());
    QCOMPARE(p.audio.takes, 0);
    QVERIFY(allBlack(p.scope()->smallScope()->canvas()));

    // A device plugged in later is found by the next Ctrl+S.
    p.audio.devices = {{QStringLiteral("USB"), QByteArrayLiteral("usb")}};
    p.ctrlS();
    QCOMPARE(p.boxes.count(), 1);
    QVERIFY(!p.state().ScopeOff);
    QCOMPARE(p.audio.startedId, QByteArrayLiteral("usb"));

    // The timer runs until the window unloads.
    p.form->close();
    QVERIFY(!screen->isActive());
}

void ScopeWiringTest::ctrlSSwitchesTheScope() {
    Program p;
    QVERIFY(p.ready);
    p.audio.devices = {{QStringLiteral("Line In"), QByteArrayLiteral("line-in")}};
    scope::ScopeMixedSmall* small = p.scope()->smallScope();
    QCOMPARE(small->objectName(), QStringLiteral("ScopeMixedSmall"));
    QCOMPARE(small->toolTip(), QStringLiteral("Double-Click For Large Scope"));

    p.ctrlS();
    QVERIFY(!p.state().ScopeOff);
    QCOMPARE(p.audio.starts, 1);
    QVERIFY(p.audio.recording);
    // The screen timer takes the block and draws it.
    p.audio.arrived = {loudLeft()};
    QTRY_VERIFY_WITH_TIMEOUT(p.scope()->levels().LevelLeft > 0, kWaitMs);
    QVERIFY(anyPixel(small->canvas(), kLeftColour));
    QVERIFY(anyPixel(p.scope()->meter()->canvas(), kLeftColour));

    // Off: recording ends and both small pictures are cleared, and stay so.
    p.ctrlS();
    QVERIFY(p.state().ScopeOff);
    QVERIFY(!p.audio.recording);
    QCOMPARE(p.audio.stops, 1);
    const int takes = p.audio.takes;
    QVERIFY(p.waitTicks(5));
    QCOMPARE(p.audio.takes, takes);
    QVERIFY(allBlack(small->canvas()));
    QVERIFY(allBlack(p.scope()->meter()->canvas()));

    // On again: the input opens afresh and the traces come back.
    p.ctrlS();
    QVERIFY(!p.state().ScopeOff);
    QCOMPARE(p.audio.starts, 2);
    p.audio.arrived = {loudLeft()};
    QTRY_VERIFY_WITH_TIMEOUT(anyPixel(small->canvas(), kLeftColour), kWaitMs);

    // A minimised main window stops the scope's ticks, unless the large scope shows.
    QTest::mouseDClick(small, Qt::LeftButton);
    scope::VUForm* large = p.scope()->largeScope();
    QVERIFY(large->isVisible());
    p.form->showMinimized();
    QTRY_VERIFY(p.form->isMinimized());
    int before = p.audio.takes;
    QTRY_VERIFY_WITH_TIMEOUT(p.audio.takes > before + 3, kWaitMs);
    large->hide();
    QVERIFY(p.waitTicks(1)); // a tick already under way
    before = p.audio.takes;
    QVERIFY(p.waitTicks(5));
    QCOMPARE(p.audio.takes, before);
    QCOMPARE(p.boxes.count(), 0);
}

void ScopeWiringTest::starfieldWhileNothingPlays_data() {
    QTest::addColumn<bool>("showStarField");
    QTest::newRow("ShowStarField on") << true;
    QTest::newRow("ShowStarField off") << false;
}

void ScopeWiringTest::starfieldWhileNothingPlays() {
    QFETCH(bool, showStarField);
    Program p(showStarField);
    QVERIFY(p.ready);
    PictureBox* picture = p.picture();
    QCOMPARE(picture->objectName(), QStringLiteral("Picture3"));
    QVERIFY(picture->isVisible());
    QVERIFY(p.state().StarfieldRunning);
    // The message line lies on the starfield.
    QCOMPARE(p.form->tvTab()->messageLabel()->parentWidget(), picture);

    if (!showStarField) {
        QVERIFY(p.waitTicks(20));
        QVERIFY(allBlack(picture->canvas()));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!allBlack(picture->canvas()), kWaitMs);

    // Minimised: nothing is drawn while the drift goes on.
    p.form->showMinimized();
    QTRY_VERIFY(p.form->isMinimized());
    QVERIFY(p.waitTicks(1));
    picture->clear();
    const double u = p.stars()->rules().u();
    QVERIFY(p.waitTicks(10));
    QVERIFY(p.stars()->rules().u() > u);
    QVERIFY(allBlack(picture->canvas()));

    // A new window size lays the field out afresh for the picture's new size.
    p.form->showNormal();
    QTRY_VERIFY(!p.form->isMinimized());
    const int oldW = p.stars()->rules().W();
    p.form->resize(p.form->width() + 200, p.form->height() + 100);
    QTRY_VERIFY_WITH_TIMEOUT(p.stars()->rules().W() > oldW, kWaitMs);
    QCOMPARE(p.stars()->rules().W(), qRound(p.stars()->scaleSize().width()));
    QTRY_VERIFY_WITH_TIMEOUT(!allBlack(picture->canvas()), kWaitMs);
}

void ScopeWiringTest::starfieldStopsWhenAPicturePlays() {
    Program p;
    QVERIFY(p.ready);
    PictureBox* picture = p.picture();
    QTRY_VERIFY_WITH_TIMEOUT(!allBlack(picture->canvas()), kWaitMs);

    p.write("clip.avi", mediafixtures::makeMjpegAvi(600)); // a minute of pictures
    StreamPlayer* player = p.form->player();
    player->setSource(p.env.path("clip.avi"));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!p.state().StarfieldRunning && picture->isHidden(), kWaitMs);
    // Nothing is drawn behind the picture.
    picture->clear();
    QVERIFY(p.waitTicks(10));
    QVERIFY(allBlack(picture->canvas()));

    // Stopped again: the starfield comes back.
    player->stop();
    QTRY_VERIFY_WITH_TIMEOUT(p.state().StarfieldRunning && picture->isVisible(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!allBlack(picture->canvas()), kWaitMs);
}

QTEST_MAIN(ScopeWiringTest)
#include "test_scope_wiring.moc"
