// Writes the seed files of the fuzz targets: our own test media, and files
// as Debian's ffmpeg encodes them.
//   zorvi-fuzz-seeds FOLDER   makes FOLDER/midifile, FOLDER/wavheader and
//                             FOLDER/cuesheet

#include "tests/fixtures/faultymidi.h"
#include "tests/fixtures/testmedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

QString folderFor(const QString &root, const char *target)
{
    const QString path = QDir(root).filePath(QString::fromLatin1(target));
    QDir().mkpath(path);
    return path;
}

void writeMidiSeeds(const QString &folder)
{
    const testmedia::MidiSong songs[]
        = {{.format = 0}, {.format = 1, .tempoChangeAtNote = 2}, {.notes = 1}};
    int index = 0;
    for (const testmedia::MidiSong &song : songs) {
        const QByteArray smf = testmedia::midiBytes(song);
        testmedia::writeBytes(folder, QStringLiteral("song%1.mid").arg(index), smf);
        testmedia::writeBytes(folder, QStringLiteral("song%1-rmid.mid").arg(index),
                              testmedia::rmidBytes(smf));
        ++index;
    }
    testmedia::writeFaultyMidiFiles(folder);
}

void writeWaveSeeds(const QString &folder)
{
    testmedia::writeWav(folder, QStringLiteral("pcm.wav"), 20);
    testmedia::writeWav(folder, QStringLiteral("u8.wav"), 20,
                        {.sampleRate = 11025, .bitsPerSample = 8, .channels = 1});
    // Each seed: its name and the encoder's options. Mono ADPCM and Sony
    // Wave64 (behind a .wav name) reach the reader's block and GUID paths.
    const std::pair<const char *, QStringList> seeds[] = {
        {"adpcm_ima_wav", {"-c:a", "adpcm_ima_wav"}},
        {"adpcm_ima_mono", {"-c:a", "adpcm_ima_wav", "-ac", "1"}},
        {"adpcm_ms", {"-c:a", "adpcm_ms"}},
        {"adpcm_ms_mono", {"-c:a", "adpcm_ms", "-ac", "1"}},
        {"libmp3lame", {"-c:a", "libmp3lame"}},
        {"pcm_alaw", {"-c:a", "pcm_alaw"}},
        {"libgsm_ms", {"-c:a", "libgsm_ms"}},
        {"wave64", {"-f", "w64"}},
    };
    for (const auto &[seed, options] : seeds) {
        const QString name = QStringLiteral("%1.wav").arg(QLatin1String(seed));
        const QString path = testmedia::writeEncoded(
            folder, name, {options + QStringList {"-ar", "8000"}, {}, 0.1});
        // Only the head of a file matters to the reader.
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.resize(std::min<qint64>(file.size(), 512));
    }
}

// The cue sheets name disc.bin, which the fuzz target provides.
void writeCueSeeds(const QString &folder)
{
    const testmedia::CdImage disc
        = testmedia::writeCdImage(folder, QStringLiteral("disc"), {75, 150, 40});
    QFile::remove(disc.binPath);
    testmedia::writeBytes(
        folder, QStringLiteral("mixed.cue"),
        "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 00 00:01:00\n    INDEX 01 00:02:00\n");
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fputs("usage: zorvi-fuzz-seeds FOLDER\n", stderr);
        return 2;
    }
    writeMidiSeeds(folderFor(args.first(), "midifile"));
    writeWaveSeeds(folderFor(args.first(), "wavheader"));
    writeCueSeeds(folderFor(args.first(), "cuesheet"));
    return 0;
}
