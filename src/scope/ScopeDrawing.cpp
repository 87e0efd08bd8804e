/*
 * Draws the scope's pictures directly into 32-bit images. Coordinates arrive in scope units and
 * are turned into pixels by the UnitScale values from traceScale or meterScale. Lines go through
 * walkLine, which leaves out its last point, and are either XORed into the image (traces) or
 * written over it (peak lines), while fillBox paints clamped rectangles for the bars. vuFormLayout
 * works out the large window's placements from its client size.
 */
#include "scope/ScopeDrawing.h"

#include <cstdlib>

namespace scope {

namespace {

// Direct pixel access; calls outside the image are dropped.
class Pixels {
public:
    explicit Pixels(QImage& image)
        : m_bits(image.bits()), m_stride(image.bytesPerLine()), m_width(image.width()),
          m_height(image.height()) {
        Q_ASSERT(image.format() == QImage::Format_RGB32 ||
                 image.format() == QImage::Format_ARGB32_Premultiplied);
    }
    QRgb* at(int x, int y) const {
        // The unsigned cast rejects negative coordinates in the same comparison as those past the
        // edge.
        if (unsigned(x) >= unsigned(m_width) || unsigned(y) >= unsigned(m_height))
            return nullptr;
        return reinterpret_cast<QRgb*>(m_bits + y * m_stride) + x;
    }
    void exclusiveOr(int x, int y, QRgb colour) const {
        if (QRgb* p = at(x, y))
            *p ^= colour & 0x00ffffff;
    }
    void set(int x, int y, QRgb colour) const {
        if (QRgb* p = at(x, y))
            *p = colour;
    }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    uchar* m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
};

// Bresenham from `from` up to, not including, `to`; `plot(x, y, xMajor)`.
template <typename Plot> void walkLine(QPoint from, QPoint to, Plot plot) {
    const int dx = std::abs(to.x() - from.x());
    const int dy = -std::abs(to.y() - from.y());
    const int sx = from.x() < to.x() ? 1 : -1;
    const int sy = from.y() < to.y() ? 1 : -1;
    // True when the line runs at least as far across as down.
    const bool xMajor = dx >= -dy;
    int err = dx + dy;
    int x = from.x();
    int y = from.y();
    // The end point is left out because the next segment starts there; under XOR, drawing it twice
    // would cancel it.
    while (x != to.x() || y != to.y()) {
        plot(x, y, xMajor);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace

UnitScale traceScale(QSize area) {
    // Example: a 436 by 510 image gives 2 pixels per unit both ways.
    return {area.width() / TraceUnitsAcross, area.height() / TraceUnitsDown};
}

UnitScale meterScale(QSize area, double twipsPerPixel, double unitsDown) {
    // Example: 15 twips per pixel gives 0.8 pixels per unit across; zero or a negative value falls
    // back to the same 0.8.
    return {twipsPerPixel > 0 ? 12.0 / twipsPerPixel : 12.0 / 15.0, area.height() / unitsDown};
}

void xorLine(QImage& image, QPoint from, QPoint to, QRgb colour, int penWidth) {
    const Pixels px(image);
    walkLine(from, to, [&](int x, int y, bool xMajor) {
        px.exclusiveOr(x, y, colour);
        // A wider pen thickens across the line's run, each pixel once per segment.
        for (int w = 1; w < penWidth; ++w)
            xMajor ? px.exclusiveOr(x, y + w, colour) : px.exclusiveOr(x + w, y, colour);
    });
}

void copyLine(QImage& image, QPoint from, QPoint to, QRgb colour) {
    const Pixels px(image);
    walkLine(from, to, [&](int x, int y, bool) { px.set(x, y, colour); });
}

void fillBox(QImage& image, QPoint corner, QPoint opposite, QRgb colour) {
    const Pixels px(image);
    // The corners may come in any order, and the box is clamped to the image; a box wholly off the
    // image leaves an empty range or a null row, and nothing is drawn.
    const int left = qMax(0, qMin(corner.x(), opposite.x()));
    const int right = qMin(px.width() - 1, qMax(corner.x(), opposite.x()));
    const int top = qMax(0, qMin(corner.y(), opposite.y()));
    const int bottom = qMin(px.height() - 1, qMax(corner.y(), opposite.y()));
    for (int y = top; y <= bottom; ++y) {
        QRgb* row = px.at(left, y);
        for (int x = left; row && x <= right; ++x)
            *row++ = colour;
    }
}

void drawTraces(QImage& image, const Block& b, int penWidth) {
    const UnitScale s = traceScale(image.size());
    int x = 0;
    // x runs 1 to 220 and k runs 2 to 440, so each segment joins sample k-2 to sample k at
    // neighbouring units, covering bytes 0 to 441.
    for (int k = 2; k <= 2 * TraceSegments; k += 2) {
        ++x;
        xorLine(image, s.at(x - 1, b[k - 2]), s.at(x, b[k]), LeftColour, penWidth);
        xorLine(image, s.at(x - 1, b[k - 1]), s.at(x, b[k + 1]), RightColour, penWidth);
    }
}

void drawSmallMeter(QImage& image, const ScopeLevels& l, double twipsPerPixel) {
    image.fill(Black);
    const UnitScale s = meterScale(image.size(), twipsPerPixel);
    // Lower units are higher up, so a bar rises from 128 to 128 minus its level; example: level 40
    // tops out at 88, and a peak of 40 draws its line at 87, just above.
    fillBox(image, s.at(1, 128), s.at(5, 128 - l.LevelLeft), LeftColour);
    fillBox(image, s.at(7, 128), s.at(11, 128 - l.LevelRight), RightColour);
    copyLine(image, s.at(1, 127 - l.PeakLeft), s.at(6, 127 - l.PeakLeft), PeakColour);
    copyLine(image, s.at(7, 127 - l.PeakRight), s.at(12, 127 - l.PeakRight), PeakColour);
}

void drawLargeMeter(QImage& image, int level, int peak, QRgb colour, double twipsPerPixel) {
    const UnitScale s = meterScale(image.size(), twipsPerPixel);
    // The image is not cleared here: the black box above the bar and the coloured bar together
    // cover units 0 to 128 from 2 to 25, repainting whatever the last call drew there, the old
    // peak line included.
    fillBox(image, s.at(2, 0), s.at(25, 128 - level), Black);
    fillBox(image, s.at(2, 128), s.at(25, 127 - level), colour);
    copyLine(image, s.at(2, 127 - peak), s.at(25, 127 - peak), PeakColour);
}

VUFormLayout vuFormLayout(double clientWidth, double clientHeight) {
    // The client size plus the frame gives the outer size, and each placement is an offset from
    // that.
    const double w = clientWidth + VUFormLayout::FrameWidth;
    const double h = clientHeight + VUFormLayout::FrameHeight;
    VUFormLayout l;
    l.scopeWidth = w - 1032;
    l.picture4Left = w - 928;
    l.picture5Left = w - 564;
    l.scopeHeight = h - 612;
    l.meterHeight = h - 612;
    return l;
}

} // namespace scope
