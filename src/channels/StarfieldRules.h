#pragma once

#include <QRgb>

#include <functional>
#include <vector>

namespace channels {

// The starfield picture's own units, in twips: narrower across than down.
inline constexpr double StarUnitX = 0.7115044;
inline constexpr double StarUnitY = 0.5428572;

// One point a frame sets, in the picture's units.
struct StarPoint {
    double x = 0;
    double y = 0;
    QRgb colour = 0;
};

// The starfield's arithmetic: star radii and speeds, the drifting centre, and the points
// each frame sets. The picture's size is given in its own units.
class StarfieldRules {
public:
    static constexpr int Positions = 3001; // 0 to 3000
    static constexpr int Seeded = 2800;    // 0 to 2800 get a radius and a speed
    static constexpr int Stars = 315;      // 1 to 315 are drawn
    static constexpr int TrailPoints = 129;
    static constexpr double StartV = 1.57075;

    using Random = std::function<double()>; // uniform in [0, 1)

    explicit StarfieldRules(Random random = {});

    // Start-up: size and centre, radii 80 to 2480, speeds 80 to 1880, and v.
    void seedAtStartup(double width, double height);
    // A new picture size: size and centre again, radii 10 to 10010, speeds 80 to 160.
    void resized(double width, double height);
    // The centre the main window's layout sets before it resizes the picture.
    void setCentre(int cx, int cy);

    // One tick of the screen timer: the drift always moves on; with `draw` the stars
    // move and the points to set come back in order (empty without).
    const std::vector<StarPoint>& frame(bool draw);

    int W() const { return m_w; }
    int H() const { return m_h; }
    int cx() const { return m_cx; }
    int cy() const { return m_cy; }
    double u() const { return m_u; }
    double v() const { return m_v; }
    double p() const { return m_p; }
    double q() const { return m_q; }
    double radius(int i) const { return m_radius[i]; }
    double speed(int i) const { return m_speed[i]; }
    double starX(int i) const { return m_x[i]; }
    double starY(int i) const { return m_y[i]; }

private:
    void setSize(double width, double height);
    double random();

    Random m_random;
    std::vector<double> m_radius = std::vector<double>(Positions);
    std::vector<double> m_speed = std::vector<double>(Positions);
    std::vector<double> m_x = std::vector<double>(Positions);
    std::vector<double> m_y = std::vector<double>(Positions);
    double m_u = 0;
    double m_v = StartV;
    double m_p = 0;
    double m_q = 0;
    int m_w = 0;
    int m_h = 0;
    int m_cx = 0;
    int m_cy = 0;
    std::vector<StarPoint> m_points;
};

} // namespace channels
