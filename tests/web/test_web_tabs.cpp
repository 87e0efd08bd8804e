/*
 * Drives the web tabs of the program's main window with real web views against a loopback
 * TestHttpServer. Program builds a throwaway environment, writes loading.htm and a settings file
 * with every endpoint on the server, then creates, loads and shows Form1. Each test then loads the
 * start pages, switches tabs or clicks buttons by object name, and polls with waitUntil until the
 * view settles. initTestCase registers the canned responses once, and init clears the request log
 * so requestCount counts only the current test's requests. main prepares the web engine flags
 * before the QApplication exists.
 */
#include "app/AppServices.h"
#include "app/AppTestSupport.h"
#include "app/Form1.h"
#include "app/Layout.h"
#include "app/MainTabs.h"
#include "app/StatusBar.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "platform/Twips.h"
#include "platform/WebView.h"
#include "support/EventLoopWait.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"
#include "web/WebTabRules.h"
#include "web/WebTabs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The web tabs in the program's main window, against the real web engine. Every
// endpoint points at the loopback server, which also serves the shipped site's pages.
namespace {

constexpr int kLoadMs = 30000; // generous: local pages load in milliseconds

using Response = TestHttpServer::Response;

// Polls until done holds or the time runs out and returns which happened. Every caller wraps it in
// QVERIFY, except the fixed wait in firstShowingLoadsTheFirstPageOnce.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kLoadMs) {
    return testsupport::waitUntil(done, timeoutMs);
}

// A minimal page whose title and body are both the given text, so the view's title shows which
// response arrived. delayMs makes the server hold the reply back; only the countdown page uses it,
// with 300 ms.
Response page(const QByteArray& title, int delayMs = 0) {
    Response r;
    r.body = "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
    r.contentType = "text/html; charset=utf-8";
    r.delayMs = delayMs;
    return r;
}

// Serves as both a registered response and the first path of tab 3.
const QString kPredictions =
    QStringLiteral("/realdata/sightings/SSapplications/Post/JavaSSOP/JavaSSOP14.html");

// The path of each web tab's first page (Heavens Above without a stored location).
const QList<QPair<int, QString>> kFirstPaths = {
    {1, "/realdata/tracking/index.html"},
    {2, "/download/skyvane/heavenshelp.htm"},
    {3, kPredictions},
    {4, "/realtime/jtrack/Spacecraft.html"},
    {6, "/shuttle/countdown/cdt/cdt2_only.html"},
    {7, "/download/skyvane/usefulllinks.htm"},
    {9, "/download/skyvane/moonphases.html"},
};

// Its title is exactly "loading...", the one title the rules treat as the loading page.
const QByteArray kLoadingPage = "<html><head><title>loading...</title></head><body>wait</body>"
                                "</html>";

// A main window over its own folders, its endpoints on the loopback server.
struct Program {
    // Members are destroyed in reverse order, so form goes before autoStart, boxes and env. The
    // window therefore never outlives the folders and services it was built on.
    TempAppEnv env;
    ScriptedMessageBoxes boxes;
    RecordingAutoStart autoStart;
    std::unique_ptr<Form1> form;
    TestHttpServer& server;

