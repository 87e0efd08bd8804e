/*
 * Drives the main window Form1 through loading, the splash-driven startup sequence, web-tab
 * readiness, waiting on busy browser views, delayed update checks, closing, folding and the Solar
 * download dialog. Each test builds a Fixture, which writes files into a temporary application
 * folder, seeds settings through its own store and then releases that store before the window is
 * created. It hands Form1 scripted message boxes, auto-start, checks, clock and tray availability.
 * RecordingChecks reaches the window's SharedState through a pointer that Fixture::create fills
 * only once the form exists, so checks may run only after create. ShowCounter watches every Show
 * event in the application and counts those the program itself causes for one named widget.
 */
#include "app/AppServices.h"
#include "app/AppTestSupport.h"
#include "app/Form1.h"
#include "app/MainTabs.h"
#include "app/NoticeWindows.h"
#include "app/PrefsRules.h"
#include "app/PrefsTab.h"
#include "app/Startup.h"
#include "app/StartupRules.h"
#include "app/StatusBar.h"
#include "channels/TvTab.h"
#include "platform/Desktop.h"
#include "platform/StreamPlayer.h"
#include "platform/WebView.h"
#include "solar/CollectionViewer.h"
#include "solar/SolarTab.h"
#include "solar/SolarViewer.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"
#include "web/WebTabs.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// The delayed checks' fetches, recorded; each reports the result the test chose.
class RecordingChecks : public DelayedChecks {
public:
    // Takes the address of the fixture's pointer rather than the state itself, because the state
    // does not exist yet when the fixture builds this object; it is looked up afresh on every
    // call.
    explicit RecordingChecks(SharedState** state) : m_state(state) {}
    // Records the call, then writes the result the test chose into the live SharedState, which
    // requires Fixture::create to have set the pointer.
    void UpdateChannels() override {
        calls << "UpdateChannels";
        (*m_state)->ChannelUpdateOk = channelsOk;
    }
    // UpdateSites and CheckForUpdates both write UpdateFetchOk from fetchOk, so whichever runs
    // last decides the stored value.
    void UpdateSites() override {
        calls << "UpdateSites";
        (*m_state)->UpdateFetchOk = fetchOk;
    }
    void CheckForUpdates() override {
        calls << "CheckForUpdates";
        (*m_state)->UpdateFetchOk = fetchOk;
    }
    // Kept in call order, since delayedChecks compares the whole list, order included.
    QStringList calls;
    bool channelsOk = true;
    bool fetchOk = true;

private:
    SharedState** m_state;
};

// Counts how often the program shows widgets with a given objectName. The platform's own
// show events (a window shown minimised gets one when it comes up) are not counted.
class ShowCounter : public QObject {
public:
    // Installed on the application object so it sees events for every widget; the destructor
    // removes it so the filter never outlives the counter.
    explicit ShowCounter(const QString& name) : m_name(name) { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shows = 0;

protected:
    // Spontaneous shows come from the platform and are skipped; returning false lets every event
    // continue unchanged.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && !e->spontaneous() && o->isWidgetType() &&
            o->objectName() == m_name)
            ++shows;
        return false;
    }

private:
    QString m_name;
};

// Fixed clock handed to the window through services().now, so the "today" and "yesterday" texts in
// delayedChecks are computed against the same instant the window sees.
const QDateTime kNow(QDate(2026, 3, 10), QTime(15, 0, 0));

// A main window over its own application and settings folders.
struct Fixture {
    TempAppEnv env;
    ScriptedMessageBoxes boxes;
    RecordingAutoStart autoStart;
    SharedState* statePtr = nullptr;
    // The address of statePtr stays valid for the fixture's lifetime, so the later assignment in
    // create is seen by these checks.
    RecordingChecks checks{&statePtr};
    std::unique_ptr<platform::SettingsStore> presets;
    std::unique_ptr<Form1> form;
    // Read through the lambda in services() at call time, so a test may change it after building
    // services; startupSequence sets it per row.
    bool trayAvailable = false; // the offscreen platform has no notification area

