#pragma once

#include "app/AppServices.h"
#include "app/ProgramDelayedChecks.h"
#include "channels/ChannelCatalogue.h"
#include "channels/ChannelEditors.h"
#include "platform/AutoStart.h"
#include "platform/Http.h"
#include "platform/PlayState.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class ClosingApp;
class DesktopIntegration;
class MainTabWidget;
class MainWindowInput;
class MainWindowLayout;
class QDialog;
class PrefsTab;
class SolarTab;
class StatusBar;
class StreamPlayer;
class TvTab;
class WebTabs;
class WebView;
class QTimer;
namespace channels {
class ChannelListUpdate;
class PreviewPanel;
} // namespace channels
namespace platform {
class InstanceLock;
class MessageBoxes;
} // namespace platform
namespace scope {
class AudioScope;
class QtAudioInput;
} // namespace scope
namespace solar {
class DownloadsForm;
} // namespace solar

// The main window: the hub that owns the shared state, the settings store, the one
// fetcher and the one channel catalogue, the message boxes, the tab control `SSTab1`,
// the status bar `StatusBar1`, the stream player `RealAudio1`, the timers of its own and
// one object per tab or feature; it hands each the services it needs through its
// constructor. Tab contents live in their own classes.
class Form1 : public QMainWindow, public StatusPanels {
    Q_OBJECT
public:
    explicit Form1(Form1Services services = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up, in the order the splash's timer runs it.
    void setSplash(QWidget* splash); // closed at the end of Form_Load
    void Form_Load();                // the main window's initialisation
    void prepareViews();             // Silent, then RegisterAsBrowser, on all eight views
    void loadStartPages();           // the local pages, one view after the other
    bool isQuiet() const { return m_quiet; }
    // Started with "-quiet" and a tray icon to come back through. Without a tray the
    // window is shown minimised at the end of start-up, so it can always be reached.
    bool startsInTray() const { return m_startsInTray; }

    // Waits until no web view is busy, letting events run; a view still busy after the
    // wait limit is stopped. Panel 3 reads "Ready" afterwards.
    void WaitForBrowsers(bool showNotice);

    void LoadConfig();
    void SaveConfig();
    void StartupTimer_Timer(); // one tick of `StartupTimer`
    void FoldWindow();         // the closing animation
    void StartResize();        // the current tab is laid out 100 ms later

    void setPanelText(int panel, const QString& text) override;
    QString panelText(int panel) const override;

    SharedState& sharedState() { return state; }
    platform::SettingsStore& settings() { return m_settings; }
    platform::HttpFetcher& fetcher() { return m_fetcher; }
    channels::ChannelCatalogue& catalogue() { return m_catalogue; }
    platform::MessageBoxes& messages() const { return *m_services.messages; }
    StreamPlayer* player() const { return RealAudio1; }
    MainTabWidget* tabs() const { return SSTab1; }
    StatusBar* statusBar1() const { return StatusBar1; }
    TvTab* tvTab() const { return m_tv; }
    SolarTab* solarTab() const { return m_solar; }
    WebTabs* webTabs() const { return m_web; }
    PrefsTab* prefsTab() const { return m_prefs; }
    ClosingApp* closingApp() const { return m_closingApp; }
    QTimer* startupTimer() const { return StartupTimer; }
    QTimer* screenTimer() const { return ScreenTimer; }
    QList<WebView*> webViews() const;
    MainWindowLayout* windowLayout() const { return m_layout; }
    MainWindowInput* windowInput() const { return m_input; }
    QDialog* customDownloadsForm() const; // `CustomDownloadsForm` once opened
    channels::PreviewPanel* previewWall() const { return m_previewWall; } // `XPFrame201`
    channels::ChannelListUpdate& channelUpdate() { return *m_channelUpdate; }
    // The tray icon, the About box and the software update.
    DesktopIntegration* desktop() const { return m_desktop; }
    // The small scope and meter on the status bar, the large scope and their input.
    scope::AudioScope* audioScope() const { return m_scope.get(); }
    PlayState tvStateOnLeave() const { return TvStateOnLeave; }

signals:
    // The main window has closed after its shutdown sequence.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void wireLayout();
    void ScreenTimer_Timer(); // one tick of `ScreenTimer`
    void chooseStartChannel();
    void shutdown();
    void onTabChanged(int index);
    void setWebProgressBarVisible(bool visible);
    void showCustomDownloads();
    channels::ChannelEditing channelEditing(); // for the channel list and the editor
    void createDesktopIntegration();
    int volumeSliderValue() const;

    // Handed down by reference: the destructor removes the tabs before these go.
    SharedState state;
    platform::SettingsStore m_settings;
    platform::HttpFetcher m_fetcher{&m_settings};
    channels::ChannelCatalogue m_catalogue{state};
    Form1Services m_services;
    std::unique_ptr<platform::MessageBoxes> m_ownMessages;
    std::unique_ptr<platform::AutoStart> m_ownAutoStart;
    std::unique_ptr<DelayedChecks> m_ownChecks;
    std::unique_ptr<channels::ChannelListUpdate> m_channelUpdate;
    channels::PreviewPanel* m_previewWall = nullptr;
    std::unique_ptr<scope::QtAudioInput> m_ownAudioInput;
    // Declared after its input, which it stops when it goes.
    std::unique_ptr<scope::AudioScope> m_scope;
    std::unique_ptr<platform::InstanceLock> m_instance;
    bool m_quiet = false;
    bool m_startsInTray = false;

    MainTabWidget* SSTab1 = nullptr;
    StatusBar* StatusBar1 = nullptr;
    StreamPlayer* RealAudio1 = nullptr;
    TvTab* m_tv = nullptr;
    SolarTab* m_solar = nullptr;
    WebTabs* m_web = nullptr;
    PrefsTab* m_prefs = nullptr;
    ClosingApp* m_closingApp = nullptr;
    QTimer* StartupTimer = nullptr;
    QTimer* ScreenTimer = nullptr;
    MainWindowLayout* m_layout = nullptr;
    MainWindowInput* m_input = nullptr;
    DesktopIntegration* m_desktop = nullptr;
    QPointer<QDialog> CustomDownloadsForm;
    QPointer<solar::DownloadsForm> m_downloadsForm;
    QPointer<QWidget> m_splash;

    int m_startupTicks = 0;
    int m_currentTab = 0;
    PlayState TvStateOnLeave =
        PlayState::Stopped; // the player's state when the TV tab was last left
    bool m_shuttingDown = false;
    bool m_closed = false;
};
