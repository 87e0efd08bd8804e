// Conversion benchmark helper.
//   convbench generate DIR COUNT [SIZE]  writes COUNT solar-like GIFs (SIZE x SIZE)
//   convbench ours DIR OUT               GIF -> JPEG q80 through ConvertGifToJpeg
//   convbench qt DIR OUT                 Qt's GIF reader + CreateFromPicture + WriteJpegFile
//   convbench floor DIR OUT              giflib DGifSlurp + libjpeg at cjpeg's defaults, q80
// The converting modes print: "<mode> <images> <seconds> <images per second>".

#include "imaging/GifConversion.h"
#include "imaging/JpegBridge.h"
#include "imaging/cDIBSection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <gif_lib.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A 256-entry ramp from black through deep red and orange to pale yellow.
ColorMapObject* solarPalette() {
    // Red saturates once t reaches 0.625; at i = 128, t ≈ 0.502 gives red 205, green 255 *
    // 0.502^1.7 ≈ 79, and blue 255 * 0.502^4 ≈ 16.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        map->Colors[i].Red = GifByteType(std::lround(255 * std::min(1.0, t * 1.6)));
        map->Colors[i].Green = GifByteType(std::lround(255 * std::pow(t, 1.7)));
        map->Colors[i].Blue = GifByteType(std::lround(255 * std::pow(t, 4.0)));
    }
    return map;
}

// All randomness comes from seed, so one seed always yields the same picture.
bool writeSolarGif(const QString& path, int size, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 5.0);
    std::uniform_real_distribution<double> uni(0.0, 1.0);

    // A few bright active regions placed at random on the disc.
    struct Spot {
        double x, y, r, gain;
    };
    std::vector<Spot> spots;
    // Spot centres lie within ±0.4 and are divided by 0.4 below, which places them within ±1 disc
    // radius in each axis.
    for (int i = 0; i < 8; ++i)
        spots.push_back({uni(rng) * 0.8 - 0.4, uni(rng) * 0.8 - 0.4, 0.02 + uni(rng) * 0.05,
                         40 + uni(rng) * 60});

    int error = 0;
    // Passing false means an existing file is overwritten, not refused.
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif)
        return false;
    ColorMapObject* map = solarPalette();
    // An 8-bit global palette with background index 0, and a single non-interlaced full-size image
    // with no local palette.
    bool ok = EGifPutScreenDesc(gif, size, size, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, size, size, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(size_t(size), 0);
    // The disc radius is 0.4 of the image size, centred.
    const double radius = 0.40 * size, cx = size / 2.0, cy = size / 2.0;
    for (int y = 0; ok && y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x - cx) / radius, dy = (y - cy) / radius;
            const double r2 = dx * dx + dy * dy;
            double v = 12.0; // dark sky
            if (r2 < 1.0) {
                const double mu = std::sqrt(1.0 - r2);
                // Limb darkening: 190 at the centre, falling to 76 at the edge.
                v = 190.0 * (1.0 - 0.6 * (1.0 - mu)); // limb darkening
                for (const Spot& s : spots) {
                    const double sx = dx - s.x / 0.4, sy = dy - s.y / 0.4;
                    // Each spot adds up to its gain, falling to 1/e of it at five times its
                    // radius.
                    v += s.gain * std::exp(-(sx * sx + sy * sy) / (s.r * s.r * 25));
                }
            } else if (r2 < 1.6) {
                // A corona ring outside the disc, up to r2 = 1.6, adding up to 30 on top of the
                // dark sky near the limb.
                v += 30.0 * (1.6 - r2); // corona
            }
            v += noise(rng);
            // The clamped value is a palette index, so brighter pixels map to paler colours.
            line[size_t(x)] = GifPixelType(std::clamp(std::lround(v), 0L, 255L));
        }
        // A failed line sets ok false, which ends the row loop.
        ok = EGifPutLine(gif, line.data(), size) == GIF_OK;
    }
    // The file is closed even after a failure, and the result needs both a good close and good
    // writes.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

