#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QRectF>
#include <QScreen>
#include <QWidget>
#include <QtGlobal>

// Window measures are designed in twips (1/1440 inch). A screen's logical dpi gives its
// twips per pixel: 15 at 96 dpi. High-dpi screens scale logical pixels, so they convert
// as 96 dpi does.
namespace platform::twips {

inline constexpr double kPerInch = 1440.0;
// The design screen, 96 dpi; for fixed design sizes that follow no screen.
inline constexpr double kDesignPerPixel = 15.0;

inline constexpr double perPixel(double logicalDpi) {
    return logicalDpi > 0 ? kPerInch / logicalDpi : kDesignPerPixel;
}

// Twips per pixel of the widget's screen (the primary screen when it has none yet).
inline double perPixel(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? perPixel(screen->logicalDotsPerInchX()) : kDesignPerPixel;
}

// Whole pixels, halves away from zero.
inline constexpr int toPixels(double twips, double tpp = kDesignPerPixel) {
    return qRound(twips / tpp);
}
inline constexpr double toTwips(double pixels, double tpp = kDesignPerPixel) {
    return pixels * tpp;
}
inline QRect toPixels(const QRectF& twips, double tpp = kDesignPerPixel) {
    return QRect(toPixels(twips.left(), tpp), toPixels(twips.top(), tpp),
                 toPixels(twips.width(), tpp), toPixels(twips.height(), tpp));
}
inline QRectF toTwips(const QRect& pixels, double tpp = kDesignPerPixel) {
    return QRectF(pixels.x() * tpp, pixels.y() * tpp, pixels.width() * tpp, pixels.height() * tpp);
}

} // namespace platform::twips
