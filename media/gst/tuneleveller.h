#pragma once

#include <QtGlobal>

#include <deque>
#include <memory>
#include <vector>

namespace mci::gst {

// Brings a synthesizer's tune to one loudness, so that a MIDI entry is
// heard as loud as the audio beside it whatever its velocities and the
// soundfont, and never clips.
//
// The tune is taken as rendered, stereo float, some seconds ahead of what
// is given out. Everything taken is measured (EBU R128 integrated
// loudness, gated); the gain brings that to kTargetLufs. Until anything
// audible has been given out the gain follows the measurement at once, so
// the first sound already has the level of the tune ahead; from then on it
// moves at most 1 dB a second, never heard as a jump. A limiter that looks
// kLimiterLookaheadFrames ahead keeps every sample below the ceiling.
class TuneLeveller
{
public:
    static constexpr double kTargetLufs = -16.0;
    static constexpr double kCeilingDbfs = -2.0;  // leaves room for peaks between samples
    static constexpr double kMaxStepDbPerSecond = 1.0;
    static constexpr int kChannels = 2;
    static constexpr int kLimiterLookaheadFrames = 256;  // about 6 ms

    explicit TuneLeveller(int sampleRate);
    ~TuneLeveller();
    TuneLeveller(const TuneLeveller &) = delete;
    TuneLeveller &operator=(const TuneLeveller &) = delete;

    // Appends rendered frames at `position` (frames from the tune's start).
    // Frames before the furthest position taken so far, a rewound tune
    // rendered again, are not measured twice.
    void take(const float *frames, qint64 count, qint64 position);

    // Frames taken and not yet given.
    qint64 ahead() const { return qint64(m_ahead.size() - m_read) / kChannels; }

    // Gives out `count` levelled frames (at most ahead()) as 16-bit samples.
    // At the tune's end the limiter looks at what is left.
    void give(qint16 *out, qint64 count);

    // The tune starts again: what is held is dropped; the measurement and
    // the gain reached stay, as they describe the same tune.
    void rewind();

    double gainDb() const { return m_gainDb; }

    // Whether enough sound has been taken for a measurement (400 ms above
    // the gate); the gain guesses until then.
    bool measured() const;

private:
    double wantedGainDb() const;
    void stepGain(qint64 frames);
    float limiterGain(qint64 index, float gain);
    void pushPeak(float peak);
    void enterWindowFor(qint64 index);

    float sampleAhead(qint64 frame, int channel) const
    {
        return m_ahead[m_read + size_t(frame * kChannels + channel)];
    }

    const int m_sampleRate;
    const float m_release;  // the limiter's rise in a frame
    const float m_ceiling;
    struct Meter;
    std::unique_ptr<Meter> m_meter;
    qint64 m_measuredTo = 0;
    std::vector<float> m_ahead;  // interleaved, pre-gain; given out up to m_read
    size_t m_read = 0;
    double m_gainDb;
    bool m_heardAnything = false;

    // The limiter: the gain that keeps the loudest peak of the window ahead
    // under the ceiling (the peaks' running maximum), let rise slowly,
    // averaged over the window so that it is reached before the peak.
    std::deque<std::pair<qint64, float>> m_windowPeaks;
    qint64 m_limitedTo = 0;  // frames entered into the window
    qint64 m_givenOut = 0;
    float m_held = 1.0f;
    std::vector<float> m_heldHistory;  // ring of the last window of held gains
    double m_heldSum = 0;
};

}  // namespace mci::gst
