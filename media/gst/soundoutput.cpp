#include "media/gst/soundoutput.h"

#include "base/logging.h"
#include "media/gst/pulseserver.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <gst/base/gstbasesink.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace mci::gst {

namespace {

// What became of each medium's sound (see SoundFeed::Counter): off unless
// QT_LOGGING_RULES="zorvi.sound.debug=true".
Q_LOGGING_CATEGORY(lcSound, "zorvi.sound", QtWarningMsg)

// The pump's step into a sink without a period of the output's choosing.
constexpr gint64 kChunkFrames = SoundOutput::kRate / 100;  // 10 ms
// Its step while no feed has sound: small, so that what is written ahead of
// what is heard, and with it the pause before a new entry, stays short.
constexpr gint64 kIdleChunkFrames = SoundOutput::kRate / 500;
constexpr gsize kFrameBytes = sizeof(float) * SoundOutput::kChannels;
// What a feed may hold ahead of the pump: enough to ride out a busy moment
// of the medium's streaming thread, little enough to drop on a pause.
constexpr gint64 kFeedAheadFrames = SoundOutput::kRate * 50 / 1000;
// What the output asks of the sound server: a buffer, refilled a period at
// a time, which is also the pump's step (see SoundOutput::noteSink()).
// PulseAudio keeps (buffer - 2 * period) / 2 of it rendered ahead in its
// sink, past recall at a sink that cannot rewind, so it is given 30 ms
// refilled every 10 ms (5 ms in its sink); the rest a stop or pause takes
// back (see SoundOutput::recall()). PipeWire's pulse server runs its whole
// graph at a quantum that follows the buffer and the period, but takes a
// client's sound only as each cycle needs it; each write and each request
// for more is a message it wakes for. So it is given 200 ms refilled every
// 40 ms: a quantum of 2048 frames (43 ms), as for mpv, and a write a cycle.
// (30 ms gave 256 frames, which woke every process of the graph eight times
// as often; a 40 ms period with 130 ms gave 512.)
struct ServerBuffer
{
    gint64 bufferUs;
    gint64 periodUs;
};
constexpr ServerBuffer kPulseAudioBuffer {30000, 10000};
constexpr ServerBuffer kPipeWireBuffer {200000, 40000};
// How far ahead of what is heard the pump writes at most before its next
// step, whatever room the sink has. (Written as PipeWire's buffer took it,
// a cycle of the server sometimes took 43 ms past what is heard before a
// pause could take it back: that much was heard twice at the resume.)
constexpr gint64 kMostAheadFrames = SoundOutput::kRate * 40 / 1000;
// While no feed has sound, the pump writes its silence just in time, this
// far ahead of what is heard, so that a new entry's sound does not queue
// behind the server's whole buffer of silence.
constexpr gint64 kIdleLeadFrames = SoundOutput::kRate * 4 / 1000;
// The pump's longest wait: then it writes an idle step whatever is ahead,
// so that the keeper never takes a waiting pump for a sink that stopped
// taking sound (see kStallAfter). Long enough for the wait between an
// entry's end and the next entry's first sound, which more silence written
// meanwhile would put between the two.
constexpr auto kLongestWait = std::chrono::milliseconds(100);
// How long a medium's first sound may take to come once it plays.
constexpr gint64 kStartMarginFrames = SoundOutput::kRate * 3 / 1000;
// What a sound server's sink has not taken yet, this far past what is
// heard, a recall writes anew: the pump may wait for room in PulseAudio's
// buffer for a period before it writes anew; PipeWire's always has room for
// what the pump writes ahead. No other sink is asked to take back what it
// was given (see noteSink()).
constexpr gint64 kRecallAfterFrames
    = kPulseAudioBuffer.periodUs * SoundOutput::kRate / 1000000 + kStartMarginFrames;
constexpr GstClockTime kStartPatience = 5 * GST_SECOND;
// How long a server that took the connection may take to say its name.
constexpr auto kServerPatience = std::chrono::milliseconds(500);
// Long enough that the change from one entry to the next (the end heard,
// the next one opened and played) never finds the output in standby.
constexpr auto kStandbyAfter = std::chrono::seconds(1);
// The keeper's look at a playing output: often enough to find a sink that
// stopped taking sound, which counts as lost once it has taken nothing for
// kStallAfter.
constexpr auto kKeeperLook = std::chrono::milliseconds(100);
constexpr auto kStallAfter = std::chrono::milliseconds(200);
// A sink that has not yet taken more than its first buffer may still be
// starting: a server whose sink was asleep, a Bluetooth headset setting up
// its link. It counts as lost only once it has taken nothing for this long.
constexpr auto kStartStallAfter = std::chrono::seconds(3);
// How often the keeper asks for a lost sound server while something plays.
constexpr auto kAskAgainAfter = std::chrono::milliseconds(500);
// The least time between two lines of a feed's growing counts.
constexpr auto kReportEvery = std::chrono::seconds(1);

ElementPtr silentSink()
{
    ElementPtr sink = makeElement("fakesink", "audiosink");
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

// autoaudiosink falls back to a silent sink of its own where it finds no
// sound device; that one is no server's.
bool isSilentFallback(GstElement *sink)
{
    if (!GST_IS_BIN(sink))
        return false;
    bool silent = false;
    GstIterator *children = gst_bin_iterate_elements(GST_BIN(sink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        auto *child = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(child);
        silent = silent || (factory && g_str_equal(GST_OBJECT_NAME(factory), "fakesink"));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    return silent;
}

// Connected, not yet streaming: the buffer that suits the server (see
// kPipeWireBuffer); and a chunk written anew after a recall goes where its
// time says, at once, over what was written there before.
void askForBuffer(GstElement *pulsesink)
{
    const ServerBuffer buffer = askPulseServer(kServerPatience) == PulseServer::PipeWire
        ? kPipeWireBuffer
        : kPulseAudioBuffer;
    g_object_set(pulsesink, "buffer-time", buffer.bufferUs, "latency-time", buffer.periodUs,
                 "alignment-threshold", guint64(GST_MSECOND), "discont-wait", guint64(0), nullptr);
}

// The sound server's sink, connected (READY) and asked for the buffer that
// suits the server; where GStreamer has no sink for a sound server,
// whatever sound device autoaudiosink finds; else nothing. Asked again and
// again while no server answers, so that nothing else is probed meanwhile.
ElementPtr serverSink()
{
    FactoryPtr pulse(gst_element_factory_find("pulsesink"));
    ElementPtr sink = makeElement(pulse ? "pulsesink" : "autoaudiosink", "audiosink");
    if (!sink)
        return nullptr;
    if (gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE
        && !isSilentFallback(sink.get())) {
        if (pulse)
            askForBuffer(sink.get());
        return sink;
    }
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return nullptr;
}

// A pipeline going down to NULL takes its sink down before its source, and
// the source's streaming thread may still push meanwhile: its events ask
// the sink for its caps. pulsesink answers that through the one connection
// loop all its elements share, which is gone once the last of them is
// down, and aborts the process. So the sink is flushed first (the streaming
// thread stops pushing and returns from any wait in the sink), the source
// stops, and only then does the rest come down.
void bringDown(PipelinePtr pipeline)
{
    GstBin *bin = GST_BIN(pipeline.get());
    if (ElementPtr sink {gst_bin_get_by_name(bin, "audiosink")}) {
        if (PadPtr pad {gst_element_get_static_pad(sink.get(), "sink")})
            gst_pad_send_event(pad.get(), gst_event_new_flush_start());
    }
    if (ElementPtr source {gst_bin_get_by_name(bin, "source")})
        gst_element_set_state(source.get(), GST_STATE_NULL);
    pipeline.reset();
}

bool reaches(GstElement *element, GstState state)
{
    return gst_element_set_state(element, state) != GST_STATE_CHANGE_FAILURE
        && gst_element_get_state(element, nullptr, nullptr, kStartPatience)
        == GST_STATE_CHANGE_SUCCESS;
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

// How long the output takes to play `frames`, for a wait.
std::chrono::nanoseconds durationOf(gint64 frames)
{
    return std::chrono::nanoseconds(timeOfFrames(std::max<gint64>(frames, 0)));
}

}  // namespace

// ---- SoundOutput -------------------------------------------------------------

std::shared_ptr<SoundOutput> SoundOutput::shared(bool fakeSink)
{
    lcSound();  // made before the outputs, so that it is still there while they go at the exit
    static std::mutex mutex;
    static std::shared_ptr<SoundOutput> outputs[2];
    std::lock_guard lock(mutex);
    std::shared_ptr<SoundOutput> &output = outputs[fakeSink ? 1 : 0];
    if (output)
        return output;
    std::shared_ptr<SoundOutput> made(new SoundOutput(!fakeSink));
    made->m_heard = !fakeSink;
    if (fakeSink || !made->start(serverSink())) {
        if (!fakeSink)
            qCWarning(zorviLog,
                      "no sound server or device answers; playing silently until one does");
        made.reset(new SoundOutput(!fakeSink));
        if (!made->start(silentSink()))
            return nullptr;
    }
    return output = made;
}

// The system's monotonic clock: it goes on whatever the sink does.
SoundOutput::SoundOutput(bool wantsServer)
    : m_wantsServer(wantsServer), m_clock(gst_system_clock_obtain())
{
}

// The keeper goes first, then the pipeline: until it stops, its streaming
// thread, the pump, uses every other member.
SoundOutput::~SoundOutput()
{
    {
        std::lock_guard lock(m_keeperMutex);
        m_quit = true;
        m_keeperCall.notify_all();
    }
    if (m_keeper.joinable())
        m_keeper.join();
    if (!m_pipeline)
        return;
    BusPtr bus(gst_element_get_bus(m_pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    bringDown(std::move(m_pipeline));
}

bool SoundOutput::start(ElementPtr sink)
{
    std::lock_guard lock(m_stateMutex);
    if (!adopt(build(std::move(sink))) || !play()) {
        m_source = nullptr;
        m_pipeline.reset();
        return false;
    }
    m_keeper = std::thread([this] { keep(); });
    return true;
}

// appsrc ! audioconvert ! audioresample ! `sink`, on the output's clock,
// its pump and its bus calling into this output; null if it cannot be made.
PipelinePtr SoundOutput::build(ElementPtr sink)
{
    PipelinePtr pipeline(gst_pipeline_new("soundoutput"));
    gst_object_ref_sink(pipeline.get());
    ElementPtr source = makeElement("appsrc", "source");
    ElementPtr convert = makeElement("audioconvert");
    ElementPtr resample = makeElement("audioresample", "resample");
    if (!source || !convert || !resample || !sink)
        return nullptr;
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
        return nullptr;
    // Every medium keeps this clock, and the base time is ours to set (see
    // play()), so that the time line goes on through standbys and changes
    // of sink.
    gst_pipeline_use_clock(GST_PIPELINE(pipeline.get()), m_clock.get());
    gst_element_set_start_time(pipeline.get(), GST_CLOCK_TIME_NONE);
    BusPtr bus(gst_element_get_bus(pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), &SoundOutput::onMessage, this, nullptr);
    return pipeline;
}

// The pipeline's pump is the output's from now on. With m_stateMutex held.
bool SoundOutput::adopt(PipelinePtr pipeline)
{
    if (!pipeline)
        return false;
    ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "source"));
    ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "audiosink"));
    noteSink(sink.get());
    m_source = GST_APP_SRC(source.get());
    m_pipeline = std::move(pipeline);
    return true;
}

// What the sink takes at once (its buffer, for a sink that has one), the
// pump's step (a sound server's period: each write is a message to the
// server), and whether the sink lets a recall write anew what it has not
// yet played.
void SoundOutput::noteSink(GstElement *sink)
{
    gint64 bufferUs = 0;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "buffer-time"))
        g_object_get(sink, "buffer-time", &bufferUs, nullptr);
    m_sinkBufferFrames = framesOf(bufferUs * GST_USECOND);
    GstElementFactory *factory = gst_element_get_factory(sink);
    const bool pulse = factory && g_str_equal(GST_OBJECT_NAME(factory), "pulsesink");
    gint64 periodUs = 0;
    if (pulse)
        g_object_get(sink, "latency-time", &periodUs, nullptr);
    m_chunkFrames = periodUs > 0 ? framesOf(periodUs * GST_USECOND) : kChunkFrames;
    m_recallAfterFrames = pulse ? kRecallAfterFrames : recallableFrames();
}

