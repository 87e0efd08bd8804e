#pragma once

#include <QString>
#include <QVector>

#include <map>
#include <memory>

class cDIBSection;
namespace platform {
class FetchJob;
class HttpFetcher;
} // namespace platform

namespace solar {

// Converts a fetched GIF into the JPEG of the same image (quality 80) and removes the
// GIF, whether or not it could be read. A picture of another kind served under the GIF's
// name (a JPEG or PNG) is read with the general picture reader instead. False when no
// JPEG was written.
bool SaveAsJPG(const QString& GifFN, const QString& JpgFN, cDIBSection& conversionDib);

// A count as the status texts show it: a blank where a plus sign would be (" 12").
QString signedCount(int n);

// Where a run stores a collection's images: the save folder (ending in a separator) and
// the collection whose naming rule names each link's GIF and JPEG.
struct ImageNaming {
    QString folder;
    QString instrument; // display name, "Soho EIT 171"
    QString size;       // size word, "Medium"

    QString gif(const QString& link) const;
    QString jpg(const QString& link) const;
};

// Links of links[total] down to links[1] whose JPEG is not on disk (a link whose stamp
// cannot name a file is not counted); two links of one stamp count twice.
int countMissing(const QVector<QString>& links, int total, const ImageNaming& naming);

// One image the run fetched.
struct ImageResult {
    int position = 0; // in the link table
    QString path;     // the JPEG when one was written, else the GIF path as fetched
    bool fetched = false;
    bool converted = false; // its JPEG was written: the image is saved
    int handled = 0;        // images fetched so far in this run, this one included
    int saved = 0;          // of those, saved as JPEG
    int failed = 0;         // of those, not saved (no transfer, or no picture)
};

// What a run tells its owner as it goes. Every call comes on the GUI thread; the run lets
// pending events run after each.
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    // The image at this position is already on disk.
    virtual void checking(int position, int total) = 0;
    // The run now waits for this image's transfer.
    virtual void fetching(int position, const QString& gifPath) = 0;
    // The image's transfer ended and its conversion was tried.
    virtual void fetched(const ImageResult& image) = 0;
    // Asked after every link: true ends the run there.
    virtual bool cancelled() = 0;
};

struct RunSummary {
    int handled = 0; // images fetched (whether or not they could be stored)
    int saved = 0;   // stored as JPEG
    int failed = 0;  // handled but not stored
    bool cancelled = false;
};

// The download run, without widgets: every link of a table whose JPEG is missing is
// fetched as GIF, converted and its GIF removed, last link first. Transfers run ahead of
// the image in hand; a GIF reaches the disk only when its turn comes. A link whose time
// stamp could not name a file is passed over.
class DownloadRun {
public:
    DownloadRun(platform::HttpFetcher& fetcher, cDIBSection& conversionDib);
    ~DownloadRun();
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    // Transfers allowed to run ahead of the image in hand; 0 starts each transfer only
    // when its turn comes.
    void setLookAhead(int transfers);
    int lookAhead() const { return m_lookAhead; }

    // Walks links[total] down to links[1] (position 0 is unused). Transfers still running
    // when the run is cancelled are dropped unstored.
    RunSummary run(const QVector<QString>& links, int total, const ImageNaming& naming,
                   DownloadProgress& progress);

    // The collection the next run() will walk: once the coming run has started every
    // transfer of its own, its spare look-ahead starts this one's first transfers. The
    // next run() takes over those of its images; any other run, a cancel or
    // dropCarried() drops them unstored.
    void setNextCollection(const QVector<QString>& links, int total, const ImageNaming& naming);
    void dropCarried();

private:
    struct Planned {
        QString url;
        QString gif;
    };

    platform::HttpFetcher& m_fetcher;
    cDIBSection& m_dib;
    int m_lookAhead = 8;
    QVector<Planned> m_next;
    qsizetype m_nextStarted = 0;
    std::map<QString, std::unique_ptr<platform::FetchJob>> m_carried; // by GIF path
};

} // namespace solar
