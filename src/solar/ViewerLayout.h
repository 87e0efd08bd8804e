#pragma once

#include <QPoint>
#include <QSize>

#include "platform/Twips.h"

// Placement arithmetic of the solar tab's controls. Design measures are in twips in the
// tab control's coordinates, whose page starts below the 360-twip row of tab headers.
namespace solar {

inline constexpr double kTabHeaderTwips = 360;
// Design sizes of the picture box `Picture2` (a picture box keeps its size while empty)
// and of the latest-image selector `Combo1`.
inline constexpr double kPicture2DesignTwips = 3840;
inline constexpr double kCombo1DesignWidthTwips = 2892;

// Tab-control y (twips) <-> page y (pixels), at `tpp` twips per pixel.
inline int tabYToPageY(double twips, double tpp = platform::twips::kDesignPerPixel) {
    return platform::twips::toPixels(twips - kTabHeaderTwips, tpp);
}
inline double pageYToTabY(int pixels, double tpp = platform::twips::kDesignPerPixel) {
    return platform::twips::toTwips(pixels, tpp) + kTabHeaderTwips;
}

// Tops of Label4 and Combo1 under the picture: 8 twips below it, or at the top of the
// tab when they would fall below it.
struct UnderPicture {
    double label4Top;
    double combo1Top;
};
UnderPicture placeUnderPicture(double pictureTop, double pictureHeight, double label4Height,
                               double tabHeight);

// The solar tab's layout rule for the picture, its selector and the viewer's controls
// under the collection list (all twips). The main window's layout and the viewer's
// first placement both use it.
struct SolarTabMeasures {
    double tabWidth;
    double tabHeight;
    double pictureTop;
    double pictureWidth;
    double pictureHeight;
    double label4Width;
    double label4Height;
    double listTop;
    double listHeight; // the collection list's height as laid out
};
struct SolarTabPlaces {
    double pictureLeft;
    double label4Left;
    double combo1Left;
    // The design width, narrowed so that the selector ends inside the tab as long as
    // its text still shows.
    double combo1Width;
    UnderPicture under;
    double scrollTop;
    double buttonsTop;
};
SolarTabPlaces solarTabPlaces(const SolarTabMeasures& m);

// The main window's new client size after the latest image was shown (pixels). The
// height takes the picture, the selector and the status bar with 16-pixel margins; the
// width grows when the picture would reach past the window's right edge.
struct WindowFitMeasures {
    QSize window;          // current client size
    QPoint pictureTopLeft; // in the window's coordinates
    QSize picture;
    int statusBarHeight;
    int comboHeight;
};
QSize fittedWindowSize(const WindowFitMeasures& m);

} // namespace solar
