// The equaliser's per-sample work, each in two versions behind one call: a
// plain one (scalar floats, the form to read) and an SSE2 one giving the
// same results bit for bit. The engine calls the entry without a suffix,
// which is the SSE2 version.
//
// The cascade: the four biquad stages in series over a block of two
// channels.
//   RunCascadePlain  the stages one after another over the block, frame by
//                    frame (BiquadStage::Process);
//   RunCascadeSse2   the same float operations in the same order, left and
//                    right side by side in a vector and the stages
//                    pipelined.
// The indicators' peak: the largest magnitude in a stretch of two channels.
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

// The largest magnitude among frames of a and b; a NaN sample counts as 0,
// as in the base's per-frame indicator step. frames >= 0.
float LargestMagnitudePlain(const float* a, const float* b, int frames);
float LargestMagnitudeSse2(const float* a, const float* b, int frames);

inline float LargestMagnitude(const float* a, const float* b, int frames)
{
    return LargestMagnitudeSse2(a, b, frames);
}

} // namespace Zentrice
