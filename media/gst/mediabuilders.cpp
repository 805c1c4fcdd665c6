#include "media/gst/mediabuilders.h"

#include "base/localfiles.h"
#include "base/logging.h"
#include "base/pathcodec.h"
#include "media/gst/busmessages.h"
#include "media/gst/pipelines.h"
#include "media/gst/smfreader.h"
#include "media/gst/soundfontbank.h"

#include <QFile>

#include <gst/video/video.h>

namespace mci::gst {

using std::chrono::steady_clock;

namespace {

constexpr qint64 kMaxMidiBytes = 16 * 1024 * 1024;
constexpr qint64 kWaveHeaderBytes = 64 * 1024;  // where a WAV file's chunks before its samples end

std::chrono::milliseconds remaining(steady_clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

AudioOutput audioOutput(const Opening &opening, Stream &stream)
{
    return {stream.feed.get(), opening.probes.firstAudioBuffer};
}

// ---- SEQUENCER -------------------------------------------------------------

int prepareMidi(const Opening &opening, Stream &stream)
{
    const QString &path = stream.name;
    QFile file;
    if (!localfiles::openForReading(file, path))
        return ErrFileNotFound;
    QString why = QStringLiteral("larger than any MIDI file");
    std::optional<QByteArray> smf;
    if (file.size() <= kMaxMidiBytes)
        smf = standardMidiFile(file.readAll(), &why);
    const std::optional<SmfInfo> info = smf ? readSmf(*smf, &why) : std::nullopt;
    if (!info) {
        qCWarning(zorviLog, "%s is not a standard MIDI file: %s", qUtf8Printable(path),
                  qUtf8Printable(why));
        return ErrBadMidi;
    }
    soundfonts::Borrowed borrowed
        = soundfonts::borrow(opening.soundfont, remaining(opening.deadline));
    switch (borrowed.outcome) {
    case soundfonts::Borrowed::Outcome::Ready: borrowed.lease.keepLoaded(info->programs); break;
    case soundfonts::Borrowed::Outcome::TimedOut:
        qCWarning(zorviLog, "the soundfont %s is still loading", qUtf8Printable(opening.soundfont));
        return ErrOpenTimeout;
    case soundfonts::Borrowed::Outcome::Missing:
        qCWarning(zorviLog, "cannot load the soundfont %s: %s", qUtf8Printable(opening.soundfont),
                  qUtf8Printable(borrowed.problem));
        return ErrNoSoundfont;
    }
    stream.lengthMs = info->lengthMs();
    stream.midi = std::make_unique<MidiSource>(*info, std::move(borrowed.lease));
    stream.pipeline = midiPipeline(stream.midi->makeElement(), audioOutput(opening, stream));
    return NoError;
}

// ---- Files: every kind but CDAudio -----------------------------------------

// Names outside the file system (an address, pipeline text) are simply
// files that do not exist; the path reaches GStreamer only as a location.
int prepareFile(const Opening &opening, Stream &stream)
{
    const QString &fileName = opening.fileName;
    if (!localfiles::isFile(fileName) || !localfiles::isReadable(fileName)) {
        qCWarning(zorviLog, "cannot open %s: %s", qUtf8Printable(fileName),
                  localfiles::isFolder(fileName)     ? "it is a folder"
                      : localfiles::isFile(fileName) ? "it may not be read"
                                                     : "there is no such file");
        return ErrFileNotFound;
    }
    stream.name = localfiles::absolutePath(fileName);
    QFile probe;
    if (!localfiles::openForReading(probe, stream.name)) {
        qCWarning(zorviLog, "cannot open %s: %s", qUtf8Printable(stream.name),
                  qUtf8Printable(probe.errorString()));
        return ErrFileNotFound;
    }
    if (probe.size() == 0) {
        qCWarning(zorviLog, "cannot open %s: the file is empty", qUtf8Printable(stream.name));
        return opening.kind == MediumKind::Sequencer ? ErrBadMidi : ErrCannotOpen;
    }
    const QByteArray head
        = opening.kind == MediumKind::WaveAudio ? probe.read(kWaveHeaderBytes) : QByteArray();
    if (opening.kind == MediumKind::WaveAudio)
        stream.waveHeader = readWaveHeader(head, probe.size());
    probe.close();

    const QByteArray location = pathcodec::encode(stream.name);
    switch (opening.kind) {
    case MediumKind::Sequencer: return prepareMidi(opening, stream);
    case MediumKind::WaveAudio: {
        const bool wave64 = isWave64(head);
        if (wave64 && !haveElements({"sfdec"}, stream.name))
            return ErrMissingElement;
        const std::optional<WaveHeader> &header = stream.waveHeader;
        stream.pipeline
            = wavePipeline(location, audioOutput(opening, stream),
                           {.wave64 = wave64, .ignoreLength = header && header->endsInPadByte});
        break;
    }
    case MediumKind::AviVideo:
        stream.pipeline = aviPipeline(location, audioOutput(opening, stream), stream.frames.get(),
                                      opening.probes.firstVideoFrame);
        break;
    case MediumKind::CdAudio: return ErrUnknownDeviceType;
    }
    return NoError;
}

// ---- CDAudio ---------------------------------------------------------------

int prepareCd(const Opening &opening, Stream &stream)
{
    // A disc image is named by its path; make it absolute, as libcdio and
    // the source element may resolve it at different times.
    const QString &drive = opening.fileName;
    stream.name = localfiles::isFile(drive) ? localfiles::absolutePath(drive) : drive;
    QString why;
    if (!readCdToc(stream.name, &stream.toc, &why)) {
        qCWarning(zorviLog, "no audio CD in %s: %s", qUtf8Printable(stream.name),
                  qUtf8Printable(why));
        return ErrNoCdDrive;
    }
    const int firstAudio = stream.toc.firstAudioTrack();
    if (firstAudio == 0) {
        qCWarning(zorviLog, "the disc in %s has no audio tracks", qUtf8Printable(stream.name));
        return ErrNoCdDrive;
    }
    const bool chosenOnDisc = opening.chosenTrack && stream.toc.hasAudioTrack(*opening.chosenTrack);
    stream.cdTrack = chosenOnDisc ? *opening.chosenTrack : firstAudio;
    stream.lengthMs = stream.toc.lengthMs();
    stream.pipeline
        = cdPipeline(pathcodec::encode(stream.name), stream.cdTrack, audioOutput(opening, stream));
    return NoError;
}

// ---- Preroll and length ----------------------------------------------------

int openErrorOf(GstMessage *message, bool cd)
{
    GError *raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    ErrorPtr error(raw);
    const bool resource = error && error->domain == GST_RESOURCE_ERROR;
    if (cd)
        return resource ? ErrNoCdDrive : ErrCannotOpen;
    if (resource
        && (error->code == GST_RESOURCE_ERROR_NOT_FOUND
            || error->code == GST_RESOURCE_ERROR_OPEN_READ))
        return ErrFileNotFound;
    return ErrCannotOpen;
}

// Brings the pipeline to PAUSED and waits, within the deadline, until every
// sink holds its first buffer (or the stream ended first) or it fails.
int preroll(const Opening &opening, Stream &stream)
{
    GstElement *pipeline = stream.pipeline.get();
    stream.bus.reset(gst_element_get_bus(pipeline));
    if (opening.probes.playedOut)
        watchPlayedOut(stream.bus.get(), pipeline, stream.feed.get(), opening.probes.playedOut);
    const GstStateChangeReturn change = gst_element_set_state(pipeline, GST_STATE_PAUSED);
    const bool cd = opening.kind == MediumKind::CdAudio;
    if (change == GST_STATE_CHANGE_SUCCESS)
        return NoError;
    if (change == GST_STATE_CHANGE_FAILURE) {
        MessagePtr error(gst_bus_pop_filtered(stream.bus.get(), GST_MESSAGE_ERROR));
        if (error) {
            qCWarning(zorviLog, "cannot open %s: %s", qUtf8Printable(stream.name),
                      qUtf8Printable(errorText(error.get())));
            return openErrorOf(error.get(), cd);
        }
        qCWarning(zorviLog, "cannot open %s", qUtf8Printable(stream.name));
        return cd ? ErrNoCdDrive : ErrCannotOpen;
    }
    for (;;) {
        MessagePtr message(gst_bus_timed_pop_filtered(
            stream.bus.get(), GST_MSECOND * GstClockTime(remaining(opening.deadline).count()),
            GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ELEMENT)));
        if (!message) {
            qCWarning(zorviLog, "opening %s took too long", qUtf8Printable(stream.name));
            return ErrOpenTimeout;
        }
        // decodebin leaves out a stream it has no decoder for and plays the
        // rest; a clip would then play silently, or without its pictures.
        if (gst_message_has_name(message.get(), "missing-plugin")) {
            qCWarning(zorviLog, "cannot open %s: no decoder is installed for one of its streams",
                      qUtf8Printable(stream.name));
            return ErrCannotOpen;
        }
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            qCWarning(zorviLog, "cannot open %s: %s", qUtf8Printable(stream.name),
                      qUtf8Printable(errorText(message.get())));
            return openErrorOf(message.get(), cd);
        }
        if (GST_MESSAGE_SRC(message.get()) == GST_OBJECT(pipeline))
            return NoError;
    }
}

QSize clipSize(GstElement *pipeline)
{
    ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline), kVideoSinkName));
    PadPtr pad(sink ? gst_element_get_static_pad(sink.get(), "sink") : nullptr);
    CapsPtr caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps.get()))
        return {};
    // avidemux gives an uncompressed bottom-up picture a negative pixel
    // aspect ratio; like one it does not know, that counts as square.
    const bool knownAspect = GST_VIDEO_INFO_PAR_N(&info) > 0 && GST_VIDEO_INFO_PAR_D(&info) > 0;
    const int width = knownAspect
        ? int(gst_util_uint64_scale_int(guint64(GST_VIDEO_INFO_WIDTH(&info)),
                                        GST_VIDEO_INFO_PAR_N(&info), GST_VIDEO_INFO_PAR_D(&info)))
        : GST_VIDEO_INFO_WIDTH(&info);
    return QSize(width, GST_VIDEO_INFO_HEIGHT(&info));
}

