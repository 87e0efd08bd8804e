/*
 * Builds and drives the Solar tab's collection viewer: a horizontal scroll bar whose value is the
 * frame index, five step buttons, a play/pause toggle timer and "More", all made children of the
 * given parent widget. The owner supplies the collection through callbacks (folder, entry names,
 * pattern setter) and may attach the file list and the two selector combos. Each frame is shown by
 * joining the folder with an entry name, decoding it through the frame cache and handing it to the
 * picture. Step buttons and the animation move the scroll bar quietly and then show the frame
 * themselves, so each frame is decoded and signalled once. The animation keeps its own clock and
 * makes up late timer ticks one queued tick at a time.
 */
#include "solar/CollectionViewer.h"

#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "platform/SharedState.h"
#include "platform/Twips.h"
#include "solar/BusyCursor.h"
#include "solar/LatestImageViewer.h"
#include "solar/ViewerPicture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace solar {

namespace {

// Side of each square step button in twips; makeStepButton converts it to pixels for the parent's
// resolution.
constexpr double kStepButtonTwips = 372;

// A name from the file list or a list row: one entry of the folder, nothing more.
bool isPlainEntryName(const QString& name) {
    // Rejects anything but a single folder entry, so "folder\entry" names a file directly in the
    // folder: "..", "a/b.jpg" and "a\b.jpg" all return false, as does a name with a control
    // character.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QPushButton* makeStepButton(QWidget* parent, const QString& name, const QString& tip,
                            const QIcon& icon) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(icon);
    // Tab focus only: a click on a step button leaves keyboard focus where it was, for instance on
    // the list.
    b->setFocusPolicy(Qt::TabFocus);
    const int side = platform::twips::toPixels(kStepButtonTwips, platform::twips::perPixel(parent));
    b->setFixedSize(side, side);
    return b;
}

} // namespace

