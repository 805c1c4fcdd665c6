// Writes short media of our own into a folder: the demo playlist of
// ./run.sh --demo, and the media of the end-to-end tests and benchmarks.
#include "settings/layout.h"
#include "settings/memories.h"
#include "settings/settingsstore.h"
#include "tests/fixtures/testmedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// A little tune: eight notes with a tempo change half-way, about 3 s.
testmedia::MidiSong demoTune()
{
    testmedia::MidiSong song;
    song.notes = 8;
    song.noteTicks = 480;
    song.tempoUs = 400000;
    song.tempoChangeAtNote = 4;
    song.changedTempoUs = 300000;
    return song;
}

// The files written, the playable ones first; empty when one could not be made.
QStringList writeAll(const QString &folder, int seconds)
{
    const int ms = seconds * 1000;
    const QStringList written = {
        testmedia::writeMidi(folder, "demo.mid", demoTune()).path,
        testmedia::writeWav(folder, "demo.wav", ms),
        testmedia::writeAvi(folder, "demo.avi", ms),
        testmedia::writeCdImage(folder, "demo-cd", {75 * seconds, 75 * seconds}).cuePath,
    };
    if (written.contains(QString()))
        return {};
    for (const QString &path : written)
        std::printf("%s\n", qPrintable(path));
    return written;
}

// Memory 1, "デモ", holds the MIDI tune, the wave and the video, and plays at
// every start.
void storeDemoMemory(const QString &configFolder, const QStringList &paths)
{
    SettingsStore store(configFolder + QStringLiteral("/ZORVIPlayer"));
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    memories::save(store, 1, paths, names, QStringLiteral("デモ"));
    store.write(layout::kRegZorviStart, layout::kStart, layout::kNum, QStringLiteral("1"));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool demo = !args.isEmpty() && args.first() == QLatin1String("--demo");
    if (demo)
        args.removeFirst();
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr,
                     "usage: zorvi-make-media FOLDER [SECONDS]\n"
                     "       zorvi-make-media --demo FOLDER CONFIG_FOLDER\n"
                     "writes demo.mid, demo.wav, demo.avi and demo-cd.cue/.bin into FOLDER;\n"
                     "with --demo also the playlist memory 1 that starts them, into the\n"
                     "settings of CONFIG_FOLDER (what XDG_CONFIG_HOME names)\n");
        return 2;
    }
    const QString folder = QDir(args[0]).absolutePath();
    const int seconds = !demo && args.size() == 2 ? args[1].toInt() : 2;
    if (!QDir().mkpath(folder) || seconds <= 0)
        return 2;
    const QStringList written = writeAll(folder, seconds);
    if (written.isEmpty())
        return 1;
    if (demo)
        storeDemoMemory(QDir(args.value(1)).absolutePath(), written.mid(0, 3));
    return 0;
}