    // An empty loadingPage means no loading.htm is written. A null heavensLocation means no
    // setting is written, while a string of blanks is written as given.
    explicit Program(TestHttpServer& s, const QString& heavensLocation = QString(),
                     const QByteArray& loadingPage = kLoadingPage)
        : server(s) {
        if (!loadingPage.isEmpty())
            write("loading.htm", loadingPage);
        write("nasapreview.htm", "<html><head><title>previews</title></head></html>");
        {
            // The QSettings lives in its own block so it is destroyed, and the file written,
            // before Form1 reads the same file.
            QSettings ini(env.settingsFile(), QSettings::IniFormat);
            // Every endpoint id points at the server's root address, including kscVideoServer and
            // sohoServer, which the rules test never sets.
            for (const char* id : {"vendorServer", "trackingServer", "sightingsServer",
                                   "scienceServer", "heavensAboveServer", "countdownServer",
                                   "nasaPortalServer", "kscVideoServer", "sohoServer"})
                ini.setValue(QStringLiteral("Endpoints/%1").arg(QLatin1String(id)),
                             server.url(QString()));
            ini.setValue("Data/AutoTV", "0");
            ini.setValue("Data/SohoSavePath", env.root() + "/soho/");
            if (!heavensLocation.isNull())
                ini.setValue("Data/Heavens Location", heavensLocation);
        }
        Form1Services services;
        services.settingsFile = env.settingsFile();
        services.messages = &boxes;
        services.autoStart = &autoStart;
        // The form gets the scripted message boxes and recording auto-start, so tests can count
        // boxes instead of showing any.
        form = std::make_unique<Form1>(services);
        form->Form_Load();
        form->startupTimer()->stop(); // no delayed checks
        form->show();
        // prepareViews runs after show.
        form->prepareViews();
    }
    // The window is hidden before it is destroyed.
    ~Program() {
        form->hide();
        form.reset();
    }
    void write(const QString& name, const QByteArray& bytes) const { env.write(name, bytes); }
    // Start-up's loading page in every view; true once every web tab is selectable.
    bool loadStartPages() {
        form->loadStartPages();
        // A web tab becomes selectable only after its view completes the loading page, so this
        // waits for every tab in webTabNumbers to be enabled.
        return waitUntil([this] {
            for (int tab : web::webTabNumbers()) {
                if (!form->tabs()->isTabEnabled(tab))
                    return false;
            }
            return true;
        });
    }
    WebTabs& web() const { return *form->webTabs(); }
    WebView* view(int tab) const { return web().view(tab); }
    // Looks a child up by object name. It gives null when no child has that name or the type does
    // not match.
    template <typename W = QWidget> W* control(const char* name) const {
        return form->findChild<W*>(QLatin1String(name));
    }
    QString url(const QString& path) const { return server.url(path); }
    // Shows the tab the way a tab change does; true once its page is in.
    bool showTab(int tab, const QString& expectedUrl) {
        form->tabs()->setCurrentIndex(tab);
        // Setting the index goes the same way as a tab change by the user, so the first-show rules
        // run for the tab.
        return idleAt(tab, expectedUrl);
    }
    bool idleAt(int tab, const QString& expectedUrl) const {
        WebView* v = view(tab);
        // Both conditions are needed: right after a click the view can still be idle on its old
        // page before the new load starts.
        return waitUntil([&] { return !v->Busy() && v->LocationURL() == expectedUrl; });
    }
    // QVERIFY2 inside this helper returns only from the helper. A missing button still fails the
    // test but does not stop its caller.
    void click(const char* button) const {
        auto* b = control<QPushButton>(button);
        QVERIFY2(b, button);
        b->click();
    }
};

// Gives an empty path for a tab that has no entry in kFirstPaths.
QString firstPath(int tab) {
    for (const auto& [t, path] : kFirstPaths) {
        if (t == tab)
            return path;
    }
    return {};
}

} // namespace

class TestWebTabs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Clears the log before each test, because the server is shared and requestCount would
    // otherwise count earlier tests.
    void init() { m_server.clearLog(); }
    void controlsStartAtTheirDesignPlaces();
    void tabWaitsForItsLoadingPage();
    void missingLoadingPageKeepsTabsDisabled();
    void firstShowingLoadsTheFirstPageOnce();
    void heavensAbovePages_data();
    void heavensAbovePages();
    void saveLocationKeepsTheHeldLocation();
    void backToTheLoadingPage_data();
    void backToTheLoadingPage();
    void backWithoutHistoryDoesNothing();
    void countdownPanelAndProgress();
    void printGreysItsButton();
    void printWithoutPrinterSaysNothing();

private:
    TestHttpServer m_server;
};

