/*
 * Builds the TV tab and wires it to the shared state, the catalogue and the preview wall. The tab
 * holds the hidden stream player, the starfield picture with its message label, the sliding
 * channel tree panel, the channel selector, and the play, stop, fullscreen and More buttons. A
 * channel is chosen from the selector or from the tree. PlayVideo looks up its name, points the
 * player at its link and starts it. The player's queued state and buffering events then decide
 * whether the player, the starfield picture or the message label is shown. The tree panel slides
 * out on Sidebar and folds back on MouseTimer ticks. The preview wall may be null, and every use
 * checks it.
 */
#include "channels/TvTab.h"

#include "channels/ChannelCatalogue.h"
#include "channels/ChannelTree.h"
#include "channels/PictureBox.h"
#include "channels/PlaybackStatus.h"
#include "channels/PreviewWall.h"
#include "channels/SidebarRules.h"
#include "channels/Starfield.h"
#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/MessageBoxes.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/StreamPlayer.h"
#include "platform/Twips.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace channels;

namespace {

// Icon file names looked up through appFile. setPlayButtonPicture also compares a name against
// PausePicture to choose its fallback icon.
const QString PlayPicture = QStringLiteral("mm-play small.ico");
const QString PausePicture = QStringLiteral("mm-pause small.ico");
const QString AppTitle = QStringLiteral("Skyvane");
const QString NoChannelMessage = QStringLiteral("Please Select a Channel");

// True for a tree node whose text names a channel group; treeNodeClicked ignores such nodes.
bool isGroupName(const QString& text) {
    for (const ChannelGroup& g : channelGroups()) {
        if (g.name == text)
            return true;
    }
    return false;
}

// Refills a selector's list and puts back the text it showed.
void refillKeepingText(QComboBox* combo, const QStringList& entries) {
    if (!combo)
        return;
    // The text is read before clear(), and signals are blocked so the refill fires no activation.
    // If the text is not in the new list, findText gives -1 and no entry is selected, but an
    // editable selector still shows the old text.
    const QString text = combo->currentText();
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentIndex(combo->findText(text));
    if (combo->isEditable())
        combo->setEditText(text);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& toolTip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(toolTip);
    // An icon-only button has an empty caption, so its tool tip becomes its accessible name.
    b->setAccessibleName(caption.isEmpty() ? toolTip : caption);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

// Holds the tab's collaborators by reference, so each must outlive the tab. It owns only the
// starfield; the widgets are Qt children of the tab, and the wall is not owned.
struct TvTab::Private {
    SharedState& state;
    platform::SettingsStore& settings;
    StatusPanels& status;
    StreamPlayer& player;
    ChannelCatalogue& catalogue;
    platform::MessageBoxes& messages;
    PreviewWall* wall = nullptr;

    QComboBox* ChannelCombo = nullptr;
    // The start-channel selector belongs elsewhere. If it is destroyed, the QPointer becomes null
    // and refillKeepingText skips it.
    QPointer<QComboBox> StartChannelCombo;
    QFrame* XPFrame202 = nullptr;
    ChannelTree* TreeView1 = nullptr;
    PictureBox* Picture3 = nullptr;
    std::unique_ptr<Starfield> starfield;
    QLabel* MessLabel = nullptr;
    QPushButton* XPButton201 = nullptr;  // "Fullscreen"
    QPushButton* XPButton202 = nullptr;  // stop
    QPushButton* XPButton203 = nullptr;  // play / pause
    QPushButton* XPButton2022 = nullptr; // "More"
    QTimer* MouseTimer = nullptr;
    QTimer* hideStarfieldTimer = nullptr;
    PlaybackStatus* status2 = nullptr;
    // True only while a focus-out is being delivered to the selector, so that an activation caused
    // by leaving the field is ignored.
    bool leavingSelector = false;

    Private(SharedState& s, platform::SettingsStore& st, StatusPanels& p, StreamPlayer& pl,
            ChannelCatalogue& c, platform::MessageBoxes& m)
        : state(s), settings(st), status(p), player(pl), catalogue(c), messages(m) {}
};

TvTab::TvTab(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
             StreamPlayer& player, ChannelCatalogue& catalogue, platform::MessageBoxes& messages,
             QWidget* parent)
    : QWidget(parent), d(new Private(state, settings, status, player, catalogue, messages)) {
    setObjectName(QStringLiteral("TvTab"));

    // The player becomes a child of the tab and starts hidden; playStateChanged shows it only in
    // the Playing state.
    player.setParent(this);
    player.hide();

    d->Picture3 = new PictureBox(this);
    d->Picture3->setObjectName(QStringLiteral("Picture3"));
    d->starfield = std::make_unique<Starfield>(state, *d->Picture3);
    d->MessLabel = new QLabel(d->Picture3);
    d->MessLabel->setObjectName(QStringLiteral("MessLabel"));
    d->MessLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    d->MessLabel->setAttribute(Qt::WA_TranslucentBackground);
    QFont messFont(QStringLiteral("Arial"));
    messFont.setPointSize(20);
    d->MessLabel->setFont(messFont);
    d->MessLabel->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
    // Keeps the message label across the full width of the picture, with its top at half the
    // picture's height.
    connect(d->Picture3, &PictureBox::resized, this, [this] {
        d->MessLabel->setGeometry(0, d->Picture3->height() / 2, d->Picture3->width(),
                                  d->MessLabel->sizeHint().height());
    });

    d->XPFrame202 = new QFrame(this);
    d->XPFrame202->setObjectName(QStringLiteral("XPFrame202"));
    d->XPFrame202->setFrameShape(QFrame::StyledPanel);
    d->XPFrame202->setAutoFillBackground(true);
    auto* treeLayout = new QVBoxLayout(d->XPFrame202);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    d->TreeView1 = new ChannelTree(d->XPFrame202);
    treeLayout->addWidget(d->TreeView1);
    // The tree panel starts hidden and stays so until Sidebar shows it.
    d->XPFrame202->hide();
    connect(d->TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { treeNodeClicked(item); });
    d->TreeView1->installEventFilter(this);

    d->MouseTimer = new QTimer(this);
    d->MouseTimer->setObjectName(QStringLiteral("MouseTimer"));
    d->MouseTimer->setInterval(100);
    connect(d->MouseTimer, &QTimer::timeout, this, &TvTab::mouseTimerTick);

    d->ChannelCombo = new QComboBox(this);
    d->ChannelCombo->setObjectName(QStringLiteral("ChannelCombo"));
    d->ChannelCombo->setEditable(true);
    d->ChannelCombo->setInsertPolicy(QComboBox::NoInsert);
    d->ChannelCombo->setMaxVisibleItems(24);
    d->ChannelCombo->setAccessibleName(tr("Channel"));
    // Starts out showing SelectChannelEntry, which channelComboActivated treats as no choice.
    d->ChannelCombo->setEditText(SelectChannelEntry);
    connect(d->ChannelCombo, &QComboBox::activated, this, &TvTab::channelComboActivated);
    // Both the selector and its line edit are filtered, because the focus-out can reach either
    // one.
    d->ChannelCombo->installEventFilter(this);
    d->ChannelCombo->lineEdit()->installEventFilter(this);

    d->status2 = new PlaybackStatus(state, status, player, this);

    d->XPButton202 = makeButton(this, "XPButton202", {}, tr("Stop"));
    d->XPButton202->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    d->XPButton203 = makeButton(this, "XPButton203", {}, tr("Play / Pause"));
    d->XPButton201 = makeButton(this, "XPButton201", tr("Fullscreen"), tr("Play in full screen"));
    d->XPButton2022 = makeButton(this, "XPButton2022", tr("More"), tr("More Information"));
    // More stays disabled until PlayVideo finds a channel that has a description.
    d->XPButton2022->setEnabled(false);
    for (QPushButton* b : {d->XPButton202, d->XPButton203})
        b->setCheckable(true);
    // An exclusive group: checking stop or play/pause unchecks the other, so the pressed button
    // shows the last action.
    auto* toggles = new QButtonGroup(this);
    toggles->setExclusive(true);
    toggles->addButton(d->XPButton202);
    toggles->addButton(d->XPButton203);
    setPlayButtonPicture(PlayPicture);

    connect(d->XPButton203, &QPushButton::clicked, this, &TvTab::playPauseClicked);
    connect(d->XPButton202, &QPushButton::clicked, this, &TvTab::stopClicked);
    connect(d->XPButton201, &QPushButton::clicked, this, [this] { d->player.fullScreen(); });
    connect(d->XPButton2022, &QPushButton::clicked, this, &TvTab::moreClicked);

    // Started when video starts playing, it hides the starfield picture 2 seconds later.
    // playStateChanged stops it on every state change, so a state that leaves Playing within 2
    // seconds keeps the picture up.
    d->hideStarfieldTimer = new QTimer(this);
    d->hideStarfieldTimer->setSingleShot(true);
    d->hideStarfieldTimer->setInterval(2000);
    connect(d->hideStarfieldTimer, &QTimer::timeout, this, [this] { d->Picture3->hide(); });

    // The player's events arrive after the handler that caused them has finished, as
    // events of an embedded player do; a play request reports "contacting" only once
    // the button's own steps are done.
    connect(&player, &StreamPlayer::playStateChanged, this, &TvTab::playStateChanged,
            Qt::QueuedConnection);
    connect(
        &player, &StreamPlayer::bufferingProgress, this,
        [this](int, int percent) { bufferingProgress(percent); }, Qt::QueuedConnection);
    connect(
        &player, &StreamPlayer::errorOccurred, this,
        [this](int, int, int, const QString&, const QString&, const QString& text) {
            playerError(text);
        },
        Qt::QueuedConnection);
    // Any text notification from the player resets the window title to the selector's text and
    // ignores the notification's own text.
    connect(
        &player, &StreamPlayer::textNotification, this,
        [this](const QString&) { DoCaption(d->ChannelCombo->currentText()); },
        Qt::QueuedConnection);

    // Stacking order: the tree panel above the starfield picture, and the picture above the
    // player.
    d->Picture3->raise();
    d->XPFrame202->raise();
    const double tpp = platform::twips::perPixel(this);
    // The starting size in twips is 9788 by 5395 (5755 less 360), which at 15 twips per pixel is
    // about 652 by 360 pixels.
    resize(platform::twips::toPixels(9788, tpp), platform::twips::toPixels(5755 - 360, tpp));
    layoutControls();
}

TvTab::~TvTab() {
    // Children still signal while the widget goes (the selector's field loses focus).
    d->ChannelCombo->removeEventFilter(this);
    d->ChannelCombo->lineEdit()->removeEventFilter(this);
    d->TreeView1->removeEventFilter(this);
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    delete d;
    // d is set to null after the delete, so eventFilter, which checks d, does nothing with events
    // that arrive during the rest of the destruction.
    d = nullptr;
}

bool TvTab::eventFilter(QObject* watched, QEvent* event) {
    if (d && event->type() == QEvent::FocusOut &&
        (watched == d->ChannelCombo || watched == d->ChannelCombo->lineEdit())) {
        // Leaving the field selects an entry of the same text; only a pick counts.
        d->leavingSelector = true;
        // Delivering the event here and returning its result keeps it from reaching the object a
        // second time, and makes the flag cover exactly this one delivery.
        const bool handled = watched->event(event);
        d->leavingSelector = false;
        return handled;
    }
    if (d && watched == d->TreeView1 && event->type() == QEvent::KeyPress) {
        // Enter on a node does what a click does, for those who use the keyboard.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            treeNodeClicked(d->TreeView1->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QComboBox* TvTab::channelCombo() const {
    return d->ChannelCombo;
}
channels::ChannelTree* TvTab::treeView() const {
    return d->TreeView1;
}
QFrame* TvTab::treePanel() const {
    return d->XPFrame202;
}
PictureBox* TvTab::starfieldPicture() const {
    return d->Picture3;
}
channels::Starfield* TvTab::starfield() const {
    return d->starfield.get();
}
QLabel* TvTab::messageLabel() const {
    return d->MessLabel;
}
QSlider* TvTab::volumeSlider() const {
    return d->status2->volumeSlider();
}
channels::PlaybackStatus* TvTab::playbackStatus() const {
    return d->status2;
}

QList<QWidget*> TvTab::placedControls() const {
    QList<QWidget*> controls = {&d->player,     d->Picture3,     d->XPFrame202,  d->TreeView1,
                                d->MessLabel,   d->ChannelCombo, volumeSlider(), d->XPButton202,
                                d->XPButton203, d->XPButton201,  d->XPButton2022};
    // The wall's controls are added only when a wall has been set.
    if (d->wall)
        controls += d->wall->placedControls();
    return controls;
}

void TvTab::setStartChannelCombo(QComboBox* combo) {
    d->StartChannelCombo = combo;
}

void TvTab::setPreviewWall(PreviewWall* wall) {
    d->wall = wall;
}

void TvTab::setSmallScopeWidgets(const QList<QWidget*>& widgets) {
    d->status2->setSmallScope(widgets);
}

QList<QWidget*> TvTab::statusBarWidgets() const {
    return {d->status2->seekBar(), d->status2->graph()};
}

void TvTab::setVolume(int volume) {
    d->status2->setVolume(volume);
}

// ---- catalogue and selectors ----

void TvTab::LoadChannels() {
    d->catalogue.load();
    // The selector gets a short list of 12 names after a load and 10 after a save. BuildTreeView
    // does both in turn, so it ends with 10.
    fillShortList(12);
    refillKeepingText(d->StartChannelCombo, startChannelEntries(d->state));
}

bool TvTab::SaveChannels() {
    // The short list is refilled whether or not the save succeeded.
    const bool saved = d->catalogue.save();
    fillShortList(10);
    return saved;
}

void TvTab::fillShortList(int names) {
    refillKeepingText(d->ChannelCombo, shortListEntries(d->state, names));
}

void TvTab::fillFullList() {
    QComboBox* combo = d->ChannelCombo;
    {
        // The first blocker ends before DoEvents, so events left pending by the refill run with
        // signals on. The second blocker keeps the reset to no entry and SelectChannelEntry from
        // firing.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(fullListEntries(d->state));
    }
    platform::DoEvents();
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(-1);
    combo->setEditText(SelectChannelEntry);
}

// Returns whether the name exists. `found` may be null and is filled only when the name exists.
bool TvTab::FindChannel(const QString& name, ChannelRecord* found) const {
    const auto ref = findChannel(d->state, name);
    if (ref && found)
        *found = channelAt(d->state, *ref);
    return ref.has_value();
}

void TvTab::BuildTreeView() {
    LoadChannels();
    d->TreeView1->fill(d->state);
    SaveChannels();
}

void TvTab::Sidebar(int x) {
    // MouseTimer runs only while the panel is out, checking every 100 ms whether the panel should
    // fold back.
    if (sidebarShows(x)) {
        d->XPFrame202->show();
        d->XPFrame202->raise();
        d->MouseTimer->start();
    } else {
        d->XPFrame202->hide();
        d->MouseTimer->stop();
    }
}

void TvTab::mouseTimerTick() {
    // The window's outer frame and the global cursor are both in screen coordinates, as foldsBack
    // expects.
    if (foldsBack(window()->frameGeometry(), QCursor::pos())) {
        d->XPFrame202->hide();
        d->MouseTimer->stop();
    }
}

void TvTab::treeNodeClicked(QTreeWidgetItem* node) {
    if (!node)
        return;
    const QString text = node->text(0);
    if (isGroupName(text))
        return;
    // A channel node sets the selector text, plays that channel and folds the panel away.
    // PreviewEntry opens the wall with the starfield off, one event pump and no refresh timer, and
    // leaves the panel out.
    d->ChannelCombo->setEditText(text);
    if (text != PreviewEntry) {
        PlayVideo();
        d->XPFrame202->hide();
        d->MouseTimer->stop();
    } else {
        openPreviewWall(false, 1, false);
    }
}

void TvTab::channelComboActivated(int index) {
    if (d->leavingSelector)
        return;
    // The text comes from the chosen index, not from currentText. It is written into the field
    // first, because PlayVideo reads currentText.
    const QString text = d->ChannelCombo->itemText(index);
    d->ChannelCombo->setEditText(text);
    if (text == CustomSeparator)
        return;
    // From the selector the wall opens with the starfield on, one event pump and no refresh timer.
    if (text == PreviewEntry) {
        openPreviewWall(true, 1, false);
        return;
    }
    if (text == SelectChannelEntry || text.isEmpty()) {
        showMessage(NoChannelMessage);
        return;
    }
    PlayVideo();
}

// ---- playback ----

void TvTab::PlayVideo() {
    const QString text = d->ChannelCombo->currentText();
    // MoreEntry swaps the short list for the full list instead of playing anything.
    if (text == MoreEntry) {
        fillFullList();
        return;
    }
    ChannelRecord channel;
    // A name that is not in the catalogue returns here without a message.
    if (!FindChannel(text, &channel))
        return;
    d->player.setSource(channel.Link);
    d->XPButton2022->setEnabled(!channel.Description.isEmpty());
    // Aspect handling is applied after play() starts.
    d->player.play();
    d->player.setMaintainAspect(d->state.prefs.Aspect);
    // The starfield goes off here, but the queued playStateChanged turns it on again for every
    // state and off only for Paused and for Playing with video.
    ScreenSaver(false);
}

void TvTab::DoCaption(const QString& CapTxt) {
    window()->setWindowTitle(CapTxt);
}

void TvTab::ScreenSaver(bool on) {
    d->starfield->ScreenSaver(on);
}

void TvTab::playPauseClicked() {
    const QString text = d->ChannelCombo->currentText();
    if (text.isEmpty()) {
        showMessage(NoChannelMessage);
        return;
    }
    if (text == CustomSeparator)
        return;
    // From the play button, the wall opens with the starfield off, two event pumps on each side of
    // showing the panel, and its refresh timer on.
    if (text == PreviewEntry) {
        openPreviewWall(false, 2, true);
        return;
    }
    const PlayState playState = d->player.playState();
    // Any state other than Stopped or Paused, such as Playing, Contacting or Buffering, pauses.
    // Otherwise the selected channel is started again through PlayVideo.
    if (playState != PlayState::Stopped && playState != PlayState::Paused) {
        d->MessLabel->setText(tr("Paused"));
        d->player.pause();
    } else {
        PlayVideo();
        d->MessLabel->clear();
        ScreenSaver(false);
        d->player.setMaintainAspect(d->state.prefs.Aspect);
    }
}

void TvTab::stopClicked() {
    d->player.stop();
    // The picture is shown at once; the queued Stopped state that follows hides the player.
    d->Picture3->show();
    d->status2->clearSeekBar();
}

void TvTab::moreClicked() {
    ChannelRecord channel;
    if (!FindChannel(d->ChannelCombo->currentText(), &channel)) {
        showMessage(QStringLiteral("No Information Available"));
        return;
    }
    showMessage(channel.Description);
}

void TvTab::playStateChanged(PlayState state) {
    // Every state first cancels a pending hide and turns the starfield on. Paused, and Playing
    // with video, then turn it off again, so it keeps running while stopped, contacting or
    // buffering, and while playing audio only.
    d->hideStarfieldTimer->stop();
    ScreenSaver(true);
    switch (state) {
    case PlayState::Stopped:
        d->player.hide();
        d->Picture3->show();
        d->state.StreamBuffered = false;
        d->status.setPanelText(3, QStringLiteral("Ready"));
        setPlayButtonPicture(PlayPicture);
        d->MessLabel->setText(AppTitle);
        break;
    case PlayState::Contacting:
    case PlayState::Buffering:
        d->player.hide();
        d->status.setPanelText(3, QStringLiteral("Contacting..."));
        setPlayButtonPicture(PausePicture);
        d->state.StreamBuffered = false;
        d->MessLabel->setText(QStringLiteral("Contacting..."));
        d->status2->showSmallScope(true);
        // The seek bar may be null.
        if (auto* seek = d->status2->seekBar())
            seek->hide();
        d->state.ScopeCapture = true;
        break;
    case PlayState::Playing:
        d->player.show();
        setPlayButtonPicture(PausePicture);
        if (d->player.hasVideo()) {
            ScreenSaver(false);
            // The picture gives way once the first frames are up.
            d->hideStarfieldTimer->start();
        }
        break;
    case PlayState::Paused:
        d->player.hide();
        d->status.setPanelText(3, QStringLiteral("Paused"));
        setPlayButtonPicture(PlayPicture);
        ScreenSaver(false);
        d->MessLabel->setText(QStringLiteral("Paused"));
        break;
    }
}

void TvTab::bufferingProgress(int percent) {
    // Reports arrive queued: one that finds the stream stopped, or playing again after a
    // short wait, is out of date and must not cover the picture or the panel.
    const PlayState now = d->player.playState();
    // For example, 40% while Playing is dropped, while 40% while Buffering shows "Buffering 40%"
    // and keeps the picture up. 100% in any state except Stopped marks the stream buffered and
    // hides the picture.
    if (now == PlayState::Stopped)
        return;
    if (percent < 100 && now != PlayState::Contacting && now != PlayState::Buffering)
        return;
    const QString text = QStringLiteral("Buffering %1%").arg(percent);
    d->status.setPanelText(3, text);
    d->MessLabel->setText(text);
    if (percent >= 100) {
        d->state.StreamBuffered = true;
        DoCaption(d->ChannelCombo->currentText());
        d->MessLabel->clear();
        d->Picture3->hide();
    } else {
        d->Picture3->show();
        d->state.StreamBuffered = false;
    }
}

void TvTab::playerError(const QString& text) {
    d->Picture3->show();
    showMessage(text);
}

void TvTab::setPlayButtonPicture(const QString& file) {
    // The style's play or pause icon is used when the file is missing or gives an icon with no
    // sizes. The file name is stored in the "picture" property in either case.
    const QString path = platform::appFile(file);
    QIcon icon;
    if (QFileInfo::exists(path))
        icon = QIcon(path);
    if (icon.isNull() || icon.availableSizes().isEmpty())
        icon = style()->standardIcon(file == PausePicture ? QStyle::SP_MediaPause
                                                          : QStyle::SP_MediaPlay);
    d->XPButton203->setIcon(icon);
    d->XPButton203->setProperty("picture", file);
}

void TvTab::showMessage(const QString& text) {
    d->messages.tellOk(this, AppTitle, text, platform::MessageIcon::Information);
}

// ---- preview wall ----

void TvTab::openPreviewWall(bool starfieldOn, int pumps, bool enableRefreshTimer) {
    // Maximises the window and pumps events `pumps` times before and after showing the panel, so
    // the maximised layout is in place before the panel appears and before its update starts.
    // PreviewShown is set even when there is no wall.
    ScreenSaver(starfieldOn);
    window()->showMaximized();
    for (int i = 0; i < pumps; ++i)
        platform::DoEvents();
    if (d->wall)
        d->wall->ShowPreviewPanel();
    for (int i = 0; i < pumps; ++i)
        platform::DoEvents();
    d->state.PreviewShown = true;
    if (d->wall)
        d->wall->PreviewUpdate();
    if (enableRefreshTimer && d->wall)
        d->wall->EnablePreviewRefreshTimer();
}

// ---- layout

// Where the controls start out. The main window's layout places the player's area, the
// tree panel and the row under them whenever the window or the tab changes.
void TvTab::layoutControls() {
    using platform::twips::toPixels;
    const double tpp = platform::twips::perPixel(this);
    const int left = toPixels(120, tpp);
    const int rowHeight = toPixels(300, tpp);
    const int comboHeight = qMax(rowHeight, d->ChannelCombo->sizeHint().height());
    // The selector row sits 6 pixels above the bottom edge, and the player's area ends 32 twips
    // above that row.
    const int rowTop = qMax(0, height() - comboHeight - 6);
    const int areaWidth = qMax(0, width() - 2 * left);
    const int areaHeight = qMax(0, rowTop - toPixels(32, tpp));

    d->player.setGeometry(left, 0, areaWidth, areaHeight);
    d->Picture3->setGeometry(left, 0, areaWidth, areaHeight);
    d->XPFrame202->setGeometry(0, 0, toPixels(2652, tpp), areaHeight);

    d->ChannelCombo->setGeometry(left, rowTop, toPixels(4572, tpp), comboHeight);
    d->status2->volumeSlider()->setGeometry(toPixels(4800, tpp), rowTop + toPixels(24, tpp),
                                            toPixels(1452, tpp), toPixels(252, tpp));
    // At 15 twips per pixel, left is 8 pixels, each row button is 20 pixels square, and the four
    // buttons start at about 427, 448, 472 and 552 pixels.
    d->XPButton202->setGeometry(toPixels(6400, tpp), rowTop, rowHeight, rowHeight);
    d->XPButton203->setGeometry(toPixels(6720, tpp), rowTop, rowHeight, rowHeight);
    d->XPButton201->setGeometry(toPixels(7080, tpp), rowTop, toPixels(1092, tpp), rowHeight);
    d->XPButton2022->setGeometry(toPixels(8280, tpp), rowTop, toPixels(732, tpp), rowHeight);
}
