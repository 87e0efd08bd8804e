#pragma once

#include "imaging/cDIBSection.h"
#include "solar/DownloadRun.h"

#include <QObject>
#include <QString>

class QComboBox;
class QPushButton;
class QWidget;
class StatusPanels;
struct SharedState;
namespace platform {
class HttpFetcher;
class MessageBoxes;
} // namespace platform

namespace solar {

class CollectionDisplay;
class CollectionIndex;
class LinkHarvest;

// The "Download New Images" / "Stop" button `XPButton205` and the download run of the
// selected collection, shown in the collection list, its counters, the status bar and
// the viewer.
class ImageDownloads : public QObject {
    Q_OBJECT
public:
    ImageDownloads(SharedState& state, StatusPanels& status, platform::HttpFetcher& fetcher,
                   platform::MessageBoxes& messages, LinkHarvest& harvest, CollectionIndex& index,
                   QComboBox* satType, QComboBox* size, QWidget* widgetParent);

    void setDisplay(CollectionDisplay* display) { m_display = display; }
    // Transfers allowed to run ahead of the image in hand; 0 starts each transfer only
    // when its turn comes.
    void setLookAhead(int transfers) { m_run.setLookAhead(transfers); }

    // The button's click: starts a run, or asks the running one to stop.
    void buttonClicked();
    // Fetches every image of the link table whose JPEG is missing, last link first.
    void DownloadImages();

    bool isRunning() const { return m_running; }

    QPushButton* XPButton205;
    QString currentImagePath;
    cDIBSection conversionDib;

private:
    class RunView;

    SharedState& m_state;
    StatusPanels& m_status;
    platform::MessageBoxes& m_messages;
    LinkHarvest& m_harvest;
    CollectionIndex& m_index;
    QComboBox* m_satType;
    QComboBox* m_size;
    CollectionDisplay* m_display = nullptr;
    DownloadRun m_run;
    bool m_running = false;
};

} // namespace solar
