/*
 * Builds small media files in memory for tests: WAV, raw big-endian samples and Motion-JPEG AVI
 * are assembled byte by byte from RIFF chunks, while MP4, MP3 and HLS segments are made by running
 * the ffmpeg tool in a temporary folder and reading its output back. The in-code formats share one
 * helper chain: putU16/putU32 append little-endian fields, chunk wraps data with its code and
 * size, and list nests chunks under a LIST code. tone gives the sine samples both WAV and L16 use.
 * The ffmpeg makers share runFfmpeg, and testSources and h264Aac supply the inputs and encoder
 * options they combine.
 */
#include "support/MediaFixtures.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace mediafixtures {
namespace {

// RIFF fields are little-endian, so each value is written low byte first.
void putU16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void putU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A RIFF chunk: four-character code, little-endian size, data padded to an even length.
QByteArray chunk(const char* fourcc, const QByteArray& data) {
    // The size field counts only the data, not the pad byte added below.
    QByteArray out(fourcc, 4);
    putU32(out, quint32(data.size()));
    out += data;
    // Odd sizes get one zero byte so the next chunk starts on an even offset: 5 data bytes give 4
    // + 4 + 5 + 1 = 14 bytes in all.
    if (data.size() % 2)
        out += '\0';
    return out;
}

// The list type (such as "INFO" or "hdrl") sits inside the LIST chunk's data, ahead of the nested
// chunks.
QByteArray list(const char* type, const QByteArray& content) {
    return chunk("LIST", QByteArray(type, 4) + content);
}

constexpr int kSampleRate = 8000;

QList<qint16> tone(int durationMs) {
    const int frequencyHz = 440;
    // Computed in 64 bits before dividing so long durations do not overflow: 250 ms gives 8000 *
    // 250 / 1000 = 2000 samples.
    const int count = int(qint64(kSampleRate) * durationMs / 1000);
    QList<qint16> samples;
    samples.reserve(count);
    for (int i = 0; i < count; ++i)
        samples << qint16(std::sin(2 * std::numbers::pi * frequencyHz * i / kSampleRate) * 8000);
    return samples;
}

} // namespace

QByteArray makeWav(int durationMs, const QByteArray& title) {
    const int sampleRate = kSampleRate;
    QByteArray pcm;
    // Each signed sample is written by its bit pattern, two bytes little-endian, so 250 ms of tone
    // gives 4000 bytes of PCM.
    for (const qint16 s : tone(durationMs))
        putU16(pcm, quint16(s));
    QByteArray fmt;
    putU16(fmt, 1); // PCM
    putU16(fmt, 1); // mono
    putU32(fmt, quint32(sampleRate));
    // Mono 16-bit at 8000 samples per second is 8000 * 2 = 16000 bytes per second; the block align
    // of 2 below is one such sample.
    putU32(fmt, quint32(sampleRate * 2)); // bytes per second
    putU16(fmt, 2);                       // block align
    putU16(fmt, 16);                      // bits per sample
    QByteArray info;
    // The title is stored null-terminated; with no title the INFO list is left out altogether.
    if (!title.isEmpty())
        info = list("INFO", chunk("INAM", title + '\0'));
    // The chunk order is "fmt ", then the optional INFO list, then "data", all inside one RIFF
    // "WAVE".
    return chunk("RIFF", QByteArray("WAVE") + chunk("fmt ", fmt) + info + chunk("data", pcm));
}

// The same samples as the WAV, but high byte first and with no header at all.
QByteArray makeL16(int durationMs) {
    QByteArray pcm;
    for (const qint16 s : tone(durationMs)) {
        char b[2];
        qToBigEndian(quint16(s), b);
        pcm.append(b, 2);
    }
    return pcm;
}

