#include "solar/ImageDownloads.h"

#include "imaging/GifConversion.h"
#include "platform/Desktop.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "solar/Catalogue.h"
#include "solar/CollectionIndex.h"
#include "solar/FileList.h"
#include "solar/LinkHarvest.h"
#include "solar/SolarServices.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

namespace solar {

namespace {

const QString kDownloadCaption = QStringLiteral("Download New Images");
const QString kStopCaption = QStringLiteral("Stop");

// A count as the status texts show it: a blank where a plus sign would be.
QString signedCount(int n) {
    return n < 0 ? QString::number(n) : u' ' + QString::number(n);
}

// The hourglass for the length of a run, restored on every way out.
class WaitCursor {
public:
    WaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~WaitCursor() {
        if (m_set)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set = false;
};

// The selectors stay off while a run walks their collection's links.
class SelectorsOff {
public:
    SelectorsOff(QComboBox* a, QComboBox* b) : m_a(a), m_b(b) {
        m_a->setEnabled(false);
        m_b->setEnabled(false);
    }
    ~SelectorsOff() {
        m_a->setEnabled(true);
        m_b->setEnabled(true);
    }
    SelectorsOff(const SelectorsOff&) = delete;
    SelectorsOff& operator=(const SelectorsOff&) = delete;

private:
    QComboBox* m_a;
    QComboBox* m_b;
};

QString fileNamePart(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(cut + 1).left(60);
}

} // namespace

bool SaveAsJPG(const QString& GifFN, const QString& JpgFN, cDIBSection& conversionDib) {
    const bool written = ConvertGifToJpeg(GifFN, JpgFN, conversionDib, 80);
    // A file that is no picture (an error page, a cut-off GIF) is not kept either.
    if (platform::FileExists(GifFN))
        platform::DeleteFile(GifFN);
    return written;
}

ImageDownloads::ImageDownloads(SharedState& state, StatusPanels& status,
                               platform::HttpFetcher& fetcher, LinkHarvest& harvest,
                               CollectionIndex& index, QComboBox* satType, QComboBox* size,
                               QWidget* widgetParent)
    : QObject(widgetParent), m_state(state), m_status(status), m_fetcher(fetcher),
      m_harvest(harvest), m_index(index), m_satType(satType), m_size(size) {
    XPButton205 = new QPushButton(kDownloadCaption, widgetParent);
    XPButton205->setObjectName(QStringLiteral("XPButton205"));
    XPButton205->setAccessibleName(kDownloadCaption);
    connect(XPButton205, &QPushButton::clicked, this, &ImageDownloads::buttonClicked);
}

void ImageDownloads::setLookAhead(int transfers) {
    m_lookAhead = std::max(0, transfers);
}

void ImageDownloads::buttonClicked() {
    m_state.StatusPanelBusy = true;
    if (XPButton205->text() != kDownloadCaption) {
        m_state.UserCancel = true;
        XPButton205->setText(kDownloadCaption);
        XPButton205->setAccessibleName(kDownloadCaption);
        m_state.StatusPanelBusy = false;
        return;
    }
    XPButton205->setText(kStopCaption);
    XPButton205->setAccessibleName(kStopCaption);

    m_harvest.LoadLinkPages();
    m_harvest.GetLinks(m_size->currentText(), m_satType->currentText());
    m_index.showCollectionCounts();

    m_status.setPanelText(3, QStringLiteral("Downloading Images..."));
    DownloadImages();
    m_status.setPanelText(3, QStringLiteral("Ready"));
    m_state.StatusPanelBusy = false;
}

void ImageDownloads::DownloadImages() {
    WaitCursor hourglass;
    SelectorsOff selectors(m_satType, m_size);
    m_running = true;
    struct RunningFlag {
        bool& flag;
        ~RunningFlag() { flag = false; }
    } runningFlag{m_running};

    const auto resetCaption = [this] {
        XPButton205->setText(kDownloadCaption);
        XPButton205->setAccessibleName(kDownloadCaption);
    };

    // The run walks the table as it stood at its start.
    const int total = std::clamp(m_state.imageLinkCount, 0, SharedState::MaxImageLinks);
    const QVector<QString> links = m_state.imageLinks;
    const QString type = m_satType->currentText();
    const QString size = m_size->currentText();
    const QString folder = folderWithSeparator(m_state.SohoSavePath);
    const int newImages = m_state.newImageCount;

    if (m_display)
        m_display->setFrameMaximum(total);
    int downloaded = 0;

    // Transfers run ahead of the image in hand: the missing images in walk order, each
    // file once. A GIF reaches the disk only when its turn comes.
    QVector<int> plan;
    {
        QSet<QString> planned;
        for (int i = total; i >= 1; --i) {
            const QString jpg = jpgPath(folder, type, size, links.at(i));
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
            running[p] = m_fetcher.start(links.at(p), gifPath(folder, type, size, links.at(p)),
                                         platform::ImageMaxBytes);
        }
    };
    topUp();

    for (int i = total; i >= 1; --i) {
        const QString link = links.at(i);
        const QString gif = gifPath(folder, type, size, link);
        const QString jpg = jpgPath(folder, type, size, link);
        if (!isSafeStamp(linkStamp(link))) {
            // Never written to disk; the link was refused when the page was parsed.
        } else if (platform::FileExists(jpg)) {
            running.erase(i);
            m_status.setPanelText(3, QStringLiteral("Checking ") + QString::number(i) +
                                         QStringLiteral(" of ") + signedCount(total) +
                                         QStringLiteral(" images"));
            platform::DoEvents();
        } else {
            for (QTreeWidgetItem* row : m_index.rowsWithDate(GetImageDate(gif))) {
                for (int c = 0; c < 2; ++c)
                    row->setForeground(c, QColor(0, 190, 0));
                row->setText(1, QStringLiteral("Downloading..."));
            }
            platform::DoEvents();

            topUp();
            std::unique_ptr<platform::FetchJob> job;
            if (auto found = running.find(i); found != running.end()) {
                job = std::move(found->second);
                running.erase(found);
            } else {
                job = m_fetcher.start(link, gif, platform::ImageMaxBytes);
            }
            const bool ok = job->wait();
            job.reset();
            topUp();

            currentImagePath = gif.trimmed();
            bool converted = false;
            if (platform::FileExists(currentImagePath)) {
                converted = SaveAsJPG(currentImagePath, jpg, conversionDib);
                if (converted)
                    currentImagePath = jpg;
            }
            for (QTreeWidgetItem* row : m_index.rowsWithDate(GetImageDate(currentImagePath))) {
                for (int c = 0; c < 2; ++c) {
                    row->setForeground(c, QColor(Qt::black));
                    row->setBackground(c, QColor(Qt::white));
                }
                row->setText(1, fileNamePart(currentImagePath));
            }
            if (m_display)
                m_display->setFramePosition(i);
            ++downloaded;
            m_index.TotIMLabel->setText(QStringLiteral("Total Images in collection ") +
                                        QString::number(downloaded + m_state.collectionFileCount));
            m_index.NewImagesLabel->setText(QStringLiteral("New Images Avail For Download ") +
                                            QString::number(newImages - downloaded));
            if (ok && converted && m_display)
                m_display->showPicture(currentImagePath);
            m_status.setPanelText(3, QStringLiteral("Downloading ") + QString::number(i) +
                                         QStringLiteral(" of ") + signedCount(newImages) +
                                         QStringLiteral(" images"));
            platform::DoEvents();
            m_state.imageFilePaths[i] = currentImagePath;
        }

        platform::DoEvents();
        if (m_state.UserCancel) {
            m_state.UserCancel = false;
            resetCaption();
            return; // transfers still running are dropped unstored
        }
    }

    m_state.UserCancel = false;
    resetCaption();
    running.clear();
    m_index.UpdateFileList();
    if (m_messages)
        m_messages->ask(XPButton205->window(), QStringLiteral("Skyvane"),
                        QString::number(downloaded) + QStringLiteral(" New images downloaded"),
                        QMessageBox::Ok);
}

} // namespace solar
