#pragma once

#include "update/Minisign.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
struct SharedState;

namespace platform {
class HttpFetcher;
class MessageBoxes;
class SettingsStore;
} // namespace platform

namespace update {

class UpdateOffer;

// What the hand-off to the installer needs from the rest of the program.
struct HandOff {
    std::function<void()> stopPlayer;      // stop the stream player
    std::function<void()> waitForBrowsers; // wait for the web views, with the notice
    std::function<void()> removeTrayIcon;
    std::function<void()> endProcess; // end at once, without the usual shutdown
    // The text stored under "Last Update"; empty: the date and time in ISO form.
    std::function<QString()> lastUpdateText;
};

// The public key update installers must be signed with: [Update] PublicKey in the
// settings file, else the one built in.
QString builtInPublicKey();
QString configuredPublicKey(const platform::SettingsStore& settings,
                            const QString& fallback = builtInPublicKey());

// Why a downloaded installer was refused, as the user is told.
QString refusalText(SignatureCheck check);

// The software update: fetches the update list from the vendor's server, offers a newer
// version, and hands over to its installer once the installer's signature verifies.
class UpdateCheck {
public:
    UpdateCheck(platform::HttpFetcher& fetcher, platform::SettingsStore& settings,
                platform::MessageBoxes& messages, SharedState& state, HandOff handOff,
                QWidget* parent = nullptr);
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // The check; its outcome is left in UpdateAvailable and UpdateFetchOk. A call while
    // a check runs returns at once.
    void CheckForUpdates();
    // The tray command: the check, then "No Updates available at present" when it found
    // no update.
    void CheckForUpdatesFromTray();

    // Null: the `UpdatesForm` dialog.
    void setOffer(UpdateOffer* offer);
    // The program whose name the installer is given; default: this executable.
    void setProgramFile(const QString& path);
    // The key used when the settings name none; default: the built-in one.
    void setDefaultPublicKey(const QString& key);
    void setParentWidget(QWidget* parent);

private:
    void handOver();
    bool fetchVerifiedInstaller();

    platform::HttpFetcher& m_fetcher;
    platform::SettingsStore& m_settings;
    platform::MessageBoxes& m_messages;
    SharedState& m_state;
    HandOff m_handOff;
    QWidget* m_parent;
    std::unique_ptr<UpdateOffer> m_ownOffer;
    UpdateOffer* m_offer;
    QString m_programFile;
    QString m_defaultKey;
    bool m_running = false;
};

} // namespace update
