/*
 * Holds the names of the files in one folder that match a pattern. setPath and setPattern store
 * their value and re-read the folder through refresh, and setPattern also emits patternChanged
 * afterwards.
 */
#include "solar/FileList.h"

#include "platform/Paths.h"

#include <QFileInfo>

namespace solar {

FileList::FileList(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("File1"));
}

void FileList::setPath(const QString& folderText) {
    m_path = folderText;
    refresh();
}

void FileList::setPattern(const QString& pattern) {
    m_pattern = pattern;
    refresh();
    emit patternChanged();
}

void FileList::refresh() {
    // The list is emptied first, so an empty path or a folder that does not exist leaves no
    // entries.
    m_entries.clear();
    if (m_path.isEmpty())
        return;
    const QString folder = platform::resolveText(m_path);
    if (!QFileInfo(folder).isDir())
        return;
    // The pattern ignores letter case, as the file list did.
    m_entries = platform::matchingFiles(folder, m_pattern);
}

QString folderWithSeparator(const QString& folderText) {
    if (folderText.isEmpty() || folderText.endsWith(u'\\') || folderText.endsWith(u'/'))
        return folderText;
    return folderText + u'\\';
}

} // namespace solar
