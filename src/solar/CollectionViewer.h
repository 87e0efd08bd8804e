#pragma once

#include "solar/ViewerFrames.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;
class QScrollBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class ViewerPicture;
struct SharedState;
namespace platform {
class MessageBoxes;
}

namespace solar {

class LatestImageViewer;

// The collection viewer of the Solar tab: the scroll bar `ImageHScroll`, the five step
// buttons, the animation timer `PlaybackTimer` and "More" `XPButton207`, stepping through
// the selected collection's pictures in `Picture2`. A collection without local images
// falls back to the latest image of its instrument.
class CollectionViewer : public QObject {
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

    // The controls are made children of `widgetParent`; the caller places them.
    CollectionViewer(SharedState& state, platform::MessageBoxes& messages, ViewerPicture& picture,
                     LatestImageViewer& latest, QWidget* widgetParent);
    ~CollectionViewer() override;

    // ---- wiring by the owner
    // Without it the folder is SohoSavePath and the collection is empty.
    void setCollection(Collection collection);
    // The collection list `XPLV4`: its selection shows the row's file; right-click (or
    // the Delete key) on a row asks to delete its file.
    void setCollectionList(QTreeWidget* list);
    QTreeWidget* collectionList() const;
    // `SatTypeCombo` / `SizeCombo`: a choice runs the collection-choice rule.
    void attachSelectors(QComboBox* satType, QComboBox* size);
    // "More" runs this; without one it does nothing.
    void setMoreAction(std::function<void()> action);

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

    // Decoded pictures kept for the animation, in bytes (default 64 MiB).
    void setFrameCacheBudget(qint64 bytes);
    ViewerFrameCache& frameCache() { return m_frames; }

    QScrollBar* ImageHScroll;
    QPushButton* XPButton2011; // "Goto First Image"
    QPushButton* XPButton2012; // "Back 1 Image"
    QPushButton* XPButton2013; // "Play Collection"
    QPushButton* XPButton2014; // "Forward 1 Image"
    QPushButton* XPButton2015; // "Goto Last Image"
    QPushButton* XPButton207;  // "More"
    QTimer* PlaybackTimer;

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
    void setPlayPicture(const QString& iconFile);

    SharedState& m_state;
    platform::MessageBoxes& m_messages;
    ViewerPicture& m_picture;
    LatestImageViewer& m_latest;
    Collection m_collection;
    QPointer<QTreeWidget> m_list;
    std::function<void()> m_moreAction;
    ViewerFrameCache m_frames;
    bool m_quietMove = false;
    // The animation's own clock: ticks owed by the timer (lost while the GUI thread was
    // held up) are made up one at a time.
    QElapsedTimer m_pace;
    qint64 m_nextDueMs = 0;
    bool m_catchUpQueued = false;
};

} // namespace solar
