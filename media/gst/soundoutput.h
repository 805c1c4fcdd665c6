#pragma once

#include "media/gst/handles.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace mci::gst {

class SoundFeed;

// Sound that waits in a feed to be written: where it ends, and whether the
// medium has more to come after it.
struct QueuedSound
{
    gint64 end = 0;
    bool stillComing = false;
};

// The one sound output of the process: a pipeline
//   appsrc ! audioconvert ! audioresample ! <sink>
// started once and kept for the life of the process, so that no change of
// entry reconnects to the sound server. Every medium's pipeline ends in an
// appsink whose sound (in kFormatCaps) a SoundFeed hands over; the output's
// own streaming thread, the pump, mixes the feeds a step at a time (the
// sound server's period: 10 ms, 40 ms at PipeWire) into one continuous
// stream, silence where no feed has sound (written 2 ms at a
// time, just ahead of what is heard, so that the next entry follows the
// last one closely).
//
// Timing: the output and every medium run on the system's monotonic clock,
// which goes on whatever the sound server does; the sink follows that
// clock. A buffer with running time r in a medium whose base time is B is
// placed at the output's running time B + r - outputBase, which the sink
// plays when the clock reaches B + r: the same moment the medium's pictures
// are shown. Output frame f is heard at outputBase + f / kRate.
//
// The sound server: when it goes away (a crash, a restart, a server that
// was never there) or stops answering (its sink takes nothing for 200 ms,
// or, before it first takes more than its buffer, for 3 s),
// a pipeline with a silent sink that keeps real time takes over, so
// positions move and ends are heard as before; a keeper thread asks for
// the server again twice a second while something plays, and puts the
// server's sink back as soon as one answers. The bus is read as it is
// posted; the keeper makes every state change but the wake of a play,
// which comes from the user-interface thread.
//
// Standby: once no feed has needed the output for a second (nothing plays,
// nothing is left to hear), the output pipeline goes back to READY. That
// closes the stream at the sound server (the connection to the server
// stays: the sink keeps it until NULL) and stops the pump, so that a paused
// or stopped player wakes nobody. The next play wakes the output first; its
// frames go on from where they stood, so the time line above holds.
class SoundOutput
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr const char *kFormatCaps
        = "audio/x-raw,format=F32LE,rate=48000,channels=2,layout=interleaved";

    // The output of the process (one that plays into the sound server, one
    // with a silent sink that keeps real time); started on first use, null
    // if even the silent sink cannot play.
    static std::shared_ptr<SoundOutput> shared(bool fakeSink);
    ~SoundOutput();

    GstClock *clock() const { return m_clock.get(); }
    GstClockTime baseTime() const { return m_baseTime.load(); }
    // How far from now a medium that starts now places its first sound:
    // right after what the output has already written and the last sound of
    // the entry before, so that it follows that sound without a gap (the
    // entry's end is announced while its last sound is still to be heard);
    // a few milliseconds later if the output is about to write on, so that
    // the first sound has time to come and is heard whole.
    GstClockTime startDelay();

    void add(const std::shared_ptr<SoundFeed> &feed);
    // Before a medium plays, with its feed released: out of standby, should
    // the output be in it. On the user-interface thread.
    void wakeFromStandby();
    bool inStandby() const;
    // Whether the sound reaches a sound server or device now, rather than
    // the silent sink that stands in while there is none.
    bool isHeard() const { return m_heard.load(); }
    // Whether the pipeline's bus holds messages nobody has read.
    bool hasUnreadMessages() const;
    // A feed has new sound: the pump, should it be waiting, writes it now.
    void wake();
    // A feed's medium has placed its last sound: its end is announced when
    // due (see SoundFeed::kEndNoticeFrames).
    void endPlaced();

    // The last sound of a medium whose end has been announced, from output
    // frame `start` on: the output plays it out whatever becomes of the
    // medium (the next entry's commands close it meanwhile).
    void takeLastSound(gint64 start, std::vector<float> samples);
    // A stop or pause: the pump writes anew from output frame `from` on (a
    // recallPoint()), over what it had written there, without the last
    // sounds of entries before. What a held feed took back (see
    // SoundFeed::hold()) waits for the resumed play; the sound of a stopped
    // one is gone.
    void recall(gint64 from);
    // The first output frame that a recall can still write anew: past what
    // the sound server has taken from the output.
    gint64 recallPoint() const;
    // How far past what is heard the output may have written: what a feed
    // keeps for a recall.
    gint64 recallableFrames() const;

    // Output frames (at kRate) since the output started.
    gint64 heardFrame() const;
    // The frame the pump writes next: where it stopped, or the recall point
    // if a recall has come since and lies before that.
    gint64 writtenFrame() const;

