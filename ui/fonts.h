#pragma once

#include <QFont>

// The windows name the fonts "ＭＳ Ｐゴシック" and "ＭＳ Ｐ明朝"; on Linux the
// proportional IPA faces take their place under those names.
inline void installFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
}