// Registers the canned pages and serves the vendor paths from the shipped site folder, so help,
// links and moon pages are the real files.
void TestWebTabs::initTestCase() {
    QVERIFY(m_server.listen());
    m_server.setResponse("/realdata/tracking/index.html", page("ISS first"));
    m_server.setResponse(kPredictions, page("Predictions first"));
    m_server.setResponse("/realdata/sightings/SSapplications/Post/JavaSSOP/JavaSSOP.html",
                         page("Predictions home"));
    m_server.setResponse("/realtime/jtrack/Spacecraft.html", page("Spacecraft"));
    m_server.setResponse("/Realtime/jtrack/3d/JTrack3D.html", page("Track 3D"));
    m_server.setResponse("/shuttle/countdown/cdt/cdt2_only.html", page("Countdown", 300));
    m_server.setResponse("/countries.asp", page("Countries"));
    m_server.setResponse("/location.asp", page("My place"));
    m_server.setResponse("/shuttle", page("Shuttle news"));
    m_server.setResponse("/station", page("Station news"));
    const QString site = platform::shippedSiteFolder();
    QVERIFY(!site.isEmpty());
    m_server.serveDirectory("/download/skyvane", site + "/download/skyvane");
}

// Before any layout, each control sits where the layout rules' design puts it; the
// layout then only moves the tops and sizes.
void TestWebTabs::controlsStartAtTheirDesignPlaces() {
    // The window here is only constructed: there is no Form_Load, no show and no layout, so the
    // geometry is still the design placement.
    TempAppEnv env;
    Form1Services services;
    services.settingsFile = env.settingsFile();
    ScriptedMessageBoxes boxes;
    services.messages = &boxes;
    Form1 f(services);
    // Twips per pixel for this window, used to turn design rectangles into pixel geometry.
    const double tpp = platform::twips::perPixel(&f);
    QList<QWidget*> controls = f.webTabs()->placedControls();
    QCOMPARE(controls.size(), 7 + 4 + 26 + 4); // views, hint lines, buttons, countdown
    controls << f.webTabs()->progressBar();
    for (QWidget* w : std::as_const(controls)) {
        const auto design = layout::designPlace(w->objectName());
        QVERIFY2(design, qPrintable(w->objectName()));
        QRectF expected = *design;
        // Controls placed in the tab control have the tab header's height taken off their top.
        if (layout::frameOf(w->objectName()) == layout::Frame::TabControl)
            expected.translate(0, -layout::kTabHeaderHeight);
        QCOMPARE(w->geometry(), platform::twips::toPixels(expected, tpp));
    }
    // The web progress bar lives in the status bar, not in a tab, and stays hidden until a load
    // shows it.
    QCOMPARE(f.webTabs()->progressBar()->parentWidget(), static_cast<QWidget*>(f.statusBar1()));
    QVERIFY(f.webTabs()->progressBar()->isHidden());

    // Captions and tool tips, spaces included.
    auto* print = f.findChild<QPushButton*>("XPButton2023");
    // The caption keeps its padding spaces, while the accessible name is the bare word.
    QCOMPARE(print->text(), QStringLiteral(" Print   "));
    QCOMPARE(print->toolTip(), QStringLiteral("Print Current Page"));
    QCOMPARE(print->accessibleName(), QStringLiteral("Print"));
    auto* save = f.findChild<QPushButton*>("Command6");
    QCOMPARE(save->toolTip(), QStringLiteral("Save Location For quick access next time"));
    QCOMPARE(f.findChild<QLabel*>("Label5")->text(), QStringLiteral("Loading - Please Wait..."));
    QVERIFY(f.findChild<QLineEdit*>("Text3")->isReadOnly());
}

