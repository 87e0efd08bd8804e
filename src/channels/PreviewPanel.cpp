/*
 * Builds the preview wall: a group box over the player's area holding eight caption-and-picture
 * cells placed from twip measures, a Close button and a last-updated label. A refresh starts when
 * the browser reports DownloadComplete while PreviewShown is set. startRefresh deletes the old
 * local stills and fetches all eight; stillFetched shows each one as it lands and counts down.
 * finishRefresh then stamps the time, starts the refresh timer and runs one queued refresh. The
 * refresh timer reloads a local page in the browser, and a picture click or Close clears
 * PreviewShown to wind all of this down.
 */
#include "channels/PreviewPanel.h"

#include "channels/PictureBox.h"
#include "channels/TvTab.h"
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/Twips.h"
#include "platform/WebView.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace channels {

namespace {

// Design places in twips inside the panel: two columns, rows at a pitch of 2280.
constexpr double kLeftColumn = 1752;
constexpr double kRightColumn = 4844;
constexpr double kFirstCaptionTop = 240;
// A row holds a 252-twip caption and a 1932-twip picture, 2184 in all, which leaves 96 twips
// between rows.
constexpr double kRowPitch = 2280;
constexpr double kCellWidth = 2892;
constexpr double kPictureHeight = 1932;
constexpr double kCaptionHeight = 252;

const QColor kCaptionBackground(255, 255, 192);

} // namespace

