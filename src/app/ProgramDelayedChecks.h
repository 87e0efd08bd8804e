#pragma once

#include "app/AppServices.h"

class QWidget;
class SolarTab;
namespace channels {
class ChannelListUpdate;
} // namespace channels
namespace update {
class UpdateCheck;
} // namespace update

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
