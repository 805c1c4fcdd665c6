#pragma once

#include <optional>
#include <span>
#include <vector>

namespace mci::gst {

// What the leveller knows of a stretch of a tune, before its gain.
struct LevelBlock
{
    double loudnessLufs;  // short-term loudness around the block; -inf for silence
    double peakDbfs;  // the block's loudest sample
};

struct GainPlanRules
{
    double targetLufs;
    double ceilingDbfs;  // a peak above it is the limiter's to take
    double limiterRoomDb;  // how far over the ceiling the limiter may be left to take a peak
    double stepDb;  // the largest change from one block to the next
    double lowestDb;
    double highestDb;
};

// The gain (dB) at the start of each block from `blocks[0]` on: as near to
// the gain that brings each block's loudness to the target as a gain can be
// that moves at most rules.stepDb a block, rather holds than moves, and
// leaves the limiter little to do. `startDb` is the gain already reached,
// none when nothing has been heard yet (the plan starts where it is best;
// with nothing to aim at either, there is no plan).
//
// The plan is the cheapest path through a grid of gains a step apart,
// found block by block (dynamic programming): each block costs the square
// of its miss, a peak over the limiter's room much more, each step a
// little.
std::vector<double> planGains(std::span<const LevelBlock> blocks, std::optional<double> startDb,
                              const GainPlanRules &rules);

}  // namespace mci::gst
