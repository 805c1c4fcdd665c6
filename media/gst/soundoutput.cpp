#include "media/gst/soundoutput.h"

#include "engine/logging.h"

#include <QtGlobal>

#include <gst/base/gstbasesink.h>

#include <algorithm>
#include <chrono>

namespace mci::gst {

namespace {

constexpr gint64 kChunkFrames = SoundOutput::kRate / 100;  // the pump's step: 10 ms
// Its step while no feed has sound: small, so that what is written ahead of
// what is heard, and with it the pause before a new entry, stays short.
constexpr gint64 kIdleChunkFrames = SoundOutput::kRate / 500;
constexpr gsize kFrameBytes = sizeof(float) * SoundOutput::kChannels;
// What a feed may hold ahead of the pump: enough to ride out a busy moment
// of the medium's streaming thread, little enough to drop on a pause.
constexpr gint64 kFeedAheadFrames = SoundOutput::kRate * 50 / 1000;
// What the output asks of the sound server: a 30 ms buffer refilled every
// 10 ms. Together with the pump's 10 ms chunk that is all the sound that is
// past recall when a command silences an entry.
constexpr gint64 kServerBufferUs = 30000;
constexpr gint64 kServerPeriodUs = 10000;
// While no feed has sound, the pump writes its silence just in time, this
// far ahead of what is heard, so that a new entry's sound does not queue
// behind the server's whole buffer of silence; it never waits longer than
// one chunk, should the sink's clock stop.
constexpr gint64 kIdleLeadFrames = SoundOutput::kRate * 4 / 1000;
constexpr GstClockTime kStartPatience = 5 * GST_SECOND;
// Long enough that the change from one entry to the next (the end heard,
// the next one opened and played) never finds the output in standby.
constexpr auto kStandbyAfter = std::chrono::seconds(1);

ElementPtr fakeAudioSink()
{
    ElementPtr sink = makeElement("fakesink", "audiosink");
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

// The sound server's sink, asked for a small buffer so that what is heard
// follows the commands closely; if there is no server, whatever
// autoaudiosink finds (it falls back to a silent sink itself when it finds
// no sound device, as on this project's build machines).
ElementPtr realAudioSink()
{
    for (const char *factory : {"pulsesink", "autoaudiosink"}) {
        ElementPtr sink = makeElement(factory, "audiosink");
        if (!sink)
            continue;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "buffer-time"))
            g_object_set(sink.get(), "buffer-time", kServerBufferUs, "latency-time",
                         kServerPeriodUs, nullptr);
        if (gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE)
            return sink;
        gst_element_set_state(sink.get(), GST_STATE_NULL);
    }
    return nullptr;
}

gint64 framesOf(GstClockTimeDiff ns)
{
    return ns <= 0 ? 0
                   : gint64(gst_util_uint64_scale_int(guint64(ns), SoundOutput::kRate, GST_SECOND));
}

GstClockTime timeOfFrames(gint64 frames)
{
    return gst_util_uint64_scale_int(guint64(frames), GST_SECOND, SoundOutput::kRate);
}

}  // namespace

// ---- SoundOutput -------------------------------------------------------------

std::shared_ptr<SoundOutput> SoundOutput::shared(bool fakeSink)
{
    static std::mutex mutex;
    static std::shared_ptr<SoundOutput> outputs[2];
    std::lock_guard lock(mutex);
    std::shared_ptr<SoundOutput> &output = outputs[fakeSink ? 1 : 0];
    if (output)
        return output;
    std::shared_ptr<SoundOutput> made(new SoundOutput);
    if (!fakeSink) {
        if (made->start(realAudioSink()))
            return output = made;
        qCWarning(zorviLog, "no sound device could be opened; playing silently");
        made.reset(new SoundOutput);
    }
    if (made->start(fakeAudioSink()))
        output = made;
    return output;
}

// The pipeline stops first: until then its streaming thread, the pump, uses
// every other member.
SoundOutput::~SoundOutput()
{
    m_pipeline.reset();
}

