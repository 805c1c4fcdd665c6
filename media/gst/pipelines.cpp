#include "media/gst/pipelines.h"

#include "base/logging.h"
#include "media/gst/soundoutput.h"
#include "media/gst/videowindow.h"

#include <QtGlobal>

#include <gst/audio/audio.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace mci::gst {

namespace {

PipelinePtr newPipeline()
{
    GstElement *pipeline = gst_pipeline_new(nullptr);
    gst_object_ref_sink(pipeline);
    return PipelinePtr(pipeline);
}

// Adds the elements to the bin and links them in order.
bool addChain(GstBin *bin, std::initializer_list<GstElement *> chain)
{
    for (GstElement *element : chain) {
        if (!element || !gst_bin_add(bin, element))
            return false;
    }
    GstElement *previous = nullptr;
    for (GstElement *element : chain) {
        if (previous && !gst_element_link(previous, element))
            return false;
        previous = element;
    }
    return true;
}

GstPadProbeReturn firstBufferSeen(GstPad *, GstPadProbeInfo *, gpointer hook)
{
    (*static_cast<std::function<void()> *>(hook))();
    return GST_PAD_PROBE_REMOVE;
}

void watchFirstBuffer(GstElement *sink, const std::function<void()> &hook)
{
    if (!hook)
        return;
    PadPtr pad(gst_element_get_static_pad(sink, "sink"));
    if (!pad)
        return;
    gst_pad_add_probe(
        pad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        firstBufferSeen, new std::function<void()>(hook),
        [](gpointer hookCopy) { delete static_cast<std::function<void()> *>(hookCopy); });
}

GstPadProbeReturn lastPictureCame(GstPad *pad, GstPadProbeInfo *info, gpointer)
{
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
        ElementPtr sink(gst_pad_get_parent_element(pad));
        gst_element_post_message(
            sink.get(),
            gst_message_new_element(GST_OBJECT(sink.get()),
                                    gst_structure_new_empty(kLastPictureMessage)));
    }
    return GST_PAD_PROBE_OK;
}

// The end of the pictures as it comes to the sink, which shows the last one
// until its time is up before it posts its own end of stream.
void watchLastPicture(GstElement *sink)
{
    PadPtr pad(gst_element_get_static_pad(sink, "sink"));
    if (pad)
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, lastPictureCame, nullptr,
                          nullptr);
}

// Elements added to a bin and linked, in stream order. The bin owns them.
using Branch = std::vector<GstElement *>;

// The first element of a pipeline's audio output, where its sound comes in.
constexpr const char *kSoundInName = "soundin";

// audioconvert ! audioresample ! appsink inside `bin`, the appsink joined
// to the shared sound output through the medium's feed; empty on failure.
Branch addAudioOutput(GstBin *bin, const AudioOutput &output)
{
    ElementPtr convert = makeElement("audioconvert", kSoundInName);
    ElementPtr resample = makeElement("audioresample");
    ElementPtr sink = makeElement("appsink", kAudioSinkName);
    if (!convert || !resample || !sink || !output.feed)
        return {};
    output.feed->attach(GST_APP_SINK(sink.get()));
    watchFirstBuffer(sink.get(), output.onFirstBuffer);
    if (!addChain(bin, {convert.get(), resample.get(), sink.get()}))
        return {};
    return {convert.get(), resample.get(), sink.get()};
}

PipelinePtr sourceToOutput(ElementPtr source, const AudioOutput &output)
{
    PipelinePtr pipeline = newPipeline();
    GstBin *bin = GST_BIN(pipeline.get());
    const Branch branch = addAudioOutput(bin, output);
    if (!source || branch.empty() || !gst_bin_add(bin, source.get())
        || !gst_element_link(source.get(), branch.front()))
        return nullptr;
    return pipeline;
}

// decodebin plugs what a file's content asks for. A local file must never
// make the player open a network address or another file, so sources,
// network elements and adaptive-streaming demuxers (HLS, DASH, Smooth
// Streaming manifests and playlists) are never plugged: such a file then
// fails as one that cannot be decoded.
bool isLocalDecoder(GstElementFactory *factory)
{
    const char *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (!klass)
        return false;
    for (const char *word : {"Source", "Network", "Adaptive", "Playlist", "Manifest"}) {
        if (strstr(klass, word))
            return false;
    }
    return true;
}

// decodebin's answers to "autoplug-select"; GStreamer registers the enum
// but installs no header for it.
enum AutoplugSelectResult { AutoplugTry = 0, AutoplugExpose = 1, AutoplugSkip = 2 };

