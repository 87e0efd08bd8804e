/*
 * Data-driven checks of the pure rules in web/WebTabRules, with no window or web view. The rules
 * covered are: which page each tab opens first and on Home, how a stored location is trimmed,
 * where endpoints come from, what each tab's button row holds, when a view counts as on the
 * loading page, the plans for a first show and a completed document, and how progress moves a bar.
 * Each _data slot builds named rows, and its partner slot fetches one row and compares a single
 * rule's result. Only endpointsFromSettings touches disk, through a TempAppEnv settings file.
 */
#include "platform/Settings.h"
#include "support/TempAppEnv.h"
#include "web/WebTabRules.h"

#include <QFile>
#include <QtTest>

using web::BarState;
using web::ProgressDisplay;

// QTest::addColumn and QFETCH need these types registered with the meta-type system before they
// can be used as column types in the progress rows.
Q_DECLARE_METATYPE(BarState)
Q_DECLARE_METATYPE(ProgressDisplay)

namespace {

web::WebEndpoints testEndpoints() {
    web::WebEndpoints e;
    e.vendorServer = QStringLiteral("http://vendor.test");
    e.trackingServer = QStringLiteral("http://tracking.test");
    e.sightingsServer = QStringLiteral("http://sightings.test");
    e.scienceServer = QStringLiteral("http://science.test");
    e.heavensAboveServer = QStringLiteral("http://heavens.test");
    e.countdownServer = QStringLiteral("http://countdown.test");
    e.nasaPortalServer = QStringLiteral("http://portal.test");
    return e;
}

// A stored Heavens Above location, used both as input and as the expected page, because the rules
// hand a held location back unchanged once it is trimmed.
const QString kHeld = QStringLiteral("http://heavens.test/?lat=51.48&lng=0&loc=Greenwich");

} // namespace

