/*
 * Forwards each of the three delayed checks to the object given at construction, and passes the
 * stored window to the channel list update.
 */
#include "app/ProgramDelayedChecks.h"

#include "channels/ChannelListUpdate.h"
#include "solar/SolarTab.h"
#include "update/UpdateCheck.h"

void ProgramDelayedChecks::UpdateChannels() {
    m_channels.UpdateChannels(m_window);
}
void ProgramDelayedChecks::UpdateSites() {
    m_solar.UpdateSites();
}
void ProgramDelayedChecks::CheckForUpdates() {
    m_updates.CheckForUpdates();
}
