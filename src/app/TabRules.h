#pragma once

#include "platform/PlayState.h"
#include "platform/TabTable.h"

struct Preferences;

// What the main window does when the user changes tab. The main window carries the
// decisions out in order. (The tabs: platform/TabTable.h; the tree panel: channels/SidebarRules.h.)
namespace tabs {

// The decisions of a change from tab `from` to tab `to` that need nothing read on the way.
struct TabSwitchPlan {
    bool saveAndReloadPrefs = false; // leaving Prefs, before anything reads the flags
    bool waitForBrowsers = false;    // entering a web tab: wait, then Silent, RegisterAsBrowser
    bool showWebProgressBar = false; // else it is hidden
    bool playerVisible = false;
    bool rememberTvState = false; // leaving the TV tab
    bool returningToTv = false;   // play on return and picture or starfield, below
    bool enteringSolar = false;
};
TabSwitchPlan planTabSwitch(int from, int to);

// What to do with the stream when another tab is shown; read after the preferences were
// reloaded.
struct PlayerRequest {
    bool pause = false;
    bool stop = false;
};
PlayerRequest playerRequest(int to, const Preferences& prefs);

// The state to remember when the TV tab is left, from the play state read before and
// after the request. A stream we paused ourselves on the way out counts as playing, so
// it plays again on return whether or not the player already reports the pause; one the
// user had paused stays paused.
PlayState tvStateOnLeave(PlayState stateBefore, PlayState stateAfter, const PlayerRequest& request);

// Coming back to the TV tab: tell the player to play.
bool playOnReturn(int to, PlayState tvStateOnLeave);

enum class ReturnPicture {
    Unchanged,      // the player is still on its way; its own events decide
    ShowVideo,      // web progress bar hidden, starfield picture hidden
    StartStarfield, // web progress bar hidden, starfield on
};
// Coming back to the TV tab, with the play state read after the play request.
ReturnPicture pictureOnReturn(int to, PlayState playStateNow, PlayState tvStateOnLeave,
                              bool hasVideo);

} // namespace tabs
