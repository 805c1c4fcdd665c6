#pragma once

// The process-wide start of GStreamer, and the warm-up that spares the
// first device and the first "OPEN" the loading of plugins.
namespace mci::gst {

// Starts GStreamer once per process; false (with one line on standard
// error) if it cannot start.
bool startGstreamer();

// Starts GStreamer and loads the plugins every kind of medium needs on a
// worker thread, once, from the event loop's first turn.
void startWarmUp();

}  // namespace mci::gst
