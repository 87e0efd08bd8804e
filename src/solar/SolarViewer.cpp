#include "solar/SolarViewer.h"

#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/Twips.h"
#include "solar/SiteList.h"
#include "solar/ViewerFrames.h"
#include "solar/ViewerLayout.h"
#include "solar/ViewerPicture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

namespace {

const QString kMessageTitle = QStringLiteral("Skyvane");
constexpr double kPictureTopTwips = 310;
constexpr double kStepButtonTwips = 372;
constexpr double kDesignListTopTwips = 3000;
constexpr double kDesignListBottomGapTwips = 3800;
constexpr double kDesignListWidthTwips = 3060;
constexpr double kListLeftTwips = 60;

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A name from the file list or a list row: one entry of the folder, nothing more.
bool isPlainEntryName(const QString& name) {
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
    b->setFocusPolicy(Qt::TabFocus);
    const int side = platform::twips::toPixels(kStepButtonTwips, platform::twips::perPixel(parent));
    b->setFixedSize(side, side);
    return b;
}

} // namespace

struct SolarViewer::Private {
    // Spelled out: clang before 16 has no aggregate initialisation from parentheses.
    Private(SharedState& s, platform::SettingsStore& st, StatusPanels& sp, solar::SiteFetch f)
        : state(s), settings(st), status(sp), fetch(std::move(f)) {}

    SharedState& state;
    platform::SettingsStore& settings;
    StatusPanels& status;
    solar::SiteFetch fetch;
    std::function<void()> channelReload;
    solar::MessageBoxService boxes;
    solar::MessageService* messages = &boxes;
    Collection collection;
    QPointer<QTreeWidget> list;
    std::function<void()> moreAction;
    QPointer<QDialog> downloadsForm;
    solar::ViewerFrameCache frames;
    bool quietMove = false;
    // The animation's own clock: ticks owed by the timer (lost while the GUI thread was
    // held up) are made up one at a time.
    QElapsedTimer pace;
    qint64 nextDueMs = 0;
    bool catchUpQueued = false;
};

