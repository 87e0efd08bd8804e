#pragma once

#include <QRgb>
#include <QString>

#include <array>

// The main window's ten tabs, in one table that the tab control, the web tabs, the layout
// and the main window all read. It sits here, below the feature folders, because the web
// tabs need it as much as the main window does.
namespace tabs {

enum Tab {
    OnlineTv = 0,
    IssTracking = 1,
    HeavensAbove = 2,
    SatPredictions = 3,
    SatTracking = 4,
    Solar = 5,
    ShuttleCountdown = 6,
    UsefullLinks = 7,
    Prefs = 8,
    Luna = 9,
};
constexpr int kTabCount = 10;

enum class TabKind {
    Tv,    // the TV tab's own page
    Web,   // a page holding one web view
    Solar, // the Solar tab's own page
    Prefs, // the preferences
};

struct TabInfo {
    Tab tab;
    const char* caption; // the tab's header
    QRgb headerColour;
    TabKind kind;
    const char* view; // web tabs: the objectName of the tab's web view; else nullptr
};

// Every tab, in tab order (the table's row n is tab n).
const std::array<TabInfo, kTabCount>& mainTabs();
// The row of a tab, 0 to 9.
const TabInfo& tabInfo(int tab);
QString tabCaption(int tab);
bool isWebTab(int tab);

} // namespace tabs
