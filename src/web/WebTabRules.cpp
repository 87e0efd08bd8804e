/*
 * Makes the web tabs' decisions that need no widget: the button table, the page each tab opens,
 * plans for a tab's first showing and for a finished document, and the progress-bar arithmetic.
 * The plan functions only return flags; WebTabs reads the flags and carries out the steps in the
 * order the plan structs give. Server hosts come from the settings through WebEndpoints. Button
 * entries name their server by identifier, and buttonPage turns that into an address when it is
 * asked.
 */
#include "web/WebTabRules.h"

#include "platform/Settings.h"

#include <algorithm>
#include <limits>

namespace web {

using namespace tabs;

namespace {

// The folder on the vendor server that holds the help, links and moon-phase pages used by
// firstPage.
const QString kVendorFolder = QStringLiteral("/download/skyvane/");

// Every button, tab by tab, left to right.
const WebButton kButtons[] = {
    {IssTracking, "Command8", "Back", "Back", WebAction::Back, 120, 852},
    {IssTracking, "Command9", "Home", "ISS Tracking Home", WebAction::Home, 960, 852},
    {IssTracking, "Command14", "Refresh", "Refresh Page", WebAction::Refresh, 1920, 852},
    {IssTracking, "XPButton2023", " Print   ", "Print Current Page", WebAction::Print, 3000, 852},
    {IssTracking, "XPButton2020", "Station", "Latest ISS Info", WebAction::Load, 4080, 852,
     "nasaPortalServer", "/station"},
    {IssTracking, "XPButton2019", "Shuttle", "Latest Shuttle Info", WebAction::Load, 5040, 852,
     "nasaPortalServer", "/shuttle"},
    {HeavensAbove, "Command4", "Back", "Back", WebAction::Back, 120, 852},
    {HeavensAbove, "Command7", "Home", "Heavens Above Home", WebAction::Home, 960, 852},
    {HeavensAbove, "Command15", "Refresh", "Refresh Page", WebAction::Refresh, 1920, 852},
    {HeavensAbove, "XPButton2024", " Print   ", "Print Current Page", WebAction::Print, 3000, 852},
    {HeavensAbove, "Command6", "Save Location", "Save Location For quick access next time",
     WebAction::SaveLocation, 4080, 1332},
    {HeavensAbove, "XPButton2016", "Help", "Setup Help", WebAction::Load, 5520, 852, "vendorServer",
     "/download/skyvane/heavenshelp.htm"},
    {SatPredictions, "Command10", "Back", "Back", WebAction::Back, 120, 852},
    {SatPredictions, "Command11", "Home", "Sat Predictions Home", WebAction::Home, 960, 852},
    {SatPredictions, "Command16", "Refresh", "Refresh Page", WebAction::Refresh, 1920, 852},
    {SatPredictions, "XPButton2021", "3D Track", "3D Live Satalite Tracking", WebAction::Load, 2880,
     972, "scienceServer", "/Realtime/jtrack/3d/JTrack3D.html"},
    {SatTracking, "Command12", "Back", "Back", WebAction::Back, 120, 852},
    {SatTracking, "Command13", "Home", "Sat Tracking Home", WebAction::Home, 960, 852},
    {SatTracking, "Command17", "Refresh", "Refresh Page", WebAction::Refresh, 1920, 852},
    {UsefullLinks, "XPButton2010", "Back", "Back", WebAction::Back, 120, 852},
    {UsefullLinks, "XPButton209", "Home", "Usefull Links Home", WebAction::Home, 960, 852},
    {UsefullLinks, "XPButton208", "Refresh", "Refresh Page", WebAction::Refresh, 1920, 852},
    {Luna, "XPButton2028", "Back", "Back", WebAction::Back, 120, 852},
    {Luna, "XPButton2027", "Home", "Luna Home", WebAction::Home, 960, 852},
    {Luna, "XPButton2026", "Refresh", "Refresh Page", WebAction::Refresh, 1920, 852},
    {Luna, "XPButton2025", " Print   ", "Print Current Page", WebAction::Print, 3000, 852},
};

// A progress bar's own checks: a refused setting leaves the bar as it was.
BarState setMaximum(BarState bar, qint64 maximum) {
    // The maximum is taken only when it is above the minimum and fits an int, and the value is
    // then clamped down to it. Example: bar 0..100 at 80 with maximum 50 becomes 0..50 at 50.
    // Maximum 0 or -1 is refused and the bar is unchanged.
    if (maximum > bar.minimum && maximum <= std::numeric_limits<int>::max()) {
        bar.maximum = int(maximum);
        bar.value = std::min(bar.value, bar.maximum);
    }
    return bar;
}

// A value outside the bar's range is refused, so the -1 that ends a load leaves the last value
// standing.
BarState setValue(BarState bar, qint64 value) {
    if (value >= bar.minimum && value <= bar.maximum)
        bar.value = int(value);
    return bar;
}

} // namespace

// In the order of mainTabs().
QList<int> webTabNumbers() {
    QList<int> numbers;
    for (const TabInfo& info : mainTabs()) {
        if (info.kind == TabKind::Web)
            numbers << info.tab;
    }
    return numbers;
}

// Shuttle Countdown, Usefull Links and Luna have no hint line, so buildPage makes none for them.
const char* hintLineName(int tab) {
    switch (tab) {
    case IssTracking:
        return "Text1";
    case HeavensAbove:
        return "Text4";
    case SatPredictions:
        return "Text3";
    case SatTracking:
        return "Text2";
    default:
        return nullptr;
    }
}

QString heavensLocationKey() {
    return QStringLiteral("Heavens Location");
}

QString predictionsHint() {
    return QStringLiteral(
        "Enter your Latitude & Logitude, Select Satellite to track and click Next Sighting");
}

// Each field is read under the same identifier server() accepts, so a button's loadServer must be
// one of these seven names.
WebEndpoints WebEndpoints::fromSettings(const platform::SettingsStore& settings) {
    WebEndpoints e;
    e.vendorServer = settings.endpoint(QStringLiteral("vendorServer"));
    e.trackingServer = settings.endpoint(QStringLiteral("trackingServer"));
    e.sightingsServer = settings.endpoint(QStringLiteral("sightingsServer"));
    e.scienceServer = settings.endpoint(QStringLiteral("scienceServer"));
    e.heavensAboveServer = settings.endpoint(QStringLiteral("heavensAboveServer"));
    e.countdownServer = settings.endpoint(QStringLiteral("countdownServer"));
    e.nasaPortalServer = settings.endpoint(QStringLiteral("nasaPortalServer"));
    return e;
}

// An unknown identifier gives an empty host, and buttonPage would then return the path alone.
QString WebEndpoints::server(QStringView id) const {
    if (id == u"vendorServer")
        return vendorServer;
    if (id == u"trackingServer")
        return trackingServer;
    if (id == u"sightingsServer")
        return sightingsServer;
    if (id == u"scienceServer")
        return scienceServer;
    if (id == u"heavensAboveServer")
        return heavensAboveServer;
    if (id == u"countdownServer")
        return countdownServer;
    if (id == u"nasaPortalServer")
        return nasaPortalServer;
    return {};
}

// Trimming turns a value of blanks into an empty string, which firstPage and homePage treat as no
// held location.
QString heldLocationFrom(const QString& stored) {
    return stored.trimmed();
}

QString firstPage(int tab, const WebEndpoints& e, const QString& heldLocation) {
    switch (tab) {
    case IssTracking:
        return e.trackingServer + QStringLiteral("/realdata/tracking/index.html");
    // With a held location stored, that address, trimmed, opens; otherwise the vendor help page
    // opens.
    case HeavensAbove:
        if (!heldLocationFrom(heldLocation).isEmpty())
            return heldLocationFrom(heldLocation);
        return e.vendorServer + kVendorFolder + QStringLiteral("heavenshelp.htm");
    case SatPredictions:
        return e.sightingsServer +
               QStringLiteral("/realdata/sightings/SSapplications/Post/JavaSSOP/JavaSSOP14.html");
    case SatTracking:
        return e.scienceServer + QStringLiteral("/realtime/jtrack/Spacecraft.html");
    case ShuttleCountdown:
        return e.countdownServer + QStringLiteral("/shuttle/countdown/cdt/cdt2_only.html");
    case UsefullLinks:
        return e.vendorServer + kVendorFolder + QStringLiteral("usefulllinks.htm");
    case Luna:
        return e.vendorServer + kVendorFolder + QStringLiteral("moonphases.html");
    default:
        return {};
    }
}

// Home differs from the first page only for Heavens Above (the countries page when no location is
// held), Sat Predictions (JavaSSOP rather than JavaSSOP14) and Shuttle Countdown (none). The other
// tabs use their first page.
QString homePage(int tab, const WebEndpoints& e, const QString& heldLocation) {
    switch (tab) {
    case HeavensAbove:
        if (!heldLocationFrom(heldLocation).isEmpty())
            return heldLocationFrom(heldLocation);
        return e.heavensAboveServer + QStringLiteral("/countries.asp");
    case SatPredictions:
        return e.sightingsServer +
               QStringLiteral("/realdata/sightings/SSapplications/Post/JavaSSOP/JavaSSOP.html");
    case ShuttleCountdown:
        return {};
    default:
        return firstPage(tab, e, heldLocation);
    }
}

// Table order is kept, which is left-to-right order under the view.
QList<WebButton> webButtons(int tab) {
    QList<WebButton> buttons;
    for (const WebButton& b : kButtons) {
        if (b.tab == tab)
            buttons << b;
    }
    return buttons;
}

QString buttonPage(const WebButton& button, const WebEndpoints& endpoints) {
    // Only Load buttons with both a server and a path give a page.
    if (button.action != WebAction::Load || !button.loadServer || !button.loadPath)
        return {};
    return endpoints.server(QString::fromLatin1(button.loadServer)) +
           QString::fromLatin1(button.loadPath);
}

// The match is case-sensitive: a title "loading.htm" counts, while "Loading" does not, and a
// failed load never counts.
bool showsLoadingPage(const QString& locationName, bool loadSucceeded) {
    return loadSucceeded && locationName.startsWith(QLatin1String("loading"), Qt::CaseSensitive);
}

// A tab already shown, or a tab that is not a web tab, gets an all-false plan, so firstShow does
// nothing. Heavens Above also re-reads the stored location, so a location saved since the last
// read is used.
FirstShowPlan planFirstShow(int tab, bool shownBefore) {
    FirstShowPlan plan;
    if (!isWebTab(tab) || shownBefore)
        return plan;
    plan.setShownFlag = true;
    plan.reloadHeldLocation = tab == HeavensAbove;
    plan.loadFirstPage = true;
    return plan;
}

// The countdown panel is finished on every document the countdown view completes. Step 2 runs only
// when a web tab's view is on the loading page after the tab has been shown. A tab not yet shown
// is left to firstShow.
DocumentCompletePlan planDocumentComplete(int tab, bool showsLoading, bool shownBefore) {
    DocumentCompletePlan plan;
    plan.finishCountdownPanel = tab == ShuttleCountdown;
    if (isWebTab(tab) && showsLoading && shownBefore) {
        plan.reloadHeldLocation = tab == HeavensAbove;
        plan.loadFirstPage = true;
        plan.showPredictionsHint = tab == SatPredictions;
    }
    return plan;
}

// True only when the view is still on the loading page after step 2.
bool enableTabAfterDocument(int tab, bool showsLoadingNow) {
    return isWebTab(tab) && showsLoadingNow;
}

CountdownPanelState countdownPanelLoading() {
    return {true, QStringLiteral("Loading Applet... "), QStringLiteral("Loading - Please Wait...")};
}

CountdownPanelState countdownPanelReady() {
    return {false, QStringLiteral("Ready"),
            QStringLiteral("Shuttle launch countdown timer live from Nasa")};
}

// Heavens Above and any tab not listed get None.
ProgressDisplay progressDisplayFor(int tab) {
    switch (tab) {
    case NoTab:
    case IssTracking:
    case SatPredictions:
    case SatTracking:
    case UsefullLinks:
    case Luna:
        return ProgressDisplay::StatusBar;
    case ShuttleCountdown:
        return ProgressDisplay::Countdown;
    default:
        return ProgressDisplay::None;
    }
}

// The maximum is set before the value so the value can fit the new range. Example: progress 300 of
// 1000 on a 0..100 bar gives 0..1000 at 300. The closing -1, -1 is refused twice and the bar stays
// where it was.
BarState statusBarProgress(BarState bar, qint32 progress, qint32 progressMax) {
    bar = setMaximum(bar, progressMax);
    return setValue(bar, progress);
}

// The product is formed in 64 bits so 4 x progress cannot overflow. Example: progress 10 of 100
// gives 40 of 100; progress 50 of 100 raises the maximum to 200 and fills the bar.
BarState countdownProgress(BarState bar, qint32 progress, qint32 progressMax) {
    const qint64 scaled = qint64(progress) * 4;
    bar = setMaximum(bar, std::max<qint64>(progressMax, scaled));
    return setValue(bar, scaled);
}

} // namespace web
