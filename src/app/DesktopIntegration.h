#pragma once

#include "app/AboutForm.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FrmSysTray;
class QWidget;
struct SharedState;
namespace platform {
class HttpFetcher;
class MessageBoxes;
class SettingsStore;
} // namespace platform
namespace update {
class UpdateCheck;
} // namespace update

// The program on the desktop: the tray icon `FrmSysTray` and its menu, the About box,
// and the software update that the tray and the delayed checks share, with its hand-off
// to the installer. The main window creates one and tells it when it unloads.
class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    // What the main window does for the tray and the update's hand-off.
    struct MainWindowHooks {
        std::function<void()> stopPlayer;
        std::function<void()> waitForBrowsers; // with the "Please Wait..." notice
        std::function<void()> closeDownloadsForm;
        std::function<QString()> lastUpdateText; // the "Last Update" text for now
        std::function<bool()> trayAvailable;     // null: FrmSysTray::isAvailable()
    };

    DesktopIntegration(QWidget& mainWindow, SharedState& state, platform::SettingsStore& settings,
                       platform::HttpFetcher& fetcher, platform::MessageBoxes& messages,
                       MainWindowHooks hooks, QObject* parent = nullptr);
    ~DesktopIntegration() override;

    // The tray window, bound to the main window (once, during its initialisation).
    void createTrayWindow();
    // True when an icon in a notification area can bring the main window back; where
    // none can, the main window must not hide.
    bool trayShown() const;
    FrmSysTray* tray() const { return m_tray; }

    update::UpdateCheck& updates() { return *m_updates; }
    AboutBox& about() { return m_about; }

    void showAbout();
    // The tray's Quit: the multi-collection dialog closes, then the main window, which
    // may ask and be declined.
    void quit();
    // The main window has gone: its icon and the About window go with it.
    void mainWindowUnloaded();

private:
    void endProcess();

    QWidget& m_window;
    SharedState& m_state;
    platform::SettingsStore& m_settings;
    MainWindowHooks m_hooks;
    std::unique_ptr<update::UpdateCheck> m_updates;
    AboutBox m_about;
    FrmSysTray* m_tray = nullptr; // a child of this object
};
