#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The program's pictures and icons. They are drawn at build time by
// zorvi_picture_generator and embedded here as resources; these functions
// read them back.
namespace pictures {

enum class Kind { Bitmap, Icon };

// Numbered resources: bitmaps 101..103 (the splash frames, 320 x 200, 8-bit
// with a palette of their own) and icons 101..105 (32 x 32 buttons on the
// sixteen standard colours, transparent in the four corners). The ranges are
// separate: bitmap 101 and icon 101 are different pictures. Any other number
// gives a null QImage. Scale 2 gives the picture drawn at twice the size
// for screens of twice the density; any other scale gives a null QImage.
QImage load(Kind kind, int number, int scale = 1);
// For a window on a screen of the given device pixel ratio: above 1 the
// picture drawn at twice the size, which keeps the picture's designed size
// in device-independent pixels.
QPixmap pixmap(Kind kind, int number, qreal devicePixelRatio);
// Icon `number` (101..105) as a window icon: its 32 and 64 px images.
QIcon icon(int number);

// The program icon: its 16, 32 and 64 px images together (64 is the 32 at
// twice the size).
QIcon programIcon();
// One image of the program icon, 16, 32 or 64; any other size gives a null image.
QImage programIconImage(int size);

// The play button's state pictures, 33 x 21, 24-bit: not playable, playing,
// ready to play.
enum class State { PlNo, PlIng, PlRe };
QImage statePicture(State state, int scale = 1);
QPixmap statePixmap(State state, qreal devicePixelRatio);

}  // namespace pictures