// Clicked on again and again while its view loads, the tab is selected only once the
// loading page is complete. The page's own script holds its load up for a second.
void TestWebTabs::tabWaitsForItsLoadingPage() {
    // The loading page's script busy-waits for a second in its head, which keeps the load
    // unfinished long enough for clicks to arrive.
    Program p(m_server, QString(),
              "<html><head><title>loading...</title><script>"
              "const until = Date.now() + 1000; while (Date.now() < until) {}"
              "</script></head><body>wait</body></html>");
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    QTabBar* bar = p.form->tabs()->tabBar();
    WebView* links = p.view(tabs::UsefullLinks);
    QSignalSpy complete(links, &WebView::DocumentComplete);

    int refused = 0;
    bool selected = false, completeWhenSelected = false, inClick = false;
    QTimer clicker;
    // A 20 ms timer clicks the tab until it is selected. inClick stops a click from starting while
    // another is still running, in case mouseClick processes events. completed is sampled before
    // the click, so a click that neither selects the tab nor comes after completion counts as
    // refused.
    connect(&clicker, &QTimer::timeout, this, [&] {
        if (inClick || selected)
            return;
        inClick = true;
        const bool completed = !complete.isEmpty();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs::UsefullLinks).center());
        if (p.form->tabs()->currentIndex() == tabs::UsefullLinks) {
            selected = true;
            completeWhenSelected = completed;
        } else if (!completed) {
            ++refused;
        }
        inClick = false;
    });
    clicker.start(20);
    // The view is sent to the loading page directly through its app-file path.
    links->Navigate2(platform::appFile(QStringLiteral("\\loading.htm")));
    QVERIFY(waitUntil([&] { return selected; }));
    QVERIFY(completeWhenSelected);
    QVERIFY2(refused > 0, "no click came while the loading page was loading");
}

// A view whose loading page failed to load is not on the loading page: its tab stays
// disabled, although the error page goes by the file's name.
void TestWebTabs::missingLoadingPageKeepsTabsDisabled() {
    // An empty loading page means the file does not exist, so every view's start load fails.
    Program p(m_server, QString(), QByteArray());
    QVERIFY(!QFile::exists(p.env.path("loading.htm")));
    // QSignalSpy is a QObject and cannot be copied, so the spies are held through shared pointers.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (int tab : web::webTabNumbers())
        spies << std::make_shared<QSignalSpy>(p.view(tab), &WebView::DocumentComplete);
    p.form->loadStartPages();
    // A failed load still emits DocumentComplete; the test waits for one from every web view.
    QVERIFY(waitUntil([&] {
        return std::all_of(spies.begin(), spies.end(), [](const auto& s) { return !s->isEmpty(); });
    }));
    for (int tab : web::webTabNumbers()) {
        QVERIFY(waitUntil([&] { return !p.view(tab)->Busy(); }));
        QVERIFY(!p.view(tab)->LoadSucceeded());
        QVERIFY2(!p.form->tabs()->isTabEnabled(tab), qPrintable(QString::number(tab)));
    }
    // The error page takes the file's name as its title, but the failed load means it does not
    // count as the loading page.
    QCOMPARE(p.view(tabs::Luna)->LocationName(), QStringLiteral("loading.htm"));
    QCOMPARE(p.boxes.count(), 0);
}

void TestWebTabs::firstShowingLoadsTheFirstPageOnce() {
    Program p(m_server);
    // Start-up loads only the loading page in each view, so no first page has been requested yet.
    QVERIFY(p.loadStartPages());
    for (const auto& [tab, path] : kFirstPaths)
        QCOMPARE(m_server.requestCount(path), 0);

    for (const auto& [tab, path] : kFirstPaths) {
        const QString name = QString::number(tab);
        QVERIFY2(!p.form->sharedState().shownBefore[tab], qPrintable(name));
        // Showing the tab sets shownBefore at once and has already started the first page before
        // the event loop runs.
        p.form->tabs()->setCurrentIndex(tab);
        QVERIFY2(p.form->sharedState().shownBefore[tab], qPrintable(name));
        QVERIFY2(p.view(tab)->Busy(), qPrintable(name)); // the first page is on its way
        QVERIFY2(p.idleAt(tab, p.url(path)), qPrintable(name));
        QCOMPARE(m_server.requestCount(path), 1);
        // The status bar's progress bar is visible while a web tab is current and hidden once a
        // tab outside the web set is.
        QVERIFY(p.web().progressBar()->isVisible());

        // Shown again: nothing is asked for.
        p.form->tabs()->setCurrentIndex(tabs::OnlineTv);
        QVERIFY(!p.web().progressBar()->isVisible());
        // A second showing starts nothing, so the view is idle straight away on the same page.
        p.form->tabs()->setCurrentIndex(tab);
        QVERIFY2(!p.view(tab)->Busy(), qPrintable(name));
        QCOMPARE(p.view(tab)->LocationURL(), p.url(path));
    }
    // The predicate never holds, so this always waits the full 300 ms, giving any stray request
    // time to reach the server.
    waitUntil([] { return false; }, 300); // a request on its way would arrive meanwhile
    for (const auto& [tab, path] : kFirstPaths)
        QCOMPARE(m_server.requestCount(path), 1);
    QCOMPARE(p.boxes.count(), 0);
}

