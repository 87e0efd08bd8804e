#include "imaging/JpegBridge.h"

#include "imaging/cDIBSection.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

struct TjHandleCloser {
    void operator()(void* h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjHandleCloser>;

struct TjBufferFree {
    void operator()(unsigned char* p) const { tjFree(p); }
};
using TjBuffer = std::unique_ptr<unsigned char, TjBufferFree>;

// Encodes the bitmap as it lies in memory (BGR, bottom-up, padded rows); null when
// there is nothing to encode or the codec fails.
TjBuffer encode(const cDIBSection& dib, int quality, unsigned long& size) {
    size = 0;
    if (!dib.DIBSectionBitsPtr())
        return nullptr;
    TjHandle h(tjInitCompress());
    if (!h)
        return nullptr;
    unsigned char* out = nullptr;
    // Accurate DCT, as libjpeg's own cjpeg uses by default.
    const int rc =
        tjCompress2(h.get(), dib.DIBSectionBitsPtr(), dib.Width(), dib.BytesPerScanLine(),
                    dib.Height(), TJPF_BGR, &out, &size, TJSAMP_420, std::clamp(quality, 1, 100),
                    TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
    TjBuffer buffer(out);
    if (rc != 0 || size == 0)
        return nullptr;
    return buffer;
}

// Decodes into a new bitmap and hands it over only when the whole picture was read,
// so a bad stream leaves the caller's bitmap untouched. Truncated data counts as bad.
bool decode(cDIBSection& target, const unsigned char* data, qint64 size) {
    if (!data || size <= 0)
        return false;
    TjHandle h(tjInitDecompress());
    if (!h)
        return false;
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(h.get(), data, (unsigned long)size, &width, &height, &subsamp,
                            &colorspace) != 0)
        return false;
    cDIBSection fresh;
    if (!fresh.Create(width, height))
        return false;
    if (tjDecompress2(h.get(), data, (unsigned long)size, fresh.DIBSectionBitsPtr(), width,
                      fresh.BytesPerScanLine(), height, TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
        return false;
    target = std::move(fresh);
    return true;
}

} // namespace

bool WriteJpegFile(const cDIBSection& cDib, const QString& sFile, int lQuality) {
    if (sFile.isEmpty())
        return false;
    unsigned long size = 0;
    const TjBuffer jpeg = encode(cDib, lQuality, size);
    if (!jpeg)
        return false;

    const QString target = platform::resolveText(sFile);
    const QFileInfo old(target);
    const bool existed = old.isFile();
    const QDateTime accessed = existed ? old.lastRead() : QDateTime();
    const QDateTime modified = existed ? old.lastModified() : QDateTime();
    const QFileDevice::Permissions permissions =
        existed ? old.permissions() : QFileDevice::Permissions();

    return platform::atomicReplace(target, [&](QIODevice& dev) {
        if (dev.write(reinterpret_cast<const char*>(jpeg.get()), qint64(size)) != qint64(size))
            return false;
        auto* file = qobject_cast<QFileDevice*>(&dev);
        if (existed && file) {
            // The times go on last, once every byte has reached the file.
            if (!file->flush())
                return false;
            file->setPermissions(permissions);
            file->setFileTime(modified, QFileDevice::FileModificationTime);
            file->setFileTime(accessed, QFileDevice::FileAccessTime);
        }
        return true;
    });
}

bool WriteJpegBuffer(const cDIBSection& cDib, std::uint8_t* b, qsizetype& lBufSize, int lQuality) {
    if (!b || lBufSize <= 0)
        return false;
    unsigned long size = 0;
    const TjBuffer jpeg = encode(cDib, lQuality, size);
    // Encoded apart and copied, so a block that is too small is never written past.
    if (!jpeg || qint64(size) > qint64(lBufSize))
        return false;
    std::copy_n(jpeg.get(), size, b);
    lBufSize = qsizetype(size);
    return true;
}

bool ReadJpegFile(cDIBSection& cDib, const QString& sFile) {
    if (sFile.isEmpty())
        return false;
    QFile file(platform::resolveText(sFile));
    if (!file.open(QIODevice::ReadOnly) || file.size() > cDIBSection::MaxImageBytes)
        return false;
    const QByteArray data = file.readAll();
    return decode(cDib, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
}

bool ReadJpegBuffer(cDIBSection& cDib, const std::uint8_t* b, qsizetype lBufSize) {
    return decode(cDib, b, lBufSize);
}