SolarViewer::SolarViewer(SharedState& state, platform::SettingsStore& settings,
                         StatusPanels& status, solar::SiteFetch fetch, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Private>(state, settings, status, std::move(fetch))) {
    setObjectName(QStringLiteral("SolarViewer"));

    Picture2 = new ViewerPicture(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));

    ImageHScroll = new QScrollBar(Qt::Horizontal, this);
    ImageHScroll->setObjectName(QStringLiteral("ImageHScroll"));
    ImageHScroll->setToolTip(QStringLiteral("Scroll to Animate Collection"));
    ImageHScroll->setAccessibleName(ImageHScroll->toolTip());
    ImageHScroll->setRange(0, 1);
    ImageHScroll->setPageStep(1);

    QStyle* st = style();
    XPButton2011 =
        makeStepButton(this, QStringLiteral("XPButton2011"), QStringLiteral("Goto First Image"),
                       st->standardIcon(QStyle::SP_MediaSkipBackward));
    XPButton2012 =
        makeStepButton(this, QStringLiteral("XPButton2012"), QStringLiteral("Back 1 Image"),
                       st->standardIcon(QStyle::SP_MediaSeekBackward));
    XPButton2013 = makeStepButton(this, QStringLiteral("XPButton2013"),
                                  QStringLiteral("Play Collection"), QIcon());
    XPButton2014 =
        makeStepButton(this, QStringLiteral("XPButton2014"), QStringLiteral("Forward 1 Image"),
                       st->standardIcon(QStyle::SP_MediaSeekForward));
    XPButton2015 =
        makeStepButton(this, QStringLiteral("XPButton2015"), QStringLiteral("Goto Last Image"),
                       st->standardIcon(QStyle::SP_MediaSkipForward));
    setPlayPicture(QStringLiteral("mm-play.ico"));

    XPButton207 = new QPushButton(QStringLiteral("More"), this);
    XPButton207->setObjectName(QStringLiteral("XPButton207"));
    XPButton207->setToolTip(QStringLiteral("More Options to Download Multiple Collections"));
    XPButton207->setAccessibleName(XPButton207->text());
    XPButton207->resize(platform::twips::toPixels(732, platform::twips::perPixel(this)),
                        platform::twips::toPixels(300, platform::twips::perPixel(this)));

    PlaybackTimer = new QTimer(this);
    PlaybackTimer->setObjectName(QStringLiteral("PlaybackTimer"));
    PlaybackTimer->setInterval(20);
    // Coarse timers may stretch 20 ms by 5%: that alone would cost frames.
    PlaybackTimer->setTimerType(Qt::PreciseTimer);

    Label4 = new QLabel(QStringLiteral("Show Latest Satalite Image"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->adjustSize();

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setEditText(QStringLiteral("Select Satalite"));
    Combo1->setMinimumContentsLength(18);
    Combo1->adjustSize();
    Label4->setBuddy(Combo1);

    connect(XPButton2011, &QPushButton::clicked, this, &SolarViewer::firstImage);
    connect(XPButton2012, &QPushButton::clicked, this, &SolarViewer::backImage);
    connect(XPButton2013, &QPushButton::clicked, this, &SolarViewer::playCollection);
    connect(XPButton2014, &QPushButton::clicked, this, &SolarViewer::forwardImage);
    connect(XPButton2015, &QPushButton::clicked, this, &SolarViewer::lastImage);
    connect(XPButton207, &QPushButton::clicked, this, &SolarViewer::showMore);
    connect(PlaybackTimer, &QTimer::timeout, this, &SolarViewer::animationTick);
    connect(ImageHScroll, &QScrollBar::valueChanged, this, &SolarViewer::onScrollMoved);
    connect(Picture2, &ViewerPicture::resized, this, &SolarViewer::placeUnderPicture);
    // "More" rides on the step buttons' row, wherever the main window's layout puts it.
    XPButton2015->installEventFilter(this);
    connect(Combo1, &QComboBox::activated, this, [this] {
        BusyCursor busy;
        LoadLatestImage();
    });

    layoutControls();
}

SolarViewer::~SolarViewer() {
    XPButton2015->removeEventFilter(this);
}

// ---- wiring

void SolarViewer::setFetch(solar::SiteFetch fetch) {
    d->fetch = std::move(fetch);
}

void SolarViewer::setChannelReload(std::function<void()> reload) {
    d->channelReload = std::move(reload);
}

void SolarViewer::setMessages(solar::MessageService* messages) {
    d->messages = messages ? messages : &d->boxes;
}

void SolarViewer::setCollection(Collection collection) {
    d->collection = std::move(collection);
    d->frames.clear();
}

void SolarViewer::setCollectionList(QTreeWidget* list) {
    if (d->list)
        d->list->disconnect(this);
    d->list = list;
    if (!list)
        return;
    if (list->toolTip().isEmpty())
        list->setToolTip(QStringLiteral("Right Click to delete file from system"));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(this);
    connect(list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onListRow(current); });
    connect(list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { onListRow(item); });
    connect(list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!d->list)
            return;
        if (QTreeWidgetItem* item = d->list->itemAt(pos))
            requestDelete(item);
    });
    layoutControls();
}

void SolarViewer::attachSelectors(QComboBox* satType, QComboBox* size) {
    if (!satType || !size)
        return;
    QPointer<QComboBox> sat(satType), sz(size);
    auto choose = [this, sat, sz](bool fallback) {
        if (sat && sz)
            chooseCollection(sat->currentText(), sz->currentText(), fallback);
    };
    for (QComboBox* box : {satType, size}) {
        connect(box, &QComboBox::activated, this, [choose] { choose(true); });
        // Only the user scrolling the open list, never the list positioning itself.
        if (box->view())
            connect(box->view()->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                    [choose] { choose(false); });
    }
}

void SolarViewer::setMoreAction(std::function<void()> action) {
    d->moreAction = std::move(action);
}

QList<QWidget*> SolarViewer::collectionButtons() const {
    return {XPButton207, XPButton2011, XPButton2012, XPButton2013, XPButton2014, XPButton2015};
}

void SolarViewer::setFrameCacheBudget(qint64 bytes) {
    d->frames.setBudget(bytes);
}

solar::ViewerFrameCache& SolarViewer::frameCache() const {
    return d->frames;
}

// ---- site list and latest image

void SolarViewer::LoadCombos() {
    const QString text = Combo1->currentText();
    const QStringList names = solar::loadSiteList(d->state);
    Combo1->clear();
    Combo1->addItems(names);
    Combo1->setEditText(text);
    if (d->channelReload)
        d->channelReload();
}

bool SolarViewer::UpdateSites() {
    return solar::updateSiteList(d->state, d->settings.endpoint(QStringLiteral("vendorServer")),
                                 d->fetch.downloadFile);
}

