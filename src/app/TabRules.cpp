#include "app/TabRules.h"

#include "platform/SharedState.h"

namespace tabs {

namespace {
constexpr int kSidebarEdge = 210; // pixels from the tab control's left edge
constexpr int kHeaderBottom = 29; // pixels: below this the pointer is over the tab body
constexpr int kFoldBackDistance = 225;
} // namespace

bool isWebTab(int tab) {
    switch (tab) {
    case IssTracking:
    case HeavensAbove:
    case SatPredictions:
    case SatTracking:
    case ShuttleCountdown:
    case UsefullLinks:
    case Luna:
        return true;
    default:
        return false;
    }
}

TabSwitchPlan planTabSwitch(int from, int to) {
    TabSwitchPlan p;
    p.saveAndReloadPrefs = from == Prefs;
    p.waitForBrowsers = isWebTab(to);
    p.showWebProgressBar = isWebTab(to);
    p.playerVisible = to == OnlineTv;
    p.rememberTvState = from == OnlineTv;
    p.returningToTv = to == OnlineTv;
    p.enteringSolar = to == Solar;
    return p;
}

PlayerRequest playerRequest(int to, const Preferences& prefs) {
    PlayerRequest r;
    if (to == OnlineTv)
        return r;
    r.pause = prefs.PauseTV;
    r.stop = prefs.StopTV;
    return r;
}

int tvStateOnLeave(int stateBefore, int stateAfter, const PlayerRequest& request) {
    if (request.pause && !request.stop && stateBefore == Playing && stateAfter == Paused)
        return Playing;
    return stateAfter;
}

bool playOnReturn(int to, int tvStateOnLeave) {
    return to == OnlineTv && tvStateOnLeave == Playing;
}

ReturnPicture pictureOnReturn(int to, int playStateNow, int tvStateOnLeave, bool hasVideo) {
    if (to != OnlineTv)
        return ReturnPicture::Unchanged;
    if (playStateNow != Playing && tvStateOnLeave != Stopped)
        return ReturnPicture::Unchanged;
    // A stopped player can still report the picture of its last clip; there is none.
    return hasVideo && playStateNow == Playing ? ReturnPicture::ShowVideo
                                               : ReturnPicture::StartStarfield;
}

bool sidebarShows(int x) {
    return x < kSidebarEdge;
}

std::optional<bool> sidebarFromTabPointer(const QPoint& pointer) {
    if (pointer.y() > kHeaderBottom)
        return sidebarShows(pointer.x());
    return std::nullopt;
}

bool foldsBack(const QRect& window, const QPoint& pointer) {
    // Right and bottom edges as the window manager reports them: left + width.
    const int right = window.x() + window.width();
    const int bottom = window.y() + window.height();
    const bool inside = pointer.x() >= window.x() && pointer.x() <= right &&
                        pointer.y() >= window.y() && pointer.y() <= bottom;
    return inside && pointer.x() - window.x() > kFoldBackDistance;
}

} // namespace tabs
