#include "media/gst/midisource.h"

#include <fluidsynth.h>

#include <algorithm>

namespace mci::gst {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * int(sizeof(qint16));
constexpr int kBufferMs = 10;
constexpr int kQueueMs = 200;  // how far rendering runs ahead of the sink

}  // namespace

void MidiSource::PlayerDelete::operator()(fluid_player_t *player) const
{
    delete_fluid_player(player);
}

MidiSource::MidiSource(const SmfInfo &smf, SynthLease lease)
    : m_smf(smf.normalised), m_totalFrames(gst_util_uint64_scale_round(
                                 guint64(smf.lengthUs), guint64(lease.sampleRate()), 1000000)),
      m_lease(std::move(lease))
{
}

MidiSource::~MidiSource() = default;

ElementPtr MidiSource::makeElement()
{
    ElementPtr element = gst::makeElement("appsrc", "midisource");
    if (!element)
        return element;
    auto *src = GST_APP_SRC(element.get());
    const int rate = m_lease.sampleRate();
    CapsPtr caps(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                     G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, rate,
                                     "channels", G_TYPE_INT, kChannels, nullptr));
    gst_app_src_set_caps(src, caps.get());
    gst_app_src_set_stream_type(src, GST_APP_STREAM_TYPE_SEEKABLE);
    gst_app_src_set_max_bytes(src, guint64(rate) * kBytesPerFrame * kQueueMs / 1000);
    gst_app_src_set_duration(
        src, gst_util_uint64_scale(guint64(m_totalFrames), GST_SECOND, guint64(rate)));
    g_object_set(src, "format", GST_FORMAT_TIME, "is-live", FALSE, nullptr);
    GstAppSrcCallbacks callbacks = {};
    callbacks.need_data = &MidiSource::onNeedData;
    callbacks.seek_data = &MidiSource::onSeekData;
    gst_app_src_set_callbacks(src, &callbacks, this, nullptr);
    return element;
}

void MidiSource::onNeedData(GstAppSrc *src, guint, gpointer self)
{
    static_cast<MidiSource *>(self)->pushNextBuffer(src);
}

// The device seeks only to rewind ("STOP"); basesrc also seeks to the start
// when streaming begins.
gboolean MidiSource::onSeekData(GstAppSrc *, guint64 offset, gpointer self)
{
    if (offset != 0)
        return FALSE;
    return static_cast<MidiSource *>(self)->rewind();
}

bool MidiSource::rewind()
{
    std::lock_guard lock(m_mutex);
    m_player.reset();
    fluid_synth_t *synth = m_lease.synth();
    fluid_synth_system_reset(synth);
    m_player.reset(new_fluid_player(synth));
    m_renderedFrames = 0;
    if (!m_player)
        return false;
    return fluid_player_add_mem(m_player.get(), m_smf.constData(), size_t(m_smf.size())) == FLUID_OK
        && fluid_player_play(m_player.get()) == FLUID_OK;
}

// FluidSynth's player reads the file when the first buffer is rendered; a
// file it refuses leaves it done at once, however long the tune. With
// m_mutex held, just after the buffer of `frames` was rendered.
bool MidiSource::refusedAtStart(qint64 frames) const
{
    return m_renderedFrames == 0 && frames < m_totalFrames
        && fluid_player_get_status(m_player.get()) == FLUID_PLAYER_DONE;
}

void MidiSource::pushNextBuffer(GstAppSrc *src)
{
    std::unique_lock lock(m_mutex);
    if (!m_player) {
        lock.unlock();
        if (!rewind()) {
            GST_ELEMENT_ERROR(src, RESOURCE, FAILED, ("The MIDI player could not start."),
                              (nullptr));
            return;
        }
        lock.lock();
    }
    const int rate = m_lease.sampleRate();
    const qint64 frames
        = std::min<qint64>(rate * kBufferMs / 1000, m_totalFrames - m_renderedFrames);
    if (frames <= 0) {
        lock.unlock();
        gst_app_src_end_of_stream(src);
        return;
    }
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(frames * kBytesPerFrame), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    fluid_synth_write_s16(m_lease.synth(), int(frames), map.data, 0, kChannels, map.data, 1,
                          kChannels);
    gst_buffer_unmap(buffer, &map);
    if (refusedAtStart(frames)) {
        lock.unlock();
        gst_buffer_unref(buffer);
        // The stream fails rather than play silence for the reader's length.
        GST_ELEMENT_ERROR(src, STREAM, DECODE, ("The synthesizer refused the MIDI file."),
                          (nullptr));
        return;
    }
    GST_BUFFER_PTS(buffer)
        = gst_util_uint64_scale(guint64(m_renderedFrames), GST_SECOND, guint64(rate));
    m_renderedFrames += frames;
    GST_BUFFER_DURATION(buffer)
        = gst_util_uint64_scale(guint64(m_renderedFrames), GST_SECOND, guint64(rate))
        - GST_BUFFER_PTS(buffer);
    lock.unlock();
    gst_app_src_push_buffer(src, buffer);  // takes the buffer
}

}  // namespace mci::gst
