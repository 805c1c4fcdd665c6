#pragma once

#include <QImage>

// The splash scene: a flag on a leaning pole beside a glass sphere holding
// the program's emblem, with a ribbon bearing the name. Three frames differ
// only in a light glint that sweeps in over the sphere.
namespace splash {

enum class Glint {
    None,  // no light
    Small,  // glow in the top-right corner, small halo at the sphere's upper right
    Large,  // the corner glow, large halo over the sphere's left half and the flag's end
};

inline constexpr int width = 320;
inline constexpr int height = 200;

// The scene in full colour (RGB32), before it is reduced to a palette;
// `scale` 2 draws it at twice the size for screens of twice the density.
QImage drawScene(Glint glint, int scale = 1);

}  // namespace splash
