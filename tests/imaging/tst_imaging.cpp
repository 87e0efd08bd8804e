/*
 * Qt Test suite for the bitmap class cDIBSection, the JPEG read and write functions and the GIF
 * reader and converter. Helpers build inputs in memory (fillDib, picture, writeGif, greyJpeg) and
 * read bitmaps back by their bottom-up, three-bytes-per-pixel layout. Each check is then against
 * known pixels or against independent readers: djpeg, QImageReader and ImageMagick, whose tests
 * skip when the program is missing. Most files go into the shared m_dir, while tests that count
 * leftover files use their own QTemporaryDir. Failure cases check that the bitmap, buffer or older
 * file stays exactly as it was.
 */
#include "GifWriter.h"

#include "imaging/GifConversion.h"
#include "imaging/JpegBridge.h"
#include "imaging/cDIBSection.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <unistd.h>

// Lets GifSpec travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(GifSpec)

namespace {

// The picture as the bitmap's memory holds it, read by the documented layout.
QImage dibPixels(const cDIBSection& dib) {
    QImage img(dib.Width(), dib.Height(), QImage::Format_RGB32);
    const int stride = dib.BytesPerScanLine();
    for (int y = 0; y < dib.Height(); ++y) {
        // Memory holds rows bottom-up at BytesPerScanLine apart, blue first: in a 3-high bitmap
        // picture row 0 is memory row 2.
        const std::uint8_t* row = dib.DIBSectionBitsPtr() + (dib.Height() - 1 - y) * stride;
        for (int x = 0; x < dib.Width(); ++x)
            img.setPixel(x, y, qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
    }
    return img;
}

// Writes a picture into the bitmap's memory by the documented layout.
void fillDib(cDIBSection& dib, const std::function<QRgb(int, int)>& colour) {
    const int stride = dib.BytesPerScanLine();
    for (int y = 0; y < dib.Height(); ++y) {
        // Same layout as dibPixels. Padding bytes at the row ends are left untouched.
        std::uint8_t* row = dib.DIBSectionBitsPtr() + (dib.Height() - 1 - y) * stride;
        for (int x = 0; x < dib.Width(); ++x) {
            const QRgb c = colour(x, y);
            row[x * 3] = std::uint8_t(qBlue(c));
            row[x * 3 + 1] = std::uint8_t(qGreen(c));
            row[x * 3 + 2] = std::uint8_t(qRed(c));
        }
    }
}

QByteArray dibBytes(const cDIBSection& dib) {
    // Empty when there are no pixels; otherwise every row including its padding, stride × height
    // bytes.
    if (!dib.DIBSectionBitsPtr())
        return {};
    return QByteArray(reinterpret_cast<const char*>(dib.DIBSectionBitsPtr()),
                      qsizetype(dib.BytesPerScanLine()) * dib.Height());
}

// A smooth picture that differs left from right, top from bottom and between channels.
// Its slope does not depend on the size, so small pictures stay within what 4:2:0
// chroma can carry.
QRgb gradient(int x, int y) {
    // Red reaches 255 from x = 64 and green from y = 51; blue stays between 40 and 210.
    const int r = std::min(255, 4 * x);
    const int g = std::min(255, 5 * y);
    return qRgb(r, g, 40 + (r + g) / 3);
}

QImage picture(int w, int h, const std::function<QRgb(int, int)>& colour) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, colour(x, y));
    return img;
}

bool sameRgb(const QImage& a, const QImage& b) {
    // Both sides go to RGB32 first, so alpha, indexed or packed formats count only by their
    // colours.
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// Callers compare sizes first; this walks a's size and reads b at the same places.
double psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d[3] = {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)};
            for (int c : d)
                sum += c * c;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    // The mean squared error is over all three channels. Identical pictures give 99 instead of an
    // infinite value. Every channel off by 5 gives mse 25, so 10 log10(65025 / 25) ≈ 34.1 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

QString djpegProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("djpeg"));
}