    Fixture() {
        // The loading page's title is what webTabsEnabledByLoadingPage expects each view's
        // LocationName to start with; startupSequence expects the preview view's location to end
        // with nasapreview.htm.
        writeFile("loading.htm",
                  "<html><head><title>loading</title></head><body>wait</body></html>");
        writeFile("nasapreview.htm", "<html><head><title>previews</title></head></html>");
        // Opened over the same settings file the window will use, so set() can seed values before
        // the window reads them.
        presets = std::make_unique<platform::SettingsStore>(env.settingsFile());
    }
    // Hides and destroys the window in the body, so it is gone before boxes, autoStart and checks,
    // whose addresses it was given, are destroyed.
    ~Fixture() {
        if (form) {
            form->hide();
            form.reset();
        }
    }
    // A file that cannot be opened is silently left unwritten.
    void writeFile(const QString& name, const QByteArray& content) const {
        QFile f(env.path(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
    // Must be called before create, which releases the store this writes through.
    void set(const QString& key, const QString& value) { presets->set(key, value); }
    // Default wait limit is 20000 ms; stalledViewDoesNotHang passes 1500 so a stuck view is given
    // up on quickly.
    Form1Services services(const QStringList& arguments = {}, int waitLimitMs = 20000) {
        Form1Services s;
        s.settingsFile = env.settingsFile();
        s.arguments = arguments;
        s.messages = &boxes;
        s.autoStart = &autoStart;
        s.checks = &checks;
        s.now = [] { return kNow; };
        s.browserWaitLimitMs = waitLimitMs;
        s.trayAvailable = [this] { return trayAvailable; };
        return s;
    }
    Form1& create(const QStringList& arguments = {}, int waitLimitMs = 20000) {
        // Values seeded with set() must already be written; from here only the form's store
        // touches the file.
        presets.reset(); // the window's own store takes over the file
        form = std::make_unique<Form1>(services(arguments, waitLimitMs));
        // From this point RecordingChecks can write results into the window's state.
        statePtr = &form->sharedState();
        return *form;
    }
    // create and Form_Load together; startChannel calls them separately so it can change the
    // player in between.
    Form1& load(const QStringList& arguments = {}, int waitLimitMs = 20000) {
        Form1& f = create(arguments, waitLimitMs);
        f.Form_Load();
        return f;
    }
    // Reads through the window's own store, so it is valid only after create.
    QString stored(const QString& key) { return form->settings().get(key); }
    // The Yes/No questions asked, as "title|text".
    QStringList questions() const {
        QStringList out;
        // Only Yes/No boxes are kept; plain notices are left out.
        for (const ScriptedMessageBoxes::Shown& box : boxes.shown) {
            if (box.message.yesNo)
                out << box.message.title + u'|' + box.message.text;
        }
        return out;
    }
};

// Indices 1, 2, 3, 4, 6, 7 and 9 are the web tabs; any one differing from enabled gives false,
// e.g. tab 4 still disabled while enabled is true.
bool allWebTabsEnabled(const QTabWidget* tabs, bool enabled) {
    for (const int tab : {1, 2, 3, 4, 6, 7, 9}) {
        if (tabs->isTabEnabled(tab) != enabled)
            return false;
    }
    return true;
}

} // namespace

// Each private slot is a test run by QTest::qExec; a slot ending in _data supplies the rows its
// partner reads with QFETCH.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void tabsAndStatusBar();
    void volumeAtStart_data();
    void volumeAtStart();
    void autoStartStoredTurnsAutoTvOn();
    void startChannel_data();
    void startChannel();
    void startupSequence_data();
    void startupSequence();
    void webTabsEnabledByLoadingPage();
    void waitForIdleBrowsers();
    void stalledViewDoesNotHang();
    void delayedChecks_data();
    void delayedChecks();
    void closeWhileStoppedAsksNothing_data();
    void closeWhileStoppedAsksNothing();
    void closeWhilePausedAsks();
    void foldWindow();
    void moreOpensTheDownloadDialog();
};

void TestMainWindow::tabsAndStatusBar() {
    Fixture fx;
    Form1& f = fx.load();
    QCOMPARE(f.windowTitle(), QStringLiteral("Skyvane"));
    MainTabWidget* tabs = f.tabs();
    QCOMPARE(tabs->objectName(), QStringLiteral("SSTab1"));
    QCOMPARE(tabs->count(), 10);
    const QStringList captions = {
        "Online TV", "ISS Tracking",      "Heavens Above", "Sat Predictions", "Sat Tracking",
        "Solar",     "Shuttle Countdown", "Usefull Links", "Prefs",           "Luna"};
    // Peach, lilac and grey tab colours, given by index in the same order as the captions.
    const QColor peach(255, 224, 192), lilac(192, 192, 255), grey(224, 224, 224);
    const QList<QColor> colours = {peach, lilac, lilac, peach, peach,
                                   grey,  peach, peach, peach, peach};
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(tabs->tabText(i), captions.at(i));
        QCOMPARE(tabs->colouredTabBar()->tabColour(i), colours.at(i));
    }
    QCOMPARE(tabs->widget(0), static_cast<QWidget*>(f.tvTab()));
    QCOMPARE(tabs->widget(8)->findChild<QWidget*>("PrefsFrame") != nullptr, true);
    // Web tabs wait for their views; the others are usable at once.
    QVERIFY(allWebTabsEnabled(tabs, false));
    for (const int tab : {0, 5, 8})
        QVERIFY(tabs->isTabEnabled(tab));

