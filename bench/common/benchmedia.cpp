/*
 * Writes the media that a benchmark run plays, or finds those written earlier, and prepares a data
 * folder holding the soundfont. named() is the one place that sets the file paths, and both
 * writeMedia() and existingMedia() start from it, so writer and reader agree. The length of the
 * long files travels separately, in an INI file beside them. Trouble with media ends the process
 * through qFatal(), whereas fluiddecDataDir() leaves a failure to its caller.
 */
#include "bench/common/benchmedia.h"

#include "tests/fixtures/testmedia.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace bench {

namespace {

// Beside the media: how long the long ones are.
const QString kInfoFile = QStringLiteral("media.ini");

// Touches no file. The paths are absolute, so they also hold for a program started in another
// folder; longSeconds keeps its default until the caller sets it.
Media named(const QString &folder)
{
    const QDir dir(folder);
    Media media;
    media.folder = dir.absolutePath();
    media.shortWav = dir.absoluteFilePath(QStringLiteral("short.wav"));
    media.shortMid = dir.absoluteFilePath(QStringLiteral("short.mid"));
    media.shortAvi = dir.absoluteFilePath(QStringLiteral("short.avi"));
    media.longWav = dir.absoluteFilePath(QStringLiteral("long.wav"));
    media.longMid = dir.absoluteFilePath(QStringLiteral("long.mid"));
    media.longAvi = dir.absoluteFilePath(QStringLiteral("long.avi"));
    media.cue = dir.absoluteFilePath(QStringLiteral("disc.cue"));
    return media;
}

// Compares the path a fixture reports with the one named() gave, so a fixture that names its file
// differently stops the run here instead of failing in a benchmark.
void check(const QString &path, const QString &expected)
{
    if (path.isEmpty() || path != expected || !QFile::exists(expected))
        qFatal("Cannot write the benchmark medium %s", qPrintable(expected));
}

// A tune of `seconds`: two notes a second at 120 beats a minute.
testmedia::MidiSong tune(int seconds)
{
    testmedia::MidiSong song;
    // Each note lasts one quarter, half a second at that tempo, so 10 seconds take 20 notes.
    song.notes = 2 * seconds;
    song.noteTicks = song.ticksPerQuarter;
    return song;
}

}  // namespace

Media writeMedia(const QString &folder, int longSeconds)
{
    // mkpath() also succeeds when the folder is already there, so media can be written over in
    // place.
    if (!QDir().mkpath(folder))
        qFatal("Cannot make the media folder %s", qPrintable(folder));
    Media media = named(folder);
    media.longSeconds = longSeconds;
    const QString dir = media.folder;
    check(testmedia::writeWav(dir, QStringLiteral("short.wav"), 1000), media.shortWav);
    check(testmedia::writeMidi(dir, QStringLiteral("short.mid")).path, media.shortMid);
    check(testmedia::writeAvi(dir, QStringLiteral("short.avi"), 1000), media.shortAvi);
    check(testmedia::writeWav(dir, QStringLiteral("long.wav"), longSeconds * 1000), media.longWav);
    check(testmedia::writeMidi(dir, QStringLiteral("long.mid"), tune(longSeconds)).path,
          media.longMid);
    check(testmedia::writeAvi(dir, QStringLiteral("long.avi"), longSeconds * 1000), media.longAvi);
    // Track lengths are in CD frames, 75 to the second, so each track lasts one second.
    check(testmedia::writeCdImage(dir, QStringLiteral("disc"), {75, 75}).cuePath, media.cue);
    QSettings info(QDir(dir).filePath(kInfoFile), QSettings::IniFormat);
    info.setValue(QStringLiteral("long-seconds"), longSeconds);
    info.sync();
    return media;
}

Media existingMedia(const QString &folder)
{
    Media media = named(folder);
    for (const QString &path : {media.shortWav, media.shortMid, media.shortAvi, media.longWav,
                                media.longMid, media.longAvi, media.cue}) {
        if (!QFile::exists(path))
            qFatal("The benchmark medium %s is missing; make the media with zorvi-bench-media",
                   qPrintable(path));
    }
    const QSettings info(QDir(folder).filePath(kInfoFile), QSettings::IniFormat);
    // The INI file is not among the files checked above; without its entry the length is taken as
    // 10, the default of writeMedia().
    media.longSeconds = info.value(QStringLiteral("long-seconds"), 10).toInt();
    return media;
}

QCommandLineOption mediaOption()
{
    return {QStringLiteral("media"),
            QStringLiteral("The run's media (zorvi-bench-media); else made here."),
            QStringLiteral("DIR")};
}

Media mediaFromOptions(const QCommandLineParser &parser, const QString &scratchFolder)
{
    // The name comes from the option itself, so the two cannot drift apart. The parser must have
    // been given mediaOption() and have parsed the arguments before this call.
    const QString option = mediaOption().names().constFirst();
    if (parser.isSet(option))
        return existingMedia(parser.value(option));
    return writeMedia(QDir(scratchFolder).filePath(QStringLiteral("media")), 1);
}

QCommandLineOption soundfontOption()
{
    return {QStringLiteral("soundfont"),
            QStringLiteral("The soundfont every program plays MIDI with."), QStringLiteral("PATH")};
}

QString fluiddecDataDir(const QString &soundfont, const QString &scratchFolder)
{
    // The returned folder is the parent of sounds/sf2, because a search through XDG_DATA_DIRS adds
    // that part itself.
    const QString dataDir = QDir(scratchFolder).filePath(QStringLiteral("fluiddec-data"));
    const QString fontDir = QDir(dataDir).filePath(QStringLiteral("sounds/sf2"));
    if (!QDir().mkpath(fontDir))
        return {};
    const QString link = QDir(fontDir).filePath(QFileInfo(soundfont).fileName());
    // A link from an earlier call with the same scratch folder is kept, since link() does not
    // replace an existing file and would fail.
    if (!QFile::exists(link) && !QFile::link(soundfont, link))
        return {};
    return dataDir;
}

}  // namespace bench
