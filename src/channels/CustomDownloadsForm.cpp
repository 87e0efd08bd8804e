/*
 * Runs a small non-modal dialog whose Download button replaces the user channel list through
 * ChannelListUpdate, with an animated dot over its background. Timer1 runs only between showEvent
 * and hideEvent; each tick steps the LissajousDot, stores the new point in m_place and repaints.
 * downloadClicked runs the update synchronously and reports the outcome in a message box. After a
 * success it calls channelsChanged and closes, and closing stops the timer through hideEvent.
 */
#include "channels/CustomDownloadsForm.h"

#include "channels/ChannelListUpdate.h"
#include "platform/MessageBoxes.h"
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace channels {

// Each coordinate spans the whole area: with a = b = 0 in a 200 x 50 area the dot sits at (100,
// 50), the middle of the bottom edge, because sin 0 is 0 and cos 0 is 1.
QPointF LissajousDot::place(const QSize& area) const {
    const double w = area.width();
    const double h = area.height();
    return {w / 2 + std::sin(a) * w / 2, h / 2 + std::cos(b) * h / 2};
}

QPointF LissajousDot::step(const QSize& area) {
    // At one tick per 50 ms the horizontal angle turns once in about 202 ticks (10 s) and the
    // vertical one in about 314 ticks (16 s); the unequal rates keep the path from repeating as a
    // simple ellipse.
    a += 0.0311;
    b += 0.02;
    return place(area);
}

CustomDownloadsForm::CustomDownloadsForm(ChannelListUpdate& listUpdate,
                                         platform::MessageBoxes& messages,
                                         std::function<void()> channelsChanged, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_update(listUpdate), m_messages(messages), m_channelsChanged(std::move(channelsChanged)) {
    setObjectName(QStringLiteral("CustomDownloadsForm"));
    setWindowTitle(QStringLiteral("Custom Downloads"));
    setModal(false);

    downloadButton = new QPushButton(tr("Download"), this);
    downloadButton->setObjectName(QStringLiteral("DownloadButton"));
    closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    connect(downloadButton, &QPushButton::clicked, this, &CustomDownloadsForm::downloadClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    auto* row = new QHBoxLayout(this);
    row->addStretch(1);
    row->addWidget(downloadButton);
    row->addWidget(closeButton);
    row->addStretch(1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, [this] {
        m_place = m_dot.step(size());
        update();
    });

    const double tpp = platform::twips::perPixel(this);
    setFixedSize(platform::twips::toPixels(3700, tpp), platform::twips::toPixels(840, tpp));
    // The primary screen is used when the dialog is not yet on a screen; with neither, the dialog
    // keeps the place Qt gives it.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    // This gives the first paint a point before the timer has ticked.
    m_place = m_dot.place(size());
}

void CustomDownloadsForm::showEvent(QShowEvent* event) {
    Timer1->start();
    QDialog::showEvent(event);
}

void CustomDownloadsForm::hideEvent(QHideEvent* event) {
    Timer1->stop();
    QDialog::hideEvent(event);
}

void CustomDownloadsForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawPoint(m_place);
}

void CustomDownloadsForm::downloadClicked() {
    // A second click while the first run waits for the server changes nothing.
    if (m_running)
        return;
    m_running = true;
    downloadButton->setEnabled(false);
    // The button stays disabled for the whole blocking update, and m_running is cleared only after
    // the update returns.
    const ListUpdateResult result = m_update.updateUserChannels(this);
    downloadButton->setEnabled(true);
    m_running = false;

    const QString title = QStringLiteral("Skyvane");
    if (result == ListUpdateResult::FetchFailed || result == ListUpdateResult::NotAChannelList) {
        m_messages.tellOk(this, title, QStringLiteral("Unable to Download Channels"),
                          platform::MessageIcon::Information);
        return;
    }
    // Any other result that updateSucceeded rejects ends here without a message.
    if (!updateSucceeded(result))
        return;
    m_messages.tellOk(this, title, QStringLiteral("New Channels Downloaded Successfully"),
                      platform::MessageIcon::Information);
    // The callback is optional; an empty one is skipped.
    if (m_channelsChanged)
        m_channelsChanged();
    close();
}

} // namespace channels
