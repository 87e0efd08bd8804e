/*
 * Builds the Solar tab page and wires its parts together. The constructor creates the full-page
 * viewer first and lowers it beneath the tab's own controls, then the file list, the run tracker,
 * the link harvest, the collection index and the download run; the last two draw through a
 * ViewerDisplay adapter over the viewer's collection part. The handler for CollectionRuns::changed
 * sets the enabled state of the download button, the selectors and the collection buttons. Places
 * come from design values in twips converted with the page's twips per pixel, and resizeEvent
 * re-places only the controls the main window's layout does not.
 */
#include "solar/SolarTab.h"

#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/Twips.h"
#include "solar/Catalogue.h"
#include "solar/CollectionIndex.h"
#include "solar/CollectionRuns.h"
#include "solar/CollectionViewer.h"
#include "solar/FileList.h"
#include "solar/ImageDownloads.h"
#include "solar/LatestImageViewer.h"
#include "solar/LinkHarvest.h"
#include "solar/SolarServices.h"
#include "solar/SolarViewer.h"
#include "solar/ViewerLayout.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Design places in the tab control's coordinates (twips).
constexpr double kLeftTwips = 60;
constexpr double kColumnWidthTwips = 3060;
constexpr double kListTopTwips = 3000;
// The list ends this far above the tab's bottom: its height is the tab height minus this, floored
// at zero.
constexpr double kListBottomGapTwips = 3800;
constexpr double kLineLeftTwips = 3180;
constexpr double kLineBottomGapTwips = 64;

// The viewer as the index and the download run use it.
class ViewerDisplay : public solar::CollectionDisplay {
public:
    // Keeps a reference, not a copy, so the collection viewer must outlive every call made through
    // this adapter.
    explicit ViewerDisplay(solar::CollectionViewer& viewer) : m_viewer(viewer) {}
    void setFrameMaximum(int maximum) override { m_viewer.setScrollMaximum(maximum); }
    void setFramePosition(int position) override { m_viewer.setPosition(position); }
    void showPicture(const QString& path) override { m_viewer.showPictureFile(path); }

private:
    solar::CollectionViewer& m_viewer;
};

} // namespace

// References to the main window's services plus raw pointers to parts parented to the tab, which
// Qt deletes as children; display is the only part owned here.
struct SolarTab::Private {
    SharedState& state;
    platform::SettingsStore& settings;
    StatusPanels& status;
    platform::HttpFetcher& fetcher;
    QFrame* line = nullptr;
    solar::FileList* files = nullptr;
    solar::LinkHarvest* harvest = nullptr;
    solar::CollectionIndex* index = nullptr;
    solar::ImageDownloads* downloads = nullptr;
    solar::CollectionRuns* runs = nullptr;
    SolarViewer* viewer = nullptr;
    std::unique_ptr<ViewerDisplay> display;

    Private(SharedState& s, platform::SettingsStore& st, StatusPanels& p, platform::HttpFetcher& f)
        : state(s), settings(st), status(p), fetcher(f) {}
};

