#include "media/gst/gstreamerdevice.h"

#include "base/localfiles.h"
#include "base/logging.h"
#include "base/pathcodec.h"
#include "media/gst/busmessages.h"
#include "media/gst/cdtoc.h"
#include "media/gst/gstreamerstart.h"
#include "media/gst/mediabuilders.h"
#include "media/gst/pipelines.h"
#include "media/gst/soundfontbank.h"
#include "media/gst/soundoutput.h"
#include "media/gst/strand.h"
#include "media/gst/videowindow.h"
#include "media/mcierrors.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace mci {

using namespace gst;
using std::chrono::steady_clock;

namespace {

// How long "OPEN" may take before it gives up with ErrOpenTimeout.
constexpr std::chrono::milliseconds kOpenPatience(5000);
// The strand's own deadline comes first; the window waits a moment longer.
constexpr std::chrono::milliseconds kOpenPatienceMargin(250);
// How many media that stopped answering may still hold a thread each before
// no further "OPEN" is tried.
constexpr int kMostLeftBehind = 4;
// A medium still coming down after this long waits on a file that does not answer.
constexpr std::chrono::milliseconds kStuckAfter(1000);
// Deletes a QObject from the event loop: the bus watch may be the sender of
// the signal whose receiver closes the device.
struct LaterDelete
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

std::optional<MediumKind> kindOf(const QString &deviceType)
{
    static const struct
    {
        const char *name;
        MediumKind kind;
    } kinds[] = {{"SEQUENCER", MediumKind::Sequencer},
                 {"WAVEAUDIO", MediumKind::WaveAudio},
                 {"AVIVideo", MediumKind::AviVideo},
                 {"CDAudio", MediumKind::CdAudio}};
    for (const auto &entry : kinds) {
        if (deviceType.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.kind;
    }
    return std::nullopt;
}

}  // namespace

// The per-medium flags and the states they make up (any other combination
// is a fault):
//
//   state                        mode     playActive atEnd streamEnded endDue broken
//   opened, stopped              Stopped  no         no    no          no     no
//   playing                      Playing  yes        no    either      either no
//   paused                       Paused   yes        no    either      either no
//   played to the end            Stopped  no         yes   either*     either* no
//   failed while playing         Stopped  no         any   any         any    yes
//
// (*) A medium with sound ends on endDue once its last picture, if it has
// pictures, is on screen (lastPicture, or streamEnded); one without sound on
// streamEnded. STOP and a CD track change bring every flag but broken
// back to the first row; broken goes only with the medium.
struct GstDevice::Medium
{
    MediumKind kind = MediumKind::WaveAudio;
    int cdTrack = 0;  // the track the CD pipeline is on

    int mode = ModeStopped;
    bool playActive = false;  // a play() whose end or failure is still to be reported
    bool atEnd = false;  // the medium (the track, for CD) has played to its end
    bool streamEnded = false;  // the pipeline's end of stream: every sink has had all
    bool endDue = false;  // the shared output has written the last of the sound and plays it soon
    bool lastPicture = false;  // the last picture is on screen
    bool broken = false;  // the stream failed; only a new "OPEN" helps
    bool rewinding = false;  // a STOP's rewind is still under way on the strand
    qint32 lastPositionMs = 0;  // where a pause, stop or track change left the position

    std::shared_ptr<Stream> stream;
    std::unique_ptr<VideoWindow> window;
    std::unique_ptr<QSocketNotifier, LaterDelete> busWatch;
    Strand strand;  // declared last: let go first, once the stream's last job is posted

    ~Medium()
    {
        if (busWatch)
            busWatch->setEnabled(false);
        // Nothing more is heard from now on; the pipeline comes down on the
        // strand, after whatever it is still doing there.
        stream->feed->interrupt();
        strand.post([stream = std::move(stream)]() mutable { stream.reset(); });
    }

    // What the open found out, which nothing changes afterwards.
    const QString &name() const { return stream->name; }
    qint32 lengthMs() const { return stream->lengthMs; }
    const CdToc &toc() const { return stream->toc; }
    bool hasVideo() const { return stream->clipSize.isValid(); }

