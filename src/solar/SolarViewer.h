#pragma once

#include "solar/SiteList.h"
#include "solar/ViewerPicture.h"

#include <QWidget>

#include <memory>

class QTreeWidget;
class StatusPanels;
struct SharedState;
namespace platform {
class MessageBoxes;
class SettingsStore;
} // namespace platform
namespace solar {
class CollectionViewer;
class LatestImageViewer;
} // namespace solar

// The Solar tab's picture side: the picture `Picture2`, shared by the collection viewer
// (scroll bar, five step buttons, animation timer, "More") and the latest-image viewer
// (`Combo1` with its caption `Label4` and the site list behind it).
//
// Its coordinates are those of the tab page: the owner makes it fill the page, lower()s
// it, and puts its own controls (selectors, collection list, counters) on the page
// above it; the viewer has no background, so those stay visible and clickable.
class SolarViewer : public QWidget {
    Q_OBJECT
public:
    SolarViewer(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
                platform::MessageBoxes& messages, solar::SiteFetch fetch = {},
                QWidget* parent = nullptr);
    ~SolarViewer() override;

    solar::CollectionViewer& collection() const { return *m_collection; }
    solar::LatestImageViewer& latest() const { return *m_latest; }

    // The collection list `XPLV4` (see CollectionViewer); the controls under it follow
    // its place.
    void setCollectionList(QTreeWidget* list);

    // The controls the main window's layout places.
    QList<QWidget*> placedControls() const;

    // First placement of the viewer's controls for the page's current size, by the solar
    // tab's layout rule; afterwards the main window's layout places them.
    void layoutControls();

    ViewerPicture* Picture2;

private:
    void placeUnderPicture();

    std::unique_ptr<solar::LatestImageViewer> m_latest;
    std::unique_ptr<solar::CollectionViewer> m_collection;
};