int selectLocalDecoder(GstElement *, GstPad *, GstCaps *, GstElementFactory *factory, gpointer)
{
    return isLocalDecoder(factory) ? AutoplugTry : AutoplugSkip;
}

ElementPtr makeLocalDecodebin()
{
    ElementPtr decode = makeElement("decodebin");
    if (decode)
        g_signal_connect(decode.get(), "autoplug-select", G_CALLBACK(selectLocalDecoder), nullptr);
    return decode;
}

// Links the streams that a demuxer or decodebin exposes, on the streaming
// thread that exposes them: the first sound stream to the audio output and,
// for a medium with pictures, the first picture stream to the video sink.
// A compressed sound stream (a WAV file's ADPCM, MP3, A-law ...) goes
// through a decodebin first, whose decoded stream comes back here. Further
// streams stay unlinked and are dropped.
class StreamLinker : public std::enable_shared_from_this<StreamLinker>
{
public:
    StreamLinker(GstBin *bin, AudioOutput output, FrameSlot *frames,
                 std::function<void()> onFirstFrame)
        : m_bin(bin), m_output(std::move(output)), m_frames(frames),
          m_onFirstFrame(std::move(onFirstFrame))
    {
    }

    // Adds the audio output now rather than when the first sound stream
    // shows up. A pipeline whose demuxer exposes its streams only as it
    // reads needs a sink from the start: without one it would count as
    // prerolled before it has read anything.
    bool addAudioOutputNow()
    {
        m_audio = addAudioOutput(m_bin, m_output);
        return !m_audio.empty();
    }

    // Calls link() for every pad `element` exposes from now on, and for its
    // always-there "src" pad (wavparse's) once that pad knows its caps. Each
    // callback shares the linker's ownership.
    void watch(GstElement *element)
    {
        g_signal_connect_data(element, "pad-added", G_CALLBACK(&StreamLinker::onPadAdded), share(),
                              &StreamLinker::release, GConnectFlags(0));
        if (PadPtr src {gst_element_get_static_pad(element, "src")}) {
            gst_pad_add_probe(src.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                              &StreamLinker::onEvent, share(),
                              [](gpointer self) { release(self, nullptr); });
        }
    }

private:
    gpointer share() { return new std::shared_ptr<StreamLinker>(shared_from_this()); }
    static StreamLinker &linker(gpointer self)
    {
        return **static_cast<std::shared_ptr<StreamLinker> *>(self);
    }
    static void release(gpointer self, GClosure *)
    {
        delete static_cast<std::shared_ptr<StreamLinker> *>(self);
    }

    static void onPadAdded(GstElement *element, GstPad *pad, gpointer self)
    {
        CapsPtr caps(gst_pad_get_current_caps(pad));
        if (!caps)
            caps.reset(gst_pad_query_caps(pad, nullptr));
        linker(self).link(element, pad, caps.get());
    }

    // A pad that exists before its stream does is linked when its caps
    // event passes, before the event reaches the peer the link gives it.
    static GstPadProbeReturn onEvent(GstPad *pad, GstPadProbeInfo *info, gpointer self)
    {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
            return GST_PAD_PROBE_OK;
        GstCaps *caps = nullptr;
        gst_event_parse_caps(event, &caps);
        if (!gst_pad_is_linked(pad)) {
            ElementPtr element(gst_pad_get_parent_element(pad));
            linker(self).link(element.get(), pad, caps);
        }
        return GST_PAD_PROBE_REMOVE;
    }

    void link(GstElement *element, GstPad *pad, GstCaps *caps)
    {
        if (!caps || gst_caps_is_empty(caps))
            return;
        const QByteArray kind = gst_structure_get_name(gst_caps_get_structure(caps, 0));
        std::lock_guard lock(m_mutex);
        bool linked = true;
        if (kind == "audio/x-raw" && !m_haveAudio)
            linked = m_haveAudio
                = linkTo(pad, m_audio.empty() ? addAudioOutput(m_bin, m_output) : m_audio);
        else if (kind.startsWith("audio/") && !m_haveAudio && !m_decoding)
            linked = m_decoding = linkTo(pad, addDecoder());
        else if (kind == "video/x-raw" && m_frames && !m_haveVideo)
            linked = m_haveVideo = linkTo(pad, addVideoOutput());
        if (!linked)
            GST_ELEMENT_ERROR(element, CORE, PAD, ("A stream of the medium could not be linked."),
                              (nullptr));
    }