// Decodes a JPEG file with libjpeg's own djpeg, as an independent reader.
QImage djpeg(const QString& path) {
    QProcess p;
    p.start(djpegProgram(), {QStringLiteral("-pnm"), path});
    // A timeout of 30 s, a failed run or a nonzero exit gives a null image.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QByteArray out = p.readAllStandardOutput();
    // Header: magic, width, height, maxval, each ended by whitespace.
    QList<QByteArray> fields;
    qsizetype pos = 0;
    while (fields.size() < 4 && pos < out.size()) {
        while (pos < out.size() && std::isspace(uchar(out[pos])))
            ++pos;
        qsizetype end = pos;
        while (end < out.size() && !std::isspace(uchar(out[end])))
            ++end;
        fields.append(out.mid(pos, end - pos));
        pos = end;
    }
    // Exactly one whitespace byte follows the maxval. Skipping more could swallow a sample whose
    // value happens to be whitespace.
    ++pos; // the single whitespace before the samples
    // Only 8-bit samples are handled; any other maxval or a short header gives a null image.
    if (fields.size() != 4 || fields[3] != "255")
        return {};
    // P5 is one grey sample per pixel, copied to all three channels; anything else is read as
    // three samples.
    const bool grey = fields[0] == "P5";
    const int w = fields[1].toInt(), h = fields[2].toInt();
    const int channels = grey ? 1 : 3;
    // Output shorter than width × height × channels is rejected before any sample is read.
    if (out.size() - pos < qsizetype(w) * h * channels)
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    const uchar* s = reinterpret_cast<const uchar*>(out.constData()) + pos;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, s += channels)
            img.setPixel(x, y, grey ? qRgb(s[0], s[0], s[0]) : qRgb(s[0], s[1], s[2]));
    return img;
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A grey JPEG made by the codec directly.
QByteArray greyJpeg(int w, int h) {
    std::vector<unsigned char> grey(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[size_t(y) * w + x] = uchar(20 + 200 * x / std::max(1, w - 1));
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc =
        tjCompress2(tj, grey.data(), w, w, h, TJPF_GRAY, &out, &size, TJSAMP_GRAY, 90, 0);
    QByteArray jpeg =
        rc == 0 ? QByteArray(reinterpret_cast<const char*>(out), qsizetype(size)) : QByteArray();
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

QList<QRgb> greyRamp(int n) {
    QList<QRgb> colours;
    for (int i = 0; i < n; ++i)
        colours.append(qRgb(i * 255 / (n - 1), i * 255 / (n - 1), i * 255 / (n - 1)));
    return colours;
}

QList<QRgb> randomColours(int n, quint32 seed) {
    // A fixed seed gives the same colours on every run, so failures repeat.
    QRandomGenerator rng(seed);
    QList<QRgb> colours;
    for (int i = 0; i < n; ++i)
        colours.append(qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    return colours;
}

QByteArray randomIndices(int count, int colours, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray out(count, 0);
    for (char& c : out)
        c = char(rng.bounded(colours));
    return out;
}

// The picture a GIF stands for: the frame's colours on a black screen, transparent
// pixels black.
QImage expectedGifPicture(const GifSpec& s) {
    QImage img(s.screenWidth, s.screenHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    // A non-empty local table takes the place of the global one.
    const QList<QRgb>& colours = s.localColours.isEmpty() ? s.globalColours : s.localColours;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const int index = quint8(s.indices[qsizetype(y) * s.width + x]);
            // Frame pixels past the screen's right or bottom edge are dropped.
            if (s.left + x >= s.screenWidth || s.top + y >= s.screenHeight)
                continue;
            const QRgb c =
                index == s.transparent || index >= colours.size() ? qRgb(0, 0, 0) : colours[index];
            img.setPixel(s.left + x, s.top + y, c);
        }
    return img;
}

GifSpec plainSpec(int w, int h) {
    GifSpec s;
    // The frame fills the screen from 0,0; colours and indices are left for the caller.
    s.screenWidth = s.width = w;
    s.screenHeight = s.height = h;
    return s;
}

// A smooth grey GIF, for conversions judged by their error.
GifSpec smoothSpec(int w, int h) {
    GifSpec s = plainSpec(w, h);
    s.globalColours = greyRamp(256);
    s.indices.resize(qsizetype(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.indices[qsizetype(y) * w + x] = char((x * 3 + y * 2) & 0xFF);
    return s;
}

// A GIF around hand-written LZW sub-blocks: four colours, code size 2.
QByteArray handGif(int w, int h, const QByteArray& subBlocks) {
    QByteArray out("GIF89a");
    // Width and height are written as one low byte and a zero, so both must stay below 256.
    out.append(char(w)).append(char(0)).append(char(h)).append(char(0));
    // Flags 0x81 announce a global table of four entries by the tableBits rule; the twelve bytes
    // after are its four three-byte colours.
    out.append(char(0x81)).append(char(0)).append(char(0));
    out.append(QByteArray("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12));
    out.append(QByteArray("\x2C\x00\x00\x00\x00", 5));
    out.append(char(w)).append(char(0)).append(char(h)).append(char(0)).append(char(0));
    out.append(char(2));
    // subBlocks must bring their own zero-length terminator; only the trailer is added after them.
    out.append(subBlocks);
    out.append(char(0x3B));
    return out;
}

} // namespace

class TestImaging : public QObject {
    Q_OBJECT

private slots:
    // Bitmap
    void bytesPerScanLine_data();
    void bytesPerScanLine();
    void newBitmapIsEmptyThenBlack();
    void createRejects_data();
    void createRejects();
    void clearUpKeepsSize();
    void createFromPictureLayout_data();
    void createFromPictureLayout();
    void createFromNullPicture();
    void loadPictureBlt_data();
    void loadPictureBlt();
    void paintPicture();
    void rasterOperations();
    void copyToClipboard();
    void resampleSameSizeCopies();
    void resampleThreeToTwo();
    void resampleBilinear_data();
    void resampleBilinear();
    void resampleWithoutPixels();

    // JPEG bridge
    void jpegOneByOne();
    void jpegRoundTrip_data();
    void jpegRoundTrip();
    void jpegBufferTooSmall();
    void jpegKeepsTimesAndPermissions();
    void jpegGreyGivesEqualChannels();
    void jpegReadRejects_data();
    void jpegReadRejects();
    void jpegFailedEncodeKeepsOldFile_data();
    void jpegFailedEncodeKeepsOldFile();

    // GIF
    void gifReader_data();
    void gifReader();
    void gifFromImageMagick_data();
    void gifFromImageMagick();
    void gifConvertsToJpeg();
    void gifConvertRejects_data();
    void gifConvertRejects();
    void gifBrokenLeavesOldJpeg();

private:
    // Shared by every test row; the rows overwrite files of the same name in it.
    QTemporaryDir m_dir;
};

// ---------------------------------------------------------------- bitmap

void TestImaging::bytesPerScanLine_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expected");
    // Rows are 3 bytes per pixel rounded up to a multiple of 4: 5 wide is 15 bytes, padded to 16.
    QTest::newRow("1 wide") << 1 << 4;
    QTest::newRow("2 wide") << 2 << 8;
    QTest::newRow("3 wide") << 3 << 12;
    QTest::newRow("4 wide") << 4 << 12;
    QTest::newRow("5 wide") << 5 << 16;
}

void TestImaging::bytesPerScanLine() {
    QFETCH(int, width);
    QFETCH(int, expected);
    cDIBSection dib;
    QVERIFY(dib.Create(width, 3));
    QCOMPARE(dib.BytesPerScanLine(), expected);
    // Rows follow each other at that distance: the top row is the last in memory.
    fillDib(dib, [](int x, int y) { return qRgb(x, y, 7); });
    // With height 3 the top row (y = 0) is the third row in memory, two strides in.
    const std::uint8_t* top = dib.DIBSectionBitsPtr() + 2 * expected;
    QCOMPARE(int(top[1]), 0); // green = y of the top row
    QCOMPARE(int(top[0]), 7);
}

void TestImaging::newBitmapIsEmptyThenBlack() {
    cDIBSection dib;
    QCOMPARE(dib.Width(), 0);
    QCOMPARE(dib.Height(), 0);
    QCOMPARE(dib.hdc(), quintptr(0));
    QCOMPARE(dib.hDib(), quintptr(0));
    QVERIFY(!dib.DIBSectionBitsPtr());

    QVERIFY(dib.Create(5, 2));
    QVERIFY(dib.hdc() != 0);
    QVERIFY(dib.hDib() != 0);
    QCOMPARE(dib.Width(), 5);
    QCOMPARE(dib.Height(), 2);
    // Black, padding included.
    QCOMPARE(dibBytes(dib), QByteArray(32, '\0'));
}

void TestImaging::createRejects_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("no width") << 0 << 5;
    QTest::newRow("no height") << 5 << 0;
    QTest::newRow("negative") << -3 << 2;
    QTest::newRow("larger than allowed") << 20000 << 20000;
}

void TestImaging::createRejects() {
    QFETCH(int, width);
    QFETCH(int, height);
    cDIBSection dib;
    QVERIFY(dib.Create(4, 4));
    // A refused Create frees the old pixels and handles, yet Width and Height keep the earlier
    // 4×4.
    QVERIFY(!dib.Create(width, height));
    QCOMPARE(dib.hdc(), quintptr(0));
    QCOMPARE(dib.hDib(), quintptr(0));
    QVERIFY(!dib.DIBSectionBitsPtr());
    QCOMPARE(dib.Width(), 4);
    QCOMPARE(dib.Height(), 4);
}

void TestImaging::clearUpKeepsSize() {
    cDIBSection dib;
    QVERIFY(dib.Create(7, 3));
    dib.ClearUp();
    QCOMPARE(dib.hdc(), quintptr(0));
    QCOMPARE(dib.hDib(), quintptr(0));
    QVERIFY(!dib.DIBSectionBitsPtr());
    QCOMPARE(dib.Width(), 7);
    QCOMPARE(dib.Height(), 3);
    // 7 × 3 = 21 bytes, padded to 24, still computed from the kept size.
    QCOMPARE(dib.BytesPerScanLine(), 24);
    // A second ClearUp on an empty bitmap changes nothing.
    dib.ClearUp();
    QCOMPARE(dib.Width(), 7);
}

void TestImaging::createFromPictureLayout_data() {
    QTest::addColumn<QImage>("source");
    const QImage rgb =
        picture(5, 3, [](int x, int y) { return qRgb(10 + x, 100 + 10 * y, 200 + x + y); });
    QTest::newRow("RGB32") << rgb;
    QTest::newRow("ARGB32") << rgb.convertToFormat(QImage::Format_ARGB32);
    QTest::newRow("RGB888") << rgb.convertToFormat(QImage::Format_RGB888);
    QImage indexed(5, 3, QImage::Format_Indexed8);
    QList<QRgb> table;
    // One table entry per pixel, so index y * 5 + x names exactly the RGB32 picture's pixel and
    // every row must give the same bytes.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            table.append(rgb.pixel(x, y));
    indexed.setColorTable(table);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            indexed.setPixel(x, y, uint(y * 5 + x));
    QTest::newRow("Indexed8") << indexed;
}

void TestImaging::createFromPictureLayout() {
    QFETCH(QImage, source);
    cDIBSection dib;
    dib.CreateFromPicture(source);
    QCOMPARE(dib.Width(), 5);
    QCOMPARE(dib.Height(), 3);
    const std::uint8_t* bits = dib.DIBSectionBitsPtr();
    QVERIFY(bits);
    // First row in memory is the bottom row (y = 2); blue, green, red; one pad byte.
    for (int row = 0; row < 3; ++row) {
        const int y = 2 - row;
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* p = bits + row * 16 + x * 3;
            QCOMPARE(int(p[0]), 200 + x + y);
            QCOMPARE(int(p[1]), 100 + 10 * y);
            QCOMPARE(int(p[2]), 10 + x);
        }
        // Width 5 fills 15 bytes of each 16-byte row; byte 15 is the pad.
        QCOMPARE(int(bits[row * 16 + 15]), 0);
    }
}

void TestImaging::createFromNullPicture() {
    cDIBSection dib;
    QVERIFY(dib.Create(3, 3));
    // A null picture leaves the bitmap without pixels or device context, even though it had both
    // before.
    dib.CreateFromPicture(QImage());
    QVERIFY(!dib.DIBSectionBitsPtr());
    QCOMPARE(dib.hdc(), quintptr(0));
}

void TestImaging::loadPictureBlt_data() {
    QTest::addColumn<int>("srcLeft");
    QTest::addColumn<int>("srcTop");
    QTest::addColumn<int>("srcWidth");
    QTest::addColumn<int>("srcHeight");
    // A width or height of -1 stands for the bitmap's own size, as the test's w and h show.
    QTest::newRow("whole, as the callers do") << 0 << 0 << -1 << -1;
    QTest::newRow("offset, partly outside the source") << 2 << 1 << -1 << -1;
    QTest::newRow("small block") << 1 << 1 << 2 << 1;
    QTest::newRow("left of the source") << -1 << 0 << -1 << -1;
    QTest::newRow("entirely outside") << 9 << 0 << -1 << -1;
}

void TestImaging::loadPictureBlt() {
    QFETCH(int, srcLeft);
    QFETCH(int, srcTop);
    QFETCH(int, srcWidth);
    QFETCH(int, srcHeight);
    const QImage source = picture(5, 3, [](int x, int y) { return qRgb(40 * x, 60 * y, 90); });
    cDIBSection dib;
    QVERIFY(dib.Create(4, 3));
    fillDib(dib, [](int, int) { return qRgb(1, 2, 3); });
    dib.LoadPictureBlt(source, srcLeft, srcTop, srcWidth, srcHeight);

    const int w = srcWidth < 0 ? 4 : srcWidth;
    const int h = srcHeight < 0 ? 3 : srcHeight;
    const QImage got = dibPixels(dib);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const QPoint from(srcLeft + x, srcTop + y);
            // Only pixels inside both the requested block and the source keep source colours. With
            // offset 2,1, bitmap pixel 3,0 would read source 5,1, past the 5-wide source, so it
            // keeps the fill 1,2,3.
            const bool copied = x < w && y < h && source.rect().contains(from);
            const QRgb want = copied ? source.pixel(from) : qRgb(1, 2, 3);
            QVERIFY2(got.pixel(x, y) == want, qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
}

void TestImaging::paintPicture() {
    const QImage source = picture(4, 3, [](int x, int y) { return qRgb(50 * x, 80 * y, 33); });
    cDIBSection dib;
    dib.CreateFromPicture(source);

    QImage whole(4, 3, QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter p(&whole);
        // Default arguments paint the whole bitmap at the origin, covering all of the white.
        dib.PaintPicture(p);
    }
    QVERIFY(sameRgb(whole, source));

    // The 2-wide block from source column 1, full height, to (3, 2) of a larger target.
    QImage target(8, 6, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Target at 3,2, 2 wide, height -1 for the full 3 rows, taken from source column 1, row 0.
        // Target pixel 3,2 therefore shows source 1,0.
        dib.PaintPicture(p, 3, 2, 2, -1, 1, 0);
        // The composition mode set before the call must still be in force afterwards.
        QCOMPARE(p.compositionMode(), QPainter::CompositionMode_SourceOver);
    }
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inBlock = x >= 3 && x < 5 && y >= 2 && y < 5;
            const QRgb want = inBlock ? source.pixel(x - 2, y - 2) : qRgb(255, 255, 255);
            QVERIFY2(target.pixel(x, y) == want,
                     qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
}

void TestImaging::rasterOperations() {
    const QRgb a = qRgb(0x0F, 0xF0, 0x55), b = qRgb(0xFF, 0x0F, 0x50);
    // The expected result is a XOR b per channel, for example red 0x0F ^ 0xFF = 0xF0.
    const QRgb x = qRgb(0x0F ^ 0xFF, 0xF0 ^ 0x0F, 0x55 ^ 0x50);
    cDIBSection dib;
    QVERIFY(dib.Create(3, 2));
    fillDib(dib, [&](int, int) { return a; });

    QImage target(3, 2, QImage::Format_RGB32);
    target.fill(b);
    {
        QPainter p(&target);
        dib.PaintPicture(p, 0, 0, -1, -1, 0, 0, QPainter::RasterOp_SourceXorDestination);
    }
    QCOMPARE(target.pixel(2, 1), x);

    QImage source(3, 2, QImage::Format_RGB32);
    source.fill(b);
    // The same operation on the loading path XORs the source into the bitmap's own pixels.
    dib.LoadPictureBlt(source, 0, 0, -1, -1, QPainter::RasterOp_SourceXorDestination);
    QVERIFY(sameRgb(dibPixels(dib), picture(3, 2, [&](int, int) { return x; })));
}

void TestImaging::copyToClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("keep me"));
    const QImage source = picture(6, 4, [](int x, int y) { return qRgb(30 * x, 50 * y, 7); });
    cDIBSection dib;
    dib.CreateFromPicture(source);

    // With true the call fails and the clipboard keeps its text.
    QVERIFY(!dib.CopyToClipboard(true));
    QCOMPARE(clipboard->text(), QStringLiteral("keep me"));

    QVERIFY(dib.CopyToClipboard(false));
    QVERIFY(sameRgb(clipboard->image(), source));

    cDIBSection empty;
    // A bitmap with no pixels has nothing to copy.
    QVERIFY(!empty.CopyToClipboard(false));
}

void TestImaging::resampleSameSizeCopies() {
    cDIBSection dib;
    QVERIFY(dib.Create(5, 4));
    fillDib(dib, [](int x, int y) { return qRgb(x * 50, y * 60, (x * y * 37) & 0xFF); });
    // Resample takes height first, as resampleBilinear passes dh before dw; 4, 5 is the same size.
    const auto copy = dib.Resample(4, 5);
    QVERIFY(copy);
    // The same size still gives a separate copy, not shared memory.
    QVERIFY(copy->DIBSectionBitsPtr() != dib.DIBSectionBitsPtr());
    QCOMPARE(copy->Width(), 5);
    QCOMPARE(copy->Height(), 4);
    QCOMPARE(dibBytes(*copy), dibBytes(dib));
}

void TestImaging::resampleThreeToTwo() {
    cDIBSection dib;
    QVERIFY(dib.Create(3, 3));
    fillDib(dib, [](int x, int y) { return qRgb(10 * x, 20 * y, 100 + x + 3 * y); });
    const auto small = dib.Resample(2, 2);
    QVERIFY(small);
    // Factors of 1: each destination pixel is the source pixel at the same memory place.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(small->DIBSectionBitsPtr()[row * 8 + col * 3 + c],
                         dib.DIBSectionBitsPtr()[row * 12 + col * 3 + c]);
}

void TestImaging::resampleBilinear_data() {
    // Pixels in memory order (first row in memory first), one value per pixel.
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<int>("dw");
    QTest::addColumn<int>("dh");
    QTest::addColumn<QList<int>>("expected");
    // The expected values fit sample positions at col × (sw - 1) / dw. Here that is 0.5 per step:
    // column 1 lands between 10 and 11, 10.5 rounds to 10, and column 3 gives 12.5, rounding to
    // 12.
    QTest::newRow("halves round down to even") << 5 << 1 << QList<int>{10, 11, 14, 15, 18} << 8 << 1
                                               << QList<int>{10, 10, 11, 12, 14, 14, 15, 16};
    QTest::newRow("halves round up to even")
        << 5 << 1 << QList<int>{1, 2, 5, 6, 9} << 8 << 1 << QList<int>{1, 2, 2, 4, 5, 6, 6, 8};
    QTest::newRow("vertical results rounded first")
        << 3 << 3 << QList<int>{1, 3, 0, 2, 4, 0, 0, 0, 0} << 4 << 4
        << QList<int>{1, 2, 3, 2, 2, 3, 4, 2, 2, 3, 4, 2, 1, 2, 2, 1};
    QTest::newRow("last pixel stops short of the edge")
        << 2 << 1 << QList<int>{0, 255} << 3 << 1 << QList<int>{0, 85, 170};
    QTest::newRow("single precision thirds")
        << 3 << 1 << QList<int>{0, 50, 100} << 3 << 2 << QList<int>{0, 33, 67, 0, 33, 67};
    QTest::newRow("shrink") << 4 << 1 << QList<int>{0, 100, 201, 50} << 2 << 1
                            << QList<int>{0, 150};
    QTest::newRow("one pixel wide repeats its edge")
        << 1 << 3 << QList<int>{7, 8, 0} << 2 << 4 << QList<int>{7, 7, 8, 8, 8, 8, 4, 4};
    QTest::newRow("one pixel") << 1 << 1 << QList<int>{42} << 3 << 2
                               << QList<int>{42, 42, 42, 42, 42, 42};
}

void TestImaging::resampleBilinear() {
    QFETCH(int, sw);
    QFETCH(int, sh);
    QFETCH(QList<int>, source);
    QFETCH(int, dw);
    QFETCH(int, dh);
    QFETCH(QList<int>, expected);
    cDIBSection dib;
    QVERIFY(dib.Create(sw, sh));
    // Blue carries the values; green and red are constant, so any mixing of channels shows.
    for (int row = 0; row < sh; ++row)
        for (int col = 0; col < sw; ++col) {
            std::uint8_t* p = dib.DIBSectionBitsPtr() + row * dib.BytesPerScanLine() + col * 3;
            // Writes straight into memory order, so row 0 here is the bottom row of the picture.
            p[0] = std::uint8_t(source[row * sw + col]);
            p[1] = 0;
            p[2] = 255;
        }
    // Height first, width second.
    const auto out = dib.Resample(dh, dw);
    QVERIFY(out);
    QCOMPARE(out->Width(), dw);
    QCOMPARE(out->Height(), dh);
    QList<int> blue;
    for (int row = 0; row < dh; ++row)
        for (int col = 0; col < dw; ++col) {
            const std::uint8_t* p =
                out->DIBSectionBitsPtr() + row * out->BytesPerScanLine() + col * 3;
            blue.append(p[0]);
            QCOMPARE(int(p[1]), 0);
            QCOMPARE(int(p[2]), 255);
        }
    QCOMPARE(blue, expected);
}

void TestImaging::resampleWithoutPixels() {
    cDIBSection dib;
    // Null without pixels, before Create and again after ClearUp; a zero size is refused too.
    QVERIFY(!dib.Resample(2, 2));
    QVERIFY(dib.Create(4, 4));
    QVERIFY(!dib.Resample(0, 3));
    dib.ClearUp();
    QVERIFY(!dib.Resample(2, 2));
}

// ---------------------------------------------------------------- JPEG bridge

void TestImaging::jpegOneByOne() {
    if (djpegProgram().isEmpty())
        QSKIP("djpeg is not installed");
    cDIBSection dib;
    QVERIFY(dib.Create(1, 1));
    fillDib(dib, [](int, int) { return qRgb(220, 140, 30); });
    const QString path = m_dir.filePath(QStringLiteral("one.jpg"));
    QVERIFY(WriteJpegFile(dib, path, 80));
    const QImage decoded = djpeg(path);
    QCOMPARE(decoded.size(), QSize(1, 1));
    const QRgb c = decoded.pixel(0, 0);
    // One pixel allows 8 levels per channel after compression at quality 80.
    QVERIFY2(std::abs(qRed(c) - 220) <= 8 && std::abs(qGreen(c) - 140) <= 8 &&
                 std::abs(qBlue(c) - 30) <= 8,
             qPrintable(QStringLiteral("got %1").arg(c, 8, 16)));
}

void TestImaging::jpegRoundTrip_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // 61 × 3 = 183 bytes per row, padded to 184, so the writer must skip padding.
    QTest::newRow("61x47, padded rows") << 61 << 47;
    QTest::newRow("64x32") << 64 << 32;
    QTest::newRow("17x1") << 17 << 1;
    QTest::newRow("3x5") << 3 << 5;
}

void TestImaging::jpegRoundTrip() {
    QFETCH(int, w);
    QFETCH(int, h);
    if (djpegProgram().isEmpty())
        QSKIP("djpeg is not installed");
    const QImage source = picture(w, h, [&](int x, int y) { return gradient(x, y); });
    cDIBSection dib;
    dib.CreateFromPicture(source);
    const QString path = m_dir.filePath(QStringLiteral("round%1x%2.jpg").arg(w).arg(h));
    QVERIFY(WriteJpegFile(dib, path, 80));

    // Upright, in the right channel order, within the error quality 80 allows.
    const QImage decoded = djpeg(path);
    QCOMPARE(decoded.size(), QSize(w, h));
    const double db = psnr(source, decoded);
    // At least 30 dB rules out a flipped picture or swapped channels, which would differ far more.
    QVERIFY2(db >= 30.0, qPrintable(QStringLiteral("PSNR %1 dB").arg(db)));

    // Our reader sees what libjpeg's own reader sees.
    cDIBSection read;
    QVERIFY(ReadJpegFile(read, path));
    QCOMPARE(read.Width(), w);
    QCOMPARE(read.Height(), h);
    QVERIFY(sameRgb(dibPixels(read), decoded));

    // The buffer forms give the same bytes and pixels.
    const QByteArray file = readFile(path);
    // 100 spare bytes beyond what the file form needed.
    std::vector<std::uint8_t> buffer(size_t(file.size()) + 100, 0);
    qsizetype size = qsizetype(buffer.size());
    // size goes in as the buffer's capacity and comes back as the bytes written.
    QVERIFY(WriteJpegBuffer(dib, buffer.data(), size, 80));
    QCOMPARE(size, file.size());
    // The file and buffer encoders must produce byte-identical output.
    QVERIFY(std::memcmp(buffer.data(), file.constData(), size_t(size)) == 0);
    cDIBSection fromBuffer;
    QVERIFY(ReadJpegBuffer(fromBuffer, buffer.data(), size));
    QCOMPARE(dibBytes(fromBuffer), dibBytes(read));
}

void TestImaging::jpegBufferTooSmall() {
    cDIBSection dib;
    QVERIFY(dib.Create(61, 47));
    fillDib(dib, [](int x, int y) { return qRgb(x * 4, y * 5, (x * y) & 0xFF); });
    std::vector<std::uint8_t> buffer(100, 0xAA);
    qsizetype size = 100;
    // 100 bytes cannot hold a 61×47 JPEG. On failure size keeps its value and every byte still
    // holds the 0xAA fill.
    QVERIFY(!WriteJpegBuffer(dib, buffer.data(), size, 80));
    QCOMPARE(size, qsizetype(100));
    QVERIFY(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xAA; }));
}

