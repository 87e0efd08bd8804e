/*
 * Holds the main window's tab table as one compile-time array, where row n describes tab n, and
 * hands out rows by index. A compile-time check rejects a build in which a row sits out of place
 * or in which the web view name is not set on exactly the web tabs.
 */
#include "platform/TabTable.h"

#include <QtGlobal>

#include <algorithm>

namespace tabs {

namespace {

constexpr QRgb kPeach = qRgb(255, 224, 192);
constexpr QRgb kLilac = qRgb(192, 192, 255);
constexpr QRgb kGrey = qRgb(224, 224, 224);

constexpr std::array<TabInfo, kTabCount> kTabs = {{
    {OnlineTv, "Online TV", kPeach, TabKind::Tv, nullptr},
    {IssTracking, "ISS Tracking", kLilac, TabKind::Web, "WebBrowser1"},
    {HeavensAbove, "Heavens Above", kLilac, TabKind::Web, "WebBrowser4"},
    {SatPredictions, "Sat Predictions", kPeach, TabKind::Web, "WebBrowser3"},
    {SatTracking, "Sat Tracking", kPeach, TabKind::Web, "WebBrowser2"},
    {Solar, "Solar", kGrey, TabKind::Solar, nullptr},
    {ShuttleCountdown, "Shuttle Countdown", kPeach, TabKind::Web, "CountdownBrowser"},
    {UsefullLinks, "Usefull Links", kPeach, TabKind::Web, "WebBrowser5"},
    {Prefs, "Prefs", kPeach, TabKind::Prefs, nullptr},
    {Luna, "Luna", kPeach, TabKind::Web, "LunaBrowser"},
}};

static_assert([] {
    for (int i = 0; i < kTabCount; ++i) {
        if (kTabs[i].tab != i || (kTabs[i].kind == TabKind::Web) != (kTabs[i].view != nullptr))
            return false;
    }
    return true;
}());

} // namespace

const std::array<TabInfo, kTabCount>& mainTabs() {
    return kTabs;
}

const TabInfo& tabInfo(int tab) {
    Q_ASSERT(tab >= 0 && tab < kTabCount);
    // Out-of-range input trips the assertion in debug builds; in other builds it is clamped, so 12
    // gives row 9 (Luna) and -1 gives row 0.
    return kTabs[std::clamp(tab, 0, kTabCount - 1)];
}

QString tabCaption(int tab) {
    return QString::fromLatin1(tabInfo(tab).caption);
}

bool isWebTab(int tab) {
    // Unlike tabInfo, an out-of-range index is not clamped here: it simply counts as no web tab.
    return tab >= 0 && tab < kTabCount && kTabs[tab].kind == TabKind::Web;
}

} // namespace tabs
