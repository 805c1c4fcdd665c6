#include "media/gst/midisource.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace mci::gst {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * int(sizeof(qint16));
constexpr int kBufferMs = 10;
constexpr int kQueueMs = 200;  // how far the appsrc's queue runs ahead of the sink
// How far the synthesizer renders ahead of what is given out: the leveller
// plans the tune's level that far ahead of what is heard, long enough to
// glide down before a loud passage rather than jump at it.
constexpr int kRenderAheadMs = 30000;
// How much of the tune the first buffer after a start waits for, so that
// the level's plan has heard its first seconds, hits and all, before the
// first sound; for kFirstRenderBudget of the thread's own processor time at
// most (a sparse opening renders at a few hundred times the speed of play,
// 6 s of one in some 30 ms: with less, a hit a few seconds in is unknown
// when the first gain is chosen, and the limiter has to take it). Processor
// time, so that on a busy processor the render gets as far as on an idle
// one, later; never longer than kFirstRenderLongest by the clock. After a
// rewind the plan knows that much already and nothing waits. It waits
// longer only for the leveller's first measurement, within kMeasureWithinMs
// of the tune.
constexpr int kFirstKnownMs = 6000;
constexpr std::chrono::milliseconds kFirstRenderBudget(40);
constexpr std::chrono::milliseconds kFirstRenderLongest(120);
constexpr int kMeasureWithinMs = 2000;
// Renders a buffer gives while playing: ahead fills at nine times the
// speed of play.
constexpr int kRendersPerBuffer = 10;

// The processor time the calling thread has used.
std::chrono::nanoseconds threadProcessorTime()
{
    timespec used {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

}  // namespace

void MidiSource::PlayerDelete::operator()(fluid_player_t *player) const
{
    delete_fluid_player(player);
}

MidiSource::MidiSource(const SmfInfo &smf, SynthLease lease)
    : m_smf(smf.normalised), m_totalFrames(gst_util_uint64_scale_round(
                                 guint64(smf.lengthUs), guint64(lease.sampleRate()), 1000000)),
      m_lease(std::move(lease)), m_leveller(m_lease.sampleRate())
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
    m_synthFrames = 0;
    m_givenFrames = 0;
    m_leveller.rewind();
    if (!m_player)
        return false;
    return fluid_player_add_mem(m_player.get(), m_smf.constData(), size_t(m_smf.size())) == FLUID_OK
        && fluid_player_play(m_player.get()) == FLUID_OK;
}

// Renders until `needed` frames and the limiter's window are ahead, and on
// towards kRenderAheadMs: at the start until kFirstKnownMs are measured
// (within kFirstRenderBudget) and the leveller has heard the tune, then a few
// renders a buffer. False when FluidSynth's player
// refuses the file: it reads the file at the first render and is then done at once, however long
// the tune. With m_mutex held.
bool MidiSource::renderAhead(qint64 needed)
{
    const int rate = m_lease.sampleRate();
    const qint64 renderFrames = rate * kBufferMs / 1000;
    const qint64 wanted = qint64(rate) * kRenderAheadMs / 1000;
    const qint64 enough = needed + TuneLeveller::kLimiterLookaheadFrames;
    const qint64 measureWithin = qint64(rate) * kMeasureWithinMs / 1000;
    const bool starting = m_givenFrames == 0;
    const auto budget = threadProcessorTime() + kFirstRenderBudget;
    const auto deadline = std::chrono::steady_clock::now() + kFirstRenderLongest;
    // A tune shorter than that is known whole once measured.
    const qint64 firstKnown = std::min(m_totalFrames, qint64(rate) * kFirstKnownMs / 1000);
    const auto spent = [&] {
        return threadProcessorTime() > budget || std::chrono::steady_clock::now() > deadline;
    };
    const auto startedEnough = [&] {
        return (m_leveller.measuredFrames() >= firstKnown || spent())
            && (m_leveller.measured() || m_leveller.ahead() >= measureWithin);
    };
    for (int renders = 0; m_synthFrames < m_totalFrames && m_leveller.ahead() < wanted; ++renders) {
        if (m_leveller.ahead() >= enough
            && (starting ? startedEnough() : renders >= kRendersPerBuffer))
            break;
        const qint64 frames = std::min(renderFrames, m_totalFrames - m_synthFrames);
        m_rendered.resize(size_t(frames * TuneLeveller::kChannels));
        float *samples = m_rendered.data();
        fluid_synth_write_float(m_lease.synth(), int(frames), samples, 0, kChannels, samples, 1,
                                kChannels);
        if (m_synthFrames == 0 && frames < m_totalFrames
            && fluid_player_get_status(m_player.get()) == FLUID_PLAYER_DONE)
            return false;
        m_leveller.take(samples, frames, m_synthFrames);
        m_synthFrames += frames;
    }
    return true;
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
    const qint64 frames = std::min<qint64>(rate * kBufferMs / 1000, m_totalFrames - m_givenFrames);
    if (frames <= 0) {
        lock.unlock();
        gst_app_src_end_of_stream(src);
        return;
    }
    if (!renderAhead(frames)) {
        lock.unlock();
        // The stream fails rather than play silence for the reader's length.
        GST_ELEMENT_ERROR(src, STREAM, DECODE, ("The synthesizer refused the MIDI file."),
                          (nullptr));
        return;
    }
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(frames * kBytesPerFrame), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    m_leveller.give(reinterpret_cast<qint16 *>(map.data), frames);
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer)
        = gst_util_uint64_scale(guint64(m_givenFrames), GST_SECOND, guint64(rate));
    m_givenFrames += frames;
    GST_BUFFER_DURATION(buffer)
        = gst_util_uint64_scale(guint64(m_givenFrames), GST_SECOND, guint64(rate))
        - GST_BUFFER_PTS(buffer);
    lock.unlock();
    gst_app_src_push_buffer(src, buffer);  // takes the buffer
}

}  // namespace mci::gst
