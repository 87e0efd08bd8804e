#pragma once

#include "imaging/cDIBSection.h"

#include <QObject>
#include <QString>

class QComboBox;
class QPushButton;
class QWidget;
class StatusPanels;
struct SharedState;
namespace platform {
class HttpFetcher;
}

namespace solar {

class CollectionDisplay;
class CollectionIndex;
class LinkHarvest;
class MessageService;

// Converts a fetched GIF into the JPEG of the same image (quality 80) and removes the
// GIF, whether or not it could be read. False when no JPEG was written.
bool SaveAsJPG(const QString& GifFN, const QString& JpgFN, cDIBSection& conversionDib);

// The "Download New Images" / "Stop" button `XPButton205` and the download run of the
// selected collection.
class ImageDownloads : public QObject {
    Q_OBJECT
public:
    ImageDownloads(SharedState& state, StatusPanels& status, platform::HttpFetcher& fetcher,
                   LinkHarvest& harvest, CollectionIndex& index, QComboBox* satType,
                   QComboBox* size, QWidget* widgetParent);

    void setDisplay(CollectionDisplay* display) { m_display = display; }
    void setMessages(MessageService* messages) { m_messages = messages; }
    // Transfers allowed to run ahead of the image in hand; 0 starts each transfer only
    // when its turn comes.
    void setLookAhead(int transfers);

    // The button's click: starts a run, or asks the running one to stop.
    void buttonClicked();
    // Fetches every image of the link table whose JPEG is missing, last link first.
    void DownloadImages();

    bool isRunning() const { return m_running; }

    QPushButton* XPButton205;
    QString currentImagePath;
    cDIBSection conversionDib;

private:
    SharedState& m_state;
    StatusPanels& m_status;
    platform::HttpFetcher& m_fetcher;
    LinkHarvest& m_harvest;
    CollectionIndex& m_index;
    QComboBox* m_satType;
    QComboBox* m_size;
    CollectionDisplay* m_display = nullptr;
    MessageService* m_messages = nullptr;
    int m_lookAhead = 8;
    bool m_running = false;
};

} // namespace solar
