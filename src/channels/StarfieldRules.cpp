/*
 * Keeps each star's radius, speed and last position in parallel arrays indexed 0 to 3000 and turns
 * each tick into an ordered list of points to set. Stars move outward along fixed rays from a
 * centre that drifts with the sine of u and the cosine of v. Each star's previous dot is painted
 * black first, and a star that leaves the picture is reset near the centre. Sizes come in the
 * picture's units and are rounded to whole numbers. Random values come from the injected function
 * when one is given, otherwise from Qt's global generator.
 */
#include "channels/StarfieldRules.h"

#include <QRandomGenerator>

#include <cmath>

namespace channels {

namespace {

constexpr QRgb Black = 0xff000000;

int whole(double v) {
    return int(std::lround(v));
}

} // namespace

StarfieldRules::StarfieldRules(Random random) : m_random(std::move(random)) {
    m_points.reserve(2 * (Stars + 1) + TrailPoints);
}

double StarfieldRules::random() {
    return m_random ? m_random() : QRandomGenerator::global()->generateDouble();
}

// The centre is rounded from half of the unrounded size: a width of 801.4 gives W 801 and cx 401.
void StarfieldRules::setSize(double width, double height) {
    m_w = whole(width);
    m_h = whole(height);
    m_cx = whole(width / 2);
    m_cy = whole(height / 2);
}

void StarfieldRules::seedAtStartup(double width, double height) {
    setSize(width, height);
    for (int i = 0; i <= Seeded; ++i) {
        m_radius[i] = 80 + random() * 2400;
        m_speed[i] = 80 + random() * 1800;
    }
    m_v = StartV;
}

void StarfieldRules::resized(double width, double height) {
    setSize(width, height);
    for (int i = 0; i <= Seeded; ++i) {
        m_radius[i] = 10 + random() * 10000;
        m_speed[i] = 80 + random() * 80;
    }
}

void StarfieldRules::setCentre(int cx, int cy) {
    m_cx = cx;
    m_cy = cy;
}

const std::vector<StarPoint>& StarfieldRules::frame(bool draw) {
    m_points.clear();
    // u and v advance on every tick, even one that does not draw, so the drift keeps moving while
    // the stars are hidden.
    m_u += 0.02;
    m_v += 0.022;
    if (!draw)
        return m_points;

    for (int i = 0; i <= Stars; ++i)
        m_radius[i] += m_speed[i];

    // qx and qy are a quarter of the centre: with cx at 400, the drift swings x between 300 and
    // 500.
    const int qx = whole(m_cx / 4.0);
    const int qy = whole(m_cy / 4.0);
    const double driftX = m_cx + std::sin(m_u) * qx;
    const double driftY = m_cy + std::cos(m_v) * qy;
    for (int n = 1; n <= Stars; ++n) {
        // Star n sits on a ray at (n − 1) × 0.02 radians, so the 315 stars fan out over about 6.28
        // radians, one full turn.
        const double theta = (n - 1) * 0.02;
        const double x = m_radius[n] * std::sin(theta) + driftX;
        const double y = m_radius[n] * std::cos(theta) + driftY;
        m_points.push_back({m_x[n], m_y[n], Black}); // the star's last dot goes
        const int red = whole(40 + random() * 210);
        const int green = whole(40 + random() * 210);
        // Blue grows with speed: a speed of 80 gives 170, and any speed of 165 or more gives 255.
        const int blue = qMin(255, whole(m_speed[n] + 90));
        m_points.push_back({x, y, qRgb(red, green, blue)});
        m_x[n] = x;
        m_y[n] = y;
    }

    // A star that has left the picture starts again close to the centre.
    for (int i = 0; i <= Stars; ++i) {
        if (m_x[i] > m_w || m_x[i] < 0 || m_y[i] > m_h || m_y[i] < 0) {
            m_points.push_back({m_x[i], m_y[i], Black});
            m_radius[i] = 100 + random() * qx;
            m_speed[i] = 80 + random() * 80;
            // -1000 is outside every picture, so on the next frame this star's black point falls
            // off the canvas and Starfield drops it.
            m_x[i] = -1000;
            m_y[i] = -1000;
        }
    }

    m_p += 0.032;
    m_q += 0.025;
    // The comet's trail is never erased: its dark end covers what earlier frames left.
    double a = 0;
    double b = 0;
    for (int k = 0; k < TrailPoints; ++k) {
        a += 0.0032;
        b += 0.0025;
        // The brightness k runs from 0 to 128, so the first point is black and the trail brightens
        // toward its far end. Each frame the whole arc shifts by 0.032 and 0.025 radians.
        m_points.push_back({m_cx + std::sin(a + m_p) * m_cx * 1.4,
                            m_cy + std::cos(b + m_q) * m_cy * 1.4, qRgb(k, k, k)});
    }
    return m_points;
}

} // namespace channels
