#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace solar {

// The hidden file list `File1`: the files of one folder that match a name pattern
// (letter case ignored), sorted by name. Setting the pattern re-reads the folder and
// announces it, also when the pattern is the one it already had.
class FileList : public QObject {
    Q_OBJECT
public:
    explicit FileList(QObject* parent = nullptr);

    // A Windows-style or native folder text; re-reads the folder.
    void setPath(const QString& folderText);
    QString path() const { return m_path; }
    void setPattern(const QString& pattern);
    QString pattern() const { return m_pattern; }

    void refresh();
    int count() const { return int(m_entries.size()); }
    // Plain file name of entry n (0-based); empty outside the list.
    QString entry(int n) const { return m_entries.value(n); }
    QStringList entries() const { return m_entries; }

signals:
    void patternChanged();

private:
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
    QStringList m_entries;
};

// The save folder text with a separator at its end, so that names appended to it stay
// inside the folder.
QString folderWithSeparator(const QString& folderText);

} // namespace solar