gint64 SoundOutput::recallableFrames() const
{
    // The lead, the chunk on its way to the sink and the next one.
    return kMostAheadFrames + 2 * m_chunkFrames.load();
}

// From READY to PLAYING, the frames going on from the first one the pump
// writes now. Returns whether the pipeline plays. With m_stateMutex held.
bool SoundOutput::play()
{
    GstElement *pipeline = m_pipeline.get();
    const GstClockTime resumeAt = timeOfFrames(m_nextFrame.load());
    const auto setBase = [&] {
        m_baseTime = gst_clock_get_time(m_clock.get()) - resumeAt;
        gst_element_set_base_time(pipeline, m_baseTime);
    };
    setBase();  // what the pump reads while the sink prerolls
    m_playedFrom = m_seenWritten = m_nextFrame.load();
    m_seenMoving = std::chrono::steady_clock::now();
    if (!reaches(pipeline, GST_STATE_PAUSED))
        return false;
    setBase();
    return reaches(pipeline, GST_STATE_PLAYING);
}

// Puts `sink` (READY) where the present one is and plays on, unless the
// output stands by. With m_stateMutex held.
bool SoundOutput::replaceSink(ElementPtr sink, bool heard)
{
    GstElement *pipeline = m_pipeline.get();
    GstBin *bin = GST_BIN(pipeline);
    gst_element_set_state(pipeline, GST_STATE_READY);
    ElementPtr resample(gst_bin_get_by_name(bin, "resample"));
    if (ElementPtr old {gst_bin_get_by_name(bin, "audiosink")}) {
        gst_element_set_state(old.get(), GST_STATE_NULL);
        gst_bin_remove(bin, old.get());
    }
    // What the old sink posted on its way out is about the old sink.
    m_sinkFailed = false;
    if (!gst_bin_add(bin, sink.get()) || !gst_element_link(resample.get(), sink.get()))
        return false;
    noteSink(sink.get());
    m_heard = heard;
    return m_standby || play();
}

