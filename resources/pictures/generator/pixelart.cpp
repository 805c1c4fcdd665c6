/*
 * Paints small pictures by setting single pixels from whole-number geometry. drawButton makes the
 * canvas, and the ring and triangle functions then paint over it in place, so later calls cover
 * earlier ones. Both triangle painters walk the lines from base to tip, asking spanOfLine for the
 * extent and pixel for the image position. Enlarging and the move to palette indices come last,
 * since they return new images.
 */
#include "resources/pictures/generator/pixelart.h"

#include <QPoint>
#include <QRect>
#include <QtGlobal>

#include <cstdlib>

namespace pixelart {

// A colour's place here becomes its index in the indexed pictures: black is 0, white 15.
QList<QRgb> standardPalette()
{
    using namespace colour;
    return {black,    darkRed, darkGreen, darkYellow, darkBlue, darkMagenta, darkCyan, lightGrey,
            darkGrey, red,     green,     yellow,     blue,     magenta,     cyan,     white};
}

namespace {

// The colour of a pixel inside the outline: highlight, shadow or face,
// decided by its distances from the four sides of that inner area.
QRgb bevelColour(const QPoint &p, const QRect &inner, const ButtonFrame &frame)
{
    const int fromTop = p.y() - inner.top();
    const int fromLeft = p.x() - inner.left();
    const int fromBottom = inner.bottom() - p.y();
    const int fromRight = inner.right() - p.x();
    const int width = frame.bevelWidth;

    // The shadow wins the staircase where it meets the highlight: its bottom
    // rows reach as far left, and its right columns as far up, as their
    // distance from the edge.
    const bool inBottomShadow = fromBottom < width && fromLeft >= fromBottom;
    // With a bevel of 2, the bottom inner row is shadow from its first pixel and the row above
    // from its second, whose first pixel stays white.
    const bool inRightShadow = fromRight < width && fromTop >= fromRight;
    if (inBottomShadow || inRightShadow)
        return frame.greys.shadow;
    if (fromTop < width || fromLeft < width)
        return colour::white;
    return frame.greys.face;
}

}  // namespace

QImage drawButton(const ButtonFrame &frame)
{
    QImage image(frame.size, QImage::Format_ARGB32);
    const int right = frame.size.width() - 1;
    const int bottom = frame.size.height() - 1;
    // Without a right outline the inner area takes in the last column, so the bevel is measured
    // from the image's edge.
    const QRect inner(QPoint(1, 1), QPoint(frame.rightOutline ? right - 1 : right, bottom - 1));

    // A new QImage holds undefined pixels, so the loops must set every one.
    for (int y = 0; y <= bottom; ++y) {
        for (int x = 0; x <= right; ++x) {
            const bool cornerColumn = x == 0 || x == right;
            const bool cornerRow = y == 0 || y == bottom;
            QRgb pixel;
            // Corners are tested first, because the outline test below would also match them and
            // paint them black.
            if (cornerColumn && cornerRow)
                pixel = frame.cornerColour;
            else if (cornerRow || x == 0 || (frame.rightOutline && x == right))
                pixel = colour::black;
            else
                pixel = bevelColour(QPoint(x, y), inner, frame);
            image.setPixel(x, y, pixel);
        }
    }
    return image;
}

QImage scaledUp(const QImage &image, int factor)
{
    // Enlarge before indexing: setPixel on an indexed image expects a table index, while pixel
    // returns a colour.
    QImage large(image.size() * factor, image.format());
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, image.pixel(x / factor, y / factor));
    return large;
}

// Only pixels outside rect are touched, so rect needs a free pixel on each side within the image.
void drawBevelRing(QImage &image, const QRect &rect, QRgb topLeft, QRgb bottomRight)
{
    const int left = rect.left() - 1;
    const int top = rect.top() - 1;
    const int right = rect.right() + 1;
    const int bottom = rect.bottom() + 1;
    for (int x = left; x < right; ++x)
        image.setPixel(x, top, topLeft);
    for (int y = top; y < bottom; ++y)
        image.setPixel(left, y, topLeft);
    for (int x = left; x <= right; ++x)
        image.setPixel(x, bottom, bottomRight);
    for (int y = top; y <= bottom; ++y)
        image.setPixel(right, y, bottomRight);
}

int PixelTriangle::lineCount() const
{
    // Counts both the base and the tip line: base 6 and tip 27 make 22 lines.
    return std::abs(tip - base) + 1;
}

std::pair<int, int> PixelTriangle::spanOfLine(int line) const
{
    // Each side moves in by the same whole number of pixels, rounded to the
    // nearest, so the triangle stays symmetric about its axis.
    const int baseLength = spanLast - spanFirst + 1;
    // Equal insets on both sides keep the span odd or even, so the tip must match the base: 19
    // pixels end in 1, 10 end in 2.
    const int tipLength = 2 - baseLength % 2;
    const int totalInset = (baseLength - tipLength) / 2;
    const int steps = lineCount() - 1;
    const int inset = steps == 0 ? 0 : (2 * line * totalInset + steps) / (2 * steps);
    return {spanFirst + inset, spanLast - inset};
}

QPoint PixelTriangle::pixel(int line, int across) const
{
    const int direction = tip >= base ? 1 : -1;
    const int along = base + direction * line;
    return pointing == Pointing::Right ? QPoint(along, across) : QPoint(across, along);
}

// The fill covers the border pixels too, so coloured edges have to be drawn after it.
void fillTriangle(QImage &image, const PixelTriangle &triangle, QRgb fill)
{
    for (int line = 0; line < triangle.lineCount(); ++line) {
        const auto [first, last] = triangle.spanOfLine(line);
        for (int across = first; across <= last; ++across)
            image.setPixel(triangle.pixel(line, across), fill);
    }
}

void drawTriangleEdges(QImage &image, const PixelTriangle &triangle, const TriangleEdges &edges)
{
    const auto [baseFirst, baseLast] = triangle.spanOfLine(0);
    for (int across = baseFirst; across <= baseLast; ++across)
        image.setPixel(triangle.pixel(0, across), edges.base);
    // Each side gets one pixel per line, so it stays unbroken only while the inset grows by at
    // most one from line to line.
    for (int line = 1; line < triangle.lineCount(); ++line) {
        const auto [first, last] = triangle.spanOfLine(line);
        image.setPixel(triangle.pixel(line, first), edges.firstSide);
        image.setPixel(triangle.pixel(line, last), edges.lastSide);
    }
}

QImage toStandardIndexed(const QImage &image)
{
    QList<QRgb> table = standardPalette();
    // Taken before the append, so it is 16, the slot the transparent entry is about to fill.
    const int transparentIndex = int(table.size());
    table.append(colour::transparent);

    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage indexed(source.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            int index = transparentIndex;
            // Zero alpha alone decides transparency, whatever the colour bits hold. Other pixels
            // must match exactly, alpha included, so a half-transparent black ends the program.
            if (qAlpha(pixel) != 0) {
                index = int(table.indexOf(pixel));
                if (index < 0 || index == transparentIndex)
                    qFatal("Pixel (%d, %d) has colour #%08x, which is not a standard colour", x, y,
                           pixel);
            }
            indexed.setPixel(x, y, uint(index));
        }
    }
    return indexed;
}

}  // namespace pixelart