    Branch addDecoder()
    {
        ElementPtr decode = makeLocalDecodebin();
        if (!decode || !gst_bin_add(m_bin, decode.get()))
            return {};
        watch(decode.get());
        return {decode.get()};
    }

    Branch addVideoOutput()
    {
        ElementPtr convert = makeElement("videoconvert");
        ElementPtr sink = makeElement("appsink", kVideoSinkName);
        if (!convert || !sink)
            return {};
        m_frames->attach(GST_APP_SINK(sink.get()));
        watchFirstBuffer(sink.get(), m_onFirstFrame);
        watchLastPicture(sink.get());
        if (!addChain(m_bin, {convert.get(), sink.get()}))
            return {};
        return {convert.get(), sink.get()};
    }

    // Brings the new branch up to the pipeline's state, sink first, then
    // links the pad to it.
    static bool linkTo(GstPad *pad, const Branch &branch)
    {
        if (branch.empty())
            return false;
        for (auto it = branch.rbegin(); it != branch.rend(); ++it)
            gst_element_sync_state_with_parent(*it);
        PadPtr sinkPad(gst_element_get_static_pad(branch.front(), "sink"));
        return gst_pad_link(pad, sinkPad.get()) == GST_PAD_LINK_OK;
    }

    GstBin *const m_bin;  // the pipeline, which outlives its elements' signal handlers
    const AudioOutput m_output;
    FrameSlot *const m_frames;  // null for a medium without pictures
    const std::function<void()> m_onFirstFrame;
    std::mutex m_mutex;
    Branch m_audio;  // the audio output, when added before any stream
    bool m_haveAudio = false;
    bool m_decoding = false;
    bool m_haveVideo = false;
};

// wavparse ends its segment where the byte rate it works out from the
// header puts the end of the data: halfway for a mono ADPCM file, whose
// byte rate it takes to be twice the true one. The segment is left open
// instead; the stream still ends at the end of the data chunk.
GstPadProbeReturn openSegmentEnd(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT)
        return GST_PAD_PROBE_OK;
    const GstSegment *segment = nullptr;
    gst_event_parse_segment(event, &segment);
    if (segment->format != GST_FORMAT_TIME || !GST_CLOCK_TIME_IS_VALID(segment->stop))
        return GST_PAD_PROBE_OK;
    GstSegment open;
    gst_segment_copy_into(segment, &open);
    open.stop = GST_CLOCK_TIME_NONE;
    GstEvent *opened = gst_event_new_segment(&open);
    gst_event_set_seqnum(opened, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = opened;
    return GST_PAD_PROBE_OK;
}

// Stamps a WAV file's decoded sound with times counted from its samples,
// from the first buffer after each segment on. A WAV file's samples follow
// each other without a gap, but wavparse times them by its own byte rate
// (see openSegmentEnd()), and the decoders follow: the output would place
// each buffer over half of the one before. On the streaming thread only.
class SampleClock
{
public:
    static void attach(GstPad *pad)
    {
        gst_pad_add_probe(
            pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            &SampleClock::onData, new SampleClock,
            [](gpointer self) { delete static_cast<SampleClock *>(self); });
    }

private:
    static GstPadProbeReturn onData(GstPad *, GstPadProbeInfo *info, gpointer self)
    {
        auto *clock = static_cast<SampleClock *>(self);
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
            GST_PAD_PROBE_INFO_DATA(info) = clock->stamp(GST_PAD_PROBE_INFO_BUFFER(info));
        else
            clock->note(GST_PAD_PROBE_INFO_EVENT(info));
        return GST_PAD_PROBE_OK;
    }

    void note(GstEvent *event)
    {
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps *caps = nullptr;
            gst_event_parse_caps(event, &caps);
            GstAudioInfo audio;
            const bool known = gst_audio_info_from_caps(&audio, caps);
            m_rate = known ? GST_AUDIO_INFO_RATE(&audio) : 0;
            m_frameBytes = known ? GST_AUDIO_INFO_BPF(&audio) : 0;
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment *segment = nullptr;
            gst_event_parse_segment(event, &segment);
            m_segmentStart = segment->format == GST_FORMAT_TIME ? segment->start : 0;
            m_start = GST_CLOCK_TIME_NONE;
            m_frames = 0;
        }
    }

    GstBuffer *stamp(GstBuffer *buffer)
    {
        if (m_rate <= 0 || m_frameBytes <= 0)
            return buffer;
        if (!GST_CLOCK_TIME_IS_VALID(m_start))
            m_start = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : m_segmentStart;
        const guint64 frames = gst_buffer_get_size(buffer) / guint(m_frameBytes);
        const GstClockTime begin
            = m_start + gst_util_uint64_scale_int(m_frames, GST_SECOND, m_rate);
        m_frames += frames;
        const GstClockTime end = m_start + gst_util_uint64_scale_int(m_frames, GST_SECOND, m_rate);
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_PTS(buffer) = begin;
        GST_BUFFER_DURATION(buffer) = end - begin;
        return buffer;
    }

    int m_rate = 0;
    int m_frameBytes = 0;
    GstClockTime m_segmentStart = 0;
    GstClockTime m_start = GST_CLOCK_TIME_NONE;  // of the first buffer since the segment
    guint64 m_frames = 0;  // since then
};