SolarTab::SolarTab(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
                   platform::HttpFetcher& fetcher, platform::MessageBoxes& messages,
                   QWidget* parent)
    : QWidget(parent), d(new Private(state, settings, status, fetcher)) {
    setObjectName(QStringLiteral("SolarTab"));

    solar::SiteFetch siteFetch;
    // Site-list downloads go through the shared fetcher with the text-list size cap; the lambdas
    // capture this, so they must not run after the tab is gone.
    siteFetch.downloadFile = [this](const QString& url, const QString& file) {
        return d->fetcher.DownloadFile(url, file, platform::TextListMaxBytes);
    };
    siteFetch.downloadImage = [this](const QString& url, const QString& file) {
        d->fetcher.DownloadImage(url, file, &d->status);
    };
    d->viewer = new SolarViewer(state, settings, status, messages, siteFetch, this);
    // lower() puts the full-page viewer beneath the controls created after it, so the selectors,
    // list and counters stay visible and clickable.
    d->viewer->lower();
    d->display = std::make_unique<ViewerDisplay>(d->viewer->collection());

    // The line between the collection column and the picture.
    d->line = new QFrame(this);
    d->line->setObjectName(QStringLiteral("Line1"));
    d->line->setFrameShape(QFrame::VLine);
    d->line->setFrameShadow(QFrame::Sunken);

    SatTypeCombo = new QComboBox(this);
    SatTypeCombo->setObjectName(QStringLiteral("SatTypeCombo"));
    SatTypeCombo->setAccessibleName(QStringLiteral("Instrument"));
    SizeCombo = new QComboBox(this);
    SizeCombo->setObjectName(QStringLiteral("SizeCombo"));
    SizeCombo->setAccessibleName(QStringLiteral("Image size"));

    d->files = new solar::FileList(this);
    d->runs = new solar::CollectionRuns(this);
    // Creation follows the dependencies: the index takes the harvest and the file list, and the
    // download run takes the harvest, the index and the run tracker.
    d->harvest = new solar::LinkHarvest(state, settings, status, d->fetcher, this);
    d->index =
        new solar::CollectionIndex(state, *d->harvest, *d->files, SatTypeCombo, SizeCombo, this);
    d->index->setDisplay(d->display.get());
    d->downloads = new solar::ImageDownloads(state, status, d->fetcher, messages, *d->harvest,
                                             *d->index, *d->runs, SatTypeCombo, SizeCombo, this);
    d->downloads->setDisplay(d->display.get());

    // The harvest reports buttons disabled when it starts and enabled when it ends; these become
    // harvestStarted and harvestEnded on the run tracker.
    d->harvest->setCollectionButtons([this](bool enabled) {
        if (enabled)
            d->runs->harvestEnded();
        else
            d->runs->harvestStarted();
    });
    connect(d->runs, &solar::CollectionRuns::changed, this, [this] {
        // Each enabled state is read again from the tracker on every change instead of being
        // toggled.
        d->downloads->XPButton205->setEnabled(d->runs->tabButtonEnabled());
        SatTypeCombo->setEnabled(d->runs->selectorsEnabled());
        SizeCombo->setEnabled(d->runs->selectorsEnabled());
        for (QWidget* w : d->viewer->collection().collectionButtons())
            w->setEnabled(d->runs->collectionButtonsEnabled());
    });
    // A new file pattern, whether set by showTab or through the collection's setPattern, refreshes
    // the collection list.
    connect(d->files, &solar::FileList::patternChanged, this, &SolarTab::UpdateFileList);

    solar::CollectionViewer::Collection collection;
    collection.folder = [this] {
        QString folder = d->files->path();
        // Trailing separators are stripped, so "D:/Soho//" comes back as "D:/Soho".
        while (folder.endsWith(u'\\') || folder.endsWith(u'/'))
            folder.chop(1);
        return folder;
    };
    collection.entries = [this] { return d->files->entries(); };
    collection.setPattern = [this](const QString& pattern) { d->files->setPattern(pattern); };
    d->viewer->collection().setCollection(std::move(collection));
    // Also re-runs the viewer's layout, which puts the scroll bar and step buttons under this
    // list.
    d->viewer->setCollectionList(d->index->XPLV4);
    d->viewer->collection().attachSelectors(SatTypeCombo, SizeCombo);

    // Run last, once every control it places exists.
    layoutControls();
}

SolarTab::~SolarTab() {
    delete d->viewer; // before the list and selectors it is wired to
    d->viewer = nullptr;
    // The children still alive are deleted afterwards by the QWidget destructor; display goes with
    // d.
    delete d;
}

void SolarTab::setChannelReload(std::function<void()> reload) {
    d->viewer->latest().setChannelReload(std::move(reload));
}

void SolarTab::setMoreAction(std::function<void()> action) {
    d->viewer->collection().setMoreAction(std::move(action));
}

void SolarTab::initSelectors() {
    SatTypeCombo->clear();
    for (const solar::Instrument& i : solar::instruments())
        SatTypeCombo->addItem(i.displayName);
    SizeCombo->clear();
    for (const solar::ImageSize& s : solar::imageSizes())
        SizeCombo->addItem(s.word);
    // On these non-editable combos setCurrentText only selects an item with matching text, so a
    // default the catalogue lacks leaves the selection as it is.
    SatTypeCombo->setCurrentText(QStringLiteral("Soho EIT 171"));
    SizeCombo->setCurrentText(QStringLiteral("Medium"));
}

void SolarTab::LoadCombos() {
    d->viewer->latest().LoadCombos();
}

void SolarTab::UpdateSites() {
    d->viewer->latest().UpdateSites();
}

void SolarTab::stopAnimation() {
    d->viewer->collection().stopAnimation();
}

QString SolarTab::showTab() {
    d->viewer->Picture2->setVisible(true);
    d->viewer->latest().Combo1->setVisible(true);
    const QString folder = d->state.SohoSavePath;
    if (!platform::FileExists(folder)) {
        // One level, as the folder box allows; a missing parent is the user's to fix.
        const QString native = platform::resolveText(folder);
        // Only the last folder level is created; on failure the message quotes the folder as
        // stored and nothing else is changed.
        if (!QDir().mkdir(native))
            return QStringLiteral("Path not found: %1").arg(folder);
    }
    // The path is set before the pattern, so the refresh tied to patternChanged runs against the
    // new folder.
    d->files->setPath(folder);
    d->files->setPattern(
        solar::collectionPattern(SatTypeCombo->currentText(), SizeCombo->currentText()));
    return {};
}

