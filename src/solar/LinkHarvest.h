#pragma once

#include "solar/Catalogue.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>

#include <functional>

class QProgressBar;
class StatusPanels;
struct SharedState;
namespace platform {
class HttpFetcher;
class SettingsStore;
} // namespace platform

namespace solar {

// `LoadingWeblinks`: the small borderless form shown while the link pages are fetched.
class LoadingWeblinks : public QDialog {
    Q_OBJECT
public:
    explicit LoadingWeblinks(QWidget* parent = nullptr);
    QProgressBar* ProgressBar201;
    void centreOnScreen();
};

// Fetches the 24 link pages and parses one of them into the shared link table.
class LinkHarvest : public QObject {
    Q_OBJECT
public:
    LinkHarvest(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
                platform::HttpFetcher& fetcher, QObject* parent = nullptr);
    ~LinkHarvest() override;

    // Enables or disables the seven collection buttons ("Download New Images", "More"
    // and the five step buttons).
    void setCollectionButtons(std::function<void(bool enabled)> setEnabled);

    // Fetches all 24 link pages into the application folder. The fetches run side by
    // side; progress, status texts and the files on disk follow the fixed order. A page
    // that does not arrive keeps its earlier copy, and the closing status text names it.
    void LoadLinkPages();
    // The pages the last harvest could not fetch, as "EIT-304 Large".
    QStringList failedPages() const { return m_failed; }
    // Milliseconds since the last harvest ended; -1 before the first.
    qint64 pagesAgeMs() const;

    // Parses the stored link page of a collection into imageLinks / imageLinkCount and
    // writes the collection's two list files. A missing page or unknown collection
    // leaves no links; any other fault keeps the links found before it. The error is
    // the caller's to act on.
    LinkError GetLinks(const QString& ImageSize, const QString& SatType);
    // The same parse into `links` (absolute URLs in page order), leaving the link table
    // and the list files alone.
    LinkError readLinks(const QString& ImageSize, const QString& SatType, QStringList& links) const;

    // The list files of the collection parsed last.
    bool SaveFileList();
    bool SaveWebLink();

    LoadingWeblinks* loadingForm();

private:
    SharedState& m_state;
    platform::SettingsStore& m_settings;
    StatusPanels& m_status;
    platform::HttpFetcher& m_fetcher;
    std::function<void(bool)> m_setButtons;
    LoadingWeblinks* m_form = nullptr;
    QString m_parsedType;
    QString m_parsedSize;
    QStringList m_failed;
    QElapsedTimer m_harvested;
};

// The closing status text of a harvest of `total` pages of which `failed` did not arrive.
QString harvestOutcome(const QStringList& failed, int total);

} // namespace solar
