/*
 * Drives the Solar tab's image download from the XPButton205 button. A click that the run state
 * lets through either sets UserCancel and moves CollectionRuns to Stopping, or starts a run. A run
 * harvests the link pages, parses and recounts the selected collection, and then DownloadImages
 * hands a copy of the link table to DownloadRun. The nested RunView receives the run's callbacks
 * and shows them in the collection rows, counters, status panel 3 and viewer. When the run
 * returns, the shared state goes back to Idle.
 */
#include "solar/ImageDownloads.h"

#include "platform/Desktop.h"
#include "platform/MessageBoxes.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "solar/Catalogue.h"
#include "solar/CollectionIndex.h"
#include "solar/CollectionRuns.h"
#include "solar/FileList.h"
#include "solar/LinkHarvest.h"
#include "solar/SolarServices.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace solar {

namespace {

const QString kDownloadCaption = QStringLiteral("Download New Images");
const QString kStopCaption = QStringLiteral("Stop");

// The hourglass for the length of a run, restored on every way out.
class WaitCursor {
public:
    WaitCursor() {
        // Only a full QApplication has an override cursor. Without one nothing is set, and m_set
        // keeps the destructor from restoring.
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

// Keeps the text after whichever of the last backslash or slash comes later, cut to 60 characters.
// With neither separator both searches give -1 and the whole path is kept, so "C:\a\b.jpg" gives
// "b.jpg".
QString fileNamePart(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(cut + 1).left(60);
}

} // namespace

ImageDownloads::ImageDownloads(SharedState& state, StatusPanels& status,
                               platform::HttpFetcher& fetcher, platform::MessageBoxes& messages,
                               LinkHarvest& harvest, CollectionIndex& index, CollectionRuns& runs,
                               QComboBox* satType, QComboBox* size, QWidget* widgetParent)
    : QObject(widgetParent), m_state(state), m_status(status), m_messages(messages),
      m_harvest(harvest), m_index(index), m_runs(runs), m_satType(satType), m_size(size),
      m_run(fetcher, conversionDib) {
    // The button is a child of the widget parent, not of this object, so Qt's widget tree owns it.
    XPButton205 = new QPushButton(kDownloadCaption, widgetParent);
    XPButton205->setObjectName(QStringLiteral("XPButton205"));
    XPButton205->setAccessibleName(kDownloadCaption);
    connect(XPButton205, &QPushButton::clicked, this, &ImageDownloads::buttonClicked);
}

bool ImageDownloads::isRunning() const {
    return m_runs.tabRun() != CollectionRuns::TabRun::Idle;
}

void ImageDownloads::setCaption(const QString& caption) {
    XPButton205->setText(caption);
    XPButton205->setAccessibleName(caption);
}

void ImageDownloads::buttonClicked() {
    // Checked before anything else, so a refused click leaves the run state and StatusPanelBusy
    // untouched.
    if (!m_runs.tabButtonEnabled())
        return;
    m_state.StatusPanelBusy = true;
    if (m_runs.tabRun() == CollectionRuns::TabRun::Running) {
        // "Stop": the run ends after its current image; until then nothing starts here.
        m_state.UserCancel = true;
        setCaption(kDownloadCaption);
        // Stopping lasts until DownloadImages returns and sets Idle. Whether a click is let
        // through in between is up to tabButtonEnabled.
        m_runs.setTabRun(CollectionRuns::TabRun::Stopping);
        m_state.StatusPanelBusy = false;
        return;
    }
    m_runs.setTabRun(CollectionRuns::TabRun::Running);
    setCaption(kStopCaption);

    m_harvest.LoadLinkPages();
    m_harvest.GetLinks(m_size->currentText(), m_satType->currentText());
    // The pages may list more (or fewer) images than at the last refresh: count afresh.
    m_index.showCollectionCounts();
    m_index.markNewImages();

    m_status.setPanelText(3, QStringLiteral("Downloading Images..."));
    // Returns only when the run has ended, so panel 3 reads Ready and the busy flag clears after
    // it.
    DownloadImages();
    m_status.setPanelText(3, QStringLiteral("Ready"));
    m_state.StatusPanelBusy = false;
}

// The run as the Solar tab shows it: rows of the collection list, its counters, the
// status bar and the viewer.
class ImageDownloads::RunView : public DownloadProgress {
public:
    RunView(ImageDownloads& owner, int total, int newImages)
        : m(owner), m_total(total), m_newImages(newImages) {}