QByteArray makeMjpegAvi(int frameCount, int fps, int width, int height) {
    QList<QByteArray> frames;
    qsizetype largest = 0;
    for (int i = 0; i < frameCount; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        // The hue moves 37 degrees per frame, so frame 0 is at hue 0, frame 1 at 37 and frame 10
        // at 10; neighbouring frames never share a colour.
        image.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        // The largest frame sets the buffer size and byte rate fields written below.
        largest = qMax(largest, jpeg.size());
        frames << jpeg;
    }

    QByteArray avih;
    putU32(avih, quint32(1000000 / fps)); // microseconds per frame
    // With a largest frame of 2000 bytes at 10 fps this claims 20000 bytes per second.
    putU32(avih, quint32(largest * fps)); // max bytes per second
    putU32(avih, 0);                      // padding granularity
    putU32(avih, 0x10);                   // has an index
    putU32(avih, quint32(frameCount));    // total frames
    putU32(avih, 0);                      // initial frames
    putU32(avih, 1);                      // streams
    putU32(avih, quint32(largest));       // suggested buffer size
    putU32(avih, quint32(width));
    putU32(avih, quint32(height));
    avih += QByteArray(16, '\0');

    QByteArray strh("vidsMJPG", 8);
    putU32(strh, 0);                   // flags
    putU16(strh, 0);                   // priority
    putU16(strh, 0);                   // language
    putU32(strh, 0);                   // initial frames
    putU32(strh, 1);                   // scale
    putU32(strh, quint32(fps));        // rate
    putU32(strh, 0);                   // start
    putU32(strh, quint32(frameCount)); // length
    putU32(strh, quint32(largest));    // suggested buffer size
    putU32(strh, 0xFFFFFFFFu);         // quality
    putU32(strh, 0);                   // sample size
    putU16(strh, 0);
    putU16(strh, 0);
    putU16(strh, quint16(width));
    putU16(strh, quint16(height));

    QByteArray strf;
    putU32(strf, 40);
    putU32(strf, quint32(width));
    putU32(strf, quint32(height));
    putU16(strf, 1);  // planes
    putU16(strf, 24); // bits per pixel
    strf += "MJPG";
    // The size of one uncompressed 24-bit picture: 64 x 48 x 3 = 9216 bytes at the default size.
    putU32(strf, quint32(width * height * 3));
    strf += QByteArray(16, '\0');

    const QByteArray hdrl =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    // Index offsets count from the "movi" code.
    QByteArray movi("movi", 4);
    QByteArray idx1;
    for (const QByteArray& f : frames) {
        idx1 += "00dc";
        putU32(idx1, 0x10); // key frame
        // The offset is taken before the frame is appended, so the first frame sits at 4, just
        // after "movi", and the next at 4 + 8 + its padded size.
        putU32(idx1, quint32(movi.size()));
        putU32(idx1, quint32(f.size()));
        movi += chunk("00dc", f);
    }
    QByteArray body("AVI ", 4);
    body += hdrl;
    // The frames are wrapped in a LIST whose type is the "movi" code already at the front of the
    // buffer.
    body += chunk("LIST", movi);
    body += chunk("idx1", idx1);
    return chunk("RIFF", body);
}

// ---- made with ffmpeg ----