private:
    struct ClockUnref
    {
        void operator()(GstClock *clock) const { gst_object_unref(clock); }
    };

    explicit SoundOutput(bool wantsServer);
    bool start(ElementPtr sink);
    PipelinePtr build(ElementPtr sink);
    bool adopt(PipelinePtr pipeline);
    void noteSink(GstElement *sink);
    bool play();
    bool replaceSink(ElementPtr sink, bool heard);
    void leaveServer(const char *why);
    bool stalled();
    void enterStandby();
    void keep();
    std::optional<std::chrono::steady_clock::time_point> announceDueEnds();
    void lookAfterOutput();
    void reportCounts();
    void askAgainForServer();
    void callKeeper();
    static GstBusSyncReply onMessage(GstBus *bus, GstMessage *message, gpointer self);

    static void onNeedData(GstAppSrc *src, guint length, gpointer self);
    std::vector<std::shared_ptr<SoundFeed>> liveFeeds();
    gint64 nextChunkFrames();
    std::optional<QueuedSound> waitForNextChunk();
    bool anyFeedNeedsOutput();
    void noteWhetherNeeded(bool needed);
    void pushNextChunk(GstAppSrc *src, gint64 frames);
    void mixLastSounds(gint64 from, gint64 frames, float *mix);
    std::optional<gint64> lastSoundsEnd();

    const bool m_wantsServer;  // false for the silent output of tests and benchmarks
    const std::unique_ptr<GstClock, ClockUnref> m_clock;
    PipelinePtr m_pipeline;
    std::atomic<GstAppSrc *> m_source {nullptr};  // the pipeline's, whose pump is heard
    std::atomic<GstClockTime> m_baseTime {0};
    std::atomic<gint64> m_nextFrame {0};
    std::atomic<gint64> m_recallFrom {-1};  // where the pump writes on: -1 where it stopped
    // Of the present sink (see noteSink()).
    std::atomic<gint64> m_sinkBufferFrames {0};
    std::atomic<gint64> m_chunkFrames {kRate / 100};
    std::atomic<gint64> m_recallAfterFrames {0};
    // With m_stateMutex: where the frames stood when the pipeline last went
    // to PLAYING, and where the keeper last saw them move on, and when.
    gint64 m_playedFrom = 0;
    gint64 m_seenWritten = 0;
    std::chrono::steady_clock::time_point m_seenMoving;
    std::mutex m_mutex;  // guards m_feeds and m_woken
    std::condition_variable m_wakeUp;
    bool m_woken = false;
    std::vector<std::weak_ptr<SoundFeed>> m_feeds;
    std::optional<std::chrono::steady_clock::time_point> m_unneededSince;  // the pump's own

    struct LastSound
    {
        gint64 start;  // the output frame of samples[0]
        std::vector<float> samples;  // interleaved

        gint64 end() const { return start + gint64(samples.size()) / kChannels; }
    };
    std::mutex m_lastSoundsMutex;  // taken after a feed's, never before
    std::vector<LastSound> m_lastSounds;

    // The pipeline's state and sink; changed by the keeper, and by a wake.
    mutable std::mutex m_stateMutex;
    bool m_standby = false;
    std::atomic<bool> m_heard {false};
    std::chrono::steady_clock::time_point m_lastAsked;  // for the server, by the keeper
    std::chrono::steady_clock::time_point m_lastReport;  // of the feeds' counts, by the keeper

    // What the keeper is called for.
    std::mutex m_keeperMutex;
    std::condition_variable m_keeperCall;
    bool m_quit = false;
    bool m_called = false;
    std::atomic<bool> m_sinkFailed {false};
    std::atomic<bool> m_standbyAsked {false};
    std::thread m_keeper;
};

