#include "app/PendingFeatures.h"

#include "channels/ChannelListUpdate.h"
#include "solar/SolarTab.h"
#include "update/UpdateCheck.h"

#include <QDialog>

namespace pending {

void DownloadsFormStandIn::show(QWidget* parent) {
    // QPointer becomes null once the dialog is deleted, so a new one is made only then; otherwise
    // the existing one is shown again.
    if (!m_form) {
        m_form = new QDialog(parent);
        m_form->setObjectName(QStringLiteral("DownloadsForm"));
        m_form->setWindowTitle(QStringLiteral("Sat Image Download"));
        m_form->setModal(false);
    }
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
}

} // namespace pending

void ProgramDelayedChecks::UpdateChannels() {
    m_channels.UpdateChannels(m_window);
}
void ProgramDelayedChecks::UpdateSites() {
    m_solar.UpdateSites();
}
void ProgramDelayedChecks::CheckForUpdates() {
    m_updates.CheckForUpdates();
}
