#pragma once

#include "scope/ScopeArithmetic.h"

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>

#include <cmath>

// Drawing of the scope surfaces into off-screen images (Format_RGB32, the surface's inner
// area). Lines leave out their end point, so joined segments touch each pixel once and
// exclusive-or traces keep their look where segments meet.
namespace scope {

inline constexpr QRgb LeftColour = 0xff00ff00;  // green
inline constexpr QRgb RightColour = 0xffff0000; // red
inline constexpr QRgb PeakColour = 0xffffffff;  // white
inline constexpr QRgb Black = 0xff000000;

// A surface's own units mapped onto its pixels.
struct UnitScale {
    double pixelsPerUnitX = 1;
    double pixelsPerUnitY = 1;
    int x(double units) const { return int(std::floor(units * pixelsPerUnitX + 0.5)); }
    int y(double units) const { return int(std::floor(units * pixelsPerUnitY + 0.5)); }
    QPoint at(double ux, double uy) const { return {x(ux), y(uy)}; }
};

// Traces: 218 units across and 255 down over the area.
UnitScale traceScale(QSize area);
// Meters: 12 twips to a unit across, `unitsDown` over the height.
UnitScale meterScale(QSize area, double twipsPerPixel, double unitsDown = 128);

void xorLine(QImage& image, QPoint from, QPoint to, QRgb colour, int penWidth = 1);
void copyLine(QImage& image, QPoint from, QPoint to, QRgb colour);
void fillBox(QImage& image, QPoint corner, QPoint opposite, QRgb colour); // both corners in

// Both traces, exclusive-or, green left and red right; the image is not cleared first.
void drawTraces(QImage& image, const Block& block, int penWidth);
// The small meter: cleared, then two bars and two peak lines.
void drawSmallMeter(QImage& image, const ScopeLevels& levels, double twipsPerPixel);
// One bar of the large window. Not cleared: a black box wipes what lies above the bar.
void drawLargeMeter(QImage& image, int level, int peak, QRgb colour, double twipsPerPixel);

// Where the large window puts its surfaces, in twips of its client area. The rule counts
// the window's outer size; the frame is taken as 120 × 480 twips (borders and caption).
// A negative size is not applied: the surface keeps the size it had.
struct VUFormLayout {
    static constexpr double FrameWidth = 120;
    static constexpr double FrameHeight = 480;
    static constexpr double Margin = 60; // left and top of the scope, top of the meters
    static constexpr double MeterWidth = 372;

    double scopeWidth = 0;
    double scopeHeight = 0;
    double picture4Left = 0;
    double picture5Left = 0;
    double meterHeight = 0;
};
VUFormLayout vuFormLayout(double clientWidthTwips, double clientHeightTwips);

} // namespace scope
