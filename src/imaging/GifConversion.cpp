#include "imaging/GifConversion.h"

#include "imaging/JpegBridge.h"
#include "imaging/cDIBSection.h"
#include "platform/Paths.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// A GIF reader of our own: the download pipeline converts every image it fetches, and
// decoding dominates that work. It reads the first picture and writes it straight
// into the bitmap's memory. Every length and code from the file is checked, since the
// files come from a server.

namespace {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}

    bool u8(int& v) {
        if (m_p == m_end)
            return false;
        v = *m_p++;
        return true;
    }
    bool u16(int& v) {
        if (m_end - m_p < 2)
            return false;
        v = m_p[0] | m_p[1] << 8;
        m_p += 2;
        return true;
    }
    bool take(size_t n, const std::uint8_t*& out) {
        if (size_t(m_end - m_p) < n)
            return false;
        out = m_p;
        m_p += n;
        return true;
    }
    // Walks a chain of data sub-blocks to its empty terminator, handing each block on.
    template <typename F> bool subBlocks(F&& each) {
        for (;;) {
            int n = 0;
            const std::uint8_t* block = nullptr;
            if (!u8(n) || !take(size_t(n), block))
                return false;
            if (n == 0)
                return true;
            each(block, n);
        }
    }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
};

// Little-endian B,G,R words; entries the file does not give stay black.
using Palette = std::array<quint32, 256>;

bool readColourTable(ByteReader& in, int flags, Palette& palette) {
    palette.fill(0);
    const int count = 2 << (flags & 7);
    const std::uint8_t* rgb = nullptr;
    if (!in.take(size_t(count) * 3, rgb))
        return false;
    for (int i = 0; i < count; ++i)
        palette[size_t(i)] =
            quint32(rgb[i * 3 + 2]) | quint32(rgb[i * 3 + 1]) << 8 | quint32(rgb[i * 3]) << 16;
    return true;
}

// Room the decoder needs around the indices: the 256 single-byte strings before them,
// and space after them for the last string and for 8-byte block copies.
constexpr size_t LzwLead = 256;
constexpr size_t LzwTail = 4096 + 8;

// Decodes exactly `need` colour indices into buf + LzwLead; `buf` holds
// LzwLead + need + LzwTail bytes. False for a bad code, or when the data or the end code
// comes before every pixel was given.
//
// Every string in the table is the previous string plus one byte, and both already lie
// one after the other in the output, so a string is kept as where it lies and how long
// it is, and written by copying it from there.
bool decodeLzw(const std::uint8_t* in, size_t inSize, int minCodeSize, std::uint8_t* buf,
               size_t need) {
    if (minCodeSize < 1 || minCodeSize > 8)
        return false;
    constexpr int MaxCodes = 4096;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::array<quint32, MaxCodes> offset;
    std::array<quint16, MaxCodes> length;
    for (int i = 0; i < int(LzwLead); ++i)
        buf[i] = std::uint8_t(i);
    for (int i = 0; i < clear; ++i) {
        offset[size_t(i)] = quint32(i);
        length[size_t(i)] = 1;
    }

    int codeSize = minCodeSize + 1;
    int next = clear + 2;
    bool havePrev = false;
    size_t prevPos = 0;
    int prevLen = 0;
    quint64 bits = 0;
    int bitCount = 0;
    size_t pos = 0;
    size_t w = LzwLead;
    const size_t stop = LzwLead + need;
    while (w < stop) {
        if (bitCount < codeSize) {
            if (inSize - pos >= 8) {
                // Whole bytes that fit; the bits of a partly loaded byte above bitCount
                // are the stream's own and are loaded again, unchanged, next time.
                quint64 v;
                std::memcpy(&v, in + pos, 8);
                bits |= v << bitCount;
                const int bytes = (63 - bitCount) >> 3;
                pos += size_t(bytes);
                bitCount += bytes * 8;
            } else {
                while (bitCount <= 56 && pos < inSize) {
                    bits |= quint64(in[pos++]) << bitCount;
                    bitCount += 8;
                }
                if (bitCount < codeSize)
                    return false;
            }
        }
        const int code = int(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;

        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            havePrev = false;
            continue;
        }
        if (code == end || code > next || (code == next && (!havePrev || next == MaxCodes)))
            return false;
        if (havePrev && next < MaxCodes) {
            // The previous string and the first byte of this one, which follows it.
            offset[size_t(next)] = quint32(prevPos);
            length[size_t(next)] = quint16(prevLen + 1);
            ++next;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        const size_t from = offset[size_t(code)];
        const int n = length[size_t(code)];
        std::uint8_t* d = buf + w;
        if (n <= 8 && w - from >= 8) {
            std::memcpy(d, buf + from, 8);
        } else {
            // Forward byte by byte: a string just added may overlap its own copy.
            for (int i = 0; i < n; ++i)
                d[i] = buf[from + size_t(i)];
        }
        prevPos = w;
        prevLen = n;
        w += size_t(n);
        havePrev = true;
    }
    return true;
}

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
};