void TestImaging::jpegKeepsTimesAndPermissions() {
    const QString path = m_dir.filePath(QStringLiteral("kept.jpg"));
    QVERIFY(writeFile(path, "an older picture"));
    const QDateTime modified(QDate(2001, 2, 3), QTime(4, 5, 6, 789), Qt::UTC);
    const QDateTime accessed(QDate(2002, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    const QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        QVERIFY(f.setFileTime(accessed, QFileDevice::FileAccessTime));
    }
    QVERIFY(QFile::setPermissions(path, permissions));

    cDIBSection dib;
    QVERIFY(dib.Create(8, 8));
    fillDib(dib, [](int x, int y) { return qRgb(x * 30, y * 30, 99); });
    QVERIFY(WriteJpegFile(dib, path, 80));

    // Times first: reading the file could move its access time.
    const QFileInfo info(path);
    QCOMPARE(info.lastModified().toUTC(), modified);
    QCOMPARE(info.lastRead().toUTC(), accessed);
    // The mask keeps the owner, group and other bits and drops Qt's ReadUser/WriteUser/ExeUser
    // bits, which describe the running user rather than the file's mode.
    QCOMPARE(info.permissions() & 0x7077, permissions & 0x7077);
    // The new content is a JPEG, starting with the SOI marker.
    QVERIFY(readFile(path).startsWith("\xFF\xD8\xFF"));
    // Hidden files are listed too, so no temporary file may be left beside the result.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("kept*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("kept.jpg")});
}

void TestImaging::jpegGreyGivesEqualChannels() {
    const QByteArray jpeg = greyJpeg(20, 10);
    QVERIFY(!jpeg.isEmpty());
    const QString path = m_dir.filePath(QStringLiteral("grey.jpg"));
    QVERIFY(writeFile(path, jpeg));

    cDIBSection fromFile, fromBuffer;
    QVERIFY(ReadJpegFile(fromFile, path));
    QVERIFY(ReadJpegBuffer(fromBuffer, reinterpret_cast<const std::uint8_t*>(jpeg.constData()),
                           jpeg.size()));
    QCOMPARE(dibBytes(fromBuffer), dibBytes(fromFile));
    QCOMPARE(fromFile.Width(), 20);
    QCOMPARE(fromFile.Height(), 10);
    const QImage img = dibPixels(fromFile);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const QRgb c = img.pixel(x, y);
            QCOMPARE(qGreen(c), qBlue(c));
            QCOMPARE(qRed(c), qBlue(c));
            // The ramp survives within 6 levels; 19 is w - 1 as in greyJpeg.
            QVERIFY(std::abs(qRed(c) - (20 + 200 * x / 19)) <= 6);
        }
}

