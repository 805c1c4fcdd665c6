/*
 * Turns a kind and number, or a state, into the name of an embedded PNG and decodes it. A bad
 * number or scale travels on as an empty name or a null image. The pixmap functions choose the
 * scale from the screen's ratio first, then use that one scale both to load the picture and to
 * mark the pixmap.
 */
#include "resources/pictures/pictures.h"

#include <QSize>
#include <QString>

namespace pictures {

namespace {

QString resourcePath(const QString &fileName)
{
    return QStringLiteral(":/zorvi/pictures/") + fileName;
}

// "icon-101.png", or "icon-101@2x.png" at scale 2; empty for any other scale.
QString scaledName(const QString &name, int scale)
{
    if (scale == 1)
        return name + QStringLiteral(".png");
    if (scale == 2)
        return name + QStringLiteral("@2x.png");
    return {};
}

QImage loadResource(const QString &fileName)
{
    // Tested before the prefix is added, because the full path is never empty.
    if (fileName.isEmpty())
        return {};
    return QImage(resourcePath(fileName), "PNG");
}

int scaleFor(qreal devicePixelRatio)
{
    // A ratio of 1.25 and one of 3 both give 2, as no larger drawing is named.
    return devicePixelRatio > 1 ? 2 : 1;
}

QPixmap withRatio(const QImage &image, int scale)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    // This is the picture's own scale, not the screen's ratio: 64 pixels at scale 2 count as 32.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

constexpr int firstBitmap = 101;
constexpr int lastBitmap = 103;
constexpr int firstIcon = 101;
constexpr int lastIcon = 105;

}  // namespace

QImage load(Kind kind, int number, int scale)
{
    switch (kind) {
    case Kind::Bitmap:
        if (number < firstBitmap || number > lastBitmap)
            return {};
        return loadResource(scaledName(QStringLiteral("bitmap-%1").arg(number), scale));
    case Kind::Icon:
        if (number < firstIcon || number > lastIcon)
            return {};
        return loadResource(scaledName(QStringLiteral("icon-%1").arg(number), scale));
    }
    return {};
}

QPixmap pixmap(Kind kind, int number, qreal devicePixelRatio)
{
    const int scale = scaleFor(devicePixelRatio);
    return withRatio(load(kind, number, scale), scale);
}

QIcon icon(int number)
{
    QIcon icon;
    // The device pixel ratio stays at 1 here, so the icon holds two separate sizes to choose from.
    for (const int scale : {1, 2})
        icon.addPixmap(QPixmap::fromImage(load(Kind::Icon, number, scale)));
    return icon;
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {64, 32, 16})
        icon.addFile(resourcePath(QStringLiteral("program-icon-%1.png").arg(size)),
                     QSize(size, size));
    return icon;
}

QImage programIconImage(int size)
{
    if (size != 64 && size != 32 && size != 16)
        return {};
    return loadResource(QStringLiteral("program-icon-%1.png").arg(size));
}

QImage statePicture(State state, int scale)
{
    QString fileName;
    switch (state) {
    case State::PlNo: fileName = QStringLiteral("state-plno"); break;
    case State::PlIng: fileName = QStringLiteral("state-pling"); break;
    case State::PlRe: fileName = QStringLiteral("state-plre"); break;
    }
    // Reached with an empty name only for a value outside the enumerators. A null image from a bad
    // scale stays null through the conversion below.
    if (fileName.isEmpty())
        return {};
    // PNG files read back as 32-bit; the state pictures are 24-bit.
    return loadResource(scaledName(fileName, scale)).convertToFormat(QImage::Format_RGB888);
}

QPixmap statePixmap(State state, qreal devicePixelRatio)
{
    const int scale = scaleFor(devicePixelRatio);
    return withRatio(statePicture(state, scale), scale);
}

}  // namespace pictures
