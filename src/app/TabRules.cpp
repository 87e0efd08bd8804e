/*
 * Decision functions for a tab change that read only the tab numbers, preferences and play states
 * passed in. planTabSwitch comes first. playerRequest follows once the preferences were reloaded.
 * The states read before and after that request go into tvStateOnLeave, whose result later feeds
 * playOnReturn and pictureOnReturn when the TV tab is shown again.
 */
#include "app/TabRules.h"

#include "platform/SharedState.h"

namespace tabs {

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
    // The TV tab itself is never paused or stopped, so an empty request is returned.
    if (to == OnlineTv)
        return r;
    r.pause = prefs.PauseTV;
    r.stop = prefs.StopTV;
    return r;
}

PlayState tvStateOnLeave(PlayState stateBefore, PlayState stateAfter,
                         const PlayerRequest& request) {
    // E.g. Playing before, Paused after, pause asked and stop not: remembered as Playing. With
    // stop also asked, the state read after stands.
    if (request.pause && !request.stop && stateBefore == PlayState::Playing &&
        stateAfter == PlayState::Paused)
        return PlayState::Playing;
    return stateAfter;
}

bool playOnReturn(int to, PlayState tvStateOnLeave) {
    return to == OnlineTv && tvStateOnLeave == PlayState::Playing;
}

ReturnPicture pictureOnReturn(int to, PlayState playStateNow, PlayState tvStateOnLeave,
                              bool hasVideo) {
    if (to != OnlineTv)
        return ReturnPicture::Unchanged;
    // Unchanged when the player is not playing now and was not left stopped, e.g. left Paused and
    // still Paused.
    if (playStateNow != PlayState::Playing && tvStateOnLeave != PlayState::Stopped)
        return ReturnPicture::Unchanged;
    // A stopped player can still report the picture of its last clip; there is none.
    return hasVideo && playStateNow == PlayState::Playing ? ReturnPicture::ShowVideo
                                                          : ReturnPicture::StartStarfield;
}

} // namespace tabs