// Without a server the sound goes nowhere, in real time: positions move and
// ends are heard as if it did. A sink whose server stopped answering may
// wait for it in any call, a state change too, so its pipeline is left to
// come down on a thread of its own (its pump no longer counts), and a new
// one with a silent sink goes on where its frames stood. With
// m_stateMutex held.
void SoundOutput::leaveServer(const char *why)
{
    qCWarning(zorviLog, "%s; playing silently until it is back", why);
    m_lastAsked = std::chrono::steady_clock::now();
    PipelinePtr silent = build(silentSink());
    if (!silent)
        return;
    m_heard = false;
    PipelinePtr left = std::move(m_pipeline);
    BusPtr bus(gst_element_get_bus(left.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    std::thread([left = std::move(left)]() mutable { bringDown(std::move(left)); }).detach();
    adopt(std::move(silent));
    if (!m_standby && !play())
        qCWarning(zorviLog, "the silent sound output does not play either");
}

// A sink that has taken nothing for a while, with nothing in the way: its
// server has stopped answering. A sink that takes sound again is not
// stalled, however far behind it is (it catches up at once); until it has
// taken more than its first buffer, it is given the time a sink may take to
// start. From the keeper, with m_stateMutex held.
bool SoundOutput::stalled()
{
    const gint64 written = writtenFrame();
    const auto now = std::chrono::steady_clock::now();
    if (m_standby || written != m_seenWritten) {
        m_seenWritten = written;
        m_seenMoving = now;
        return false;
    }
    const bool taking = written - m_playedFrom > 2 * m_sinkBufferFrames.load();
    return now - m_seenMoving > (taking ? kStallAfter : kStartStallAfter);
}

bool SoundOutput::inStandby() const
{
    std::lock_guard lock(m_stateMutex);
    return m_standby;
}

bool SoundOutput::hasUnreadMessages() const
{
    std::lock_guard lock(m_stateMutex);
    BusPtr bus(gst_element_get_bus(m_pipeline.get()));
    return gst_bus_have_pending(bus.get());
}

// Asked for by the pump; a feed released meanwhile keeps the output playing.
void SoundOutput::enterStandby()
{
    if (m_standby || anyFeedNeedsOutput())
        return;
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE)
        m_standby = true;
}

void SoundOutput::wakeFromStandby()
{
    {
        std::lock_guard lock(m_stateMutex);
        if (!m_standby)
            return;
        m_standby = false;
        // An output that does not play again would leave every medium
        // "playing" in silence, its end never heard: a fresh pipeline with a
        // silent sink takes over, as when the server is lost.
        if (!play())
            leaveServer(m_heard ? "the sound server was lost"
                                : "the sound output did not start again");
    }
    callKeeper();
}

// On the thread that posts: the bus is read as it is written, so nothing
// piles up. An error can only be the sink's, or follow from it.
GstBusSyncReply SoundOutput::onMessage(GstBus *, GstMessage *message, gpointer self)
{
    auto *output = static_cast<SoundOutput *>(self);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && output->m_heard) {
        output->m_sinkFailed = true;
        output->callKeeper();
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void SoundOutput::callKeeper()
{
    std::lock_guard lock(m_keeperMutex);
    m_called = true;
    m_keeperCall.notify_all();
}

// The keeper's thread: a look at the output whenever it is called (a call
// during a look brings another), every kKeeperLook while the output plays,
// and when a medium's end is due to be announced.
void SoundOutput::keep()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_keeperMutex);
    while (!m_quit) {
        m_called = false;
        lock.unlock();
        lookAfterOutput();
        const std::optional<Clock::time_point> nextEnd = announceDueEnds();
        const bool resting = inStandby() || (!m_heard && !m_wantsServer);
        lock.lock();
        const auto called = [this] { return m_quit || m_called; };
        Clock::time_point until = resting ? Clock::time_point::max() : Clock::now() + kKeeperLook;
        if (nextEnd)
            until = std::min(until, *nextEnd);
        if (until == Clock::time_point::max())
            m_keeperCall.wait(lock, called);
        else
            m_keeperCall.wait_until(lock, until, called);
    }
}

