// Draws every picture of the program and writes them as PNG files into the
// folder named on the command line. The build runs it and embeds the files
// as Qt resources; see ../CMakeLists.txt for the list of names.

#include "buttons.h"
#include "palettize.h"
#include "pixelart.h"
#include "splash.h"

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

// Icons keep to the sixteen standard colours and a transparent entry.
bool saveIcon(const QDir &folder, const QString &name, const QImage &image)
{
    return save(folder, name, pixelart::toStandardIndexed(image));
}

bool saveStatePicture(const QDir &folder, const QString &name, const QImage &image)
{
    return save(folder, name, image.convertToFormat(QImage::Format_RGB888));
}

// Each frame gets a palette of its own, made for its pixels.
bool saveSplashFrame(const QDir &folder, const QString &name, splash::Glint glint)
{
    return save(folder, name, palettize::toOwnPalette(splash::drawScene(glint), 256));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argc > 0 ? argv[0] : "zorvi_picture_generator");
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
    ok &= saveIcon(folder, QStringLiteral("program-icon-32.png"), buttons::solidPlayIcon());
    ok &= saveIcon(folder, QStringLiteral("program-icon-16.png"), buttons::smallProgramIcon());

    ok &= saveStatePicture(folder, QStringLiteral("state-plno.png"), buttons::disabledPlayState());
    ok &= saveStatePicture(folder, QStringLiteral("state-pling.png"), buttons::playingState());
    ok &= saveStatePicture(folder, QStringLiteral("state-plre.png"), buttons::readyPlayState());

    ok &= saveSplashFrame(folder, QStringLiteral("bitmap-101.png"), splash::Glint::Large);
    ok &= saveSplashFrame(folder, QStringLiteral("bitmap-102.png"), splash::Glint::Small);
    ok &= saveSplashFrame(folder, QStringLiteral("bitmap-103.png"), splash::Glint::None);

    return ok ? 0 : 1;
}