QList<QWidget*> SolarTab::placedControls() const {
    // The selectors, button and counters are left out because placeOwnControls positions them.
    return d->viewer->placedControls() + QList<QWidget*>{d->line, d->index->XPLV4};
}

platform::HttpFetcher& SolarTab::fetcher() const {
    return d->fetcher;
}
solar::FileList& SolarTab::File1() const {
    return *d->files;
}
solar::LinkHarvest& SolarTab::harvest() const {
    return *d->harvest;
}
solar::CollectionIndex& SolarTab::index() const {
    return *d->index;
}
solar::ImageDownloads& SolarTab::downloads() const {
    return *d->downloads;
}
SolarViewer& SolarTab::viewer() const {
    return *d->viewer;
}
solar::CollectionRuns& SolarTab::runs() const {
    return *d->runs;
}
solar::CollectionDisplay& SolarTab::display() const {
    return *d->display;
}

void SolarTab::chooseCurrentCollection() {
    d->viewer->collection().chooseCollection(SatTypeCombo->currentText(), SizeCombo->currentText());
}

void SolarTab::UpdateFileList() {
    d->index->UpdateFileList();
}

void SolarTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the tab's own controls follow the size; after the first layoutControls the list, the
    // line and the viewer's controls are left to the main window's layout.
    placeOwnControls();
}

// The selectors, the download button and the counters: the main window's layout does not
// place these. The viewer fills the page, whose coordinates it shares.
void SolarTab::placeOwnControls() {
    using platform::twips::toPixels;
    const double tpp = platform::twips::perPixel(this);
    const int left = toPixels(kLeftTwips, tpp);
    const int width = toPixels(kColumnWidthTwips, tpp);
    // Vertical design places go through tabYToPageY, which maps the tab control's y to this page's
    // y; horizontal ones convert with toPixels alone.
    const int listTop = solar::tabYToPageY(kListTopTwips, tpp);

    // Above the list: the selectors, the button and the four counters.
    int y = 4;
    const int comboHeight = SatTypeCombo->sizeHint().height();
    // A 204-pixel column gives the instrument box 122 pixels and the size box 204 − 122 − 4 = 78,
    // with a 4-pixel gap.
    const int typeWidth = width * 3 / 5;
    SatTypeCombo->setGeometry(left, y, typeWidth, comboHeight);
    SizeCombo->setGeometry(left + typeWidth + 4, y, width - typeWidth - 4, comboHeight);
    y += comboHeight + 4;
    QPushButton* button = d->downloads->XPButton205;
    button->setGeometry(left, y, width, button->sizeHint().height());
    y += button->height() + 4;
    const QList<QLineEdit*> fields = {d->index->FILabel, d->index->LILabel, d->index->TotIMLabel,
                                      d->index->NewImagesLabel};
    // Each counter takes its natural height unless the four would not fit above the list: with
    // listTop 200 and y 96, (200 − 96) / 4 − 1 = 25. The floor of 1 keeps the height positive when
    // no room is left.
    const int fieldHeight = std::max(
        1, std::min(fields.first()->sizeHint().height(), (listTop - y) / int(fields.size()) - 1));
    for (QLineEdit* f : fields) {
        f->setGeometry(left, y, width, fieldHeight);
        y += fieldHeight + 1;
    }
    d->viewer->setGeometry(rect());
}

// Where the list, the dividing line and the viewer's controls start out, until the main
// window's layout places them.
void SolarTab::layoutControls() {
    using platform::twips::toPixels;
    placeOwnControls();
    const double tpp = platform::twips::perPixel(this);
    // The page height back in tab twips, so the bottom gaps can be taken off in design units.
    const double tabHeight = solar::pageYToTabY(height(), tpp);
    d->index->XPLV4->setGeometry(toPixels(kLeftTwips, tpp), solar::tabYToPageY(kListTopTwips, tpp),
                                 toPixels(kColumnWidthTwips, tpp),
                                 std::max(0, toPixels(tabHeight - kListBottomGapTwips, tpp)));
    const int lineX = toPixels(kLineLeftTwips, tpp);
    // A 3-pixel strip centred on lineX.
    d->line->setGeometry(lineX - 1, 0, 3,
                         std::max(0, solar::tabYToPageY(tabHeight - kLineBottomGapTwips, tpp)));
    // Called after the list is placed, because the viewer reads the list's position to put its
    // scroll bar and buttons under it.
    d->viewer->layoutControls();
}