    GstElement *pipeline() const { return stream->pipeline.get(); }
    GstBus *bus() const { return stream->bus.get(); }
    SoundFeed &feed() const { return *stream->feed; }

    // The end has come when the shared output has written the last of the
    // medium's sound and plays it within moments, and the last picture is
    // on screen, so that the next entry's commands run meanwhile; for a
    // medium without sound, when the pipeline has ended.
    bool playedOut() const
    {
        if (!feed().hasSound())
            return streamEnded;
        return endDue && (streamEnded || lastPicture || !stream->clipSize.isValid());
    }

    qint32 startMs() const { return kind == MediumKind::CdAudio ? toc().trackStartMs(cdTrack) : 0; }
    qint32 spanMs() const
    {
        return kind == MediumKind::CdAudio ? toc().trackLengthMs(cdTrack) : lengthMs();
    }
};

GstDevice::Options GstDevice::Options::fromEnvironment()
{
    Options options;
    const QString cdDevice = pathcodec::decode(qgetenv("ZORVI_CD_DEVICE"));
    if (!cdDevice.isEmpty())
        options.cdDevice = cdDevice;
    options.fakeSinks = qEnvironmentVariable("ZORVI_FAKE_SINKS") == u"1";
    return options;
}

GstDevice::GstDevice(QObject *parent) : GstDevice(Options::fromEnvironment(), parent) {}

GstDevice::GstDevice(Options options, QObject *parent)
    : MciDevice(parent), m_options(std::move(options))
{
    startGstreamer();
}

GstDevice::~GstDevice()
{
    close();
}

void GstDevice::preloadSoundfont(const QString &path)
{
    soundfonts::preload(path);
    startWarmUp();
}

bool GstDevice::letGoOfStuckMedia(std::chrono::milliseconds patience)
{
    return Strand::waitLeftBehind(patience);
}

void GstDevice::setProbes(Probes probes)
{
    m_probes = std::make_shared<const Probes>(std::move(probes));
}

// ---- Opening ---------------------------------------------------------------

// The medium is made and prerolled on a strand of its own while the event
// loop runs, so a file on a share that does not answer never stops the
// window. An open that gives up leaves the strand to finish and bring the
// half-made medium down whenever its file answers; while kMostLeftBehind
// such strands still wait, no further open is tried.
int GstDevice::open(const QString &deviceType, const QString &fileName)
{
    close();
    const std::optional<MediumKind> kind = kindOf(deviceType);
    if (!kind)
        return ErrUnknownDeviceType;
    const QString name = *kind == MediumKind::CdAudio ? m_options.cdDevice : fileName;
    if (!startGstreamer() || !haveElements(elementsFor(*kind, m_options.fakeSinks), name))
        return ErrMissingElement;
    if (const int stuck = Strand::stuckFor(kStuckAfter); stuck >= kMostLeftBehind) {
        qCWarning(zorviLog, "not opening %s: %d earlier files still do not answer",
                  qUtf8Printable(name), stuck);
        return ErrOpenTimeout;
    }
    if (!m_output)
        m_output = SoundOutput::shared(m_options.fakeSinks);
    if (!m_output)
        return ErrMissingElement;
    const Opening opening {*kind,
                           name,
                           m_chosenTrack,
                           m_options.soundfont,
                           m_probes ? *m_probes : Probes {},
                           steady_clock::now() + kOpenPatience};
    auto medium = std::make_unique<Medium>();
    medium->kind = *kind;
    medium->stream = std::make_shared<Stream>();
    medium->stream->feed = std::make_shared<SoundFeed>(m_output);
    m_output->add(medium->stream->feed);
    if (*kind == MediumKind::AviVideo) {
        medium->window = std::make_unique<VideoWindow>(
            pathcodec::displayName(localfiles::absolutePath(name).section(u'/', -1)));
        medium->stream->frames = medium->window->frames();
    }
    medium->strand.post([opening, stream = medium->stream] { openStream(opening, *stream); });
    if (!medium->strand.waitIdle(opening.deadline + kOpenPatienceMargin)) {
        qCWarning(zorviLog, "opening %s took too long: the file does not answer",
                  qUtf8Printable(name));
        return ErrOpenTimeout;  // the medium comes down on its strand when the file answers
    }
    if (medium->stream->error != NoError)
        return medium->stream->error;
    adopt(std::move(medium));
    return NoError;
}

// The opened medium becomes the device's: on the track the open chose, its
// window sized to the clip.
void GstDevice::adopt(std::unique_ptr<Medium> medium)
{
    medium->cdTrack = medium->stream->cdTrack;
    if (medium->window)
        medium->window->setClipSize(medium->stream->clipSize);
    m_medium = std::move(medium);
    watchBus();
}

// ---- Bus -------------------------------------------------------------------

void GstDevice::watchBus()
{
    GPollFD fd;
    gst_bus_get_pollfd(m_medium->bus(), &fd);
    m_medium->busWatch.reset(new QSocketNotifier(fd.fd, QSocketNotifier::Read, this));
    connect(m_medium->busWatch.get(), &QSocketNotifier::activated, this, &GstDevice::drainBus);
}

// Handles what the pipeline posted. After a report the rest waits for the
// next wake-up: the report's receivers may have closed the device.
void GstDevice::drainBus()
{
    if (m_medium && !settleRewind())
        return;
    while (m_medium) {
        MessagePtr message(gst_bus_pop(m_medium->bus()));
        if (!message || report(message.get()))
            return;
    }
}

// Returns true when it emitted playEnded() or playFailed().
bool GstDevice::report(GstMessage *message)
{
    Medium &medium = *m_medium;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ELEMENT:
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
            medium.streamEnded = true;
        else if (isEndDue(message))
            medium.endDue = true;
        else if (isLastPicture(message))
            medium.lastPicture = true;
        if (!medium.playActive || !medium.playedOut())
            return false;
        medium.atEnd = true;
        medium.playActive = false;
        medium.mode = ModeStopped;
        Q_EMIT playEnded();
        return true;
    case GST_MESSAGE_ERROR:
        noteStreamError(message);
        if (!medium.playActive)
            return false;
        medium.playActive = false;
        medium.mode = ModeStopped;
        Q_EMIT playFailed(ErrStream);
        return true;
    case GST_MESSAGE_LATENCY: gst_bin_recalculate_latency(GST_BIN(medium.pipeline())); return false;
    default: return false;
    }
}