PreviewPicture::PreviewPicture(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void PreviewPicture::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void PreviewPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background());
    if (!m_picture.isNull()) {
        // The whole still, as large as the cell allows.
        QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(rect().center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_picture);
    }
    if (hasFocus()) {
        p.setPen(QPen(Qt::yellow, 1, Qt::DotLine));
        // Shrinking the rectangle by one keeps the right and bottom edges of the dotted frame
        // inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

PreviewPanel::PreviewPanel(SharedState& state, const platform::SettingsStore& settings,
                           platform::HttpFetcher& fetcher, TvTab& tab, WebView* browser)
    : QGroupBox(QStringLiteral("Nasa TV Previews"), &tab), m_state(state), m_settings(settings),
      m_fetcher(fetcher), m_tab(tab), m_browser(browser) {
    setObjectName(QStringLiteral("XPFrame201"));
    setAutoFillBackground(true);
    using platform::twips::toPixels;
    const double tpp = platform::twips::perPixel(this);
    const auto place = [tpp](QWidget* w, double left, double top, double width, double height) {
        w->setGeometry(toPixels(left, tpp), toPixels(top, tpp), toPixels(width, tpp),
                       toPixels(height, tpp));
    };

    for (int i = 0; i < PreviewCellCount; ++i) {
        const PreviewCell& cell = previewCells().at(i);
        // Cell 5 is odd, so it goes to the right column at 4844. It sits in row 2, with its
        // caption at 240 + 2 x 2280 = 4800 and its picture at 5052.
        const double left = i % 2 == 0 ? kLeftColumn : kRightColumn;
        const double top = kFirstCaptionTop + (i / 2) * kRowPitch;

        auto* caption = new QLabel(QString::fromUtf8(cell.label), this);
        // Captions are named Label9 to Label16 and pictures PreviewPic1 to PreviewPic8.
        caption->setObjectName(QStringLiteral("Label%1").arg(9 + i));
        caption->setAlignment(Qt::AlignCenter);
        caption->setAutoFillBackground(true);
        QPalette captionColours = caption->palette();
        captionColours.setColor(QPalette::Window, kCaptionBackground);
        captionColours.setColor(QPalette::WindowText, Qt::black);
        caption->setPalette(captionColours);
        place(caption, left, top, kCellWidth, kCaptionHeight);
        m_captions[i] = caption;

        auto* picture = new PreviewPicture(this);
        picture->setObjectName(QStringLiteral("PreviewPic%1").arg(i + 1));
        picture->setToolTip(QString::fromUtf8(cell.toolTip));
        picture->setAccessibleName(picture->toolTip());
        place(picture, left, top + kCaptionHeight, kCellWidth, kPictureHeight);
        // i is captured by value, so each picture reports its own cell.
        connect(picture, &QAbstractButton::clicked, this, [this, i] { pictureClicked(i); });
        m_pictures[i] = picture;
    }

    XPButton2018 = new QPushButton(tr("Close"), this);
    XPButton2018->setObjectName(QStringLiteral("XPButton2018"));
    XPButton2018->setAccessibleName(XPButton2018->text());
    place(XPButton2018, kLeftColumn, 9360, 852, 300);
    connect(XPButton2018, &QPushButton::clicked, this, &PreviewPanel::closeClicked);

    UpdateLabel = new QLabel(this);
    UpdateLabel->setObjectName(QStringLiteral("UpdateLabel"));
    place(UpdateLabel, kLeftColumn + 1300, 9384, 4000, 252);

    PreviewRefreshTimer = new QTimer(this);
    PreviewRefreshTimer->setObjectName(QStringLiteral("PreviewRefreshTimer"));
    PreviewRefreshTimer->setInterval(20000);
    connect(PreviewRefreshTimer, &QTimer::timeout, this, &PreviewPanel::PreviewRefreshTimer_Timer);

    // Without a browser nothing here starts a refresh, though PreviewUpdate can still be called
    // directly.
    if (m_browser) {
        connect(m_browser, &WebView::DownloadComplete, this, [this] {
            if (m_state.PreviewShown)
                PreviewUpdate();
        });
    }

    // Over the player's area, where the layout keeps it.
    if (QWidget* area = tab.starfieldPicture())
        setGeometry(area->geometry());
    // The wall stays hidden until ShowPreviewPanel.
    hide();
}

PreviewPanel::~PreviewPanel() = default;

QList<QWidget*> PreviewPanel::placedControls() const {
    // The panel itself comes first; the const_cast only lets it join a list of non-const widgets.
    QList<QWidget*> controls{const_cast<PreviewPanel*>(this)};
    for (int i = 0; i < PreviewCellCount; ++i)
        controls << m_captions.at(i) << m_pictures.at(i);
    controls << XPButton2018 << UpdateLabel;
    return controls;
}

void PreviewPanel::ShowPreviewPanel() {
    show();
    raise();
    // The channel tree stays over the wall while it is out.
    if (QFrame* tree = m_tab.treePanel(); tree && tree->isVisible())
        tree->raise();
}

void PreviewPanel::EnablePreviewRefreshTimer() {
    // Enabling a running timer leaves its count as it is.
    if (!PreviewRefreshTimer->isActive())
        PreviewRefreshTimer->start();
}

void PreviewPanel::PreviewRefreshTimer_Timer() {
    // A tick after the wall has closed stops the timer instead of reloading.
    if (!m_state.PreviewShown) {
        PreviewRefreshTimer->stop();
        return;
    }
    const QString page = platform::appFile(QStringLiteral("\\nasapreview.htm"));
    if (m_browser)
        m_browser->Navigate2(page);
    // The first reload comes 20 s after the timer starts, and later ones every 30 s.
    PreviewRefreshTimer->setInterval(30000);
    if (m_browser)
        m_browser->Refresh2();
}

void PreviewPanel::PreviewUpdate() {
    if (m_refreshing) {
        // Requests made during a refresh are counted, not dropped, and finishRefresh runs them one
        // at a time.
        ++m_queued;
        return;
    }
    startRefresh();
}

void PreviewPanel::startRefresh() {
    m_refreshing = true;
    for (const PreviewCell& cell : previewCells()) {
        const QString local = platform::appFile(QString::fromUtf8(cell.localFile));
        // Old stills are removed first, so after a refresh the folder holds only stills that
        // arrived during it.
        if (platform::FileExists(local))
            platform::DeleteFile(local);
    }
    const QString server = m_settings.endpoint(QStringLiteral("kscVideoServer"));
    // The count is set before any job starts, so a job that finishes at once cannot bring it to
    // zero early.
    m_outstanding = PreviewCellCount;
    for (int i = 0; i < PreviewCellCount; ++i) {
        const PreviewCell& cell = previewCells().at(i);
        m_jobs[i] = m_fetcher.start(server + QString::fromUtf8(cell.stillPath),
                                    platform::appFile(QString::fromUtf8(cell.localFile)),
                                    platform::ImageMaxBytes);
        platform::FetchJob* job = m_jobs[i].get();
        connect(job, &platform::FetchJob::finished, this, [this, i] { stillFetched(i); });
        // A job that is already finished when created may have signalled before the connect, so a
        // queued call makes sure stillFetched still runs for it.
        if (job->isFinished())
            QTimer::singleShot(0, this, [this, i] { stillFetched(i); });
    }
}

void PreviewPanel::stillFetched(int index) {
    // Releasing empties the slot, so a second call for the same job returns at the null check and
    // the count drops only once per job.
    platform::FetchJob* job = m_jobs[index].release();
    if (!job)
        return;
    // Stores the still at its file, only when it arrived whole.
    const bool stored = job->wait();
    // deleteLater is used because this may run inside the job's own finished signal.
    job->deleteLater();
    if (stored) {
        const QImage still = readPreviewPicture(
            platform::appFile(QString::fromUtf8(previewCells()[index].localFile)));
        if (!still.isNull()) {
            m_pictures[index]->setPicture(still);
            // repaint paints at once instead of waiting for the event loop.
            m_pictures[index]->repaint();
            // Cell numbers in the signal start at 1.
            emit pictureShown(index + 1);
        }
    }
    if (--m_outstanding == 0)
        finishRefresh();
}

void PreviewPanel::finishRefresh() {
    UpdateLabel->setText(QStringLiteral("Last Updated ") + platform::generalDateText(m_now()));
    EnablePreviewRefreshTimer();
    m_refreshing = false;
    emit refreshed();
    if (m_queued > 0) {
        // Refreshes asked for meanwhile follow, unless the wall has closed since.
        if (m_state.PreviewShown) {
            --m_queued;
            startRefresh();
        } else {
            m_queued = 0;
        }
    }
}

void PreviewPanel::pictureClicked(int index) {
    if (QComboBox* selector = m_tab.channelCombo())
        selector->setEditText(QString::fromUtf8(previewCells().at(index).channel));
    // With PreviewShown cleared, the refresh timer stops at its next tick and queued refreshes are
    // dropped when the current refresh finishes.
    m_state.PreviewShown = false;
    m_tab.PlayVideo();
    hide();
}

void PreviewPanel::closeClicked() {
    m_state.PreviewShown = false;
    // Close stops the timer directly instead of waiting for its next tick.
    PreviewRefreshTimer->stop();
    m_tab.ScreenSaver(true);
    hide();
}

} // namespace channels
