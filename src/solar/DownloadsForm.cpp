/*
 * Lists every instrument and size collection with the images it has on disk and the new ones its
 * stored link page names, and downloads the ticked ones one after another through a DownloadRun.
 * UpdateList builds the rows from pages already on disk. downloadClicked harvests the pages, then
 * for each ticked row calls startNextAhead, so the following collection's transfers can start
 * early, and DownloadImages, whose RowView writes progress into the row, status panel 3 and the
 * main window's picture. The flags m_building, m_running and m_stopping are shared by these paths,
 * updateButtons and closeEvent; a close during a rebuild or a run waits in m_closeWhenDone until
 * the work ends. m_state.UserCancel is the one flag through which Cancel, Esc and a close stop a
 * run.
 */
#include "solar/DownloadsForm.h"

#include "platform/Desktop.h"
#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/Twips.h"
#include "solar/BusyCursor.h"
#include "solar/Catalogue.h"
#include "solar/CollectionIndex.h"
#include "solar/CollectionRuns.h"
#include "solar/DownloadsFormRules.h"
#include "solar/FileList.h"
#include "solar/LinkHarvest.h"
#include "solar/SolarServices.h"
#include "solar/SolarTab.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace solar {

namespace {

const QString kDownloadCaption = QStringLiteral("Download Selected");
const QString kCancelCaption = QStringLiteral("Cancel");
const QString kTitle = QStringLiteral("Skyvane");

// Dialog size in twips; the constructor turns it into pixels with the window's own twips-per-pixel
// factor and fixes the dialog at that size.
constexpr double kWidthTwips = 8424;
// Pictures shown in the main window during a run: at most ten a second.
constexpr qint64 kPictureIntervalMs = 100;
constexpr double kHeightTwips = 6852;

} // namespace

// QPointer makes both functions do nothing once the main window has been destroyed, since the
// dialog can outlive it.
DownloadsForm::MainWindow DownloadsForm::mainWindowOf(QWidget* window) {
    QPointer<QWidget> w(window);
    MainWindow m;
    m.followState = [w](Qt::WindowStates dialogState) {
        if (!w)
            return;
        // Only the minimised bit is copied, so a maximised main window stays maximised when it
        // follows the dialog down and back up.
        if (dialogState & Qt::WindowMinimized) {
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
        } else {
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
        }
    };
    m.restore = [w] {
        if (!w)
            return;
        w->setWindowState(Qt::WindowNoState);
        w->show();
    };
    return m;
}

