#include "media/gst/smfreader.h"

#include "media/gst/bytereader.h"
#include "media/gst/riff.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

namespace mci::gst {

namespace {

constexpr qint64 kDefaultTempo = 500000;  // microseconds per quarter note: 120 bpm
constexpr uchar kDefaultTempoBytes[3] = {0x07, 0xa1, 0x20};
// The synthesizer counts ticks in signed 32 bits; no real file goes further.
constexpr qint64 kMaxTicks = std::numeric_limits<qint32>::max();
constexpr qint64 kMaxLengthUs = qint64(INT32_MAX) * 1000;
constexpr quint32 kMaxDelta = 0x0fffffff;  // the largest four-byte variable-length quantity
constexpr quint32 kMThd = 0x4d546864;
constexpr quint32 kMTrk = 0x4d54726b;
constexpr quint32 kTempoMeta = 0x51;
constexpr quint32 kEndOfTrackMeta = 0x2f;

struct TempoChange
{
    qint64 tick;
    qint64 usPerQuarter;
};

constexpr quint32 kDrumChannel = 9;

// The bank each channel has chosen with controller 0 (bank select, the
// synthesizer's default "gs" style reads only this one), followed through
// the events in the order the synthesizer plays them, and the sounds the
// program changes pick.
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

// One event of a track, pointing into the file's bytes.
struct Event
{
    qint64 tick = 0;
    quint32 status = 0;  // a channel status, 0xf0 or 0xf7 (system exclusive), 0xff (meta)
    quint32 metaType = 0;
    const uchar *data = nullptr;  // the data bytes, or the message or meta event's contents
    quint32 size = 0;
};

// One MTrk chunk, an event at a time, its ticks counted from `startTick`.
// Channel messages set the running status; system exclusive and meta
// events leave it as it was, as real-world files expect (the file format
// says they cancel it, so no file that follows the format reads otherwise).
// An end-of-track event ends the track even when padding follows it.
class TrackReader
{
public:
    enum class Step { Event, End, Fault };

    TrackReader(ByteReader in, qint64 startTick) : m_in(in), m_tick(startTick) {}

    qint64 tick() const { return m_tick; }  // after the end: the track's end

    Step next(Event *event, QString *why)
    {
        if (m_ended || m_in.atEnd()) {
            m_ended = true;
            return Step::End;
        }
        quint32 delta = 0;
        if (!m_in.varLength(&delta))
            return fault(why, "truncated delta time");
        m_tick += delta;
        if (m_tick > kMaxTicks)
            return fault(why, "track is impossibly long");
        quint32 status = 0;
        if (!m_in.peek(&status))
            return fault(why, "event missing after its delta time");
        if (status & 0x80)
            m_in.skip(1);
        else if (m_runningStatus != 0)
            status = m_runningStatus;
        else
            return fault(why, "data byte with no running status");
        *event = {m_tick, status, 0, nullptr, 0};
        if (status < 0xf0)
            return channelMessage(event, why);
        if (status == 0xf0 || status == 0xf7)
            return systemExclusive(event, why);
        if (status == 0xff)
            return metaEvent(event, why);
        return fault(why, "status byte not allowed in a MIDI file");
    }

private:
    Step fault(QString *why, const char *reason)
    {
        fail(why, reason);
        return Step::Fault;
    }

    Step take(Event *event, quint32 size)
    {
        event->data = m_in.here();
        event->size = size;
        m_in.skip(size);
        return Step::Event;
    }

    Step channelMessage(Event *event, QString *why)
    {
        m_runningStatus = event->status;
        const int size = channelDataBytes(event->status);
        if (m_in.remaining() < size)
            return fault(why, "truncated channel message");
        return take(event, quint32(size));
    }

    Step systemExclusive(Event *event, QString *why)
    {
        quint32 length = 0;
        if (!m_in.varLength(&length) || m_in.remaining() < length)
            return fault(why, "truncated system exclusive event");
        return take(event, length);
    }

