#pragma once

#include <QRect>
#include <QtMath>

// The windows are designed in twips: 1/1440 inch, 15 twips to a pixel at 96
// dots per inch.
namespace twips {

constexpr int kPerPixel = 15;

constexpr int toPixels(double twips)
{
    return static_cast<int>(twips / kPerPixel + (twips >= 0 ? 0.5 : -0.5));
}

constexpr QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

}  // namespace twips
