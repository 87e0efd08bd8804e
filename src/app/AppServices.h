#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// A question with Yes and No buttons; true for Yes.
class AskYesNo {
public:
    virtual ~AskYesNo() = default;
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The modal message box.
class MessageBoxAsk : public AskYesNo {
public:
    bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
};

// A message with only an OK button.
class TellOk {
public:
    virtual ~TellOk() = default;
    virtual void tellOk(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The modal message box.
class MessageBoxTell : public TellOk {
public:
    void tellOk(QWidget* parent, const QString& title, const QString& text) override;
};

// The program's entry in the desktop's auto-start list.
class AutoStart {
public:
    virtual ~AutoStart() = default;
    virtual void EnableAutoStart() = 0;
    virtual void DisableAutoStart() = 0;
};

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
    QString settingsFile;  // empty: the user's settings file
    QStringList arguments; // the command line without the program's name
    AskYesNo* ask = nullptr;
    TellOk* tell = nullptr;
    AutoStart* autoStart = nullptr;
    DelayedChecks* checks = nullptr;
    std::function<QDateTime()> now; // the clock of the delayed checks
    int browserWaitLimitMs = 20000; // a web view busy longer than this is stopped
};