bool SoundOutput::start(ElementPtr sink)
{
    PipelinePtr pipeline(gst_pipeline_new("soundoutput"));
    gst_object_ref_sink(pipeline.get());
    ElementPtr source = makeElement("appsrc");
    ElementPtr convert = makeElement("audioconvert");
    ElementPtr resample = makeElement("audioresample");
    if (!source || !convert || !resample || !sink)
        return false;
    CapsPtr caps(gst_caps_from_string(kFormatCaps));
    auto *appsrc = GST_APP_SRC(source.get());
    gst_app_src_set_caps(appsrc, caps.get());
    gst_app_src_set_stream_type(appsrc, GST_APP_STREAM_TYPE_STREAM);
    gst_app_src_set_max_bytes(appsrc, kChunkFrames * kFrameBytes);
    g_object_set(appsrc, "format", GST_FORMAT_TIME, nullptr);
    GstAppSrcCallbacks callbacks = {};
    callbacks.need_data = &SoundOutput::onNeedData;
    gst_app_src_set_callbacks(appsrc, &callbacks, this, nullptr);

    GstBin *bin = GST_BIN(pipeline.get());
    // The bin takes references of its own; ours go with the ElementPtrs.
    gst_bin_add_many(bin, source.get(), convert.get(), resample.get(), sink.get(), nullptr);
    if (!gst_element_link_many(source.get(), convert.get(), resample.get(), sink.get(), nullptr))
        return false;
    m_pipeline = std::move(pipeline);
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE
        || gst_element_get_state(m_pipeline.get(), nullptr, nullptr, kStartPatience)
            != GST_STATE_CHANGE_SUCCESS) {
        m_pipeline.reset();
        return false;
    }
    m_clock.reset(gst_pipeline_get_clock(GST_PIPELINE(m_pipeline.get())));
    if (!m_clock)
        return false;
    // Every medium keeps this clock, so the pipeline must keep it too when
    // it plays again after a standby.
    gst_pipeline_use_clock(GST_PIPELINE(m_pipeline.get()), m_clock.get());
    m_baseTime = gst_element_get_base_time(m_pipeline.get());
    return true;
}

bool SoundOutput::inStandby() const
{
    std::lock_guard lock(m_standbyMutex);
    return m_standby;
}

// Asked for by the pump; a feed released meanwhile keeps the output playing.
void SoundOutput::enterStandby()
{
    std::lock_guard lock(m_standbyMutex);
    if (m_standby || anyFeedNeedsOutput())
        return;
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE)
        m_standby = true;
}

// The running time goes on from the first chunk the pump writes now, so
// that the output's time line (and every held medium's place on it) stays
// as it was.
void SoundOutput::wakeFromStandby()
{
    std::lock_guard lock(m_standbyMutex);
    if (!m_standby)
        return;
    GstElement *pipeline = m_pipeline.get();
    const GstClockTime resumeAt = timeOfFrames(m_nextFrame.load());
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    gst_element_get_state(pipeline, nullptr, nullptr, kStartPatience);
    gst_element_set_start_time(pipeline, resumeAt);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    gst_element_get_state(pipeline, nullptr, nullptr, kStartPatience);
    m_baseTime = gst_element_get_base_time(pipeline);
    m_standby = false;
}

bool SoundOutput::anyFeedNeedsOutput()
{
    const std::vector<std::shared_ptr<SoundFeed>> feeds = liveFeeds();
    return std::any_of(feeds.begin(), feeds.end(),
                       [](const auto &feed) { return feed->needsOutput(); });
}

GstClockTime SoundOutput::lead() const
{
    const gint64 ahead = std::max<gint64>(writtenFrame() - heardFrame(), 0);
    return timeOfFrames(ahead);
}

void SoundOutput::add(const std::shared_ptr<SoundFeed> &feed)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_feeds, [](const std::weak_ptr<SoundFeed> &old) { return old.expired(); });
    m_feeds.push_back(feed);
}

gint64 SoundOutput::heardFrame() const
{
    if (!m_clock)
        return 0;
    return framesOf(GST_CLOCK_DIFF(m_baseTime, gst_clock_get_time(m_clock.get())));
}

void SoundOutput::wake()
{
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_wakeUp.notify_all();
}

void SoundOutput::onNeedData(GstAppSrc *src, guint, gpointer self)
{
    auto *output = static_cast<SoundOutput *>(self);
    output->pushNextChunk(src, output->nextChunkFrames());
}

// A whole step while a feed has sound, the idle step while none has (once
// waitWhileIdle() let it go on); and where every feed with sound has ended
// within the next step, just enough idle steps to hold that last sound, so
// that no more silence than that is written after an entry's end before
// the next entry's sound can follow it.
gint64 SoundOutput::nextChunkFrames()
{
    const std::optional<gint64> soundEnd = waitWhileIdle();
    if (!soundEnd)
        return kIdleChunkFrames;
    const gint64 rest = *soundEnd - m_nextFrame.load();
    if (rest >= kChunkFrames)
        return kChunkFrames;
    const gint64 idleSteps = (rest + kIdleChunkFrames - 1) / kIdleChunkFrames;
    return std::max<gint64>(idleSteps, 1) * kIdleChunkFrames;
}

