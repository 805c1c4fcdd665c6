/*
 * Builds each letter as painter paths in its own small box, split into a heavy and a light path
 * that the caller strokes with pens of its own choice. The height is set before the switch and the
 * width inside each case, so an unsupported letter has no strokes and width 0 but keeps its
 * height.
 */
#include "resources/pictures/generator/strokefont.h"

namespace strokefont {

namespace {

void addLine(QPainterPath &path, QPointF from, QPointF to)
{
    // Starts a new subpath, so the line is not joined to strokes already in the path.
    path.moveTo(from);
    path.lineTo(to);
}

}  // namespace

Glyph serifLowercase(char letter)
{
    Glyph glyph;
    glyph.height = 13;
    switch (letter) {
    case 'v':
        glyph.width = 10;
        addLine(glyph.heavy, {1.2, 0}, {5, 13});
        addLine(glyph.light, {5, 13}, {8.8, 0});
        // The serifs overrun the box, from -0.8 to 10.6 against a width of 10, so the width is no
        // clipping bound.
        addLine(glyph.light, {-0.8, 0}, {3.2, 0});
        addLine(glyph.light, {7, 0}, {10.6, 0});
        break;
    case 'e':
        glyph.width = 9;
        addLine(glyph.light, {0.8, 6.2}, {8.2, 6.2});
        glyph.heavy.moveTo(8.2, 6.2);
        // Angles run counter-clockwise from three o'clock: the arc goes over the top and round the
        // bottom, and stops 70 degrees short to leave the letter open.
        glyph.heavy.arcTo(QRectF(0.8, 0, 7.4, 13), 0, 290);
        break;
    case 'r':
        glyph.width = 8;
        addLine(glyph.heavy, {1.8, 0}, {1.8, 13});
        addLine(glyph.light, {-0.6, 13}, {4.6, 13});
        addLine(glyph.light, {-0.6, 0.8}, {1.8, 0});
        glyph.light.moveTo(1.8, 4);
        glyph.light.cubicTo(2.8, 1, 4.8, -0.2, 7.2, 0.6);
        glyph.heavy.addEllipse(QPointF(6.6, 1.9), 0.9, 0.9);
        break;
    default: break;
    }
    return glyph;
}

Glyph capital(char letter)
{
    Glyph glyph;
    glyph.height = 9;
    switch (letter) {
    case 'Z':
        glyph.width = 7;
        glyph.heavy.moveTo(0, 0);
        glyph.heavy.lineTo(7, 0);
        glyph.heavy.lineTo(0, 9);
        glyph.heavy.lineTo(7, 9);
        break;
    case 'O':
        glyph.width = 8;
        glyph.heavy.addEllipse(QRectF(0, 0, 8, 9));
        break;
    case 'R':
        glyph.width = 7;
        glyph.heavy.moveTo(0, 9);
        glyph.heavy.lineTo(0, 0);
        glyph.heavy.lineTo(4, 0);
        glyph.heavy.cubicTo(7.4, 0, 7.4, 4.6, 4, 4.6);
        glyph.heavy.lineTo(0, 4.6);
        addLine(glyph.heavy, {3.4, 4.6}, {7, 9});
        break;
    case 'V':
        glyph.width = 8;
        glyph.heavy.moveTo(0, 0);
        glyph.heavy.lineTo(4, 9);
        glyph.heavy.lineTo(8, 0);
        break;
    case 'I':
        glyph.width = 4;
        addLine(glyph.heavy, {2, 0}, {2, 9});
        addLine(glyph.heavy, {0, 0}, {4, 0});
        addLine(glyph.heavy, {0, 9}, {4, 9});
        break;
    default: break;
    }
    return glyph;
}

}  // namespace strokefont