// The length of a file medium is what the demuxer reports once prerolled,
// except where a WAV file's header counts its samples: wavparse takes twice
// the true byte rate from a mono ADPCM header, and cannot tell the length
// of some compressed files (MP3 among them) before it has played them. A
// file that prerolls without any length (a header with no samples) has
// nothing to play.
int measure(const Opening &opening, Stream &stream)
{
    if (opening.kind == MediumKind::AviVideo)
        stream.clipSize = clipSize(stream.pipeline.get());
    if (opening.kind != MediumKind::WaveAudio && opening.kind != MediumKind::AviVideo)
        return NoError;
    const std::optional<WaveHeader> &header = stream.waveHeader;
    gint64 duration = 0;
    if (const auto countedMs = header ? header->countedLengthMs() : std::nullopt; countedMs > 0) {
        stream.lengthMs = qint32(std::min<qint64>(*countedMs, INT32_MAX));
    } else if (gst_element_query_duration(stream.pipeline.get(), GST_FORMAT_TIME, &duration)
               && duration > 0) {
        stream.lengthMs = nsToMs(duration);
    } else if (const auto headerMs = header ? header->lengthMs() : std::nullopt; headerMs > 0) {
        stream.lengthMs = qint32(std::min<qint64>(*headerMs, INT32_MAX));
    } else {
        qCWarning(zorviLog, "cannot open %s: it holds nothing to play",
                  qUtf8Printable(stream.name));
        return ErrCannotOpen;
    }
    return NoError;
}

}  // namespace

