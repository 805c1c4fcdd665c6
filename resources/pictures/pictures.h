#pragma once

#include <QIcon>
#include <QImage>

// The program's pictures and icons. They are drawn at build time by
// zorvi_picture_generator and embedded here as resources; these functions
// read them back.
namespace pictures {

enum class Kind { Bitmap, Icon };

// Numbered resources: bitmaps 101..103 (the splash frames, 320 x 200, 8-bit
// with a palette of their own) and icons 101..105 (32 x 32 buttons on the
// sixteen standard colours, transparent in the four corners). The ranges are
// separate: bitmap 101 and icon 101 are different pictures. Any other number
// gives a null QImage.
QImage load(Kind kind, int number);

// The program icon: the 32 x 32 and 16 x 16 images together.
QIcon programIcon();
// One image of the program icon, 32 or 16; any other size gives a null image.
QImage programIconImage(int size);

// The play button's state pictures, 33 x 21, 24-bit: not playable, playing,
// ready to play.
enum class State { PlNo, PlIng, PlRe };
QImage statePicture(State state);

} // namespace pictures