std::vector<std::shared_ptr<SoundFeed>> SoundOutput::liveFeeds()
{
    std::vector<std::shared_ptr<SoundFeed>> feeds;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_feeds, [](const std::weak_ptr<SoundFeed> &feed) { return feed.expired(); });
    for (const std::weak_ptr<SoundFeed> &weak : m_feeds) {
        if (std::shared_ptr<SoundFeed> feed = weak.lock())
            feeds.push_back(std::move(feed));
    }
    return feeds;
}

// Holds the next chunk back while no feed has sound and the sink has more
// than kIdleLeadFrames left, waking when a feed's end is due to be heard.
// Returns where the feeds' sound ends (SoundFeed::kStillComing if one's
// goes on), nothing if none has sound.
std::optional<gint64> SoundOutput::waitWhileIdle()
{
    const auto giveUp
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000 * kChunkFrames / kRate);
    for (;;) {
        const gint64 heard = heardFrame();
        gint64 wakeAt = m_nextFrame.load() - kIdleLeadFrames;
        bool needed = false;
        std::optional<gint64> soundEnd;
        for (const std::shared_ptr<SoundFeed> &feed : liveFeeds()) {
            feed->noteHeard(heard);
            if (const std::optional<gint64> end = feed->queuedSoundEnd())
                soundEnd = std::max(soundEnd.value_or(0), *end);
            if (const std::optional<gint64> end = feed->endToHear())
                wakeAt = std::min(wakeAt, *end);
            needed = needed || feed->needsOutput();
        }
        if (soundEnd)
            return soundEnd;
        noteWhetherNeeded(needed);
        if (wakeAt <= heard)
            return std::nullopt;
        const auto waitUs = std::chrono::microseconds(
            gst_util_uint64_scale_int(guint64(wakeAt - heard), 1000000, kRate));
        const auto until = std::min(
            std::chrono::steady_clock::now() + waitUs + std::chrono::microseconds(200), giveUp);
        std::unique_lock lock(m_mutex);
        if (m_wakeUp.wait_until(lock, until, [this] { return m_woken; })
            || std::chrono::steady_clock::now() >= giveUp) {
            m_woken = false;
            if (std::chrono::steady_clock::now() >= giveUp)
                return std::nullopt;
        }
    }
}

// A second without a feed that needs the output puts it in standby, from a
// thread of GStreamer's own: the pump runs on the output's streaming
// thread, which the state change stops.
void SoundOutput::noteWhetherNeeded(bool needed)
{
    const auto now = std::chrono::steady_clock::now();
    if (needed || !m_unneededSince) {
        m_unneededSince = needed ? std::nullopt : std::optional(now);
        return;
    }
    if (now - *m_unneededSince < kStandbyAfter)
        return;
    m_unneededSince.reset();
    // Through a weak pointer: the call may come when the output has gone.
    using Weak = std::weak_ptr<SoundOutput>;
    gst_element_call_async(
        m_pipeline.get(),
        [](GstElement *, gpointer weak) {
            if (const std::shared_ptr<SoundOutput> output = static_cast<Weak *>(weak)->lock())
                output->enterStandby();
        },
        new Weak(weak_from_this()), [](gpointer weak) { delete static_cast<Weak *>(weak); });
}

// The next `frames` of the stream: every feed's sound due then, silence
// elsewhere.
void SoundOutput::pushNextChunk(GstAppSrc *src, gint64 frames)
{
    const gint64 from = m_nextFrame.load();
    const gint64 heard = heardFrame();
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, frames * kFrameBytes, nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        return;
    }
    auto *mix = reinterpret_cast<float *>(map.data);
    std::fill(mix, mix + frames * kChannels, 0.0f);
    const std::vector<std::shared_ptr<SoundFeed>> feeds = liveFeeds();
    for (const std::shared_ptr<SoundFeed> &feed : feeds)
        feed->mixInto(from, frames, mix, heard);
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = timeOfFrames(from);
    GST_BUFFER_DURATION(buffer) = timeOfFrames(frames);
    m_nextFrame = from + frames;
    for (const std::shared_ptr<SoundFeed> &feed : feeds)
        feed->noteWritten();
    gst_app_src_push_buffer(src, buffer);
}