    StatusBar* bar = f.statusBar1();
    QCOMPARE(bar->objectName(), QStringLiteral("StatusBar1"));
    // Panel widths for panels 1 to 5, which sum to 801 pixels.
    const QList<int> widths = {141, 125, 100, 66, 369};
    for (int panel = 1; panel <= 5; ++panel)
        QCOMPARE(bar->panelWidth(panel), widths.at(panel - 1));
    // Panel 2 starts as a single space rather than empty.
    QCOMPARE(f.panelText(2), QStringLiteral(" "));
    f.setPanelText(3, QStringLiteral("Contacting..."));
    QCOMPARE(bar->panelText(3), QStringLiteral("Contacting..."));
    // Five panels wider than the window do not widen it.
    QVERIFY(f.minimumSizeHint().width() < 141 + 125 + 100 + 66 + 369);

    const SharedState& s = f.sharedState();
    QVERIFY(s.ScopeOff);
    QVERIFY(s.ScopeCapture);
    QCOMPARE(f.tvTab()->channelCombo()->currentText(), QStringLiteral("Select Channel..."));
    // After load the startup timer ticks every 1000 ms; delayedChecks shows the first tick
    // lengthens this.
    QVERIFY(f.startupTimer()->isActive());
    QCOMPARE(f.startupTimer()->interval(), 1000);
}

void TestMainWindow::volumeAtStart_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("volume");
    // A null string means no setting is written; unparsable text gives 0, 400 is clamped to 100
    // and an absent setting gives 50.
    QTest::newRow("no setting") << QString() << 50;
    QTest::newRow("not a number") << "quiet please" << 0;
    QTest::newRow("above the range") << "400" << 100;
    QTest::newRow("stored value") << "35" << 35;
}

void TestMainWindow::volumeAtStart() {
    QFETCH(QString, stored);
    QFETCH(int, volume);
    Fixture fx;
    // isNull rather than isEmpty, so only the "no setting" row skips writing.
    if (!stored.isNull())
        fx.set("Volume", stored);
    Form1& f = fx.load();
    QCOMPARE(int(f.sharedState().CurrentVolume), volume);
    QCOMPARE(int(f.player()->volume()), volume);
    auto* slider = f.tvTab()->findChild<QAbstractSlider*>("VolumeSlider");
    QVERIFY(slider);
    QCOMPARE(slider->value(), volume);
    // What the slider shows is what is saved.
    f.SaveConfig();
    QCOMPARE(fx.stored("Volume"), QString::number(volume));
}

void TestMainWindow::autoStartStoredTurnsAutoTvOn() {
    Fixture fx;
    // A stored auto-start of 1 overrides AutoTV=0, and the recording auto-start receives 1.
    fx.set("AutoStartWithWindows", "1");
    fx.set("AutoTV", "0");
    Form1& f = fx.load();
    QVERIFY(f.sharedState().prefs.AutoTV);
    QCOMPARE(fx.autoStart.enabled, 1);
    f.SaveConfig();
    QCOMPARE(fx.stored("AutoTV"), QStringLiteral("1"));
}

