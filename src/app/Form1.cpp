/*
 * The main window: builds the tab widget and its pages, the status bar, the stream player, the
 * audio scope, the preview wall and two timers, and passes them to the layout and desktop parts.
 * Form_Load runs the start-up order, and StartupTimer runs the delayed checks once, about 31
 * seconds later. closeEvent guards against repeated or declined requests and runs shutdown, then
 * emits unloaded, which the downloads form and the desktop part react to. onTabChanged applies the
 * plan from the tab rules to the player, the web views and the Solar tab.
 */
#include "app/Form1.h"

#include "app/BrowserWait.h"
#include "app/DesktopIntegration.h"
#include "app/MainTabs.h"
#include "app/MainWindowInput.h"
#include "app/MainWindowLayout.h"
#include "app/NoticeWindows.h"
#include "app/PrefsRules.h"
#include "app/PrefsTab.h"
#include "app/ProgramDelayedChecks.h"
#include "app/StartupRules.h"
#include "app/StatusBar.h"
#include "app/TabRules.h"
#include "channels/ChannelListUpdate.h"
#include "channels/CustomDownloadsForm.h"
#include "channels/PictureBox.h"
#include "channels/PreviewPanel.h"
#include "channels/ShowChannels.h"
#include "channels/Starfield.h"
#include "channels/TvTab.h"
#include "desktop/AutoStartEntry.h"
#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/MessageBoxes.h"
#include "platform/StreamPlayer.h"
#include "platform/TabTable.h"
#include "platform/Twips.h"
#include "platform/WebView.h"
#include "scope/AudioScope.h"
#include "scope/QtAudioInput.h"
#include "scope/ScopeWidgets.h"
#include "solar/DownloadsForm.h"
#include "solar/SolarTab.h"
#include "web/WebTabs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

using platform::twips::toPixels;

// Each null service is replaced by one this window owns, so from here on none of m_services'
// pointers or its clock is null. buildWindow must run before createDesktopIntegration, which uses
// m_layout, and the default delayed checks need both m_solar and m_desktop.
Form1::Form1(Form1Services services, QWidget* parent)
    : QMainWindow(parent), m_settings(services.settingsFile), m_services(std::move(services)) {
    setObjectName(QStringLiteral("Form1"));
    if (!m_services.messages) {
        m_ownMessages = std::make_unique<platform::ModalMessageBoxes>();
        m_services.messages = m_ownMessages.get();
    }
    if (!m_services.autoStart) {
        m_ownAutoStart = std::make_unique<desktop::AutoStartEntry>();
        m_services.autoStart = m_ownAutoStart.get();
    }
    if (!m_services.audioInput) {
        m_ownAudioInput = std::make_unique<scope::QtAudioInput>();
        m_services.audioInput = m_ownAudioInput.get();
    }
    if (!m_services.now)
        m_services.now = [] { return QDateTime::currentDateTime(); };
    // A quiet command line makes Form_Load hide the window.
    m_quiet = app::isQuietCommandLine(m_services.arguments);
    m_instance = std::make_unique<platform::InstanceLock>();
    m_channelUpdate = std::make_unique<channels::ChannelListUpdate>(state, m_settings, m_fetcher,
                                                                    *m_services.messages);
    buildWindow();
    createDesktopIntegration();
    if (!m_services.checks) {
        m_ownChecks = std::make_unique<ProgramDelayedChecks>(*m_channelUpdate, this, *m_solar,
                                                             m_desktop->updates());
        m_services.checks = m_ownChecks.get();
    }
}

// The tabs and the layout keep references to services that are members of this class:
// they go first, while those still live.
Form1::~Form1() {
    delete m_downloadsForm; // it works on the Solar tab
    // Tab changes stop reaching onTabChanged while the tab widget and its pages are taken down.
    disconnect(SSTab1, nullptr, this, nullptr);
    delete m_desktop;
    delete m_input;
    delete m_layout;
    delete SSTab1;
    // The web tabs are parented to this window, not to SSTab1, so they are deleted on their own.
    delete m_web;
}

