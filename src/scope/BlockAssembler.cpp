/*
 * Converts raw device bytes into a ring of the scope's 8-bit stereo frames. push cuts the bytes
 * into frames, carries a frame split between deliveries over in `m_partial`, resamples with a
 * phase accumulator and hands each result to append, which writes it into the ring and counts it.
 * takeBlock unrolls the ring oldest first once a full block of new frames has come in. reset must
 * come first: until it gets a convertible format, push drops everything.
 */
#include "scope/BlockAssembler.h"

#include <cmath>
#include <cstring>

namespace scope {

namespace {

// One sample as an 8-bit unsigned value: the top byte of integers, floats scaled by 128.
quint8 toUnsigned8(const char* p, QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8:
        return quint8(*p);
    case QAudioFormat::Int16: {
        qint16 v;
        std::memcpy(&v, p, sizeof v);
        // Example: -32768 gives 0, 0 gives 128 (silence), 32767 gives 255.
        return quint8((v >> 8) + 128);
    }
    case QAudioFormat::Int32: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return quint8((v >> 24) + 128);
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, p, sizeof v);
        // NaN is the only value unequal to itself.
        if (!(v == v)) // NaN
            return Silence;
        // Example: 0.5 gives 64 + 128 = 192; 1.0 gives 256, clamped to 255; anything beyond ±1
        // clamps to 0 or 255.
        const double scaled = std::floor(double(v) * 128.0) + 128.0;
        return quint8(qBound(0.0, scaled, 255.0));
    }
    default:
        return Silence;
    }
}

} // namespace

bool BlockAssembler::canConvert(const QAudioFormat& f) {
    switch (f.sampleFormat()) {
    case QAudioFormat::UInt8:
    case QAudioFormat::Int16:
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        // A zero channel count or rate is refused, so reset stores 0 bytes per frame and push
        // takes nothing.
        return f.channelCount() > 0 && f.sampleRate() > 0;
    default:
        return false;
    }
}

void BlockAssembler::reset(const QAudioFormat& format) {
    m_format = format;
    m_bytesPerFrame = canConvert(format) ? format.bytesPerFrame() : 0;
    m_partial.clear();
    m_phase = 0;
    m_ring = silentBlock();
    m_next = 0;
    m_fresh = 0;
    m_assembled = 0;
}

void BlockAssembler::push(const char* data, qsizetype size) {
    if (m_bytesPerFrame <= 0 || size <= 0)
        return;
    const QAudioFormat::SampleFormat kind = m_format.sampleFormat();
    const int sampleBytes = m_format.bytesPerSample();
    // Mono reads the same sample for both sides; with two or more channels the right side is the
    // frame's second sample.
    const int rightOffset = m_format.channelCount() > 1 ? sampleBytes : 0;
    const qint64 rate = m_format.sampleRate();

    auto frame = [&](const char* p) {
        // Each input frame adds 33 075 and each output frame costs `rate`. At 48 000 Hz the first
        // frame leaves 33 075 (no output), the second 66 150, which emits one and keeps 18 150; at
        // 22 050 Hz one frame can emit two.
        m_phase += SampleRate;
        if (m_phase < rate)
            return;
        const quint8 left = toUnsigned8(p, kind);
        const quint8 right = toUnsigned8(p + rightOffset, kind);
        while (m_phase >= rate) {
            append(left, right);
            m_phase -= rate;
        }
    };

    if (!m_partial.isEmpty()) {
        // Takes just what completes the held frame, or the whole delivery when it is shorter.
        const qsizetype need = qMin<qsizetype>(m_bytesPerFrame - m_partial.size(), size);
        m_partial.append(data, need);
        data += need;
        size -= need;
        if (m_partial.size() < m_bytesPerFrame)
            return;
        frame(m_partial.constData());
        m_partial.clear();
    }
    const qsizetype whole = size / m_bytesPerFrame;
    for (qsizetype i = 0; i < whole; ++i)
        frame(data + i * m_bytesPerFrame);
    const qsizetype rest = size - whole * m_bytesPerFrame;
    // Leftover bytes are the start of a frame finished by the next delivery.
    if (rest > 0)
        m_partial.append(data + whole * m_bytesPerFrame, rest);
}

void BlockAssembler::append(quint8 left, quint8 right) {
    m_ring[2 * m_next] = left;
    m_ring[2 * m_next + 1] = right;
    // Wrapping overwrites the oldest frame, so the ring always holds the newest 256.
    m_next = (m_next + 1) % FramesPerBlock;
    // Capped so that a backlog nobody took still needs only one full block to be ready.
    m_fresh = qMin(m_fresh + 1, FramesPerBlock);
    ++m_assembled;
}

bool BlockAssembler::takeBlock(Block& block) {
    if (m_fresh < FramesPerBlock)
        return false;
    // Oldest frame first: the ring's next slot holds the oldest.
    const int head = 2 * m_next;
    // Example: `m_next` 10 gives head 20; bytes 20 to 511 are copied first, then bytes 0 to 19.
    std::memcpy(block.data(), m_ring.data() + head, BlockBytes - head);
    std::memcpy(block.data() + (BlockBytes - head), m_ring.data(), head);
    m_fresh = 0;
    return true;
}

} // namespace scope