// m_run keeps a reference to m_dib; the header declares m_dib before m_run, so it is constructed
// first and the reference points at a built object.
DownloadsForm::DownloadsForm(SharedState& state, platform::SettingsStore& settings,
                             StatusPanels& status, platform::HttpFetcher& fetcher,
                             platform::MessageBoxes& messages, SolarTab& solar,
                             MainWindow mainWindow, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_state(state), m_settings(settings), m_status(status), m_messages(messages), m_solar(solar),
      m_harvest(solar.harvest()), m_runs(solar.runs()), m_mainWindow(std::move(mainWindow)),
      m_run(fetcher, m_dib) {
    setObjectName(QStringLiteral("DownloadsForm"));
    setWindowTitle(QStringLiteral("Sat Image Download"));
    setModal(false);
    // A close that closeEvent accepts deletes the dialog; one it ignores during a run or a rebuild
    // keeps it alive until the work ends.
    setAttribute(Qt::WA_DeleteOnClose);
    const double tpp = platform::twips::perPixel(this);
    setFixedSize(platform::twips::toPixels(kWidthTwips, tpp),
                 platform::twips::toPixels(kHeightTwips, tpp));

    XPLV4 = new QTreeWidget(this);
    XPLV4->setObjectName(QStringLiteral("XPLV4"));
    XPLV4->setAccessibleName(QStringLiteral("Collections"));
    XPLV4->setFont(QFont(QStringLiteral("Arial"), 9));
    XPLV4->setRootIsDecorated(false);
    XPLV4->setUniformRowHeights(true);
    XPLV4->setAllColumnsShowFocus(true);
    XPLV4->setSelectionMode(QAbstractItemView::SingleSelection);
    XPLV4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    XPLV4->header()->setMinimumSectionSize(50);
    XPLV4->header()->setStretchLastSection(false);
    XPLV4->header()->setSectionsClickable(false);

    ProgressBar201 = new QProgressBar(this);
    ProgressBar201->setObjectName(QStringLiteral("ProgressBar201"));
    ProgressBar201->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar201->setTextVisible(false);
    ProgressBar201->setValue(0);

    XPButton203 = new QPushButton(QStringLiteral("Refresh"), this);
    XPButton203->setObjectName(QStringLiteral("XPButton203"));
    XPButton202 = new QPushButton(kDownloadCaption, this);
    XPButton202->setObjectName(QStringLiteral("XPButton202"));
    // Sized for the longer "Download Selected" caption, so the button keeps its width when it
    // reads "Cancel".
    XPButton202->setMinimumWidth(XPButton202->sizeHint().width());
    XPButton201 = new QPushButton(QStringLiteral("Close"), this);
    XPButton201->setObjectName(QStringLiteral("XPButton201"));
    for (QPushButton* b : {XPButton203, XPButton202, XPButton201}) {
        // With auto-default off, Enter does not press whichever button has the focus.
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
    }

    LoadFormTimer = new QTimer(this);
    LoadFormTimer->setObjectName(QStringLiteral("LoadFormTimer"));
    // The timeout handler stops the timer, so each start gives exactly one UpdateList.
    LoadFormTimer->setInterval(100);

    SatTypeCombo = new QComboBox(this);
    SatTypeCombo->setObjectName(QStringLiteral("SatTypeCombo"));
    SizeCombo = new QComboBox(this);
    SizeCombo->setObjectName(QStringLiteral("SizeCombo"));
    for (const Instrument& i : instruments())
        SatTypeCombo->addItem(i.displayName);
    for (const ImageSize& s : imageSizes())
        SizeCombo->addItem(s.word);
    // These hidden combos only mirror the collection DownloadImages is working on; the defaults
    // name a collection before any run has set them.
    SatTypeCombo->setCurrentText(QStringLiteral("Soho EIT 171"));
    SizeCombo->setCurrentText(QStringLiteral("Medium"));
    SatTypeCombo->hide();
    SizeCombo->hide();
    File1 = new FileList(this);
    File1->setPath(m_state.SohoSavePath);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(XPLV4, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(ProgressBar201, 1);
    row->addWidget(XPButton203);
    row->addWidget(XPButton202);
    row->addWidget(XPButton201);
    column->addLayout(row);

    // The first layout has a narrow Status column; each rebuild widens it to 200.
    addColumns(90);

    connect(LoadFormTimer, &QTimer::timeout, this, [this] {
        LoadFormTimer->stop();
        UpdateList();
    });
    connect(XPButton203, &QPushButton::clicked, this, &DownloadsForm::UpdateList);
    connect(XPButton202, &QPushButton::clicked, this, &DownloadsForm::downloadClicked);
    connect(XPButton201, &QPushButton::clicked, this, &QWidget::close);
    // A tick is stored when it changes, so that "Refresh" keeps it.
    connect(XPLV4, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int changed) {
        // Changes made while the list is rebuilt are not the user's ticks, and only the Satelite
        // column carries the check box.
        if (m_building || changed != SateliteColumn)
            return;
        m_settings.set(tickKey(item->text(SateliteColumn), item->text(SizeColumn)),
                       tickText(item->checkState(SateliteColumn) == Qt::Checked));
    });
    // The Solar tab starting or ending its own run or harvest changes whether "Download Selected"
    // may be pressed.
    connect(&m_runs, &CollectionRuns::changed, this, &DownloadsForm::updateButtons);
    // Esc is the dialog's before any control sees it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window context lets Esc fire wherever the focus is inside the dialog.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &DownloadsForm::escapePressed);
    updateButtons();
}

DownloadsForm::~DownloadsForm() = default;

void DownloadsForm::showForm() {
    // Centred only when it appears afresh, on its own screen or else the primary one; showing an
    // already visible dialog keeps its place.
    if (!isVisible()) {
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), size());
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void DownloadsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show starts the timer, so the list is built once, 100 ms after the dialog has
    // appeared; later shows keep the list as it stands.
    if (!m_loaded) {
        m_loaded = true;
        LoadFormTimer->start();
    }
}

