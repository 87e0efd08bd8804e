/*
 * Computes where the solar tab's picture, caption, selector, scroll bar and buttons go (in twips),
 * and the pixel size the main window takes so a shown picture fits. `solarTabPlaces` centres the
 * picture, hangs the caption at its left edge and the selector after the caption, and hands the
 * tops under the picture to `placeUnderPicture`. Every function here is pure arithmetic on the
 * measures passed in, with no shared state.
 */
#include "solar/ViewerLayout.h"

#include <algorithm>

namespace solar {

namespace {
constexpr double kPictureGapTwips = 8;
constexpr double kMinPictureLeft = 3240;
constexpr double kCaptionGap = 100;
constexpr double kCentreShift = 1400;
constexpr double kScrollGap = 60;
constexpr double kButtonsBelowScroll = 300;
constexpr int kFitMargin = 16; // 240 twips
// Room kept right of the selector (the design's), and the width that still shows
// "Select Satalite" whole.
constexpr double kCombo1RightMargin = 250;
constexpr double kCombo1MinWidth = 1700;
} // namespace

// Both tops start level, 8 twips under the picture; each moves to the tab's top independently, the
// selector just under the caption's height so the two don't overlap.
UnderPicture placeUnderPicture(double pictureTop, double pictureHeight, double label4Height,
                               double tabHeight) {
    UnderPicture u{};
    u.label4Top = pictureTop + pictureHeight + kPictureGapTwips;
    u.combo1Top = u.label4Top;
    if (u.label4Top > tabHeight)
        u.label4Top = kTabHeaderTwips;
    if (u.combo1Top > tabHeight)
        u.combo1Top = kTabHeaderTwips + label4Height;
    return u;
}

SolarTabPlaces solarTabPlaces(const SolarTabMeasures& m) {
    SolarTabPlaces p{};
    // Example: tabWidth 9000, pictureWidth 3840 gives 4500 - 1920 + 1400 = 3980; with tabWidth
    // 6000 the result 2480 is under 3240, so the picture is pinned at 3240.
    const double centred = m.tabWidth / 2 - m.pictureWidth / 2 + kCentreShift;
    if (centred < kMinPictureLeft) {
        p.pictureLeft = kMinPictureLeft;
        p.label4Left = kMinPictureLeft;
        p.combo1Left = kMinPictureLeft + kCaptionGap + m.label4Width;
    } else {
        p.pictureLeft = centred;
        p.label4Left = centred;
        p.combo1Left = centred + kCaptionGap + m.label4Width;
    }
    // Example: combo1Left 5080 in a 9000-wide tab leaves 3670, clamped down to the design 2892; a
    // narrow tab can't push it below 1700, even if it then ends past the tab's edge.
    p.combo1Width = std::clamp(m.tabWidth - kCombo1RightMargin - p.combo1Left, kCombo1MinWidth,
                               kCombo1DesignWidthTwips);
    p.under = placeUnderPicture(m.pictureTop, m.pictureHeight, m.label4Height, m.tabHeight);
    p.scrollTop = m.listTop + m.listHeight + kScrollGap;
    p.buttonsTop = p.scrollTop + kButtonsBelowScroll;
    return p;
}

QSize fittedWindowSize(const WindowFitMeasures& m) {
    QSize size = m.window;
    // Example: top 40, picture 512, status bar 22, selector 24 gives 40 + 512 + 16 + 22 + 24 + 16
    // = 630.
    size.setHeight(m.pictureTopLeft.y() + m.picture.height() + kFitMargin + m.statusBarHeight +
                   m.comboHeight + kFitMargin);
    const int right = m.pictureTopLeft.x() + m.picture.width() + kFitMargin;
    // The width only grows here; a wider window keeps its width.
    if (right > size.width())
        size.setWidth(right);
    return size;
}

} // namespace solar
