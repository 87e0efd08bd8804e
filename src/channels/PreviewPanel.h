#pragma once

#include "channels/PreviewCells.h"
#include "channels/PreviewWall.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QGroupBox>
#include <QImage>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class TvTab;
class WebView;
struct SharedState;
namespace platform {
class FetchJob;
class HttpFetcher;
class SettingsStore;
} // namespace platform

namespace channels {

// One picture of the wall (`PreviewPic1`..`PreviewPic8`): the last still that arrived,
// scaled into the cell on a dark blue ground; a click starts the cell's channel.
class PreviewPicture : public QAbstractButton {
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    static QColor background() { return {0, 0, 192}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// `XPFrame201`, "Nasa TV Previews": the preview wall over the TV tab's player area. Its
// eight stills are fetched all at once, each stored only when it arrived whole and shown
// as soon as it is there; a still that fails keeps the cell's last picture. While the
// wall is open, `PreviewRefreshTimer` has the hidden `NasaPreviewBrowser` reload its local
// page, and each completed download of that view refreshes the wall.
class PreviewPanel : public QGroupBox, public PreviewWall {
    Q_OBJECT
public:
    // The stills come from `kscVideoServer` of `settings`; the panel sits on `tab`, whose
    // selector and player its clicks use. `browser` may be null (no pacing then).
    PreviewPanel(SharedState& state, const platform::SettingsStore& settings,
                 platform::HttpFetcher& fetcher, TvTab& tab, WebView* browser);
    ~PreviewPanel() override;

    void ShowPreviewPanel() override;
    // Starts a refresh; one asked for while another runs follows it.
    void PreviewUpdate() override;
    void EnablePreviewRefreshTimer() override;
    QList<QWidget*> placedControls() const override;

    void PreviewRefreshTimer_Timer(); // one tick of `PreviewRefreshTimer`
    // The clock of the "Last Updated" label.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    PreviewPicture* picture(int cell) const { return m_pictures.at(cell - 1); } // 1..8
    QLabel* caption(int cell) const { return m_captions.at(cell - 1); }         // `Label9`..
    QPushButton* closeButton() const { return XPButton2018; }
    QLabel* updateLabel() const { return UpdateLabel; }
    QTimer* refreshTimer() const { return PreviewRefreshTimer; }
    bool refreshing() const { return m_refreshing; }

signals:
    void pictureShown(int cell);
    // A refresh has ended: every still answered, the label set, the timer on.
    void refreshed();

private:
    void startRefresh();
    void stillFetched(int index);
    void finishRefresh();
    void pictureClicked(int index);
    void closeClicked();

    SharedState& m_state;
    const platform::SettingsStore& m_settings;
    platform::HttpFetcher& m_fetcher;
    TvTab& m_tab;
    QPointer<WebView> m_browser;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };

    std::array<PreviewPicture*, PreviewCellCount> m_pictures{};
    std::array<QLabel*, PreviewCellCount> m_captions{};
    QPushButton* XPButton2018 = nullptr; // "Close"
    QLabel* UpdateLabel = nullptr;
    QTimer* PreviewRefreshTimer = nullptr;

    std::array<std::unique_ptr<platform::FetchJob>, PreviewCellCount> m_jobs;
    int m_outstanding = 0;
    int m_queued = 0;
    bool m_refreshing = false;
};

} // namespace channels
