#include "channels/SidebarRules.h"

namespace channels {

namespace {
constexpr int kSidebarEdge = 210; // pixels from the tab control's left edge
constexpr int kHeaderBottom = 29; // pixels: below this the pointer is over the tab body
constexpr int kFoldBackDistance = 225;
} // namespace

bool sidebarShows(int x) {
    return x < kSidebarEdge;
}

std::optional<bool> sidebarFromTabPointer(const QPoint& pointer) {
    if (pointer.y() > kHeaderBottom)
        return sidebarShows(pointer.x());
    return std::nullopt;
}

bool foldsBack(const QRect& window, const QPoint& pointer) {
    // Right and bottom edges as the window manager reports them: left + width.
    const int right = window.x() + window.width();
    const int bottom = window.y() + window.height();
    const bool inside = pointer.x() >= window.x() && pointer.x() <= right &&
                        pointer.y() >= window.y() && pointer.y() <= bottom;
    return inside && pointer.x() - window.x() > kFoldBackDistance;
}

} // namespace channels