void TestWebTabs::heavensAbovePages_data() {
    QTest::addColumn<QString>("stored"); // null: no setting
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("home");
    const QString help = m_server.url("/download/skyvane/heavenshelp.htm");
    const QString countries = m_server.url("/countries.asp");
    // A stored location may carry a query string; first and Home both equal it unchanged.
    const QString place = m_server.url("/location.asp?lat=51.4769&lng=-0.0005&loc=Greenwich");
    QTest::newRow("no location") << QString() << help << countries;
    QTest::newRow("blanks only count as none") << "   " << help << countries;
    QTest::newRow("stored location") << place << place << place;
}

void TestWebTabs::heavensAbovePages() {
    QFETCH(QString, stored);
    QFETCH(QString, first);
    QFETCH(QString, home);
    Program p(m_server, stored);
    QVERIFY(p.loadStartPages());
    QVERIFY(p.showTab(tabs::HeavensAbove, first));
    // Command7 is Heavens Above's Home button, which goes to the countries page without a location
    // and to the stored page with one.
    p.click("Command7");
    QVERIFY(p.idleAt(tabs::HeavensAbove, home));
}

// Save Location stores the page shown; Home keeps to the location held since the tab was
// first shown.
void TestWebTabs::saveLocationKeepsTheHeldLocation() {
    const QString place = m_server.url("/location.asp?lat=-33.86&lng=151.2&loc=Sydney");
    const QString help = m_server.url("/download/skyvane/heavenshelp.htm");
    Program p(m_server, place);
    QVERIFY(p.loadStartPages());
    QVERIFY(p.showTab(tabs::HeavensAbove, place));
    p.click("XPButton2016"); // Help
    QVERIFY(p.idleAt(tabs::HeavensAbove, help));
    p.click("Command6"); // Save Location
    // The setting now holds the help page, the page shown when Save Location was clicked.
    QCOMPARE(p.form->settings().get("Heavens Location"), help);
    p.click("Command7"); // Home
    QVERIFY(p.idleAt(tabs::HeavensAbove, place));
    // The held location is still the one read at first show, so saving did not change where Home
    // goes.
    QCOMPARE(p.web().heldLocation(), place);
}

void TestWebTabs::backToTheLoadingPage_data() {
    QTest::addColumn<int>("tab");
    // Each row gives the button opening another page, that page's path, the tab's Back button, its
    // hint line and the hint text expected after the first page returns. ISS Tracking expects an
    // empty hint.
    QTest::addColumn<QString>("other"); // a button that opens another page
    QTest::addColumn<QString>("otherPath");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("hintText");
    QTest::newRow("Sat Predictions fills the hint") << 3 << "XPButton2021"
                                                    << "/Realtime/jtrack/3d/JTrack3D.html"
                                                    << "Command10"
                                                    << "Text3" << web::predictionsHint();
    QTest::newRow("ISS Tracking") << 1 << "XPButton2020"
                                  << "/station"
                                  << "Command8"
                                  << "Text1" << QString();
}

