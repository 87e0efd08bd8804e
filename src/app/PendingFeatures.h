#pragma once

// Every feature the program does not have yet, and the one place where each attaches.
// The main window wires the stand-ins below exactly where the real parts will go; a
// feature that arrives replaces its stand-in here and the one line that creates it in
// Form1, and nothing else has to move.
//
//   feature                      stand-in here                 attaches in
//   audio scope, starfield       AudioScopeStandIn             ScreenTimer's tick, Ctrl+S, the
//                                                              status bar, shutdown

#include "app/AppServices.h"

#include <QList>

class QWidget;
class SolarTab;
namespace channels {
class ChannelListUpdate;
} // namespace channels
namespace update {
class UpdateCheck;
} // namespace update

namespace pending {

// The audio scope (capture, the small scope `ScopeMixedSmall` and meter `ScopeVU` on the
// status bar, the large scope `VUForm`) and the starfield frame its tick draws.
class AudioScopeStandIn {
public:
    void OpenCapture() {}     // Ctrl+S with the scope off
    void clearSmallScope() {} // Ctrl+S with the scope on
    void tick() {}            // every tick of `ScreenTimer`: capture, starfield, scope
    void closeLargeScope() {} // shutdown
    // The small scope and meter, which share the seek bar's place on the status bar.
    QList<QWidget*> statusBarWidgets() const { return {}; }
};

} // namespace pending

// The delayed checks: the standard channel list (its question shown over `window`), the
// Solar tab's site list, and the software update the tray shares.
class ProgramDelayedChecks : public DelayedChecks {
public:
    ProgramDelayedChecks(channels::ChannelListUpdate& channels, QWidget* window, SolarTab& solar,
                         update::UpdateCheck& updates)
        : m_channels(channels), m_window(window), m_solar(solar), m_updates(updates) {}
    void UpdateChannels() override;
    void UpdateSites() override;
    void CheckForUpdates() override;

private:
    channels::ChannelListUpdate& m_channels;
    QWidget* m_window;
    SolarTab& m_solar;
    update::UpdateCheck& m_updates;
};