void TestImaging::jpegReadRejects_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    cDIBSection dib;
    dib.Create(32, 24);
    fillDib(dib, [](int x, int y) { return gradient(x, y); });
    // 100000 bytes is room enough for 32×24; size then shrinks to the encoded length.
    std::vector<std::uint8_t> jpeg(100000);
    qsizetype size = qsizetype(jpeg.size());
    WriteJpegBuffer(dib, jpeg.data(), size, 80);
    const QByteArray valid(reinterpret_cast<const char*>(jpeg.data()), size);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // A valid image, but in another format.
    dibPixels(dib).save(&png, "PNG");

    QTest::newRow("html page") << QByteArray("<!DOCTYPE html><html><body>Not Found</body></html>")
                               << true;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("png") << png.data() << true;
    QTest::newRow("cut in half") << valid.left(valid.size() / 2) << true;
    QTest::newRow("header only") << valid.left(20) << true;
}

void TestImaging::jpegReadRejects() {
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString path = m_dir.filePath(QStringLiteral("notajpeg.jpg"));
    // m_dir is shared, so an earlier row's file would otherwise survive into the "no file" row.
    QFile::remove(path);
    if (exists)
        QVERIFY(writeFile(path, content));

    cDIBSection dib;
    QVERIFY(dib.Create(6, 4));
    fillDib(dib, [](int x, int y) { return qRgb(x, y, 77); });
    const QByteArray before = dibBytes(dib);
    const std::uint8_t* bits = dib.DIBSectionBitsPtr();

    QVERIFY(!ReadJpegFile(dib, path));
    QVERIFY(!ReadJpegBuffer(dib, reinterpret_cast<const std::uint8_t*>(content.constData()),
                            content.size()));
    QCOMPARE(dib.Width(), 6);
    QCOMPARE(dib.Height(), 4);
    // A failed read keeps the same pixel memory, size and bytes.
    QVERIFY(dib.DIBSectionBitsPtr() == bits);
    QCOMPARE(dibBytes(dib), before);
}

