#include "imaging/cDIBSection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

void cDIBSection::FreeDeleter::operator()(std::uint8_t* p) const {
    std::free(p);
}

cDIBSection::~cDIBSection() {
    ClearUp();
}

cDIBSection::cDIBSection(cDIBSection&& other) noexcept
    : m_bits(std::move(other.m_bits)), m_header(other.m_header) {}

cDIBSection& cDIBSection::operator=(cDIBSection&& other) noexcept {
    if (this != &other) {
        m_bits = std::move(other.m_bits);
        m_header = other.m_header;
    }
    return *this;
}

bool cDIBSection::CreateDIB(int lWidth, int lHeight) {
    if (lWidth < 1 || lHeight < 1)
        return false;
    const qint64 stride = (qint64(lWidth) * 3 + 3) & ~qint64(3);
    const qint64 bytes = stride * lHeight;
    if (bytes > MaxImageBytes)
        return false;
    // calloc: fresh pages come zeroed, so a large black bitmap costs no clearing pass.
    auto* p = static_cast<std::uint8_t*>(std::calloc(size_t(bytes), 1));
    if (!p)
        return false;
    m_bits.reset(p);
    m_header.width = lWidth;
    m_header.height = lHeight;
    m_header.sizeImage = quint32(bytes);
    return true;
}

bool cDIBSection::Create(int lWidth, int lHeight) {
    ClearUp();
    return CreateDIB(lWidth, lHeight);
}

void cDIBSection::ClearUp() {
    m_bits.reset();
}

void cDIBSection::CreateFromPicture(const QImage& picThis) {
    if (picThis.isNull()) {
        ClearUp();
        return;
    }
    if (Create(picThis.width(), picThis.height()))
        LoadPictureBlt(picThis, 0, 0, -1, -1, QPainter::CompositionMode_Source);
}

// Writes a top-down BGR888 image into the bottom-up memory, its top-left corner at
// (destLeft, destTop) of the picture. The caller has clipped it to this bitmap.
void cDIBSection::copyRowsFromTopDown(const QImage& bgr, int destLeft, int destTop) {
    const int stride = BytesPerScanLine();
    const size_t rowBytes = size_t(bgr.width()) * 3;
    for (int y = 0; y < bgr.height(); ++y) {
        std::uint8_t* dst =
            m_bits.get() + qint64(Height() - 1 - (destTop + y)) * stride + qint64(destLeft) * 3;
        std::memcpy(dst, bgr.constScanLine(y), rowBytes);
    }
}

void cDIBSection::LoadPictureBlt(const QImage& source, int lSrcLeft, int lSrcTop, int lSrcWidth,
                                 int lSrcHeight, QPainter::CompositionMode eRop) {
    if (!m_bits || source.isNull())
        return;
    const int w = lSrcWidth < 0 ? Width() : lSrcWidth;
    const int h = lSrcHeight < 0 ? Height() : lSrcHeight;
    // The block in source coordinates, limited to what both pictures hold.
    const QRect block = QRect(lSrcLeft, lSrcTop, w, h)
                            .intersected(source.rect())
                            .intersected(QRect(lSrcLeft, lSrcTop, Width(), Height()));
    if (block.isEmpty())
        return;
    const int destLeft = block.left() - lSrcLeft;
    const int destTop = block.top() - lSrcTop;

    if (eRop == QPainter::CompositionMode_Source) {
        const QImage part = block == source.rect() ? source : source.copy(block);
        copyRowsFromTopDown(part.convertToFormat(QImage::Format_BGR888), destLeft, destTop);
        return;
    }
    // Other operations combine with what is there: paint onto a copy of the target block.
    QImage target(block.size(), QImage::Format_RGB32);
    {
        QPainter p(&target);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        PaintPicture(p, 0, 0, block.width(), block.height(), destLeft, destTop);
        p.setCompositionMode(eRop);
        p.drawImage(QPoint(0, 0), source, block);
    }
    copyRowsFromTopDown(target.convertToFormat(QImage::Format_BGR888), destLeft, destTop);
}

