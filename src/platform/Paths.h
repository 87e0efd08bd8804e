#pragma once

#include <QString>
#include <QStringList>

// Path texts in the Windows style ("C:\Soho\", "\loading.htm") are kept as they are
// wherever they are stored or shown; these functions turn them into native paths.
namespace platform {

// "\" and "/" both separate folders; a leading drive "X:" stands for the user's home
// folder. A native path is returned unchanged apart from separators. A trailing
// separator is kept.
QString nativePath(const QString& text);

// Finds an existing entry whose path matches without regard to letter case, component
// by component. Components that do not exist keep the spelling given, so a new file is
// created as named. Use for every open, exists-test and delete.
QString resolvePath(const QString& path);

// Look-ups of missing names use an index of each folder's names that is kept exact:
// on this machine through change notices from the kernel; where there are none
// (network folders, other systems) only while the folder's time stamp is unchanged and
// old enough to be trusted. Switching the notices off (tests) leaves only the second.
void resolverUsesFolderWatches(bool on);

// The files (not folders, not hidden) of the native `folder` whose names match the
// wildcard `pattern` (*, ?, [...]) without regard to letter case, sorted by name
// without regard to case. Served from the resolver's index, so a big folder is not
// read again for every look.
QStringList matchingFiles(const QString& folder, const QString& pattern);

// nativePath + resolvePath.
QString resolveText(const QString& text);

// True for an existing file or folder; false for an empty text.
bool FileExists(const QString& path);

// Deletes a file found through the resolver; false when there was nothing to delete.
bool DeleteFile(const QString& path);

} // namespace platform
