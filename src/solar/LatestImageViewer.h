#pragma once

#include "solar/SiteList.h"

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QWidget;
class StatusPanels;
class ViewerPicture;
struct SharedState;
namespace platform {
class MessageBoxes;
class SettingsStore;
} // namespace platform

namespace solar {

// The latest-image viewer of the Solar tab: the selector `Combo1` with its caption
// `Label4`, the site list behind it, and the latest image of the chosen site shown in the
// picture `Picture2`, the window fitted to it.
class LatestImageViewer : public QObject {
    Q_OBJECT
public:
    // `Combo1` and `Label4` are made children of `widgetParent`; the caller places them.
    LatestImageViewer(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
                      platform::MessageBoxes& messages, ViewerPicture& picture, SiteFetch fetch,
                      QWidget* widgetParent);

    void setFetch(SiteFetch fetch);
    void setChannelReload(std::function<void()> reload); // run at the end of LoadCombos

    void LoadCombos();  // the selector from the site list
    bool UpdateSites(); // fetches the site list; also sets state.UpdateFetchOk
    void LoadLatestImage();
    // The fallback of a collection with no local images: the site of that name.
    void showLatestOf(const QString& siteName);

    QComboBox* Combo1;
    QLabel* Label4;

signals:
    void pictureShown(const QString& path);

private:
    void fitWindowToPicture();

    SharedState& m_state;
    platform::SettingsStore& m_settings;
    StatusPanels& m_status;
    platform::MessageBoxes& m_messages;
    ViewerPicture& m_picture;
    SiteFetch m_fetch;
    std::function<void()> m_channelReload;
};

} // namespace solar
