#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

class cDIBSection;

// JPEG files and memory blocks to and from cDIBSection bitmaps, over libjpeg-turbo.
// Encoding gives a baseline, upright, full-colour JPEG (4:2:0); quality is libjpeg's
// scale, 1 to 100 (values outside are brought into it, as libjpeg does). Every
// operation returns true on success and shows nothing. Paths may be Windows-style
// texts; they go through the case-insensitive resolver.

// Encodes the whole bitmap into the file. The file is written beside the target and
// renamed over it when complete, so a failure leaves any old file as it was; an
// overwritten file keeps its access and modification times and its permissions.
bool WriteJpegFile(const cDIBSection& cDib, const QString& sFile, int lQuality);

// Encodes into the memory block at `b` of `lBufSize` bytes; on success `lBufSize`
// becomes the number of bytes written. False when the JPEG does not fit.
bool WriteJpegBuffer(const cDIBSection& cDib, std::uint8_t* b, qsizetype& lBufSize, int lQuality);

// Decodes a JPEG file into the bitmap, recreated at the JPEG's size. A grey JPEG gives
// three equal channels. On any failure the bitmap is left as it was.
bool ReadJpegFile(cDIBSection& cDib, const QString& sFile);

// The same from a memory block.
bool ReadJpegBuffer(cDIBSection& cDib, const std::uint8_t* b, qsizetype lBufSize);
