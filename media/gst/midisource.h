#pragma once

#include "media/gst/handles.h"
#include "media/gst/smfreader.h"
#include "media/gst/soundfontbank.h"
#include "media/gst/tuneleveller.h"

#include <QByteArray>

#include <gst/app/gstappsrc.h>

#include <memory>
#include <mutex>

typedef struct _fluid_player_t fluid_player_t;

namespace mci::gst {

// The sound of a standard MIDI file: FluidSynth's file player on a borrowed
// synthesizer, rendered up to half a minute ahead, levelled to the loudness of the
// audio beside it (TuneLeveller) and given to an appsrc on demand as 10 ms
// buffers of 16-bit stereo. The player is given the file as our reader normalised it, never
// the file itself, so it plays exactly what the reader accepted; the stream
// ends exactly at the length the reader worked out, so the length the
// device reports and the sound agree.
//
// The appsrc calls back on its streaming thread with this object as user
// data, so a MidiSource must outlive the pipeline that holds its element.
class MidiSource
{
public:
    MidiSource(const SmfInfo &smf, SynthLease lease);
    ~MidiSource();
    MidiSource(const MidiSource &) = delete;
    MidiSource &operator=(const MidiSource &) = delete;

    // The configured appsrc; once per source.
    ElementPtr makeElement();

private:
    struct PlayerDelete
    {
        void operator()(fluid_player_t *player) const;
    };

    static void onNeedData(GstAppSrc *src, guint length, gpointer self);
    static gboolean onSeekData(GstAppSrc *src, guint64 offset, gpointer self);
    bool rewind();
    void pushNextBuffer(GstAppSrc *src);
    bool renderAhead(qint64 needed);

    std::mutex m_mutex;  // the streaming thread renders, a flushing seek rewinds
    const QByteArray m_smf;  // the normalised file
    const qint64 m_totalFrames;
    qint64 m_synthFrames = 0;  // rendered by the synthesizer
    qint64 m_givenFrames = 0;  // pushed into the appsrc
    SynthLease m_lease;
    std::unique_ptr<fluid_player_t, PlayerDelete> m_player;  // declared after the lease: goes first
    TuneLeveller m_leveller;
    std::vector<float> m_rendered;  // one render's frames
};

}  // namespace mci::gst
