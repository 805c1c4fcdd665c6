#include "media/gst/gainplan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mci::gst {

namespace {

// Blocks this far below the loudest of the plan are quiet passages, not
// the tune's level: they ask nothing of the gain but to leave the limiter
// its peaks.
constexpr double kRelativeGateLu = 20.0;
constexpr double kSilenceLufs = -70.0;
// A passage heard this near its aim is as good as on it.
constexpr double kNearEnoughDb = 1.0;
// A quiet passage weighs less than a loud one (20 LU below the loudest, a
// third): a decibel missed there is heard less.
constexpr double kQuietWeightLu = 40.0;
// A passage this many blocks ahead weighs half as much as the one at hand:
// what lies far ahead is met by the plans made nearer to it.
constexpr double kHalfWeightBlocks = 100.0;
// What a decibel over the limiter's room costs, against a decibel of miss:
// the limiter taking a passage down is heard as the level dipping.
constexpr double kOverWeight = 1000.0;
// A peak counts for the second around it: the gain does not rise between
// the hits of a passage only to come down for each.
constexpr int kPeakSpanBlocks = 10;
// A peak this far above the loudness around it is a hit in a quiet passage:
// most of what is heard there, so the limiter gets no room to take it.
constexpr double kLoneHitCrestDb = 22.0;
// What a step costs, and how much more for each LU the tune's own loudness
// changes within a second of the block: a glide across a change of the
// tune is heard as the level moving.
constexpr double kStepCost = 1.0;
constexpr double kStepCostPerLu = 20.0;
constexpr int kChangeSpanBlocks = 10;

constexpr double kUnreachable = std::numeric_limits<double>::infinity();

// What one block asks of its gain.
struct Aim
{
    double wanted;  // the gain that brings it to the target
    double weight;  // of a miss; 0 for a block below the gate
    double highest;  // the highest gain its peaks leave room for
    double stepCost;  // of a step into the block
};

double loudestOf(std::span<const LevelBlock> blocks)
{
    double loudest = kSilenceLufs;
    for (const LevelBlock &block : blocks)
        loudest = std::max(loudest, block.loudnessLufs);
    return loudest;
}

double peakAround(std::span<const LevelBlock> blocks, size_t i)
{
    const size_t first = i >= kPeakSpanBlocks ? i - kPeakSpanBlocks : 0;
    const size_t last = std::min(blocks.size() - 1, i + kPeakSpanBlocks);
    double peak = -HUGE_VAL;
    for (size_t j = first; j <= last; ++j)
        peak = std::max(peak, blocks[j].peakDbfs);
    return peak;
}

double loudnessChangeAround(std::span<const LevelBlock> blocks, size_t i)
{
    const double before = blocks[i >= kChangeSpanBlocks ? i - kChangeSpanBlocks : 0].loudnessLufs;
    const double after = blocks[std::min(blocks.size() - 1, i + kChangeSpanBlocks)].loudnessLufs;
    if (before <= kSilenceLufs || after <= kSilenceLufs)
        return 0;
    return std::fabs(after - before);
}

std::vector<Aim> aimsOf(std::span<const LevelBlock> blocks, const GainPlanRules &rules)
{
    const double loudest = loudestOf(blocks);
    const double gate = std::max(kSilenceLufs, loudest - kRelativeGateLu);
    std::vector<Aim> aims(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const double lufs = blocks[i].loudnessLufs;
        const double peak = peakAround(blocks, i);
        const bool loneHit = peak - lufs > kLoneHitCrestDb;
        aims[i].wanted = rules.targetLufs - lufs;
        aims[i].weight = lufs < gate ? 0.0
                                     : std::pow(10.0, (lufs - loudest) / kQuietWeightLu)
                / (1.0 + double(i) / kHalfWeightBlocks);
        aims[i].highest = rules.ceilingDbfs + (loneHit ? 0.0 : rules.limiterRoomDb) - peak;
        aims[i].stepCost = kStepCost + kStepCostPerLu * loudnessChangeAround(blocks, i);
    }
    return aims;
}

double costOf(const Aim &aim, double gain)
{
    const double miss = std::max(0.0, std::fabs(gain - aim.wanted) - kNearEnoughDb);
    const double over = std::max(0.0, gain - aim.highest);
    return aim.weight * miss * miss + kOverWeight * over * over;
}

}  // namespace

std::vector<double> planGains(std::span<const LevelBlock> blocks, std::optional<double> startDb,
                              const GainPlanRules &rules)
{
    if (blocks.empty())
        return {};
    const std::vector<Aim> aims = aimsOf(blocks, rules);
    // The gains worth trying: no path gains by going beyond every aim.
    double low = startDb.value_or(HUGE_VAL);
    double high = startDb.value_or(-HUGE_VAL);
    for (const Aim &aim : aims) {
        if (aim.weight > 0) {
            low = std::min(low, aim.wanted - kNearEnoughDb);
            high = std::max(high, aim.wanted + kNearEnoughDb);
        }
        low = std::min(low, aim.highest);
    }
    if (!startDb && high == -HUGE_VAL)
        return {};  // nothing to aim at: silence, or passages below the gate
    low = std::clamp(low, rules.lowestDb, rules.highestDb);
    high = std::clamp(high, low, rules.highestDb);
    // The grid of gains, a step apart, through the gain reached.
    const double start = std::clamp(startDb.value_or(low), low, high);
    const int below = int(std::ceil((start - low) / rules.stepDb));
    const int levels = below + 1 + int(std::ceil((high - start) / rules.stepDb));
    const auto gainOf = [&](int level) { return start + (level - below) * rules.stepDb; };

    std::vector<double> cost(size_t(levels), kUnreachable);
    for (int level = 0; level < levels; ++level) {
        if (!startDb || level == below)
            cost[size_t(level)] = costOf(aims[0], gainOf(level));
    }
    // For each block after the first, the step (-1, 0, +1) that came to each level.
    std::vector<std::int8_t> cameBy(size_t(levels) * (blocks.size() - 1));
    std::vector<double> next(static_cast<size_t>(levels));
    for (size_t i = 1; i < blocks.size(); ++i) {
        std::int8_t *came = cameBy.data() + (i - 1) * size_t(levels);
        for (int level = 0; level < levels; ++level) {
            double best = cost[size_t(level)];
            std::int8_t by = 0;
            for (const int step : {-1, 1}) {
                const int from = level - step;
                if (from >= 0 && from < levels && cost[size_t(from)] + aims[i].stepCost < best) {
                    best = cost[size_t(from)] + aims[i].stepCost;
                    by = std::int8_t(step);
                }
            }
            came[level] = by;
            next[size_t(level)]
                = best == kUnreachable ? best : best + costOf(aims[i], gainOf(level));
        }
        cost.swap(next);
    }

    int level = int(std::min_element(cost.begin(), cost.end()) - cost.begin());
    std::vector<double> gains(blocks.size());
    for (size_t i = blocks.size(); i-- > 0;) {
        gains[i] = gainOf(level);
        if (i > 0)
            level -= cameBy[(i - 1) * size_t(levels) + size_t(level)];
    }
    return gains;
}

}  // namespace mci::gst