// Every element a kind of medium is built from, checked before building so
// that a missing one is named. (Decoders inside an AVI file are found by
// decodebin; a missing one fails the open as an undecodable file.)
std::vector<const char *> elementsFor(MediumKind kind, bool fakeSinks)
{
    // Every medium's sound ends in an appsink, the shared output starts with
    // an appsrc (so does a MIDI file's synthesizer).
    std::vector<const char *> names = {"audioconvert", "audioresample", "appsink", "appsrc",
                                       fakeSinks ? "fakesink" : "autoaudiosink"};
    switch (kind) {
    case MediumKind::Sequencer: break;
    case MediumKind::WaveAudio:
        names.insert(names.end(), {"filesrc", "wavparse", "decodebin"});
        break;
    case MediumKind::AviVideo:
        names.insert(names.end(), {"filesrc", "decodebin", "avidemux", "videoconvert"});
        break;
    case MediumKind::CdAudio: names.push_back("cdiocddasrc"); break;
    }
    return names;
}

void openStream(const Opening &opening, Stream &stream)
{
    int error = opening.kind == MediumKind::CdAudio ? prepareCd(opening, stream)
                                                    : prepareFile(opening, stream);
    if (error == NoError && !stream.pipeline) {
        qCWarning(zorviLog, "cannot open %s: its pipeline could not be built",
                  qUtf8Printable(stream.name));
        error = ErrMissingElement;
    }
    if (error == NoError)
        error = preroll(opening, stream);
    if (error == NoError)
        error = measure(opening, stream);
    stream.error = error;
}

}  // namespace mci::gst
