#pragma once

#include "solar/SiteList.h"
#include "solar/SolarServices.h"
#include "solar/ViewerPicture.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class StatusPanels;
struct SharedState;
namespace platform {
class SettingsStore;
}
namespace solar {
class ViewerFrameCache;
}

// The solar tab's picture side: the picture `Picture2`, the collection viewer (scroll
// bar, five step buttons, animation timer), "More", and the latest-image selector
// `Combo1` with its caption `Label4` and the site list behind it.
//
// Its coordinates are those of the tab page: the owner makes it fill the page, lower()s
// it, and puts its own controls (selectors, collection list, counters) on the page
// above it; the viewer has no background, so those stay visible and clickable.
class SolarViewer : public QWidget {
    Q_OBJECT
public:
    // What the viewer needs of the collection file list (`File1`), which its owner keeps.
    struct Collection {
        std::function<QString()> folder;      // "C:\Soho" (a trailing separator is dropped)
        std::function<QStringList()> entries; // file names, in list order
        // Sets the list's pattern ("LASCO C2 Large*.jpg"); the index is refreshed
        // before it returns (events are pumped meanwhile).
        std::function<void(const QString& pattern)> setPattern;
    };

    SolarViewer(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
                solar::SiteFetch fetch = {}, QWidget* parent = nullptr);
    ~SolarViewer() override;

    // ---- wiring by the owner
    void setFetch(solar::SiteFetch fetch);
    void setChannelReload(std::function<void()> reload); // run at the end of LoadCombos
    // Message boxes go through this service (default: the real boxes).
    void setMessages(solar::MessageService* messages);
    // Without it the folder is SohoSavePath and the collection is empty.
    void setCollection(Collection collection);
    // The collection list `XPLV4`: its selection shows the row's file; right-click (or
    // the Delete key) on a row asks to delete its file.
    void setCollectionList(QTreeWidget* list);
    // `SatTypeCombo` / `SizeCombo`: a choice runs the collection-choice rule.
    void attachSelectors(QComboBox* satType, QComboBox* size);
    // "More" runs this; by default it shows the empty `DownloadsForm` dialog.
    void setMoreAction(std::function<void()> action);

    // ---- site list and latest image
    void LoadCombos();
    bool UpdateSites(); // also sets state.UpdateFetchOk
    void LoadLatestImage();

    // ---- collection viewer
    // The collection-choice rule; without the fallback (list scrolled) a collection with
    // no local images only clears the picture.
    void chooseCollection(const QString& instrument, const QString& size,
                          bool latestImageFallback = true);
    void showFrame(int n);                     // the show-frame rule
    bool showPictureFile(const QString& path); // shows a picture file; false if it is none
    void clearPicture();
    void firstImage();
    void backImage();
    void playCollection(); // starts or stops the animation, with the button's picture
    void forwardImage();
    void lastImage();
    void animationTick();
    void stopAnimation(); // leaves the button's picture as it is
    bool isPlaying() const;

    int position() const;
    void setPosition(int value); // as a scroll bar move: shows the frame
    int maximum() const;
    void setScrollMaximum(int maximum);

    // Asks to delete the row's file; true when the file was deleted and the row removed.
    bool requestDelete(QTreeWidgetItem* item);

    // "More" and the five step buttons, for disabling while links are fetched.
    QList<QWidget*> collectionButtons() const;

    // First placement of the viewer's controls for the page's current size, by the solar
    // tab's layout rule; afterwards the main window's layout places them.
    void layoutControls();

    // Decoded pictures kept for the animation, in bytes (default 64 MiB).
    void setFrameCacheBudget(qint64 bytes);
    solar::ViewerFrameCache& frameCache() const;

    ViewerPicture* Picture2;
    QScrollBar* ImageHScroll;
    QPushButton* XPButton2011; // "Goto First Image"
    QPushButton* XPButton2012; // "Back 1 Image"
    QPushButton* XPButton2013; // "Play Collection"
    QPushButton* XPButton2014; // "Forward 1 Image"
    QPushButton* XPButton2015; // "Goto Last Image"
    QPushButton* XPButton207;  // "More"
    QTimer* PlaybackTimer;
    QComboBox* Combo1;
    QLabel* Label4;

signals:
    void frameShown(int index, const QString& path);
    void pictureShown(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString collectionFolder() const;
    QStringList collectionEntries() const;
    QString collectionPath(const QString& entry) const;
    void setPositionQuietly(int value);
    void onScrollMoved(int value);
    void onListRow(QTreeWidgetItem* item);
    void prefetchAhead(int n);
    void placeUnderPicture();
    void placeMoreButton();
    void fitWindowToPicture();
    void setPlayPicture(const QString& iconFile);
    void showMore();

    struct Private;
    std::unique_ptr<Private> d;
};
