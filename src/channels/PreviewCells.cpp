/*
 * Holds the fixed table of the eight preview cells and reads a downloaded still from disk for a
 * cell to show. The table is built once, on first call; PreviewPanel puts entry i in the left
 * column when i is even, in row i / 2. readPreviewPicture refuses oversized files, sends data that
 * opens with the marker tested below to the JPEG bridge and everything else to Qt's image reader,
 * and returns a null image on any failure.
 */
#include "channels/PreviewCells.h"

#include "imaging/JpegBridge.h"
#include "imaging/cDIBSection.h"
#include "platform/Http.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace channels {

namespace {

// A still is a few hundred pixels across; this is far above any.
constexpr int kMaxStillPixels = 8192 * 8192;

} // namespace

const std::array<PreviewCell, PreviewCellCount>& previewCells() {
    static const std::array<PreviewCell, PreviewCellCount> cells = {{
        {"Nasa TV", "Click to Watch Nasa TV", "/shuttle/countdown/video/chan2medium.jpg",
         "\\preview1.jpg", "Nasa TV"},
        {"Nasa Weather", "Click to Watch Nasa Weather", "/shuttle/countdown/video/chan1medium.jpg",
         "\\preview2.jpg", "Nasa Weather"},
        {"Shuttle LC-39B", "Click to Watch Shuttle LC-39B",
         "/shuttle/countdown/video/chan3medium.jpg", "\\preview3.jpg", "Nasa LC39 (Channel 3)"},
        {"Space Station Processing", "Click to Watch SSPF Highbay",
         "/shuttle/countdown/video/chan7medium.jpg", "\\preview4.jpg", "Space Station Processing"},
        {"AEVideo 1", "Click to Watch AEVideo 1", "/shuttle/countdown/video/ccaxis1.jpg",
         "\\preview5.jpg", "Nasa AE TV 1"},
        {"AEVideo 2", "Click to Watch AEVideo 2", "/shuttle/countdown/video/ccaxis2.jpg",
         "\\preview6.jpg", "Nasa AE TV 2"},
        {"AEVideo 3", "Click to Watch AEVideo 3", "/shuttle/countdown/video/ccaxis3.jpg",
         "\\preview7.jpg", "Nasa AE TV 3"},
        {"AEVideo 4", "Click to Watch AEVideo 4", "/shuttle/countdown/video/ccaxis4.jpg",
         "\\preview8.jpg", "Nasa AE TV 4"},
    }};
    return cells;
}

QImage readPreviewPicture(const QString& path) {
    QFile file(platform::resolvePath(path));
    // A missing file, an unreadable file or one above ImageMaxBytes gives a null image before any
    // data is read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > platform::ImageMaxBytes)
        return {};
    const QByteArray data = file.readAll();
    if (data.startsWith("\xFF\xD8\xFF")) {
        cDIBSection dib;
        if (!ReadJpegBuffer(dib, reinterpret_cast<const std::uint8_t*>(data.constData()),
                            data.size()) ||
            dib.Width() <= 0 || dib.Height() <= 0)
            return {};
        QImage image(dib.Width(), dib.Height(), QImage::Format_RGB32);
        // QImage comes back null when it cannot allocate a buffer of the decoded size.
        if (image.isNull())
            return {};
        QPainter painter(&image);
        dib.PaintPicture(painter);
        return image;
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // The size comes from the header without decoding, and the product is taken in 64 bits. A
    // 10000 x 10000 picture counts as 100,000,000 and is refused, being above the limit of
    // 67,108,864. A size the reader cannot tell lets decoding go ahead.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxStillPixels)
        return {};
    return reader.read();
}

} // namespace channels
