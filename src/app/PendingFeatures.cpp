#include "app/PendingFeatures.h"

#include "platform/Twips.h"
#include "solar/SolarTab.h"
#include "update/UpdateCheck.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

namespace pending {

void showChannelsDialog(QWidget*) {}
void editChannelsDialog(QWidget*) {}

QDialog* createCustomDownloadsForm(QWidget* parent) {
    auto* form = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    form->setObjectName(QStringLiteral("CustomDownloadsForm"));
    form->setWindowTitle(QStringLiteral("Custom Downloads"));
    form->setModal(false);

    auto* close = new QPushButton(QStringLiteral("Close"), form);
    close->setObjectName(QStringLiteral("CloseButton"));
    auto* row = new QHBoxLayout(form);
    row->addStretch(1);
    row->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, form, &QDialog::close);

    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const double tpp = platform::twips::perPixel(form);
    form->setFixedSize(platform::twips::toPixels(3700, tpp), platform::twips::toPixels(840, tpp));
    if (screen)
        form->move(screen->availableGeometry().center() - form->rect().center());
    return form;
}

} // namespace pending

void ProgramDelayedChecks::UpdateChannels() {}
void ProgramDelayedChecks::UpdateSites() {
    m_solar.UpdateSites();
}
void ProgramDelayedChecks::CheckForUpdates() {
    m_updates.CheckForUpdates();
}
