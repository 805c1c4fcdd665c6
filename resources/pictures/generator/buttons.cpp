#include "resources/pictures/generator/buttons.h"

#include "resources/pictures/generator/pixelart.h"

#include <QRect>

namespace buttons {

using namespace pixelart;

namespace {

QImage iconButton()
{
    ButtonFrame frame;
    frame.size = QSize(32, 32);
    return drawButton(frame);
}

// The play triangle of the large icons: its base on x 6 from y 7 to y 25,
// its tip at (27, 16).
constexpr PixelTriangle iconPlayTriangle {PixelTriangle::Pointing::Right, 6, 7, 25, 27};

// The edges of a triangle lit from the top left: the upper side in shadow,
// the lower side and the base catching the light.
constexpr TriangleEdges litTriangleEdges {colour::white, colour::darkGrey, colour::white};

// The state pictures' play triangle: base on x 9 from y 4 to y 14, tip at
// (21, 9).
constexpr PixelTriangle statePlayTriangle {PixelTriangle::Pointing::Right, 9, 4, 14, 21};

QImage stateButton()
{
    ButtonFrame frame;
    frame.size = QSize(33, 21);
    frame.greys = statePictureGreys;
    frame.cornerColour = statePictureGreys.face;
    frame.rightOutline = false;
    return drawButton(frame);
}

}  // namespace

QImage pauseIcon()
{
    QImage image = iconButton();
    const QRect bars[]
        = {QRect(QPoint(10, 8), QPoint(11, 24)), QRect(QPoint(20, 8), QPoint(21, 24))};
    for (const QRect &bar : bars) {
        drawBevelRing(image, bar, colour::white, colour::darkGrey);
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = bar.left(); x <= bar.right(); ++x)
                image.setPixel(x, y, colour::black);
    }
    return image;
}

QImage solidPlayIcon()
{
    QImage image = iconButton();
    fillTriangle(image, iconPlayTriangle, colour::black);
    return image;
}

QImage greenPlayIcon()
{
    QImage image = iconButton();
    fillTriangle(image, iconPlayTriangle, colour::green);
    drawTriangleEdges(image, iconPlayTriangle, litTriangleEdges);
    return image;
}

QImage stopIcon()
{
    QImage image = iconButton();
    const QRect square(QPoint(7, 8), QPoint(24, 24));
    drawBevelRing(image, square, colour::darkGrey, colour::white);
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            image.setPixel(x, y, colour::black);
    return image;
}

QImage hollowPlayIcon()
{
    QImage image = iconButton();
    drawTriangleEdges(image, iconPlayTriangle, litTriangleEdges);
    return image;
}

QImage programIcon48()
{
    ButtonFrame frame;
    frame.size = QSize(48, 48);
    frame.bevelWidth = 3;
    QImage image = drawButton(frame);
    constexpr PixelTriangle triangle {PixelTriangle::Pointing::Right, 9, 11, 37, 40};
    fillTriangle(image, triangle, colour::black);
    return image;
}

QImage smallProgramIcon()
{
    ButtonFrame frame;
    frame.size = QSize(16, 16);
    frame.bevelWidth = 1;
    QImage image = drawButton(frame);

    // Ten pixels wide at y 4 (x 3 to 12), narrowing to its tip at y 12.
    constexpr PixelTriangle downTriangle {PixelTriangle::Pointing::Down, 4, 3, 12, 12};
    drawTriangleEdges(image, downTriangle, {colour::black, colour::black, colour::white});
    return image;
}

QImage disabledPlayState()
{
    QImage image = stateButton();
    drawTriangleEdges(image, statePlayTriangle,
                      {statePictureGreys.shadow, statePictureGreys.shadow, colour::white});
    return image;
}

QImage playingState()
{
    QImage image = stateButton();
    fillTriangle(image, statePlayTriangle, colour::green);
    drawTriangleEdges(image, statePlayTriangle,
                      {statePictureGreys.shadow, statePictureGreys.shadow, colour::white});
    return image;
}

QImage readyPlayState()
{
    QImage image = stateButton();
    fillTriangle(image, statePlayTriangle, colour::black);
    drawTriangleEdges(image, statePlayTriangle, {colour::black, colour::black, colour::white});
    return image;
}

}  // namespace buttons
