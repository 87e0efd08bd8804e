#include "solar/FileList.h"

#include "platform/Paths.h"

#include <QDir>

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
    m_entries.clear();
    if (m_path.isEmpty())
        return;
    const QDir dir(platform::resolveText(m_path));
    if (!dir.exists())
        return;
    // Without QDir::CaseSensitive the pattern ignores letter case, as the file list did.
    m_entries = dir.entryList({m_pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString folderWithSeparator(const QString& folderText) {
    if (folderText.isEmpty() || folderText.endsWith(u'\\') || folderText.endsWith(u'/'))
        return folderText;
    return folderText + u'\\';
}

} // namespace solar