// Back and Back again: the second one reaches the loading page, and the tab's first page
// comes back by itself.
void TestWebTabs::backToTheLoadingPage() {
    QFETCH(int, tab);
    QFETCH(QString, other);
    QFETCH(QString, otherPath);
    QFETCH(QString, back);
    QFETCH(QString, hint);
    QFETCH(QString, hintText);
    Program p(m_server);
    QVERIFY(p.loadStartPages());
    const QString first = p.url(firstPath(tab));
    // The loading page as the view reports it: the app file as a file address.
    const QString loading =
        QUrl::fromLocalFile(platform::appFile(QStringLiteral("\\loading.htm"))).toString();
    auto* hintLine = p.control<QLineEdit>(qPrintable(hint));
    QVERIFY(p.showTab(tab, first));
    p.click(qPrintable(other));
    QVERIFY(p.idleAt(tab, p.url(otherPath)));

    QSignalSpy complete(p.view(tab), &WebView::DocumentComplete);
    // The first Back returns to the first page with one completed document, and the hint stays
    // empty because the view is not on the loading page.
    p.click(qPrintable(back));
    QVERIFY(p.idleAt(tab, first));
    QCOMPARE(hintLine->text(), QString());
    QCOMPARE(complete.size(), 1);

    // The second Back completes the loading page, which plans the first page again. That makes at
    // least three completions: the loading page second and the first page last.
    p.click(qPrintable(back));
    QVERIFY(waitUntil([&] { return complete.size() >= 3; }));
    QVERIFY(p.idleAt(tab, first));
    QCOMPARE(complete.at(1).at(0).toString(), loading);
    QCOMPARE(complete.last().at(0).toString(), first);
    // After the reload, Sat Predictions fills its hint, while ISS Tracking's hint stays empty.
    QCOMPARE(hintLine->text(), hintText);
    QCOMPARE(p.boxes.count(), 0);
}

// A view with nothing before its page: Back changes nothing and says nothing.
void TestWebTabs::backWithoutHistoryDoesNothing() {
    Program p(m_server);
    QVERIFY(p.loadStartPages());
    // Sat Tracking was never shown, so its view holds only the loading page and Back has nowhere
    // to go.
    WebView* tracking = p.view(tabs::SatTracking);
    const QString before = tracking->LocationURL();
    p.click("Command12");
    // Busy is false immediately after the click, so no navigation started.
    QVERIFY(!tracking->Busy());
    QCOMPARE(tracking->LocationURL(), before);
    QCOMPARE(p.boxes.count(), 0);
    // Clicking a button on a tab that is not current leaves the current tab on Online TV.
    QCOMPARE(p.form->tabs()->currentIndex(), int(tabs::OnlineTv));
}

void TestWebTabs::countdownPanelAndProgress() {
    Program p(m_server);
    QVERIFY(p.loadStartPages());
    auto* bar = p.control<QProgressBar>("ProgressBar201");
    auto* panel = p.control("Picture6");
    auto* caption = p.control<QLabel>("Label5");
    WebView* countdown = p.view(tabs::ShuttleCountdown);
    QVERIFY(bar && panel && caption && p.control("Picture5"));
    QVERIFY(panel->isHidden()); // the loading page took it away

    // Seen at the moment the countdown page starts to load, after the program's handler.
    QStringList atBegin;
    // Connected after the program's own handler, so it sees the state that handler set. It records
    // panel and bar visibility, the caption and status panel 3.
    connect(countdown, &WebView::DownloadBegin, this, [&] {
        atBegin << QStringLiteral("%1|%2|%3|%4")
                       .arg(!panel->isHidden())
                       .arg(!bar->isHidden())
                       .arg(caption->text(), p.form->panelText(3));
    });
    QVERIFY(p.showTab(tabs::ShuttleCountdown, p.url(firstPath(tabs::ShuttleCountdown))));
    // When loading begins, the panel, bar, caption and status text show the loading state. Once
    // the page is done, the ready state hides the panel and the bar.
    QCOMPARE(atBegin.value(0), QStringLiteral("1|1|Loading - Please Wait...|Loading Applet... "));
    QVERIFY(panel->isHidden());
    QVERIFY(bar->isHidden());
    QVERIFY(!caption->isHidden());
    QCOMPARE(caption->text(), QStringLiteral("Shuttle launch countdown timer live from Nasa"));
    QCOMPARE(p.form->panelText(3), QStringLiteral("Ready"));

    // Four times the progress, the maximum raised to fit; the end of a load raises nothing.
    bar->setRange(0, 100);
    bar->setValue(0);
    emit countdown->ProgressChange(5, 100);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 20);
    // 30 times four is 120, above 100, so the maximum is raised to 120 as well.
    emit countdown->ProgressChange(30, 100);
    QCOMPARE(bar->maximum(), 120);
    QCOMPARE(bar->value(), 120);
    // The end of the load puts the maximum back to 100. The value of 120 no longer fits, so the
    // bar shows full at 100.
    emit countdown->ProgressChange(-1, 100);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 100);
    QCOMPARE(p.boxes.count(), 0);

    // The status bar's web progress bar: tabs 1, 3, 4, 7, 9 and the preview view;
    // Heavens Above changes nothing.
    QProgressBar* web = p.web().progressBar();
    emit p.view(tabs::IssTracking)->ProgressChange(50, 200);
    QCOMPARE(web->maximum(), 200);
    QCOMPARE(web->value(), 50);
    // Heavens Above's progress leaves the status bar's bar at 50 of 200.
    emit p.view(tabs::HeavensAbove)->ProgressChange(1, 3);
    QCOMPARE(web->maximum(), 200);
    QCOMPARE(web->value(), 50);
    emit p.web().previewView()->ProgressChange(3, 4);
    QCOMPARE(web->maximum(), 4);
    QCOMPARE(web->value(), 3);
    // The end of a load from Luna changes no value, so the bar keeps 3.
    emit p.view(tabs::Luna)->ProgressChange(-1, 4);
    QCOMPARE(web->value(), 3);
    QCOMPARE(p.boxes.count(), 0);
}

