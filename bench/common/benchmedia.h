#pragma once

#include <QCommandLineOption>
#include <QString>

class QCommandLineParser;

// The media every benchmark of one run plays, written by our own code with
// the test fixtures (tests/fixtures/testmedia.h): a short (1 s) and a long
// (10 s unless told otherwise) WAV, MIDI and AVI file, and a cue sheet CD
// image of two 1 s tracks.
namespace bench {

struct Media
{
    QString folder;
    QString shortWav, shortMid, shortAvi;
    QString longWav, longMid, longAvi;
    QString cue;
    int cdTrack = 2;  // the track the CD benchmarks open
    int longSeconds = 10;
};

// Writes the media into `folder` (made if missing). Exits the program with a
// message if a file cannot be written.
Media writeMedia(const QString &folder, int longSeconds = 10);

// The media already in `folder`, as writeMedia() wrote them; exits the
// program with a message if one is missing.
Media existingMedia(const QString &folder);

// --media DIR: the run's media, written beforehand by zorvi-bench-media.
QCommandLineOption mediaOption();
// The media that --media names, or, without it, media with 1 s long files
// written into `scratchFolder`.
Media mediaFromOptions(const QCommandLineParser &parser, const QString &scratchFolder);

// --soundfont PATH: the soundfont that every program plays MIDI with.
QCommandLineOption soundfontOption();
// A folder to put first in XDG_DATA_DIRS so that GStreamer's fluiddec, which
// loads the first soundfont it finds in sounds/sf2 of the system data
// folders, loads `soundfont`; made in `scratchFolder`. Empty if it cannot be
// made.
QString fluiddecDataDir(const QString &soundfont, const QString &scratchFolder);

}  // namespace bench