// The viewer's QObject parent is widgetParent, so it is deleted with the controls' parent.
CollectionViewer::CollectionViewer(SharedState& state, platform::MessageBoxes& messages,
                                   ViewerPicture& picture, LatestImageViewer& latest,
                                   QWidget* widgetParent)
    : QObject(widgetParent), m_state(state), m_messages(messages), m_picture(picture),
      m_latest(latest) {
    setObjectName(QStringLiteral("CollectionViewer"));

    ImageHScroll = new QScrollBar(Qt::Horizontal, widgetParent);
    ImageHScroll->setObjectName(QStringLiteral("ImageHScroll"));
    ImageHScroll->setToolTip(QStringLiteral("Scroll to Animate Collection"));
    ImageHScroll->setAccessibleName(ImageHScroll->toolTip());
    // One step per page click; the range stays 0..1 until setScrollMaximum sets the real last
    // frame index.
    ImageHScroll->setRange(0, 1);
    ImageHScroll->setPageStep(1);

    QStyle* st = widgetParent->style();
    XPButton2011 = makeStepButton(widgetParent, QStringLiteral("XPButton2011"),
                                  QStringLiteral("Goto First Image"),
                                  st->standardIcon(QStyle::SP_MediaSkipBackward));
    XPButton2012 =
        makeStepButton(widgetParent, QStringLiteral("XPButton2012"), QStringLiteral("Back 1 Image"),
                       st->standardIcon(QStyle::SP_MediaSeekBackward));
    XPButton2013 = makeStepButton(widgetParent, QStringLiteral("XPButton2013"),
                                  QStringLiteral("Play Collection"), QIcon());
    XPButton2014 = makeStepButton(widgetParent, QStringLiteral("XPButton2014"),
                                  QStringLiteral("Forward 1 Image"),
                                  st->standardIcon(QStyle::SP_MediaSeekForward));
    XPButton2015 = makeStepButton(widgetParent, QStringLiteral("XPButton2015"),
                                  QStringLiteral("Goto Last Image"),
                                  st->standardIcon(QStyle::SP_MediaSkipForward));
    // Needs XPButton2013 to exist, since setPlayPicture sets that button's icon.
    setPlayPicture(QStringLiteral("mm-play.ico"));

    XPButton207 = new QPushButton(QStringLiteral("More"), widgetParent);
    XPButton207->setObjectName(QStringLiteral("XPButton207"));
    XPButton207->setToolTip(QStringLiteral("More Options to Download Multiple Collections"));
    XPButton207->setAccessibleName(XPButton207->text());
    const double tpp = platform::twips::perPixel(widgetParent);
    // The button's size is given in twips (732 by 300) and converted with the parent's
    // twips-per-pixel.
    XPButton207->resize(platform::twips::toPixels(732, tpp), platform::twips::toPixels(300, tpp));

    PlaybackTimer = new QTimer(this);
    PlaybackTimer->setObjectName(QStringLiteral("PlaybackTimer"));
    // The interval is also the animation's period: animationTick reads it to schedule due times.
    PlaybackTimer->setInterval(20);
    // Coarse timers may stretch 20 ms by 5%: that alone would cost frames.
    PlaybackTimer->setTimerType(Qt::PreciseTimer);

    connect(XPButton2011, &QPushButton::clicked, this, &CollectionViewer::firstImage);
    connect(XPButton2012, &QPushButton::clicked, this, &CollectionViewer::backImage);
    connect(XPButton2013, &QPushButton::clicked, this, &CollectionViewer::playCollection);
    connect(XPButton2014, &QPushButton::clicked, this, &CollectionViewer::forwardImage);
    connect(XPButton2015, &QPushButton::clicked, this, &CollectionViewer::lastImage);
    // The action is read at click time, so setMoreAction may be called after construction; with
    // none set the click does nothing.
    connect(XPButton207, &QPushButton::clicked, this, [this] {
        if (m_moreAction)
            m_moreAction();
    });
    connect(PlaybackTimer, &QTimer::timeout, this, &CollectionViewer::animationTick);
    // Every value change reaches onScrollMoved, which ignores the quiet moves made by
    // setPositionQuietly.
    connect(ImageHScroll, &QScrollBar::valueChanged, this, &CollectionViewer::onScrollMoved);
    // "More" rides on the step buttons' row, wherever the main window's layout puts it.
    XPButton2015->installEventFilter(this);
}

CollectionViewer::~CollectionViewer() {
    // Removes the Move filter that the constructor installed on the last-image button.
    XPButton2015->removeEventFilter(this);
}

// ---- wiring

void CollectionViewer::setCollection(Collection collection) {
    m_collection = std::move(collection);
    // Frames decoded for the previous collection are dropped with it.
    m_frames.clear();
}

void CollectionViewer::setCollectionList(QTreeWidget* list) {
    // Cuts every connection from the previous list to this viewer; its event filter may stay
    // installed, but eventFilter only acts on the current m_list.
    if (m_list)
        m_list->disconnect(this);
    m_list = list;
    if (!list)
        return;
    // An existing tooltip is kept.
    if (list->toolTip().isEmpty())
        list->setToolTip(QStringLiteral("Right Click to delete file from system"));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(this);
    // Both signals lead to onListRow: itemClicked also fires when the clicked row is already
    // current, so clicking it again re-shows its file.
    connect(list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onListRow(current); });
    connect(list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { onListRow(item); });
    // Only a right-click on a row asks to delete; a click on empty space or after the list is gone
    // (QPointer cleared) does nothing.
    connect(list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!m_list)
            return;
        if (QTreeWidgetItem* item = m_list->itemAt(pos))
            requestDelete(item);
    });
}

QTreeWidget* CollectionViewer::collectionList() const {
    return m_list;
}

