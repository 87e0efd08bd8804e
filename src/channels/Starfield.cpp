/*
 * Joins the starfield arithmetic of StarfieldRules to a PictureBox. Pixel sizes are turned into
 * the field's own units for the rules, and each frame's points are turned back into pixels and
 * written straight into the picture's canvas. seed() runs once at start-up. After that, size
 * changes reach the rules through pictureResized, either from the picture's resized signal or when
 * frame() finds that the size has changed. Whether the animation runs is kept in SharedState.
 */
#include "channels/Starfield.h"

#include "channels/PictureBox.h"
#include "platform/SharedState.h"
#include "platform/Twips.h"

#include <cmath>

namespace channels {

Starfield::Starfield(SharedState& state, PictureBox& picture, StarfieldRules::Random random,
                     QObject* parent)
    : QObject(parent), m_state(state), m_picture(picture), m_rules(std::move(random)) {
    connect(&m_picture, &PictureBox::resized, this, &Starfield::pictureResized);
}

// Pixels times twips per pixel gives twips, which are divided by the unit's size in twips. At 15
// twips per pixel, a width of 400 pixels is 6000 / 0.7115044, about 8433 units.
QSizeF Starfield::scaleSize() const {
    const double tpp = platform::twips::perPixel(&m_picture);
    return {m_picture.width() * tpp / StarUnitX, m_picture.height() * tpp / StarUnitY};
}

void Starfield::seed() {
    m_size = m_picture.size();
    const QSizeF units = scaleSize();
    m_rules.seedAtStartup(units.width(), units.height());
}

// The picture is cleared in both cases, so turning the field on starts from an empty picture and
// turning it off removes the last frame.
void Starfield::ScreenSaver(bool on) {
    m_state.StarfieldRunning = on;
    if (on)
        m_picture.show();
    m_picture.clear();
}

void Starfield::setCentre(QPoint centre) {
    m_rules.setCentre(centre.x(), centre.y());
}

void Starfield::pictureResized() {
    // A first showing reports the size the field already has.
    if (m_picture.size() == m_size)
        return;
    m_size = m_picture.size();
    m_picture.clear();
    const QSizeF units = scaleSize();
    m_rules.resized(units.width(), units.height());
}

void Starfield::frame(bool mainWindowMinimised) {
    // A hidden picture hears of a new size only when shown; the field follows at once.
    if (m_picture.size() != m_size)
        pictureResized();
    const bool draw =
        m_state.StarfieldRunning && m_state.prefs.ShowStarField && !mainWindowMinimised;
    const std::vector<StarPoint>& points = m_rules.frame(draw);
    if (points.empty())
        return;

    QImage& image = m_picture.canvas();
    const double tpp = platform::twips::perPixel(&m_picture);
    // sx and sy undo scaleSize, turning units back into pixels. Each point is rounded to the
    // nearest pixel, and points that fall off the canvas are dropped rather than clipped.
    const double sx = StarUnitX / tpp;
    const double sy = StarUnitY / tpp;
    const int w = image.width();
    const int h = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const StarPoint& p : points) {
        const double fx = std::floor(p.x * sx + 0.5);
        const double fy = std::floor(p.y * sy + 0.5);
        if (fx < 0 || fy < 0 || fx >= w || fy >= h)
            continue;
        // The canvas is treated as one 32-bit QRgb per pixel, with each row starting at `stride`
        // bytes.
        reinterpret_cast<QRgb*>(bits + qsizetype(fy) * stride)[qsizetype(fx)] = p.colour;
    }
    m_picture.update();
}

} // namespace channels
