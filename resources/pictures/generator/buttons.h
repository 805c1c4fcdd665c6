#pragma once

#include <QImage>

// The button pictures: the numbered icons, the program icon and the state
// pictures of the play button. Each is drawn pixel by pixel on the shared
// raised-button frame and returned as ARGB32; the caller stores the icons on
// the standard palette and the state pictures as 24-bit.
namespace buttons {

// 32 x 32 icons.
QImage pauseIcon();  // two bars carved into the face
QImage solidPlayIcon();  // black triangle pointing right; also the large program icon
QImage greenPlayIcon();  // the same triangle lit green
QImage stopIcon();  // black square pressed into the face
QImage hollowPlayIcon();  // the green triangle's outline alone

// The large program icon drawn at 48 x 48 for the desktop's icon theme,
// where doubling does not reach: a 3-pixel bevel and the triangle at one and
// a half times its size.
QImage programIcon48();

// 16 x 16 program icon: the outline of a triangle pointing down.
QImage smallProgramIcon();

// 33 x 21 state pictures of the play button, a frame without a right edge.
QImage disabledPlayState();  // outline only
QImage playingState();  // lit green
QImage readyPlayState();  // black, ready to be pressed

}  // namespace buttons