// Every medium's end that is due is announced, whatever the pump does: it
// may wait in the sink for room for as long as a cycle of the server, which
// takes a whole buffer's sound at once. Returns when the next end is due.
std::optional<std::chrono::steady_clock::time_point> SoundOutput::announceDueEnds()
{
    const gint64 heard = heardFrame();
    std::optional<gint64> next;
    for (const std::shared_ptr<SoundFeed> &feed : liveFeeds()) {
        feed->noteHeard(heard);
        if (const std::optional<gint64> due = feed->endToAnnounce())
            next = std::min(next.value_or(*due), *due);
    }
    if (!next)
        return std::nullopt;
    return std::chrono::steady_clock::now() + durationOf(*next - heard);
}

void SoundOutput::endPlaced()
{
    callKeeper();
}

void SoundOutput::lookAfterOutput()
{
    {
        std::lock_guard lock(m_stateMutex);
        const bool sinkFailed = m_sinkFailed.exchange(false);
        if (m_heard && (sinkFailed || stalled()))
            leaveServer("the sound server was lost");
        if (m_standbyAsked.exchange(false))
            enterStandby();
    }
    reportCounts();
    askAgainForServer();
}

// While something plays without a server, at most twice a second: the
// server's sink back as soon as one answers. The asking is done unlocked: a
// server that takes the connection but does not answer holds the keeper,
// never a play.
void SoundOutput::askAgainForServer()
{
    {
        std::lock_guard lock(m_stateMutex);
        const auto now = std::chrono::steady_clock::now();
        if (m_heard || !m_wantsServer || m_standby || now - m_lastAsked < kAskAgainAfter)
            return;
        m_lastAsked = now;
    }
    ElementPtr sink = serverSink();
    if (!sink)
        return;
    std::lock_guard lock(m_stateMutex);
    if (replaceSink(std::move(sink), true))
        qCInfo(zorviLog, "the sound server answers again");
    else
        leaveServer("the sound server failed at once");
}

// With zorvi.sound's debug lines on: each feed whose counts grew says by
// how much, at most once a second. On the keeper, so that the pump never
// logs; the keeper of the silent output of tests and benchmarks rests while
// it plays, and so says nothing until the feed goes.
void SoundOutput::reportCounts()
{
    const auto now = std::chrono::steady_clock::now();
    if (!lcSound().isDebugEnabled() || now - m_lastReport < kReportEvery)
        return;
    bool reported = false;
    for (const std::shared_ptr<SoundFeed> &feed : liveFeeds())
        reported = feed->reportGrowth() || reported;
    if (reported)
        m_lastReport = now;
}

