#include "web/WebTabRules.h"

#include "platform/Settings.h"

#include <algorithm>
#include <limits>

namespace web {

namespace {

constexpr int kWebTabs[] = {IssTrackingTab, HeavensAboveTab,     SatPredictionsTab,
                            SatTrackingTab, ShuttleCountdownTab, UsefullLinksTab,
                            LunaTab};

const QString kVendorFolder = QStringLiteral("/download/skyvane/");

// Every button, tab by tab, left to right.
const WebButton kButtons[] = {
    {IssTrackingTab, "Command8", "Back", "Back", WebAction::Back},
    {IssTrackingTab, "Command9", "Home", "ISS Tracking Home", WebAction::Home},
    {IssTrackingTab, "Command14", "Refresh", "Refresh Page", WebAction::Refresh},
    {IssTrackingTab, "XPButton2023", " Print   ", "Print Current Page", WebAction::Print},
    {IssTrackingTab, "XPButton2019", "Shuttle", "Latest Shuttle Info", WebAction::Load,
     "nasaPortalServer", "/shuttle"},
    {IssTrackingTab, "XPButton2020", "Station", "Latest ISS Info", WebAction::Load,
     "nasaPortalServer", "/station"},
    {HeavensAboveTab, "Command4", "Back", "Back", WebAction::Back},
    {HeavensAboveTab, "Command7", "Home", "Heavens Above Home", WebAction::Home},
    {HeavensAboveTab, "Command15", "Refresh", "Refresh Page", WebAction::Refresh},
    {HeavensAboveTab, "XPButton2024", " Print   ", "Print Current Page", WebAction::Print},
    {HeavensAboveTab, "Command6", "Save Location", "Save Location For quick access next time",
     WebAction::SaveLocation},
    {HeavensAboveTab, "XPButton2016", "Help", "Setup Help", WebAction::Load, "vendorServer",
     "/download/skyvane/heavenshelp.htm"},
    {SatPredictionsTab, "Command10", "Back", "Back", WebAction::Back},
    {SatPredictionsTab, "Command11", "Home", "Sat Predictions Home", WebAction::Home},
    {SatPredictionsTab, "Command16", "Refresh", "Refresh Page", WebAction::Refresh},
    {SatPredictionsTab, "XPButton2021", "3D Track", "3D Live Satalite Tracking", WebAction::Load,
     "scienceServer", "/Realtime/jtrack/3d/JTrack3D.html"},
    {SatTrackingTab, "Command12", "Back", "Back", WebAction::Back},
    {SatTrackingTab, "Command13", "Home", "Sat Tracking Home", WebAction::Home},
    {SatTrackingTab, "Command17", "Refresh", "Refresh Page", WebAction::Refresh},
    {UsefullLinksTab, "XPButton2010", "Back", "Back", WebAction::Back},
    {UsefullLinksTab, "XPButton209", "Home", "Usefull Links Home", WebAction::Home},
    {UsefullLinksTab, "XPButton208", "Refresh", "Refresh Page", WebAction::Refresh},
    {LunaTab, "XPButton2028", "Back", "Back", WebAction::Back},
    {LunaTab, "XPButton2027", "Home", "Luna Home", WebAction::Home},
    {LunaTab, "XPButton2026", "Refresh", "Refresh Page", WebAction::Refresh},
    {LunaTab, "XPButton2025", " Print   ", "Print Current Page", WebAction::Print},
};

// A progress bar's own checks: a refused setting leaves the bar as it was.
BarState setMaximum(BarState bar, qint64 maximum) {
    if (maximum > bar.minimum && maximum <= std::numeric_limits<int>::max()) {
        bar.maximum = int(maximum);
        bar.value = std::min(bar.value, bar.maximum);
    }
    return bar;
}

BarState setValue(BarState bar, qint64 value) {
    if (value >= bar.minimum && value <= bar.maximum)
        bar.value = int(value);
    return bar;
}

} // namespace

bool isWebTabNumber(int tab) {
    return std::find(std::begin(kWebTabs), std::end(kWebTabs), tab) != std::end(kWebTabs);
}

QList<int> webTabNumbers() {
    return QList<int>(std::begin(kWebTabs), std::end(kWebTabs));
}

QString heavensLocationKey() {
    return QStringLiteral("Heavens Location");
}

QString predictionsHint() {
    return QStringLiteral(
        "Enter your Latitude & Logitude, Select Satellite to track and click Next Sighting");
}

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

QString heldLocationFrom(const QString& stored) {
    return stored.trimmed();
}

QString firstPage(int tab, const WebEndpoints& e, const QString& heldLocation) {
    switch (tab) {
    case IssTrackingTab:
        return e.trackingServer + QStringLiteral("/realdata/tracking/index.html");
    case HeavensAboveTab:
        if (!heldLocationFrom(heldLocation).isEmpty())
            return heldLocationFrom(heldLocation);
        return e.vendorServer + kVendorFolder + QStringLiteral("heavenshelp.htm");
    case SatPredictionsTab:
        return e.sightingsServer +
               QStringLiteral("/realdata/sightings/SSapplications/Post/JavaSSOP/JavaSSOP14.html");
    case SatTrackingTab:
        return e.scienceServer + QStringLiteral("/realtime/jtrack/Spacecraft.html");
    case ShuttleCountdownTab:
        return e.countdownServer + QStringLiteral("/shuttle/countdown/cdt/cdt2_only.html");
    case UsefullLinksTab:
        return e.vendorServer + kVendorFolder + QStringLiteral("usefulllinks.htm");
    case LunaTab:
        return e.vendorServer + kVendorFolder + QStringLiteral("moonphases.html");
    default:
        return {};
    }
}

QString homePage(int tab, const WebEndpoints& e, const QString& heldLocation) {
    switch (tab) {
    case HeavensAboveTab:
        if (!heldLocationFrom(heldLocation).isEmpty())
            return heldLocationFrom(heldLocation);
        return e.heavensAboveServer + QStringLiteral("/countries.asp");
    case SatPredictionsTab:
        return e.sightingsServer +
               QStringLiteral("/realdata/sightings/SSapplications/Post/JavaSSOP/JavaSSOP.html");
    case ShuttleCountdownTab:
        return {};
    default:
        return firstPage(tab, e, heldLocation);
    }
}

QList<WebButton> webButtons(int tab) {
    QList<WebButton> buttons;
    for (const WebButton& b : kButtons) {
        if (b.tab == tab)
            buttons << b;
    }
    return buttons;
}

QString buttonPage(const WebButton& button, const WebEndpoints& endpoints) {
    if (button.action != WebAction::Load || !button.loadServer || !button.loadPath)
        return {};
    return endpoints.server(QString::fromLatin1(button.loadServer)) +
           QString::fromLatin1(button.loadPath);
}

bool showsLoadingPage(const QString& locationName, bool loadSucceeded) {
    return loadSucceeded && locationName.startsWith(QLatin1String("loading"), Qt::CaseSensitive);
}

FirstShowPlan planFirstShow(int tab, bool shownBefore) {
    FirstShowPlan plan;
    if (!isWebTabNumber(tab) || shownBefore)
        return plan;
    plan.setShownFlag = true;
    plan.reloadHeldLocation = tab == HeavensAboveTab;
    plan.loadFirstPage = true;
    return plan;
}

DocumentCompletePlan planDocumentComplete(int tab, bool showsLoading, bool shownBefore) {
    DocumentCompletePlan plan;
    plan.finishCountdownPanel = tab == ShuttleCountdownTab;
    if (isWebTabNumber(tab) && showsLoading && shownBefore) {
        plan.reloadHeldLocation = tab == HeavensAboveTab;
        plan.loadFirstPage = true;
        plan.showPredictionsHint = tab == SatPredictionsTab;
    }
    return plan;
}

bool enableTabAfterDocument(int tab, bool showsLoadingNow) {
    return isWebTabNumber(tab) && showsLoadingNow;
}

CountdownPanelState countdownPanelLoading() {
    return {true, QStringLiteral("Loading Applet... "), QStringLiteral("Loading - Please Wait...")};
}

CountdownPanelState countdownPanelReady() {
    return {false, QStringLiteral("Ready"),
            QStringLiteral("Shuttle launch countdown timer live from Nasa")};
}

ProgressDisplay progressDisplayFor(int tab) {
    switch (tab) {
    case NoTab:
    case IssTrackingTab:
    case SatPredictionsTab:
    case SatTrackingTab:
    case UsefullLinksTab:
    case LunaTab:
        return ProgressDisplay::StatusBar;
    case ShuttleCountdownTab:
        return ProgressDisplay::Countdown;
    default:
        return ProgressDisplay::None;
    }
}

BarState statusBarProgress(BarState bar, qint32 progress, qint32 progressMax) {
    bar = setMaximum(bar, progressMax);
    return setValue(bar, progress);
}

BarState countdownProgress(BarState bar, qint32 progress, qint32 progressMax) {
    const qint64 scaled = qint64(progress) * 4;
    bar = setMaximum(bar, std::max<qint64>(progressMax, scaled));
    return setValue(bar, scaled);
}

} // namespace web
