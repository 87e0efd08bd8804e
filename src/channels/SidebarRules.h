#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

// When the TV tab's channel tree panel slides out and when it folds back.
namespace channels {

// `Sidebar(x)`: true shows the panel, false hides it.
bool sidebarShows(int x);

// A pointer move over the tab control, in its pixels: below the row of tab headers it
// acts on the panel; over the headers it does nothing.
std::optional<bool> sidebarFromTabPointer(const QPoint& pointer);

// `MouseTimer` tick: true when the panel folds back. The rectangle is the window's outer
// one on the screen; a point on its edge counts as inside, and a pointer outside the
// window leaves the panel out.
bool foldsBack(const QRect& window, const QPoint& pointer);

} // namespace channels
