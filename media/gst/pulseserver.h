#pragma once

#include <chrono>

namespace mci::gst {

// What answers at the PulseAudio address (PULSE_SERVER, else the user's
// default): PulseAudio itself, or PipeWire's pulse server, which takes the
// sound from its clients only as each cycle of its graph needs it.
enum class PulseServer { None, PulseAudio, PipeWire };

// Asks the server's name; None if nothing answers within `patience`.
PulseServer askPulseServer(std::chrono::milliseconds patience);

}  // namespace mci::gst
