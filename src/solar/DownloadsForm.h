#pragma once

#include "imaging/cDIBSection.h"
#include "solar/DownloadRun.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>

class QComboBox;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class SolarTab;
class StatusPanels;
struct SharedState;
namespace platform {
class HttpFetcher;
class MessageBoxes;
class SettingsStore;
} // namespace platform

namespace solar {

class CollectionRuns;
class FileList;
class LinkHarvest;

// `DownloadsForm`, "Sat Image Download": the 24 collections with the images each has on
// disk and the new ones its link page lists; the ticked ones are downloaded in one run.
//
// A run harvests the link pages once (again before a collection only when they have
// grown older than the page age), walks each ticked collection with the Solar tab's
// download run into the save folder, and reports in the main window's status bar and
// picture (the saved images as they come, at most ten a second, and each collection's
// last). While it goes the Solar tab cannot start a run of its own, and the other way
// round. The ticks live in the settings, "Soho EIT 171-Small" = "True" or "False".
class DownloadsForm : public QDialog {
    Q_OBJECT
public:
    // What the dialog does to the main window.
    struct MainWindow {
        // The dialog was minimised or restored from it: the main window follows.
        std::function<void(Qt::WindowStates dialogState)> followState;
        // The dialog closes: the main window comes back, in the normal state and shown.
        std::function<void()> restore;
    };
    // Both, for a main window that is a plain window.
    static MainWindow mainWindowOf(QWidget* window);

    // The columns of `XPLV4`.
    enum Column { SateliteColumn, SizeColumn, DownloadedColumn, NewColumn, StatusColumn };

    // Pages older than this when a run comes to its next collection are harvested again:
    // SOHO adds real-time images about every 12 minutes.
    static constexpr qint64 DefaultPageMaxAgeMs = 10 * 60 * 1000;

    DownloadsForm(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
                  platform::HttpFetcher& fetcher, platform::MessageBoxes& messages, SolarTab& solar,
                  MainWindow mainWindow, QWidget* parent = nullptr);
    ~DownloadsForm() override;

    // Shows the dialog and brings it forward; the list is built 100 ms after it first
    // shows.
    void showForm();
    // Rebuilds the list from the link pages on disk (no harvest) and the stored ticks.
    void UpdateList();
    // "Download Selected" starts a run over the ticked rows; "Cancel" ends it after the
    // current image. A click that reaches it while it is off does nothing.
    void downloadClicked();
    // The main window is closing: the ticks are stored and the dialog goes (after its
    // run, which the main window has asked to stop), leaving the main window alone.
    void closeForShutdown();

    bool isRunning() const { return m_running; }
    bool isBuilding() const { return m_building; }
    void setLookAhead(int transfers) { m_run.setLookAhead(transfers); }
    void setPageMaxAge(qint64 ms) { m_pageMaxAgeMs = ms; }

    QTreeWidget* XPLV4;
    QProgressBar* ProgressBar201;
    QPushButton* XPButton203; // "Refresh"
    QPushButton* XPButton202; // "Download Selected" / "Cancel"
    QPushButton* XPButton201; // "Close"
    QTimer* LoadFormTimer;
    QComboBox* SatTypeCombo; // hidden: the collection being downloaded
    QComboBox* SizeCombo;
    FileList* File1; // hidden: the images of one collection

signals:
    void listBuilt(); // a rebuild has ended
    void runEnded();  // a run has ended, its message answered

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class RowView;
    enum class RowEnd { Done, Cancelled };

    RowEnd DownloadImages(int row);
    void startNextAhead(int row);
    void escapePressed();
    void addColumns(int statusWidth);
    bool isTicked(int row) const;
    QString cell(int row, Column column) const;
    void setCell(int row, Column column, const QString& text);
    void setRunCaption(bool running);
    void updateButtons();
    void storeTicks();

    SharedState& m_state;
    platform::SettingsStore& m_settings;
    StatusPanels& m_status;
    platform::MessageBoxes& m_messages;
    SolarTab& m_solar;
    LinkHarvest& m_harvest;
    CollectionRuns& m_runs;
    MainWindow m_mainWindow;
    cDIBSection m_dib;
    DownloadRun m_run;
    qint64 m_pageMaxAgeMs = DefaultPageMaxAgeMs;

    bool m_loaded = false;
    bool m_building = false;
    bool m_running = false;
    bool m_stopping = false;
    bool m_closeWhenDone = false;
    bool m_shutdown = false;
    QElapsedTimer m_pictureShown;
    int m_saved = 0;  // images saved in this run
    int m_failed = 0; // images that could not be saved
};

} // namespace solar
