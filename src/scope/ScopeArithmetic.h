#pragma once

#include <QtGlobal>

#include <array>

namespace scope {

// One captured block: 256 sample frames of 8-bit unsigned stereo at 33 075 Hz, interleaved
// left then right. 128 is silence.
inline constexpr int SampleRate = 33075;
inline constexpr int FramesPerBlock = 256;
inline constexpr int BlockBytes = 2 * FramesPerBlock;
inline constexpr quint8 Silence = 128;
using Block = std::array<quint8, BlockBytes>;

Block silentBlock();

// The traces: 220 segments per channel over bytes 0 to 441, on a surface 218 units across
// and 255 down; a sample is plotted as it is, 0 at the top.
inline constexpr int TraceSegments = 220;
inline constexpr double TraceUnitsAcross = 218;
inline constexpr double TraceUnitsDown = 255;

// The loudest sample of each channel above the midpoint, over the samples the segments
// end on (bytes 2 to 441). Samples below the midpoint count as 0.
struct Maxima {
    int left = 0;
    int right = 0;
};
Maxima blockMaxima(const Block& block);

// Level bars and peak lines, in sample steps above the midpoint (0 to 127).
struct ScopeLevels {
    qint16 LevelLeft = 0;
    qint16 LevelRight = 0;
    qint16 PeakLeft = 0;
    qint16 PeakRight = 0;

    // One tick: a bar falls by 5 unless the block is louder; a peak falls by 2 but never
    // below its bar.
    void update(const Maxima& maxima);

    bool operator==(const ScopeLevels&) const = default;
};

} // namespace scope