void CollectionViewer::attachSelectors(QComboBox* satType, QComboBox* size) {
    // Without both combos nothing is connected.
    if (!satType || !size)
        return;
    // Guarded pointers: if either combo is destroyed later, the handlers do nothing instead of
    // reading it.
    QPointer<QComboBox> sat(satType), sz(size);
    // Either box triggers the rule with both boxes' current text; the flag says whether a
    // collection without images may fall back to the latest image.
    auto choose = [this, sat, sz](bool fallback) {
        if (sat && sz)
            chooseCollection(sat->currentText(), sz->currentText(), fallback);
    };
    for (QComboBox* box : {satType, size}) {
        // A choice made by the user falls back to the latest image.
        connect(box, &QComboBox::activated, this, [choose] { choose(true); });
        // Only the user scrolling the open list, never the list positioning itself.
        if (box->view())
            connect(box->view()->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                    [choose] { choose(false); });
    }
}

void CollectionViewer::setMoreAction(std::function<void()> action) {
    m_moreAction = std::move(action);
}

QList<QWidget*> CollectionViewer::collectionButtons() const {
    // "More" comes first, then the step buttons in their row order.
    return {XPButton207, XPButton2011, XPButton2012, XPButton2013, XPButton2014, XPButton2015};
}

void CollectionViewer::setFrameCacheBudget(qint64 bytes) {
    m_frames.setBudget(bytes);
}

// ---- pictures

