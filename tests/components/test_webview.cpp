/*
 * Exercises the WebView wrapper around Qt WebEngine and the WebTabs container that places those
 * views in the main window's tabs. main records the Chromium flags the environment gave, lets
 * platform::prepareWebEngineFlags() adjust them before QApplication exists, then runs the slots in
 * declaration order. initTestCase starts two local HTTP servers and points http_proxy at the
 * second. Each test builds its own WebView, spies on its signals, navigates, and blocks in
 * waitForDocument until enough DocumentComplete signals have arrived and the view is idle.
 * ModalWatch closes any dialog that appears so a test fails instead of hanging.
 */
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/TabTable.h"
#include "platform/WebView.h"
#include "support/ClosedPort.h"
#include "support/EventLoopWait.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"
#include "web/WebTabs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>

using Response = TestHttpServer::Response;

namespace {

// Set in main before the flags are prepared; flagsKeepWhatWasSet checks that every token in it
// survives the preparation.
QByteArray g_flagsBeforePrepare; // as the environment gave them, before main prepared them

// Default timeout for waitUntil; a wait that runs this long returns false, so the QVERIFY around
// it fails rather than blocking.
constexpr int kLoadMs = 20000; // generous: local pages load in milliseconds

// delayMs holds the response back; stopGivesUpAStuckLoad uses 60000 so the load is still pending
// when Stop is called.
Response html(const QByteArray& body, int delayMs = 0) {
    Response r;
    r.body = body;
    r.contentType = "text/html; charset=utf-8";
    r.delayMs = delayMs;
    return r;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs = kLoadMs) {
    return testsupport::waitUntil(done, timeoutMs);
}

// Lets the loop run for a while, for checks that nothing more happens.
void settle(int ms) {
    // A local event loop, not a sleep, so signals and timers such as ModalWatch's keep being
    // delivered during the pause.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The spy's count is cumulative over the view's life, so a later navigation passes the running
// total: goBackWalksHistory waits for 1, then 2, then 3. Requiring !Busy as well means the view
// has also finished, not just signalled.
bool waitForDocument(WebView& view, QSignalSpy& complete, int count = 1) {
    return waitUntil([&] { return complete.size() >= count && !view.Busy(); });
}

// Closes any modal window that appears and remembers its class, so a test that should
// see none fails instead of hanging.
class ModalWatch : public QObject {
public:
    // Polls every 50 ms and handles at most one modal per tick, recording its class name before
    // closing it so the test can report what appeared.
    ModalWatch() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        m_timer.start(50);
    }
    QStringList seen;

private:
    QTimer m_timer;
};

// What the web tabs need of the main window.
struct TabsHost : public StatusPanels {
    // Members are built in declaration order, so env must stay above settings, which reads
    // env.settingsFile() while being constructed.
    TempAppEnv env;
    SharedState state;
    platform::SettingsStore settings{env.settingsFile()};
    QWidget window;
    // Panel text is discarded and reads back empty; the tab tests only need the interface to
    // exist.
    void setPanelText(int, const QString&) override {}
    QString panelText(int) const override { return {}; }
};

// Tab index to the objectName of the view placed on it; indices 0, 5 and 8 are absent, so they
// must not be web tabs. The names are deliberately not in tab order, for example tab 2 holds
// WebBrowser4.
const QList<QPair<int, QString>> kTabViews = {
    {1, "WebBrowser1"},      {2, "WebBrowser4"}, {3, "WebBrowser3"}, {4, "WebBrowser2"},
    {6, "CountdownBrowser"}, {7, "WebBrowser5"}, {9, "LunaBrowser"},
};

} // namespace

class TestWebView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void flagsKeepWhatWasSet();
    void loadingPageCompletes();
    void goBackWalksHistory();
    void locationName_data();
    void locationName();
    void failedLoadStillCompletes();
    void stopGivesUpAStuckLoad();
    void silentViewShowsNoDialogs();
    void pagesOpeningWindows_data();
    void pagesOpeningWindows();
    void viewsOfOneSiteShareARenderer();
    void printingWithoutPrinterFailsQuietly();
    void printsToAFile();
    void webTabsPlaceTheirViews();
    void webTabsReportLoadedTabs();
    void pagesFollowTheSystemProxy();

private:
    // Shared by all tests; responses are added in initTestCase, in the _data functions and in some
    // tests, and stay registered afterwards.
    TestHttpServer m_server;
    TestHttpServer m_proxy; // the system's proxy for every view of this test
    QTemporaryDir m_dir;
};