// One medium's sound on its way to the output. The medium's appsink calls
// in on its streaming thread, the output's pump takes the sound on its own,
// the device commands it from the user-interface thread (and restarts it
// from the medium's strand). It must outlive the medium's pipeline.
//
// Its state, under m_mutex: m_play and m_end change apart from each other,
// and each only as below (UI: the user-interface thread; streaming: the
// medium's streaming thread; pump: the output's).
//
//   m_play         the medium's sound                     entered from, by
//   Held           is not taken; none waits               the start; any, by hold() with none
//                                                         waiting (UI) or restart() (strand)
//   HeldWithSound  is not taken; what waits stays there,  any, by hold() with sound waiting (UI)
//                  unheard
//   Resuming       is taken, but what waits is not mixed  HeldWithSound, by release() (UI)
//                  until its time is set anew: by the
//                  resumed pipeline's base time once it
//                  plays, or by the next buffer placed if
//                  that comes first
//   Playing        is taken and mixed as it comes         Held, by release() (UI); Resuming, by
//                                                         the next buffer placed (streaming) or
//                                                         retimeHeld() (pump)
//
//   m_end          the medium's end                       entered from, by
//   StillComing    is still to come                       the start; any, by restart() (strand)
//   Placed         has come: the last buffer is placed,   StillComing, by onEos() (streaming)
//                  and m_endFrame is where it ends
//   Due            is heard within kEndNoticeFrames:      Placed, by the pump or the keeper once
//                  kEndDueMessage is posted and what      the output is that close to it while
//                  waits is the output's to play out      Playing
//
// m_interrupted stands apart: set by interrupt() (UI, before a flushing
// seek or the end of the pipeline), cleared by restart() (strand). While it
// is set the streaming thread takes nothing more and the pump throws away
// what waits and mixes nothing, whatever m_play says; an end already placed
// is still posted once due. m_sink is set once, by attach(), before the
// first play; the pump reads it only once a play has begun.
class SoundFeed
{
public:
    explicit SoundFeed(std::shared_ptr<SoundOutput> output);
    ~SoundFeed();

    // Configures the medium's appsink (caps, callbacks); the medium then
    // has sound. On the thread that builds the branch.
    void attach(GstAppSink *sink);
    bool hasSound() const { return m_attached.load(); }

    // Playing: sound is taken from the medium from now on.
    void release();
    // Paused: no more is taken; what waits is not played but kept for the
    // resumed play, together with what was mixed for output frame
    // `recallFrom` on, should there be one, which the output's recall()
    // writes anew.
    // Returns the running time of the medium's pipeline (whose base time is
    // `base`) at which the first sound not heard is, where a resumed play
    // should go on; GST_CLOCK_TIME_NONE if nothing was placed.
    GstClockTime hold(GstClockTime base, std::optional<gint64> recallFrom = std::nullopt);
    // Before a flushing seek or the end of the pipeline: the streaming
    // thread, should it wait for room, returns at once.
    void interrupt();
    // After a flushing seek: empty, held, and no end heard.
    void restart();

    // Adds the sound due in [from, from + frames) output frames into `mix`;
    // on the output's streaming thread. Posts kEndDueMessage on the
    // medium's bus once the output will play the medium's last frame within
    // kEndNoticeFrames, and hands it what is left to play.
    void mixInto(gint64 from, gint64 frames, float *mix, gint64 heard);
    // After the chunk that mixInto() filled counts as written.
    void noteWritten();
    // The sound that waits to be mixed; nothing if none waits.
    std::optional<QueuedSound> queuedSound();
    // Playing with sound still to come, or sound or the end still to hear.
    bool needsOutput();
    // When the medium's end is still to be announced, the output frame at
    // which the output should announce it.
    std::optional<gint64> endToAnnounce();
    void noteHeard(gint64 heard);