void TestMainWindow::startChannel_data() {
    QTest::addColumn<QString>("autoTv");
    QTest::addColumn<bool>("anotherInstance");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<bool>("autoStartBefore");
    QTest::addColumn<bool>("autoStartAfter");
    QTest::addColumn<QString>("comboText");
    QTest::newRow("AutoTV on plays the start channel")
        << "1" << false << true << false << false << "Test Tone";
    QTest::newRow("AutoTV off preselects the saved channel")
        << "0" << false << false << true << false << "Saved Tone";
    // Auto-start is left as it was, not set from AutoTV.
    QTest::newRow("second instance never plays")
        << "1" << true << false << false << false << "Saved Tone";
}

void TestMainWindow::startChannel() {
    QFETCH(QString, autoTv);
    QFETCH(bool, anotherInstance);
    QFETCH(bool, plays);
    QFETCH(bool, autoStartBefore);
    QFETCH(bool, autoStartAfter);
    QFETCH(QString, comboText);
    Fixture fx;
    fx.writeFile("tone.wav", mediafixtures::makeWav(20000));
    fx.writeFile("saved.wav", mediafixtures::makeWav(20000));
    const QString tone = fx.env.path("tone.wav");
    const QString saved = fx.env.path("saved.wav");
    // Five CRLF-separated lines per entry: media path, the name shown in the combo, then three
    // more fields.
    fx.writeFile("Channels.dat", (tone + "\r\nTest Tone\r\nA tone\r\nFalse\r\nTests\r\n" + saved +
                                  "\r\nSaved Tone\r\nAnother\r\nFalse\r\nTests\r\n")
                                     .toUtf8());
    fx.set("AutoTV", autoTv);
    fx.set("StartChannel", "Test Tone");
    fx.set("Channel", "Saved Tone");
    // Held as the first instance would hold it.
    std::unique_ptr<platform::InstanceLock> first;
    // Holding the lock here makes the window under test start as a second instance.
    if (anotherInstance)
        first = std::make_unique<platform::InstanceLock>();
    Form1& f = fx.create();
    // Set before Form_Load to show what load does to it: in the AutoTV off row a true value ends
    // false.
    f.player()->setAutoStart(autoStartBefore);
    f.Form_Load();

    QCOMPARE(f.tvTab()->channelCombo()->currentText(), comboText);
    QCOMPARE(f.player()->autoStart(), autoStartAfter);
    if (plays) {
        QCOMPARE(f.player()->source(), tone);
        // Real playback may take a while to start, hence up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(f.player()->playState(), PlayState::Playing, 20000);
        f.player()->stop();
    } else {
        QCOMPARE(f.player()->source(), saved);
        // A short wait, so playback that had wrongly begun would show in the next check.
        QTest::qWait(300);
        QCOMPARE(f.player()->playState(),
                 PlayState::Stopped); // the source is set, nothing is played
    }
}

void TestMainWindow::startupSequence_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("minimised");
    QTest::newRow("plain") << QStringList() << true << true << false;
    QTest::newRow("-quiet") << QStringList{"-quiet"} << true << false << false;
    // Nothing would bring a hidden window back: it waits in the task bar instead.
    QTest::newRow("-quiet, no tray") << QStringList{"-quiet"} << false << true << true;
}

