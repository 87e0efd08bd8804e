/*
 * Joins the tray window, the About box and the software update check to the main window. The
 * constructor builds the update check with a hand-off whose steps come partly from the main
 * window's hooks and partly from this object: removing the tray icon and ending the process.
 * createTrayWindow makes the tray once and routes its About, Check for Updates and Quit requests
 * here. After the main window closes, mainWindowUnloaded takes down the icon and any open About
 * window.
 */
#include "app/DesktopIntegration.h"

#include "desktop/FrmSysTray.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "update/UpdateCheck.h"

#include <QCoreApplication>
#include <QWidget>

DesktopIntegration::DesktopIntegration(QWidget& mainWindow, SharedState& state,
                                       platform::SettingsStore& settings,
                                       platform::HttpFetcher& fetcher,
                                       platform::MessageBoxes& messages, MainWindowHooks hooks,
                                       QObject* parent)
    : QObject(parent), m_window(mainWindow), m_state(state), m_settings(settings),
      m_hooks(std::move(hooks)), m_about(&mainWindow) {
    update::HandOff handOff;
    handOff.stopPlayer = m_hooks.stopPlayer;
    handOff.waitForBrowsers = m_hooks.waitForBrowsers;
    handOff.lastUpdateText = m_hooks.lastUpdateText;
    // The tray may not exist yet when the hand-off runs, because it is made later by
    // createTrayWindow; hence the null check.
    handOff.removeTrayIcon = [this] {
        if (m_tray)
            m_tray->removeIcon();
    };
    handOff.endProcess = [this] { endProcess(); };
    // Made in the constructor, so updates() is usable from the start and the tray's request can
    // always reach it.
    m_updates = std::make_unique<update::UpdateCheck>(fetcher, settings, messages, state,
                                                      std::move(handOff), &mainWindow);
}

DesktopIntegration::~DesktopIntegration() = default;

void DesktopIntegration::createTrayWindow() {
    // A second call returns here, so the tray's signals are connected only once.
    if (m_tray)
        return;
    m_tray = new FrmSysTray(m_state, &m_window, this);
    connect(m_tray, &FrmSysTray::aboutRequested, this, &DesktopIntegration::showAbout);
    connect(m_tray, &FrmSysTray::checkForUpdatesRequested, this,
            [this] { m_updates->CheckForUpdatesFromTray(); });
    connect(m_tray, &FrmSysTray::quitRequested, this, &DesktopIntegration::quit);
}

bool DesktopIntegration::trayShown() const {
    // Both must hold: the desktop shows a notification area, and the icon exists. Before
    // createTrayWindow this is always false.
    const bool available =
        m_hooks.trayAvailable ? m_hooks.trayAvailable() : FrmSysTray::isAvailable();
    return available && m_tray && m_tray->hasIcon();
}

void DesktopIntegration::showAbout() {
    m_about.show(m_settings.endpoint(QStringLiteral("vendorServer")));
}

// The hook is optional. close() may be declined by the main window, and then the program keeps
// running.
void DesktopIntegration::quit() {
    if (m_hooks.closeDownloadsForm)
        m_hooks.closeDownloadsForm();
    m_window.close();
}

void DesktopIntegration::mainWindowUnloaded() {
    if (m_tray)
        m_tray->removeIcon();
    if (AboutForm* about = m_about.window())
        about->close();
}

// The installer is running and will replace the program: none of the main window's
// closing steps run. The event loop is left as after a termination request, so the
// windows, the player and the web engine are taken down in order once it returns.
void DesktopIntegration::endProcess() {
    // The window is hidden first so it vanishes at once; exit(0) takes effect only when control
    // returns to the running event loop.
    m_window.hide();
    QCoreApplication::exit(0);
}