// The first error of a failing stream is the one worth a line on stderr;
// the elements downstream of it follow with their own. A broken medium
// has nothing more for the shared output, which may then stand by.
void GstDevice::noteStreamError(GstMessage *message)
{
    Medium &medium = *m_medium;
    if (!medium.broken)
        qCWarning(zorviLog, "playing %s failed: %s", qUtf8Printable(medium.name()),
                  qUtf8Printable(errorText(message)));
    medium.broken = true;
    medium.feed().interrupt();
}

// A command takes what is already on the bus into account without reporting
// it: the play it would have been reported for is over. `endCounts` says
// whether an end of stream still describes where the pipeline is (it does
// not after a flushing seek).
void GstDevice::absorbPendingMessages(bool endCounts)
{
    Medium &medium = *m_medium;
    while (MessagePtr message {gst_bus_pop(medium.bus())}) {
        switch (GST_MESSAGE_TYPE(message.get())) {
        case GST_MESSAGE_EOS: medium.streamEnded = medium.streamEnded || endCounts; break;
        case GST_MESSAGE_ELEMENT:
            medium.endDue = medium.endDue || (endCounts && isEndDue(message.get()));
            medium.lastPicture = medium.lastPicture || (endCounts && isLastPicture(message.get()));
            break;
        case GST_MESSAGE_ERROR: noteStreamError(message.get()); break;
        default: break;
        }
    }
    medium.atEnd = medium.atEnd || (endCounts && medium.playedOut());
}

// A play() from the end of the medium plays nothing and ends at once; the
// end is still reported from the event loop, not from inside play().
void GstDevice::finishPlayLater()
{
    QTimer::singleShot(0, this, [this, serial = m_playSerial] {
        if (!m_medium || serial != m_playSerial || !m_medium->playActive)
            return;
        m_medium->playActive = false;
        m_medium->mode = ModeStopped;
        Q_EMIT playEnded();
    });
}

// ---- Commands --------------------------------------------------------------