    // The total shown is the run's clamped link count m_total; the second argument is ignored.
    void checking(int position, int) override {
        m.m_status.setPanelText(3, QStringLiteral("Checking ") + QString::number(position) +
                                       QStringLiteral(" of ") + signedCount(m_total) +
                                       QStringLiteral(" images"));
    }

    void fetching(int, const QString& gifPath) override {
        // Every row dated like the image turns green in both columns and reads Downloading.... A
        // date that no row carries changes nothing.
        for (QTreeWidgetItem* row : m.m_index.rowsWithDate(GetImageDate(gifPath))) {
            for (int c = 0; c < 2; ++c)
                row->setForeground(c, QColor(0, 190, 0));
            row->setText(1, QStringLiteral("Downloading..."));
        }
    }

    void fetched(const ImageResult& image) override {
        m.currentImagePath = image.path;
        // An image that could not be saved is still to be downloaded.
        const QColor colour = image.converted ? QColor(Qt::black) : CollectionIndex::newRowColour();
        for (QTreeWidgetItem* row : m.m_index.rowsWithDate(GetImageDate(image.path))) {
            for (int c = 0; c < 2; ++c) {
                row->setForeground(c, colour);
                row->setBackground(c, QColor(Qt::white));
            }
            // A saved image shows its file name part, while an unsaved one goes back to New
            // Download.
            row->setText(1, image.converted ? fileNamePart(image.path)
                                            : QStringLiteral("New Download"));
        }
        if (m.m_display)
            m.m_display->setFramePosition(image.position);
        // The total adds the images saved so far to collectionFileCount, and the new count drops
        // by the same number, floored at 0. With 20 new images and 3 saved, the label reads 17.
        m.m_index.TotIMLabel->setText(QStringLiteral("Total Images in collection ") +
                                      QString::number(image.saved + m.m_state.collectionFileCount));
        m.m_index.NewImagesLabel->setText(QStringLiteral("New Images Avail For Download ") +
                                          QString::number(std::max(0, m_newImages - image.saved)));
        // The viewer changes picture only for an image fetched in this run and converted; an image
        // already on disk only moves the frame position.
        if (image.fetched && image.converted && m.m_display)
            m.m_display->showPicture(image.path);
        m.m_status.setPanelText(3, QStringLiteral("Downloading ") +
                                       QString::number(image.position) + QStringLiteral(" of ") +
                                       signedCount(m_newImages) + QStringLiteral(" images"));
        m.m_state.imageFilePaths[image.position] = image.path;
    }

    bool cancelled() override { return m.m_state.UserCancel; }

private:
    ImageDownloads& m;
    int m_total;
    int m_newImages;
};

void ImageDownloads::DownloadImages() {
    // Destroyed at every return below, so the hourglass goes away whether the run is cancelled or
    // finishes.
    WaitCursor hourglass;
    // Called on its own (not from the button) the run still keeps the selectors off.
    if (m_runs.tabRun() == CollectionRuns::TabRun::Idle)
        m_runs.setTabRun(CollectionRuns::TabRun::Running);

    // The run walks the table as it stood at its start.
    const int total = std::clamp(m_state.imageLinkCount, 0, SharedState::MaxImageLinks);
    const QVector<QString> links = m_state.imageLinks;
    const ImageNaming naming{folderWithSeparator(m_state.SohoSavePath), m_satType->currentText(),
                             m_size->currentText()};

    if (m_display)
        m_display->setFrameMaximum(total);
    RunView view(*this, total, m_state.newImageCount);
    const RunSummary summary = m_run.run(links, total, naming, view);

    // Cleared first so that the next run does not start out cancelled. The caption returns to
    // Download whatever the outcome.
    m_state.UserCancel = false;
    setCaption(kDownloadCaption);
    // A cancelled run neither refreshes the file list nor shows the closing message, but the state
    // still goes back to Idle.
    if (!summary.cancelled)
        m_index.UpdateFileList();
    m_runs.setTabRun(CollectionRuns::TabRun::Idle);
    if (summary.cancelled)
        return;
    m_messages.tellOk(XPButton205->window(), QStringLiteral("Skyvane"),
                      downloadedMessage(summary.saved, summary.failed));
}

QString downloadedMessage(int saved, int failed) {
    QString text = QString::number(saved) + QStringLiteral(" New images downloaded");
    // A zero or negative failed count adds nothing to the text.
    if (failed > 0)
        text += QStringLiteral(", %1 failed").arg(failed);
    return text;
}

} // namespace solar
