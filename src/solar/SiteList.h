#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct SharedState;

// The site list of the latest-image viewer: "sites.dat" in the application folder,
// records of four lines (image URL, file suffix, name, note), one after another.
namespace solar {

struct SiteRecord {
    QString url;
    QString suffix;
    QString name;
    QString note;

    bool operator==(const SiteRecord&) const = default;
};

// How the site list reaches the network. The owner wires these to the program's fetch
// helpers: downloadFile answers true only for a complete transfer and leaves the target
// as it was otherwise; downloadImage reports its own failures.
struct SiteFetch {
    std::function<bool(const QString& url, const QString& localFile)> downloadFile;
    std::function<void(const QString& url, const QString& saveFile)> downloadImage;
};

inline constexpr int kMaxSiteRecords = 100;
// A fetched site list larger than this is not taken.
inline constexpr qint64 kMaxSiteListBytes = qint64(1) << 20;

// Records from the lines of the file, in file order. A last record with fewer than four
// lines is dropped; records past the 100th are ignored.
QList<SiteRecord> parseSiteLines(const QStringList& lines);

// Replaces the site tables: records at positions 1..siteCount, the rest emptied.
void storeSites(SharedState& state, const QList<SiteRecord>& records);

// Position of the last record whose name equals `name` exactly (case counts); 0 for none.
int findSite(const SharedState& state, const QString& name);

// True when name + suffix is a plain file name that stays in the application folder:
// not empty, no path separator, no "..", no drive prefix, no control character.
bool isSafeSiteFileName(const QString& name, const QString& suffix);

// True for an http or https address; other schemes (file:, data:...) are not fetched.
bool isFetchableSiteUrl(const QString& url);

// The local copy of record k's image: application folder + name + suffix.
QString siteImagePath(const QString& name, const QString& suffix);

// "sites.dat" in the application folder, created empty when missing.
QString siteListPath();

// Reads "sites.dat" (creating it empty when missing) into the site tables and returns
// the names in file order.
QStringList loadSiteList(SharedState& state);

// Fetches the server copy of the site list to "sites.tmp" and, only after a complete
// fetch, rewrites "sites.dat" from it in one step (CR LF lines). The tables are not
// reloaded. Sets and returns state.UpdateFetchOk.
bool updateSiteList(SharedState& state, const QString& vendorServer,
                    const std::function<bool(const QString&, const QString&)>& downloadFile);

} // namespace solar