int GstDevice::play()
{
    if (!m_medium)
        return ErrNotOpen;
    Medium &medium = *m_medium;
    if (!awaitRewind())
        return ErrOpenTimeout;
    absorbPendingMessages(true);
    if (medium.broken)
        return ErrStream;
    if (medium.kind == MediumKind::CdAudio) {
        const int error = goToTrack(trackToPlay());
        if (error != NoError)
            return error;
    }
    ++m_playSerial;
    medium.playActive = true;
    medium.mode = ModePlaying;
    if (medium.atEnd) {
        finishPlayLater();
        return NoError;
    }
    joinOutput(medium);
    GstElement *pipeline = medium.pipeline();
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        medium.feed().hold(gst_element_get_base_time(pipeline));
        medium.playActive = false;
        medium.mode = ModeStopped;
        return ErrStream;
    }
    if (medium.hasVideo())
        medium.window->show();
    return NoError;
}

int GstDevice::pause()
{
    if (!m_medium)
        return ErrNotOpen;
    Medium &medium = *m_medium;
    if (medium.mode != ModePlaying)
        return NoError;
    medium.lastPositionMs = position() - medium.startMs();
    // Held first: the appsink's streaming thread, should it wait for room
    // in the feed, holds the lock the state change needs, and lets it go
    // once held. What the output has written and the server not yet taken
    // is taken back (the end of the entry before too, should it still be
    // ending): a resumed play goes on with the first sound not heard.
    GstElement *pipeline = medium.pipeline();
    const gint64 recallFrom = m_output->recallPoint();
    const GstClockTime resumeAt
        = medium.feed().hold(gst_element_get_base_time(pipeline), recallFrom);
    m_output->recall(recallFrom);
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // A pipeline that cannot pause is broken: the play is over, as
        // after a stream error, rather than "playing" with nothing heard.
        qCWarning(zorviLog, "pausing %s failed", qUtf8Printable(medium.name()));
        medium.broken = true;
        medium.feed().interrupt();
        medium.playActive = false;
        medium.mode = ModeStopped;
        return ErrStream;
    }
    if (GST_CLOCK_TIME_IS_VALID(resumeAt))
        gst_element_set_start_time(pipeline, resumeAt);
    medium.mode = ModePaused;
    return NoError;
}

// Complete when it returns: nothing more of the medium is heard, and the
// rewind goes on on the strand.
int GstDevice::stop()
{
    if (!m_medium)
        return NoError;
    Medium &medium = *m_medium;
    const bool stopsAPlay = medium.playActive;
    medium.playActive = false;
    medium.mode = ModeStopped;
    if (!medium.broken)
        startRewind(std::nullopt);
    // A stop of a play takes back what the output has written and the
    // server not yet taken (the rewind has thrown the medium's sound away),
    // the end of the entry before too, should it still be ending; the stop
    // of an entry that has ended (the next entry's commands) lets its own
    // end play out.
    if (stopsAPlay)
        m_output->recall(m_output->recallPoint());
    return NoError;
}

int GstDevice::close()
{
    m_medium.reset();
    return NoError;
}

// The medium runs on the shared output's clock, and starts its sound (and
// its pictures) just after what the output has already written: right
// after the entry before, whose end was announced while its last sound was
// still to be heard, and none of it too late to be heard.
void GstDevice::joinOutput(Medium &medium)
{
    GstElement *pipeline = medium.pipeline();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), m_output->clock());
    medium.feed().release();
    m_output->wakeFromStandby();
    gst_pipeline_set_delay(GST_PIPELINE(pipeline), m_output->startDelay());
}

// Back to the start of the medium, or of `track` on a CD (in the source's
// normal mode time 0 is the start of the current track), paused. The seek
// flushes, which waits for the streaming thread, and that may be stuck in
// a read that does not return: the strand does it. Nothing of the medium
// is heard from now on, and until the rewind is settled what the pipeline
// posts says nothing of where it stands.
void GstDevice::startRewind(std::optional<int> track)
{
    Medium &medium = *m_medium;
    medium.feed().interrupt();
    medium.rewinding = true;
    medium.atEnd = medium.streamEnded = medium.endDue = medium.lastPicture = false;
    medium.lastPositionMs = 0;
    medium.strand.post([stream = medium.stream, track] {
        GstElement *pipeline = stream->pipeline.get();
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        stream->rewound = track
            ? gst_element_seek(pipeline, 1.0, gst_format_get_by_nick("track"), GST_SEEK_FLAG_FLUSH,
                               GST_SEEK_TYPE_SET, *track - 1, GST_SEEK_TYPE_NONE, -1)
            : gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
        stream->feed->restart();
    });
}