bool SoundOutput::anyFeedNeedsOutput()
{
    const std::vector<std::shared_ptr<SoundFeed>> feeds = liveFeeds();
    return std::any_of(feeds.begin(), feeds.end(),
                       [](const auto &feed) { return feed->needsOutput(); });
}

GstClockTime SoundOutput::startDelay()
{
    const gint64 soundEnd = std::max(writtenFrame(), lastSoundsEnd().value_or(0));
    const gint64 ahead = std::max<gint64>(soundEnd - heardFrame(), 0);
    // While idle the pump goes on writing silence up to a chunk past its
    // lead: a start inside that would lose its first milliseconds.
    const gint64 idleReach = kIdleLeadFrames + kIdleChunkFrames;
    if (ahead >= idleReach + kStartMarginFrames)
        return timeOfFrames(ahead);
    return timeOfFrames(std::max(ahead, idleReach) + kStartMarginFrames);
}

void SoundOutput::add(const std::shared_ptr<SoundFeed> &feed)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_feeds, [](const std::weak_ptr<SoundFeed> &old) { return old.expired(); });
    m_feeds.push_back(feed);
}

gint64 SoundOutput::heardFrame() const
{
    return framesOf(GST_CLOCK_DIFF(m_baseTime.load(), gst_clock_get_time(m_clock.get())));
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
    if (src != output->m_source.load())
        return;  // a pipeline left behind with its server
    output->pushNextChunk(src, output->nextChunkFrames());
}

// A whole step while a feed has sound, the idle step while none has (once
// waitForNextChunk() let it go on); and where every feed with sound has ended
// within the next step, just that last sound, so that no silence is written
// after an entry's end before the next entry's sound can follow it.
gint64 SoundOutput::nextChunkFrames()
{
    const std::optional<QueuedSound> sound = waitForNextChunk();
    if (!sound)
        return kIdleChunkFrames;
    const gint64 rest = sound->end - writtenFrame();
    if (const gint64 chunk = m_chunkFrames.load(); rest >= chunk)
        return chunk;
    // Nor is sound still to come written over with silence before it comes
    // (it would come too late to be heard): the pump writes what there is
    // and then waits as it does while idle.
    return rest > 0 ? rest : kIdleChunkFrames;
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
// than kIdleLeadFrames left, or while the output is kMostAheadFrames ahead
// of what is heard, waking when a feed's end is due to be heard or a feed's
// sound comes. Returns where the feeds' sound ends and whether more of it
// comes, nothing if none has sound (or the wait took kLongestWait).
std::optional<QueuedSound> SoundOutput::waitForNextChunk()
{
    const auto giveUp = std::chrono::steady_clock::now() + kLongestWait;
    for (;;) {
        const gint64 heard = heardFrame();
        gint64 wakeAt = writtenFrame() - kIdleLeadFrames;
        bool needed = false;
        std::optional<QueuedSound> sound;
        const auto add = [&sound](QueuedSound more) {
            if (sound)
                more = {std::max(sound->end, more.end), sound->stillComing || more.stillComing};
            sound = more;
        };
        for (const std::shared_ptr<SoundFeed> &feed : liveFeeds()) {
            feed->noteHeard(heard);
            if (const std::optional<QueuedSound> queued = feed->queuedSound())
                add(*queued);
            if (const std::optional<gint64> due = feed->endToAnnounce())
                wakeAt = std::min(wakeAt, *due);
            needed = needed || feed->needsOutput();
        }
        if (const std::optional<gint64> end = lastSoundsEnd()) {
            add({*end, false});
            needed = true;
        }
        // Sound to write counts as need even when it is written at once:
        // a second without need is counted from the last of it.
        noteWhetherNeeded(needed || sound);
        const gint64 next = writtenFrame();
        if (sound && next - heard <= kMostAheadFrames)
            return sound;
        if (sound)
            wakeAt = next - kMostAheadFrames;
        if (wakeAt <= heard)
            return std::nullopt;
        const auto until = std::min(std::chrono::steady_clock::now() + durationOf(wakeAt - heard)
                                        + std::chrono::microseconds(200),
                                    giveUp);
        std::unique_lock lock(m_mutex);
        if (m_wakeUp.wait_until(lock, until, [this] { return m_woken; })
            || std::chrono::steady_clock::now() >= giveUp) {
            m_woken = false;
            if (std::chrono::steady_clock::now() >= giveUp)
                return std::nullopt;
        }
    }
}

// A second without a feed that needs the output puts it in standby, from
// the keeper: the pump runs on the output's streaming thread, which the
// state change stops.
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
    m_standbyAsked = true;
    callKeeper();
}