void DownloadsForm::addColumns(int statusWidth) {
    XPLV4->setColumnCount(5);
    XPLV4->setHeaderLabels({QStringLiteral("Satelite"), QStringLiteral("Image Size"),
                            QStringLiteral("Downloaded"), QStringLiteral("New"),
                            QStringLiteral("Status")});
    const int widths[] = {200, 100, 90, 90, statusWidth};
    for (int c = 0; c < 5; ++c)
        XPLV4->header()->resizeSection(c, widths[c]);
}

// A row that does not exist reads as an empty string, and setCell ignores it.
QString DownloadsForm::cell(int row, Column column) const {
    const QTreeWidgetItem* item = XPLV4->topLevelItem(row);
    return item ? item->text(column) : QString();
}

void DownloadsForm::setCell(int row, Column column, const QString& text) {
    if (QTreeWidgetItem* item = XPLV4->topLevelItem(row))
        item->setText(column, text);
}

bool DownloadsForm::isTicked(int row) const {
    const QTreeWidgetItem* item = XPLV4->topLevelItem(row);
    return item && item->checkState(SateliteColumn) == Qt::Checked;
}

void DownloadsForm::setRunCaption(bool running) {
    XPButton202->setText(running ? kCancelCaption : kDownloadCaption);
    XPButton202->setAccessibleName(XPButton202->text());
}

// "Close" and "Refresh" rest while the list is rebuilt or a run goes (until its end,
// also after "Cancel"); "Download Selected" also while the Solar tab's run or a harvest
// goes.
void DownloadsForm::updateButtons() {
    const bool idle = !m_running && !m_building;
    XPButton201->setEnabled(idle);
    XPButton203->setEnabled(idle);
    // During a run the button is "Cancel" and goes dark only once it has been pressed; when idle
    // it needs no rebuild in progress and the Solar tab's permission.
    XPButton202->setEnabled(m_running ? !m_stopping : !m_building && m_runs.dialogRunAllowed());
}

void DownloadsForm::UpdateList() {
    // The DoEvents calls below could deliver another Refresh or timer tick; this guard keeps a
    // second rebuild or a rebuild during a run from starting.
    if (m_building || m_running)
        return;
    BusyCursor busy;
    m_building = true;
    updateButtons();

    XPLV4->clear();
    addColumns(200);
    const QList<Instrument>& insts = instruments();
    const QList<ImageSize>& sizes = imageSizes();
    // One step per collection, instruments outer and sizes inner: with 2 instruments and 3 sizes
    // the bar runs from 1 to 6.
    ProgressBar201->setMaximum(int(insts.size() * sizes.size()));
    int counter = 0;
    File1->setPath(m_state.SohoSavePath);
    // ImageNaming needs the folder with its trailing separator to build file paths.
    const QString folder = folderWithSeparator(m_state.SohoSavePath);
    for (const Instrument& inst : insts) {
        for (const ImageSize& size : sizes) {
            ProgressBar201->setValue(++counter);
            const QString name = inst.displayName;
            // Reads the page already on disk; the New count below reads m_state.imageLinks and
            // imageLinkCount right after this call.
            const LinkError error = m_harvest.GetLinks(size.word, name);
            // The pattern must be set before File1->count() below, which gives the Downloaded
            // column for this collection.
            File1->setPattern(collectionPattern(name, size.word));
            QString rowStatus = QStringLiteral("N/A");
            QString newCount;
            // Only a missing page or unknown collection leaves New blank; any other result still
            // counts missing JPEGs and shows "N/A" as status.
            if (error == LinkError::MissingPage || error == LinkError::UnknownCollection)
                rowStatus = QStringLiteral("No link page");
            else
                newCount = QString::number(countMissing(m_state.imageLinks, m_state.imageLinkCount,
                                                        {folder, name, size.word}));

            const QString key = tickKey(name, size.word);
            std::optional<bool> tick = readTick(m_settings.get(key));
            if (!tick) {
                // Never stored, or text no one can read as a tick: not ticked.
                m_settings.set(key, tickText(false));
                tick = false;
            }
            auto* item = new QTreeWidgetItem(
                {name, size.word, QString::number(File1->count()), newCount, rowStatus});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(SateliteColumn, *tick ? Qt::Checked : Qt::Unchecked);
            XPLV4->addTopLevelItem(item);
            // Lets the new row and the bar paint between collections; m_building and the disabled
            // buttons keep the events it runs from starting other work.
            platform::DoEvents();
        }
    }

    m_building = false;
    updateButtons();
    emit listBuilt();
    // A close asked for during the rebuild was put off until now.
    if (m_closeWhenDone)
        close();
}