// The proxy must listen before its URL is written to http_proxy, and the variables must be set
// before any WebView exists because the engine reads them when it starts.
void TestWebView::initTestCase() {
    QVERIFY(m_server.listen());
    QVERIFY(m_dir.isValid());
    // Read when the first view starts the engine. Loopback addresses never go through a
    // proxy, so the other tests still reach m_server directly.
    QVERIFY(m_proxy.listen());
    // Cleared so that only the http_proxy set below, not the machine's own proxy or desktop
    // session, decides how pages are fetched.
    for (const char* name : {"https_proxy", "no_proxy", "all_proxy", "XDG_CURRENT_DESKTOP",
                             "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION"})
        qunsetenv(name);
    // An empty path gives the proxy server's base address.
    qputenv("http_proxy", m_proxy.url(QString()).toLatin1());
    m_proxy.setResponse("/proxied.html",
                        html("<html><head><title>Through the proxy</title></head></html>"));
    m_server.setResponse("/first.html", html("<html><head><title>First</title></head></html>"));
    m_server.setResponse("/second.html", html("<html><head><title>Second</title></head></html>"));
}

// Checks that preparing the flags only adds to what was there, that "--process-per-site" appears
// exactly once, and that OpenGL contexts are shared. A second prepare call must leave the variable
// byte-for-byte unchanged.
void TestWebView::flagsKeepWhatWasSet() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QList<QByteArray> tokens = flags.split(' ');
    for (const QByteArray& earlier : g_flagsBeforePrepare.split(' ')) {
        // Splitting an empty or double-spaced string yields empty tokens, which are not flags.
        if (!earlier.isEmpty())
            QVERIFY2(tokens.contains(earlier), earlier.constData());
    }
    QCOMPARE(tokens.count("--process-per-site"), 1);
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    platform::prepareWebEngineFlags(); // again: nothing added twice
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
}

// installShippedData puts loading.htm into the temporary application folder, and the view is sent
// there with the backslash form the program uses. LocationURL must come back as the matching file
// URL.
void TestWebView::loadingPageCompletes() {
    TempAppEnv env;
    QVERIFY(env.isValid());
    platform::installShippedData();
    QVERIFY(QFile::exists(env.path("loading.htm")));

    WebView view;
    QSignalSpy begin(&view, &WebView::DownloadBegin);
    QSignalSpy end(&view, &WebView::DownloadComplete);
    QSignalSpy progress(&view, &WebView::ProgressChange);
    QSignalSpy complete(&view, &WebView::DocumentComplete);

    // As the program builds it: the application folder, then "\loading.htm".
    view.Navigate2(platform::appFolder() + QStringLiteral("\\loading.htm"));
    QVERIFY(view.Busy()); // busy from the call on, so a wait right after it waits
    QVERIFY(waitForDocument(view, complete));
    QCOMPARE(complete.size(), 1);
    QCOMPARE(begin.size(), 1);
    QCOMPARE(end.size(), 1);
    QVERIFY2(view.LocationName().startsWith(QStringLiteral("loading")),
             qPrintable(view.LocationName()));
    QVERIFY(view.LoadSucceeded());
    QCOMPARE(view.LocationURL(),
             QUrl::fromLocalFile(platform::appFile(QStringLiteral("\\loading.htm"))).toString());
    // The final ProgressChange carries -1 as its first argument; every report stays between -1 and
    // its second argument.
    QCOMPARE(progress.last().at(0).toInt(), -1);
    for (const QList<QVariant>& args : progress)
        QVERIFY(args.at(0).toInt() >= -1 && args.at(0).toInt() <= args.at(1).toInt());

    // No earlier page: Back refuses, quietly, and loads nothing.
    ModalWatch modals;
    // With no history GoBack returns false at once, never becomes busy, and after 100 ms has still
    // produced no extra completion and no dialog.
    QVERIFY(!view.GoBack());
    QVERIFY(!view.Busy());
    settle(100);
    QCOMPARE(complete.size(), 1);
    QVERIFY(modals.seen.isEmpty());
}

