#pragma once

#include <QDialog>
#include <QPointF>
#include <QSize>

#include <functional>

class QPushButton;
class QTimer;
namespace platform {
class MessageBoxes;
}

namespace channels {

class ChannelListUpdate;

// The wandering dot behind the buttons: a Lissajous figure over the form's inner area.
struct LissajousDot {
    double a = 0;
    double b = 0;
    // One tick: both angles move on, and the dot's new place in a W x H area.
    QPointF step(const QSize& area);
    QPointF place(const QSize& area) const;
};

// `CustomDownloadsForm`, "Custom Downloads": fetches the vendor's user channel list in
// place of "User Channels.dat" (the old file kept as "User Channels.dat.bak"). Not modal;
// a small fixed-size window centred on the screen, without a system menu. A 50 ms timer
// moves a dot over it while it is open.
class CustomDownloadsForm : public QDialog {
    Q_OBJECT
public:
    // After a run that ends well, `channelsChanged` rebuilds the tree and reloads the
    // catalogue and selectors.
    CustomDownloadsForm(ChannelListUpdate& listUpdate, platform::MessageBoxes& messages,
                        std::function<void()> channelsChanged, QWidget* parent = nullptr);

    void downloadClicked();

    QPushButton* downloadButton = nullptr; // "Download"
    QPushButton* closeButton = nullptr;    // "Close"
    QTimer* Timer1 = nullptr;              // the animation, 50 ms
    const LissajousDot& dot() const { return m_dot; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ChannelListUpdate& m_update;
    platform::MessageBoxes& m_messages;
    std::function<void()> m_channelsChanged;
    LissajousDot m_dot;
    QPointF m_place;
    bool m_running = false;
};

} // namespace channels