// What cjpeg does for a PPM input at -quality 80, reading the GIF with giflib.
bool floorConvert(const QString& gifPath, const QString& jpgPath) {
    // Reads the whole GIF with giflib and compresses its first image with libjpeg at quality 80;
    // the GIF is closed on every return path.
    int error = 0;
    GifFileType* gif = DGifOpenFileName(gifPath.toLocal8Bit().constData(), &error);
    if (!gif)
        return false;
    // A file with no images counts as a failure.
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        DGifCloseFile(gif, &error);
        return false;
    }
    const SavedImage& image = gif->SavedImages[0];
    // The image's own palette wins over the global one.
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;

    FILE* out = std::fopen(jpgPath.toLocal8Bit().constData(), "wb");
    if (!out) {
        DGifCloseFile(gif, &error);
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    // in_color_space must be set before jpeg_set_defaults, which chooses its defaults from it.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * 3);
    // Each row is expanded from palette indices to RGB in one reused buffer and written one at a
    // time.
    while (cinfo.next_scanline < cinfo.image_height) {
        const GifByteType* src = image.RasterBits + size_t(cinfo.next_scanline) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const GifColorType& c = map->Colors[src[x]];
            row[size_t(x) * 3] = c.Red;
            row[size_t(x) * 3 + 1] = c.Green;
            row[size_t(x) * 3 + 2] = c.Blue;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing flushes the last data before the compressor is destroyed and the file closed.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
    DGifCloseFile(gif, &error);
    return true;
}

// Qt decodes the GIF; the shared dib then takes the picture and is written as JPEG at quality 80.
bool qtConvert(const QString& gifPath, const QString& jpgPath, cDIBSection& dib) {
    QImageReader reader(gifPath);
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    dib.CreateFromPicture(picture);
    return WriteJpegFile(dib, jpgPath, 80);
}

} // namespace

// Every mode needs at least four arguments; args[3] is COUNT for generate and OUT for the other
// modes.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr,
                     "usage: convbench generate DIR COUNT [SIZE] | ours|qt|floor DIR OUT\n");
        return 2;
    }
    const QString mode = args[1];
    const QString dir = args[2];

    if (mode == QLatin1String("generate")) {
        const int count = args[3].toInt();
        const int size = args.size() > 4 ? args[4].toInt() : 1024;
        QDir().mkpath(dir);
        for (int i = 0; i < count; ++i) {
            // Names run sun000.gif, sun001.gif and so on, with seed 1000 + i, so a rerun writes
            // the same files.
            const QString name =
                QStringLiteral("%1/sun%2.gif").arg(dir).arg(i, 3, 10, QLatin1Char('0'));
            if (!writeSolarGif(name, size, unsigned(1000 + i))) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
        return 0;
    }

    const QString outDir = args[3];
    QDir().mkpath(outDir);
    const QStringList gifs =
        QDir(dir).entryList({QStringLiteral("*.gif")}, QDir::Files, QDir::Name);
    // One dib is reused across all files by ours and qt; floor does not use it.
    cDIBSection dib;
    QElapsedTimer timer;
    timer.start();
    for (const QString& name : gifs) {
        const QString in = dir + u'/' + name;
        // replace changes every ".gif" in the name, not only the ending.
        const QString out =
            outDir + u'/' + QString(name).replace(QLatin1String(".gif"), QLatin1String(".jpg"));
        bool ok = false;
        // An unknown mode leaves ok false, so it stops at the first file with exit code 1.
        if (mode == QLatin1String("ours"))
            ok = ConvertGifToJpeg(in, out, dib, 80);
        else if (mode == QLatin1String("qt"))
            ok = qtConvert(in, out, dib);
        else if (mode == QLatin1String("floor"))
            ok = floorConvert(in, out);
        if (!ok) {
            std::fprintf(stderr, "%s failed on %s\n", qPrintable(mode), qPrintable(in));
            return 1;
        }
    }
    // The time covers every file's read, conversion and write; an empty folder prints 0 files and
    // a rate of 0.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%s %lld %.4f %.2f\n", qPrintable(mode), (long long)gifs.size(), seconds,
                gifs.isEmpty() ? 0.0 : double(gifs.size()) / seconds);
    return 0;
}
