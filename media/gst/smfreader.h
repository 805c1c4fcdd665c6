#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace mci::gst {

// A sound that a file chooses with a program change: the bank as the
// synthesizer reads it (controller 0 on melodic channels, 128 for the drum
// channel 10) and the program number.
inline constexpr int kDrumBank = 128;  // the synthesizer's bank of drum kits

struct ProgramChoice
{
    int bank = 0;
    int program = 0;
    bool operator==(const ProgramChoice &) const = default;
};

// What the device needs to know of a standard MIDI file before playing it,
// and the file as the synthesizer is given it.
struct SmfInfo
{
    int format = 0;  // the file's own: 0, 1 or 2
    int trackCount = 0;  // the tracks read: a header may announce more than there are
    qint64 endTick = 0;  // tick of the last event of the longest track
    qint64 lengthUs = 0;  // endTick through the tempo map, in microseconds
    std::vector<ProgramChoice>
        programs;  // every program change's sound, each once, first seen first
    // The same sequence as one plain format 0 file: every status byte
    // written out, only channel messages, system exclusive messages and
    // tempo changes, one end of track at endTick. Read again it gives the
    // same length, programs and bytes.
    QByteArray normalised;
    // Held at the largest 32-bit count (24.8 days) rather than wrapping.
    qint32 lengthMs() const
    {
        return qint32(
            std::min<qint64>((lengthUs + 500) / 1000, std::numeric_limits<qint32>::max()));
    }
};

// The standard MIDI file that a .MID file holds: the file itself, or the
// "data" chunk of a RIFF "RMID" file (as some MIDI files from Windows are
// wrapped). A RIFF file without a "data" chunk that fits inside it gives
// nullopt, with the reason in *why.
std::optional<QByteArray> standardMidiFile(const QByteArray &bytes, QString *why = nullptr);

// Reads the header and every track of a standard MIDI file and works out
// its true length with every tempo change, the sounds its program changes
// choose and its normalised form. It forgives the faults real-world files
// have, each on its own: a last track whose length runs past the end of the
// file is cut there, running status carries across meta and system
// exclusive events, a header announcing more tracks than there are plays
// the ones there are, chunks of other kinds are skipped, and format 2 plays
// its sequences one after another, each from the default tempo. Every read
// is bounds-checked: a file with nothing whole to play, or garbage, gives
// nullopt, with the reason in *why, and never reads outside `bytes`.
std::optional<SmfInfo> readSmf(const QByteArray &bytes, QString *why = nullptr);

}  // namespace mci::gst