void TestImaging::jpegFailedEncodeKeepsOldFile_data() {
    QTest::addColumn<bool>("emptyBitmap");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("bitmap without pixels") << true << false;
    QTest::newRow("folder not writable") << false << true;
}

void TestImaging::jpegFailedEncodeKeepsOldFile() {
    QFETCH(bool, emptyBitmap);
    QFETCH(bool, readOnlyFolder);
    // The superuser ignores the folder's mode, so the write would not fail.
    if (readOnlyFolder && ::geteuid() == 0)
        QSKIP("permissions do not bind the superuser");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("old.jpg"));
    QVERIFY(writeFile(path, "the old picture"));

    cDIBSection dib;
    QVERIFY(dib.Create(4, 4));
    if (emptyBitmap)
        dib.ClearUp();
    const QFileDevice::Permissions folderPermissions = QFile::permissions(folder.path());
    if (readOnlyFolder)
        QVERIFY(
            QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const bool written = WriteJpegFile(dib, path, 80);
    // Permissions come back before any check can end the test, so the folder can still be removed.
    if (readOnlyFolder)
        QFile::setPermissions(folder.path(), folderPermissions);
    QVERIFY(!written);
    QCOMPARE(readFile(path), QByteArray("the old picture"));
    // Neither the old file's content nor the folder's listing may change.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("old.jpg")});
}