void TestMainWindow::startupSequence() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, tray);
    QFETCH(bool, shown);
    QFETCH(bool, minimised);
    Fixture fx;
    fx.trayAvailable = tray;
    // The startup sequence deletes the first two stills, matched regardless of case, and keeps
    // preview9.jpg.
    fx.writeFile("preview3.jpg", "old still");
    fx.writeFile("PREVIEW8.JPG", "old still");
    fx.writeFile("preview9.jpg", "not a preview");
    ShowCounter mainShows(QStringLiteral("Form1"));

    StartupForm splash(QStringLiteral("www.example.invalid"));
    std::unique_ptr<Form1> form;
    // The startup sequence runs when the splash timer fires; its result lands in form, captured by
    // reference.
    connect(&splash, &StartupForm::Timer1_Timer, this,
            [&] { form = runStartupSequence(&splash, fx.services(arguments)); });
    splash.showAndStart();
    QVERIFY(splash.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(form != nullptr, 30000);
    // Ownership moves to the fixture so its destructor tears the window down.
    fx.form = std::move(form);

    QVERIFY(!splash.isVisible());
    QVERIFY(!splash.timer()->isActive());
    QCOMPARE(fx.form->isVisible(), shown);
    QCOMPARE(fx.form->isMinimized(), minimised);
    // One program show in both visible rows, including the minimised no-tray case; none for -quiet
    // with a tray.
    QCOMPARE(mainShows.shows, shown ? 1 : 0);
    QVERIFY(!QFile::exists(fx.env.path("preview3.jpg")));
    QVERIFY(!QFile::exists(fx.env.path("PREVIEW8.JPG")));
    QVERIFY(QFile::exists(fx.env.path("preview9.jpg")));
    for (WebView* v : fx.form->webViews()) {
        QVERIFY(v->Silent());
        QVERIFY(v->RegisterAsBrowser());
    }
    // Every view was given its start page.
    QTRY_VERIFY_WITH_TIMEOUT(allWebTabsEnabled(fx.form->tabs(), true), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(
        fx.form->webTabs()->previewView()->LocationURL().endsWith(QLatin1String("nasapreview.htm")),
        30000);
    // Checked again after the pages load, proving loading does not show the window a second time.
    QCOMPARE(mainShows.shows, shown ? 1 : 0);
}

void TestMainWindow::webTabsEnabledByLoadingPage() {
    Fixture fx;
    Form1& f = fx.load();
    // Views are prepared and the spy attached before loading, so no tabReady signal is missed.
    f.prepareViews();
    QSignalSpy ready(f.webTabs(), &WebTabs::tabReady);
    QVERIFY(allWebTabsEnabled(f.tabs(), false));
    f.loadStartPages();
    QTRY_VERIFY_WITH_TIMEOUT(allWebTabsEnabled(f.tabs(), true), 60000);
    QList<int> readyTabs;
    for (const QList<QVariant>& args : ready)
        readyTabs << args.at(0).toInt();
    // Sorted because the views can finish in any order.
    std::sort(readyTabs.begin(), readyTabs.end());
    QCOMPARE(readyTabs, QList<int>({1, 2, 3, 4, 6, 7, 9}));
    for (const int tab : {1, 2, 3, 4, 6, 7, 9}) {
        WebView* v = f.webTabs()->view(tab);
        QVERIFY(v->LocationName().startsWith(QLatin1String("loading")));
    }
}

void TestMainWindow::waitForIdleBrowsers() {
    Fixture fx;
    Form1& f = fx.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    ShowCounter notices(QStringLiteral("ClosingApp"));
    // With no busy view the closing notice is never shown and panel 3 ends as "Ready".
    f.WaitForBrowsers(true);
    QCOMPARE(notices.shows, 0);
    QVERIFY(!f.closingApp()->isVisible());
    QCOMPARE(f.panelText(3), QStringLiteral("Ready"));
}

void TestMainWindow::stalledViewDoesNotHang() {
    TestHttpServer server;
    QVERIFY(server.listen());
    TestHttpServer::Response stall;
    stall.body = "<html><body>never</body></html>";
    stall.contentType = "text/html";
    // A 600000 ms delay keeps the view busy far longer than the 1500 ms wait limit.
    stall.delayMs = 600000;
    server.setResponse("/stall", stall);

    Fixture fx;
    Form1& f = fx.load({}, 1500);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    WebView* view = f.webTabs()->view(1);
    ShowCounter notices(QStringLiteral("ClosingApp"));

    view->Navigate2(server.url("/stall"));
    QTRY_VERIFY(view->Busy());
    f.WaitForBrowsers(true);
    // The notice is shown once, then hidden again when the wait gives up.
    QCOMPARE(notices.shows, 1);
    QCOMPARE(f.closingApp()->label()->text(), QStringLiteral("Please Wait..."));
    QVERIFY(!f.closingApp()->isVisible());
    QCOMPARE(f.panelText(3), QStringLiteral("Ready"));
    QTRY_VERIFY(!view->Busy()); // the wait stopped it

    // Closing with a view that never finishes still closes.
    view->Navigate2(server.url("/stall"));
    QTRY_VERIFY(view->Busy());
    QSignalSpy unloaded(&f, &Form1::unloaded);
    // Closing succeeds even with the view still busy, and no question is asked.
    QVERIFY(f.close());
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!f.isVisible());
    QVERIFY(fx.questions().isEmpty());
}

