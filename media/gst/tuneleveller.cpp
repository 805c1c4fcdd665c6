#include "media/gst/tuneleveller.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace mci::gst {

namespace {

// A General MIDI tune through FluidSynth at its own gain is mostly some
// 6 to 14 LU below the audio beside it: the gain until the tune's first
// sound has been measured.
constexpr double kUnmeasuredGainDb = 10.0;
constexpr double kLowestGainDb = -24.0;
constexpr double kHighestGainDb = 48.0;
constexpr double kReleaseSeconds = 0.2;
constexpr float kAudible = 1e-4f;  // -80 dBFS
constexpr qint64 kStepFrames = 441;  // the gain is stepped every 10 ms or so

float amplitude(double db)
{
    return float(std::pow(10.0, db / 20.0));
}

}  // namespace

// EBU R128's integrated loudness; the histogram keeps it cheap however long
// the tune.
struct TuneLeveller::Meter
{
    explicit Meter(int sampleRate)
        : state(
            ebur128_init(kChannels, unsigned(sampleRate), EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM))
    {
    }
    ~Meter() { ebur128_destroy(&state); }
    std::optional<double> loudness() const;
    Meter(const Meter &) = delete;
    Meter &operator=(const Meter &) = delete;

    ebur128_state *state;
};

TuneLeveller::TuneLeveller(int sampleRate)
    : m_sampleRate(sampleRate),
      m_release(float(1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate)))),
      m_ceiling(amplitude(kCeilingDbfs)), m_meter(std::make_unique<Meter>(sampleRate)),
      m_gainDb(kUnmeasuredGainDb), m_heldHistory(kLimiterLookaheadFrames + 1, 1.0f),
      m_heldSum(kLimiterLookaheadFrames + 1)
{
}

TuneLeveller::~TuneLeveller() = default;

void TuneLeveller::take(const float *frames, qint64 count, qint64 position)
{
    m_ahead.insert(m_ahead.end(), frames, frames + count * kChannels);
    const qint64 seen = std::clamp<qint64>(m_measuredTo - position, 0, count);
    if (m_meter->state && seen < count)
        ebur128_add_frames_float(m_meter->state, frames + seen * kChannels, size_t(count - seen));
    m_measuredTo = std::max(m_measuredTo, position + count);
}

void TuneLeveller::rewind()
{
    m_ahead.clear();
    m_read = 0;
    m_windowPeaks.clear();
    m_limitedTo = 0;
    m_givenOut = 0;
    m_held = 1.0f;
    std::fill(m_heldHistory.begin(), m_heldHistory.end(), 1.0f);
    m_heldSum = double(m_heldHistory.size());
    // A new start: the gain may take the whole measurement at once.
    m_heardAnything = false;
}

std::optional<double> TuneLeveller::Meter::loudness() const
{
    double lufs = -HUGE_VAL;
    if (!state || ebur128_loudness_global(state, &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return std::nullopt;  // nothing above the gate yet
    return lufs;
}

bool TuneLeveller::measured() const
{
    return m_meter->loudness().has_value();
}

double TuneLeveller::wantedGainDb() const
{
    const std::optional<double> loudness = m_meter->loudness();
    if (!loudness)
        return m_gainDb;
    return std::clamp(kTargetLufs - *loudness, kLowestGainDb, kHighestGainDb);
}

void TuneLeveller::stepGain(qint64 frames)
{
    const double wanted = wantedGainDb();
    if (!m_heardAnything) {
        m_gainDb = wanted;
        return;
    }
    const double step = kMaxStepDbPerSecond * double(frames) / m_sampleRate;
    m_gainDb += std::clamp(wanted - m_gainDb, -step, step);
}

// Enters the next frame's peak into the window.
void TuneLeveller::pushPeak(float peak)
{
    while (!m_windowPeaks.empty() && m_windowPeaks.back().second <= peak)
        m_windowPeaks.pop_back();
    m_windowPeaks.emplace_back(m_limitedTo++, peak);
}

// Enters the peaks of the window kLimiterLookaheadFrames past the frame
// `index` frames past the first held one; past the tune's end there is
// nothing to limit.
void TuneLeveller::enterWindowFor(qint64 index)
{
    while (m_limitedTo <= m_givenOut + index + kLimiterLookaheadFrames) {
        const qint64 held = m_limitedTo - m_givenOut;
        float peak = 0;
        if (held < ahead()) {
            for (int c = 0; c < kChannels; ++c)
                peak = std::max(peak, std::fabs(sampleAhead(held, c)));
        }
        pushPeak(peak);
    }
}

// The limiter's gain for the frame `index` frames past the first held one
// at `gain`, with the window ahead of it entered. The window keeps peaks
// before the gain, so that a gain that has just risen is limited as well.
float TuneLeveller::limiterGain(qint64 index, float gain)
{
    const qint64 absolute = m_givenOut + index;
    while (m_windowPeaks.front().first < absolute)
        m_windowPeaks.pop_front();
    const float loudest = m_windowPeaks.front().second * gain;
    const float needed = loudest > m_ceiling ? m_ceiling / loudest : 1.0f;
    m_held = needed < m_held ? needed : m_held + (needed - m_held) * m_release;
    float &oldest = m_heldHistory[size_t(absolute % qint64(m_heldHistory.size()))];
    m_heldSum += double(m_held) - oldest;
    oldest = m_held;
    const float averaged = float(m_heldSum / double(m_heldHistory.size()));
    return std::min(averaged, needed);
}

void TuneLeveller::give(qint16 *out, qint64 count)
{
    count = std::min(count, ahead());
    qint64 done = 0;
    while (done < count) {
        const qint64 block = std::min(kStepFrames, count - done);
        const bool heard = m_heardAnything;
        const double before = m_gainDb;
        stepGain(block);
        // Before any sound the gain jumps; after, it glides.
        const float from = amplitude(heard ? before : m_gainDb);
        const float to = amplitude(m_gainDb);
        for (qint64 i = 0; i < block; ++i) {
            const qint64 index = done + i;
            const float gain = from + (to - from) * float(i + 1) / float(block);
            enterWindowFor(index);
            const float limit = limiterGain(index, gain);
            for (int c = 0; c < kChannels; ++c) {
                const float sample = sampleAhead(index, c) * gain;
                if (std::fabs(sample) > kAudible)
                    m_heardAnything = true;
                const float level = std::clamp(sample * limit, -1.0f, 1.0f);
                out[index * kChannels + c] = qint16(std::lrint(level * 32767.0f));
            }
        }
        done += block;
    }
    m_read += size_t(count * kChannels);
    m_givenOut += count;
    // What was given out is dropped once it is most of the store.
    if (m_read > m_ahead.size() / 2) {
        m_ahead.erase(m_ahead.begin(), m_ahead.begin() + qsizetype(m_read));
        m_read = 0;
    }
}

}  // namespace mci::gst
