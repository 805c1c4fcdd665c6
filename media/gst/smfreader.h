#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>

namespace mci::gst {

// What the device needs to know of a standard MIDI file before playing it.
struct SmfInfo
{
    int format = 0;        // 0 or 1
    int trackCount = 0;
    qint64 endTick = 0;    // tick of the last event of the longest track
    qint64 lengthUs = 0;   // endTick through the tempo map, in microseconds
    // Held at the largest 32-bit count (24.8 days) rather than wrapping.
    qint32 lengthMs() const
    {
        return qint32(std::min<qint64>((lengthUs + 500) / 1000, std::numeric_limits<qint32>::max()));
    }
};

// Reads the header and every track of a standard MIDI file (format 0 or 1)
// and works out its true length with every tempo change. Every read is
// bounds-checked: truncated or garbage input gives nullopt, with the reason
// in *why, and never reads outside `bytes`.
std::optional<SmfInfo> readSmf(const QByteArray &bytes, QString *why = nullptr);

} // namespace mci::gst
