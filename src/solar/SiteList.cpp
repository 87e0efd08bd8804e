/*
 * Reads, checks and stores the latest-image viewer's site list, whose records are four lines each.
 * loadSiteList reads the file, parseSiteLines cuts it into records, and storeSites copies them
 * into SharedState's tables from position 1, where findSite looks them up by name. updateSiteList
 * fetches the server copy to a temporary file and replaces the list only when isSiteListText
 * accepts it. The name checks decide whether a record's image may be written as name + suffix in
 * the application folder.
 */
#include "solar/SiteList.h"

#include "platform/AppPaths.h"
#include "platform/Paths.h"
#include "platform/SharedState.h"
#include "platform/TextFile.h"
#include "solar/Catalogue.h"

#include <QDir>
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
    // Indices run from 0 through MaxSites, so each table must hold MaxSites + 1 entries; slot 0
    // and every slot past count get an empty record, so nothing is left over from an earlier,
    // longer list.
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
    // The loop does not stop at a match, so with names "A", "B", "A" the result is 3.
    for (int k = 1; k <= state.siteCount && k <= SharedState::MaxSites; ++k) {
        if (state.siteNames.at(k) == name)
            found = k;
    }
    return found;
}

namespace {

bool hasControlChar(const QString& s) {
    for (const QChar c : s) {
        // The first two tests cover the ASCII controls; the category test also catches the other
        // Unicode control characters, such as the 0x80–0x9f range.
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
    // These are refused whole because their parts pass one by one, for example name "." with
    // suffix ".".
    if (file.isEmpty() || file == QStringLiteral(".") || file == QStringLiteral(".."))
        return false;
    // The drive test is repeated on the joined name because the parts can pass alone: name "C" and
    // suffix ":x.png" give "C:x.png".
    return !isUnsafePart(name) && !isUnsafePart(suffix) && !hasDrivePrefix(file);
}

bool isFetchableSiteUrl(const QString& url) {
    // StrictMode makes malformed input invalid instead of repaired, and lowering the scheme lets
    // "HTTPS" pass; an address without a host fails.
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isPictureFileName(const QString& fileName) {
    for (const char* ending : {".jpg", ".jpeg", ".gif", ".png"}) {
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isProgramFileName(const QString& fileName) {
    // Rebuilt on each call, so the shipped folder is read as it is now.
    QStringList own{QStringLiteral("Channels.dat"),       QStringLiteral("User Channels.dat"),
                    QStringLiteral("channels.tmp"),       QStringLiteral("sites.dat"),
                    QStringLiteral("sites.tmp"),          QStringLiteral("ntvupdates.dat"),
                    QStringLiteral("ntvupdates.tmp"),     QStringLiteral("Update.exe"),
                    QStringLiteral("Update.exe.minisig"), QStringLiteral("loading.htm"),
                    QStringLiteral("nasapreview.htm")};
    for (int k = 1; k <= 8; ++k)
        own << QStringLiteral("preview%1.jpg").arg(k);
    for (const Instrument& i : instruments()) {
        for (const ImageSize& size : imageSizes())
            own << linkPageFileName(i.displayName, size.word);
    }
    const QString shipped = platform::shippedDataFolder();
    if (!shipped.isEmpty())
        own << QDir(shipped).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : own) {
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

SiteFileRefusal siteFileRefusal(const QString& name, const QString& suffix) {
    // The order decides which reason is given: "sites.dat" is reported as NotAPicture, and only a
    // picture name such as "preview3.jpg" reaches the program-file test.
    if (!isSafeSiteFileName(name, suffix))
        return SiteFileRefusal::UnsafeName;
    if (!isPictureFileName(name + suffix))
        return SiteFileRefusal::NotAPicture;
    if (isProgramFileName(name + suffix))
        return SiteFileRefusal::ProgramFile;
    return SiteFileRefusal::None;
}

bool isSiteListText(QStringList lines) {
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.size() % 4 != 0)
        return false;
    for (qsizetype i = 0; i < lines.size(); i += 4) {
        if (!isFetchableSiteUrl(lines.at(i)))
            return false;
    }
    return true;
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
        // Append mode creates a missing file without truncating one that is already there.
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
    // Cleared first, so every early return leaves it false.
    state.UpdateFetchOk = false;
    const QString temp = platform::appFile(QStringLiteral("sites.tmp"));
    // A temporary file left from an earlier run is removed so it cannot be taken as this fetch's
    // result.
    if (platform::FileExists(temp))
        platform::DeleteFile(temp);
    if (!downloadFile || vendorServer.isEmpty())
        return false;
    if (!downloadFile(vendorServer + QStringLiteral("/download/skyvane/sites.dat"), temp))
        return false;

    bool ok = false;
    const QFileInfo fetched(platform::resolvePath(temp));
    if (fetched.isFile() && fetched.size() <= kMaxSiteListBytes) {
        // An error page or a list cut short must not replace a good one.
        QStringList lines;
        // With && the steps run in order: sites.dat is written only when the read and the check
        // have both succeeded.
        ok = platform::readTextLines(temp, lines) && isSiteListText(lines) &&
             platform::writeTextLines(siteListPath(), lines);
    }
    // Reached on success and on every failure after the download, so the temporary file never
    // stays.
    platform::DeleteFile(temp);
    state.UpdateFetchOk = ok;
    return ok;
}

} // namespace solar