void SolarViewer::LoadLatestImage() {
    d->status.setPanelText(3, QStringLiteral("Loading Latest Image..."));
    std::optional<BusyCursor> busy(std::in_place);
    QString failure;
    QString refused;

    const int k = solar::findSite(d->state, Combo1->currentText());
    if (k > 0) {
        const QString name = d->state.siteNames.at(k);
        const QString suffix = d->state.siteSuffixes.at(k);
        const QString url = d->state.siteUrls.at(k);
        if (!solar::isSafeSiteFileName(name, suffix)) {
            refused = QStringLiteral("The latest image of \"%1\" was not fetched: its name in the "
                                     "site list does not make a plain file name.")
                          .arg(name);
        } else if (!solar::isFetchableSiteUrl(url)) {
            refused = QStringLiteral("The latest image of \"%1\" was not fetched: its address in "
                                     "the site list is not a web address.")
                          .arg(name);
        } else {
            const QString path = solar::siteImagePath(name, suffix);
            if (d->fetch.downloadImage)
                d->fetch.downloadImage(url, path);
            const QString local = platform::resolvePath(path);
            if (platform::FileExists(local)) {
                QString error;
                const QImage image = solar::decodePicture(local, &error);
                if (image.isNull()) {
                    failure = error.isEmpty() ? QStringLiteral("Invalid picture") : error;
                } else {
                    Picture2->setPicture(image);
                    emit pictureShown(local);
                }
            }
            if (failure.isEmpty())
                fitWindowToPicture();
        }
    }

    d->status.setPanelText(3, QStringLiteral("Ready"));
    busy.reset();
    if (!failure.isEmpty())
        d->messages->ask(this, kMessageTitle,
                         QStringLiteral("There was an error loading the latest image\n\n") +
                             failure,
                         QMessageBox::Ok);
    else if (!refused.isEmpty())
        d->messages->ask(this, kMessageTitle, refused, QMessageBox::Ok);
}

void SolarViewer::fitWindowToPicture() {
    QWidget* win = window();
    if (!win || (win->windowState() & Qt::WindowMaximized))
        return;
    int statusHeight = 0;
    if (const auto* bar = win->findChild<QStatusBar*>(); bar && bar->isVisibleTo(win))
        statusHeight = bar->height();
    QSize size = solar::fittedWindowSize({win->size(), Picture2->mapTo(win, QPoint(0, 0)),
                                          Picture2->size(), statusHeight, Combo1->height()});
    // Never larger than the screen can show.
    if (const QScreen* screen = win->screen())
        size = size.boundedTo(screen->availableSize());
    win->setWindowState(Qt::WindowNoState);
    win->resize(size);
}

// ---- collection viewer