void Form1::buildWindow() {
    setWindowTitle(QStringLiteral("Skyvane"));
    StatusBar1 = new StatusBar(this);
    setStatusBar(StatusBar1);
    RealAudio1 = new StreamPlayer(this);
    RealAudio1->setObjectName(QStringLiteral("RealAudio1"));
    platform::MessageBoxes& messages = *m_services.messages;

    SSTab1 = new MainTabWidget(this);
    m_tv = new TvTab(state, m_settings, *this, *RealAudio1, m_catalogue, messages, SSTab1);
    m_solar = new SolarTab(state, m_settings, *this, m_fetcher, messages, SSTab1);
    m_web = new WebTabs(state, m_settings, *this, this);
    m_prefs = new PrefsTab(state, m_settings, *m_services.autoStart, SSTab1);

    // Pages are added in the order of tabs::mainTabs(), so the indices SSTab1 reports are the ones
    // the tabs:: rules are asked about.
    for (const tabs::TabInfo& info : tabs::mainTabs()) {
        QWidget* page = nullptr;
        switch (info.kind) {
        case tabs::TabKind::Tv:
            page = m_tv;
            break;
        case tabs::TabKind::Solar:
            page = m_solar;
            break;
        case tabs::TabKind::Prefs:
            page = m_prefs;
            break;
        case tabs::TabKind::Web:
            page = m_web->page(info.tab);
            break;
        }
        SSTab1->addMainTab(page);
    }
    setCentralWidget(SSTab1);

    // The small scope and its meter sit on the status bar, in turns with the seek bar.
    m_scope =
        std::make_unique<scope::AudioScope>(state, *m_services.audioInput, messages, StatusBar1);
    // The TV tab's status-bar widgets and the web progress bar move onto the status bar, where the
    // layout rules place them.
    for (QWidget* w : m_tv->statusBarWidgets())
        w->setParent(StatusBar1);
    if (QWidget* bar = m_web->progressBar())
        bar->setParent(StatusBar1);
    m_tv->setSmallScopeWidgets({m_scope->smallScope(), m_scope->meter()});
    m_previewWall =
        new channels::PreviewPanel(state, m_settings, m_fetcher, *m_tv, m_web->previewView());
    m_previewWall->setClock(m_services.now);
    m_tv->setPreviewWall(m_previewWall);

    m_closingApp = new ClosingApp(this);

    StartupTimer = new QTimer(this);
    StartupTimer->setObjectName(QStringLiteral("StartupTimer"));
    // The timer is started in Form_Load. Its first tick switches it to 30 seconds, so the checks
    // run about 31 seconds after start-up.
    StartupTimer->setInterval(1000);
    connect(StartupTimer, &QTimer::timeout, this, &Form1::StartupTimer_Timer);
    ScreenTimer = new QTimer(this);
    ScreenTimer->setObjectName(QStringLiteral("ScreenTimer"));
    // Form_Load sets 25 ms before it starts this timer.
    ScreenTimer->setInterval(1500);
    connect(ScreenTimer, &QTimer::timeout, this, &Form1::ScreenTimer_Timer);

    m_tv->setStartChannelCombo(m_prefs->startChannelCombo());
    m_solar->setChannelReload([this] { m_tv->LoadChannels(); });
    // The downloads form is built on the first "More" and reused after that.
    m_solar->setMoreAction([this] {
        if (!m_downloadsForm)
            m_downloadsForm =
                new solar::DownloadsForm(state, m_settings, *this, m_fetcher, *m_services.messages,
                                         *m_solar, solar::DownloadsForm::mainWindowOf(this), this);
        m_downloadsForm->showForm();
    });
    connect(this, &Form1::unloaded, this, [this] {
        if (m_downloadsForm)
            m_downloadsForm->closeForShutdown();
    });
    m_prefs->setVolumeSource([this] { return volumeSliderValue(); });
    // The tree is rebuilt after the dialog closes, so edits show at once.
    m_prefs->setEditChannelList([this] {
        channels::ShowChannels(channelEditing(), this).exec();
        m_tv->BuildTreeView();
    });
    m_prefs->setChannelEditor([this] {
        channels::ChannelEditing editing = channelEditing();
        channels::EditChannels(editing, 0, this).exec();
    });
    // Form_Load disables every web tab; each is enabled again when its view reports ready.
    connect(m_web, &WebTabs::tabReady, this, [this](int tab) {
        if (tabs::isWebTab(tab))
            SSTab1->setTabEnabled(tab, true);
    });
    connect(SSTab1, &QTabWidget::currentChanged, this, &Form1::onTabChanged);

    wireLayout();
    m_input = new MainWindowInput(*this, state, *this, this);
    m_input->setSidebar(SSTab1, m_tv, [this](int x) { m_tv->Sidebar(x); });
    connect(m_input, &MainWindowInput::customDownloadsRequested, this, &Form1::showCustomDownloads);
    connect(m_input, &MainWindowInput::scopeStartRequested, m_scope.get(),
            &scope::AudioScope::switchOn);
    connect(m_input, &MainWindowInput::smallScopeCleared, m_scope.get(),
            &scope::AudioScope::switchOff);

    // The size is in twips, and the window is centred on the primary screen's available area.
    resize(toPixels(9852), toPixels(6552));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// Every control the layout rules place, handed over by the part that owns it.
void Form1::wireLayout() {
    // The tray test is given to the layout later, in createDesktopIntegration, once m_desktop
    // exists.
    m_layout = new MainWindowLayout(*this, *SSTab1, *StatusBar1, state, this);
    m_layout->setPlayer(RealAudio1);
    m_layout->addControls(m_tv->placedControls());
    m_layout->addControls(m_solar->placedControls());
    m_layout->addControls(m_web->placedControls());
    m_layout->addControls(m_prefs->placedControls());
    m_layout->addControls(m_tv->statusBarWidgets());
    m_layout->addControls({m_scope->smallScope(), m_scope->meter()});
    connect(m_layout, &MainWindowLayout::starfieldCentre, m_tv->starfield(),
            &channels::Starfield::setCentre);
    if (QWidget* bar = m_web->progressBar())
        m_layout->addControls({bar});
}

void Form1::createDesktopIntegration() {
    DesktopIntegration::MainWindowHooks hooks;
    hooks.stopPlayer = [this] { RealAudio1->stop(); };
    hooks.waitForBrowsers = [this] { WaitForBrowsers(true); };
    hooks.closeDownloadsForm = [this] {
        if (m_downloadsForm)
            m_downloadsForm->close();
    };
    // Uses the injected clock, the same one the delayed checks use.
    hooks.lastUpdateText = [this] { return app::lastUpdateText(m_services.now()); };
    hooks.trayAvailable = m_services.trayAvailable;
    m_desktop = new DesktopIntegration(*this, state, m_settings, m_fetcher, *m_services.messages,
                                       std::move(hooks), this);
    connect(this, &Form1::unloaded, m_desktop, &DesktopIntegration::mainWindowUnloaded);
    // Minimise-to-tray hides the window only while an icon can bring it back.
    m_layout->setTrayAvailable([this] { return m_desktop->trayShown(); });
}

void Form1::setSplash(QWidget* splash) {
    m_splash = splash;
}

QList<WebView*> Form1::webViews() const {
    return m_web->views();
}

void Form1::setPanelText(int panel, const QString& text) {
    StatusBar1->setPanelText(panel, text);
}

QString Form1::panelText(int panel) const {
    return StatusBar1->panelText(panel);
}

int Form1::volumeSliderValue() const {
    return m_tv->volumeSlider()->value();
}

// Runs the start-up steps in order; the web tabs stay disabled until their views report ready.
void Form1::Form_Load() {
    state.ScopeOff = true;
    state.ScopeCapture = true;
    setWindowTitle(QStringLiteral("Skyvane"));

    state.CurrentVolume = app::volumeFromSetting(m_settings.get(QStringLiteral("Volume")));
    m_tv->setVolume(state.CurrentVolume);

    for (int tab = 0; tab < SSTab1->count(); ++tab) {
        if (tabs::isWebTab(tab))
            SSTab1->setTabEnabled(tab, false);
    }
    if (QLabel* message = m_tv->messageLabel())
        message->clear();
    m_solar->initSelectors();
    m_tv->starfield()->seed();
    // The tray must exist before the quiet start asks trayShown().
    m_desktop->createTrayWindow();
    state.LastWindowState = windowStateKind(windowState());
    if (m_quiet) {
        m_startsInTray = m_desktop->trayShown();
        hide();
    }

    // The configuration is loaded before the tree, the combos and the start channel are set up,
    // and before KeepOnTop is read.
    LoadConfig();
    m_tv->BuildTreeView();
    m_solar->LoadCombos();
    RealAudio1->setControls(QStringLiteral("Imagewindow"));
    chooseStartChannel();

    setWindowTitle(QStringLiteral("Skyvane"));
    QComboBox* channel = m_tv->channelCombo();
    if (channel && channel->currentText().isEmpty())
        channel->setEditText(QStringLiteral("Select Channel..."));
    if (state.prefs.KeepOnTop)
        MakeTopmost(this);

    m_previewWall->EnablePreviewRefreshTimer();
    ScreenTimer->setInterval(25);
    m_tv->ScreenSaver(true);
    StartupTimer->start(1000);
    ScreenTimer->start();

    if (m_splash)
        m_splash->close();
}

// Without auto TV, or when another instance runs, the saved channel is restored and only set as
// the source, not played. Otherwise the start channel is played.
void Form1::chooseStartChannel() {
    QComboBox* channel = m_tv->channelCombo();
    QComboBox* start = m_prefs->startChannelCombo();
    const bool another = m_instance->anotherInstanceRunning();
    if (!state.prefs.AutoTV || another) {
        const QString saved = m_settings.get(QStringLiteral("Channel"));
        // A saved name that is blank after trimSpaces leaves the combo as it is.
        if (channel && !app::trimSpaces(saved).isEmpty())
            channel->setEditText(saved);
        // Auto-start first: a player still set to start on its own would play the source.
        if (!another)
            RealAudio1->setAutoStart(state.prefs.AutoTV);
        ChannelRecord found;
        if (channel && m_tv->FindChannel(channel->currentText(), &found))
            RealAudio1->setSource(found.Link);
    } else {
        if (channel)
            channel->setEditText(start->currentText());
        m_tv->PlayVideo();
        // The start channel's name is set again after PlayVideo, whatever PlayVideo left in the
        // combo.
        if (channel)
            channel->setEditText(start->currentText());
    }
}

// Every view is made silent before any view is registered as a browser.
void Form1::prepareViews() {
    const QList<WebView*> views = webViews();
    for (WebView* v : views)
        v->setSilent(true);
    for (WebView* v : views)
        v->setRegisterAsBrowser(true);
}

// The starfield's drift moves on at every tick, minimised or not (nothing is drawn then);
// the scope is captured and drawn only while a window shows it.
void Form1::ScreenTimer_Timer() {
    const bool minimised = isMinimized();
    m_tv->starfield()->frame(minimised);
    if (m_scope->tickRuns(minimised))
        m_scope->tick();
}

void Form1::loadStartPages() {
    const QString loading = platform::appFile(QStringLiteral("\\loading.htm"));
    // Each view's navigation waits for the views to be idle first, so one page loads at a time,
    // with no notice shown.
    for (const int tab :
         {tabs::IssTracking, tabs::HeavensAbove, tabs::SatPredictions, tabs::SatTracking,
          tabs::UsefullLinks, tabs::ShuttleCountdown, tabs::Luna}) {
        WaitForBrowsers(false);
        if (WebView* v = m_web->view(tab))
            v->Navigate2(loading);
    }
    WaitForBrowsers(false);
    if (WebView* preview = m_web->previewView())
        preview->Navigate2(platform::appFile(QStringLiteral("\\nasapreview.htm")));
}

// Each pass counts the busy views and runs pending events. Only the first pass may show the
// "Please Wait..." notice, and only if a view is busy. The loop ends when no view is busy; after
// browserWaitLimitMs, 20000 by default, it stops every busy view. Between passes it pauses up to
// 10 ms and wakes early when a load ends. Panel 3 shows the wait, and the notice is closed at the
// end even if it never showed.
void Form1::WaitForBrowsers(bool showNotice) {
    setPanelText(3, QStringLiteral("Waiting for Browser..."));
    QElapsedTimer waited;
    waited.start();
    const QList<WebView*> views = webViews();
    for (bool firstPass = true;; firstPass = false) {
        int busy = 0;
        for (WebView* v : views)
            busy += v->Busy() ? 1 : 0;
        platform::DoEvents();
        if (showNotice && firstPass && busy > 0) {
            m_closingApp->setText(QStringLiteral("Please Wait..."));
            m_closingApp->showNotice();
        }
        if (busy == 0)
            break;
        if (waited.elapsed() >= m_services.browserWaitLimitMs) {
            // A page that never finishes must not hold up start-up or shutdown.
            for (WebView* v : views) {
                if (v->Busy())
                    v->Stop();
            }
            break;
        }
        app::pauseBetweenPasses(views, 10);
    }
    setPanelText(3, QStringLiteral("Ready"));
    m_closingApp->close();
}

void Form1::LoadConfig() {
    m_prefs->LoadConfig();
}

void Form1::SaveConfig() {
    m_prefs->SaveConfig();
}

// The first tick, one second after Form_Load, only stretches the interval. The second tick stops
// the timer, so the checks run once per start.
void Form1::StartupTimer_Timer() {
    ++m_startupTicks;
    if (m_startupTicks == 1) {
        StartupTimer->setInterval(30000);
        return;
    }
    StartupTimer->stop();
    LoadConfig();
    const QString last = m_settings.get(QStringLiteral("Last Update"));
    if (!last.isEmpty()) {
        platform::DoEvents();
        // A recorded last update that is not yet due ends the checks here; with none recorded they
        // always run.
        if (!app::startupChecksDue(last, m_services.now()))
            return;
    }
    if (state.prefs.AutoUpdate) {
        // Channel lists are fetched only when both AutoUpdate and AutoDownloadChannels are set.
        if (state.prefs.AutoDownloadChannels)
            m_services.checks->UpdateChannels();
        m_services.checks->UpdateSites();
        m_services.checks->CheckForUpdates();
    }
    // The time is recorded only when both fetch flags report success.
    if (state.UpdateFetchOk && state.ChannelUpdateOk)
        m_settings.set(QStringLiteral("Last Update"), app::lastUpdateText(m_services.now()));
    platform::DoEvents();
}

void Form1::closeEvent(QCloseEvent* event) {
    // After shutdown has run, any later close is accepted at once.
    if (m_closed) {
        event->accept();
        return;
    }
    // shutdown runs events while it waits, so a second close can arrive during it.
    if (m_shuttingDown) {
        // A further request while the first one is being carried out.
        event->ignore();
        return;
    }
    if (RealAudio1->playState() != PlayState::Stopped) {
        const QString text = QStringLiteral("You are currently viewing a channel.\n\n"
                                            "Are you sure you want to quit?");
        if (!m_services.messages->askYesNo(this, QStringLiteral("Quit?"), text)) {
            event->ignore();
            return;
        }
        RealAudio1->stop();
    }
    // A download run may be pumping events below us: ask it to stop after its image.
    state.UserCancel = true;
    m_shuttingDown = true;
    shutdown();
    m_shuttingDown = false;
    m_closed = true;
    event->accept();
    // Emitted after the close is accepted; the downloads form and the desktop part close their own
    // windows on it.
    emit unloaded();
}

// The timers stop before the wait for the browsers, so no frame or delayed check starts while
// closing.
void Form1::shutdown() {
    m_closingApp->setText(QStringLiteral("Please Wait Closing..."));
    m_closingApp->showNotice();
    ScreenTimer->stop();
    // The delayed checks must not start their fetches in the middle of closing.
    StartupTimer->stop();
    WaitForBrowsers(true);
    m_scope->closeLargeScope();
    if (isVisible())
        repaint();
    m_closingApp->close();

    const QString channel = m_tv->channelCombo() ? m_tv->channelCombo()->currentText() : QString();
    // "More..." and "Select Channel..." are combo entries, not channels; saving them would bring
    // them back at the next start.
    if (!channel.isEmpty() && channel != QLatin1String("More...") &&
        channel != QLatin1String("Select Channel..."))
        m_settings.set(QStringLiteral("Channel"), channel);
    SaveConfig();
    FoldWindow();
}

void Form1::FoldWindow() {
    // A minimised or maximised window closes without folding.
    if (isMinimized() || isMaximized())
        return;
    state.Folding = true;
    const QRect g = geometry();
    const QRect twips = platform::twips::toTwips(g).toRect();
    // The minimum size is lowered so the steps can shrink the window, and each step stays at least
    // 1 pixel wide and high.
    setMinimumSize(1, 1);
    for (const QRect& r : app::foldSteps(twips)) {
        setGeometry(toPixels(r.x()), toPixels(r.y()), qMax(1, toPixels(r.width())),
                    qMax(1, toPixels(r.height())));
        if (isVisible())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void Form1::StartResize() {
    m_layout->StartResize();
}

void Form1::setWebProgressBarVisible(bool visible) {
    if (QWidget* bar = m_web->progressBar())
        bar->setVisible(visible);
}

QDialog* Form1::customDownloadsForm() const {
    return CustomDownloadsForm;
}

channels::ChannelEditing Form1::channelEditing() {
    return {state, *m_services.messages, [this] { return m_tv->SaveChannels(); },
            [this] { m_solar->LoadCombos(); }};
}

void Form1::showCustomDownloads() {
    // Built once. After it has run, its callback rebuilds the tree and reloads the channels.
    if (!CustomDownloadsForm)
        CustomDownloadsForm = new channels::CustomDownloadsForm(
            *m_channelUpdate, *m_services.messages,
            [this] {
                m_tv->BuildTreeView();
                m_tv->LoadChannels();
            },
            this);
    CustomDownloadsForm->show();
    CustomDownloadsForm->raise();
    CustomDownloadsForm->activateWindow();
}

// The tab switch rule. The waits inside can run a further tab change; the steps after
// them keep to this change's tabs.
void Form1::onTabChanged(int index) {
    // m_currentTab is updated before any wait, so a nested change sees this one as its previous
    // tab.
    const int previous = m_currentTab;
    m_currentTab = index;
    const tabs::TabSwitchPlan plan = tabs::planTabSwitch(previous, index);

    state.LastWindowState = windowStateKind(windowState());
    m_layout->StartResize();
    if (plan.saveAndReloadPrefs) {
        SaveConfig();
        LoadConfig();
    }
    if (plan.waitForBrowsers) {
        WaitForBrowsers(true);
        prepareViews();
    }
    setWebProgressBarVisible(plan.showWebProgressBar);
    m_tv->ScreenSaver(false);

    // The play state is taken before pause or stop, so tvStateOnLeave can compare it with the
    // state after them.
    const PlayState stateBefore = RealAudio1->playState();
    const tabs::PlayerRequest request = tabs::playerRequest(index, state.prefs);
    if (request.pause)
        RealAudio1->pause();
    if (request.stop)
        RealAudio1->stop();
    RealAudio1->setVisible(plan.playerVisible);
    m_solar->stopAnimation();
    if (plan.rememberTvState)
        TvStateOnLeave = tabs::tvStateOnLeave(stateBefore, RealAudio1->playState(), request);

    if (tabs::playOnReturn(index, TvStateOnLeave))
        RealAudio1->play();
    // Decided from the player's state after any play() above.
    switch (tabs::pictureOnReturn(index, RealAudio1->playState(), TvStateOnLeave,
                                  RealAudio1->hasVideo() != 0)) {
    case tabs::ReturnPicture::ShowVideo:
        setWebProgressBarVisible(false);
        if (PictureBox* stars = m_tv->starfieldPicture())
            stars->hide();
        break;
    case tabs::ReturnPicture::StartStarfield:
        setWebProgressBarVisible(false);
        m_tv->ScreenSaver(true);
        break;
    case tabs::ReturnPicture::Unchanged:
        break;
    }

    m_web->firstShow(index);
    if (plan.enteringSolar) {
        setWebProgressBarVisible(false);
        // A non-empty result is an error, shown in an information box.
        const QString error = m_solar->showTab();
        if (!error.isEmpty())
            m_services.messages->tellOk(this, QStringLiteral("Skyvane"),
                                        QStringLiteral("An error has ocured\n") + error,
                                        platform::MessageIcon::Information);
    }
}
