#pragma once

#include <QPainterPath>

// Letters drawn as pen strokes, so the pictures never depend on the fonts
// installed on the machine that builds them. Coordinates are pixels with the
// top-left of the letter's box at (0, 0).
namespace strokefont {

struct Glyph
{
    QPainterPath heavy;  // the main strokes
    QPainterPath light;  // hairlines and serifs, drawn with a thinner pen
    qreal width = 0;
    qreal height = 0;
};

// Lower-case serif letters 13 pixels high; only those the splash uses
// ("v", "e", "r"). Any other letter gives an empty glyph.
Glyph serifLowercase(char letter);

// Plain capitals 9 pixels high; only those the splash uses ("Z", "O", "R",
// "V", "I"). Any other letter gives an empty glyph.
Glyph capital(char letter);

}  // namespace strokefont
