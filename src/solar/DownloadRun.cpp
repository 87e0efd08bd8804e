#include "solar/DownloadRun.h"

#include "imaging/GifConversion.h"
#include "imaging/cDIBSection.h"
#include "platform/Desktop.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "solar/Catalogue.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

namespace solar {

bool SaveAsJPG(const QString& GifFN, const QString& JpgFN, cDIBSection& conversionDib) {
    const bool written = ConvertGifToJpeg(GifFN, JpgFN, conversionDib, 80);
    // A file that is no picture (an error page, a cut-off GIF) is not kept either.
    if (platform::FileExists(GifFN))
        platform::DeleteFile(GifFN);
    return written;
}

QString ImageNaming::gif(const QString& link) const {
    return gifPath(folder, instrument, size, link);
}

QString ImageNaming::jpg(const QString& link) const {
    return jpgPath(folder, instrument, size, link);
}

DownloadRun::DownloadRun(platform::HttpFetcher& fetcher, cDIBSection& conversionDib)
    : m_fetcher(fetcher), m_dib(conversionDib) {}

void DownloadRun::setLookAhead(int transfers) {
    m_lookAhead = std::max(0, transfers);
}

RunSummary DownloadRun::run(const QVector<QString>& links, int total, const ImageNaming& naming,
                            DownloadProgress& progress) {
    total = std::clamp(total, 0, std::max(0, int(links.size()) - 1));
    RunSummary summary;

    // The missing images in walk order, each file once.
    QVector<int> plan;
    {
        QSet<QString> planned;
        for (int i = total; i >= 1; --i) {
            const QString jpg = naming.jpg(links.at(i));
            if (!isSafeStamp(linkStamp(links.at(i))) || planned.contains(jpg) ||
                platform::FileExists(jpg))
                continue;
            planned.insert(jpg);
            plan.append(i);
        }
    }
    std::map<int, std::unique_ptr<platform::FetchJob>> running;
    qsizetype nextPlanned = 0;
    const auto topUp = [&] {
        while (int(running.size()) < m_lookAhead && nextPlanned < plan.size()) {
            const int p = plan.at(nextPlanned++);
            running[p] =
                m_fetcher.start(links.at(p), naming.gif(links.at(p)), platform::ImageMaxBytes);
        }
    };
    topUp();

    for (int i = total; i >= 1; --i) {
        const QString link = links.at(i);
        const QString gif = naming.gif(link);
        const QString jpg = naming.jpg(link);
        if (!isSafeStamp(linkStamp(link))) {
            // Never written to disk; the link was refused when the page was parsed.
        } else if (platform::FileExists(jpg)) {
            running.erase(i);
            progress.checking(i, total);
            platform::DoEvents();
        } else {
            progress.fetching(i, gif);
            platform::DoEvents();

            topUp();
            std::unique_ptr<platform::FetchJob> job;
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
            topUp();

            image.path = gif.trimmed();
            if (platform::FileExists(image.path)) {
                image.converted = SaveAsJPG(image.path, jpg, m_dib);
                if (image.converted)
                    image.path = jpg;
            }
            image.handled = ++summary.handled;
            progress.fetched(image);
            platform::DoEvents();
        }

        platform::DoEvents();
        if (progress.cancelled()) {
            summary.cancelled = true;
            return summary; // transfers still running are dropped unstored
        }
    }
    return summary;
}

} // namespace solar
