#pragma once

#include "platform/PlayState.h"

#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <optional>

// The rules that turn what the media engine reports into the player's readings; plain
// logic, kept apart from the engine so each rule can be checked on its own.
namespace streamreadings {

// Where the current stream is in its life.
struct Phase {
    bool active = false;         // a stream was asked for and has not ended
    bool opened = false;         // its container is open: tracks and length are known
    bool started = false;        // playback has begun (the first picture or sound is out)
    bool pausedByUser = false;   // the user paused it
    bool waitingForData = false; // playback is held until enough data has arrived
};

PlayState stateOf(const Phase& phase);

// Bytes received, counted from the engine's input rate (bytes per second over its last
// second or so, sampled now and then). The engine's rate misses what arrives before its
// first full second when nothing follows (a short clip fetched at once), so a lower
// bound from the media received can be given as well.
class ByteMeter {
public:
    void start(qint64 nowMs);
    // The input rate as read at `nowMs`; the previous reading held until now.
    void sample(qint64 bytesPerSecond, qint64 nowMs);
    void atLeast(qint64 bytes); // at least this much has arrived in all
    qint64 totalBytes() const { return std::max(qint64(m_bytes), m_floor); }
    qint64 rate() const { return m_rate; }
    // Bits per second since start(); 0 before any time has passed.
    qint64 averageBitsPerSecond(qint64 nowMs) const;

private:
    double m_bytes = 0;
    qint64 m_floor = 0;
    qint64 m_rate = 0;
    qint64 m_startMs = 0;
    qint64 m_lastMs = 0;
};

// Bytes of media received, from the time span of the media buffered since the stream's
// start and its bit rate (measured on the packets); 0 when either is unknown.
qint64 mediaBytes(std::optional<double> startSeconds, std::optional<double> bufferedEndSeconds,
                  double bitsPerSecond);

// The shown reading: bits arriving now, else the rate the stream declares.
qint64 currentBitsPerSecond(qint64 inputBytesPerSecond, qint64 declaredBitsPerSecond);

// Clip length in ms: the duration of a stream one can seek in; 0 for a live stream (no
// duration, or no way to seek).
qint32 lengthMs(std::optional<double> durationSeconds, bool seekable);

// The stream's own title: a radio stream's current title before the file's title tag.
QString titleFrom(const QVariantMap& metadata);

// The text of an error event: the stream, and the cause the engine gave (else its summary).
QString errorText(const QString& link, const QString& cause, const QString& summary);

qint32 clampToInt32(qint64 v);

} // namespace streamreadings
