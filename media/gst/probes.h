#pragma once

#include <functional>

namespace mci::gst {

// Instrumentation for the benchmarks and for tests that watch what reaches
// the sinks; not part of the device's contract, and the program sets none.
// GstDevice::setProbes() hands them to every medium opened afterwards. A
// hook left empty is not installed at all.
struct Probes
{
    // On a streaming thread, when the first buffer of each medium reaches
    // the audio sink (during "OPEN", as the pipeline prerolls).
    std::function<void()> firstAudioBuffer;
    // The same for the first frame of each "AVIVideo" medium at the video
    // sink.
    std::function<void()> firstVideoFrame;
    // When a medium has played out: on the shared output's streaming thread
    // once it has written the last of the medium's sound and is about to
    // play it (SoundFeed::kEndNoticeFrames before; for a medium without
    // sound, on the picture sink's thread at the pipeline's end of stream).
    std::function<void()> playedOut;
};

}  // namespace mci::gst
