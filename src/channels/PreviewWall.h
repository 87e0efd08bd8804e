#pragma once

#include <QList>

class QWidget;

namespace channels {

// The NASA TV preview wall over the player's area: eight still pictures that refresh on
// `PreviewRefreshTimer` and start their channel when clicked. The TV tab opens it (from
// the tree, the selector and the play button); the main window starts its timer when it
// is initialised.
class PreviewWall {
public:
    virtual ~PreviewWall() = default;
    virtual void ShowPreviewPanel() = 0;          // the panel `XPFrame201` over the player's area
    virtual void PreviewUpdate() = 0;             // the eight pictures fetched and shown
    virtual void EnablePreviewRefreshTimer() = 0; // `PreviewRefreshTimer` on
    // The wall's controls that the main window's layout places (`XPFrame201`, the cells,
    // `XPButton2018`, `UpdateLabel`).
    virtual QList<QWidget*> placedControls() const = 0;
};

} // namespace channels
