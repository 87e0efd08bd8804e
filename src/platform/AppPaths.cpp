/*
 * Works out where the program keeps its files: a per-user data folder (an environment override,
 * else the XDG data location), a config folder, and the shipped data and site folders, each found
 * by trying several candidates in turn. installShippedData fills a user folder from a shipped one
 * without replacing anything already there. appFile turns a relative name into a path under the
 * data folder through the resolver.
 */
#include "platform/AppPaths.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

QString appFolder() {
    QString folder = qEnvironmentVariable("SKYVANE_HOME");
    if (folder.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + QStringLiteral("/.local/share");
        folder = data + QStringLiteral("/Skyvane");
    }
    // Trailing slashes are dropped but a lone "/" is kept, so "/home/u/" becomes "/home/u".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    // Every call creates the folder if it is missing; a failure goes unreported and the path is
    // returned anyway.
    QDir().mkpath(folder);
    return folder;
}

QString appFile(const QString& name) {
    QString n = nativePath(name);
    // Leading slashes are stripped so a name like "/x.dat" is joined under the data folder instead
    // of naming the root.
    while (n.startsWith(u'/'))
        n.remove(0, 1);
    return resolvePath(appFolder() + u'/' + n);
}

// Unlike appFolder, this neither creates the folder nor reads SKYVANE_HOME.
QString configFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Skyvane");
}

QString shippedDataFolder() {
    QStringList candidates;
    candidates << qEnvironmentVariable("SKYVANE_DATA_DIR");
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        candidates << exeDir + QStringLiteral("/../share/skyvane/data")
                   << exeDir + QStringLiteral("/data");
    }
    candidates << QStringLiteral(SKYVANE_SOURCE_DATA_DIR);
    // The first existing directory wins: the environment override, the share folder above the
    // executable, a folder beside it, then the source-tree folder. Empty candidates are skipped.
    for (const QString& c : candidates) {
        if (!c.isEmpty() && QFileInfo(c).isDir())
            return QDir(c).absolutePath();
    }
    return {};
}

QString shippedSiteFolder() {
    // The same search as for the data folder.
    QStringList candidates;
    candidates << qEnvironmentVariable("SKYVANE_SITE_DIR");
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        candidates << exeDir + QStringLiteral("/../share/skyvane/site")
                   << exeDir + QStringLiteral("/site");
    }
    candidates << QStringLiteral(SKYVANE_SOURCE_SITE_DIR);
    for (const QString& c : candidates) {
        if (!c.isEmpty() && QFileInfo(c).isDir())
            return QDir(c).absolutePath();
    }
    return {};
}

QStringList installShippedData(const QString& from, const QString& to) {
    QStringList copied;
    if (from.isEmpty() || to.isEmpty())
        return copied;
    const QDir src(from);
    QDir().mkpath(to);
    const QStringList files = src.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : files) {
        // Names match without regard to case, so "channels.dat" already counts.
        const QString target = resolvePath(to + u'/' + name);
        // A file already present is left as it is.
        if (QFileInfo::exists(target))
            continue;
        if (QFile::copy(src.filePath(name), target)) {
            // A copy keeps the source's permissions, which may be read-only, so owner write is
            // added.
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
            copied << name;
        }
    }
    // Only names that were actually copied are listed; failed copies are skipped without notice.
    return copied;
}

} // namespace platform
