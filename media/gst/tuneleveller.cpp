#include "media/gst/tuneleveller.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace mci::gst {

namespace {

// A General MIDI tune through FluidSynth at its own gain is mostly some
// 6 to 14 LU below the audio beside it: the gain until anything of the tune
// has been measured.
constexpr double kUnmeasuredGainDb = 10.0;
constexpr double kLowestGainDb = -24.0;
constexpr double kHighestGainDb = 48.0;
constexpr double kReleaseSeconds = 0.2;
constexpr float kAudible = 1e-4f;  // -80 dBFS
constexpr qint64 kStepFrames = 441;  // the gain is stepped every 10 ms or so
constexpr int kBlocksPerSecond = 10;
constexpr unsigned long kShortTermMs = 3000;
// A block's loudness is that of the short-term window centred on it: the
// window that ends this many blocks later.
constexpr qint64 kCentreBlocks = kBlocksPerSecond * qint64(kShortTermMs) / 2000;
// The plan reaches this far ahead, and is made again once this much more has been measured.
constexpr qint64 kPlanBlocks = 30 * kBlocksPerSecond;
constexpr size_t kReplanBlocks = kBlocksPerSecond;
// A peak of a full passage up to this far over the ceiling is left to the
// limiter rather than lowering the whole passage around it.
constexpr double kLimiterRoomDb = 3.0;

float amplitude(double db)
{
    return float(std::pow(10.0, db / 20.0));
}

double decibels(float amplitude)
{
    return amplitude > 0 ? 20.0 * std::log10(double(amplitude)) : -HUGE_VAL;
}

}  // namespace

// EBU R128's short-term loudness, over a window as long as what was measured when that is shorter.
struct TuneLeveller::Meter
{
    explicit Meter(int sampleRate)
        : state(ebur128_init(kChannels, unsigned(sampleRate), EBUR128_MODE_S))
    {
    }
    ~Meter() { ebur128_destroy(&state); }
    Meter(const Meter &) = delete;
    Meter &operator=(const Meter &) = delete;

    ebur128_state *state;
};

TuneLeveller::TuneLeveller(int sampleRate)
    : m_sampleRate(sampleRate),
      m_release(float(1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate)))),
      m_ceiling(amplitude(kCeilingDbfs)), m_blockFrames(sampleRate / kBlocksPerSecond),
      m_meter(std::make_unique<Meter>(sampleRate)), m_gainDb(kUnmeasuredGainDb),
      m_heldHistory(kLimiterLookaheadFrames + 1, 1.0f), m_heldSum(kLimiterLookaheadFrames + 1)
{
}

TuneLeveller::~TuneLeveller() = default;

GainPlanRules TuneLeveller::planRules()
{
    return {kTargetLufs,   kCeilingDbfs,  kLimiterRoomDb, kMaxStepDbPerSecond / kBlocksPerSecond,
            kLowestGainDb, kHighestGainDb};
}

void TuneLeveller::take(const float *frames, qint64 count, qint64 position)
{
    m_ahead.insert(m_ahead.end(), frames, frames + count * kChannels);
    const qint64 seen = std::clamp<qint64>(m_measuredTo - position, 0, count);
    measure(frames + seen * kChannels, count - seen);
    m_measuredTo = std::max(m_measuredTo, position + count);
}

// Measures frames never measured before, block by block.
void TuneLeveller::measure(const float *frames, qint64 count)
{
    while (count > 0) {
        const qint64 part = std::min(count, m_blockFrames - m_blockFill);
        if (m_meter->state)
            ebur128_add_frames_float(m_meter->state, frames, size_t(part));
        for (qint64 i = 0; i < part * kChannels; ++i)
            m_blockPeak = std::max(m_blockPeak, std::fabs(frames[i]));
        frames += part * kChannels;
        count -= part;
        m_blockFill += part;
        if (m_blockFill == m_blockFrames)
            endBlock();
    }
}

