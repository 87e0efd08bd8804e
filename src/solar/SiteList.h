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

// True when the file name ends in .jpg, .jpeg, .gif or .png, in any letter case: the
// only files a latest image is stored as.
bool isPictureFileName(const QString& fileName);

// True for a name (letter case ignored) of a file the program keeps in the application
// folder for itself: its data files and their temporary copies, the files shipped with
// it, the preview pictures, the link pages, the update files.
bool isProgramFileName(const QString& fileName);

// Why a site record's image may not be stored under its name and suffix.
enum class SiteFileRefusal {
    None,
    UnsafeName,  // leaves the folder or hides in the name (see isSafeSiteFileName)
    NotAPicture, // not .jpg, .jpeg, .gif or .png
    ProgramFile  // one of the program's own files
};
SiteFileRefusal siteFileRefusal(const QString& name, const QString& suffix);

// True when the lines make a site list: at least one record, every record four lines,
// each beginning with an http(s) address. Empty lines at the end are not counted.
bool isSiteListText(QStringList lines);

// The local copy of record k's image: application folder + name + suffix.
QString siteImagePath(const QString& name, const QString& suffix);

// "sites.dat" in the application folder, created empty when missing.
QString siteListPath();

// Reads "sites.dat" (creating it empty when missing) into the site tables and returns
// the names in file order.
QStringList loadSiteList(SharedState& state);

// Fetches the server copy of the site list to "sites.tmp" and, only after a complete
// fetch of a text that is a site list (isSiteListText), rewrites "sites.dat" from it in
// one step (CR LF lines). The tables are not reloaded. Sets and returns
// state.UpdateFetchOk.
bool updateSiteList(SharedState& state, const QString& vendorServer,
                    const std::function<bool(const QString&, const QString&)>& downloadFile);

} // namespace solar
