/*
 * Keeps the program's icon in the notification area and offers a four-item menu. Open and a left
 * click restore the main window itself. About, Check for Updates and Quit are only forwarded as
 * signals. The main window is held through a QPointer, and its destruction hides the icon.
 */
#include "desktop/FrmSysTray.h"

#include "platform/SharedState.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

// The icon images are linked in from a static library, so they are registered by hand.
static void initTrayResources() {
    Q_INIT_RESOURCE(desktop);
}

FrmSysTray::FrmSysTray(SharedState& state, QWidget* fsys, QObject* parent)
    : QObject(parent), m_state(state), FSys(fsys) {
    setObjectName(QStringLiteral("FrmSysTray"));
    // trayIcon registers the linked-in resources before loading the images, so the icon can be
    // built here.
    m_icon = new QSystemTrayIcon(trayIcon(), this);
    m_icon->setObjectName(QStringLiteral("Flash1"));

    // The menu has no parent widget: it belongs to the icon, not to a window.
    mPopupMenu = new QMenu;
    mPopupMenu->setObjectName(QStringLiteral("mPopupMenu"));
    mAbout = mPopupMenu->addAction(QStringLiteral("About"));
    mAbout->setObjectName(QStringLiteral("mAbout"));
    mPopupMenu->addSeparator();
    Open = mPopupMenu->addAction(QStringLiteral("&Open"));
    Open->setObjectName(QStringLiteral("Open"));
    mPopupMenu->addSeparator();
    CheckUpDates = mPopupMenu->addAction(QStringLiteral("&Check for Updates"));
    CheckUpDates->setObjectName(QStringLiteral("CheckUpDates"));
    mPopupMenu->addSeparator();
    mQuit = mPopupMenu->addAction(QStringLiteral("&Quit"));
    mQuit->setObjectName(QStringLiteral("mQuit"));
    m_icon->setContextMenu(mPopupMenu);

    connect(mAbout, &QAction::triggered, this, &FrmSysTray::aboutRequested);
    connect(Open, &QAction::triggered, this, &FrmSysTray::restoreMainWindow);
    connect(CheckUpDates, &QAction::triggered, this, &FrmSysTray::checkForUpdatesRequested);
    connect(mQuit, &QAction::triggered, this, &FrmSysTray::quitRequested);
    connect(m_icon, &QSystemTrayIcon::activated, this, &FrmSysTray::onActivated);
    // After the window is destroyed the QPointer reads null, so later restores return early.
    if (fsys)
        connect(fsys, &QObject::destroyed, this, &FrmSysTray::removeIcon);

    addIcon();
}

FrmSysTray::~FrmSysTray() {
    removeIcon();
    // The menu has no parent, so nothing else deletes it.
    delete mPopupMenu;
}

bool FrmSysTray::isAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon FrmSysTray::trayIcon() {
    initTrayResources();
    QIcon icon;
    // Each image is registered with its own size, so the desktop can pick the nearest one for its
    // panel.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/skyvane/icons/%1/skyvane.png").arg(size), QSize(size, size));
    return icon;
}

void FrmSysTray::addIcon() {
    m_icon->show();
}

void FrmSysTray::removeIcon() {
    m_icon->hide();
}

bool FrmSysTray::hasIcon() const {
    return m_icon->isVisible();
}

void FrmSysTray::restoreMainWindow() {
    if (!FSys)
        return;
    // Clears the minimized and maximized bits and keeps the others. The window comes back
    // maximized only when LastWindowState says Maximized, otherwise normal.
    Qt::WindowStates states = FSys->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (m_state.LastWindowState == WindowStateKind::Maximized)
        states |= Qt::WindowMaximized;
    FSys->setWindowState(states);
    // Show, raise and activate, in that order, so a hidden window reappears on top and takes focus
    // before mainWindowRestored is emitted.
    FSys->show();
    FSys->raise();
    FSys->activateWindow();
    emit mainWindowRestored();
}

void FrmSysTray::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // The context menu opens by itself; double and middle clicks do nothing.
    if (reason == QSystemTrayIcon::Trigger)
        restoreMainWindow();
}
