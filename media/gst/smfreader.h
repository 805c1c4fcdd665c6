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

// What the device needs to know of a standard MIDI file before playing it.
struct SmfInfo
{
    int format = 0;  // 0 or 1
    int trackCount = 0;
    qint64 endTick = 0;  // tick of the last event of the longest track
    qint64 lengthUs = 0;  // endTick through the tempo map, in microseconds
    std::vector<ProgramChoice>
        programs;  // every program change's sound, each once, first seen first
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

// Reads the header and every track of a standard MIDI file (format 0 or 1)
// and works out its true length with every tempo change, and the sounds its
// program changes choose. Every read is bounds-checked: truncated or garbage
// input gives nullopt, with the reason in *why, and never reads outside
// `bytes`.
std::optional<SmfInfo> readSmf(const QByteArray &bytes, QString *why = nullptr);

}  // namespace mci::gst
