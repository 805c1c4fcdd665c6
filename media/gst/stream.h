#pragma once

#include "media/gst/cdtoc.h"
#include "media/gst/handles.h"
#include "media/gst/midisource.h"
#include "media/gst/probes.h"
#include "media/gst/wavheader.h"
#include "media/mcierrors.h"

#include <QSize>
#include <QString>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>

// What the device and the builders of its media share; private to media/gst.
namespace mci::gst {

class FrameSlot;
class SoundFeed;

enum class MediumKind { Sequencer, WaveAudio, AviVideo, CdAudio };

// What a medium's pipeline and its streaming threads use, and what opening
// it found out. It is built and prerolled on the medium's strand and comes
// down there, so that a file that stops answering holds only that thread;
// the device reads it once the open has finished.
struct Stream
{
    QString name;  // the file, or the CD device, for messages
    qint32 lengthMs = 0;
    std::optional<WaveHeader> waveHeader;  // a WAV file's, as our own reader sees it
    CdToc toc;
    int cdTrack = 0;
    QSize clipSize;  // an "AVIVideo" medium's pictures; invalid without any
    int error = NoError;  // the open's outcome
    bool rewound = true;  // the latest rewind reached its start

    // Used by the streaming threads, so they outlive the pipeline.
    std::shared_ptr<SoundFeed> feed;
    std::unique_ptr<MidiSource> midi;
    std::shared_ptr<FrameSlot> frames;
    BusPtr bus;
    PipelinePtr pipeline;  // declared last: brought down first
};

// What an "OPEN" asks for, as the strand needs it: the device may be gone
// before a file that does not answer lets the open end.
struct Opening
{
    MediumKind kind;
    QString fileName;  // the CD device for "CDAudio"
    std::optional<qint32> chosenTrack;
    QString soundfont;
    Probes probes;
    std::chrono::steady_clock::time_point deadline;
};

// Rounded to the nearest millisecond, and held at the largest 32-bit count
// (24.8 days) where a header claims more, so that it never wraps negative.
inline qint32 nsToMs(gint64 ns)
{
    const gint64 ms = ns / GST_MSECOND + (ns % GST_MSECOND >= GST_MSECOND / 2 ? 1 : 0);
    return qint32(std::clamp<gint64>(ms, 0, std::numeric_limits<qint32>::max()));
}

}  // namespace mci::gst
