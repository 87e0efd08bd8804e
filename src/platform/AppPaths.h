#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The application folder: where the data files live and where every file named with
// a leading "\" is found. $SKYVANE_HOME when set, else ~/.local/share/Skyvane.
// Created when missing.
QString appFolder();

// A file in the application folder, from a name such as "\loading.htm" or
// "Channels.dat", found without regard to letter case.
QString appFile(const QString& name);

// Per-user config folder of the program ($XDG_CONFIG_HOME/Skyvane or ~/.config/Skyvane).
QString configFolder();

// Where the files shipped with the program are: $SKYVANE_DATA_DIR, else beside the
// installed program, else the source tree's data/ folder.
QString shippedDataFolder();

// Where the copy of the vendor's web site shipped with the program is (index.html and
// download/skyvane/...): $SKYVANE_SITE_DIR, else beside the installed program, else the
// source tree's site/ folder. Empty when none is found.
QString shippedSiteFolder();

// Copies every shipped file that is missing in the application folder; never
// overwrites. Returns the names copied.
QStringList installShippedData(const QString& from = shippedDataFolder(),
                               const QString& to = appFolder());

} // namespace platform
