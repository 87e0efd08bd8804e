#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class SolarViewer;
class StatusPanels;
struct SharedState;
namespace platform {
class HttpFetcher;
class MessageBoxes;
class SettingsStore;
} // namespace platform
namespace solar {
class CollectionDisplay;
class CollectionIndex;
class CollectionRuns;
class FileList;
class ImageDownloads;
class LinkHarvest;
} // namespace solar

// Tab 5, "Solar": collections of SOHO images, their download, viewer and the latest image.
//
// The page holds the selectors `SatTypeCombo` / `SizeCombo`, the collection list `XPLV4`
// with its counters, the "Download New Images" button `XPButton205` and the hidden file
// list `File1`; the viewer (`Picture2`, `ImageHScroll`, the step buttons, "More", the
// latest-image selector) lies under them and fills the page. The fetcher and the message
// boxes are the main window's.
class SolarTab : public QWidget {
    Q_OBJECT
public:
    SolarTab(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
             platform::HttpFetcher& fetcher, platform::MessageBoxes& messages,
             QWidget* parent = nullptr);
    ~SolarTab() override;

    // Run at the end of LoadCombos: reloads the channel catalogue.
    void setChannelReload(std::function<void()> reload);
    // "More": the multi-collection download dialog.
    void setMoreAction(std::function<void()> action);

    void initSelectors(); // `SatTypeCombo` / `SizeCombo` filled, "Soho EIT 171" / "Medium"
    void LoadCombos();    // the latest-image selector from the site list
    void UpdateSites();   // fetches the site list (delayed start-up checks)
    void stopAnimation(); // `PlaybackTimer` off
    // The tab became current: folder, file pattern, refresh. Returns the description of
    // a failure (the save folder could not be made), empty when all went well.
    QString showTab();

    // The tab's controls that the main window's layout places.
    QList<QWidget*> placedControls() const;

    // The parts, for the download dialog and for tests.
    platform::HttpFetcher& fetcher() const;
    solar::FileList& File1() const;
    solar::LinkHarvest& harvest() const;
    solar::CollectionIndex& index() const;
    solar::ImageDownloads& downloads() const;
    SolarViewer& viewer() const;
    // Who works on the link table: the harvest, this tab's run, the dialog's run.
    solar::CollectionRuns& runs() const;
    // `Picture2` and `ImageHScroll` as a download run uses them.
    solar::CollectionDisplay& display() const;

    void UpdateFileList();
    // The collection-choice rule for the collection the selectors show (with harvest,
    // and the latest image when it has no local images).
    void chooseCurrentCollection();

    QComboBox* SatTypeCombo;
    QComboBox* SizeCombo;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    void placeOwnControls();

    struct Private;
    Private* d;
};
