#pragma once

#include <QColor>

// The named colours of the windows and of the classic look.
namespace colours {

inline const QColor kBlack(0, 0, 0);
inline const QColor kYellow(255, 255, 0);
inline const QColor kGreen(0, 255, 0);
inline const QColor kGrey(128, 128, 128);  // dark grey: shadows, the playlist's ground
inline const QColor kLightGrey(192, 192, 192);  // light grey: the face of panels and buttons

}  // namespace colours