// ---- SoundFeed ---------------------------------------------------------------

SoundFeed::SoundFeed(std::shared_ptr<SoundOutput> output) : m_output(std::move(output)) {}

void SoundFeed::attach(GstAppSink *sink)
{
    CapsPtr caps(gst_caps_from_string(SoundOutput::kFormatCaps));
    gst_app_sink_set_caps(sink, caps.get());
    // The output keeps time; this sink hands sound over as it comes and is
    // held back only by the room the feed has.
    g_object_set(sink, "sync", FALSE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_sample = &SoundFeed::onSample;
    callbacks.eos = &SoundFeed::onEos;
    gst_app_sink_set_callbacks(sink, &callbacks, this, nullptr);
    m_sink.reset(GST_ELEMENT(gst_object_ref(sink)));
    m_attached = true;
}

void SoundFeed::release()
{
    std::lock_guard lock(m_mutex);
    m_held = false;
}

// What waits in the feed stays there, unheard, and goes out first when the
// play resumes: the next buffer placed then sets its new time.
GstClockTime SoundFeed::hold(GstClockTime base)
{
    std::lock_guard lock(m_mutex);
    const gint64 resumeFrame = m_queue.empty() ? m_placedEnd : m_queueStart;
    m_held = true;
    m_retime = !m_queue.empty();
    m_room.notify_all();
    if (resumeFrame < 0)
        return GST_CLOCK_TIME_NONE;
    const GstClockTimeDiff running = GstClockTimeDiff(timeOfFrames(resumeFrame))
        + GstClockTimeDiff(m_output->baseTime()) - GstClockTimeDiff(base);
    return running < 0 ? GST_CLOCK_TIME_NONE : GstClockTime(running);
}

void SoundFeed::interrupt()
{
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    m_room.notify_all();
}

void SoundFeed::restart()
{
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_placedEnd = -1;
    m_retime = false;
    m_held = true;
    m_interrupted = false;
    m_ended = false;
    m_endPosted = false;
}

GstFlowReturn SoundFeed::onSample(GstAppSink *sink, gpointer self)
{
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    if (!sample)
        return GST_FLOW_OK;
    return static_cast<SoundFeed *>(self)->take(sample.get(), GST_ELEMENT(sink));
}

void SoundFeed::onEos(GstAppSink *, gpointer self)
{
    auto *feed = static_cast<SoundFeed *>(self);
    std::lock_guard lock(feed->m_mutex);
    feed->m_ended = true;
    feed->m_endFrame = feed->m_placedEnd >= 0 ? feed->m_placedEnd : feed->m_output->writtenFrame();
}

gint64 SoundFeed::queuedEnd() const
{
    return m_queueStart + gint64(m_queue.size()) / SoundOutput::kChannels;
}

// Where a buffer goes on the output's time line (see SoundOutput): -1 if
// it has no time, -2 if it is due before the output started.
gint64 SoundFeed::frameOf(GstSample *sample, GstElement *sink) const
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    const GstSegment *segment = gst_sample_get_segment(sample);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!segment || !GST_CLOCK_TIME_IS_VALID(pts))
        return -1;
    const guint64 running = gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts);
    if (!GST_CLOCK_TIME_IS_VALID(running))
        return -1;
    const GstClockTimeDiff at = GstClockTimeDiff(running + gst_element_get_base_time(sink))
        - GstClockTimeDiff(m_output->baseTime());
    return at < 0 ? -2 : framesOf(at);
}

// Places the buffer on the output's time line, waiting while the feed is
// full. Held, it waits as a sink does for the pipeline to play again (the
// pause that holds it follows at once) and places the buffer by the new
// base time then; interrupted, it gives up.
GstFlowReturn SoundFeed::take(GstSample *sample, GstElement *sink)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_FLOW_OK;
    GstFlowReturn result = GST_FLOW_OK;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_interrupted) {
            result = GST_FLOW_FLUSHING;
            break;
        }
        if (m_held) {
            lock.unlock();
            result = gst_base_sink_wait_preroll(GST_BASE_SINK(sink));
            lock.lock();
            if (result != GST_FLOW_OK)
                break;
            continue;
        }
        if (hasRoom()) {
            const gint64 frame = frameOf(sample, sink);
            if (frame != -2)
                place(frame, reinterpret_cast<const float *>(map.data),
                      gint64(map.size / kFrameBytes));
            break;
        }
        m_room.wait(lock);
    }
    lock.unlock();
    gst_buffer_unmap(buffer, &map);
    return result;
}

