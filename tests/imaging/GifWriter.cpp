/*
 * Builds whole GIF files in memory from a GifSpec, so a reader can be fed pictures whose every
 * pixel is known. writeGif writes the header, any colour tables, an optional transparency block, a
 * comment and one frame. It then hands the frame's indices, reordered by row when interlaced, to
 * lzw. lzw sends variable-width codes through BitWriter, tracking the code width the decoder will
 * be using, and writeGif cuts the packed bytes into length-prefixed sub-blocks.
 */
#include "GifWriter.h"

#include <QHash>

namespace {

// Little-endian, low byte first: 300 gives 0x2C then 0x01. Only the low 16 bits survive.
void put16(QByteArray& out, int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// A table of 2 << n entries, n written into the low three bits of the flags.
int tableBits(qsizetype colours) {
    // Smallest n whose table holds every colour: 200 colours give n = 7 (256 entries), 4 give 1,
    // and 1 or 0 give 0 (two entries).
    int n = 0;
    while ((2 << n) < colours)
        ++n;
    return n;
}

void putTable(QByteArray& out, const QList<QRgb>& colours) {
    // Pads with black up to the size tableBits announces, so the bytes match the flags; 3 colours
    // write 4 entries.
    const int entries = 2 << tableBits(colours.size());
    for (int i = 0; i < entries; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
}

// Packs codes least significant bit first. After each put fewer than 8 bits stay pending, so a
// 12-bit code never overflows the 32-bit m_bits.
class BitWriter {
public:
    void put(int code, int size) {
        m_bits |= quint32(code) << m_count;
        m_count += size;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    QByteArray finish() {
        // The last partial byte goes out with its unused high bits zero.
        if (m_count > 0)
            m_bytes.append(char(m_bits & 0xFF));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

// table maps a (prefix code, next byte) pair to its code. When a pair is unknown, the longest
// known prefix is sent and the pair gets the next free code.
QByteArray lzw(const QByteArray& data, int minCodeSize, bool clearWhenFull) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    BitWriter out;
    QHash<quint32, int> table;
    int next = clear + 2;
    // The code size the reader will be using: it adds an entry for every code after
    // the first following a clear, so it runs one entry behind this side.
    int readerNext = clear + 2;
    int codeSize = minCodeSize + 1;
    bool readerHasPrev = false;
    // Example with minCodeSize 2: the width starts at 3. The second code after a clear makes
    // readerNext 7, and the third makes it 8 = 1 << 3, so the fourth code goes out in 4 bits.
    auto send = [&](int code) {
        out.put(code, codeSize);
        if (code == clear) {
            readerNext = clear + 2;
            codeSize = minCodeSize + 1;
            readerHasPrev = false;
            return;
        }
        // Once 4096 entries exist the reader adds no more, so the width stays at 12.
        if (readerHasPrev && readerNext < 4096) {
            ++readerNext;
            if (readerNext == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        readerHasPrev = true;
    };

    send(clear);
    int prefix = quint8(data[0]);
    for (qsizetype i = 1; i < data.size(); ++i) {
        const int k = quint8(data[i]);
        // Prefix codes stay below 4096, so shifting one past the 8-bit byte gives each pair its
        // own key.
        const quint32 key = quint32(prefix) << 8 | quint32(k);
        const auto found = table.constFind(key);
        if (found != table.cend()) {
            prefix = *found;
            continue;
        }
        send(prefix);
        // With a full table, either a clear is sent at the 12-bit width and both sides restart, or
        // no entries are added and the existing ones keep being used.
        if (next < 4096) {
            table.insert(key, next++);
        } else if (clearWhenFull) {
            send(clear);
            table.clear();
            next = clear + 2;
        }
        prefix = k;
    }
    send(prefix);
    send(end);
    return out.finish();
}

} // namespace

QByteArray writeGif(const GifSpec& s) {
    QByteArray out("GIF89a");
    put16(out, s.screenWidth);
    put16(out, s.screenHeight);
    const bool global = !s.globalColours.isEmpty();
    out.append(char(global ? 0x80 | 0x70 | tableBits(s.globalColours.size()) : 0));
    out.append(char(0)); // background
    out.append(char(0)); // aspect
    if (global)
        putTable(out, s.globalColours);

    if (s.transparent >= 0) {
        out.append("\x21\xF9\x04", 3);
        out.append(char(0x01));
        put16(out, 0);
        out.append(char(s.transparent));
        out.append(char(0));
    }
    // A comment, which a reader has to step over.
    out.append("\x21\xFE\x05hello\x00", 9);

    out.append(char(0x2C));
    put16(out, s.left);
    put16(out, s.top);
    put16(out, s.width);
    put16(out, s.height);
    const bool local = !s.localColours.isEmpty();
    out.append(
        char((local ? 0x80 | tableBits(s.localColours.size()) : 0) | (s.interlaced ? 0x40 : 0)));
    if (local)
        putTable(out, s.localColours);

    QByteArray stream;
    // Four passes: every 8th row from 0, every 8th from 4, every 4th from 2, then the odd rows.
    // For 19 rows the first pass is 0, 8, 16.
    if (s.interlaced) {
        static constexpr int start[4] = {0, 4, 2, 1};
        static constexpr int step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = start[pass]; row < s.height; row += step[pass])
                stream.append(s.indices.mid(qsizetype(row) * s.width, s.width));
    } else {
        stream = s.indices;
    }

    out.append(char(s.minCodeSize));
    const QByteArray packed = lzw(stream, s.minCodeSize, s.clearWhenFull);
    // A 600-byte stream becomes blocks of 255, 255 and 90, each behind its length byte; the zero
    // byte after ends the data and 0x3B ends the file.
    for (qsizetype i = 0; i < packed.size(); i += 255) {
        const QByteArray block = packed.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}
