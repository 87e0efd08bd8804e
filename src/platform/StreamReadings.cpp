/*
 * Pure helpers that turn the engine's raw readings into the values the player reports. stateOf
 * maps the phase flags to a PlayState. ByteMeter builds a received-byte count from sampled rates.
 * The free functions derive bytes, bit rates, lengths, titles and error text, and treat missing,
 * non-finite or non-positive input as zero or empty. start must run before sampling a new stream,
 * since it resets the count and both clocks.
 */
#include "platform/StreamReadings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace streamreadings {

// Checks run in priority order: a user pause wins over any loading phase, and an opened stream
// that has not started or is waiting for data reads as buffering.
PlayState stateOf(const Phase& p) {
    if (!p.active)
        return PlayState::Stopped;
    if (p.pausedByUser)
        return PlayState::Paused;
    if (!p.opened)
        return PlayState::Contacting;
    if (!p.started || p.waitingForData)
        return PlayState::Buffering;
    return PlayState::Playing;
}

void ByteMeter::start(qint64 nowMs) {
    m_bytes = 0;
    m_floor = 0;
    m_rate = 0;
    m_startMs = nowMs;
    m_lastMs = nowMs;
}

// Credits the previously stored rate over the time since the last sample, then keeps the new rate;
// e.g. 16000 B/s held for 500 ms adds 8000 bytes. An earlier timestamp adds nothing and cannot
// move the clock back.
void ByteMeter::sample(qint64 bytesPerSecond, qint64 nowMs) {
    if (nowMs > m_lastMs)
        m_bytes += double(m_rate) * double(nowMs - m_lastMs) / 1000.0;
    m_lastMs = std::max(m_lastMs, nowMs);
    m_rate = std::max<qint64>(0, bytesPerSecond);
}

void ByteMeter::atLeast(qint64 bytes) {
    m_floor = std::max(m_floor, bytes);
}

// E.g. 250000 bytes over 2000 ms gives 250000*8*1000/2000 = 1000000 bits per second; 0 before any
// time has passed.
qint64 ByteMeter::averageBitsPerSecond(qint64 nowMs) const {
    const qint64 elapsed = nowMs - m_startMs;
    if (elapsed <= 0)
        return 0;
    return qint64(std::llround(double(totalBytes()) * 8.0 * 1000.0 / double(elapsed)));
}

// Buffered seconds times bit rate over eight; e.g. 10 s at 128000 bit/s gives 160000 bytes.
qint64 mediaBytes(std::optional<double> startSeconds, std::optional<double> bufferedEndSeconds,
                  double bitsPerSecond) {
    if (!startSeconds || !bufferedEndSeconds || !std::isfinite(*startSeconds) ||
        !std::isfinite(*bufferedEndSeconds) || !std::isfinite(bitsPerSecond) || bitsPerSecond <= 0)
        return 0;
    const double span = *bufferedEndSeconds - *startSeconds;
    // Capped before rounding (2^53): numbers a stream declares may overflow a 64-bit count.
    return span > 0 ? qint64(std::llround(std::min(span * bitsPerSecond / 8.0, 9.0e15))) : 0;
}

// The measured input rate wins; the declared rate fills in only while nothing arrives.
qint64 currentBitsPerSecond(qint64 inputBytesPerSecond, qint64 declaredBitsPerSecond) {
    if (inputBytesPerSecond > 0)
        return inputBytesPerSecond * 8;
    return std::max<qint64>(0, declaredBitsPerSecond);
}

qint32 lengthMs(std::optional<double> durationSeconds, bool seekable) {
    // An unseekable or unknown duration reads as 0, the live-stream length; e.g. 2.5 s gives 2500
    // ms.
    if (!durationSeconds || !seekable || !std::isfinite(*durationSeconds) || *durationSeconds <= 0)
        return 0;
    // Capped before rounding: a duration past what a 64-bit count holds would wrap negative.
    return clampToInt32(std::llround(std::min(*durationSeconds * 1000.0, 4.0e9)));
}

QString titleFrom(const QVariantMap& metadata) {
    // Tag names differ in case between containers ("TITLE", "title").
    const auto find = [&](const QString& key) {
        for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
            if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                return it.value().toString().trimmed();
        }
        return QString();
    };
    const QString radio = find(QStringLiteral("icy-title"));
    // A radio's icy-title takes precedence over the container's title.
    return radio.isEmpty() ? find(QStringLiteral("title")) : radio;
}

QString errorText(const QString& link, const QString& cause, const QString& summary) {
    // Without its closing full stop; a cause that is only a full stop says nothing.
    const auto clean = [](const QString& text) {
        QString t = text.trimmed();
        if (t.endsWith(u'.'))
            t.chop(1);
        return t.trimmed();
    };
    QString detail = clean(cause);
    if (detail.isEmpty())
        detail = clean(summary);
    if (detail.isEmpty())
        detail = QStringLiteral("the stream could not be opened");
    return QStringLiteral("Could not play %1: %2").arg(link, detail);
}

qint32 clampToInt32(qint64 v) {
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

} // namespace streamreadings