void TuneLeveller::endBlock()
{
    if (!m_firstAudibleBlock && m_blockPeak > kAudible)
        m_firstAudibleBlock = m_loudnessTo.size();
    // The window reaches back no further than the tune's first sound: the
    // silence before it would read the opening quieter than it is heard.
    const size_t heardBlocks
        = m_loudnessTo.size() + 1 - m_firstAudibleBlock.value_or(m_loudnessTo.size());
    const auto heardMs = (unsigned long)heardBlocks * 1000 / kBlocksPerSecond;
    double lufs = -HUGE_VAL;
    if (!m_meter->state
        || ebur128_loudness_window(m_meter->state, std::min(kShortTermMs, heardMs), &lufs)
            != EBUR128_SUCCESS
        || !std::isfinite(lufs))
        lufs = -HUGE_VAL;
    m_loudnessTo.push_back(lufs);
    m_peaks.push_back(decibels(m_blockPeak));
    m_blockFill = 0;
    m_blockPeak = 0;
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
    // A new start: the plan may start anywhere again.
    m_heardAnything = false;
    m_plan.clear();
}

// Plans the gain from the start of `block` over what has been measured
// ahead of it, from the gain reached once anything has been heard.
void TuneLeveller::planFrom(qint64 block)
{
    const auto measured = qint64(m_loudnessTo.size());
    const qint64 end = std::min(measured, block + kPlanBlocks);
    std::vector<LevelBlock> ahead;
    for (qint64 i = block; i < end; ++i)
        ahead.push_back(
            {m_loudnessTo[size_t(std::min(i + kCentreBlocks, measured - 1))], m_peaks[size_t(i)]});
    std::vector<double> plan
        = planGains(ahead, m_heardAnything ? std::optional(m_gainDb) : std::nullopt, planRules());
    if (plan.empty())
        return;
    m_plan = std::move(plan);
    m_planFirst = block;
    m_plannedWith = m_loudnessTo.size();
}

// The planned gain at `frame` of the tune, between the gains planned for the
// starts of its block and the next; past the plan, the gain it ends at.
double TuneLeveller::plannedGainDb(qint64 frame) const
{
    if (m_plan.empty())
        return m_gainDb;
    const qint64 block = frame / m_blockFrames;
    const auto at = [&](qint64 b) {
        return m_plan[size_t(std::clamp<qint64>(b - m_planFirst, 0, qint64(m_plan.size()) - 1))];
    };
    const double within = double(frame % m_blockFrames) / double(m_blockFrames);
    return at(block) + (at(block + 1) - at(block)) * within;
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
        const qint64 position = m_givenOut + done;
        const qint64 block = position / m_blockFrames;
        // A plan starts at a block's start from the gain reached there; until
        // anything is heard it may start anywhere, and takes all there is.
        const bool runsOut = m_plan.empty() || block + 1 >= m_planFirst + qint64(m_plan.size());
        const bool learned
            = m_loudnessTo.size() >= m_plannedWith + (m_heardAnything ? kReplanBlocks : 1);
        if ((position % m_blockFrames == 0 || !m_heardAnything) && (runsOut || learned))
            planFrom(block);
        const qint64 step = std::min(kStepFrames, count - done);
        const bool heard = m_heardAnything;
        const double before = m_gainDb;
        m_gainDb = plannedGainDb(position + step);
        // Before any sound the gain jumps; after, it glides.
        const float from = amplitude(heard ? before : m_gainDb);
        const float to = amplitude(m_gainDb);
        for (qint64 i = 0; i < step; ++i) {
            const qint64 index = done + i;
            const float gain = from + (to - from) * float(i + 1) / float(step);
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
        done += step;
    }
    m_read += size_t(count * kChannels);
    m_givenOut += count;
    // What was given out is dropped now and then: the store holds up to half
    // a minute ahead, too much to move at every buffer.
    if (m_read >= size_t(m_sampleRate) * kChannels) {
        m_ahead.erase(m_ahead.begin(), m_ahead.begin() + qsizetype(m_read));
        m_read = 0;
    }
}

}  // namespace mci::gst
