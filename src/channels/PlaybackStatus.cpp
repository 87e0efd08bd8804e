/*
 * Updates the TV tab's status strip every 500 ms from the stream player. tick reads the player,
 * and apply hands the readings to computeStatusTick. That step updates the bandwidth history and
 * decides the tool tips, the graph scale, the seek bar and the panel-3 text; apply then draws the
 * results onto the two PictureBox canvases. The volume slider works through an event filter and
 * shared state: a press takes status panel 3 by setting StatusPanelBusy, and value changes reach
 * the player only while that flag is set or right after a user action.
 */
#include "channels/PlaybackStatus.h"

#include "channels/PictureBox.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/StreamPlayer.h"

#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace channels {

namespace {

constexpr int MinPlottedBandwidth = 2000;
constexpr double SeekScaleWidth = 100;
constexpr double SeekScaleHeight = 24;

// Floors the rate to whole kilobits, so 12,999 b/s gives "12".
QString wholeKb(qint64 bitsPerSecond) {
    return QString::number(static_cast<qint64>(std::floor(bitsPerSecond / 1000.0)));
}

} // namespace

// Negative times show as zero; 3,725,400 ms is 3725 s and reads "01:02:05".
QString timeText(qint64 ms) {
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int BandwidthHistory::columnsFor(int graphWidth) {
    // A 97-pixel graph gets 100; from 194 pixels on the result stays at 197, whose column reads up
    // to the last position, 200.
    return std::clamp(graphWidth + 3, 0, MaxColumns);
}

void BandwidthHistory::push(double kbps, int w) {
    w = std::clamp(w, 0, MaxColumns);
    // Only the first w + 1 positions move, so values past w stay as they were when the graph
    // narrows.
    for (int i = 0; i < w; ++i)
        m_values[i] = m_values[i + 1];
    m_values[w] = kbps;
}

double BandwidthHistory::maximum(int w) const {
    w = std::clamp(w, 0, MaxColumns);
    // The floor of 1 keeps the graph's scale above zero when every reading is below 1 kbit/s.
    return std::max(1.0, *std::max_element(m_values.begin(), m_values.begin() + w + 1));
}

double BandwidthHistory::column(int i) const {
    return (m_values.at(i) + m_values.at(i + 1) + m_values.at(i + 2) + m_values.at(i + 3)) / 4;
}

StatusTick computeStatusTick(BandwidthHistory& history, const StatusReadings& r, int graphWidth,
                             bool streamBuffered, bool statusPanelBusy) {
    StatusTick t;
    // With too little bandwidth to plot, everything is left unchanged, including the history.
    if (r.bandwidthPlotted < MinPlottedBandwidth)
        return t;
    t.ran = true;
    const bool playing = r.playState == PlayState::Playing;
    // When the player is not playing, a nominal 1 b/s is shown and plotted, so the graph falls
    // toward zero instead of holding the last reading.
    const qint64 shown = playing ? r.bandwidth : 1;
    const qint64 plotted = playing ? r.bandwidthPlotted : 1;
    t.graphToolTip = QStringLiteral("Bandwidth ") + wholeKb(shown) + QStringLiteral(" Kb");

    t.columns = BandwidthHistory::columnsFor(graphWidth);
    history.push(plotted / 1000.0, t.columns);
    t.maximum = history.maximum(t.columns);
    // A maximum of 2 kbit/s or less keeps the previous scale.
    t.rescale = t.maximum > 2;

    // Panel 3 is written only while playing with a buffered stream, and only when no one else
    // holds the panel.
    const bool mayWritePanel = playing && streamBuffered && !statusPanelBusy;
    // A length of zero or less means a live broadcast: there is no seek bar, and panel 3 shows the
    // bandwidth instead of times.
    if (r.length <= 0) {
        if (mayWritePanel)
            t.panel3 = QStringLiteral("Live Broadcast:  Bandwidth ") + wholeKb(shown) +
                       QStringLiteral(" Kb");
        return t;
    }
    t.seekBarShown = true;
    const double fraction = double(r.position) / double(r.length);
    // Position 30,000 ms of 120,000 gives 25; a position past the length is held at 100.
    t.percent = std::clamp(static_cast<int>(std::floor(fraction * 100)), 0, 100);
    const QString times = timeText(r.position) + QStringLiteral(" - ") + timeText(r.length);
    t.seekToolTip = QStringLiteral("Position %1%  ").arg(t.percent) + times +
                    QStringLiteral("  Click to seek to position");
    if (mayWritePanel)
        t.panel3 = QStringLiteral("Duration: ") + times;
    return t;
}

PlaybackStatus::PlaybackStatus(SharedState& state, StatusPanels& status, StreamPlayer& player,
                               QWidget* parent)
    : QObject(parent), m_state(state), m_status(status), m_player(player) {
    // The pictures are children of the parent widget, not of this object, so the destructor
    // deletes them itself.
    m_graph = new PictureBox(parent);
    m_graph->setObjectName(QStringLiteral("Picture1"));
    m_graph->setToolTip(QStringLiteral("Bandwidth"));
    m_graph->setAccessibleName(QStringLiteral("Bandwidth"));
    m_graph->resize(97, 22);

    m_seekBar = new PictureBox(parent);
    m_seekBar->setObjectName(QStringLiteral("Picture4"));
    m_seekBar->setToolTip(QStringLiteral("Position"));
    m_seekBar->setAccessibleName(QStringLiteral("Position"));
    m_seekBar->resize(113, 21);
    m_seekBar->setCursor(Qt::PointingHandCursor);
    // The seek bar stays hidden until apply sees a positive length.
    m_seekBar->hide();
    connect(m_seekBar, &PictureBox::mouseReleased, this, [this](QPointF pos, Qt::MouseButton) {
        // The width check avoids a division by zero. A click at 56.5 px on a 113-pixel bar maps to
        // 50 on the 0..100 scale.
        if (m_seekBar && m_seekBar->width() > 0)
            seekTo(pos.x() * SeekScaleWidth / m_seekBar->width());
    });

    m_slider = new QSlider(Qt::Horizontal, parent);
    m_slider->setObjectName(QStringLiteral("VolumeSlider"));
    m_slider->setRange(0, 100);
    m_slider->setToolTip(QStringLiteral("Volume"));
    m_slider->setAccessibleName(QStringLiteral("Volume"));
    m_slider->installEventFilter(this);
    // actionTriggered fires for drags, keys, the wheel and track clicks but not for setValue, so
    // the flag marks the next valueChanged as the user's.
    connect(m_slider, &QSlider::actionTriggered, this, [this] { m_userAction = true; });
    connect(m_slider, &QSlider::valueChanged, this, &PlaybackStatus::sliderValueChanged);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer2"));
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &PlaybackStatus::tick);
    m_timer->start();
}

