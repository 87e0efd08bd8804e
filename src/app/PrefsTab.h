#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct SharedState;
struct Preferences;
namespace platform {
class AutoStart;
class SettingsStore;
} // namespace platform

// Puts the window at the top of the always-on-top order without moving or sizing it.
void MakeTopmost(QWidget* window);

// Tab 8, "Prefs": the preferences frame and the moves between the settings store, the
// run-time flags and the controls. Setting a check box or option button from code runs
// its rule exactly as a click does; setting it to the state it has runs nothing.
class PrefsTab : public QWidget {
    Q_OBJECT
public:
    PrefsTab(SharedState& state, platform::SettingsStore& settings, platform::AutoStart& autoStart,
             QWidget* parent = nullptr);
    ~PrefsTab() override;

    void LoadConfig();
    void SaveConfig();

    QGroupBox* prefsFrame() const { return PrefsFrame; }
    // The tab's controls that the main window's layout places.
    QList<QWidget*> placedControls() const;
    QComboBox* startChannelCombo() const { return StartChannelCombo; }
    // The check box of a "1"/"0" preference.
    QCheckBox* checkBoxFor(bool Preferences::*flag) const;

    // The volume slider's value, read by SaveConfig.
    void setVolumeSource(std::function<int()> source);
    // "Edit Channel List": the channel list dialog, then the tree rebuilt.
    void setEditChannelList(std::function<void()> action);
    // F12 released on "Keep Window On Top": the channel editor.
    void setChannelEditor(std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFrame();
    void connectRules();
    void applySavePathRule();
    void autoStartClicked(bool checked);

    SharedState& m_state;
    platform::SettingsStore& m_settings;
    platform::AutoStart& m_autoStart;
    std::function<int()> m_volumeSource;
    std::function<void()> m_editChannelList;
    std::function<void()> m_channelEditor;

    QGroupBox* PrefsFrame = nullptr;
    QCheckBox* AutoTVCheck = nullptr;
    QComboBox* StartChannelCombo = nullptr;
    QCheckBox* AutoDownloadChannelsCheck = nullptr;
    QCheckBox* ConvertToJPGCheck = nullptr;
    QCheckBox* AutoUpdateCheck = nullptr;
    QCheckBox* ShowToolTipsCheck = nullptr;
    QCheckBox* AspectCheck = nullptr;
    QPushButton* XPButton2017 = nullptr;
    QRadioButton* PauseTVOpt = nullptr;
    QRadioButton* StopTVOpt = nullptr;
    QRadioButton* ContTVOpt = nullptr;
    QCheckBox* MinToTrayCheck = nullptr;
    QCheckBox* ShowStarfieldCheck = nullptr;
    QCheckBox* KeepOnTopCheck = nullptr;
    QCheckBox* AutoStartWithWindowsCheck = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* SohoPathText = nullptr;
};
