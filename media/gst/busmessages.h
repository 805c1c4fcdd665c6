#pragma once

#include <QString>

#include <gst/gst.h>

#include <functional>

// Reading what a medium's pipeline posts on its bus.
namespace mci::gst {

class SoundFeed;

// The shared output's note that it has written the last of a medium's sound
// and is about to play it.
bool isEndDue(GstMessage *message);

// The picture sink's note that the last picture is on screen.
bool isLastPicture(GstMessage *message);

// An error message's text; empty if it carries none.
QString errorText(GstMessage *message);

// Calls `hook` on the posting thread the moment `pipeline`'s medium has
// played out, not when the event loop gets to the message. `feed` must
// outlive the bus.
void watchPlayedOut(GstBus *bus, GstElement *pipeline, const SoundFeed *feed,
                    const std::function<void()> &hook);

}  // namespace mci::gst
