#pragma once

#include "platform/AutoStart.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's entry in the desktop's auto-start list: an XDG autostart file,
// $XDG_CONFIG_HOME/autostart/Skyvane.desktop, that starts the program with "-quiet".
namespace desktop {

// One argument of an Exec= line: in double quotes, with `"`, `` ` ``, `$` and `\`
// escaped, `%` doubled, then escaped once more as a desktop-file string value.
QString execArgument(const QString& argument);

// The whole entry for the program at `programPath` (an absolute path).
QByteArray autostartEntry(const QString& programPath);

class AutoStartEntry : public platform::AutoStart {
public:
    // Empty arguments: this executable, and the user's autostart folder at each call.
    explicit AutoStartEntry(const QString& programPath = {}, const QString& folder = {});

    // Writes the entry (atomically); the same program gives the same bytes each time.
    bool EnableAutoStart() override;
    // Removes the entry; true when none is left.
    bool DisableAutoStart() override;

    QString entryPath() const;
    QString programPath() const;
    // $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
    static QString defaultFolder();

private:
    QString m_program;
    QString m_folder;
};

} // namespace desktop