void cDIBSection::PaintPicture(QPainter& lhDC, int lDestLeft, int lDestTop, int lDestWidth,
                               int lDestHeight, int lSrcLeft, int lSrcTop,
                               QPainter::CompositionMode eRop) const {
    if (!m_bits)
        return;
    const int w = lDestWidth < 0 ? Width() : lDestWidth;
    const int h = lDestHeight < 0 ? Height() : lDestHeight;
    const QRect block = QRect(lSrcLeft, lSrcTop, w, h).intersected(QRect(0, 0, Width(), Height()));
    if (block.isEmpty())
        return;
    // The memory rows of the block, read in place: bottom-up, so the view is upside down.
    const int stride = BytesPerScanLine();
    const std::uint8_t* first = m_bits.get() + qint64(Height() - 1 - block.bottom()) * stride;
    const QImage view(first, Width(), block.height(), stride, QImage::Format_BGR888);
    const QImage upright = view.copy(block.left(), 0, block.width(), block.height()).mirrored();

    const QPainter::CompositionMode old = lhDC.compositionMode();
    lhDC.setCompositionMode(eRop);
    lhDC.drawImage(QPoint(lDestLeft + block.left() - lSrcLeft, lDestTop + block.top() - lSrcTop),
                   upright);
    lhDC.setCompositionMode(old);
}

bool cDIBSection::CopyToClipboard(bool bAsDIB) {
    if (bAsDIB || !m_bits || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    QImage copy(Width(), Height(), QImage::Format_RGB32);
    {
        QPainter p(&copy);
        PaintPicture(p);
    }
    clipboard->setImage(copy);
    const QImage placed = clipboard->image();
    return placed.size() == copy.size();
}

std::unique_ptr<cDIBSection> cDIBSection::Resample(int lNewHeight, int lNewWidth) const {
    if (!m_bits)
        return nullptr;
    auto result = std::make_unique<cDIBSection>();
    if (!result->Create(lNewWidth, lNewHeight))
        return nullptr;
    if (lNewWidth == Width() && lNewHeight == Height())
        std::memcpy(result->m_bits.get(), m_bits.get(), m_header.sizeImage);
    else
        resampleInto(*result);
    return result;
}

namespace {

// Halves go to the even neighbour (the default rounding mode).
inline double roundHalfEven(double v) {
    return std::nearbyint(v);
}

} // namespace

// Bilinear resize on memory rows. The factors divide by the destination size, so the
// last destination pixel stops short of the last source pixel; products are taken in
// double, the vertical results are rounded before the horizontal step.
void cDIBSection::resampleInto(cDIBSection& dest) const {
    const int sw = Width(), sh = Height();
    const int dw = dest.Width(), dh = dest.Height();
    const int sStride = BytesPerScanLine();
    const int dStride = dest.BytesPerScanLine();
    const float xs = float(sw - 1) / float(dw);
    const float ys = float(sh - 1) / float(dh);
    const std::uint8_t* src = m_bits.get();
    std::uint8_t* dst = dest.m_bits.get();

    for (int y = 0; y < dh; ++y) {
        const float fy = float(y) * ys;
        const int iy = int(fy);
        const double ty = double(fy - float(iy));
        // A source one row high repeats its edge row for the missing neighbour.
        const int iy1 = std::min(iy + 1, sh - 1);
        const std::uint8_t* row0 = src + qint64(iy) * sStride;
        const std::uint8_t* row1 = src + qint64(iy1) * sStride;
        std::uint8_t* out = dst + qint64(y) * dStride;
        for (int x = 0; x < dw; ++x) {
            const float fx = float(x) * xs;
            const int ix = int(fx);
            const double tx = double(fx - float(ix));
            const int ix1 = std::min(ix + 1, sw - 1);
            for (int c = 0; c < 3; ++c) {
                const double a =
                    roundHalfEven(row0[ix * 3 + c] * (1.0 - ty) + row1[ix * 3 + c] * ty);
                const double b =
                    roundHalfEven(row0[ix1 * 3 + c] * (1.0 - ty) + row1[ix1 * 3 + c] * ty);
                const double v = roundHalfEven(a * (1.0 - tx) + b * tx);
                out[x * 3 + c] = std::uint8_t(std::clamp(v, 0.0, 255.0));
            }
        }
    }
}