QString CollectionViewer::collectionFolder() const {
    // Without a folder callback the shared save path is used; trailing separators are chopped so
    // the join adds exactly one, e.g. "C:\Soho\" becomes "C:\Soho" and an entry gives
    // "C:\Soho\entry".
    QString folder = m_collection.folder ? m_collection.folder() : m_state.SohoSavePath;
    while (folder.endsWith(u'\\') || folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QStringList CollectionViewer::collectionEntries() const {
    // Without an entries callback the collection is empty, so showFrame and prefetchAhead do
    // nothing.
    return m_collection.entries ? m_collection.entries() : QStringList();
}

QString CollectionViewer::collectionPath(const QString& entry) const {
    const QString folder = collectionFolder();
    // An empty folder or a name that is not a plain entry gives an empty path, which every caller
    // treats as nothing to show, prefetch or delete.
    if (folder.isEmpty() || !isPlainEntryName(entry))
        return {};
    // The joined text goes through platform::resolveText before use, as showPictureFile does with
    // its path.
    return platform::resolveText(folder + u'\\' + entry);
}

bool CollectionViewer::showPictureFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString local = platform::resolveText(path);
    // Decoded through the frame cache; a null image means no picture, and the picture shown stays
    // unchanged.
    const QImage image = m_frames.frame(local);
    if (image.isNull())
        return false;
    m_picture.setPicture(image);
    // The signal carries the resolved path, not the one passed in.
    emit pictureShown(local);
    return true;
}

// Does nothing for an index outside the entries, a blank entry, an unusable name, a missing file
// or an undecodable file; only a shown picture emits frameShown, then pictureShown.
void CollectionViewer::showFrame(int n) {
    const QStringList entries = collectionEntries();
    // An index past the list, e.g. a scroll maximum larger than the entry count allows, is
    // ignored.
    if (n < 0 || n >= entries.size() || entries.at(n).trimmed().isEmpty())
        return;
    const QString path = collectionPath(entries.at(n));
    if (path.isEmpty() || !platform::FileExists(path))
        return;
    // A file that is not a picture is passed over: the picture stays as it was.
    const QImage image = m_frames.frame(path);
    if (image.isNull())
        return;
    m_picture.setPicture(image);
    emit frameShown(n, path);
    emit pictureShown(path);
}

void CollectionViewer::clearPicture() {
    m_picture.clear();
}

// ---- position and stepping

int CollectionViewer::position() const {
    return ImageHScroll->value();
}
int CollectionViewer::maximum() const {
    return ImageHScroll->maximum();
}

void CollectionViewer::setPosition(int value) {
    ImageHScroll->setValue(value);
}

void CollectionViewer::setScrollMaximum(int maximum) {
    // A negative maximum is clamped, e.g. -1 for an empty collection gives a range of 0..0.
    ImageHScroll->setMaximum(std::max(maximum, 0));
}

// valueChanged reaches onScrollMoved during setValue, so the flag stays set across the call;
// callers then call showFrame themselves, which also shows the frame when the value did not change
// and no signal came.
void CollectionViewer::setPositionQuietly(int value) {
    m_quietMove = true;
    ImageHScroll->setValue(value);
    m_quietMove = false;
}

void CollectionViewer::onScrollMoved(int value) {
    if (!m_quietMove)
        showFrame(value);
}

// Frame 0 is shown even if the bar already stood at 0.
void CollectionViewer::firstImage() {
    setPositionQuietly(0);
    showFrame(0);
}

void CollectionViewer::backImage() {
    // At the first frame the position stays and that frame is shown again.
    if (position() > 0)
        setPositionQuietly(position() - 1);
    showFrame(position());
}

void CollectionViewer::forwardImage() {
    // At the last frame the position stays and that frame is shown again; stepping does not wrap,
    // unlike the animation.
    if (position() < maximum())
        setPositionQuietly(position() + 1);
    showFrame(position());
}

void CollectionViewer::lastImage() {
    setPositionQuietly(maximum());
    showFrame(position());
}

// ---- animation

void CollectionViewer::playCollection() {
    // Toggles: stop shows the play icon; start shows pause, restarts the pacing clock and sets the
    // first tick due one interval in.
    if (PlaybackTimer->isActive()) {
        PlaybackTimer->stop();
        setPlayPicture(QStringLiteral("mm-play.ico"));
    } else {
        setPlayPicture(QStringLiteral("mm-pause.ico"));
        PlaybackTimer->start();
        m_pace.start();
        m_nextDueMs = PlaybackTimer->interval();
    }
}

void CollectionViewer::stopAnimation() {
    // Stops the timer only; the button keeps the pause icon until playCollection or the owner
    // changes it.
    PlaybackTimer->stop();
}

bool CollectionViewer::isPlaying() const {
    return PlaybackTimer->isActive();
}

void CollectionViewer::setPlayPicture(const QString& iconFile) {
    // When the icon file gives no sizes, a standard play or pause icon is used, chosen by whether
    // the file name contains "pause".
    QIcon icon(platform::appFile(iconFile));
    if (icon.availableSizes().isEmpty())
        icon = XPButton2013->style()->standardIcon(iconFile.contains(QStringLiteral("pause"))
                                                       ? QStyle::SP_MediaPause
                                                       : QStyle::SP_MediaPlay);
    XPButton2013->setIcon(icon);
}

void CollectionViewer::animationTick() {
    // Wraps: after the last frame the animation returns to 0.
    const int next = position() < maximum() ? position() + 1 : 0;
    setPositionQuietly(next);
    showFrame(next);
    // A slot reached through showFrame's signals may have stopped playback; a stopped animation
    // neither prefetches nor schedules catch-up ticks.
    if (!PlaybackTimer->isActive())
        return;
    prefetchAhead(next);

    // A timer tick that comes more than a period late is dropped, not delivered late;
    // owe it instead, up to a fifth of a second (after a longer stall start afresh).
    const qint64 now = m_pace.elapsed();
    const qint64 period = PlaybackTimer->interval();
    // Example with a 20 ms period: a tick at 65 ms with 40 due gives behind 25 and due 60; 65 >=
    // 60 queues one catch-up tick, which at about 65 ms gives due 80 and queues no more. Behind
    // more than 200 ms resets the due time to now plus one period instead.
    const qint64 behind = now - m_nextDueMs;
    m_nextDueMs += period;
    if (behind > 10 * period) {
        m_nextDueMs = now + period;
    } else if (now >= m_nextDueMs && !m_catchUpQueued) {
        // This frame is painted now, before the owed tick replaces it.
        m_picture.repaint();
        // At most one catch-up tick is queued at a time; singleShot(0) runs it after the events
        // already waiting.
        m_catchUpQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_catchUpQueued = false;
            // Skipped if playback stopped before the queued tick ran.
            if (PlaybackTimer->isActive())
                animationTick();
        });
    }
}

