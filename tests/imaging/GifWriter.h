#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>

// Writes small GIF files with real LZW compression, so the reader can be tried on
// pictures whose every pixel is known and on the corners of the format.
struct GifSpec {
    int screenWidth = 0, screenHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    QList<QRgb> globalColours; // none: no global table
    QList<QRgb> localColours;  // none: no local table
    int minCodeSize = 8;
    bool interlaced = false;
    int transparent = -1;
    bool clearWhenFull = true; // else the table stays full and is used as it is
    QByteArray indices;        // width * height colour indices, top row first
};

QByteArray writeGif(const GifSpec& spec);