// Mixes Navigate and Navigate2 so both build history; one spy counts all three completions.
void TestWebView::goBackWalksHistory() {
    WebView view;
    QSignalSpy complete(&view, &WebView::DocumentComplete);
    view.Navigate(m_server.url("/first.html"));
    QVERIFY(waitForDocument(view, complete, 1));
    view.Navigate2(m_server.url("/second.html"));
    QVERIFY(waitForDocument(view, complete, 2));
    QCOMPARE(view.LocationName(), QStringLiteral("Second"));

    QVERIFY(view.GoBack());
    // Busy is already true right after GoBack, so the wait that follows cannot pass on the old
    // state.
    QVERIFY(view.Busy());
    QVERIFY(waitForDocument(view, complete, 3));
    QCOMPARE(view.LocationName(), QStringLiteral("First"));
    QCOMPARE(view.LocationURL(), m_server.url("/first.html"));
}

// Expected names: the page title when there is one, the full URL for an untitled web page, and the
// bare file name for an untitled local file.
void TestWebView::locationName_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");

    m_server.setResponse(
        "/titled.html", html("<html><head><title>Moon Phases</title></head><body>x</body></html>"));
    m_server.setResponse("/untitled.html", html("<html><body>no title here</body></html>"));
    // Written into m_dir, which lives as long as the test object, so every row can read it.
    QFile local(m_dir.filePath("notes.htm"));
    QVERIFY(local.open(QIODevice::WriteOnly));
    local.write("<html><body>no title either</body></html>");
    local.close();

    QTest::newRow("web page with a title") << m_server.url("/titled.html") << "Moon Phases";
    QTest::newRow("web page without a title")
        << m_server.url("/untitled.html") << m_server.url("/untitled.html");
    QTest::newRow("local file without a title") << m_dir.filePath("notes.htm") << "notes.htm";
}

void TestWebView::locationName() {
    QFETCH(QString, target);
    QFETCH(QString, expected);
    WebView view;
    QSignalSpy complete(&view, &WebView::DocumentComplete);
    view.Navigate2(target);
    QVERIFY(waitForDocument(view, complete));
    QCOMPARE(view.LocationName(), expected);
}

// Navigates to a loopback port from closedPort(), where the connection should fail. A silent view
// must still emit one DownloadComplete and a DocumentComplete, report failure and show no dialog.
void TestWebView::failedLoadStillCompletes() {
    WebView view;
    view.setSilent(true);
    QSignalSpy end(&view, &WebView::DownloadComplete);
    QSignalSpy complete(&view, &WebView::DocumentComplete);
    ModalWatch modals;
    view.Navigate2(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    QVERIFY(waitForDocument(view, complete));
    QCOMPARE(end.size(), 1);
    QVERIFY(!view.LocationName().startsWith(QStringLiteral("loading")));
    QVERIFY(!view.LoadSucceeded());
    QVERIFY(modals.seen.isEmpty());

    // A local page that is not there: the error page goes by the file's name, but the
    // load did not succeed.
    view.Navigate2(m_dir.filePath("loading.htm"));
    QVERIFY(waitForDocument(view, complete, 2));
    QCOMPARE(view.LocationName(), QStringLiteral("loading.htm"));
    QVERIFY(!view.LoadSucceeded());
    // A good load afterwards reports success again, so LoadSucceeded describes only the latest
    // load.
    view.Navigate2(m_server.url("/first.html"));
    QVERIFY(waitForDocument(view, complete, 3));
    QVERIFY(view.LoadSucceeded());
}

// The 60 s delay outlasts the test. After DownloadBegin and a 200 ms pause the view must still be
// busy with no completion. Stop must then clear Busy and emit exactly one DocumentComplete at
// once, before any event loop runs.
void TestWebView::stopGivesUpAStuckLoad() {
    m_server.setResponse("/slow.html", html("<html><title>Slow</title></html>", 60000));
    WebView view;
    QSignalSpy begin(&view, &WebView::DownloadBegin);
    QSignalSpy complete(&view, &WebView::DocumentComplete);
    view.Navigate2(m_server.url("/slow.html"));
    QVERIFY(waitUntil([&] { return begin.size() == 1; }));
    QCOMPARE(begin.size(), 1);
    settle(200);
    QVERIFY(view.Busy());
    QVERIFY(complete.isEmpty());

    view.Stop();
    QVERIFY(!view.Busy());
    QCOMPARE(complete.size(), 1);
    settle(300); // the engine's own end of the load adds nothing
    QCOMPARE(complete.size(), 1);
    QVERIFY(!view.Busy());
}

// In a silent view the script runs without dialogs: confirm yields false and prompt yields null,
// so the title becomes "answers false null". The title is polled because the script sets it while
// the page runs.
void TestWebView::silentViewShowsNoDialogs() {
    m_server.setResponse("/dialogs.html",
                         html("<html><head><title>start</title></head><body><script>"
                              "alert('hello');"
                              "var c = confirm('sure?');"
                              "var p = prompt('name?', 'x');"
                              "document.title = 'answers ' + c + ' ' + p;"
                              "</script></body></html>"));
    WebView view;
    view.setSilent(true);
    QVERIFY(view.Silent());
    ModalWatch modals;
    QSignalSpy complete(&view, &WebView::DocumentComplete);
    view.Navigate2(m_server.url("/dialogs.html"));
    QVERIFY(waitForDocument(view, complete));
    QVERIFY(waitUntil([&] { return view.LocationName() == QStringLiteral("answers false null"); }));
    QCOMPARE(view.LocationName(), QStringLiteral("answers false null"));
    QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.seen.join(u',')));
}