// The next `frames` of the stream: every feed's sound due then, silence
// elsewhere.
void SoundOutput::pushNextChunk(GstAppSrc *src, gint64 frames)
{
    const gint64 recalled = m_recallFrom.exchange(-1);
    const gint64 from = recalled >= 0 ? std::min(recalled, m_nextFrame.load()) : m_nextFrame.load();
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
    mixLastSounds(from, frames, mix);
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = timeOfFrames(from);
    GST_BUFFER_DURATION(buffer) = timeOfFrames(frames);
    m_nextFrame = from + frames;
    for (const std::shared_ptr<SoundFeed> &feed : feeds)
        feed->noteWritten();
    gst_app_src_push_buffer(src, buffer);
}

void SoundOutput::takeLastSound(gint64 start, std::vector<float> samples)
{
    if (samples.empty())
        return;
    {
        std::lock_guard lock(m_lastSoundsMutex);
        m_lastSounds.push_back({start, std::move(samples)});
    }
    wake();
}

gint64 SoundOutput::recallPoint() const
{
    return heardFrame() + m_recallAfterFrames.load();
}

void SoundOutput::recall(gint64 from)
{
    {
        std::lock_guard lock(m_lastSoundsMutex);
        m_lastSounds.clear();
    }
    gint64 pending = m_recallFrom.load();
    while ((pending < 0 || from < pending) && !m_recallFrom.compare_exchange_weak(pending, from)) {}
    wake();
}

gint64 SoundOutput::writtenFrame() const
{
    const gint64 next = m_nextFrame.load();
    const gint64 recalled = m_recallFrom.load();
    return recalled >= 0 ? std::min(next, recalled) : next;
}

// As a feed mixes its own: what is due before `from` is past hearing.
void SoundOutput::mixLastSounds(gint64 from, gint64 frames, float *mix)
{
    std::lock_guard lock(m_lastSoundsMutex);
    for (const LastSound &sound : m_lastSounds) {
        const gint64 first = std::max(from, sound.start);
        const gint64 last = std::min(from + frames, sound.end());
        for (gint64 frame = first; frame < last; ++frame) {
            for (int channel = 0; channel < kChannels; ++channel)
                mix[(frame - from) * kChannels + channel]
                    += sound.samples[size_t((frame - sound.start) * kChannels + channel)];
        }
    }
    std::erase_if(m_lastSounds, [written = from + frames](const LastSound &sound) {
        return sound.end() <= written;
    });
}

std::optional<gint64> SoundOutput::lastSoundsEnd()
{
    std::lock_guard lock(m_lastSoundsMutex);
    std::optional<gint64> end;
    for (const LastSound &sound : m_lastSounds)
        end = std::max(end.value_or(0), sound.end());
    return end;
}

// ---- SoundFeed ---------------------------------------------------------------

SoundFeed::SoundFeed(std::shared_ptr<SoundOutput> output)
    : m_output(std::move(output)), m_serial([] {
          static std::atomic<int> made {0};
          return ++made;
      }())
{
}

// What still waits is never heard.
SoundFeed::~SoundFeed()
{
    std::lock_guard lock(m_mutex);
    discardQueue();
    logCounts("removed, in all", counts());
}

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
    if (m_play == Play::Held)
        m_play = Play::Playing;
    else if (m_play == Play::HeldWithSound)
        m_play = Play::Resuming;
}

// What waits in the feed stays there, unheard, and goes out first when the
// play resumes: the next buffer placed then sets its new time, or, once the
// medium has ended, the resumed pipeline's base time (see mixInto()).
GstClockTime SoundFeed::hold(GstClockTime base, std::optional<gint64> recallFrom)
{
    std::lock_guard lock(m_mutex);
    if (recallFrom)
        takeBackMixed(*recallFrom);
    const gint64 resumeFrame = m_queue.empty() ? m_placedEnd : m_queueStart;
    m_play = m_queue.empty() ? Play::Held : Play::HeldWithSound;
    m_room.notify_all();
    m_resumeAt = runningAt(resumeFrame, base);
    m_heldBase = base;
    return m_resumeAt;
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
    discardQueue();
    m_placedEnd = -1;
    m_play = Play::Held;
    m_interrupted = false;
    m_end = End::StillComing;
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
    {
        std::lock_guard lock(feed->m_mutex);
        if (feed->m_end == End::StillComing)
            feed->m_end = End::Placed;
        feed->m_endFrame
            = feed->m_placedEnd >= 0 ? feed->m_placedEnd : feed->m_output->writtenFrame();
    }
    feed->m_output->endPlaced();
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
    return frameAt(gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts),
                   gst_element_get_base_time(sink));
}

// The one mapping between a medium's time line and the output's (see
// SoundOutput): running time r of the medium's pipeline, whose base time is
// `base`, is the output's running time r + outputOffset(base).
GstClockTimeDiff SoundFeed::outputOffset(GstClockTime base) const
{
    return GstClockTimeDiff(base) - GstClockTimeDiff(m_output->baseTime());
}

// The output frame at the medium's running time: -1 if that is not valid,
// -2 if it is before the output started.
gint64 SoundFeed::frameAt(GstClockTime running, GstClockTime base) const
{
    if (!GST_CLOCK_TIME_IS_VALID(running))
        return -1;
    const GstClockTimeDiff at = GstClockTimeDiff(running) + outputOffset(base);
    return at < 0 ? -2 : framesOf(at);
}

