#pragma once

// Every feature the program does not have yet, and the one place where each attaches.
// The main window wires the stand-ins below exactly where the real parts will go; a
// feature that arrives replaces its stand-in here and the one line that creates it in
// Form1, and nothing else has to move.
//
//   feature                      stand-in here                 attaches in
//   preview wall (TV tab)        PreviewWallStandIn            TvTab::setPreviewWall; Form_Load
//                                                              starts its timer
//   channel editors              showChannelsDialog,           PrefsTab's "Edit Channel List"
//                                editChannelsDialog            and F12 (Form1::buildWindow)
//   channel list updates         ProgramDelayedChecks::        the delayed checks (StartupTimer)
//                                UpdateChannels
//   custom channel downloads     createCustomDownloadsForm     the hidden key sequence
//   multi-collection dialog      DownloadsFormStandIn          SolarTab::setMoreAction ("More")

#include "app/AppServices.h"
#include "channels/PreviewWall.h"

#include <QList>
#include <QPointer>

class QDialog;
class QWidget;
class SolarTab;
namespace update {
class UpdateCheck;
} // namespace update

namespace pending {

// The NASA TV preview wall: opening it shows nothing yet, and it has no timer.
class PreviewWallStandIn : public channels::PreviewWall {
public:
    void ShowPreviewPanel() override {}
    void PreviewUpdate() override {}
    void EnablePreviewRefreshTimer() override {}
    QList<QWidget*> placedControls() const override { return {}; }
};

// The multi-collection download dialog `DownloadsForm`: an empty window, not modal, one
// at a time.
class DownloadsFormStandIn {
public:
    void show(QWidget* parent);

private:
    QPointer<QDialog> m_form;
};

// The channel list dialog and the channel editor, both modal.
void showChannelsDialog(QWidget* parent);
void editChannelsDialog(QWidget* parent);

// `CustomDownloadsForm`, the window the hidden key sequence opens: caption, size and its
// "Close" button; the custom channel list download itself is not in it yet.
QDialog* createCustomDownloadsForm(QWidget* parent);

} // namespace pending

// The delayed checks: the site list is the Solar tab's and the software update is the
// one the tray shares; the channel-list update is still pending.
class ProgramDelayedChecks : public DelayedChecks {
public:
    ProgramDelayedChecks(SolarTab& solar, update::UpdateCheck& updates)
        : m_solar(solar), m_updates(updates) {}
    void UpdateChannels() override;
    void UpdateSites() override;
    void CheckForUpdates() override;

private:
    SolarTab& m_solar;
    update::UpdateCheck& m_updates;
};
