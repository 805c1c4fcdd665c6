// Writes short media of our own into a folder: the demo playlist of
// ./run.sh --demo, and the media of the end-to-end tests and benchmarks.
#include "testmedia.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

// A little tune: eight notes with a tempo change half-way, about 3 s.
testmedia::MidiSong demoTune()
{
    testmedia::MidiSong spec;
    spec.notes = 8;
    spec.noteTicks = 480;
    spec.tempoUs = 400000;
    spec.tempoChangeAtNote = 4;
    spec.changedTempoUs = 300000;
    return spec;
}

bool writeAll(const QString &folder, int seconds)
{
    const int ms = seconds * 1000;
    const QStringList written = {
        testmedia::writeMidi(folder, "demo.mid", demoTune()).path,
        testmedia::writeWav(folder, "demo.wav", ms),
        testmedia::writeAvi(folder, "demo.avi", ms),
        testmedia::writeCdImage(folder, "demo-cd", {75 * seconds, 75 * seconds}).cuePath,
    };
    for (const QString &path : written) {
        if (path.isEmpty())
            return false;
        std::printf("%s\n", qPrintable(path));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: zorvi-make-media FOLDER [SECONDS]\n"
                             "writes demo.mid, demo.wav, demo.avi and demo-cd.cue/.bin\n");
        return 2;
    }
    const QString folder = QDir(args[0]).absolutePath();
    const int seconds = args.size() == 2 ? args[1].toInt() : 2;
    if (!QDir().mkpath(folder) || seconds <= 0)
        return 2;
    return writeAll(folder, seconds) ? 0 : 1;
}