QString SolarViewer::collectionFolder() const {
    QString folder = d->collection.folder ? d->collection.folder() : d->state.SohoSavePath;
    while (folder.endsWith(u'\\') || folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QStringList SolarViewer::collectionEntries() const {
    return d->collection.entries ? d->collection.entries() : QStringList();
}

QString SolarViewer::collectionPath(const QString& entry) const {
    const QString folder = collectionFolder();
    if (folder.isEmpty() || !isPlainEntryName(entry))
        return {};
    return platform::resolveText(folder + u'\\' + entry);
}

bool SolarViewer::showPictureFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString local = platform::resolveText(path);
    const QImage image = d->frames.frame(local);
    if (image.isNull())
        return false;
    Picture2->setPicture(image);
    emit pictureShown(local);
    return true;
}

void SolarViewer::showFrame(int n) {
    const QStringList entries = collectionEntries();
    if (n < 0 || n >= entries.size() || entries.at(n).trimmed().isEmpty())
        return;
    const QString path = collectionPath(entries.at(n));
    if (path.isEmpty() || !platform::FileExists(path))
        return;
    // A file that is not a picture is passed over: the picture stays as it was.
    const QImage image = d->frames.frame(path);
    if (image.isNull())
        return;
    Picture2->setPicture(image);
    emit frameShown(n, path);
    emit pictureShown(path);
}

void SolarViewer::clearPicture() {
    Picture2->clear();
}

int SolarViewer::position() const {
    return ImageHScroll->value();
}
int SolarViewer::maximum() const {
    return ImageHScroll->maximum();
}

void SolarViewer::setPosition(int value) {
    ImageHScroll->setValue(value);
}

void SolarViewer::setScrollMaximum(int maximum) {
    ImageHScroll->setMaximum(std::max(maximum, 0));
}

void SolarViewer::setPositionQuietly(int value) {
    d->quietMove = true;
    ImageHScroll->setValue(value);
    d->quietMove = false;
}

void SolarViewer::onScrollMoved(int value) {
    if (!d->quietMove)
        showFrame(value);
}

void SolarViewer::firstImage() {
    setPositionQuietly(0);
    showFrame(0);
}

void SolarViewer::backImage() {
    if (position() > 0)
        setPositionQuietly(position() - 1);
    showFrame(position());
}

void SolarViewer::forwardImage() {
    if (position() < maximum())
        setPositionQuietly(position() + 1);
    showFrame(position());
}

void SolarViewer::lastImage() {
    setPositionQuietly(maximum());
    showFrame(position());
}

void SolarViewer::playCollection() {
    if (PlaybackTimer->isActive()) {
        PlaybackTimer->stop();
        setPlayPicture(QStringLiteral("mm-play.ico"));
    } else {
        setPlayPicture(QStringLiteral("mm-pause.ico"));
        PlaybackTimer->start();
        d->pace.start();
        d->nextDueMs = PlaybackTimer->interval();
    }
}

void SolarViewer::stopAnimation() {
    PlaybackTimer->stop();
}

bool SolarViewer::isPlaying() const {
    return PlaybackTimer->isActive();
}

void SolarViewer::setPlayPicture(const QString& iconFile) {
    QIcon icon(platform::appFile(iconFile));
    if (icon.availableSizes().isEmpty())
        icon = style()->standardIcon(iconFile.contains(QStringLiteral("pause"))
                                         ? QStyle::SP_MediaPause
                                         : QStyle::SP_MediaPlay);
    XPButton2013->setIcon(icon);
}

void SolarViewer::animationTick() {
    const int next = position() < maximum() ? position() + 1 : 0;
    setPositionQuietly(next);
    showFrame(next);
    if (!PlaybackTimer->isActive())
        return;
    prefetchAhead(next);

    // A timer tick that comes more than a period late is dropped, not delivered late;
    // owe it instead, up to a fifth of a second (after a longer stall start afresh).
    const qint64 now = d->pace.elapsed();
    const qint64 period = PlaybackTimer->interval();
    const qint64 behind = now - d->nextDueMs;
    d->nextDueMs += period;
    if (behind > 10 * period) {
        d->nextDueMs = now + period;
    } else if (now >= d->nextDueMs && !d->catchUpQueued) {
        // This frame is painted now, before the owed tick replaces it.
        Picture2->repaint();
        d->catchUpQueued = true;
        QTimer::singleShot(0, this, [this] {
            d->catchUpQueued = false;
            if (PlaybackTimer->isActive())
                animationTick();
        });
    }
}

void SolarViewer::prefetchAhead(int n) {
    const QStringList entries = collectionEntries();
    const int depth = d->frames.prefetchDepth();
    if (entries.isEmpty() || depth <= 0)
        return;
    QStringList ahead;
    int p = n;
    // Walk the positions the animation will take, wrapping as it does.
    for (int steps = 0; steps <= maximum() && ahead.size() < depth; ++steps) {
        p = p < maximum() ? p + 1 : 0;
        if (p == n)
            break;
        if (p < entries.size() && !entries.at(p).trimmed().isEmpty()) {
            const QString path = collectionPath(entries.at(p));
            if (!path.isEmpty() && !ahead.contains(path))
                ahead << path;
        }
    }
    d->frames.prefetch(ahead);
}

void SolarViewer::chooseCollection(const QString& instrument, const QString& size,
                                   bool latestImageFallback) {
    BusyCursor busy;
    platform::DoEvents();
    if (d->collection.setPattern)
        d->collection.setPattern(instrument + u' ' + size + QStringLiteral("*.jpg"));
    const QStringList entries = collectionEntries();
    if (entries.isEmpty()) {
        clearPicture();
        if (latestImageFallback) {
            Combo1->setEditText(instrument);
            LoadLatestImage();
        }
        return;
    }
    showFrame(0);
    setPositionQuietly(0);
}

// ---- collection list

void SolarViewer::onListRow(QTreeWidgetItem* item) {
    if (!item)
        return;
    const QString path = collectionPath(item->text(1));
    if (!path.isEmpty() && platform::FileExists(path))
        showPictureFile(path);
    else
        clearPicture();
}

bool SolarViewer::requestDelete(QTreeWidgetItem* item) {
    if (!item)
        return false;
    const QString name = item->text(1);
    const QString path = collectionPath(name);
    // "New Download" rows and files already gone have nothing to delete.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const auto answer = d->messages->ask(this, QStringLiteral("Delete File"),
                                         QStringLiteral("Are you sure you want to delete ") + name,
                                         QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    // A file that could not be deleted keeps its row.
    if (!platform::DeleteFile(path))
        return false;
    delete item;
    return true;
}

bool SolarViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == XPButton2015 && event->type() == QEvent::Move)
        placeMoreButton();
    if (d->list && watched == d->list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (QTreeWidgetItem* item = d->list->currentItem())
            requestDelete(item);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- "More"

void SolarViewer::showMore() {
    if (d->moreAction) {
        d->moreAction();
        return;
    }
    if (!d->downloadsForm) {
        d->downloadsForm = new QDialog(this);
        d->downloadsForm->setObjectName(QStringLiteral("DownloadsForm"));
        d->downloadsForm->setWindowTitle(QStringLiteral("Sat Image Download"));
        d->downloadsForm->setModal(false);
    }
    d->downloadsForm->show();
    d->downloadsForm->raise();
    d->downloadsForm->activateWindow();
}

// ---- layout

void SolarViewer::placeUnderPicture() {
    const double tpp = platform::twips::perPixel(this);
    const solar::UnderPicture u = solar::placeUnderPicture(
        solar::pageYToTabY(Picture2->y(), tpp), platform::twips::toTwips(Picture2->height(), tpp),
        platform::twips::toTwips(Label4->height(), tpp), solar::pageYToTabY(height(), tpp));
    Label4->move(Label4->x(), solar::tabYToPageY(u.label4Top, tpp));
    Combo1->move(Combo1->x(), solar::tabYToPageY(u.combo1Top, tpp));
}

void SolarViewer::placeMoreButton() {
    XPButton207->move(XPButton207->x(), XPButton2015->y());
}

void SolarViewer::layoutControls() {
    using platform::twips::toPixels;
    using platform::twips::toTwips;
    const double tpp = platform::twips::perPixel(this);
    const double tabHeight = solar::pageYToTabY(height(), tpp);
    QRect listRect(toPixels(kListLeftTwips, tpp), solar::tabYToPageY(kDesignListTopTwips, tpp),
                   toPixels(kDesignListWidthTwips, tpp),
                   toPixels(tabHeight - kDesignListBottomGapTwips, tpp));
    if (d->list && d->list->parentWidget())
        listRect =
            QRect(mapFrom(window(), d->list->mapTo(window(), QPoint(0, 0))), d->list->size());

    const solar::SolarTabPlaces places = solar::solarTabPlaces(
        {toTwips(width(), tpp), tabHeight, solar::pageYToTabY(Picture2->y(), tpp),
         toTwips(Picture2->width(), tpp), toTwips(Picture2->height(), tpp),
         toTwips(Label4->width(), tpp), toTwips(Label4->height(), tpp),
         solar::pageYToTabY(listRect.y(), tpp), toTwips(std::max(listRect.height(), 0), tpp)});

    Picture2->move(toPixels(places.pictureLeft, tpp),
                   std::max(0, solar::tabYToPageY(kPictureTopTwips, tpp)));
    Label4->move(toPixels(places.label4Left, tpp), solar::tabYToPageY(places.under.label4Top, tpp));
    Combo1->move(toPixels(places.combo1Left, tpp), solar::tabYToPageY(places.under.combo1Top, tpp));

    const int scrollTop = solar::tabYToPageY(places.scrollTop, tpp);
    ImageHScroll->setGeometry(listRect.x(), scrollTop, std::max(listRect.width(), 1),
                              ImageHScroll->sizeHint().height());
    int x = listRect.x();
    const int buttonsTop = solar::tabYToPageY(places.buttonsTop, tpp);
    for (QPushButton* b : {XPButton2011, XPButton2012, XPButton2013, XPButton2014, XPButton2015}) {
        b->move(x, buttonsTop);
        x += b->width() + 4;
    }
    XPButton207->move(std::max(x + 4, listRect.right() + 1 - XPButton207->width()), buttonsTop);
}
