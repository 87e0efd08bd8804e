#pragma once

#include "platform/TabTable.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace platform {
class SettingsStore;
}

// The web tabs' rules that need no widget: which page each tab loads, what a finished
// load sets off, and how load progress shows. WebTabs carries the decisions out.
namespace web {

// Tabs are those of the tab table (platform/TabTable.h). The preview wall's view belongs
// to no tab.
inline constexpr int NoTab = -1;

// The web rows of the tab table, in tab order.
QList<int> webTabNumbers();

// The read-only hint line under a tab's view (`Text1` to `Text4`); nullptr for a tab
// without one.
const char* hintLineName(int tab);

// Settings key of the stored Heavens Above page.
QString heavensLocationKey(); // "Heavens Location"
// The hint under the Sat Predictions view.
QString predictionsHint();

// Scheme and host of every server the web tabs use.
struct WebEndpoints {
    QString vendorServer;
    QString trackingServer;
    QString sightingsServer;
    QString scienceServer;
    QString heavensAboveServer;
    QString countdownServer;
    QString nasaPortalServer;

    static WebEndpoints fromSettings(const platform::SettingsStore& settings);
    // By identifier ("vendorServer", ...); empty for an unknown one.
    QString server(QStringView id) const;
};

// The held Heavens Above location from the stored value: empty when there is none,
// and a value of blanks only counts as none.
QString heldLocationFrom(const QString& stored);

// The page a tab loads the first time it is shown, and when it comes back to the loading
// page. Empty for a tab without a view.
QString firstPage(int tab, const WebEndpoints& endpoints, const QString& heldLocation);
// The page of the tab's Home button; empty for a tab without one (Shuttle Countdown).
QString homePage(int tab, const WebEndpoints& endpoints, const QString& heldLocation);

enum class WebAction { Back, Home, Refresh, Print, SaveLocation, Load };

// One button under a web view. `Load` buttons open server(loadServer) + loadPath in
// their own tab's view.
struct WebButton {
    tabs::Tab tab;
    const char* name; // objectName and member
    const char* caption;
    const char* toolTip;
    WebAction action;
    double left;  // twips from the page's left edge
    double width; // twips; every button is 252 high
    const char* loadServer = nullptr;
    const char* loadPath = nullptr;
};
inline constexpr double kWebButtonHeight = 252;
// In the order they stand under the view, left to right.
QList<WebButton> webButtons(int tab);
// The page a Load button opens; empty for other actions.
QString buttonPage(const WebButton& button, const WebEndpoints& endpoints);

// A view shows the loading page when its load succeeded and its title (LocationName)
// begins with "loading", in that case. An error page named after the file does not count.
bool showsLoadingPage(const QString& locationName, bool loadSucceeded);

// The first showing of a tab, after the tab switch has waited for the views.
struct FirstShowPlan {
    bool setShownFlag = false;
    bool reloadHeldLocation = false; // before working out the first page
    bool loadFirstPage = false;      // with Navigate
};
FirstShowPlan planFirstShow(int tab, bool shownBefore);

// A view finished a document. Each step is carried out even when the one before failed.
struct DocumentCompletePlan {
    bool finishCountdownPanel = false; // step 1: countdownPanelReady()
    bool reloadHeldLocation = false;   // step 2, before working out the first page
    bool loadFirstPage = false;        // step 2, with Navigate2
    bool showPredictionsHint = false;  // step 2, after the load: Text3 := predictionsHint()
};
// `showsLoading` is showsLoadingPage() of the view as the event arrives.
DocumentCompletePlan planDocumentComplete(int tab, bool showsLoading, bool shownBefore);
// Step 3, with the view asked again after step 2: whether the tab becomes selectable.
bool enableTabAfterDocument(int tab, bool showsLoadingNow);

// The countdown tab's loading panel (Picture6, Label5, ProgressBar201) and the texts
// that go with it.
struct CountdownPanelState {
    bool panelVisible = false;
    QString statusText; // panel 3 of the status bar
    QString caption;    // Label5
};
CountdownPanelState countdownPanelLoading(); // on the countdown view's DownloadBegin
CountdownPanelState countdownPanelReady();   // step 1 of a finished document

// Where a view's load progress shows.
enum class ProgressDisplay {
    None,      // Heavens Above: progress changes nothing
    StatusBar, // WebProgressBar in the status bar
    Countdown, // ProgressBar201 under the countdown view
};
// NoTab is the preview wall's view.
ProgressDisplay progressDisplayFor(int tab);

// A progress bar as far as the rules see it. The bar refuses a maximum that is not above
// its minimum and a value outside its range; a refused setting is skipped and the bar
// keeps what it had, so nothing is raised for the -1 that ends a load.
struct BarState {
    int minimum = 0;
    int maximum = 100;
    int value = 0;
    bool operator==(const BarState&) const = default;
};
// WebProgressBar: maximum := progressMax, then value := progress.
BarState statusBarProgress(BarState bar, qint32 progress, qint32 progressMax);
// ProgressBar201: maximum := the larger of progressMax and 4 x progress, then value :=
// 4 x progress.
BarState countdownProgress(BarState bar, qint32 progress, qint32 progressMax);

} // namespace web