// filesrc ! `reader` inside a new pipeline; a StreamLinker links the
// streams that the reader's last element exposes. A medium of sound alone
// has its audio output from the start.
PipelinePtr fileToLinker(const QByteArray &location, std::vector<ElementPtr> reader,
                         FrameSlot *frames, const AudioOutput &output,
                         const std::function<void()> &onFirstFrame = {})
{
    ElementPtr file = makeElement("filesrc");
    PipelinePtr pipeline = newPipeline();
    if (!file)
        return nullptr;
    g_object_set(file.get(), "location", location.constData(), nullptr);
    GstBin *bin = GST_BIN(pipeline.get());
    GstElement *previous = file.get();
    if (!gst_bin_add(bin, previous))
        return nullptr;
    for (const ElementPtr &element : reader) {
        if (!element || !gst_bin_add(bin, element.get())
            || !gst_element_link(previous, element.get()))
            return nullptr;
        previous = element.get();
    }
    auto linker = std::make_shared<StreamLinker>(bin, output, frames, onFirstFrame);
    if (!frames && !linker->addAudioOutputNow())
        return nullptr;
    linker->watch(previous);
    return pipeline;
}

}  // namespace

bool haveElements(const std::vector<const char *> &factories, const QString &name)
{
    for (const char *element : factories) {
        FactoryPtr factory(gst_element_factory_find(element));
        if (!factory) {
            qCWarning(zorviLog, "cannot open %s: the GStreamer element \"%s\" is not installed",
                      qUtf8Printable(name), element);
            return false;
        }
    }
    return true;
}

// PCM goes straight from wavparse to the output; any other codec is
// decoded first (see StreamLinker). sfdec decodes what a Wave64 file holds
// itself.
PipelinePtr wavePipeline(const QByteArray &location, const AudioOutput &output, WaveReading reading)
{
    ElementPtr parse = makeElement(reading.wave64 ? "sfdec" : "wavparse");
    if (!parse)
        return nullptr;
    if (!reading.wave64) {
        if (reading.ignoreLength)
            g_object_set(parse.get(), "ignore-length", TRUE, nullptr);
        PadPtr src(gst_element_get_static_pad(parse.get(), "src"));
        gst_pad_add_probe(src.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, openSegmentEnd, nullptr,
                          nullptr);
    }
    std::vector<ElementPtr> reader;
    reader.push_back(std::move(parse));
    PipelinePtr pipeline = fileToLinker(location, std::move(reader), nullptr, output);
    ElementPtr soundIn(pipeline ? gst_bin_get_by_name(GST_BIN(pipeline.get()), kSoundInName)
                                : nullptr);
    PadPtr sink(soundIn ? gst_element_get_static_pad(soundIn.get(), "sink") : nullptr);
    if (!sink)
        return nullptr;
    SampleClock::attach(sink.get());
    return pipeline;
}

PipelinePtr midiPipeline(ElementPtr source, const AudioOutput &output)
{
    return sourceToOutput(std::move(source), output);
}

PipelinePtr cdPipeline(const QByteArray &device, int track, const AudioOutput &output)
{
    ElementPtr source = makeElement("cdiocddasrc", kCdSourceName);
    if (source)
        g_object_set(source.get(), "device", device.constData(), "track", guint(track), nullptr);
    return sourceToOutput(std::move(source), output);
}

PipelinePtr aviPipeline(const QByteArray &location, const AudioOutput &output, FrameSlot *frames,
                        const std::function<void()> &onFirstFrame)
{
    std::vector<ElementPtr> reader;
    reader.push_back(makeLocalDecodebin());
    return fileToLinker(location, std::move(reader), frames, output, onFirstFrame);
}

}  // namespace mci::gst
