#pragma once

#include "media/gst/gainplan.h"

#include <QtGlobal>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace mci::gst {

// Brings a synthesizer's tune to one loudness, so that a MIDI entry is
// heard as loud as the audio beside it whatever its velocities and the
// soundfont, and never clips.
//
// The tune is taken as rendered, stereo float, up to half a minute ahead of
// what is given out. Everything taken is measured, 100 ms at a time (EBU
// R128 short-term loudness and the block's peak), and the gain follows a
// plan made from what lies ahead (planGains): it brings each passage near
// kTargetLufs, moves at most kMaxStepDbPerSecond and starts moving early
// enough that a loud passage ahead is already met at its level. Until
// anything audible has been given out the plan may start anywhere, so the
// first sound already has the level of the tune ahead. A limiter that
// looks kLimiterLookaheadFrames ahead keeps every sample below the ceiling.
class TuneLeveller
{
public:
    static constexpr double kTargetLufs = -15.0;
    static constexpr double kCeilingDbfs = -2.0;  // leaves room for peaks between samples
    static constexpr double kMaxStepDbPerSecond = 0.9;  // heard as steady: under 1 dB a second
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

    // Frames of the tune measured from its start: what the plan knows of
    // it, rewinds or not.
    qint64 measuredFrames() const { return m_measuredTo; }

    // Gives out `count` levelled frames (at most ahead()) as 16-bit samples.
    // At the tune's end the limiter looks at what is left.
    void give(qint16 *out, qint64 count);

    // The tune starts again: what is held is dropped; the measurement and
    // the gain reached stay, as they describe the same tune.
    void rewind();

    double gainDb() const { return m_gainDb; }

    // The rules the gain is planned by, in steps of a 100 ms block.
    static GainPlanRules planRules();

    // Whether anything audible has been measured; the gain guesses until then.
    bool measured() const { return m_firstAudibleBlock.has_value(); }

private:
    void measure(const float *frames, qint64 count);
    void endBlock();
    void planFrom(qint64 block);
    double plannedGainDb(qint64 frame) const;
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
    const qint64 m_blockFrames;
    struct Meter;
    std::unique_ptr<Meter> m_meter;
    qint64 m_measuredTo = 0;
    // The short-term loudness (of the last 3 s, or of all since the first
    // sound when that is shorter) at the end of each block measured, and
    // each block's peak, in dB.
    std::vector<double> m_loudnessTo;
    std::vector<double> m_peaks;
    qint64 m_blockFill = 0;
    float m_blockPeak = 0;
    std::optional<size_t> m_firstAudibleBlock;
    // The gain at the start of each block from m_planFirst on.
    std::vector<double> m_plan;
    qint64 m_planFirst = 0;
    size_t m_plannedWith = 0;  // blocks measured when it was made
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
