#include "solar/SiteList.h"

#include "platform/AppPaths.h"
#include "platform/Paths.h"
#include "platform/SharedState.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace solar {

QList<SiteRecord> parseSiteLines(const QStringList& lines) {
    QList<SiteRecord> records;
    for (qsizetype i = 0; i + 3 < lines.size() && records.size() < kMaxSiteRecords; i += 4)
        records.append({lines.at(i), lines.at(i + 1), lines.at(i + 2), lines.at(i + 3)});
    return records;
}

void storeSites(SharedState& state, const QList<SiteRecord>& records) {
    const int count = int(std::min<qsizetype>(records.size(), SharedState::MaxSites));
    for (int k = 0; k <= SharedState::MaxSites; ++k) {
        const bool used = k >= 1 && k <= count;
        const SiteRecord r = used ? records.at(k - 1) : SiteRecord{};
        state.siteUrls[k] = r.url;
        state.siteSuffixes[k] = r.suffix;
        state.siteNames[k] = r.name;
        state.siteNotes[k] = r.note;
    }
    state.siteCount = count;
}

int findSite(const SharedState& state, const QString& name) {
    int found = 0;
    for (int k = 1; k <= state.siteCount && k <= SharedState::MaxSites; ++k) {
        if (state.siteNames.at(k) == name)
            found = k;
    }
    return found;
}

namespace {

bool hasControlChar(const QString& s) {
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool hasDrivePrefix(const QString& s) {
    return s.size() >= 2 && s.at(1) == u':' && s.at(0).isLetter();
}

bool isUnsafePart(const QString& s) {
    return s.contains(u'/') || s.contains(u'\\') || s.contains(QStringLiteral("..")) ||
           hasControlChar(s) || hasDrivePrefix(s);
}

} // namespace

bool isSafeSiteFileName(const QString& name, const QString& suffix) {
    const QString file = name + suffix;
    if (file.isEmpty() || file == QStringLiteral(".") || file == QStringLiteral(".."))
        return false;
    return !isUnsafePart(name) && !isUnsafePart(suffix) && !hasDrivePrefix(file);
}

bool isFetchableSiteUrl(const QString& url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString siteImagePath(const QString& name, const QString& suffix) {
    return platform::appFile(name + suffix);
}

QString siteListPath() {
    return platform::appFile(QStringLiteral("sites.dat"));
}

QStringList loadSiteList(SharedState& state) {
    const QString path = siteListPath();
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::Append))
            f.close();
    }
    QStringList lines;
    platform::readTextLines(path, lines);
    const QList<SiteRecord> records = parseSiteLines(lines);
    storeSites(state, records);
    QStringList names;
    for (const SiteRecord& r : records)
        names << r.name;
    return names;
}

bool updateSiteList(SharedState& state, const QString& vendorServer,
                    const std::function<bool(const QString&, const QString&)>& downloadFile) {
    state.UpdateFetchOk = false;
    const QString temp = platform::appFile(QStringLiteral("sites.tmp"));
    if (platform::FileExists(temp))
        platform::DeleteFile(temp);
    if (!downloadFile || vendorServer.isEmpty())
        return false;
    if (!downloadFile(vendorServer + QStringLiteral("/download/skyvane/sites.dat"), temp))
        return false;

    bool ok = false;
    const QFileInfo fetched(platform::resolvePath(temp));
    if (fetched.isFile() && fetched.size() <= kMaxSiteListBytes) {
        QStringList lines;
        ok =
            platform::readTextLines(temp, lines) && platform::writeTextLines(siteListPath(), lines);
    }
    platform::DeleteFile(temp);
    state.UpdateFetchOk = ok;
    return ok;
}

} // namespace solar