// ---------------------------------------------------------------- GIF

void TestImaging::gifReader_data() {
    QTest::addColumn<GifSpec>("spec");

    QTest::newRow("smooth, 256 colours") << smoothSpec(40, 30);

    // 10800 random indices over 256 colours leave few repeated strings, so the 4096-code table
    // fills; the two rows cover both clearWhenFull modes.
    GifSpec noise = plainSpec(120, 90);
    noise.globalColours = randomColours(256, 1);
    noise.indices = randomIndices(120 * 90, 256, 2);
    QTest::newRow("noise fills the table, cleared") << noise;
    noise.clearWhenFull = false;
    QTest::newRow("noise fills the table, kept full") << noise;

    GifSpec four = plainSpec(33, 7);
    four.globalColours = randomColours(4, 3);
    // 2 is the smallest minimum code size; codes start at 3 bits.
    four.minCodeSize = 2;
    four.indices = randomIndices(33 * 7, 4, 4);
    QTest::newRow("four colours, code size 2") << four;

    GifSpec runs = plainSpec(200, 3);
    runs.globalColours = randomColours(16, 5);
    runs.minCodeSize = 4;
    runs.indices = QByteArray(600, char(7));
    // One break at index 450, which is row 2, column 50, in a run of 600 equal indices; long runs
    // build long strings.
    runs.indices[450] = char(8);
    QTest::newRow("long runs") << runs;

    GifSpec interlaced = smoothSpec(23, 19);
    interlaced.interlaced = true;
    QTest::newRow("interlaced") << interlaced;

    GifSpec local = plainSpec(9, 5);
    // Every global entry is red, so any pixel read from the global table shows.
    local.globalColours = QList<QRgb>(8, qRgb(255, 0, 0));
    local.localColours = randomColours(8, 6);
    local.minCodeSize = 3;
    local.indices = randomIndices(45, 8, 7);
    QTest::newRow("local table wins") << local;

    GifSpec transparent = four;
    transparent.transparent = 2;
    QTest::newRow("transparent pixels are black") << transparent;

    GifSpec framed = plainSpec(30, 20);
    framed.left = 5;
    framed.top = 4;
    framed.width = 10;
    framed.height = 8;
    framed.globalColours = randomColours(256, 8);
    framed.indices = randomIndices(80, 256, 9);
    QTest::newRow("frame inside a larger screen") << framed;

    GifSpec overhanging = framed;
    // 25 + 10 and 15 + 8 pass the 30×20 screen: only 5 columns and 5 rows are visible.
    overhanging.left = 25;
    overhanging.top = 15;
    QTest::newRow("frame reaching past the screen") << overhanging;

    GifSpec oneByOne = plainSpec(1, 1);
    oneByOne.globalColours = randomColours(2, 10);
    oneByOne.minCodeSize = 2;
    oneByOne.indices = QByteArray(1, char(1));
    QTest::newRow("one pixel") << oneByOne;
}