// The print call runs with its button greyed; here it prints to a PDF file.
void TestWebTabs::printGreysItsButton() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    Program p(m_server);
    QVERIFY(p.loadStartPages());
    QVERIFY(p.showTab(tabs::IssTracking, p.url(firstPath(tabs::IssTracking))));
    auto* print = p.control<QPushButton>("XPButton2023");
    QList<bool> enabledDuringCall;
    QString printedUrl;
    // The print action is replaced by one that prints to a PDF file. It records whether the button
    // was enabled while it ran and which page was printed.
    p.web().setPrintAction([&](WebView& view) {
        enabledDuringCall << print->isEnabled();
        printedUrl = view.LocationURL();
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath("page.pdf"));
        return view.printTo(printer);
    });
    QTest::mouseClick(print, Qt::LeftButton);
    // The action ran exactly once with the button greyed, and the button is enabled again
    // afterwards.
    QCOMPARE(enabledDuringCall, QList<bool>{false});
    QVERIFY(print->isEnabled());
    QCOMPARE(printedUrl, p.url(firstPath(tabs::IssTracking)));
    QFile pdf(out.filePath("page.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with the bytes "%PDF", so this checks that the printer really wrote the
    // file.
    QVERIFY(pdf.read(5).startsWith("%PDF"));
}

// With no printer the real print call fails: the button greys for an instant and nothing
// else happens.
void TestWebTabs::printWithoutPrinterSaysNothing() {
    // With a default printer present, the real print call would go to that printer instead of
    // failing, so the test is skipped.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    Program p(m_server);
    QVERIFY(p.loadStartPages());
    QVERIFY(p.showTab(tabs::Luna, p.url(firstPath(tabs::Luna))));
    // Luna's own print button; the real print action stays in place here.
    auto* print = p.control<QPushButton>("XPButton2025");
    QTest::mouseClick(print, Qt::LeftButton);
    QVERIFY(print->isEnabled());
    QVERIFY(!p.view(tabs::Luna)->Busy());
    QCOMPARE(p.view(tabs::Luna)->LocationURL(), p.url(firstPath(tabs::Luna)));
    QCOMPARE(p.boxes.count(), 0);
    // No message box was counted and no modal dialog is left open.
    QVERIFY(!QApplication::activeModalWidget());
}

int main(int argc, char** argv) {
    // The web engine flags are prepared before the QApplication is constructed, which is why this
    // file has its own main rather than a test macro.
    platform::prepareWebEngineFlags();
    QApplication app(argc, argv);
    TestWebTabs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_web_tabs.moc"