void TestMainWindow::delayedChecks_data() {
    QTest::addColumn<QString>("lastUpdate"); // "today", "yesterday" or a text as it is
    QTest::addColumn<QString>("autoUpdate");
    QTest::addColumn<QString>("autoChannels");
    QTest::addColumn<bool>("fetchesOk");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("written");
    const QStringList all = {"UpdateChannels", "UpdateSites", "CheckForUpdates"};
    QTest::newRow("already ran today") << "today"
                                       << "1"
                                       << "1" << true << QStringList() << false;
    QTest::newRow("ran yesterday") << "yesterday"
                                   << "1"
                                   << "1" << true << all << true;
    QTest::newRow("never ran") << ""
                               << "1"
                               << "1" << true << all << true;
    QTest::newRow("not a date") << "soon"
                                << "1"
                                << "1" << true << all << true;
    QTest::newRow("a fetch failed") << "yesterday"
                                    << "1"
                                    << "1" << false << all << false;
    QTest::newRow("no channel updates")
        << "yesterday"
        << "1"
        << "0" << true << QStringList{"UpdateSites", "CheckForUpdates"} << false;
    QTest::newRow("automatic updates off") << "yesterday"
                                           << "0"
                                           << "1" << true << QStringList() << false;
}

void TestMainWindow::delayedChecks() {
    QFETCH(QString, lastUpdate);
    QFETCH(QString, autoUpdate);
    QFETCH(QString, autoChannels);
    QFETCH(bool, fetchesOk);
    QFETCH(QStringList, calls);
    QFETCH(bool, written);
    Fixture fx;
    // "today" is six hours before kNow, "yesterday" one day before; any other text is stored as
    // is, and an empty one writes nothing.
    QString stored = lastUpdate;
    if (lastUpdate == QLatin1String("today"))
        stored = app::lastUpdateText(kNow.addSecs(-6 * 3600));
    else if (lastUpdate == QLatin1String("yesterday"))
        stored = app::lastUpdateText(kNow.addDays(-1));
    if (!stored.isEmpty())
        fx.set("Last Update", stored);
    fx.checks.channelsOk = fetchesOk;
    fx.checks.fetchOk = fetchesOk;
    Form1& f = fx.load();
    // Preferences changed after start are read again before the checks.
    f.settings().set("AutoUpdate", autoUpdate);
    f.settings().set("AutoDownloadChannels", autoChannels);

    // The first tick runs no check and only lengthens the interval to 30000 ms; the second stops
    // the timer and runs the checks.
    f.StartupTimer_Timer();
    QCOMPARE(f.startupTimer()->interval(), 30000);
    QVERIFY(fx.checks.calls.isEmpty());
    f.StartupTimer_Timer();
    QVERIFY(!f.startupTimer()->isActive());
    QCOMPARE(fx.checks.calls, calls);
    // Last Update is rewritten with kNow only when every fetch succeeded and channel updates were
    // on; otherwise the earlier text stays.
    QCOMPARE(fx.stored("Last Update"), written ? app::lastUpdateText(kNow) : stored);
}

void TestMainWindow::closeWhileStoppedAsksNothing_data() {
    QTest::addColumn<QString>("channelText");
    QTest::addColumn<QString>("stored");
    // A real channel name is saved; the placeholders and empty text keep the stored channel.
    QTest::newRow("a channel") << "Sky Report"
                               << "Sky Report";
    QTest::newRow("More...") << "More..."
                             << "Earlier Channel";
    QTest::newRow("Select Channel...") << "Select Channel..."
                                       << "Earlier Channel";
    QTest::newRow("empty") << ""
                           << "Earlier Channel";
}

void TestMainWindow::closeWhileStoppedAsksNothing() {
    QFETCH(QString, channelText);
    QFETCH(QString, stored);
    Fixture fx;
    fx.set("Channel", "Earlier Channel");
    fx.set("AutoTV", "0");
    Form1& f = fx.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.tvTab()->channelCombo()->setEditText(channelText);
    // Saved under SohoSavePath, so finding it afterwards proves SaveConfig ran during close.
    f.prefsTab()->findChild<QLineEdit*>("SohoPathText")->setText("D:\\Closing\\");
    QSignalSpy unloaded(&f, &Form1::unloaded);
    QVERIFY(f.close());
    QVERIFY(fx.questions().isEmpty());
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!f.isVisible());
    // A plain close folds the window, setting Folding.
    QVERIFY(f.sharedState().Folding);
    QCOMPARE(fx.stored("Channel"), stored);
    QCOMPARE(fx.stored("SohoSavePath"), QStringLiteral("D:\\Closing\\")); // SaveConfig ran
    QVERIFY(!f.closingApp()->isVisible());
}

