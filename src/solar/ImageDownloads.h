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
class CollectionRuns;
class LinkHarvest;

// The "Download New Images" / "Stop" button `XPButton205` and the download run of the
// selected collection, shown in the collection list, its counters, the status bar and
// the viewer. The run's state is kept in `runs`, whose owner enables the button and the
// selectors by it.
class ImageDownloads : public QObject {
    Q_OBJECT
public:
    ImageDownloads(SharedState& state, StatusPanels& status, platform::HttpFetcher& fetcher,
                   platform::MessageBoxes& messages, LinkHarvest& harvest, CollectionIndex& index,
                   CollectionRuns& runs, QComboBox* satType, QComboBox* size,
                   QWidget* widgetParent);

    void setDisplay(CollectionDisplay* display) { m_display = display; }
    // Transfers allowed to run ahead of the image in hand; 0 starts each transfer only
    // when its turn comes.
    void setLookAhead(int transfers) { m_run.setLookAhead(transfers); }

    // The button's click: starts a run, or asks the running one to stop. A click that
    // reaches it while the button is off (a harvest, the dialog's run, or a run that was
    // asked to stop and has not ended yet) does nothing.
    void buttonClicked();
    // Fetches every image of the link table whose JPEG is missing, last link first.
    void DownloadImages();

    bool isRunning() const;

    QPushButton* XPButton205;
    QString currentImagePath;
    cDIBSection conversionDib;

private:
    class RunView;
    void setCaption(const QString& caption);

    SharedState& m_state;
    StatusPanels& m_status;
    platform::MessageBoxes& m_messages;
    LinkHarvest& m_harvest;
    CollectionIndex& m_index;
    CollectionRuns& m_runs;
    QComboBox* m_satType;
    QComboBox* m_size;
    CollectionDisplay* m_display = nullptr;
    DownloadRun m_run;
};

// The closing message of a run: "8 New images downloaded", with ", 2 failed" when
// images could not be saved.
QString downloadedMessage(int saved, int failed);

} // namespace solar