// Gathers up to the cache's prefetch depth of distinct paths for the positions after n, in
// animation order, e.g. maximum 4, n 3, depth 3 gives positions 4, 0, 1.
void CollectionViewer::prefetchAhead(int n) {
    const QStringList entries = collectionEntries();
    const int depth = m_frames.prefetchDepth();
    if (entries.isEmpty() || depth <= 0)
        return;
    QStringList ahead;
    int p = n;
    // Walk the positions the animation will take, wrapping as it does.
    for (int steps = 0; steps <= maximum() && ahead.size() < depth; ++steps) {
        p = p < maximum() ? p + 1 : 0;
        if (p == n)
            break;
        // Positions past the entries or with blank names are skipped but still use up a step.
        if (p < entries.size() && !entries.at(p).trimmed().isEmpty()) {
            const QString path = collectionPath(entries.at(p));
            if (!path.isEmpty() && !ahead.contains(path))
                ahead << path;
        }
    }
    m_frames.prefetch(ahead);
}

void CollectionViewer::chooseCollection(const QString& instrument, const QString& size,
                                        bool latestImageFallback) {
    // The busy cursor lasts until the function returns.
    BusyCursor busy;
    platform::DoEvents();
    if (m_collection.setPattern)
        m_collection.setPattern(instrument + u' ' + size + QStringLiteral("*.jpg"));
    const QStringList entries = collectionEntries();
    // No local images: the picture is cleared, and only a user choice (fallback true) shows the
    // instrument's latest image; a scrolled list leaves the picture empty.
    if (entries.isEmpty()) {
        clearPicture();
        if (latestImageFallback)
            m_latest.showLatestOf(instrument);
        return;
    }
    // Frame 0 is shown directly and the bar is moved quietly, so it is not decoded a second time
    // through onScrollMoved.
    showFrame(0);
    setPositionQuietly(0);
}

// ---- collection list

void CollectionViewer::onListRow(QTreeWidgetItem* item) {
    if (!item)
        return;
    // Column 1 holds the file name; a row whose file is not on disk, such as a "New Download" row,
    // clears the picture.
    const QString path = collectionPath(item->text(1));
    if (!path.isEmpty() && platform::FileExists(path))
        showPictureFile(path);
    else
        clearPicture();
}

bool CollectionViewer::requestDelete(QTreeWidgetItem* item) {
    if (!item)
        return false;
    const QString name = item->text(1);
    const QString path = collectionPath(name);
    // "New Download" rows and files already gone have nothing to delete.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // The question is parented to the viewer's parent widget; answering No leaves file and row.
    if (!m_messages.askYesNo(qobject_cast<QWidget*>(parent()), QStringLiteral("Delete File"),
                             QStringLiteral("Are you sure you want to delete ") + name))
        return false;
    // A file that could not be deleted keeps its row.
    if (!platform::DeleteFile(path))
        return false;
    // Deleting the item removes its row from the tree.
    delete item;
    return true;
}

bool CollectionViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == XPButton2015 && event->type() == QEvent::Move)
        XPButton207->move(XPButton207->x(), XPButton2015->y());
    if (m_list && watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (QTreeWidgetItem* item = m_list->currentItem())
            requestDelete(item);
        // The Delete key is consumed even with no current row, so the list never handles it
        // itself.
        return true;
    }
    // All other events pass on unchanged.
    return QObject::eventFilter(watched, event);
}

} // namespace solar
