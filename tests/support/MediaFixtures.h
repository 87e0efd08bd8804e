#pragma once

#include "support/TestHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QSize>

// Small media made by the tests themselves: in code where the format is simple, with the
// ffmpeg tool (scripts/packages.txt) for compressed streams as broadcasters send them.
namespace mediafixtures {

// PCM WAV, 16-bit mono at 8 kHz (128 kbit/s): a sine tone of the given length, with the
// title in its INFO list when one is given.
QByteArray makeWav(int durationMs, const QByteArray& title = {});

// The same tone as bare samples, 16-bit big-endian ("audio/L16;rate=8000;channels=1"):
// served without a length, a stream that cannot tell how long it lasts.
QByteArray makeL16(int durationMs);

// AVI holding Motion-JPEG frames (video only), each frame a different colour.
QByteArray makeMjpegAvi(int frameCount, int fps = 10, int width = 64, int height = 48);

// ---- made with ffmpeg: a moving test picture and a tone; empty when ffmpeg failed, with
// its complaint in `error` ----

// MP4 (H.264 picture, AAC sound) with its index first, as progressive web video is
// served.
QByteArray makeMp4(int seconds, const QSize& size = {160, 120}, int fps = 10,
                   QString* error = nullptr);

// MP3 sound, mono, at `kbps` (a radio stream's content).
QByteArray makeMp3(int seconds, int kbps = 32, QString* error = nullptr);

// HLS segments (MPEG-TS: H.264 picture, AAC sound) of `segmentSeconds` each, with
// continuous time stamps across segments.
QList<TestHttpServer::HlsSegment> makeHlsSegments(int seconds, int segmentSeconds = 1,
                                                  const QSize& size = {160, 120}, int fps = 10,
                                                  QString* error = nullptr);

} // namespace mediafixtures