PlaybackStatus::~PlaybackStatus() {
    // The pictures may have been moved onto the status bar; they go with this object.
    delete m_graph.data();
    // QPointer reads null for a picture already deleted elsewhere, and deleting null does nothing.
    delete m_seekBar.data();
}

PictureBox* PlaybackStatus::graph() const {
    return m_graph;
}
PictureBox* PlaybackStatus::seekBar() const {
    return m_seekBar;
}
QSlider* PlaybackStatus::volumeSlider() const {
    return m_slider;
}
QTimer* PlaybackStatus::timer() const {
    return m_timer;
}

void PlaybackStatus::setSmallScope(const QList<QWidget*>& widgets) {
    m_smallScope.clear();
    for (QWidget* w : widgets)
        m_smallScope << QPointer<QWidget>(w);
}

void PlaybackStatus::showSmallScope(bool on) {
    // Entries for deleted widgets read as null and are skipped.
    for (const auto& w : std::as_const(m_smallScope)) {
        if (w)
            w->setVisible(on);
    }
}

void PlaybackStatus::tick() {
    StatusReadings r;
    r.bandwidthPlotted = m_player.bandwidthAverage();
    // Only the average is read first; below 2000 b/s the tick ends without querying anything else.
    if (r.bandwidthPlotted < MinPlottedBandwidth)
        return;
    r.bandwidth = m_player.bandwidth();
    r.playState = m_player.playState();
    r.length = m_player.length();
    // The position is read only when there is a length to measure it against.
    r.position = r.length > 0 ? m_player.position() : 0;
    apply(r);
}

void PlaybackStatus::apply(const StatusReadings& readings) {
    const int graphWidth = m_graph ? m_graph->width() : 0;
    const StatusTick t = computeStatusTick(m_history, readings, graphWidth, m_state.StreamBuffered,
                                           m_state.StatusPanelBusy);
    if (!t.ran)
        return;
    // The timer is stopped while drawing and restarted only if it was running. A direct call to
    // apply therefore never starts the timer, and the next tick comes a full interval after
    // drawing.
    const bool wasRunning = m_timer->isActive();
    m_timer->stop();

    if (m_graph) {
        m_graph->setToolTip(t.graphToolTip);
        if (t.rescale)
            m_graphScaleHeight = t.maximum;
        drawGraph(t);
    }
    // The seek bar is wiped on every tick that ran, so a live broadcast leaves it blank.
    clearSeekBar();
    if (t.seekBarShown) {
        if (m_seekBar) {
            m_seekBar->show();
            drawSeekBar(t.percent);
            m_seekBar->setToolTip(t.seekToolTip);
        }
        // The seek bar takes the small scope's place, so scope capture is switched off and the
        // scope is hidden.
        m_state.ScopeCapture = false;
        showSmallScope(false);
    }
    if (t.panel3)
        m_status.setPanelText(3, *t.panel3);

    if (wasRunning)
        m_timer->start();
}

