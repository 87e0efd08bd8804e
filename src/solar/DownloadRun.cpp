/*
 * Fetches the missing images of one collection from its link table and saves each as a JPEG,
 * walking positions from total down to 1, entry 0 never being fetched. A plan of missing
 * positions, each JPEG once, lets up to the look-ahead count of transfers run ahead of the walk;
 * the walk takes a running transfer when it reaches that image or starts one then. Once the plan
 * is used up, spare look-ahead starts transfers for the collection set by setNextCollection, which
 * the next run adopts when path and link match. Progress is reported per image, events are let run
 * between steps, and cancelling drops all carried work.
 */
#include "solar/DownloadRun.h"

#include "imaging/GifConversion.h"
#include "imaging/JpegBridge.h"
#include "imaging/cDIBSection.h"
#include "platform/Desktop.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "solar/Catalogue.h"
#include "solar/ViewerFrames.h"

#include <QFile>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

namespace solar {

namespace {

bool startsAsGif(const QString& path) {
    QFile file(platform::resolveText(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The first six bytes are compared with the two GIF signatures.
    const QByteArray head = file.read(6);
    return head == "GIF87a" || head == "GIF89a";
}

} // namespace

// Tries the GIF converter at quality 80 first; only a file that exists and lacks a GIF signature
// is offered to the general decoder. The downloaded file is deleted whenever it exists, so the
// result alone says whether the JPEG was written.
bool SaveAsJPG(const QString& GifFN, const QString& JpgFN, cDIBSection& conversionDib) {
    bool written = ConvertGifToJpeg(GifFN, JpgFN, conversionDib, 80);
    if (!written && platform::FileExists(GifFN) && !startsAsGif(GifFN)) {
        // Servers sometimes send a JPEG or PNG under the .gif name. A damaged GIF is not
        // offered to the general reader, which would take half a picture.
        const QImage picture = decodePicture(platform::resolveText(GifFN));
        if (!picture.isNull()) {
            conversionDib.CreateFromPicture(picture);
            // The JPEG is written only when the bitmap took the picture's full size.
            if (conversionDib.Width() == picture.width() &&
                conversionDib.Height() == picture.height())
                written = WriteJpegFile(conversionDib, JpgFN, 80);
        }
    }
    // A file that is no picture (an error page, a cut-off GIF) is not kept either.
    if (platform::FileExists(GifFN))
        platform::DeleteFile(GifFN);
    return written;
}

QString signedCount(int n) {
    // Non-negative counts get a leading space so signs line up: 5 gives " 5", -3 gives "-3".
    return n < 0 ? QString::number(n) : u' ' + QString::number(n);
}

QString ImageNaming::gif(const QString& link) const {
    return gifPath(folder, instrument, size, link);
}

QString ImageNaming::jpg(const QString& link) const {
    return jpgPath(folder, instrument, size, link);
}

int countMissing(const QVector<QString>& links, int total, const ImageNaming& naming) {
    int missing = 0;
    // Counts from total (clamped to the last index) down to 1; unlike the run's plan, two links
    // naming the same JPEG are counted twice.
    for (int i = std::min(total, int(links.size()) - 1); i >= 1; --i) {
        if (isSafeStamp(linkStamp(links.at(i))) && !platform::FileExists(naming.jpg(links.at(i))))
            ++missing;
    }
    return missing;
}

DownloadRun::DownloadRun(platform::HttpFetcher& fetcher, cDIBSection& conversionDib)
    : m_fetcher(fetcher), m_dib(conversionDib) {}

DownloadRun::~DownloadRun() = default;

void DownloadRun::setLookAhead(int transfers) {
    // Negative becomes 0: topUp then starts nothing and each image is fetched only when the walk
    // reaches it.
    m_lookAhead = std::max(0, transfers);
}

namespace {

// The missing images in walk order, each file once.
QVector<int> missingInWalkOrder(const QVector<QString>& links, int total,
                                const ImageNaming& naming) {
    QVector<int> plan;
    QSet<QString> planned;
    // Expects total already clamped to the last index; both callers clamp it first.
    for (int i = total; i >= 1; --i) {
        const QString jpg = naming.jpg(links.at(i));
        if (!isSafeStamp(linkStamp(links.at(i))) || planned.contains(jpg) ||
            platform::FileExists(jpg))
            continue;
        planned.insert(jpg);
        plan.append(i);
    }
    return plan;
}

} // namespace

void DownloadRun::setNextCollection(const QVector<QString>& links, int total,
                                    const ImageNaming& naming) {
    // Clamped to the last index, e.g. 10 links and total 50 give 9; with 0 or 1 links total is 0
    // and nothing is planned.
    total = std::clamp(total, 0, std::max(0, int(links.size()) - 1));
    m_next.clear();
    m_nextStarted = 0;
    for (int p : missingInWalkOrder(links, total, naming))
        m_next.append({links.at(p), naming.gif(links.at(p))});
}

void DownloadRun::dropCarried() {
    // Forgets both the transfers started for the next collection and its plan.
    m_carried.clear();
    m_next.clear();
    m_nextStarted = 0;
}

RunSummary DownloadRun::run(const QVector<QString>& links, int total, const ImageNaming& naming,
                            DownloadProgress& progress) {
    total = std::clamp(total, 0, std::max(0, int(links.size()) - 1));
    RunSummary summary;

    // The positions of this run's missing images, in walk order.
    const QVector<int> plan = missingInWalkOrder(links, total, naming);
    std::map<int, std::unique_ptr<platform::FetchJob>> running;
    QSet<int> started;
    // Transfers the run before this one started for these images; the rest are dropped.
    for (int p : plan) {
        const auto carried = m_carried.find(naming.gif(links.at(p)));
        // A carried transfer is adopted only when its .gif path and link both match, so a
        // different link saving under the same name starts afresh.
        if (carried != m_carried.end() && carried->second->url() == links.at(p)) {
            running[p] = std::move(carried->second);
            started.insert(p);
            m_carried.erase(carried);
        }
    }
    // Carried transfers not matched above are released here.
    m_carried.clear();
    qsizetype nextPlanned = 0;
    const auto topUp = [&] {
        // Keeps up to the look-ahead count of this run's transfers going, skipping positions
        // already started from carried ones.
        while (int(running.size()) < m_lookAhead && nextPlanned < plan.size()) {
            const int p = plan.at(nextPlanned++);
            if (started.contains(p))
                continue;
            started.insert(p);
            running[p] =
                m_fetcher.start(links.at(p), naming.gif(links.at(p)), platform::ImageMaxBytes);
        }
        // With every transfer of its own started, the spare look-ahead goes to the
        // collection that comes next.
        while (nextPlanned >= plan.size() && int(running.size() + m_carried.size()) < m_lookAhead &&
               m_nextStarted < m_next.size()) {
            const Planned& n = m_next.at(m_nextStarted++);
            m_carried[n.gif] = m_fetcher.start(n.url, n.gif, platform::ImageMaxBytes);
        }
    };
    topUp();

    // The same order as the plan, so transfers started ahead are the next ones waited for.
    for (int i = total; i >= 1; --i) {
        const QString link = links.at(i);
        const QString gif = naming.gif(link);
        const QString jpg = naming.jpg(link);
        if (!isSafeStamp(linkStamp(link))) {
            // Never written to disk; the link was refused when the page was parsed.
        } else if (platform::FileExists(jpg)) {
            // The JPEG appeared meanwhile (e.g. an earlier link with the same name); its running
            // transfer for this position is dropped.
            running.erase(i);
            progress.checking(i, total);
            platform::DoEvents();
        } else {
            progress.fetching(i, gif);
            platform::DoEvents();

            // Topped up before waiting so the look-ahead stays full during the wait.
            topUp();
            std::unique_ptr<platform::FetchJob> job;
            // The transfer started ahead is used; without one (look-ahead 0 or not yet reached) it
            // starts now.
            if (auto found = running.find(i); found != running.end()) {
                job = std::move(found->second);
                running.erase(found);
            } else {
                job = m_fetcher.start(link, gif, platform::ImageMaxBytes);
            }
            ImageResult image;
            image.position = i;
            image.fetched = job->wait();
            job.reset();
            // The slot freed by this transfer is refilled at once.
            topUp();

            image.path = gif.trimmed();
            // Conversion is tried only when the download left a file; otherwise the image counts
            // as failed.
            if (platform::FileExists(image.path)) {
                image.converted = SaveAsJPG(image.path, jpg, m_dib);
                if (image.converted)
                    image.path = jpg;
            }
            // Each handled image raises handled and exactly one of saved or failed.
            image.handled = ++summary.handled;
            image.saved = image.converted ? ++summary.saved : summary.saved;
            image.failed = image.converted ? summary.failed : ++summary.failed;
            progress.fetched(image);
            platform::DoEvents();
        }

        platform::DoEvents();
        if (progress.cancelled()) {
            // Cancelling drops the next collection's transfers and plan too, and the running map
            // is released on return.
            summary.cancelled = true;
            dropCarried();
            return summary; // transfers still running are dropped unstored
        }
    }
    // With the plan used up, this may start the next collection's transfers into the carried set
    // for the next run; the next plan is then cleared until setNextCollection is called again.
    topUp();
    m_next.clear();
    m_nextStarted = 0;
    return summary;
}

} // namespace solar