void TestMainWindow::closeWhilePausedAsks() {
    Fixture fx;
    fx.set("AutoTV", "0");
    fx.writeFile("tone.wav", mediafixtures::makeWav(30000));
    Form1& f = fx.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    StreamPlayer* player = f.player();
    player->setSource(fx.env.path("tone.wav"));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 20000);
    player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Paused, 20000);

    // Answering No first: the close is refused, paused playback is untouched and the window is not
    // folded.
    fx.boxes.defaultAnswer = false;
    QSignalSpy unloaded(&f, &Form1::unloaded);
    QVERIFY(!f.close());
    QCOMPARE(fx.questions(),
             QStringList{
                 "Quit?|You are currently viewing a channel.\n\nAre you sure you want to quit?"});
    QVERIFY(f.isVisible());
    QCOMPARE(unloaded.count(), 0);
    QCOMPARE(player->playState(), PlayState::Paused); // playback goes on as it was
    QVERIFY(!f.sharedState().Folding);

    fx.boxes.defaultAnswer = true;
    QVERIFY(f.close());
    // The question list accumulates, so the second close makes two questions in all.
    QCOMPARE(fx.questions().size(), 2);
    QCOMPARE(player->playState(), PlayState::Stopped);
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!f.isVisible());
}

void TestMainWindow::foldWindow() {
    Fixture fx;
    Form1& f = fx.load();
    f.setGeometry(100, 100, 400, 300);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QRect before = f.geometry();
    // Folding shrinks the window below 40 pixels each way, keeping its centre within 40 pixels of
    // where it was.
    f.FoldWindow();
    QVERIFY(f.sharedState().Folding);
    QVERIFY(f.width() < 40);
    QVERIFY(f.height() < 40);
    // Shrunk towards the centre.
    QVERIFY(qAbs(f.geometry().center().x() - before.center().x()) < 40);
    QVERIFY(qAbs(f.geometry().center().y() - before.center().y()) < 40);

    Fixture maxed;
    Form1& m = maxed.load();
    // A maximised window is not folded, and its geometry stays unchanged.
    m.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    const QRect full = m.geometry();
    m.FoldWindow();
    QVERIFY(!m.sharedState().Folding);
    QCOMPARE(m.geometry(), full);
}

// "More" on the Solar tab opens the multi-collection dialog `DownloadsForm`, not modal,
// one window however often it is pressed, and gone with the main window.
void TestMainWindow::moreOpensTheDownloadDialog() {
    Fixture fx;
    Form1& f = fx.load();
    // XPButton207 is the More button on the collection viewer.
    QPushButton* more = f.solarTab()->viewer().collection().XPButton207;
    QTest::mouseClick(more, Qt::LeftButton);
    auto* form = f.findChild<QDialog*>(QStringLiteral("DownloadsForm"));
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QVERIFY(!form->isModal());
    // A second click reuses the open dialog, so exactly one DownloadsForm remains.
    QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(f.findChildren<QDialog*>(QStringLiteral("DownloadsForm")).size(), 1);

    // The main window closing takes the dialog with it, its ticks stored.
    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("XPLV4"));
    QVERIFY(list);
    // The list fills with 24 entries; the last one is ticked.
    QTRY_COMPARE(list->topLevelItemCount(), 24);
    list->topLevelItem(23)->setCheckState(0, Qt::Checked);
    QPointer<QDialog> open(form);
    QVERIFY(f.close());
    // The QPointer becomes null once the dialog is destroyed with the main window.
    QTRY_VERIFY(!open);
    // The ticked entry is saved as "True" under its name when the dialog closes.
    QCOMPARE(f.settings().get(QStringLiteral("LASCO C3-Large")), QStringLiteral("True"));
    // Neither the dialog nor closing showed any message box.
    QCOMPARE(fx.boxes.count(), 0);
}

int main(int argc, char** argv) {
    // Web engine flags and the shared OpenGL context attribute must both be set before
    // QApplication is constructed.
    platform::prepareWebEngineFlags();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
