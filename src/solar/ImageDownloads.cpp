#include "solar/ImageDownloads.h"

#include "platform/Desktop.h"
#include "platform/MessageBoxes.h"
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

#include <algorithm>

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

ImageDownloads::ImageDownloads(SharedState& state, StatusPanels& status,
                               platform::HttpFetcher& fetcher, platform::MessageBoxes& messages,
                               LinkHarvest& harvest, CollectionIndex& index, QComboBox* satType,
                               QComboBox* size, QWidget* widgetParent)
    : QObject(widgetParent), m_state(state), m_status(status), m_messages(messages),
      m_harvest(harvest), m_index(index), m_satType(satType), m_size(size),
      m_run(fetcher, conversionDib) {
    XPButton205 = new QPushButton(kDownloadCaption, widgetParent);
    XPButton205->setObjectName(QStringLiteral("XPButton205"));
    XPButton205->setAccessibleName(kDownloadCaption);
    connect(XPButton205, &QPushButton::clicked, this, &ImageDownloads::buttonClicked);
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

// The run as the Solar tab shows it: rows of the collection list, its counters, the
// status bar and the viewer.
class ImageDownloads::RunView : public DownloadProgress {
public:
    RunView(ImageDownloads& owner, int total, int newImages)
        : m(owner), m_total(total), m_newImages(newImages) {}

    void checking(int position, int) override {
        m.m_status.setPanelText(3, QStringLiteral("Checking ") + QString::number(position) +
                                       QStringLiteral(" of ") + signedCount(m_total) +
                                       QStringLiteral(" images"));
    }

    void fetching(int, const QString& gifPath) override {
        for (QTreeWidgetItem* row : m.m_index.rowsWithDate(GetImageDate(gifPath))) {
            for (int c = 0; c < 2; ++c)
                row->setForeground(c, QColor(0, 190, 0));
            row->setText(1, QStringLiteral("Downloading..."));
        }
    }

    void fetched(const ImageResult& image) override {
        m.currentImagePath = image.path;
        for (QTreeWidgetItem* row : m.m_index.rowsWithDate(GetImageDate(image.path))) {
            for (int c = 0; c < 2; ++c) {
                row->setForeground(c, QColor(Qt::black));
                row->setBackground(c, QColor(Qt::white));
            }
            row->setText(1, fileNamePart(image.path));
        }
        if (m.m_display)
            m.m_display->setFramePosition(image.position);
        m.m_index.TotIMLabel->setText(
            QStringLiteral("Total Images in collection ") +
            QString::number(image.handled + m.m_state.collectionFileCount));
        m.m_index.NewImagesLabel->setText(QStringLiteral("New Images Avail For Download ") +
                                          QString::number(m_newImages - image.handled));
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
    WaitCursor hourglass;
    SelectorsOff selectors(m_satType, m_size);
    m_running = true;
    struct RunningFlag {
        bool& flag;
        ~RunningFlag() { flag = false; }
    } runningFlag{m_running};

    // The run walks the table as it stood at its start.
    const int total = std::clamp(m_state.imageLinkCount, 0, SharedState::MaxImageLinks);
    const QVector<QString> links = m_state.imageLinks;
    const ImageNaming naming{folderWithSeparator(m_state.SohoSavePath), m_satType->currentText(),
                             m_size->currentText()};

    if (m_display)
        m_display->setFrameMaximum(total);
    RunView view(*this, total, m_state.newImageCount);
    const RunSummary summary = m_run.run(links, total, naming, view);

    m_state.UserCancel = false;
    XPButton205->setText(kDownloadCaption);
    XPButton205->setAccessibleName(kDownloadCaption);
    if (summary.cancelled)
        return;
    m_index.UpdateFileList();
    m_messages.tellOk(XPButton205->window(), QStringLiteral("Skyvane"),
                      QString::number(summary.handled) + QStringLiteral(" New images downloaded"));
}

} // namespace solar
