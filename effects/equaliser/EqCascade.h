// The equaliser's per-sample work: its four biquad stages in series over a
// block of two channels. Two versions behind one call:
//   RunCascadePlain  the stages one after another over the block, frame by
//                    frame (BiquadStage::Process): the form to read;
//   RunCascadeSse2   the same float operations in the same order, left and
//                    right side by side in a vector and the stages
//                    pipelined, so its samples are bit-identical.
// The engine calls RunCascade, which is the SSE2 version.
#pragma once

#include "effects/LevelFollower.h"
#include "effects/equaliser/BiquadStage.h"

namespace Zentrice
{

constexpr int kEqStageCount = 4;

// What the SSE2 version keeps between blocks; the plain version leaves it
// alone. The engine clears settled whenever it starts a glide or lands a
// value.
struct EqCascadeCache
{
    // True while no ramp glides and held has every ramp's target.
    bool settled = false;
    // The targets two stages to a vector: [pair][ramp][lane], pair 0 the
    // first two stages of the signal path (lanes 0-1 and 2-3), pair 1 the
    // last two.
    alignas(16) float held[2][BiquadStage::kRampCount][4] = {};
};

// Runs stages[0] to stages[3] in series (signal order) from in to out; out
// may be in. frames >= 0. With a follower, its state ends as after
// follower->Process(outL, outR, frames). Returns true when every filter
// memory of the four stages is finite afterwards.
bool RunCascadePlain(BiquadStage* const (&stages)[kEqStageCount], EqCascadeCache& cache, const float* inL,
                     const float* inR, float* outL, float* outR, int frames, LevelFollower* follower);
bool RunCascadeSse2(BiquadStage* const (&stages)[kEqStageCount], EqCascadeCache& cache, const float* inL,
                    const float* inR, float* outL, float* outR, int frames, LevelFollower* follower);

inline bool RunCascade(BiquadStage* const (&stages)[kEqStageCount], EqCascadeCache& cache, const float* inL,
                       const float* inR, float* outL, float* outR, int frames, LevelFollower* follower)
{
    return RunCascadeSse2(stages, cache, inL, inR, outL, outR, frames, follower);
}

} // namespace Zentrice