// The run as the dialog shows it: the row's cells, status panel 3 and the main window's
// picture.
class DownloadsForm::RowView : public DownloadProgress {
public:
    // wanted is the count of missing JPEGs when the row starts, present the count of JPEGs already
    // on disk; the cells are worked out from these and the run's running totals.
    RowView(DownloadsForm& form, int row, int wanted, int present)
        : f(form), m_row(row), m_wanted(wanted), m_present(present) {}

    void checking(int position, int total) override {
        f.m_status.setPanelText(3, panelCheckingText(position, total));
    }
    void fetching(int, const QString&) override {}
    void fetched(const ImageResult& image) override {
        if (image.converted) {
            // Only the newest saved picture waits to be drawn. With conversions at 0, 40, 90 and
            // 130 ms, the first and the last are shown, and the ones at 40 and 90 never are;
            // m_pictureShown belongs to the form, so the spacing carries over from one collection
            // to the next.
            m_unshown = image.path;
            // Pictures that come faster than anyone can look at them are not all drawn;
            // drawing them would take most of the run's time.
            if (!f.m_pictureShown.isValid() || f.m_pictureShown.elapsed() >= kPictureIntervalMs)
                showPicture();
        }
        f.setCell(m_row, StatusColumn, rowProgressText(image.handled, m_wanted));
        // With wanted 12 and 3 saved, New reads 9 and Downloaded present plus 3; New never goes
        // below zero.
        f.setCell(m_row, NewColumn, QString::number(std::max(0, m_wanted - image.saved)));
        f.setCell(m_row, DownloadedColumn, QString::number(m_present + image.saved));
        // Runs the pending clicks and key presses, so a Cancel or Esc set here is seen when the
        // run asks cancelled() after this link.
        platform::DoEvents();
        f.m_status.setPanelText(3, panelProgressText(image.handled, m_wanted));
        // Positions outside 1..MaxImageLinks are not written into imageFilePaths.
        if (image.position >= 1 && image.position <= SharedState::MaxImageLinks)
            f.m_state.imageFilePaths[image.position] = image.path;
    }
    // Set by Cancel, Esc or a close during the run.
    bool cancelled() override { return f.m_state.UserCancel; }

    // The collection's last saved picture always shows.
    void finish() {
        if (!m_unshown.isEmpty())
            showPicture();
    }

private:
    void showPicture() {
        f.m_solar.display().showPicture(m_unshown);
        m_unshown.clear();
        f.m_pictureShown.start();
    }

    DownloadsForm& f;
    int m_row;
    int m_wanted;
    int m_present;
    QString m_unshown; // saved, not shown yet
};

