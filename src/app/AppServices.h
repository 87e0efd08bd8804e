#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class AutoStart;
class MessageBoxes;
} // namespace platform
namespace scope {
class AudioInput;
} // namespace scope

// The fetches of the delayed start-up checks. Each reports its result through the shared
// state (ChannelUpdateOk, UpdateFetchOk).
class DelayedChecks {
public:
    virtual ~DelayedChecks() = default;
    virtual void UpdateChannels() = 0;
    virtual void UpdateSites() = 0;
    virtual void CheckForUpdates() = 0;
};

// What the main window needs from outside; tests replace parts of it. Null members
// take the program's own services.
struct Form1Services {
    QString settingsFile;                       // empty: the user's settings file
    QStringList arguments;                      // the command line without the program's name
    platform::MessageBoxes* messages = nullptr; // every message box of the window and its tabs
    platform::AutoStart* autoStart = nullptr;
    scope::AudioInput* audioInput = nullptr; // the audio scope's sound input
    DelayedChecks* checks = nullptr;
    std::function<QDateTime()> now; // the clock of the delayed checks
    int browserWaitLimitMs = 20000; // a web view busy longer than this is stopped
    // Whether the desktop shows a notification area; null: ask the desktop.
    std::function<bool()> trayAvailable;
};
