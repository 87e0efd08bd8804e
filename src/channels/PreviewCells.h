#pragma once

#include <QImage>
#include <QString>

#include <array>

// The eight cells of the NASA TV preview wall, two columns by four rows, left column
// first, top row first.
namespace channels {

struct PreviewCell {
    const char* label; // the caption above the picture
    const char* toolTip;
    const char* stillPath; // after `kscVideoServer`
    const char* localFile; // in the application folder
    const char* channel;   // the channel a click starts
};

inline constexpr int PreviewCellCount = 8;

const std::array<PreviewCell, PreviewCellCount>& previewCells();

// Pixels of a picture file a cell can show; anything else gives a null image. JPEG goes
// through the JPEG bridge, other formats through Qt's reader; files and pictures too
// large for a still are refused.
QImage readPreviewPicture(const QString& path);

} // namespace channels
