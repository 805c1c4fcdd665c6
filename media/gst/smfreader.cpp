#include "media/gst/smfreader.h"

#include "media/gst/bytereader.h"
#include "media/gst/riff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mci::gst {

namespace {

constexpr qint64 kDefaultTempo = 500000;  // microseconds per quarter note: 120 bpm
constexpr qint64 kMaxTicks = qint64(1)
    << 36;  // beyond this no real file goes; keeps the maths in 64 bits
constexpr qint64 kMaxLengthUs = qint64(INT32_MAX) * 1000;

struct TempoChange
{
    qint64 tick;
    qint64 usPerQuarter;
};

struct Track
{
    qint64 endTick = 0;
    std::vector<TempoChange> tempos;
};

constexpr quint32 kDrumChannel = 9;

// The bank each channel has chosen with controller 0 (bank select, the
// synthesizer's default "gs" style reads only this one), followed through
// the tracks in file order, and the sounds the program changes pick.
struct ProgramTracker
{
    int banks[16] = {};
    std::vector<ProgramChoice> programs;

    void message(quint32 status, quint32 data1, quint32 data2)
    {
        const quint32 channel = status & 0x0f;
        const quint32 kind = status & 0xf0;
        if (kind == 0xb0 && data1 == 0)
            banks[channel] = int(data2);
        if (kind != 0xc0)
            return;
        const ProgramChoice choice {channel == kDrumChannel ? kDrumBank : banks[channel],
                                    int(data1)};
        if (std::find(programs.begin(), programs.end(), choice) == programs.end())
            programs.push_back(choice);
    }
};

int channelDataBytes(quint32 status)
{
    const quint32 kind = status & 0xf0;
    return (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
}

bool fail(QString *why, const char *reason)
{
    if (why)
        *why = QString::fromLatin1(reason);
    return false;
}

bool readMetaEvent(ByteReader &in, qint64 tick, Track &track, bool *endOfTrack, QString *why)
{
    quint32 type = 0;
    quint32 length = 0;
    if (!in.byte(&type) || !in.varLength(&length))
        return fail(why, "truncated meta event");
    if (in.remaining() < length)
        return fail(why, "meta event runs past its track");
    if (type == 0x51) {
        quint32 tempo = 0;
        if (length != 3 || !in.bigEndian(3, &tempo) || tempo == 0)
            return fail(why, "bad tempo event");
        track.tempos.push_back({tick, qint64(tempo)});
        return true;
    }
    if (type == 0x2f)
        *endOfTrack = true;
    return in.skip(length);
}

// One MTrk chunk. Channel messages set the running status; system
// exclusive and meta events cancel it, as the file format says (and as the
// synthesizer's own reader assumes). An end-of-track event ends the track
// even when padding follows it.
bool readTrack(ByteReader in, Track &track, ProgramTracker &programs, QString *why)
{
    qint64 tick = 0;
    quint32 runningStatus = 0;
    bool endOfTrack = false;
    while (!in.atEnd() && !endOfTrack) {
        quint32 delta = 0;
        if (!in.varLength(&delta))
            return fail(why, "truncated delta time");
        tick += delta;
        if (tick > kMaxTicks)
            return fail(why, "track is impossibly long");
        quint32 status = 0;
        if (!in.peek(&status))
            return fail(why, "event missing after its delta time");
        if (status & 0x80)
            in.skip(1);
        else if (runningStatus != 0)
            status = runningStatus;
        else
            return fail(why, "data byte with no running status");

        if (status < 0xf0) {
            runningStatus = status;
            quint32 data[2] = {};
            for (int i = 0; i < channelDataBytes(status); ++i) {
                if (!in.byte(&data[i]))
                    return fail(why, "truncated channel message");
            }
            programs.message(status, data[0], data[1]);
        } else if (status == 0xf0 || status == 0xf7) {
            runningStatus = 0;
            quint32 length = 0;
            if (!in.varLength(&length) || !in.skip(length))
                return fail(why, "truncated system exclusive event");
        } else if (status == 0xff) {
            runningStatus = 0;
            if (!readMetaEvent(in, tick, track, &endOfTrack, why))
                return false;
        } else {
            return fail(why, "status byte not allowed in a MIDI file");
        }
    }
    track.endTick = tick;
    return true;
}

qint64 ticksToUs(qint64 endTick, int division, std::vector<TempoChange> tempos)
{
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange &a, const TempoChange &b) { return a.tick < b.tick; });
    qint64 us = 0;
    qint64 tick = 0;
    qint64 tempo = kDefaultTempo;
    for (const TempoChange &change : tempos) {
        if (change.tick >= endTick)
            break;
        us += (change.tick - tick) * tempo / division;
        tick = change.tick;
        tempo = change.usPerQuarter;
    }
    return us + (endTick - tick) * tempo / division;
}

