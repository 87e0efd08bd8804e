#pragma once

#include "app/AppServices.h"

class SolarTab;
class TvTab;
class QWidget;

// The calls into features whose libraries are not part of the program yet. Each does
// nothing until its feature arrives; this is the one place to wire them in.
namespace pending {

// Desktop integration: the auto-start entry.
class AutoStartEntry : public AutoStart {
public:
    void EnableAutoStart() override {}
    void DisableAutoStart() override {}
};

// Desktop integration: the tray-icon window, bound to the main window.
void createTrayWindow(QWidget* mainWindow);

// Audio scope: the large scope window.
void closeLargeScope();

// Channel editors: the channel list dialog and the channel editor, both modal.
void showChannelsDialog(QWidget* parent);
void editChannelsDialog(QWidget* parent);

} // namespace pending

// The delayed checks: the site list is the Solar tab's; the channel-list update and
// the software update are still pending.
class ProgramDelayedChecks : public DelayedChecks {
public:
    explicit ProgramDelayedChecks(SolarTab& solar) : m_solar(solar) {}
    void UpdateChannels() override;
    void UpdateSites() override;
    void CheckForUpdates() override;

private:
    SolarTab& m_solar;
};
