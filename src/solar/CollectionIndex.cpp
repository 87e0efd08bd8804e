/*
 * Shows the saved images of the chosen instrument and size: a two-column list of dates and file
 * names, four read-only text fields, and a timer that makes the new-image count flash. refresh
 * re-reads the files, rebuilds the rows and, when asked, loads the link pages. It repeats if
 * another refresh was asked for during loading, then reads the links for the current choice, shows
 * the counts, and appends one row for each linked image not yet saved as a jpg. Counts and links
 * pass through the shared SharedState.
 */
#include "solar/CollectionIndex.h"

#include "platform/Paths.h"
#include "platform/SharedState.h"
#include "solar/Catalogue.h"
#include "solar/FileList.h"
#include "solar/LinkHarvest.h"
#include "solar/SolarServices.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace solar {

void setTextColour(QLineEdit* field, const QColor& colour) {
    QPalette p = field->palette();
    p.setColor(QPalette::Text, colour);
    field->setPalette(p);
}

QColor textColour(const QLineEdit* field) {
    return field->palette().color(QPalette::Text);
}

static QLineEdit* makeField(const QString& name, const QString& accessible, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setAccessibleName(accessible);
    QFont small = field->font();
    // The text is shown at 90% of the field's current point size.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    field->setFont(small);
    // Show the start of the text, as a label would, not the end where the cursor goes.
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field] { field->setCursorPosition(0); });
    return field;
}

CollectionIndex::CollectionIndex(SharedState& state, LinkHarvest& harvest, FileList& files,
                                 QComboBox* satType, QComboBox* size, QWidget* widgetParent)
    : QObject(widgetParent), m_state(state), m_harvest(harvest), m_files(files), m_satType(satType),
      m_size(size) {
    XPLV4 = new QTreeWidget(widgetParent);
    XPLV4->setObjectName(QStringLiteral("XPLV4"));
    XPLV4->setAccessibleName(QStringLiteral("Collection images"));
    XPLV4->setToolTip(QStringLiteral("Right Click to delete file from system"));
    XPLV4->setRootIsDecorated(false);
    XPLV4->setUniformRowHeights(true);
    XPLV4->setAllColumnsShowFocus(true);
    XPLV4->setSelectionBehavior(QAbstractItemView::SelectRows);
    XPLV4->setSelectionMode(QAbstractItemView::SingleSelection);
    XPLV4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    XPLV4->header()->setMinimumSectionSize(50);
    // The list is narrow (3060 twips): the date takes what its text needs and the file
    // name the rest, cut at its start so that the time stamp that tells rows apart shows.
    XPLV4->header()->setStretchLastSection(true);
    XPLV4->header()->setDefaultSectionSize(50); // what the stretched name keeps at least
    XPLV4->header()->setSectionsClickable(false);
    XPLV4->setTextElideMode(Qt::ElideLeft);

    FILabel =
        makeField(QStringLiteral("FILabel"), QStringLiteral("First image date"), widgetParent);
    LILabel = makeField(QStringLiteral("LILabel"), QStringLiteral("Last image date"), widgetParent);
    TotIMLabel = makeField(QStringLiteral("TotIMLabel"), QStringLiteral("Images in collection"),
                           widgetParent);
    NewImagesLabel = makeField(QStringLiteral("NewImagesLabel"),
                               QStringLiteral("New images available"), widgetParent);

    FlashTimer = new QTimer(this);
    FlashTimer->setObjectName(QStringLiteral("FlashTimer"));
    // The colour changes on each 500 ms tick, so one dark-red and black cycle takes a second.
    FlashTimer->setInterval(500);
    connect(FlashTimer, &QTimer::timeout, this, &CollectionIndex::flashTick);
}

void CollectionIndex::flashTick() {
    // m_flashRed picks this tick's colour and is then flipped for the next tick.
    setTextColour(NewImagesLabel, m_flashRed ? flashDarkRed() : QColor(Qt::black));
    m_flashRed = !m_flashRed;
}

void CollectionIndex::addRow(const QString& date, const QString& name, const QColor& colour) {
    // Giving the list as parent appends the row at the end; both columns then take the colour.
    auto* row = new QTreeWidgetItem(XPLV4, {date, name});
    for (int c = 0; c < 2; ++c)
        row->setForeground(c, colour);
}