void TestImaging::gifReader() {
    QFETCH(GifSpec, spec);
    const QByteArray gif = writeGif(spec);
    const QString path = m_dir.filePath(QStringLiteral("reader.gif"));
    QVERIFY(writeFile(path, gif));
    const QImage expected = expectedGifPicture(spec);

    // Qt's reader agrees with what the file holds, so the file is a sound GIF...
    QImageReader qt(path);
    const QImage theirs = qt.read().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(theirs.size(), expected.size());
    for (int y = 0; y < spec.height && spec.top + y < spec.screenHeight; ++y)
        for (int x = 0; x < spec.width && spec.left + x < spec.screenWidth; ++x) {
            const QPoint at(spec.left + x, spec.top + y);
            // Only opaque pixels are compared, since QImageReader gives transparent pixels alpha
            // rather than black.
            if (qAlpha(theirs.pixel(at)) == 255)
                QCOMPARE(theirs.pixel(at), expected.pixel(at));
        }

    // ...and ours reads every pixel of it.
    cDIBSection dib;
    QVERIFY(ReadGifFile(dib, path));
    // Our reader must match every pixel, black under transparency and outside the frame included.
    QVERIFY(sameRgb(dibPixels(dib), expected));
    // Padding stays black.
    const int pad = dib.BytesPerScanLine() - dib.Width() * 3;
    for (int row = 0; row < dib.Height(); ++row)
        for (int i = 0; i < pad; ++i)
            QCOMPARE(
                int(dib.DIBSectionBitsPtr()[row * dib.BytesPerScanLine() + dib.Width() * 3 + i]),
                0);
}

