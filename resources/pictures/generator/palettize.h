#pragma once

#include <QImage>

// Reduction of a true-colour picture to an 8-bit indexed one with a palette
// of its own.
namespace palettize {

// The image as Indexed8 with exactly paletteSize colours (1 to 256), chosen
// for this picture by median cut and spread over it by Floyd-Steinberg error
// diffusion. Alpha is ignored. The result depends only on the pixels, so the
// same picture always gives the same file.
QImage toOwnPalette(const QImage &image, int paletteSize = 256);

}  // namespace palettize