// Buffers a frame or two from where the last one ended continue it (the
// times are rounded); a later one leaves silence between, an earlier one
// loses what overlaps.
void SoundFeed::place(gint64 frame, const float *samples, gint64 frames)
{
    if (m_retime && frame >= 0) {
        m_queueStart = frame - gint64(m_queue.size()) / SoundOutput::kChannels;
        m_placedEnd = frame;
    }
    m_retime = false;
    const gint64 expected = m_queue.empty() ? m_placedEnd : queuedEnd();
    if (expected >= 0 && (frame < 0 || std::abs(frame - expected) <= 2))
        frame = expected;
    if (frame < 0)
        frame = m_output->writtenFrame();
    if (expected >= 0 && frame < expected) {
        const gint64 overlap = std::min(expected - frame, frames);
        samples += overlap * SoundOutput::kChannels;
        frames -= overlap;
        frame = expected;
    }
    if (m_queue.empty())
        m_queueStart = frame;
    else
        m_queue.resize(m_queue.size() + size_t(frame - queuedEnd()) * SoundOutput::kChannels, 0.0f);
    m_queue.insert(m_queue.end(), samples, samples + frames * SoundOutput::kChannels);
    m_placedEnd = queuedEnd();
    m_output->wake();
}

void SoundFeed::mixInto(gint64 from, gint64 frames, float *mix, gint64 heard)
{
    std::lock_guard lock(m_mutex);
    if (m_interrupted)
        m_queue.clear();
    if (m_held || m_retime || m_interrupted) {
        noteHeardLocked(heard);
        return;
    }
    const auto drop = [this](gint64 count) {
        m_queue.erase(m_queue.begin(), m_queue.begin() + count * SoundOutput::kChannels);
        m_queueStart += count;
    };
    const gint64 queued = gint64(m_queue.size()) / SoundOutput::kChannels;
    if (queued > 0 && m_queueStart < from)
        drop(std::min(from - m_queueStart, queued));  // too late to be heard
    if (!m_queue.empty() && m_queueStart < from + frames) {
        const gint64 offset = m_queueStart - from;
        const gint64 count
            = std::min(gint64(m_queue.size()) / SoundOutput::kChannels, frames - offset);
        float *target = mix + offset * SoundOutput::kChannels;
        for (gint64 i = 0; i < count * SoundOutput::kChannels; ++i)
            target[i] += m_queue[size_t(i)];
        drop(count);
    }
    noteHeardLocked(heard);
}

// Wakes the medium's streaming thread, should it wait, once the output has
// written far enough that a buffer fits; then only, so that it wakes once a
// buffer rather than for every chunk.
void SoundFeed::noteWritten()
{
    std::lock_guard lock(m_mutex);
    if (hasRoom())
        m_room.notify_all();
}

bool SoundFeed::hasRoom() const
{
    return m_queue.empty() || queuedEnd() - m_output->writtenFrame() <= kFeedAheadFrames;
}

bool SoundFeed::needsOutput()
{
    std::lock_guard lock(m_mutex);
    return !m_held && !m_interrupted && !(m_ended && m_endPosted);
}

std::optional<gint64> SoundFeed::queuedSoundEnd()
{
    std::lock_guard lock(m_mutex);
    if (m_held || m_retime || m_interrupted || m_queue.empty())
        return std::nullopt;
    return m_ended ? queuedEnd() : kStillComing;
}

std::optional<gint64> SoundFeed::endToHear()
{
    std::lock_guard lock(m_mutex);
    if (!m_ended || m_endPosted)
        return std::nullopt;
    return m_endFrame;
}

void SoundFeed::noteHeard(gint64 heard)
{
    std::lock_guard lock(m_mutex);
    noteHeardLocked(heard);
}

void SoundFeed::noteHeardLocked(gint64 heard)
{
    if (m_ended && !m_endPosted && heard >= m_endFrame && m_sink) {
        m_endPosted = true;
        gst_element_post_message(
            m_sink.get(),
            gst_message_new_element(GST_OBJECT(m_sink.get()),
                                    gst_structure_new_empty(kHeardEndMessage)));
    }
}

}  // namespace mci::gst