    static constexpr const char *kEndDueMessage = "zorvi-end-due";
    // How long before a medium's last sound is heard its end is announced,
    // so that the next entry's commands run meanwhile and its sound follows
    // the last one's at once. What is left of the medium's sound then goes
    // to the output (SoundOutput::takeLastSound()), which plays it out
    // unless the next entry is stopped or paused first. The end comes no
    // earlier than the medium's end of stream reaches its feed: the feed
    // holds kFeedAheadFrames past what the output has written.
    static constexpr gint64 kEndNoticeFrames = SoundOutput::kRate * 100 / 1000;

    // What became of the medium's sound other than being mixed on time,
    // since the feed was made: the first place to look when the sound
    // crackles. Kept whatever the log says; logged on zorvi.sound's debug
    // lines when the feed goes and, at most once a second, while they grow.
    enum Counter {
        LateFrames,  // dropped: their time had passed when the output came to them
        LateDrops,  // how often: once for each chunk of the output that found some, and each
                    // buffer due before the output began
        GapFrames,  // silence put between buffers that did not meet
        Gaps,
        OverlapFrames,  // dropped: they overlapped sound already placed
        FlushedFrames,  // thrown away unheard: a stop, a rewind, a failed stream, a close
        kCounters
    };
    using Counts = std::array<gint64, kCounters>;
    // From any thread.
    Counts counts() const;
    // On the output's keeper: logs what the counts grew by since the last
    // time, if they did. Returns whether they had.
    bool reportGrowth();

private:
    static GstFlowReturn onSample(GstAppSink *sink, gpointer self);
    static void onEos(GstAppSink *sink, gpointer self);
    GstFlowReturn take(GstSample *sample, GstElement *sink);
    gint64 frameOf(GstSample *sample, GstElement *sink) const;
    GstClockTimeDiff outputOffset(GstClockTime base) const;
    gint64 frameAt(GstClockTime running, GstClockTime base) const;
    GstClockTime runningAt(gint64 frame, GstClockTime base) const;
    void place(gint64 frame, const float *samples, gint64 frames);
    gint64 queuedEnd() const;
    // For the medium's next buffer, due at `frame` (-1: unknown); with m_mutex held.
    bool hasRoom(gint64 frame = -1) const;
    void retimeHeld();
    void dropLate(gint64 from);
    void dropFront(gint64 frames);
    void keepMixed(gint64 frames);
    void takeBackMixed(gint64 from);
    bool endIsPlaced() const;
    void noteHeardLocked(gint64 heard);
    void discardQueue();
    void tally(Counter counter, gint64 amount);
    void tallyLate(gint64 frames);
    void logCounts(const char *what, const Counts &counts) const;

    enum class Play { Held, HeldWithSound, Resuming, Playing };
    enum class End { StillComing, Placed, Due };
    bool released() const { return m_play == Play::Resuming || m_play == Play::Playing; }
    // Sound waits whose time is set anew when the play resumes.
    bool retiming() const { return m_play == Play::HeldWithSound || m_play == Play::Resuming; }

    const std::shared_ptr<SoundOutput> m_output;
    const int m_serial;  // names the feed in the log
    std::atomic<bool> m_attached {false};
    ElementPtr m_sink;  // posts the due end into the medium's pipeline

    std::mutex m_mutex;
    std::condition_variable m_room;
    std::vector<float> m_queue;  // interleaved, m_queue[0] due at m_queueStart
    gint64 m_queueStart = 0;
    gint64 m_placedEnd = -1;  // the frame after the last one placed
    // The sound mixed lately, m_mixed[0] at m_mixedStart: what a hold can
    // take back while the output may still write it anew.
    std::vector<float> m_mixed;
    gint64 m_mixedStart = 0;
    Play m_play = Play::Held;
    GstClockTime m_resumeAt = GST_CLOCK_TIME_NONE;  // where the latest hold() left the medium
    GstClockTime m_heldBase = GST_CLOCK_TIME_NONE;  // the pipeline's base time at that hold()
    bool m_interrupted = false;
    End m_end = End::StillComing;
    gint64 m_endFrame = 0;

    // Counted under m_mutex, read without it.
    std::array<std::atomic<gint64>, kCounters> m_counts {};
    Counts m_reported {};  // the keeper's: the counts its last line went up to
};

}  // namespace mci::gst
