#pragma once

#include <QByteArray>

// GIF files for the tests and benchmarks, written by giflib: a picture of the given
// size whose pixels depend on `seed`, with a 256-colour table.
QByteArray makeGif(int width, int height, int seed = 0);