// The medium's running time at an output frame: GST_CLOCK_TIME_NONE for no
// frame (-1) or one before the medium's time line starts.
GstClockTime SoundFeed::runningAt(gint64 frame, GstClockTime base) const
{
    if (frame < 0)
        return GST_CLOCK_TIME_NONE;
    const GstClockTimeDiff running = GstClockTimeDiff(timeOfFrames(frame)) - outputOffset(base);
    return running < 0 ? GST_CLOCK_TIME_NONE : GstClockTime(running);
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
        if (!released()) {
            lock.unlock();
            result = gst_base_sink_wait_preroll(GST_BASE_SINK(sink));
            lock.lock();
            if (result != GST_FLOW_OK)
                break;
            continue;
        }
        const gint64 frame = frameOf(sample, sink);
        if (hasRoom(frame)) {
            const gint64 frames = gint64(map.size / kFrameBytes);
            if (frame == -2)
                tallyLate(frames);
            else
                place(frame, reinterpret_cast<const float *>(map.data), frames);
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
    if (retiming() && frame >= 0) {
        m_queueStart = frame - gint64(m_queue.size()) / SoundOutput::kChannels;
        m_placedEnd = frame;
    }
    m_play = Play::Playing;
    const gint64 expected = m_queue.empty() ? m_placedEnd : queuedEnd();
    if (expected >= 0 && (frame < 0 || std::abs(frame - expected) <= 2))
        frame = expected;
    if (frame < 0)
        frame = m_output->writtenFrame();
    if (expected >= 0 && frame < expected) {
        const gint64 overlap = std::min(expected - frame, frames);
        tally(OverlapFrames, overlap);
        samples += overlap * SoundOutput::kChannels;
        frames -= overlap;
        frame = expected;
    }
    if (m_queue.empty()) {
        m_queueStart = frame;
    } else if (const gint64 gap = frame - queuedEnd(); gap > 0) {
        m_queue.resize(m_queue.size() + size_t(gap) * SoundOutput::kChannels, 0.0f);
        tally(GapFrames, gap);
        tally(Gaps, 1);
    }
    m_queue.insert(m_queue.end(), samples, samples + frames * SoundOutput::kChannels);
    m_placedEnd = queuedEnd();
    m_output->wake();
}

void SoundFeed::mixInto(gint64 from, gint64 frames, float *mix, gint64 heard)
{
    std::lock_guard lock(m_mutex);
    if (m_interrupted)
        discardQueue();
    if (m_play == Play::Resuming)
        retimeHeld();
    if (m_play != Play::Playing || m_interrupted) {
        noteHeardLocked(heard);
        return;
    }
    dropLate(from);
    if (!m_queue.empty() && m_queueStart < from + frames) {
        const gint64 offset = m_queueStart - from;
        const gint64 count
            = std::min(gint64(m_queue.size()) / SoundOutput::kChannels, frames - offset);
        float *target = mix + offset * SoundOutput::kChannels;
        for (gint64 i = 0; i < count * SoundOutput::kChannels; ++i)
            target[i] += m_queue[size_t(i)];
        keepMixed(count);
        dropFront(count);
    }
    noteHeardLocked(heard);
}

// What waits and was due before output frame `from` is past hearing.
void SoundFeed::dropLate(gint64 from)
{
    const gint64 queued = gint64(m_queue.size()) / SoundOutput::kChannels;
    if (queued == 0 || m_queueStart >= from)
        return;
    const gint64 late = std::min(from - m_queueStart, queued);
    dropFront(late);
    tallyLate(late);
}

void SoundFeed::dropFront(gint64 frames)
{
    m_queue.erase(m_queue.begin(), m_queue.begin() + frames * SoundOutput::kChannels);
    m_queueStart += frames;
}

// The next `frames` of the queue are mixed: kept as long as a recall may
// still take them back.
void SoundFeed::keepMixed(gint64 frames)
{
    const auto mixedEnd
        = [this] { return m_mixedStart + gint64(m_mixed.size()) / SoundOutput::kChannels; };
    if (m_mixed.empty() || mixedEnd() != m_queueStart) {
        m_mixed.clear();
        m_mixedStart = m_queueStart;
    }
    m_mixed.insert(m_mixed.end(), m_queue.begin(),
                   m_queue.begin() + frames * SoundOutput::kChannels);
    const gint64 past = mixedEnd() - m_output->recallableFrames() - m_mixedStart;
    if (past > 0) {
        m_mixed.erase(m_mixed.begin(), m_mixed.begin() + past * SoundOutput::kChannels);
        m_mixedStart += past;
    }
}

// What was mixed for output frame `from` on goes back to the front of the
// queue, as if it had never been taken.
void SoundFeed::takeBackMixed(gint64 from)
{
    const gint64 mixedEnd = m_mixedStart + gint64(m_mixed.size()) / SoundOutput::kChannels;
    const gint64 first = std::max(from, m_mixedStart);
    if (!m_mixed.empty() && first < mixedEnd) {
        if (!m_queue.empty() && m_queueStart > mixedEnd)
            m_queue.insert(m_queue.begin(),
                           size_t(m_queueStart - mixedEnd) * SoundOutput::kChannels, 0.0f);
        m_queue.insert(m_queue.begin(),
                       m_mixed.begin() + (first - m_mixedStart) * SoundOutput::kChannels,
                       m_mixed.end());
        m_queueStart = first;
    }
    m_mixed.clear();
}

// What waits goes on where the resumed pipeline's running time stands at
// the resume point, as soon as the pipeline plays with its new base: it
// does not wait for the medium's next buffer to set its time (a medium
// that ended while held has none), which may come only after the pump has
// written past where the held sound belongs. A sink that paused without
// prerolling stays PLAYING throughout, so a new base is what tells.
void SoundFeed::retimeHeld()
{
    GST_OBJECT_LOCK(m_sink.get());
    const bool playing = GST_STATE(m_sink.get()) == GST_STATE_PLAYING;
    GST_OBJECT_UNLOCK(m_sink.get());
    const GstClockTime base = gst_element_get_base_time(m_sink.get());
    if (!playing || base == m_heldBase)
        return;
    const gint64 frame = frameAt(m_resumeAt, base);
    m_queueStart = frame >= 0 ? frame : m_output->writtenFrame();
    m_placedEnd = queuedEnd();
    if (m_end != End::StillComing)
        m_endFrame = m_placedEnd;
    m_play = Play::Playing;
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

// A buffer far past the sound that waits (a gap in the medium's times)
// waits for that sound to go out and then starts the queue anew where it
// belongs, rather than filling the gap with queued silence. (Held sound
// about to be retimed is no gap: the buffer sets its new time.)
bool SoundFeed::hasRoom(gint64 frame) const
{
    if (m_queue.empty())
        return true;
    if (!retiming() && frame >= 0 && frame - queuedEnd() > kFeedAheadFrames)
        return false;
    return queuedEnd() - m_output->writtenFrame() <= kFeedAheadFrames;
}

bool SoundFeed::needsOutput()
{
    std::lock_guard lock(m_mutex);
    return released() && !m_interrupted && m_end != End::Due;
}

std::optional<QueuedSound> SoundFeed::queuedSound()
{
    std::lock_guard lock(m_mutex);
    if (m_play != Play::Playing || m_interrupted || m_queue.empty())
        return std::nullopt;
    return QueuedSound {queuedEnd(), m_end == End::StillComing};
}

std::optional<gint64> SoundFeed::endToAnnounce()
{
    std::lock_guard lock(m_mutex);
    if (!endIsPlaced())
        return std::nullopt;
    return m_endFrame - kEndNoticeFrames;
}

void SoundFeed::noteHeard(gint64 heard)
{
    std::lock_guard lock(m_mutex);
    noteHeardLocked(heard);
}

// The medium has ended and its last sound is placed, to be played on; a
// held feed's sound waits, and so does its end.
bool SoundFeed::endIsPlaced() const
{
    return m_end == End::Placed && m_play == Play::Playing;
}

void SoundFeed::noteHeardLocked(gint64 heard)
{
    if (endIsPlaced() && heard >= m_endFrame - kEndNoticeFrames && m_sink) {
        m_end = End::Due;
        m_mixed.clear();  // what is left is the output's to play, or to drop at a recall
        dropLate(m_output->writtenFrame());
        m_output->takeLastSound(m_queueStart, std::exchange(m_queue, {}));
        gst_element_post_message(m_sink.get(),
                                 gst_message_new_element(GST_OBJECT(m_sink.get()),
                                                         gst_structure_new_empty(kEndDueMessage)));
    }
}

void SoundFeed::discardQueue()
{
    m_mixed.clear();
    if (m_queue.empty())
        return;
    tally(FlushedFrames, gint64(m_queue.size()) / SoundOutput::kChannels);
    m_queue.clear();
}

// With m_mutex held, which orders the counts' writers: the pump, the
// medium's streaming thread and the strand.
void SoundFeed::tally(Counter counter, gint64 amount)
{
    m_counts[counter].fetch_add(amount, std::memory_order_relaxed);
}

void SoundFeed::tallyLate(gint64 frames)
{
    if (frames <= 0)
        return;
    tally(LateFrames, frames);
    tally(LateDrops, 1);
}

SoundFeed::Counts SoundFeed::counts() const
{
    Counts counts {};
    for (int i = 0; i < kCounters; ++i)
        counts[i] = m_counts[i].load(std::memory_order_relaxed);
    return counts;
}

bool SoundFeed::reportGrowth()
{
    const Counts now = counts();
    if (now == m_reported)
        return false;
    Counts grown {};
    for (int i = 0; i < kCounters; ++i)
        grown[i] = now[i] - m_reported[i];
    m_reported = now;
    logCounts("new since the last report", grown);
    return true;
}

void SoundFeed::logCounts(const char *what, const Counts &counts) const
{
    const auto ms = [](gint64 frames) { return double(frames) * 1000 / SoundOutput::kRate; };
    qCDebug(lcSound,
            "sound feed %d %s (frames): dropped late %lld (%.1f ms, %lld times), silence in gaps "
            "%lld (%.1f ms, %lld times), dropped overlapping %lld, thrown away unheard %lld",
            m_serial, what, qlonglong(counts[LateFrames]), ms(counts[LateFrames]),
            qlonglong(counts[LateDrops]), qlonglong(counts[GapFrames]), ms(counts[GapFrames]),
            qlonglong(counts[Gaps]), qlonglong(counts[OverlapFrames]),
            qlonglong(counts[FlushedFrames]));
}

}  // namespace mci::gst