// Takes a rewind that the strand has finished into account; false while it
// is still under way.
bool GstDevice::settleRewind()
{
    Medium &medium = *m_medium;
    if (!medium.rewinding)
        return true;
    const bool done = medium.strand.idle();
    absorbPendingMessages(false);
    if (!done)
        return false;
    medium.rewinding = false;
    medium.broken = medium.broken || !medium.stream->rewound;
    return true;
}

// A command that needs the pipeline where the rewind leaves it waits for
// it as an open waits for its file, with the event loop running.
bool GstDevice::awaitRewind()
{
    Medium &medium = *m_medium;
    if (medium.rewinding && !medium.strand.waitIdle(steady_clock::now() + kOpenPatience)) {
        qCWarning(zorviLog, "%s does not answer", qUtf8Printable(medium.name()));
        return false;
    }
    return settleRewind();
}

// Moves the CD pipeline to the start of `track` when it is on another one.
int GstDevice::goToTrack(int track)
{
    Medium &medium = *m_medium;
    if (!medium.toc().hasAudioTrack(track))
        return ErrBadTrack;
    if (track == medium.cdTrack)
        return NoError;
    startRewind(track);
    if (!awaitRewind())
        return ErrOpenTimeout;
    if (medium.broken)
        return ErrStream;
    medium.cdTrack = track;
    return NoError;
}

int GstDevice::trackToPlay() const
{
    return m_chosenTrack.value_or(m_medium->toc().firstAudioTrack());
}

// ---- Queries ---------------------------------------------------------------

int GstDevice::mode() const
{
    return m_medium ? m_medium->mode : ModeNotOpen;
}

qint32 GstDevice::length() const
{
    return m_medium ? m_medium->lengthMs() : 0;
}

// While stopped the position is exactly the start, after the end exactly the
// end. While playing it is the pipeline's running time on the shared
// output's clock, which is what is heard: every seek the device makes is a
// flushing one to the start of the medium or of a track, so running time
// and the position in the medium (the track) are the same. It never goes
// back within a play, as the lead given to a resumed play would have it.
qint32 GstDevice::position() const
{
    if (!m_medium)
        return 0;
    const Medium &medium = *m_medium;
    if (medium.atEnd)
        return medium.startMs() + medium.spanMs();
    if (medium.mode == ModeStopped)
        return medium.startMs();
    if (medium.mode == ModePlaying) {
        const GstClockTimeDiff running = GST_CLOCK_DIFF(
            gst_element_get_base_time(medium.pipeline()), gst_clock_get_time(m_output->clock()));
        const qint32 heardMs = std::clamp(running < 0 ? 0 : nsToMs(running), 0, medium.spanMs());
        return medium.startMs() + std::max(medium.lastPositionMs, heardMs);
    }
    return medium.startMs() + medium.lastPositionMs;
}

// A track the disc lacks is still the one chosen: the play that follows
// fails with ErrBadTrack rather than playing an earlier choice.
int GstDevice::setTrack(qint32 track)
{
    m_chosenTrack = track;
    if (m_medium && m_medium->kind == MediumKind::CdAudio && !m_medium->toc().hasAudioTrack(track))
        return ErrBadTrack;
    return NoError;
}

// Media other than CD audio are one track, number 1.
qint32 GstDevice::trackLength(qint32 track) const
{
    if (!m_medium)
        return 0;
    if (m_medium->kind == MediumKind::CdAudio)
        return m_medium->toc().trackLengthMs(track);
    return track == 1 ? m_medium->lengthMs() : 0;
}

qint32 GstDevice::trackPosition(qint32 track) const
{
    if (!m_medium || m_medium->kind != MediumKind::CdAudio)
        return 0;
    return m_medium->toc().trackStartMs(track);
}

}  // namespace mci
