#pragma once

#include "platform/PlayState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class PictureBox;
class QSlider;
class QTimer;
class QWidget;
class StatusPanels;
class StreamPlayer;
struct SharedState;

namespace channels {

// "hh:mm:ss" of a time in milliseconds, cut to whole seconds; hours keep every digit
// they need past 99.
QString timeText(qint64 ms);

// Bandwidth readings in kbit/s, oldest first; the graph plots the mean of four
// neighbours per column.
class BandwidthHistory {
public:
    static constexpr int Size = 201;
    static constexpr int MaxColumns = Size - 4; // column i reads up to i + 3

    // The last column index for a graph this many pixels wide (its width + 3),
    // limited so that no column reads past the history.
    static int columnsFor(int graphWidth);

    // Moves positions 1..w+1 down by one and stores `kbps` at w.
    void push(double kbps, int w);
    double maximum(int w) const; // the largest of 1 and positions 0..w
    double column(int i) const;  // mean of positions i..i+3
    double at(int i) const { return m_values.at(i); }

private:
    std::array<double, Size> m_values{};
};

// What the player reports at one tick of the status timer.
struct StatusReadings {
    PlayState playState = PlayState::Stopped;
    qint32 bandwidth = 0;        // bits per second, shown
    qint32 bandwidthPlotted = 0; // bits per second, plotted
    qint32 length = 0;           // ms; 0 or less for a live broadcast
    qint32 position = 0;         // ms
};

// What one tick shows.
struct StatusTick {
    bool ran = false; // false: the plotted bandwidth is below 2000 b/s and nothing changes
    QString graphToolTip;
    int columns = 0;      // last column drawn
    double maximum = 1;   // graph height in kbit/s
    bool rescale = false; // the graph's vertical scale becomes `maximum`
    bool seekBarShown = false;
    int percent = 0;
    QString seekToolTip;
    std::optional<QString> panel3;
};

StatusTick computeStatusTick(BandwidthHistory& history, const StatusReadings& readings,
                             int graphWidth, bool streamBuffered, bool statusPanelBusy);

// The status strip of the TV tab: the bandwidth graph `Picture1`, the seek bar
// `Picture4`, the volume slider `VolumeSlider` and the status timer `Timer2`.
class PlaybackStatus : public QObject {
    Q_OBJECT
public:
    PlaybackStatus(SharedState& state, StatusPanels& status, StreamPlayer& player, QWidget* parent);
    ~PlaybackStatus() override;

    PictureBox* graph() const;   // `Picture1`
    PictureBox* seekBar() const; // `Picture4`
    QSlider* volumeSlider() const;
    QTimer* timer() const; // `Timer2`

    // The small audio scope and its level meter, which share the seek bar's place.
    void setSmallScope(const QList<QWidget*>& widgets);
    void showSmallScope(bool on);

    void tick(); // one status timer tick from the player's readings
    void apply(const StatusReadings& readings);
    void clearSeekBar();
    void setVolume(int volume); // slider, player and CurrentVolume, without messages
    void seekTo(double x);      // x in the seek bar's 0..100 scale

    double graphScaleHeight() const { return m_graphScaleHeight; }
    const BandwidthHistory& history() const { return m_history; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void drawGraph(const StatusTick& t);
    void drawSeekBar(int percent);
    void sliderPressed();
    void sliderReleased();
    void sliderValueChanged(int value);

    SharedState& m_state;
    StatusPanels& m_status;
    StreamPlayer& m_player;
    QPointer<PictureBox> m_graph;
    QPointer<PictureBox> m_seekBar;
    QSlider* m_slider = nullptr;
    QTimer* m_timer = nullptr;
    QList<QPointer<QWidget>> m_smallScope;
    BandwidthHistory m_history;
    double m_graphScaleHeight = 0;
    bool m_sliderHeld = false;
    bool m_userAction = false;
    bool m_busyBeforePress = false;
};

} // namespace channels