// Registered: the window.open target loads into this same view, so its title "Popup" replaces the
// opener's. Not registered: the popup is never requested and the opener's own title stands.
void TestWebView::pagesOpeningWindows_data() {
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("popupLoaded");
    m_server.setResponse("/opener.html",
                         html("<html><head><title>Opener</title></head><body><script>"
                              "window.open('/popup.html', 'other');"
                              "document.title = 'Opener done';"
                              "</script></body></html>"));
    m_server.setResponse("/popup.html", html("<html><head><title>Popup</title></head></html>"));
    QTest::newRow("registered as a browser: loads in the view") << true << "Popup" << true;
    QTest::newRow("not registered: nothing opens") << false << "Opener done" << false;
}

void TestWebView::pagesOpeningWindows() {
    QFETCH(bool, registered);
    QFETCH(QString, expected);
    QFETCH(bool, popupLoaded);
    // m_server is shared across rows, so the log is cleared to count only this row's popup
    // requests.
    m_server.clearLog();
    WebView view;
    view.setSilent(true);
    view.setRegisterAsBrowser(registered);
    QCOMPARE(view.RegisterAsBrowser(), registered);
    // Either way, no new top-level window may appear.
    const int windowsBefore = QApplication::topLevelWidgets().size();
    QSignalSpy complete(&view, &WebView::DocumentComplete);
    view.Navigate2(m_server.url("/opener.html"));
    QVERIFY(waitUntil([&] { return view.LocationName() == expected && !view.Busy(); }));
    // Gives a late popup load or window time to show up before the final checks.
    settle(300);
    QCOMPARE(view.LocationName(), expected);
    QCOMPARE(m_server.requestCount("/popup.html") > 0, popupLoaded);
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
}

// Both views must use the one shared profile, and after loading pages of the same host they must
// report the same positive renderer process id.
void TestWebView::viewsOfOneSiteShareARenderer() {
    WebView a;
    WebView b;
    QCOMPARE(a.view()->page()->profile(), WebView::sharedProfile());
    QCOMPARE(b.view()->page()->profile(), WebView::sharedProfile());
    QSignalSpy completeA(&a, &WebView::DocumentComplete);
    QSignalSpy completeB(&b, &WebView::DocumentComplete);
    a.Navigate2(m_server.url("/first.html"));
    b.Navigate2(m_server.url("/second.html"));
    QVERIFY(waitForDocument(a, completeA));
    QVERIFY(waitForDocument(b, completeB));
    const qint64 pidA = a.view()->page()->renderProcessPid();
    QVERIFY(pidA > 0);
    QCOMPARE(b.view()->page()->renderProcessPid(), pidA);
}

// Only meaningful without a default printer: PrintPage must return false without a dialog and
// leave the page as it was.
void TestWebView::printingWithoutPrinterFailsQuietly() {
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    WebView view;
    QSignalSpy complete(&view, &WebView::DocumentComplete);
    view.Navigate2(m_server.url("/first.html"));
    QVERIFY(waitForDocument(view, complete));
    ModalWatch modals;
    QVERIFY(!view.PrintPage());
    settle(100);
    QVERIFY(modals.seen.isEmpty());
    QCOMPARE(view.LocationName(), QStringLiteral("First"));
}

void TestWebView::printsToAFile() {
    WebView view;
    QSignalSpy complete(&view, &WebView::DocumentComplete);
    view.Navigate2(m_server.url("/first.html"));
    QVERIFY(waitForDocument(view, complete));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = m_dir.filePath("page.pdf");
    printer.setOutputFileName(out);
    QVERIFY(view.printTo(printer));
    QFile pdf(out);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with "%PDF", so this shows printTo wrote a real document by the time it
    // returned.
    QVERIFY(pdf.read(5).startsWith("%PDF"));
}

