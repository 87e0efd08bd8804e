#pragma once

#include <QString>

namespace solar {

// What the collection index and the download run need of the viewer: the animation
// scroll bar `ImageHScroll` and the picture `Picture2`.
class CollectionDisplay {
public:
    virtual ~CollectionDisplay() = default;
    virtual void setFrameMaximum(int maximum) = 0;
    virtual void setFramePosition(int position) = 0;
    virtual void showPicture(const QString& path) = 0;
};

} // namespace solar