void DownloadsForm::downloadClicked() {
    // While a run goes this click is "Cancel"; a second click after it does nothing.
    if (m_running) {
        if (m_stopping)
            return;
        // "Cancel": the run ends after its current image; nothing starts before that.
        m_state.UserCancel = true;
        m_stopping = true;
        setRunCaption(false);
        updateButtons();
        File1->refresh();
        return;
    }
    if (m_building || !m_runs.dialogRunAllowed())
        return;

    // Held in an optional so the busy cursor can end before the total message appears.
    std::optional<BusyCursor> busy(std::in_place);
    m_state.UserCancel = false;
    m_running = true;
    m_stopping = false;
    m_saved = 0;
    m_failed = 0;
    setRunCaption(true);
    m_runs.setDialogRunning(true);
    updateButtons();

    // The folder as the Solar tab makes it: one level.
    const QString folder = platform::resolveText(m_state.SohoSavePath);
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        QDir().mkdir(folder);
    File1->setPath(m_state.SohoSavePath);

    // The first ticked row always harvests. A later row harvests again only when the pages are
    // older than m_pageMaxAgeMs; with the default ten minutes, a row reached eleven minutes after
    // the harvest fetches them again.
    bool harvested = false;
    for (int row = 0; row < XPLV4->topLevelItemCount(); ++row) {
        if (!isTicked(row))
            continue;
        // Cancel is checked only for ticked rows, between one collection and the next.
        if (m_state.UserCancel)
            break; // asked between two collections
        XPLV4->scrollToItem(XPLV4->topLevelItem(row));
        setCell(row, StatusColumn, QStringLiteral("Checking..."));
        platform::DoEvents();
        // One harvest serves the run; pages grown old are fetched again.
        if (!harvested || m_harvest.pagesAgeMs() > m_pageMaxAgeMs) {
            m_state.StatusPanelBusy = true;
            m_harvest.LoadLinkPages();
            harvested = true;
        }
        // A cancel that came during the harvest ends the run before this row fetches anything,
        // marked "Canceled " with no failures.
        if (m_state.UserCancel) {
            setCell(row, StatusColumn, rowEndText(true, 0));
            break;
        }
        // Must come before DownloadImages, so that the run knows which collection may use its
        // spare look-ahead.
        startNextAhead(row);
        if (DownloadImages(row) == RowEnd::Cancelled)
            break;
    }
    // Transfers started for a following collection that no run took over, such as after a cancel
    // or the last row, are dropped here.
    m_run.dropCarried();

    // The cancel was this run's; the Solar tab's next run must not stop on it.
    m_state.UserCancel = false;
    m_state.StatusPanelBusy = false;
    m_running = false;
    m_stopping = false;
    setRunCaption(false);
    m_runs.setDialogRunning(false);
    updateButtons();
    File1->refresh();
    busy.reset();
    // A shutdown close gets no total message.
    if (!m_shutdown)
        m_messages.tellOk(this, kTitle, totalMessage(m_saved, m_failed));
    emit runEnded();
    // A close asked for during the run was put off until now.
    if (m_closeWhenDone)
        close();
}

// The next ticked collection, from the pages as they stand: its first transfers may
// start while this one's last images are converted.
void DownloadsForm::startNextAhead(int row) {
    // Looks only at the first ticked row after this one. Pages older than the limit will be
    // harvested again before that row, so links read now could be wrong; then, as with a missing
    // page or no ticked row left, nothing is carried over.
    for (int next = row + 1; next < XPLV4->topLevelItemCount(); ++next) {
        if (!isTicked(next))
            continue;
        const QString instrument = cell(next, SateliteColumn);
        const QString size = cell(next, SizeColumn);
        QStringList found;
        if (m_harvest.pagesAgeMs() > m_pageMaxAgeMs ||
            m_harvest.readLinks(size, instrument, found) == LinkError::MissingPage)
            break;
        // Slot 0 is left empty so found[i] lands at i+1, matching a run that walks links[total]
        // down to links[1]: three found links give a vector of four and a total of 3.
        QVector<QString> links(1);
        links += found;
        m_run.setNextCollection(links, int(found.size()),
                                {folderWithSeparator(m_state.SohoSavePath), instrument, size});
        return;
    }
    m_run.setNextCollection({}, 0, {});
}

