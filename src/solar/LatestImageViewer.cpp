/*
 * Fills the site selector Combo1 from the shared site list and shows the latest image of the
 * chosen site. Choosing an entry runs LoadLatestImage under a busy cursor. It checks the site's
 * record with refusalText, downloads the image through the SiteFetch callbacks, decodes it onto
 * the picture and resizes the window to fit. A failure or refusal is reported in a message box
 * only after the status text and cursor have been restored.
 */
#include "solar/LatestImageViewer.h"

#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "solar/BusyCursor.h"
#include "solar/ViewerFrames.h"
#include "solar/ViewerLayout.h"
#include "solar/ViewerPicture.h"

#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

#include <optional>

namespace solar {

namespace {

const QString kMessageTitle = QStringLiteral("Skyvane");

// Why the record's image is not fetched; empty when it may be.
QString refusalText(const QString& name, const QString& suffix, const QString& url) {
    const QString head = QStringLiteral("The latest image of \"%1\" was not fetched: ").arg(name);
    // The file name checks return at once, so a record with both a bad name and a bad address is
    // told only about the name.
    switch (siteFileRefusal(name, suffix)) {
    case SiteFileRefusal::UnsafeName:
        return head + QStringLiteral("its name in the site list does not make a plain file name.");
    case SiteFileRefusal::NotAPicture:
        return head + QStringLiteral("its file name in the site list, \"%1\", is not that of a "
                                     "picture (.jpg, .jpeg, .gif or .png).")
                          .arg(name + suffix);
    case SiteFileRefusal::ProgramFile:
        return head + QStringLiteral("its file name in the site list, \"%1\", is one of the "
                                     "program's own files.")
                          .arg(name + suffix);
    case SiteFileRefusal::None:
        break;
    }
    if (!isFetchableSiteUrl(url))
        return head + QStringLiteral("its address in the site list is not a web address.");
    return {};
}

} // namespace

LatestImageViewer::LatestImageViewer(SharedState& state, platform::SettingsStore& settings,
                                     StatusPanels& status, platform::MessageBoxes& messages,
                                     ViewerPicture& picture, SiteFetch fetch, QWidget* widgetParent)
    : QObject(widgetParent), m_state(state), m_settings(settings), m_status(status),
      m_messages(messages), m_picture(picture), m_fetch(std::move(fetch)) {
    setObjectName(QStringLiteral("LatestImageViewer"));

    Label4 = new QLabel(QStringLiteral("Show Latest Satalite Image"), widgetParent);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->adjustSize();

    Combo1 = new QComboBox(widgetParent);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    // Typed text stays out of the list yet can still be looked up by findSite through currentText.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setEditText(QStringLiteral("Select Satalite"));
    Combo1->setMinimumContentsLength(18);
    Combo1->adjustSize();
    Label4->setBuddy(Combo1);

    connect(Combo1, &QComboBox::activated, this, [this] {
        BusyCursor busy;
        LoadLatestImage();
    });
}

void LatestImageViewer::setFetch(SiteFetch fetch) {
    m_fetch = std::move(fetch);
}

void LatestImageViewer::setChannelReload(std::function<void()> reload) {
    m_channelReload = std::move(reload);
}

void LatestImageViewer::LoadCombos() {
    // The current text is kept across clear and addItems, which would otherwise replace it.
    const QString text = Combo1->currentText();
    const QStringList names = loadSiteList(m_state);
    Combo1->clear();
    Combo1->addItems(names);
    Combo1->setEditText(text);
    if (m_channelReload)
        m_channelReload();
}

bool LatestImageViewer::UpdateSites() {
    return updateSiteList(m_state, m_settings.endpoint(QStringLiteral("vendorServer")),
                          m_fetch.downloadFile);
}

void LatestImageViewer::showLatestOf(const QString& siteName) {
    Combo1->setEditText(siteName);
    LoadLatestImage();
}

void LatestImageViewer::LoadLatestImage() {
    m_status.setPanelText(3, QStringLiteral("Loading Latest Image..."));
    // Held in an optional so that it can be reset before the message boxes, which then show with
    // the normal cursor.
    std::optional<BusyCursor> busy(std::in_place);
    QString failure;
    QString refused;

    const int k = findSite(m_state, Combo1->currentText());
    // Only a result above 0 is used; any other result shows no picture and no message.
    if (k > 0) {
        const QString name = m_state.siteNames.at(k);
        const QString suffix = m_state.siteSuffixes.at(k);
        const QString url = m_state.siteUrls.at(k);
        refused = refusalText(name, suffix, url);
        if (refused.isEmpty()) {
            const QString path = siteImagePath(name, suffix);
            // Without a downloadImage callback, whatever file is already on disk is shown.
            if (m_fetch.downloadImage)
                m_fetch.downloadImage(url, path);
            const QString local = platform::resolvePath(path);
            // A file that is still missing is not a failure: no message is shown, and the window
            // is fitted to the picture as it stands.
            if (platform::FileExists(local)) {
                QString error;
                const QImage image = decodePicture(local, &error);
                if (image.isNull()) {
                    // A decoder that gives no error text still produces a message.
                    failure = error.isEmpty() ? QStringLiteral("Invalid picture") : error;
                } else {
                    m_picture.setPicture(image);
                    emit pictureShown(local);
                }
            }
            if (failure.isEmpty())
                fitWindowToPicture();
        }
    }

    m_status.setPanelText(3, QStringLiteral("Ready"));
    busy.reset();
    QWidget* parent = qobject_cast<QWidget*>(this->parent());
    // Only one of these can be set, because a refusal skips the fetch entirely.
    if (!failure.isEmpty())
        m_messages.tellOk(parent, kMessageTitle,
                          QStringLiteral("There was an error loading the latest image\n\n") +
                              failure);
    else if (!refused.isEmpty())
        m_messages.tellOk(parent, kMessageTitle, refused);
}

void LatestImageViewer::fitWindowToPicture() {
    QWidget* win = m_picture.window();
    // A maximized window, or a picture that is in no window, is left as it is.
    if (!win || (win->windowState() & Qt::WindowMaximized))
        return;
    int statusHeight = 0;
    if (const auto* bar = win->findChild<QStatusBar*>(); bar && bar->isVisibleTo(win))
        statusHeight = bar->height();
    QSize size = fittedWindowSize({win->size(), m_picture.mapTo(win, QPoint(0, 0)),
                                   m_picture.size(), statusHeight, Combo1->height()});
    // Never larger than the screen can show.
    if (const QScreen* screen = win->screen())
        size = size.boundedTo(screen->availableSize());
    // The state is cleared before the resize, so a minimized or full-screen window takes the new
    // size.
    win->setWindowState(Qt::WindowNoState);
    win->resize(size);
}

} // namespace solar