// Maps the decoded rows through the palette into the bitmap, bottom row first in memory.
void putFrame(const Frame& f, const std::uint8_t* indices, const Palette& palette,
              cDIBSection& dib) {
    const int canvasW = dib.Width(), canvasH = dib.Height();
    const int visible = std::min(f.width, canvasW - f.left);
    if (visible <= 0)
        return;
    const int stride = dib.BytesPerScanLine();
    std::uint8_t* const bits = dib.DIBSectionBitsPtr();

    auto putRow = [&](int row, const std::uint8_t* s) {
        const int y = f.top + row;
        if (y >= canvasH)
            return;
        std::uint8_t* d = bits + qint64(canvasH - 1 - y) * stride + qint64(f.left) * 3;
        // Four bytes per store, three forward: the spare byte is rewritten by the next
        // pixel. The last pixel goes bytewise so it never spills into another row.
        for (int x = 0; x < visible - 1; ++x, d += 3) {
            const quint32 v = palette[s[x]];
            std::memcpy(d, &v, 4);
        }
        const quint32 v = palette[s[visible - 1]];
        d[0] = std::uint8_t(v);
        d[1] = std::uint8_t(v >> 8);
        d[2] = std::uint8_t(v >> 16);
    };

    if (!f.interlaced) {
        for (int row = 0; row < f.height; ++row)
            putRow(row, indices + size_t(row) * size_t(f.width));
        return;
    }
    static constexpr int start[4] = {0, 4, 2, 1};
    static constexpr int step[4] = {8, 8, 4, 2};
    size_t streamRow = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int row = start[pass]; row < f.height; row += step[pass])
            putRow(row, indices + streamRow++ * size_t(f.width));
}

bool decodeGif(const QByteArray& file, cDIBSection& dib) {
    ByteReader in(reinterpret_cast<const std::uint8_t*>(file.constData()), size_t(file.size()));
    const std::uint8_t* signature = nullptr;
    if (!in.take(6, signature) ||
        (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0))
        return false;
    int screenW = 0, screenH = 0, screenFlags = 0, ignored = 0;
    if (!in.u16(screenW) || !in.u16(screenH) || !in.u8(screenFlags) || !in.u8(ignored) ||
        !in.u8(ignored))
        return false;
    Palette global{};
    const bool hasGlobal = screenFlags & 0x80;
    if (hasGlobal && !readColourTable(in, screenFlags, global))
        return false;

    int transparent = -1;
    for (;;) {
        int introducer = 0;
        if (!in.u8(introducer))
            return false;
        if (introducer == 0x21) {
            int label = 0;
            if (!in.u8(label))
                return false;
            bool firstBlock = true;
            const bool control = label == 0xF9;
            const bool ok = in.subBlocks([&](const std::uint8_t* b, int n) {
                if (control && firstBlock && n >= 4)
                    transparent = (b[0] & 1) ? b[3] : -1;
                firstBlock = false;
            });
            if (!ok)
                return false;
            continue;
        }
        if (introducer != 0x2C)
            return false; // the trailer before any picture, or not a block at all

        Frame f;
        int flags = 0;
        if (!in.u16(f.left) || !in.u16(f.top) || !in.u16(f.width) || !in.u16(f.height) ||
            !in.u8(flags))
            return false;
        f.interlaced = flags & 0x40;
        Palette local{};
        if ((flags & 0x80) && !readColourTable(in, flags, local))
            return false;
        if (!(flags & 0x80) && !hasGlobal)
            return false; // no colours to show the picture with
        Palette palette = (flags & 0x80) ? local : global;
        if (transparent >= 0)
            palette[size_t(transparent)] = 0;

        int minCodeSize = 0;
        if (!in.u8(minCodeSize))
            return false;
        std::vector<std::uint8_t> data;
        data.reserve(size_t(file.size()));
        if (!in.subBlocks([&](const std::uint8_t* b, int n) { data.insert(data.end(), b, b + n); }))
            return false; // cut off before the end of the picture

        if (f.width == 0 || f.height == 0)
            return false;
        const size_t pixels = size_t(f.width) * size_t(f.height);
        if (qint64(pixels) * 3 > cDIBSection::MaxImageBytes)
            return false;
        std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow)
                                                   std::uint8_t[LzwLead + pixels + LzwTail]);
        if (!buffer || !decodeLzw(data.data(), data.size(), minCodeSize, buffer.get(), pixels))
            return false;

        const int canvasW = screenW > 0 ? screenW : f.left + f.width;
        const int canvasH = screenH > 0 ? screenH : f.top + f.height;
        if (!dib.Create(canvasW, canvasH))
            return false;
        putFrame(f, buffer.get() + LzwLead, palette, dib);
        return true;
    }
}

} // namespace

bool ReadGifFile(cDIBSection& dib, const QString& gifPath) {
    if (gifPath.isEmpty())
        return false;
    QFile file(platform::resolveText(gifPath));
    if (!file.open(QIODevice::ReadOnly) || file.size() > cDIBSection::MaxImageBytes)
        return false;
    const QByteArray data = file.readAll();
    file.close();
    cDIBSection fresh;
    if (!decodeGif(data, fresh))
        return false;
    dib = std::move(fresh);
    return true;
}

bool ConvertGifToJpeg(const QString& gifPath, const QString& jpgPath, cDIBSection& dib,
                      int quality) {
    if (!ReadGifFile(dib, gifPath))
        return false;
    return WriteJpegFile(dib, jpgPath, quality);
}
