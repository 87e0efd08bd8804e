#pragma once

#include <QPainter>
#include <QtGlobal>

#include <cstdint>
#include <memory>

class QImage;

// A 24-bit bitmap whose pixel memory is addressed directly.
//
// Pixel memory: 3 bytes per pixel in the order blue, green, red; rows bottom-up (the
// first row in memory is the bottom row of the picture); each row BytesPerScanLine()
// bytes, padded to a multiple of 4. A new bitmap is all black.
//
// Drawing contexts become Qt paint targets: a block is copied in from a QImage
// (LoadPictureBlt) and out through a QPainter on any device (PaintPicture). The raster
// operation is a QPainter composition mode; CompositionMode_Source is the plain copy.
// hdc() and hDib() are opaque tokens, non-zero while the bitmap exists.
class cDIBSection {
public:
    // Largest pixel memory Create accepts (the size Qt's image reader also allows).
    static constexpr qint64 MaxImageBytes = qint64(256) * 1024 * 1024;

    cDIBSection() = default;
    ~cDIBSection();
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;
    cDIBSection(cDIBSection&& other) noexcept;
    cDIBSection& operator=(cDIBSection&& other) noexcept;

    // Puts a copy of the picture on the clipboard as an image. With bAsDIB nothing is
    // copied and the result is false. False too without a bitmap or an application.
    bool CopyToClipboard(bool bAsDIB = false);

    // Fills the header and allocates black pixel memory; true when it could. Create is
    // the usual entry point: it discards the current bitmap first.
    bool CreateDIB(int lWidth, int lHeight);

    // Makes this bitmap an exact copy of the picture. A null picture leaves it empty.
    void CreateFromPicture(const QImage& picThis);

    // Discards the current bitmap and makes a black one of the given size. False (and
    // empty) for a size below 1 x 1, above MaxImageBytes, or when memory runs out.
    bool Create(int lWidth, int lHeight);

    int BytesPerScanLine() const { return (Width() * 3 + 3) & ~3; }
    int Width() const { return m_header.width; }
    int Height() const { return m_header.height; }

    // Copies the block of `source` at (lSrcLeft, lSrcTop) to this bitmap's top-left
    // corner. A negative width or height stands for this bitmap's full width or height.
    // Only the part that lies inside both pictures is touched.
    void LoadPictureBlt(const QImage& source, int lSrcLeft = 0, int lSrcTop = 0, int lSrcWidth = -1,
                        int lSrcHeight = -1,
                        QPainter::CompositionMode eRop = QPainter::CompositionMode_Source);

    // Draws the block of this bitmap at (lSrcLeft, lSrcTop) to (lDestLeft, lDestTop) of
    // the painter's device, unscaled. Negative width or height means the full size.
    // The painter's own composition mode is restored afterwards.
    void PaintPicture(QPainter& lhDC, int lDestLeft = 0, int lDestTop = 0, int lDestWidth = -1,
                      int lDestHeight = -1, int lSrcLeft = 0, int lSrcTop = 0,
                      QPainter::CompositionMode eRop = QPainter::CompositionMode_Source) const;

    quintptr hdc() const { return m_bits ? reinterpret_cast<quintptr>(this) : 0; }
    quintptr hDib() const { return reinterpret_cast<quintptr>(m_bits.get()); }
    std::uint8_t* DIBSectionBitsPtr() { return m_bits.get(); }
    const std::uint8_t* DIBSectionBitsPtr() const { return m_bits.get(); }

    // Frees the pixel memory; Width() and Height() keep the last size.
    void ClearUp();

    // A new bitmap holding this picture resized by the bilinear rule (height first).
    // Null when the new bitmap cannot be made or this one has no pixels.
    std::unique_ptr<cDIBSection> Resample(int lNewHeight, int lNewWidth) const;

private:
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };
    // The fields of a 24-bit, uncompressed, bottom-up bitmap header.
    struct Header {
        qint32 size = 40;
        qint32 width = 0;
        qint32 height = 0;
        quint16 planes = 1;
        quint16 bitCount = 24;
        quint32 compression = 0;
        quint32 sizeImage = 0;
    };

    void copyRowsFromTopDown(const QImage& bgr, int destLeft, int destTop);
    void resampleInto(cDIBSection& dest) const;

    std::unique_ptr<std::uint8_t, FreeDeleter> m_bits;
    Header m_header;
};
