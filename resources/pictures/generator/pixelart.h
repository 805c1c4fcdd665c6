#pragma once

#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>

#include <utility>

// Pixel-exact drawing for the small button pictures: the raised button frame,
// bevelled rings around carved shapes, and triangles laid out pixel by pixel.
// Nothing here is antialiased, so every pixel is one of a few known colours.
namespace pixelart {

// The sixteen colours of the standard palette, in their usual order.
namespace colour {
inline constexpr QRgb black = 0xff000000;
inline constexpr QRgb darkRed = 0xff800000;
inline constexpr QRgb darkGreen = 0xff008000;
inline constexpr QRgb darkYellow = 0xff808000;
inline constexpr QRgb darkBlue = 0xff000080;
inline constexpr QRgb darkMagenta = 0xff800080;
inline constexpr QRgb darkCyan = 0xff008080;
inline constexpr QRgb lightGrey = 0xffc0c0c0;
inline constexpr QRgb darkGrey = 0xff808080;
inline constexpr QRgb red = 0xffff0000;
inline constexpr QRgb green = 0xff00ff00;
inline constexpr QRgb yellow = 0xffffff00;
inline constexpr QRgb blue = 0xff0000ff;
inline constexpr QRgb magenta = 0xffff00ff;
inline constexpr QRgb cyan = 0xff00ffff;
inline constexpr QRgb white = 0xffffffff;
inline constexpr QRgb transparent = 0x00000000;
}  // namespace colour

QList<QRgb> standardPalette();

// The grey of the button face and of its shadow. The icons use the palette
// greys; the state pictures are true-colour and one step darker.
struct ButtonGreys
{
    QRgb face;
    QRgb shadow;
};
inline constexpr ButtonGreys iconGreys {colour::lightGrey, colour::darkGrey};
inline constexpr ButtonGreys statePictureGreys {0xffbfbfbf, 0xff7f7f7f};

// A raised button: a one-pixel black outline, inside it a white highlight
// along the top and the left and a shadow along the bottom and the right,
// meeting in a diagonal staircase at the top-right and bottom-left, and the
// face in the middle. The four corner pixels get cornerColour.
struct ButtonFrame
{
    QSize size;
    int bevelWidth = 2;
    ButtonGreys greys = iconGreys;
    QRgb cornerColour = colour::transparent;
    // Without it the right edge has no black line: the highlight and shadow
    // run on to the last column.
    bool rightOutline = true;
};

// A new ARGB32 image holding the button described by frame.
QImage drawButton(const ButtonFrame &frame);

// A one-pixel ring just outside rect: topLeft colours its top and left
// sides, bottomRight its bottom and right sides (and the two corners where
// the colours meet), as Windows-style bevels are drawn.
void drawBevelRing(QImage &image, const QRect &rect, QRgb topLeft, QRgb bottomRight);

// A triangle laid out in lines of pixels parallel to its base. Each line
// shrinks evenly from the base's full span to the tip's span; a base with an
// odd number of pixels ends in a one-pixel tip, an even one in two.
struct PixelTriangle
{
    enum class Pointing { Right, Down };
    Pointing pointing = Pointing::Right;
    int base = 0;  // x of the base when pointing right, y when pointing down
    int spanFirst = 0;  // first and last pixel of the base across it
    int spanLast = 0;
    int tip = 0;  // x (or y) of the line holding the tip

    int lineCount() const;
    // The first and last pixel across the given line (0 is the base).
    std::pair<int, int> spanOfLine(int line) const;
    QPoint pixel(int line, int across) const;
};

// The colours of a triangle's three edges. The sides are named by the end
// of each line they run along: the upper side of a right-pointing triangle
// is its "first" side, the lower one its "last"; for a down-pointing one the
// left side comes first.
struct TriangleEdges
{
    QRgb base;
    QRgb firstSide;
    QRgb lastSide;
};

void fillTriangle(QImage &image, const PixelTriangle &triangle, QRgb fill);
// The sides are drawn after the base, so the base keeps both of its corners;
// the tip takes the colour of the last side.
void drawTriangleEdges(QImage &image, const PixelTriangle &triangle, const TriangleEdges &edges);

// The image drawn `factor` times as large: every pixel becomes a square of
// factor x factor pixels, so every pixel rule holds at the larger scale.
QImage scaledUp(const QImage &image, int factor);

// The image as Indexed8 on the sixteen standard colours plus one transparent
// entry. Stops the generator if a pixel holds any other colour: that is a
// drawing fault, not something to round away.
QImage toStandardIndexed(const QImage &image);

}  // namespace pixelart