class TestWebRules : public QObject {
    Q_OBJECT

private slots:
    // The columns are the tab number, the held location and the expected first and Home pages. An
    // empty expected page means the tab has no such page. Only tab 2 looks at the held location:
    // blanks alone count as no location, so the first page falls back to the vendor help page and
    // Home to the countries page.
    void pages_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("home");
        // Sat Predictions shares this folder for both pages: the first page ends in
        // JavaSSOP14.html and Home in JavaSSOP.html. The held location passed with it is ignored.
        const QString predictions = QStringLiteral(
            "http://sightings.test/realdata/sightings/SSapplications/Post/JavaSSOP/");
        QTest::newRow("ISS tracking") << 1 << ""
                                      << "http://tracking.test/realdata/tracking/index.html"
                                      << "http://tracking.test/realdata/tracking/index.html";
        QTest::newRow("Heavens Above, no location")
            << 2 << ""
            << "http://vendor.test/download/skyvane/heavenshelp.htm"
            << "http://heavens.test/countries.asp";
        QTest::newRow("Heavens Above, blanks only count as none")
            << 2 << "    "
            << "http://vendor.test/download/skyvane/heavenshelp.htm"
            << "http://heavens.test/countries.asp";
        QTest::newRow("Heavens Above, held location") << 2 << kHeld << kHeld << kHeld;
        // Surrounding blanks are trimmed, so " " + kHeld + " " yields kHeld for both pages.
        QTest::newRow("Heavens Above, held location with blanks around")
            << 2 << " " + kHeld + " " << kHeld << kHeld;
        QTest::newRow("Sat Predictions")
            << 3 << kHeld << predictions + "JavaSSOP14.html" << predictions + "JavaSSOP.html";
        QTest::newRow("Sat Tracking") << 4 << ""
                                      << "http://science.test/realtime/jtrack/Spacecraft.html"
                                      << "http://science.test/realtime/jtrack/Spacecraft.html";
        // The countdown opens a page but has no Home page, which matches its empty button row.
        QTest::newRow("Shuttle Countdown has no Home")
            << 6 << ""
            << "http://countdown.test/shuttle/countdown/cdt/cdt2_only.html"
            << "";
        QTest::newRow("Usefull Links") << 7 << ""
                                       << "http://vendor.test/download/skyvane/usefulllinks.htm"
                                       << "http://vendor.test/download/skyvane/usefulllinks.htm";
        QTest::newRow("Luna") << 9 << kHeld << "http://vendor.test/download/skyvane/moonphases.html"
                              << "http://vendor.test/download/skyvane/moonphases.html";
        // A held location does not turn a tab outside the web set into one; both pages stay empty.
        QTest::newRow("Online TV is no web tab") << 0 << kHeld << ""
                                                 << "";
        QTest::newRow("Solar is no web tab") << 5 << ""
                                             << ""
                                             << "";
        QTest::newRow("Prefs is no web tab") << 8 << ""
                                             << ""
                                             << "";
    }
    // Both rules get the same endpoints and held string, so a row pins the first and Home pages of
    // one tab together.
    void pages() {
        QFETCH(int, tab);
        QFETCH(QString, held);
        QFETCH(QString, first);
        QFETCH(QString, home);
        const web::WebEndpoints e = testEndpoints();
        QCOMPARE(web::firstPage(tab, e, held), first);
        QCOMPARE(web::homePage(tab, e, held), home);
    }

    // Maps the stored setting to the held location: the value is trimmed, and blanks alone become
    // empty.
    void heldLocation_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("held");
        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("blanks") << "   "
                                << "";
        QTest::newRow("page") << kHeld << kHeld;
        QTest::newRow("page with blanks") << "  " + kHeld << kHeld;
    }
    void heldLocation() {
        QFETCH(QString, stored);
        QFETCH(QString, held);
        QCOMPARE(web::heldLocationFrom(stored), held);
    }

    // The pages come from the endpoints in the settings file, the shipped site for the vendor.
    void endpointsFromSettings() {
        TempAppEnv env;
        // QFile does not create missing folders, so the config folder has to exist before the
        // settings file can be opened for writing.
        QDir().mkpath(env.config() + "/Skyvane");
        QFile ini(env.settingsFile());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Only trackingServer is overridden, and its address ends in a slash. The expected page
        // below has a single slash before realdata, so the join with the path does not double it.
        ini.write("[Endpoints]\ntrackingServer=http://127.0.0.1:8123/\n");
        ini.close();
        // The store is made only after the file is closed, so it reads the key just written.
        platform::SettingsStore settings;
        const web::WebEndpoints e = web::WebEndpoints::fromSettings(settings);
        QCOMPARE(web::firstPage(tabs::IssTracking, e, {}),
                 QStringLiteral("http://127.0.0.1:8123/realdata/tracking/index.html"));
        // Endpoints missing from the file fall back to platform::defaultEndpoint, whether read as
        // a field or looked up by id.
        QCOMPARE(e.vendorServer, platform::defaultEndpoint("vendorServer"));
        QCOMPARE(e.server(u"heavensAboveServer"), platform::defaultEndpoint("heavensAboveServer"));
        // An id that names no endpoint gives a null string, not a default.
        QCOMPARE(e.server(u"noSuchServer"), QString());
    }

    // Each row names a tab, a button's object name and the page that button loads. Back and Save
    // Location load no page, so buttonPage gives them an empty string.
    void loadButtons_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        // Shuttle and Station on tab 1 both resolve against nasaPortalServer.
        QTest::newRow("Shuttle") << 1 << "XPButton2019"
                                 << "http://portal.test/shuttle";
        QTest::newRow("Station") << 1 << "XPButton2020"
                                 << "http://portal.test/station";
        QTest::newRow("Help") << 2 << "XPButton2016"
                              << "http://vendor.test/download/skyvane/heavenshelp.htm";
        // The 3D Track path starts with a capital R, unlike the Sat Tracking first page. The test
        // server in the tabs test registers this exact path.
        QTest::newRow("3D Track") << 3 << "XPButton2021"
                                  << "http://science.test/Realtime/jtrack/3d/JTrack3D.html";
        QTest::newRow("Back loads nothing") << 1 << "Command8"
                                            << "";
        QTest::newRow("Save Location loads nothing") << 2 << "Command6"
                                                     << "";
    }
    // Finds the named button in the tab's list. A name missing from the list fails the row before
    // buttonPage is called.
    void loadButtons() {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QString, page);
        const QList<web::WebButton> buttons = web::webButtons(tab);
        auto it = std::find_if(buttons.begin(), buttons.end(), [&](const web::WebButton& b) {
            // b.name is compared through QLatin1String, so it is held as 8-bit text rather than a
            // QString.
            return QLatin1String(b.name) == name;
        });
        QVERIFY(it != buttons.end());
        QCOMPARE(web::buttonPage(*it, testEndpoints()), page);
    }

    // Every web tab but the countdown has Back, Home and Refresh, first and in that order.
    void buttonRows() {
        // The countdown must have no buttons at all. Every other web tab must start with Back,
        // Home, Refresh and must have a non-empty Home page, so its Home button always has
        // somewhere to go.
        for (int tab : web::webTabNumbers()) {
            const QList<web::WebButton> buttons = web::webButtons(tab);
            if (tab == tabs::ShuttleCountdown) {
                QVERIFY(buttons.isEmpty());
                continue;
            }
            // The tab number is the failure message, so a short row points straight at its tab.
            QVERIFY2(buttons.size() >= 3, qPrintable(QString::number(tab)));
            QCOMPARE(buttons.at(0).action, web::WebAction::Back);
            QCOMPARE(buttons.at(1).action, web::WebAction::Home);
            QCOMPARE(buttons.at(2).action, web::WebAction::Refresh);
            QVERIFY(!web::homePage(tab, testEndpoints(), {}).isEmpty());
        }
        // Tab 0 is outside the web set and has no row. The exact list shows that tabs 5 and 8 are
        // left out too.
        QVERIFY(web::webButtons(0).isEmpty());
        QCOMPARE(web::webTabNumbers(), (QList<int>{1, 2, 3, 4, 6, 7, 9}));
    }

    // Under the view, left to right; the row of tab 1 as designed.
    void buttonColumns() {
        // Within each row the left edges must rise strictly. Because left starts at 0, the first
        // button must also sit right of 0.
        for (int tab : web::webTabNumbers()) {
            double left = 0;
            for (const web::WebButton& b : web::webButtons(tab)) {
                QVERIFY2(b.left > left, b.name);
                left = b.left;
            }
        }
        QStringList row;
        // Captions are trimmed before comparing because they can carry padding spaces. Each entry
        // pairs the trimmed caption with its left edge, e.g. "Back@120".
        for (const web::WebButton& b : web::webButtons(tabs::IssTracking))
            row << QStringLiteral("%1@%2").arg(QLatin1String(b.caption).trimmed()).arg(b.left);
        QCOMPARE(row, QStringList({"Back@120", "Home@960", "Refresh@1920", "Print@3000",
                                   "Station@4080", "Shuttle@5040"}));
    }

    // A view counts as on the loading page only when its title is exactly "loading..." and its
    // load succeeded. A capital L, a failed load named after the file, the file's own address or
    // an empty title all give false.
    void loadingPage_data() {
        QTest::addColumn<QString>("locationName");
        QTest::addColumn<bool>("loadOk");
        QTest::addColumn<bool>("shows");
        QTest::newRow("loading page") << "loading..." << true << true;
        QTest::newRow("exact case only") << "Loading..." << true << false;
        QTest::newRow("failed load named after the file") << "loading.htm" << false << false;
        QTest::newRow("address of the file") << "file:///opt/skyvane/loading.htm" << true << false;
        QTest::newRow("other page") << "Moon Phases" << true << false;
        QTest::newRow("no title") << "" << true << false;
    }
    void loadingPage() {
        QFETCH(QString, locationName);
        QFETCH(bool, loadOk);
        QFETCH(bool, shows);
        QCOMPARE(web::showsLoadingPage(locationName, loadOk), shows);
    }

    // A web tab shown for the first time sets its shown flag and loads its first page. Tab 2 also
    // reads the held location again, and a second showing does nothing. Tabs 5 and 8 get an empty
    // plan.
    void firstShow_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("setFlag");
        QTest::addColumn<bool>("reloadHeld");
        QTest::addColumn<bool>("load");
        QTest::newRow("ISS, first time") << 1 << false << true << false << true;
        QTest::newRow("ISS, second time") << 1 << true << false << false << false;
        QTest::newRow("Heavens Above reads the setting") << 2 << false << true << true << true;
        QTest::newRow("Heavens Above, second time") << 2 << true << false << false << false;
        QTest::newRow("Countdown") << 6 << false << true << false << true;
        QTest::newRow("Luna") << 9 << false << true << false << true;
        QTest::newRow("Solar is no web tab") << 5 << false << false << false << false;
        QTest::newRow("Prefs is no web tab") << 8 << false << false << false << false;
    }
    void firstShow() {
        QFETCH(int, tab);
        QFETCH(bool, shownBefore);
        QFETCH(bool, setFlag);
        QFETCH(bool, reloadHeld);
        QFETCH(bool, load);
        const web::FirstShowPlan plan = web::planFirstShow(tab, shownBefore);
        QCOMPARE(plan.setShownFlag, setFlag);
        QCOMPARE(plan.reloadHeldLocation, reloadHeld);
        QCOMPARE(plan.loadFirstPage, load);
    }

    // From the rows: a web tab back on the loading page after it was shown loads its first page
    // again. Tab 2 then also reloads the held location, and tab 3 also shows the predictions hint.
    // The countdown's panel is finished on every completed document, whichever page it was. A tab
    // is enabled only when a web tab's view is on the loading page.
    void documentComplete_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("showsLoading");
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("countdownPanel");
        QTest::addColumn<bool>("reloadHeld");
        QTest::addColumn<bool>("loadFirst");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("enable");
        // enable: step 3 with the view still on the loading page when asked again.
        QTest::newRow("start-up: loading page, not shown yet")
            << 1 << true << false << false << false << false << false << true;
        // A tab that was shown and then went back to the loading page, e.g. by Back, gets its
        // first page loaded again. At start-up the view just stays on the loading page.
        QTest::newRow("shown tab back on the loading page")
            << 1 << true << true << false << false << true << false << true;
        QTest::newRow("other page")
            << 1 << false << true << false << false << false << false << false;
        QTest::newRow("Heavens Above back: held location read again")
            << 2 << true << true << false << true << true << false << true;
        QTest::newRow("Sat Predictions back: hint")
            << 3 << true << true << false << false << true << true << true;
        QTest::newRow("Sat Predictions at start-up: no hint")
            << 3 << true << false << false << false << false << false << true;
        QTest::newRow("Sat Predictions other page: no hint")
            << 3 << false << true << false << false << false << false << false;
        QTest::newRow("countdown page")
            << 6 << false << true << true << false << false << false << false;
        QTest::newRow("countdown back on the loading page")
            << 6 << true << true << true << false << true << false << true;
        QTest::newRow("countdown at start-up")
            << 6 << true << false << true << false << false << false << true;
        QTest::newRow("Luna back") << 9 << true << true << false << false << true << false << true;
        // NoTab is the preview view: every field is false, even with the loading page showing.
        QTest::newRow("preview view")
            << web::NoTab << true << true << false << false << false << false << false;
        QTest::newRow("no web tab")
            << 5 << true << true << false << false << false << false << false;
    }
    void documentComplete() {
        QFETCH(int, tab);
        QFETCH(bool, showsLoading);
        QFETCH(bool, shownBefore);
        QFETCH(bool, countdownPanel);
        QFETCH(bool, reloadHeld);
        QFETCH(bool, loadFirst);
        QFETCH(bool, hint);
        QFETCH(bool, enable);
        const web::DocumentCompletePlan plan =
            web::planDocumentComplete(tab, showsLoading, shownBefore);
        QCOMPARE(plan.finishCountdownPanel, countdownPanel);
        QCOMPARE(plan.reloadHeldLocation, reloadHeld);
        QCOMPARE(plan.loadFirstPage, loadFirst);
        QCOMPARE(plan.showPredictionsHint, hint);
        QCOMPARE(web::enableTabAfterDocument(tab, showsLoading), enable);
    }

    // Step 3 asks the view again: a first page already on its way leaves the tab alone.
    void enableAsksTheViewAgain() {
        // For tab 1, back on the loading page after being shown, the plan asks for the first page
        // again.
        const web::DocumentCompletePlan plan = web::planDocumentComplete(1, true, true);
        QVERIFY(plan.loadFirstPage);
        // Once the view reports another title, because the first page is already loading, asking
        // again gives false and the tab stays as it is.
        QVERIFY(!web::enableTabAfterDocument(1, web::showsLoadingPage("ISS Tracking", true)));
        QVERIFY(web::enableTabAfterDocument(1, web::showsLoadingPage("loading...", true)));
    }

    // The loading state shows the panel with the waiting texts, and the ready state hides it. The
    // trailing space in "Loading Applet... " is part of the expected text.
    void countdownPanel() {
        const web::CountdownPanelState loading = web::countdownPanelLoading();
        QVERIFY(loading.panelVisible);
        QCOMPARE(loading.statusText, QStringLiteral("Loading Applet... "));
        QCOMPARE(loading.caption, QStringLiteral("Loading - Please Wait..."));
        const web::CountdownPanelState ready = web::countdownPanelReady();
        QVERIFY(!ready.panelVisible);
        QCOMPARE(ready.statusText, QStringLiteral("Ready"));
        QCOMPARE(ready.caption, QStringLiteral("Shuttle launch countdown timer live from Nasa"));
    }

    // Tabs 1, 3, 4, 7, 9 and the preview view drive the status bar's bar. Tab 2 and tab 5 drive
    // nothing, and the countdown uses its own bar.
    void progressDisplay_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<ProgressDisplay>("display");
        QTest::newRow("preview view") << web::NoTab << ProgressDisplay::StatusBar;
        for (int tab : {1, 3, 4, 7, 9})
            QTest::addRow("tab %d", tab) << tab << ProgressDisplay::StatusBar;
        QTest::newRow("Heavens Above: nothing") << 2 << ProgressDisplay::None;
        QTest::newRow("countdown") << 6 << ProgressDisplay::Countdown;
        QTest::newRow("Solar") << 5 << ProgressDisplay::None;
    }
    void progressDisplay() {
        QFETCH(int, tab);
        QFETCH(ProgressDisplay, display);
        QCOMPARE(web::progressDisplayFor(tab), display);
    }

    // BarState holds minimum, maximum and value in that order. In countdown rows the value is four
    // times the progress and the maximum is raised to fit: 5 gives 20, which fits 100, while 30
    // gives 120, so the maximum becomes 120. A progress of -1 ends the load.
    void progress_data() {
        QTest::addColumn<ProgressDisplay>("display");
        QTest::addColumn<BarState>("before");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("progressMax");
        QTest::addColumn<BarState>("after");
        const BarState fresh{0, 100, 0};
        QTest::newRow("countdown 5 of 100")
            << ProgressDisplay::Countdown << fresh << 5 << 100 << BarState{0, 100, 20};
        QTest::newRow("countdown 30 of 100")
            << ProgressDisplay::Countdown << fresh << 30 << 100 << BarState{0, 120, 120};
        QTest::newRow("countdown end of load keeps the value")
            << ProgressDisplay::Countdown << BarState{0, 100, 20} << -1 << 100
            << BarState{0, 100, 20};
        // At the end of a load the maximum returns to progressMax, 100. The old value of 120 does
        // not fit, so the bar ends full at 100 of 100.
        QTest::newRow("countdown end after a raised maximum: full bar")
            << ProgressDisplay::Countdown << BarState{0, 120, 120} << -1 << 100
            << BarState{0, 100, 100};
        // Four times 1000000000 is beyond the int range of 2147483647, so the whole update is
        // dropped and the bar stays as it was.
        QTest::newRow("countdown: four times too large for the bar is refused")
            << ProgressDisplay::Countdown << BarState{0, 100, 20} << 1000000000 << 100
            << BarState{0, 100, 20};
        // The status bar takes progress and maximum as given, with no scaling: 50 of 200 gives
        // exactly that.
        QTest::newRow("status bar 50 of 200")
            << ProgressDisplay::StatusBar << fresh << 50 << 200 << BarState{0, 200, 50};
        QTest::newRow("status bar end of load keeps the value")
            << ProgressDisplay::StatusBar << BarState{0, 200, 50} << -1 << 200
            << BarState{0, 200, 50};
        // A maximum of 0 is not applied, but the value is, so 40 becomes 0 while the maximum stays
        // 100.
        QTest::newRow("status bar maximum 0 refused, value set")
            << ProgressDisplay::StatusBar << BarState{0, 100, 40} << 0 << 0 << BarState{0, 100, 0};
        // A value above the given maximum is refused along with that maximum, leaving the old
        // state.
        QTest::newRow("status bar value above maximum refused")
            << ProgressDisplay::StatusBar << BarState{0, 100, 40} << 150 << 100
            << BarState{0, 100, 40};
    }
    // The display column picks the rule, and the three fields are compared one by one.
    void progress() {
        QFETCH(ProgressDisplay, display);
        QFETCH(BarState, before);
        QFETCH(int, progress);
        QFETCH(int, progressMax);
        QFETCH(BarState, after);
        const BarState got = display == ProgressDisplay::Countdown
                                 ? web::countdownProgress(before, progress, progressMax)
                                 : web::statusBarProgress(before, progress, progressMax);
        QCOMPARE(got.minimum, after.minimum);
        QCOMPARE(got.maximum, after.maximum);
        QCOMPARE(got.value, after.value);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, which is enough because no widget is
// created here.
QTEST_GUILESS_MAIN(TestWebRules)
#include "test_web_rules.moc"
