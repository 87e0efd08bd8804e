#pragma once

#include "platform/PlayState.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QTreeWidgetItem;
class PictureBox;
class StatusPanels;
class StreamPlayer;
struct ChannelRecord;
struct SharedState;
namespace platform {
class MessageBoxes;
class SettingsStore;
} // namespace platform
namespace channels {
class ChannelCatalogue;
class ChannelTree;
class PlaybackStatus;
class PreviewWall;
class Starfield;
} // namespace channels

// Tab 0, "Online TV": channel tree, selectors, the player's area and its controls. The
// catalogue, the player and the message boxes are the main window's.
class TvTab : public QWidget {
    Q_OBJECT
public:
    TvTab(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
          StreamPlayer& player, channels::ChannelCatalogue& catalogue,
          platform::MessageBoxes& messages, QWidget* parent = nullptr);
    ~TvTab() override;

    QComboBox* channelCombo() const;             // `ChannelCombo`
    void setStartChannelCombo(QComboBox* combo); // the Prefs tab's `StartChannelCombo`
    // The preview wall the tab opens; without one, opening it shows nothing (not owned).
    void setPreviewWall(channels::PreviewWall* wall);
    // The small audio scope and its level meter (`ScopeMixedSmall`, `ScopeVU`), which
    // take turns with the seek bar on the status bar.
    void setSmallScopeWidgets(const QList<QWidget*>& widgets);

    void LoadChannels();  // both channel files into the tables, selectors refilled
    bool SaveChannels();  // both tables into their files, short list refilled; false
                          // when a file could not be written
    void BuildTreeView(); // the channel tree
    bool FindChannel(const QString& name, ChannelRecord* found = nullptr) const;
    void PlayVideo();                      // plays the channel named by `ChannelCombo`
    void DoCaption(const QString& CapTxt); // the main window's caption
    void ScreenSaver(bool on);             // starfield in the player's area
    void Sidebar(int x);                   // folds the tree panel out or away
    void setVolume(int volume);            // `VolumeSlider` and the player

    // Small status pictures that sit on the status bar (seek bar, bandwidth graph).
    QList<QWidget*> statusBarWidgets() const;

    // The tab's controls that the main window's layout places.
    QList<QWidget*> placedControls() const;

    channels::ChannelTree* treeView() const; // `TreeView1`
    QFrame* treePanel() const;               // `XPFrame202`
    PictureBox* starfieldPicture() const;    // `Picture3`
    channels::Starfield* starfield() const;  // the animation drawn into `Picture3`
    QLabel* messageLabel() const;            // `MessLabel`
    QSlider* volumeSlider() const;           // `VolumeSlider`
    channels::PlaybackStatus* playbackStatus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void treeNodeClicked(QTreeWidgetItem* node);
    void channelComboActivated(int index);
    void playPauseClicked();
    void stopClicked();
    void moreClicked();
    void playStateChanged(PlayState state);
    void bufferingProgress(int percent);
    void playerError(const QString& text);
    void mouseTimerTick();

    void fillShortList(int names);
    void fillFullList();
    void setPlayButtonPicture(const QString& file);
    void showMessage(const QString& text);
    void openPreviewWall(bool starfieldOn, int pumps, bool enableRefreshTimer);
    void layoutControls();

    struct Private;
    Private* d;
};
