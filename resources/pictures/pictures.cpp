#include "pictures.h"

#include <QSize>
#include <QString>

namespace pictures {

namespace {

QString resourcePath(const QString &fileName)
{
    return QStringLiteral(":/zorvi/pictures/") + fileName;
}

QImage loadResource(const QString &fileName)
{
    return QImage(resourcePath(fileName), "PNG");
}

constexpr int firstBitmap = 101;
constexpr int lastBitmap = 103;
constexpr int firstIcon = 101;
constexpr int lastIcon = 105;

} // namespace

QImage load(Kind kind, int number)
{
    switch (kind) {
    case Kind::Bitmap:
        if (number < firstBitmap || number > lastBitmap)
            return {};
        return loadResource(QStringLiteral("bitmap-%1.png").arg(number));
    case Kind::Icon:
        if (number < firstIcon || number > lastIcon)
            return {};
        return loadResource(QStringLiteral("icon-%1.png").arg(number));
    }
    return {};
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {32, 16})
        icon.addFile(resourcePath(QStringLiteral("program-icon-%1.png").arg(size)), QSize(size, size));
    return icon;
}

QImage programIconImage(int size)
{
    if (size != 32 && size != 16)
        return {};
    return loadResource(QStringLiteral("program-icon-%1.png").arg(size));
}

QImage statePicture(State state)
{
    QString fileName;
    switch (state) {
    case State::PlNo:
        fileName = QStringLiteral("state-plno.png");
        break;
    case State::PlIng:
        fileName = QStringLiteral("state-pling.png");
        break;
    case State::PlRe:
        fileName = QStringLiteral("state-plre.png");
        break;
    }
    if (fileName.isEmpty())
        return {};
    // PNG files read back as 32-bit; the state pictures are 24-bit.
    return loadResource(fileName).convertToFormat(QImage::Format_RGB888);
}

} // namespace pictures