    Step metaEvent(Event *event, QString *why)
    {
        quint32 length = 0;
        if (!m_in.byte(&event->metaType) || !m_in.varLength(&length))
            return fault(why, "truncated meta event");
        if (m_in.remaining() < length)
            return fault(why, "meta event runs past its track");
        if (event->metaType == kTempoMeta) {
            const uchar *tempo = m_in.here();
            if (length != 3 || (tempo[0] | tempo[1] | tempo[2]) == 0)
                return fault(why, "bad tempo event");
        }
        take(event, length);
        if (event->metaType != kEndOfTrackMeta)
            return Step::Event;
        m_ended = true;
        return Step::End;
    }

    ByteReader m_in;
    qint64 m_tick;
    quint32 m_runningStatus = 0;
    bool m_ended = false;
};

qint64 tempoOf(const Event &event)
{
    return qint64(event.data[0]) << 16 | qint64(event.data[1]) << 8 | event.data[2];
}

// An MTrk chunk as the file holds it, and where it starts in the sequence
// as played: format 2's sequences follow one another.
struct Track
{
    ByteReader body;
    qint64 startTick = 0;
};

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
    if (!in.bigEndian(4, &magic) || magic != kMThd)
        return fail(why, "no MThd header");
    if (!in.bigEndian(4, &length) || length < 6 || in.remaining() < length)
        return fail(why, "truncated header");
    ByteReader header(in.here(), in.here() + length);
    in.skip(length);
    header.bigEndian(2, format);
    header.bigEndian(2, trackCount);
    header.bigEndian(2, division);
    if (*format > 2)
        return fail(why, "unknown MIDI file format");
    if (*trackCount == 0)
        return fail(why, "no tracks announced");
    // Timecode-based division (top bit set) is left out: the synthesizer
    // cannot play it, so the file could only give silence.
    if (*division == 0 || (*division & 0x8000))
        return fail(why, "time division is not in ticks per quarter note");
    return true;
}

// The MTrk chunks after the header, at most as many as it announces. The
// file may end sooner, even inside a chunk: a chunk that runs past the end
// is cut there, and a chunk header cut short ends the file.
std::vector<Track> trackChunks(ByteReader in, quint32 announced)
{
    std::vector<Track> tracks;
    while (tracks.size() < announced) {
        quint32 type = 0;
        quint32 length = 0;
        if (!in.bigEndian(4, &type) || !in.bigEndian(4, &length))
            break;
        const qint64 kept = std::min<qint64>(length, in.remaining());
        ByteReader body(in.here(), in.here() + kept);
        in.skip(kept);
        if (type == kMTrk)  // chunks of other kinds are skipped, as the file format allows
            tracks.push_back({body, 0});
    }
    return tracks;
}

// The whole of one track: its tempo changes and its end. False, with the
// reason in *why, on a fault.
bool readTrack(const Track &track, std::vector<TempoChange> &tempos, qint64 *endTick, QString *why)
{
    TrackReader reader(track.body, track.startTick);
    Event event;
    for (;;) {
        switch (reader.next(&event, why)) {
        case TrackReader::Step::Fault: return false;
        case TrackReader::Step::End: *endTick = reader.tick(); return true;
        case TrackReader::Step::Event: break;
        }
        if (event.status == 0xff && event.metaType == kTempoMeta)
            tempos.push_back({event.tick, tempoOf(event)});
    }
}

// ---- The normalised file ---------------------------------------------------

void appendBigEndian(QByteArray &out, quint32 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void appendVarLength(QByteArray &out, quint32 value)
{
    char groups[5];
    int count = 0;
    do {
        groups[count++] = char(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.append(char(groups[--count] | 0x80));
    out.append(groups[0]);
}

// A track's events in order, merged by tick with the other tracks'. A later
// format 2 sequence starts with the default tempo, as if played on its own.
struct Cursor
{
    TrackReader reader;
    bool defaultTempoFirst = false;
    Event next;
    bool advance()
    {
        if (defaultTempoFirst) {
            defaultTempoFirst = false;
            next = {reader.tick(), 0xff, kTempoMeta, kDefaultTempoBytes, 3};
            return true;
        }
        return reader.next(&next, nullptr) == TrackReader::Step::Event;
    }
};

class NormalisedTrack
{
public:
    explicit NormalisedTrack(qsizetype sizeHint) { m_body.reserve(sizeHint); }

    // The synthesizer plays channel messages, system exclusive messages
    // (not escapes: it refuses a file that has them) and tempo changes; the
    // rest, text and markers among it, it never sends anywhere that sounds.
    void add(const Event &event)
    {
        const bool channel = event.status < 0xf0;
        const bool tempo = event.status == 0xff && event.metaType == kTempoMeta;
        if (!channel && !tempo && event.status != 0xf0)
            return;
        appendDelta(event.tick);
        m_body.append(char(event.status));
        if (tempo)
            m_body.append(char(kTempoMeta));
        if (!channel)
            appendVarLength(m_body, event.size);
        m_body.append(reinterpret_cast<const char *>(event.data), event.size);
    }

    QByteArray finish(quint32 division, qint64 endTick)
    {
        appendDelta(endTick);
        m_body.append("\xff\x2f\x00", 3);
        QByteArray file("MThd\0\0\0\x06\0\0\0\x01", 12);
        appendBigEndian(file, division, 2);
        file.append("MTrk");
        appendBigEndian(file, quint32(m_body.size()), 4);
        return file + m_body;
    }

private:
    // A gap too long for one delta time is bridged by empty markers, which
    // the synthesizer passes over as it does any marker.
    void appendDelta(qint64 tick)
    {
        qint64 delta = tick - m_tick;
        m_tick = tick;
        while (delta > kMaxDelta) {
            appendVarLength(m_body, kMaxDelta);
            m_body.append("\xff\x06\x00", 3);
            delta -= kMaxDelta;
        }
        appendVarLength(m_body, quint32(delta));
    }

    QByteArray m_body;
    qint64 m_tick = 0;
};

// Every track's events merged by tick (at the same tick, the earlier
// track's first) into one track: one plain format 0 file, whatever the
// file's format, track count or chunk lengths; the synthesizer's player
// takes at most 128 tracks and only a six-byte header. The tracks have
// been read whole already, so none of them fails here.
QByteArray normalisedFile(const std::vector<Track> &tracks, bool sequential, quint32 division,
                          qint64 endTick, qsizetype sizeHint, ProgramTracker &programs)
{
    std::vector<Cursor> cursors;
    cursors.reserve(tracks.size());
    using Head = std::pair<qint64, size_t>;  // the tick of a cursor's next event, the cursor
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    for (const Track &track : tracks) {
        cursors.push_back({TrackReader(track.body, track.startTick),
                           sequential && &track != &tracks.front(),
                           {}});
        if (cursors.back().advance())
            heads.push({cursors.back().next.tick, cursors.size() - 1});
    }
    NormalisedTrack out(sizeHint);
    while (!heads.empty()) {
        const size_t index = heads.top().second;
        heads.pop();
        Cursor &cursor = cursors[index];
        const Event &event = cursor.next;
        if (event.status < 0xf0)
            programs.message(event.status, event.data[0], event.size > 1 ? event.data[1] : 0);
        out.add(event);
        if (cursor.advance())
            heads.push({cursor.next.tick, index});
    }
    return out.finish(division, endTick);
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
    std::vector<Track> tracks = trackChunks(in, trackCount);
    if (tracks.empty()) {
        fail(why, "no track in the file");
        return std::nullopt;
    }

    const bool sequential = format == 2;
    qint64 endTick = 0;
    std::vector<TempoChange> tempos;
    for (Track &track : tracks) {
        if (sequential) {
            track.startTick = endTick;
            if (&track != &tracks.front())
                tempos.push_back({endTick, kDefaultTempo});
        }
        qint64 trackEnd = 0;
        if (!readTrack(track, tempos, &trackEnd, why))
            return std::nullopt;
        endTick = std::max(endTick, trackEnd);
    }

    SmfInfo info;
    info.format = int(format);
    info.trackCount = int(tracks.size());
    info.endTick = endTick;
    info.lengthUs = ticksToUs(endTick, int(division), std::move(tempos));
    if (info.lengthUs > kMaxLengthUs) {
        fail(why, "sequence is impossibly long");
        return std::nullopt;
    }
    ProgramTracker programs;
    info.normalised
        = normalisedFile(tracks, sequential, division, endTick, bytes.size() * 3 / 2, programs);
    info.programs = std::move(programs.programs);
    return info;
}

}  // namespace mci::gst
