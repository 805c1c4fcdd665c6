#pragma once

#include "media/gst/handles.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace mci::gst {

class FrameSlot;
class SoundFeed;

// Where a pipeline sends its sound. Every pipeline's sound ends in
// audioconvert ! audioresample ! appsink, the appsink handing the sound in
// the output's format to `feed`, which joins it to the process's one sound
// output (see SoundOutput). The feed must outlive the pipeline.
struct AudioOutput
{
    SoundFeed *feed = nullptr;
    // Instrumentation: called on a streaming thread when the first buffer
    // reaches the sink.
    std::function<void()> onFirstBuffer;
};

// Checks that every named element is installed; reports the first missing
// one on stderr, as the reason `name` (a file, a drive) cannot be opened,
// and returns false.
bool haveElements(const std::vector<const char *> &factories, const QString &name);

// How a WAV file is read.
struct WaveReading
{
    bool wave64 = false;  // a Sony Wave64 file, which libsndfile reads (sfdec) and wavparse not
    // wavparse plays to the end of the file rather than to the end of the
    // data chunk (see WaveHeader::endsInPadByte).
    bool ignoreLength = false;
};

// Every pipeline below is built element by element: a path is only ever
// a filesrc "location" or a cdiocddasrc "device", never parsed as a URI or
// as a pipeline description. Each returns null if an element cannot be made.
PipelinePtr wavePipeline(const QByteArray &location, const AudioOutput &output,
                         WaveReading reading = {});
PipelinePtr midiPipeline(ElementPtr source, const AudioOutput &output);
PipelinePtr cdPipeline(const QByteArray &device, int track, const AudioOutput &output);
// The streams of an AVI file are linked as decodebin finds them: sound to
// the audio output, pictures to an appsink named "videosink" feeding `frames`.
// Instrumentation: `onFirstFrame`, if set, is called on a streaming thread
// when the first picture reaches that sink.
PipelinePtr aviPipeline(const QByteArray &location, const AudioOutput &output, FrameSlot *frames,
                        const std::function<void()> &onFirstFrame = {});

inline constexpr const char *kVideoSinkName = "videosink";
// Posted by the picture sink when the end of the pictures reaches it: the
// last picture is on screen, and is shown until the medium's end, within a
// picture's time.
inline constexpr const char *kLastPictureMessage = "zorvi-last-picture";
inline constexpr const char *kAudioSinkName = "audiosink";
inline constexpr const char *kCdSourceName = "cdsource";

}  // namespace mci::gst
