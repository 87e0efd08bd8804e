#pragma once

#include "platform/PlayState.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidgetItem;
class PictureBox;
class StatusPanels;
class StreamPlayer;
struct ChannelRecord;
struct SharedState;
namespace platform {
class SettingsStore;
}
namespace channels {
class ChannelTree;
class PlaybackStatus;
} // namespace channels

// Tab 0, "Online TV": channel tree, selectors, the player's area and its controls.
class TvTab : public QWidget {
    Q_OBJECT
public:
    TvTab(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
          StreamPlayer& player, QWidget* parent = nullptr);
    ~TvTab() override;

    QComboBox* channelCombo() const;             // `ChannelCombo`
    void setStartChannelCombo(QComboBox* combo); // the Prefs tab's `StartChannelCombo`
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

    channels::ChannelTree* treeView() const; // `TreeView1`
    QFrame* treePanel() const;               // `XPFrame202`
    PictureBox* starfieldPicture() const;    // `Picture3`
    QLabel* messageLabel() const;            // `MessLabel`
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
    // The preview wall's own steps; the wall is not on this tab yet.
    void ShowPreviewPanel();
    void PreviewUpdate();
    void EnablePreviewRefreshTimer();
    void layoutControls();

    struct Private;
    Private* d;
};