namespace {

// Runs ffmpeg with the shared quiet options and reports failure as false with a message; a null
// `error` sends the message into a local string.
bool runFfmpeg(const QStringList& args, QString* error) {
    QString ignored;
    QString& ffmpegError = error ? *error : ignored;
    QProcess ffmpeg;
    ffmpeg.setProgram(QStringLiteral("ffmpeg"));
    // "-nostdin" keeps ffmpeg from reading the terminal and "-y" lets it overwrite the output file
    // without asking.
    ffmpeg.setArguments(QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + args);
    ffmpeg.start();
    // Up to 30 s to start and 300 s to finish; a process that runs over is killed and reaped
    // before returning.
    if (!ffmpeg.waitForStarted(30000)) {
        ffmpegError = QStringLiteral("ffmpeg did not start: ") + ffmpeg.errorString();
        return false;
    }
    if (!ffmpeg.waitForFinished(300000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        ffmpegError = QStringLiteral("ffmpeg took too long");
        return false;
    }
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        // On a non-zero exit or a crash, the message is what ffmpeg wrote to standard error.
        ffmpegError = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return false;
    }
    return true;
}

// Two generated inputs: a moving test picture at the given size and rate, and a 440 Hz tone, each
// `seconds` long.
QStringList testSources(int seconds, const QSize& size, int fps) {
    return {"-f",
            "lavfi",
            "-i",
            QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                .arg(size.width())
                .arg(size.height())
                .arg(fps)
                .arg(seconds),
            "-f",
            "lavfi",
            "-i",
            QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(seconds)};
}

// A key frame at least every `keySeconds`, so segments and seeks start on one.
QStringList h264Aac(int fps, int keySeconds) {
    // "-g" and "-keyint_min" both set to fps * keySeconds give a key frame every 20 frames at 10
    // fps and 2 s; "-sc_threshold 0" stops extra key frames at scene changes.
    return {"-c:v",
            "libx264",
            "-preset",
            "veryfast",
            "-pix_fmt",
            "yuv420p",
            "-g",
            QString::number(fps * keySeconds),
            "-keyint_min",
            QString::number(fps * keySeconds),
            "-sc_threshold",
            "0",
            "-c:a",
            "aac",
            "-b:a",
            "32k",
            "-ac",
            "1"};
}

// Gives an empty array when the file cannot be opened, which the callers treat the same as a
// failed run.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// "-shortest" ends the file with the shorter input. The temporary folder is removed when the
// function returns, so the file is read back before that.
QByteArray makeMp4(int seconds, const QSize& size, int fps, QString* error) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("clip.mp4"));
    if (!dir.isValid() || !runFfmpeg(testSources(seconds, size, fps) + h264Aac(fps, 1) +
                                         QStringList{"-movflags", "+faststart", "-shortest", out},
                                     error))
        return {};
    return readFile(out);
}

// Only the tone is used here, encoded with the LAME MP3 encoder at `kbps`, so 32 gives "32k".
QByteArray makeMp3(int seconds, int kbps, QString* error) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("sound.mp3"));
    if (!dir.isValid() ||
        !runFfmpeg({"-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(seconds),
                    "-c:a", "libmp3lame", "-b:a", QStringLiteral("%1k").arg(kbps), "-ac", "1", out},
                   error))
        return {};
    return readFile(out);
}

// Key frames fall at every segment boundary because the key interval equals the segment length, so
// each segment starts on one.
QList<TestHttpServer::HlsSegment> makeHlsSegments(int seconds, int segmentSeconds,
                                                  const QSize& size, int fps, QString* error) {
    QTemporaryDir dir;
    if (!dir.isValid() ||
        !runFfmpeg(testSources(seconds, size, fps) + h264Aac(fps, segmentSeconds) +
                       QStringList{"-shortest", "-f", "hls", "-hls_time",
                                   QString::number(segmentSeconds), "-hls_list_size", "0",
                                   "-hls_segment_filename",
                                   dir.filePath(QStringLiteral("seg%d.ts")),
                                   dir.filePath(QStringLiteral("index.m3u8"))},
                   error))
        return {};
    QList<TestHttpServer::HlsSegment> segments;
    double extinf = -1;
    // Reads the playlist ffmpeg wrote: each "#EXTINF" line gives the length of the file named on
    // the next non-comment line.
    for (const QByteArray& raw : readFile(dir.filePath(QStringLiteral("index.m3u8"))).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("#EXTINF:")) {
            // "#EXTINF:2.000000," gives the text between the colon and the comma, so the length is
            // 2.0 seconds.
            extinf = line.mid(8, line.indexOf(',') - 8).toDouble();
        } else if (!line.isEmpty() && !line.startsWith('#') && extinf >= 0) {
            // The segment is paired with its length and the pending length is reset, so a name
            // line without an "#EXTINF" before it is skipped.
            segments.append({readFile(dir.filePath(QString::fromUtf8(line))), extinf});
            extinf = -1;
        }
    }
    return segments;
}

} // namespace mediafixtures