void PlaybackStatus::drawGraph(const StatusTick& t) {
    QImage& canvas = m_graph->canvas();
    canvas.fill(m_graph->background());
    const double pixelHeight = canvas.height();
    // Until the first rescale the scale equals the canvas height, which is one kbit/s per pixel.
    const double scale = m_graphScaleHeight > 0 ? m_graphScaleHeight : pixelHeight;
    const auto toPixel = [&](double y) { return y * pixelHeight / scale; };
    QPainter p(&canvas);
    p.setPen(QColor(0, 196, 0));
    const QRgb top = qRgb(255, 255, 64);
    for (int i = 0; i <= t.columns; ++i) {
        const double v = m_history.column(i);
        // Each column is a vertical line from the value's height down to the baseline at
        // toPixel(maximum). With a 22-pixel canvas, scale and maximum both 10, and a mean of 5,
        // the line runs from y 11 to y 22.
        const double y0 = toPixel(t.maximum - v);
        p.drawLine(QPointF(i, y0), QPointF(i, toPixel(t.maximum)));
        const int py = static_cast<int>(std::lround(y0));
        // The yellow top pixel is set only when it lies inside the canvas.
        if (canvas.valid(i, py))
            canvas.setPixel(i, py, top);
    }
    p.end();
    m_graph->update();
}

void PlaybackStatus::drawSeekBar(int percent) {
    QImage& canvas = m_seekBar->canvas();
    // Drawing uses a 100 x 24 design scale: on a 113 x 21 canvas sx is 1.13 and sy is 0.875, so 50
    // percent fills 56.5 pixels.
    const double sx = canvas.width() / SeekScaleWidth;
    const double sy = canvas.height() / SeekScaleHeight;
    QPainter p(&canvas);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(7.8);
    p.setFont(font);
    p.setPen(QColor(255, 0, 0));
    p.drawText(QPointF(46 * sx, 4 * sy + QFontMetricsF(font).ascent()),
               QString::number(percent) + u'%');
    // Drawn exclusive-or, as the bar's own pen does.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // A fill height of 25 units goes past the 24-unit scale, so it covers the full canvas height;
    // with exclusive-or, the text under the fill shows in a mixed colour instead of being hidden.
    p.fillRect(QRectF(0, 0, percent * sx, 25 * sy), QColor(0, 194, 0));
    p.setPen(QColor(255, 255, 64));
    p.drawLine(QPointF(percent * sx, 0), QPointF(percent * sx, 25 * sy));
    p.end();
    m_seekBar->update();
}

void PlaybackStatus::clearSeekBar() {
    if (m_seekBar)
        m_seekBar->clear();
}

void PlaybackStatus::seekTo(double x) {
    const qint32 length = m_player.length();
    if (length <= 0)
        return; // nothing to seek in a live broadcast
    // Clicks outside the bar clamp to 0 or 100; with a length of 120,000 ms, x = 50 seeks to
    // 60,000.
    x = std::clamp(x, 0.0, SeekScaleWidth);
    m_player.seek(static_cast<qint32>(std::floor(x / SeekScaleWidth * length)));
}

void PlaybackStatus::setVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    m_state.CurrentVolume = static_cast<qint16>(volume);
    {
        // Blocking keeps sliderValueChanged from running, so no panel text is written and
        // m_userAction is not consumed.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(volume);
    }
    m_player.setVolume(static_cast<qint16>(volume));
}

bool PlaybackStatus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_slider && m_slider->isEnabled()) {
        // Only the first press and its matching release count, and a disabled slider is ignored.
        if (event->type() == QEvent::MouseButtonPress && !m_sliderHeld)
            sliderPressed();
        else if (event->type() == QEvent::MouseButtonRelease && m_sliderHeld)
            sliderReleased();
    }
    // The event is passed on, so the slider still handles the press and release itself.
    return QObject::eventFilter(watched, event);
}

void PlaybackStatus::sliderPressed() {
    m_sliderHeld = true;
    // The earlier flag is saved so the release can restore it instead of clearing it.
    m_busyBeforePress = m_state.StatusPanelBusy;
    m_state.StatusPanelBusy = true;
    m_status.setPanelText(3, QStringLiteral("Volume = %1%").arg(m_state.CurrentVolume));
}

void PlaybackStatus::sliderReleased() {
    m_sliderHeld = false;
    // A download that held the panel before the press keeps it.
    m_state.StatusPanelBusy = m_busyBeforePress;
    m_status.setPanelText(3, QStringLiteral("Ready"));
}

void PlaybackStatus::sliderValueChanged(int value) {
    // The flag is consumed on every change, so it covers only the change that directly follows an
    // action.
    const bool byUser = m_userAction;
    m_userAction = false;
    const qint16 v = static_cast<qint16>(std::clamp(value, 0, 100));
    // While the panel is held, during a drag or by whoever else set the flag, every change reaches
    // the player and the panel, whether it came from the user or not.
    if (m_state.StatusPanelBusy) {
        m_player.setVolume(v);
        m_state.CurrentVolume = v;
        m_status.setPanelText(3, QStringLiteral("Volume = %1%").arg(v));
    } else if (byUser) {
        // Keys and the wheel change the volume too, without taking the panel.
        m_player.setVolume(v);
        m_state.CurrentVolume = v;
    }
}

} // namespace channels
