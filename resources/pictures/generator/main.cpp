// Draws every picture of the program and writes them as PNG files into the
// folder named on the command line. The build runs it and embeds the files
// as Qt resources; see ../CMakeLists.txt for the list of names.

#include "resources/pictures/generator/buttons.h"
#include "resources/pictures/generator/palettize.h"
#include "resources/pictures/generator/pixelart.h"
#include "resources/pictures/generator/splash.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

bool save(const QDir &folder, const QString &name, const QImage &image)
{
    const QString path = folder.filePath(name);
    if (image.isNull() || !image.save(path, "PNG")) {
        std::fprintf(stderr, "zorvi_picture_generator: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The name of the picture drawn at twice the size: "icon-101@2x.png".
QString doubleName(const QString &name)
{
    QString doubled = name;
    return doubled.insert(doubled.lastIndexOf(u'.'), QStringLiteral("@2x"));
}

// Icons keep to the sixteen standard colours and a transparent entry.
bool saveIconOnly(const QDir &folder, const QString &name, const QImage &image)
{
    return save(folder, name, pixelart::toStandardIndexed(image));
}

// Every picture is also drawn at twice the size, for screens of twice the
// density; the pixel art keeps its pixel rules scaled by 2.
bool saveIcon(const QDir &folder, const QString &name, const QImage &image)
{
    return saveIconOnly(folder, name, image)
        && saveIconOnly(folder, doubleName(name), pixelart::scaledUp(image, 2));
}

bool saveStatePicture(const QDir &folder, const QString &name, const QImage &image)
{
    const QImage large = pixelart::scaledUp(image, 2);
    return save(folder, name, image.convertToFormat(QImage::Format_RGB888))
        && save(folder, doubleName(name), large.convertToFormat(QImage::Format_RGB888));
}

// Each frame gets a palette of its own, made for its pixels; the large frame
// is painted at twice the size rather than enlarged.
bool saveSplashFrame(const QDir &folder, const QString &name, splash::Glint glint)
{
    return save(folder, name, palettize::toOwnPalette(splash::drawScene(glint), 256))
        && save(folder, doubleName(name),
                palettize::toOwnPalette(splash::drawScene(glint, 2), 256));
}

// The program icon in every size of the desktop's icon theme: 16 and 32 as
// designed, 48 drawn for its size, 64, 128 and 256 the 32 enlarged.
bool saveProgramIcons(const QDir &folder)
{
    const QImage large = buttons::solidPlayIcon();
    bool ok
        = saveIconOnly(folder, QStringLiteral("program-icon-16.png"), buttons::smallProgramIcon());
    ok &= saveIconOnly(folder, QStringLiteral("program-icon-32.png"), large);
    ok &= saveIconOnly(folder, QStringLiteral("program-icon-48.png"), buttons::programIcon48());
    for (const int factor : {2, 4, 8})
        ok &= saveIconOnly(folder, QStringLiteral("program-icon-%1.png").arg(32 * factor),
                           pixelart::scaledUp(large, factor));
    return ok;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n",
                     argc > 0 ? argv[0] : "zorvi_picture_generator");
        return 2;
    }
    const QString folderPath = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folderPath)) {
        std::fprintf(stderr, "zorvi_picture_generator: cannot create %s\n", argv[1]);
        return 1;
    }
    const QDir folder(folderPath);

    bool ok = true;
    ok &= saveIcon(folder, QStringLiteral("icon-101.png"), buttons::pauseIcon());
    ok &= saveIcon(folder, QStringLiteral("icon-102.png"), buttons::solidPlayIcon());
    ok &= saveIcon(folder, QStringLiteral("icon-103.png"), buttons::greenPlayIcon());
    ok &= saveIcon(folder, QStringLiteral("icon-104.png"), buttons::stopIcon());
    ok &= saveIcon(folder, QStringLiteral("icon-105.png"), buttons::hollowPlayIcon());
    ok &= saveProgramIcons(folder);

    ok &= saveStatePicture(folder, QStringLiteral("state-plno.png"), buttons::disabledPlayState());
    ok &= saveStatePicture(folder, QStringLiteral("state-pling.png"), buttons::playingState());
    ok &= saveStatePicture(folder, QStringLiteral("state-plre.png"), buttons::readyPlayState());

    ok &= saveSplashFrame(folder, QStringLiteral("bitmap-101.png"), splash::Glint::Large);
    ok &= saveSplashFrame(folder, QStringLiteral("bitmap-102.png"), splash::Glint::Small);
    ok &= saveSplashFrame(folder, QStringLiteral("bitmap-103.png"), splash::Glint::None);

    return ok ? 0 : 1;
}
