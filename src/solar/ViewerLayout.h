#pragma once

#include <QPoint>
#include <QSize>

// Placement arithmetic of the solar tab's viewer controls. Design measures are in twips
// (15 per pixel) in the tab control's coordinates, whose page starts below the 360-twip
// row of tab headers.
namespace solar {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kTabHeaderTwips = 360;

inline int twipsToPixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
inline int pixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// Tab-control y (twips) <-> page y (pixels).
inline int tabYToPageY(int twips) {
    return twipsToPixels(twips - kTabHeaderTwips);
}
inline int pageYToTabY(int pixels) {
    return pixelsToTwips(pixels) + kTabHeaderTwips;
}

// Tops of Label4 and Combo1 under the picture: 8 twips below it, or at the top of the
// tab when they would fall below it.
struct UnderPicture {
    int label4Top;
    int combo1Top;
};
UnderPicture placeUnderPicture(int pictureTop, int pictureHeight, int label4Height, int tabHeight);

// The solar tab's layout for the viewer's controls (all twips).
struct SolarTabMeasures {
    int tabWidth;
    int tabHeight;
    int pictureTop;
    int pictureWidth;
    int pictureHeight;
    int label4Width;
    int label4Height;
    int listTop;
    int listHeight; // the collection list's height as laid out
};
struct SolarTabPlaces {
    int pictureLeft;
    int label4Left;
    int combo1Left;
    UnderPicture under;
    int scrollTop;
    int buttonsTop;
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
