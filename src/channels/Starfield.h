#pragma once

#include "channels/StarfieldRules.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QSizeF>

class PictureBox;
struct SharedState;

namespace channels {

// The animated starfield in the player's area, drawn into the picture `Picture3` (which
// keeps the last frame and repaints it). The main window seeds it once at start-up, calls
// frame() on every tick of `ScreenTimer`, and ScreenSaver() switches it.
class Starfield : public QObject {
    Q_OBJECT
public:
    Starfield(SharedState& state, PictureBox& picture, StarfieldRules::Random random = {},
              QObject* parent = nullptr);

    void seed(); // start-up: from the picture's size
    // Runs or stops the animation (`StarfieldRunning`); on also shows the picture; both
    // clear it.
    void ScreenSaver(bool on);
    // One tick: the drift moves on; the stars are drawn only while running, with
    // "ShowStarField" on and the main window not minimised.
    void frame(bool mainWindowMinimised);
    // The centre the layout sets before it resizes the picture, in the picture's units.
    void setCentre(QPoint centre);

    QSizeF scaleSize() const; // the picture's size in its own units
    const StarfieldRules& rules() const { return m_rules; }

private:
    void pictureResized();

    SharedState& m_state;
    PictureBox& m_picture;
    StarfieldRules m_rules;
    QSize m_size; // the picture's size the field was last laid out for
};

} // namespace channels