// views() must list the eight views in this order; the hidden preview view is not placed on any
// tab. For tabs 0 to 9, isWebTab, view and page must agree with kTabViews, and each view must sit
// inside its page.
void TestWebView::webTabsPlaceTheirViews() {
    TabsHost host;
    WebTabs tabs(host.state, host.settings, host, &host.window);
    QStringList names;
    for (WebView* v : tabs.views())
        names << v->objectName();
    QCOMPARE(names,
             QStringList({"WebBrowser1", "WebBrowser2", "WebBrowser3", "WebBrowser4", "WebBrowser5",
                          "CountdownBrowser", "NasaPreviewBrowser", "LunaBrowser"}));
    QCOMPARE(tabs.previewView()->objectName(), QStringLiteral("NasaPreviewBrowser"));
    QVERIFY(tabs.previewView()->isHidden());

    QSet<WebView*> placed;
    for (int tab = 0; tab < 10; ++tab) {
        QString expected;
        for (const auto& [t, name] : kTabViews) {
            if (t == tab)
                expected = name;
        }
        QCOMPARE(tabs::isWebTab(tab), !expected.isEmpty());
        if (expected.isEmpty()) {
            QVERIFY(!tabs.view(tab));
            QVERIFY(!tabs.page(tab));
            continue;
        }
        QVERIFY(tabs.view(tab));
        QCOMPARE(tabs.view(tab)->objectName(), expected);
        QVERIFY(tabs.page(tab));
        QVERIFY(tabs.page(tab)->isAncestorOf(tabs.view(tab)));
        placed << tabs.view(tab);
    }
    // Seven distinct views, so no two tabs share one.
    QCOMPARE(placed.size(), 7);
    QVERIFY(!placed.contains(tabs.previewView()));
}

// tabReady carries the tab index and must fire once for each of the seven tab views that loads the
// loading page. The preview view loading nasapreview.htm adds none.
void TestWebView::webTabsReportLoadedTabs() {
    TabsHost host;
    platform::installShippedData();
    m_server.setResponse("/links.html", html("<html><head><title>Links</title></head></html>"));

    WebTabs tabs(host.state, host.settings, host, &host.window);
    QSignalSpy ready(&tabs, &WebTabs::tabReady);
    const QString folder = platform::appFolder();
    for (const int tab : {1, 2, 3, 4, 7, 6, 9})
        tabs.view(tab)->Navigate2(folder + QStringLiteral("\\loading.htm"));
    tabs.previewView()->Navigate2(folder + QStringLiteral("\\nasapreview.htm"));

    // The tabs were navigated in a different order from kTabViews, so readiness is compared as a
    // set.
    QVERIFY(waitUntil([&] { return ready.size() == 7; }));
    QCOMPARE(ready.size(), 7);
    QSet<int> readyTabs;
    for (const QList<QVariant>& args : ready)
        readyTabs << args.at(0).toInt();
    QCOMPARE(readyTabs, QSet<int>({1, 2, 3, 4, 6, 7, 9}));
    QVERIFY(waitUntil([&] { return !tabs.previewView()->Busy(); }));

    // A page other than the loading page makes no tab ready.
    WebView* links = tabs.view(7);
    QSignalSpy complete(links, &WebView::DocumentComplete);
    links->Navigate2(m_server.url("/links.html"));
    QVERIFY(waitForDocument(*links, complete));
    QCOMPARE(links->LocationName(), QStringLiteral("Links"));
    QCOMPARE(ready.size(), 7);
}

// A host that does not exist, reached through the proxy of the system settings.
void TestWebView::pagesFollowTheSystemProxy() {
    WebView view;
    QSignalSpy complete(&view, &WebView::DocumentComplete);
    // The .invalid domain never resolves, so this page can only arrive through the proxy; m_server
    // must see no request for it.
    view.Navigate2(QStringLiteral("http://skyvane-proxied.invalid/proxied.html"));
    QVERIFY(waitForDocument(view, complete));
    QCOMPARE(view.LocationName(), QStringLiteral("Through the proxy"));
    QVERIFY(m_proxy.requestCount("/proxied.html") >= 1);
    QCOMPARE(m_server.requestCount("/proxied.html"), 0);
}

// The flags and the shared-context attribute must be prepared before QApplication is constructed,
// so this order is required; the flags are read first so the test can compare against them.
int main(int argc, char** argv) {
    g_flagsBeforePrepare = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    platform::prepareWebEngineFlags();
    QApplication app(argc, argv);
    TestWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_webview.moc"
