#include "media/gst/busmessages.h"

#include "media/gst/handles.h"
#include "media/gst/pipelines.h"
#include "media/gst/soundoutput.h"

namespace mci::gst {

namespace {

bool isElementMessage(GstMessage *message, const char *name)
{
    const GstStructure *structure = gst_message_get_structure(message);
    return GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT && structure
        && gst_structure_has_name(structure, name);
}

}  // namespace

bool isEndDue(GstMessage *message)
{
    return isElementMessage(message, SoundFeed::kEndDueMessage);
}

bool isLastPicture(GstMessage *message)
{
    return isElementMessage(message, kLastPictureMessage);
}

QString errorText(GstMessage *message)
{
    GError *raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    ErrorPtr error(raw);
    return error ? QString::fromUtf8(error->message) : QString();
}

namespace {

// The bus's synchronous handler runs on the thread that posts, so the hook
// sees the end when it happens, not when the event loop gets to it: the
// shared output's note that the last of the sound is about to be played, or, for
// a medium without sound, the pipeline's end of stream (which its picture
// sink posts once the clock has passed its last frame). Every message still
// goes on to the bus.
struct PlayedOut
{
    const GstObject *pipeline;  // only compared, never followed
    const SoundFeed *feed;  // outlives the pipeline
    std::function<void()> hook;
};

GstBusSyncReply notePlayedOut(GstBus *, GstMessage *message, gpointer data)
{
    const auto *playedOut = static_cast<const PlayedOut *>(data);
    const bool ended = playedOut->feed->hasSound() ? isEndDue(message)
                                                   : GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS
            && GST_MESSAGE_SRC(message) == playedOut->pipeline;
    if (ended)
        playedOut->hook();
    return GST_BUS_PASS;
}

}  // namespace

void watchPlayedOut(GstBus *bus, GstElement *pipeline, const SoundFeed *feed,
                    const std::function<void()> &hook)
{
    gst_bus_set_sync_handler(bus, notePlayedOut, new PlayedOut {GST_OBJECT(pipeline), feed, hook},
                             [](gpointer data) { delete static_cast<PlayedOut *>(data); });
}

}  // namespace mci::gst