bool readHeader(ByteReader &in, quint32 *format, quint32 *trackCount, quint32 *division,
                QString *why)
{
    quint32 magic = 0;
    quint32 length = 0;
    if (!in.bigEndian(4, &magic) || magic != 0x4d546864 /* MThd */)
        return fail(why, "no MThd header");
    if (!in.bigEndian(4, &length) || length < 6 || in.remaining() < length)
        return fail(why, "truncated header");
    ByteReader header(in.here(), in.here() + length);
    in.skip(length);
    header.bigEndian(2, format);
    header.bigEndian(2, trackCount);
    header.bigEndian(2, division);
    if (*format > 1)
        return fail(why, "only formats 0 and 1 are played");
    if (*trackCount == 0 || (*format == 0 && *trackCount != 1))
        return fail(why, "wrong number of tracks for the format");
    // Timecode-based division (top bit set) is left out: the synthesizer
    // cannot play it, so the file could only give silence.
    if (*division == 0 || (*division & 0x8000))
        return fail(why, "time division is not in ticks per quarter note");
    return true;
}

}  // namespace

std::optional<QByteArray> standardMidiFile(const QByteArray &bytes, QString *why)
{
    if (!bytes.startsWith("RIFF"))
        return bytes;
    const auto chunks = riffChunks(bytes, "RMID", why);
    if (!chunks)
        return std::nullopt;
    for (const RiffChunk &chunk : *chunks) {
        if (chunk.type == "data" && chunk.whole())
            return chunk.data;
    }
    fail(why, "RMID file without a whole data chunk");
    return std::nullopt;
}

std::optional<SmfInfo> readSmf(const QByteArray &bytes, QString *why)
{
    const auto *begin = reinterpret_cast<const uchar *>(bytes.constData());
    ByteReader in(begin, begin + bytes.size());
    quint32 format = 0;
    quint32 trackCount = 0;
    quint32 division = 0;
    if (!readHeader(in, &format, &trackCount, &division, why))
        return std::nullopt;

    qint64 endTick = 0;
    std::vector<TempoChange> tempos;
    ProgramTracker programs;
    quint32 tracksRead = 0;
    while (tracksRead < trackCount) {
        quint32 type = 0;
        quint32 length = 0;
        if (!in.bigEndian(4, &type) || !in.bigEndian(4, &length)) {
            fail(why, "fewer tracks than the header announces");
            return std::nullopt;
        }
        if (in.remaining() < length) {
            fail(why, "track chunk runs past the end of the file");
            return std::nullopt;
        }
        ByteReader chunk(in.here(), in.here() + length);
        in.skip(length);
        if (type != 0x4d54726b /* MTrk */)
            continue;  // chunks of other kinds are skipped, as the file format allows
        Track track;
        if (!readTrack(chunk, track, programs, why))
            return std::nullopt;
        endTick = std::max(endTick, track.endTick);
        tempos.insert(tempos.end(), track.tempos.begin(), track.tempos.end());
        ++tracksRead;
    }

    SmfInfo info;
    info.format = int(format);
    info.trackCount = int(trackCount);
    info.endTick = endTick;
    info.lengthUs = ticksToUs(endTick, int(division), std::move(tempos));
    info.programs = std::move(programs.programs);
    if (info.lengthUs > kMaxLengthUs) {
        fail(why, "sequence is impossibly long");
        return std::nullopt;
    }
    return info;
}

}  // namespace mci::gst
