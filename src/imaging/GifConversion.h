#pragma once

#include <QString>

class cDIBSection;

// Reads the first picture of a GIF file into the bitmap, recreated at the GIF's screen
// size. Transparent pixels and any area the picture leaves uncovered are black. False,
// with the bitmap left as it was, when the file is not a GIF, is truncated or damaged,
// or is larger than a bitmap may be. The path may be a Windows-style text.
bool ReadGifFile(cDIBSection& dib, const QString& gifPath);

// Converts a GIF file into a JPEG file of the given quality, using `dib` as the working
// bitmap. False when the GIF cannot be read as a picture or the JPEG cannot be written;
// then nothing is written at `jpgPath` (a file already there stays as it was). The GIF
// itself is not touched.
bool ConvertGifToJpeg(const QString& gifPath, const QString& jpgPath, cDIBSection& dib,
                      int quality = 80);