void TestImaging::gifFromImageMagick_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("plasma") << QStringList{};
    QTest::newRow("plasma, interlaced")
        << QStringList{QStringLiteral("-interlace"), QStringLiteral("GIF")};
}

void TestImaging::gifFromImageMagick() {
    QFETCH(QStringList, options);
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        QSKIP("ImageMagick is not installed");
    const QString path = m_dir.filePath(QStringLiteral("magick.gif"));
    QFile::remove(path);
    QProcess p;
    // A fixed seed gives the same 97×61 plasma on every run; reducing it to 200 colours makes
    // ImageMagick write its own table and LZW codes.
    p.start(convert,
            QStringList{QStringLiteral("-seed"), QStringLiteral("7"), QStringLiteral("-size"),
                        QStringLiteral("97x61"), QStringLiteral("plasma:")} +
                options + QStringList{QStringLiteral("-colors"), QStringLiteral("200"), path});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);

    QImageReader qt(path);
    const QImage theirs = qt.read();
    QVERIFY(!theirs.isNull());
    cDIBSection dib;
    QVERIFY(ReadGifFile(dib, path));
    QVERIFY(sameRgb(dibPixels(dib), theirs));
}

void TestImaging::gifConvertsToJpeg() {
    if (djpegProgram().isEmpty())
        QSKIP("djpeg is not installed");
    const GifSpec spec = smoothSpec(64, 48);
    const QString gif = m_dir.filePath(QStringLiteral("sun.gif"));
    const QString jpg = m_dir.filePath(QStringLiteral("sun.jpg"));
    QVERIFY(writeFile(gif, writeGif(spec)));

    cDIBSection dib;
    QVERIFY(ConvertGifToJpeg(gif, jpg, dib));
    // The converter leaves the source GIF in place.
    QVERIFY(QFile::exists(gif));
    const QImage decoded = djpeg(jpg);
    QCOMPARE(decoded.size(), QSize(64, 48));
    const double db = psnr(expectedGifPicture(spec), decoded);
    QVERIFY2(db >= 30.0, qPrintable(QStringLiteral("PSNR %1 dB").arg(db)));
}

void TestImaging::gifConvertRejects_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("converts");
    const QByteArray valid = writeGif(smoothSpec(40, 30));

    QTest::newRow("html page under a gif name")
        << QByteArray("<!DOCTYPE html><html><head><title>404 Not Found</title></head></html>")
        << true << false;
    QTest::newRow("empty file") << QByteArray() << true << false;
    QTest::newRow("no file") << QByteArray() << false << false;
    QTest::newRow("cut in the picture data") << valid.left(valid.size() / 2) << true << false;
    QTest::newRow("cut in the header") << valid.left(10) << true << false;
    QTest::newRow("cut before the end of the data blocks")
        << valid.left(valid.size() - 2) << true << false;
    // Everything up to the data terminator is there, so the picture is complete and the conversion
    // succeeds.
    QTest::newRow("only the trailer missing") << valid.left(valid.size() - 1) << true << true;
    // Clear, then 7 while only 0 to 5 exist.
    QTest::newRow("code beyond the table")
        << handGif(1, 1, QByteArray("\x01\x3C\x00", 3)) << true << false;
    // Clear, 1, end: one pixel of two.
    QTest::newRow("end code before the last pixel")
        << handGif(2, 1, QByteArray("\x02\x4C\x01\x00", 4)) << true << false;
    QByteArray huge = valid;
    // Bytes 6 to 9 follow the six-byte signature and hold screen width and height, which writeGif
    // writes first; 0xFFFF each.
    huge[6] = huge[7] = huge[8] = huge[9] = char(0xFF);
    QTest::newRow("screen too large") << huge << true << false;
}

void TestImaging::gifConvertRejects() {
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(bool, converts);
    QTemporaryDir folder;
    const QString gif = folder.filePath(QStringLiteral("image.gif"));
    const QString jpg = folder.filePath(QStringLiteral("image.jpg"));
    if (exists)
        QVERIFY(writeFile(gif, content));

    cDIBSection dib;
    QVERIFY(dib.Create(3, 2));
    fillDib(dib, [](int x, int y) { return qRgb(x, y, 5); });
    const QByteArray before = dibBytes(dib);

    // The JPEG exists exactly when the conversion reports success.
    QCOMPARE(ConvertGifToJpeg(gif, jpg, dib), converts);
    QCOMPARE(QFile::exists(jpg), converts);
    if (!converts) {
        QCOMPARE(dibBytes(dib), before);
        // A failure leaves the bitmap's bytes as they were and no JPEG or temporary file in the
        // folder.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 exists ? QStringList{QStringLiteral("image.gif")} : QStringList{});
    }
}

void TestImaging::gifBrokenLeavesOldJpeg() {
    QTemporaryDir folder;
    const QString gif = folder.filePath(QStringLiteral("image.gif"));
    const QString jpg = folder.filePath(QStringLiteral("image.jpg"));
    QVERIFY(writeFile(gif, "<html>Service Unavailable</html>"));
    QVERIFY(writeFile(jpg, "an older picture"));
    cDIBSection dib;
    // A file that is not a GIF must leave an existing JPEG of the same name untouched.
    QVERIFY(!ConvertGifToJpeg(gif, jpg, dib));
    QCOMPARE(readFile(jpg), QByteArray("an older picture"));
}

QTEST_MAIN(TestImaging)
#include "tst_imaging.moc"
