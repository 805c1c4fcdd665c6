#include "pipelines.h"

#include "soundoutput.h"
#include "videowindow.h"

#include <QtGlobal>

#include <initializer_list>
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
    gst_pad_add_probe(pad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      firstBufferSeen, new std::function<void()>(hook),
                      [](gpointer hookCopy) { delete static_cast<std::function<void()> *>(hookCopy); });
}

// Elements added to a bin and linked, in stream order. The bin owns them.
using Branch = std::vector<GstElement *>;

// audioconvert ! audioresample ! appsink inside `bin`, the appsink joined
// to the shared sound output through the medium's feed; empty on failure.
Branch addAudioOutput(GstBin *bin, const AudioOutput &output)
{
    ElementPtr convert = makeElement("audioconvert");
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

// Links the streams that decodebin exposes in an AVI file, on the streaming
// thread that exposes them: the first sound stream and the first picture
// stream; any further streams stay unlinked and are dropped by decodebin.
class AviLinker
{
public:
    AviLinker(GstBin *bin, AudioOutput output, FrameSlot *frames, std::function<void()> onFirstFrame)
        : m_bin(bin), m_output(std::move(output)), m_frames(frames), m_onFirstFrame(std::move(onFirstFrame))
    {
    }

    static void onPadAdded(GstElement *decodebin, GstPad *pad, gpointer self)
    {
        static_cast<AviLinker *>(self)->link(decodebin, pad);
    }
    static void destroy(gpointer self, GClosure *) { delete static_cast<AviLinker *>(self); }

private:
    void link(GstElement *decodebin, GstPad *pad)
    {
        CapsPtr caps(gst_pad_get_current_caps(pad));
        if (!caps)
            return;
        const QByteArray kind = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
        std::lock_guard lock(m_mutex);
        bool linked = true;
        if (kind.startsWith("audio/x-raw") && !m_haveAudio)
            linked = m_haveAudio = linkTo(pad, addAudioOutput(m_bin, m_output));
        else if (kind.startsWith("video/x-raw") && !m_haveVideo)
            linked = m_haveVideo = linkTo(pad, addVideoOutput());
        if (!linked)
            GST_ELEMENT_ERROR(decodebin, CORE, PAD, ("A stream of the clip could not be linked."), (nullptr));
    }

    Branch addVideoOutput()
    {
        ElementPtr convert = makeElement("videoconvert");
        ElementPtr sink = makeElement("appsink", kVideoSinkName);
        if (!convert || !sink)
            return {};
        m_frames->attach(GST_APP_SINK(sink.get()));
        watchFirstBuffer(sink.get(), m_onFirstFrame);
        if (!addChain(m_bin, {convert.get(), sink.get()}))
            return {};
        return {convert.get(), sink.get()};
    }

    // Brings the new branch up to the pipeline's state, sink first, then
    // links the decoder's pad to it.
    static bool linkTo(GstPad *pad, const Branch &branch)
    {
        if (branch.empty())
            return false;
        for (auto it = branch.rbegin(); it != branch.rend(); ++it)
            gst_element_sync_state_with_parent(*it);
        PadPtr sinkPad(gst_element_get_static_pad(branch.front(), "sink"));
        return gst_pad_link(pad, sinkPad.get()) == GST_PAD_LINK_OK;
    }

    GstBin *const m_bin;  // the pipeline, which outlives its decodebin's signal handlers
    const AudioOutput m_output;
    FrameSlot *const m_frames;
    const std::function<void()> m_onFirstFrame;
    std::mutex m_mutex;
    bool m_haveAudio = false;
    bool m_haveVideo = false;
};

} // namespace

bool haveElements(const std::vector<const char *> &factories)
{
    for (const char *name : factories) {
        FactoryPtr factory(gst_element_factory_find(name));
        if (!factory) {
            qWarning("ZORVIPlayer: the GStreamer element \"%s\" is not installed", name);
            return false;
        }
    }
    return true;
}

PipelinePtr wavePipeline(const QByteArray &location, const AudioOutput &output)
{
    ElementPtr file = makeElement("filesrc");
    ElementPtr parse = makeElement("wavparse");
    PipelinePtr pipeline = newPipeline();
    GstBin *bin = GST_BIN(pipeline.get());
    const Branch branch = addAudioOutput(bin, output);
    if (!file || !parse || branch.empty())
        return nullptr;
    g_object_set(file.get(), "location", location.constData(), nullptr);
    if (!addChain(bin, {file.get(), parse.get()}) || !gst_element_link(parse.get(), branch.front()))
        return nullptr;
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
    ElementPtr file = makeElement("filesrc");
    ElementPtr decode = makeElement("decodebin");
    PipelinePtr pipeline = newPipeline();
    if (!file || !decode)
        return nullptr;
    g_object_set(file.get(), "location", location.constData(), nullptr);
    GstBin *bin = GST_BIN(pipeline.get());
    if (!addChain(bin, {file.get(), decode.get()}))
        return nullptr;
    g_signal_connect_data(decode.get(), "pad-added", G_CALLBACK(&AviLinker::onPadAdded),
                          new AviLinker(bin, output, frames, onFirstFrame), &AviLinker::destroy, GConnectFlags(0));
    return pipeline;
}

} // namespace mci::gst