DownloadsForm::RowEnd DownloadsForm::DownloadImages(int row) {
    const QString instrument = cell(row, SateliteColumn);
    const QString size = cell(row, SizeColumn);
    // The hidden combos show the collection in hand.
    SatTypeCombo->setCurrentText(instrument);
    SizeCombo->setCurrentText(size);
    m_state.StatusPanelBusy = true;
    // Parses the page just harvested into the shared link table that the lines below copy.
    const LinkError error = m_harvest.GetLinks(size, instrument);
    if (error == LinkError::MissingPage || error == LinkError::UnknownCollection) {
        setCell(row, NewColumn, QString());
        setCell(row, StatusColumn, QStringLiteral("No link page"));
        // A collection without a page is done, not cancelled, so the run goes on to the next
        // ticked row.
        return RowEnd::Done;
    }
    File1->setPattern(collectionPattern(instrument, size));
    m_state.collectionFileCount = File1->count();

    // The run walks the links as parsed now; the counts follow the pages just harvested.
    const int total = std::clamp(m_state.imageLinkCount, 0, SharedState::MaxImageLinks);
    // The walk keeps these links even if the events run during it refill m_state.imageLinks.
    const QVector<QString> links = m_state.imageLinks;
    const ImageNaming naming{folderWithSeparator(m_state.SohoSavePath), instrument, size};
    const int wanted = countMissing(links, total, naming);
    const int present = File1->count();
    setCell(row, DownloadedColumn, QString::number(present));
    setCell(row, NewColumn, QString::number(wanted));

    RowView view(*this, row, wanted, present);
    const RunSummary summary = m_run.run(links, total, naming, view);
    // Shows the last saved picture if the throttle held it back.
    view.finish();
    m_saved += summary.saved;
    m_failed += summary.failed;
    // A cancelled row with 2 failures reads "Canceled (2 failed)", a finished one with none
    // "Completed".
    setCell(row, StatusColumn, rowEndText(summary.cancelled, summary.failed));
    if (summary.cancelled)
        return RowEnd::Cancelled;
    // The main window's collection, from the pages just harvested.
    m_solar.index().refreshFromStoredPages();
    platform::DoEvents();
    return RowEnd::Done;
}

void DownloadsForm::escapePressed() {
    m_status.setPanelText(3, QStringLiteral("User Canceled"));
    // Also sets the flag when no run goes; downloadClicked clears it when the next run starts, so
    // a stray Esc does not stop that run.
    m_state.UserCancel = true;
}

void DownloadsForm::keyPressEvent(QKeyEvent* event) {
    // Esc cancels a run; it never closes the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        escapePressed();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DownloadsForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_mainWindow.followState)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // XOR of old and new state isolates a change of the minimised bit. From Minimized to NoState
    // the bit differs and the main window comes back; maximising alone does not pass it on.
    if ((change->oldState() ^ windowState()) & Qt::WindowMinimized)
        m_mainWindow.followState(windowState());
}

void DownloadsForm::storeTicks() {
    // Writes every row's tick, so closing keeps them even if a change was not stored on its own.
    for (int row = 0; row < XPLV4->topLevelItemCount(); ++row)
        m_settings.set(tickKey(cell(row, SateliteColumn), cell(row, SizeColumn)),
                       tickText(isTicked(row)));
}

void DownloadsForm::closeForShutdown() {
    // Set before close so closeEvent neither restores the main window nor picks a collection, and
    // a run ending later shows no message.
    m_shutdown = true;
    close();
}

void DownloadsForm::closeEvent(QCloseEvent* event) {
    if (m_running || m_building) {
        // Going now would take the list from under the run or the rebuild: the dialog
        // goes when it has ended, a run after its current image.
        m_closeWhenDone = true;
        if (m_running && !m_stopping)
            downloadClicked();
        event->ignore();
        return;
    }
    storeTicks();
    if (!m_shutdown && m_mainWindow.restore)
        m_mainWindow.restore();
    event->accept();
    File1->refresh();
    if (!m_shutdown) {
        // The main window's collection afresh, once the dialog has gone.
        SolarTab* solar = &m_solar;
        // The queued call runs after this dialog has been deleted; SolarTab is the context, so the
        // call goes with it if it is destroyed first.
        QTimer::singleShot(0, solar, [solar] { solar->chooseCurrentCollection(); });
    }
}

} // namespace solar