void CollectionIndex::CompileImageDetails() {
    // Updates are switched off while rows are added, so the list repaints once at the end.
    XPLV4->setUpdatesEnabled(false);
    XPLV4->clear();
    XPLV4->setColumnCount(2);
    XPLV4->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("  Filename")});
    // The text and the item view's margins on both sides, with a pixel to spare.
    const int margin =
        XPLV4->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, XPLV4) + 1;
    // This is the width of the widest date text plus the margin on each side plus two pixels. For
    // example, an advance of 110 with a margin of 3 gives 110 + 6 + 2 = 118, and the width is
    // never less than 50.
    const int dateWidth =
        XPLV4->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 : 00:00")) + 2 * margin +
        2;
    XPLV4->header()->resizeSection(0, std::max(50, dateWidth));
    for (const QString& name : m_files.entries())
        addRow(GetImageDate(name), name, Qt::black);
    XPLV4->setUpdatesEnabled(true);
}

void CollectionIndex::showCollectionCounts() {
    const int count = m_files.count();
    // Shows the dates of the first and last entries in the file list's order.
    FILabel->setText(QStringLiteral("First Image Date ") + GetImageDate(m_files.entry(0)));
    LILabel->setText(QStringLiteral("Last Image Date ") + GetImageDate(m_files.entry(count - 1)));
    // The count is stored in shared state as well as shown.
    m_state.collectionFileCount = count;
    TotIMLabel->setText(QStringLiteral("Total Images in collection ") + QString::number(count));
}

QList<QTreeWidgetItem*> CollectionIndex::rowsWithDate(const QString& date) const {
    // Matches whole, case-sensitive text in the date column only.
    return XPLV4->findItems(date, Qt::MatchExactly | Qt::MatchCaseSensitive, 0);
}

void CollectionIndex::UpdateFileList() {
    refresh(true);
}

void CollectionIndex::refreshFromStoredPages() {
    refresh(false);
}

void CollectionIndex::refresh(bool harvest) {
    // LoadLinkPages lets events run, so a refresh asked for meanwhile only sets the flag, and the
    // running refresh goes round again.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    // This starts true when no harvest is wanted, so pages are never loaded; otherwise they are
    // loaded at most once, however many times the loop repeats.
    bool harvested = !harvest;
    do {
        m_refreshAgain = false;
        m_files.refresh();
        CompileImageDetails();
        if (m_display)
            m_display->setFrameMaximum(m_files.count() > 0 ? m_files.count() - 1 : 1);
        if (!harvested) {
            // The only step that lets events run; the pages serve a choice made meanwhile.
            m_harvest.LoadLinkPages();
            harvested = true;
        }
    } while (m_refreshAgain);

    // A page that is missing or faulty leaves the links found in it, possibly none:
    // then no image counts as new.
    m_harvest.GetLinks(m_size->currentText(), m_satType->currentText());
    // Reads the selectors only after the loop, so a choice changed during loading is the one used.
    showCollectionCounts();
    addNewImageRows();
    // The flag is cleared only at the very end, so the counts and new rows are also covered by the
    // guard.
    m_refreshing = false;
}

void CollectionIndex::markNewImages() {
    // Rebuilds the rows without re-reading the files or the links.
    CompileImageDetails();
    addNewImageRows();
}

void CollectionIndex::addNewImageRows() {
    const QString type = m_satType->currentText();
    const QString size = m_size->currentText();
    const QString folder = folderWithSeparator(m_state.SohoSavePath);
    m_state.newImageCount = 0;
    // Links sit at positions 1 to the count, capped at MaxImageLinks, and are visited from the
    // last down, so their rows follow the file rows in reverse link order.
    for (int i = std::min(m_state.imageLinkCount, SharedState::MaxImageLinks); i >= 1; --i) {
        const QString link = m_state.imageLinks.at(i);
        // A link with an unsafe stamp gets no path built from it and is not counted.
        if (!isSafeStamp(linkStamp(link)))
            continue;
        // An image already saved as a jpg in the save folder is not new.
        if (platform::FileExists(jpgPath(folder, type, size, link)))
            continue;
        ++m_state.newImageCount;
        addRow(GetWebDate(link), QStringLiteral("New Download"), newRowColour());
    }

    // Set to black so the label stays black when the timer is stopped below.
    setTextColour(NewImagesLabel, Qt::black);
    NewImagesLabel->setText(QStringLiteral("New Images Avail For Download ") +
                            QString::number(m_state.newImageCount));
    if (m_state.newImageCount > 0)
        FlashTimer->start();
    else
        FlashTimer->stop();
}

} // namespace solar
