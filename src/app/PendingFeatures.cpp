#include "app/PendingFeatures.h"

#include "solar/SolarTab.h"

#include <QMessageBox>

bool MessageBoxAsk::askYesNo(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void MessageBoxTell::tellOk(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

namespace pending {

void createTrayWindow(QWidget*) {}
void closeLargeScope() {}
void showChannelsDialog(QWidget*) {}
void editChannelsDialog(QWidget*) {}

} // namespace pending

void ProgramDelayedChecks::UpdateChannels() {}
void ProgramDelayedChecks::UpdateSites() {
    m_solar.UpdateSites();
}
void ProgramDelayedChecks::CheckForUpdates() {}
