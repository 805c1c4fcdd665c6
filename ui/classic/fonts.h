#pragma once

#include <QFont>
#include <QString>

// The faces the windows are designed in. On Linux the proportional IPA faces
// take their place under these names.
namespace fonts {

inline const QString kGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kMincho = QStringLiteral("ＭＳ Ｐ明朝");

}  // namespace fonts

inline void installFontSubstitutes()
{
    QFont::insertSubstitution(fonts::kGothic, QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(fonts::kMincho, QStringLiteral("IPAPMincho"));
}
