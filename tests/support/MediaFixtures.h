#pragma once

#include <QByteArray>

// Small media files made in code, so the player tests need no tools and no shipped clips.
namespace mediafixtures {

// PCM WAV, 16-bit mono at 8 kHz (128 kbit/s): a sine tone of the given length, with the
// title in its INFO list when one is given.
QByteArray makeWav(int durationMs, const QByteArray& title = {});

// The same tone as bare samples, 16-bit big-endian ("audio/L16;rate=8000;channels=1"):
// served without a length, a stream that cannot tell how long it lasts.
QByteArray makeL16(int durationMs);

// AVI holding Motion-JPEG frames (video only), each frame a different colour.
QByteArray makeMjpegAvi(int frameCount, int fps = 10, int width = 64, int height = 48);

} // namespace mediafixtures
