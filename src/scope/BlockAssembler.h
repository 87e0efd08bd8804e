#pragma once

#include "scope/ScopeArithmetic.h"

#include <QAudioFormat>
#include <QByteArray>

namespace scope {

// Turns what an input device delivers (8-, 16- or 32-bit integers or floats, any number of
// channels, any rate) into the scope's layout, 8-bit unsigned stereo at 33 075 Hz, and
// keeps the newest 256 frames. Mono is doubled onto both sides; of more channels the first
// two are taken; other rates are stepped to 33 075 Hz by repeating or dropping frames.
class BlockAssembler {
public:
    static bool canConvert(const QAudioFormat& format);

    void reset(const QAudioFormat& format); // forgets everything; an unusable format takes nothing
    void push(const char* data, qsizetype size);
    void push(const QByteArray& bytes) { push(bytes.constData(), bytes.size()); }

    // The newest 256 frames, when that many arrived since the last block was taken;
    // otherwise false and `block` is left as it was.
    bool takeBlock(Block& block);

    qint64 framesAssembled() const { return m_assembled; }

private:
    void append(quint8 left, quint8 right);

    QAudioFormat m_format;
    int m_bytesPerFrame = 0;
    QByteArray m_partial; // the start of a frame split between deliveries
    qint64 m_phase = 0;
    Block m_ring = silentBlock();
    int m_next = 0;  // frame index in the ring the next frame goes to
    int m_fresh = 0; // frames since the last block taken, capped at a block
    qint64 m_assembled = 0;
};

} // namespace scope
