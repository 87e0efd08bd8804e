/*
 * Builds the Solar tab's picture side and places its controls. Picture2 is created first at its
 * design size; the latest-image viewer and the collection viewer are then made around it, and each
 * resize of Picture2 moves the caption and selector below it. layoutControls converts the current
 * sizes to twips, lets solarTabPlaces compute the places, and lines the scroll bar and step
 * buttons up under the collection list.
 */
#include "solar/SolarViewer.h"

#include "platform/Twips.h"
#include "solar/CollectionViewer.h"
#include "solar/LatestImageViewer.h"
#include "solar/ViewerLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

constexpr double kPictureTopTwips = 310;
constexpr double kDesignListTopTwips = 3000;
constexpr double kDesignListBottomGapTwips = 3800;
constexpr double kDesignListWidthTwips = 3060;
// Design place of the collection list, used while the real list has no parent widget.
constexpr double kListLeftTwips = 60;

} // namespace

SolarViewer::SolarViewer(SharedState& state, platform::SettingsStore& settings,
                         StatusPanels& status, platform::MessageBoxes& messages,
                         solar::SiteFetch fetch, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SolarViewer"));

    Picture2 = new ViewerPicture(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    // Empty, the box has its design size, so the selector under it starts at its design
    // place.
    const int side =
        platform::twips::toPixels(solar::kPicture2DesignTwips, platform::twips::perPixel(this));
    Picture2->resize(side, side);

    m_latest = std::make_unique<solar::LatestImageViewer>(state, settings, status, messages,
                                                          *Picture2, std::move(fetch), this);
    // The collection viewer takes the latest-image viewer, so it is made second and reset first in
    // the destructor.
    m_collection =
        std::make_unique<solar::CollectionViewer>(state, messages, *Picture2, *m_latest, this);
    // Connected once both parts exist, since placeUnderPicture reads the latest-image viewer's
    // controls.
    connect(Picture2, &ViewerPicture::resized, this, &SolarViewer::placeUnderPicture);

    layoutControls();
}

// The parts go before the widgets they are wired to.
SolarViewer::~SolarViewer() {
    m_collection.reset();
    m_latest.reset();
}

void SolarViewer::setCollectionList(QTreeWidget* list) {
    m_collection->setCollectionList(list);
    layoutControls();
}

QList<QWidget*> SolarViewer::placedControls() const {
    const solar::CollectionViewer& c = *m_collection;
    return {Picture2,       m_latest->Label4, m_latest->Combo1, c.ImageHScroll, c.XPButton2011,
            c.XPButton2012, c.XPButton2013,   c.XPButton2014,   c.XPButton2015};
}

void SolarViewer::placeUnderPicture() {
    const double tpp = platform::twips::perPixel(this);
    QLabel* label = m_latest->Label4;
    QComboBox* combo = m_latest->Combo1;
    const solar::UnderPicture u = solar::placeUnderPicture(
        solar::pageYToTabY(Picture2->y(), tpp), platform::twips::toTwips(Picture2->height(), tpp),
        platform::twips::toTwips(label->height(), tpp), solar::pageYToTabY(height(), tpp));
    // Only the vertical positions change; each control keeps its x.
    label->move(label->x(), solar::tabYToPageY(u.label4Top, tpp));
    combo->move(combo->x(), solar::tabYToPageY(u.combo1Top, tpp));
}

void SolarViewer::layoutControls() {
    using platform::twips::toPixels;
    using platform::twips::toTwips;
    const double tpp = platform::twips::perPixel(this);
    const double tabHeight = solar::pageYToTabY(height(), tpp);
    QRect listRect(toPixels(kListLeftTwips, tpp), solar::tabYToPageY(kDesignListTopTwips, tpp),
                   toPixels(kDesignListWidthTwips, tpp),
                   toPixels(tabHeight - kDesignListBottomGapTwips, tpp));
    const QTreeWidget* list = m_collection->collectionList();
    if (list && list->parentWidget())
        listRect = QRect(mapFrom(window(), list->mapTo(window(), QPoint(0, 0))), list->size());

    QLabel* label = m_latest->Label4;
    QComboBox* combo = m_latest->Combo1;
    const solar::SolarTabPlaces places = solar::solarTabPlaces(
        {toTwips(width(), tpp), tabHeight, solar::pageYToTabY(Picture2->y(), tpp),
         toTwips(Picture2->width(), tpp), toTwips(Picture2->height(), tpp),
         toTwips(label->width(), tpp), toTwips(label->height(), tpp),
         solar::pageYToTabY(listRect.y(), tpp), toTwips(std::max(listRect.height(), 0), tpp)});

    Picture2->move(toPixels(places.pictureLeft, tpp),
                   std::max(0, solar::tabYToPageY(kPictureTopTwips, tpp)));
    label->move(toPixels(places.label4Left, tpp), solar::tabYToPageY(places.under.label4Top, tpp));
    combo->setGeometry(toPixels(places.combo1Left, tpp),
                       solar::tabYToPageY(places.under.combo1Top, tpp),
                       toPixels(places.combo1Width, tpp), combo->height());

    solar::CollectionViewer& c = *m_collection;
    const int scrollTop = solar::tabYToPageY(places.scrollTop, tpp);
    c.ImageHScroll->setGeometry(listRect.x(), scrollTop, std::max(listRect.width(), 1),
                                c.ImageHScroll->sizeHint().height());
    int x = listRect.x();
    const int buttonsTop = solar::tabYToPageY(places.buttonsTop, tpp);
    for (QPushButton* b :
         {c.XPButton2011, c.XPButton2012, c.XPButton2013, c.XPButton2014, c.XPButton2015}) {
        b->move(x, buttonsTop);
        // Buttons run left to right from the list's left edge, 4 pixels apart, each at its current
        // width.
        x += b->width() + 4;
    }
    // Right-aligned to the list, since QRect::right() is x + width − 1, but at least 8 pixels
    // after the last step button: with the list spanning 4–207 and a 60-pixel button it starts at
    // 148 unless the step buttons end past 140.
    c.XPButton207->move(std::max(x + 4, listRect.right() + 1 - c.XPButton207->width()), buttonsTop);
}
