/*
 * Builds a small GIF wholly in memory with giflib. EGifOpen gets the output QByteArray as user
 * data and appendBytes as its writer, so every block giflib emits lands in `out`. A 256-entry
 * colour map, one image covering the whole screen and one row of seed-dependent indices per line
 * follow. Any failed call along the way yields an empty array.
 */
#include "GifFiles.h"

#include <gif_lib.h>

#include <vector>

namespace {

// giflib's write callback: the user data is the QByteArray given to EGifOpen, and returning `n`
// reports every byte as written.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

} // namespace

QByteArray makeGif(int width, int height, int seed) {
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendBytes, &error);
    if (!gif)
        return {};
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType((i * 7) & 255)};
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
        // Bands with some noise: compresses like a real picture, not like a flat one.
        for (int x = 0; x < width; ++x)
            line[size_t(x)] =
                GifPixelType(((x / 8 + y / 8 + seed) * 13 + ((x * y + seed) % 5)) & 255);
        ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
    GifFreeMapObject(map);
    // Closing writes the file's last bytes through appendBytes, so `out` is complete only after
    // this call.
    EGifCloseFile(gif, &error);
    return ok ? out : QByteArray();
}
