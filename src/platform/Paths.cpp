#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString nativePath(const QString& text) {
    if (text.isEmpty())
        return {};
    QString p = text;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()) {
        QString rest = p.mid(2);
        QString home = QDir::homePath();
        if (rest.isEmpty())
            return home;
        if (!rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        return home + rest;
    }
    return p;
}

static QString matchEntry(const QString& dir, const QString& name) {
    const QString candidate = dir.endsWith(QLatin1Char('/')) ? dir + name : dir + u'/' + name;
    if (name == QLatin1String(".") || name == QLatin1String("..") || QFileInfo::exists(candidate))
        return name;
    const QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
    const QStringList entries =
        d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    }
    return {};
}

QString resolvePath(const QString& path) {
    if (path.isEmpty())
        return {};
    if (QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const bool trailing = path.endsWith(QLatin1Char('/')) && path.size() > 1;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool found = true;
    for (int i = 0; i < parts.size(); ++i) {
        QString name = parts.at(i);
        if (found) {
            const QString match =
                matchEntry(current.isEmpty() ? QStringLiteral(".") : current, name);
            if (match.isEmpty())
                found = false;
            else
                name = match;
        }
        if (current.isEmpty() || current.endsWith(QLatin1Char('/')))
            current += name;
        else
            current += u'/' + name;
    }
    if (trailing && !current.endsWith(QLatin1Char('/')))
        current += u'/';
    return current;
}

QString resolveText(const QString& text) {
    return resolvePath(nativePath(text));
}

bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(resolveText(path));
}

bool DeleteFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString resolved = resolveText(path);
    QFileInfo info(resolved);
    if (!info.exists() || info.isDir())
        return false;
    return QFile::remove(resolved);
}

} // namespace platform
