#include "effects/equaliser/OmbriskEqDsp.h"

#include <algorithm>

namespace Zentrice
{

namespace
{
// What each engine id addresses: a stage's ramp, and for the coefficients
// their position in the stage's set of five (-1 for the gains).
struct IdTarget
{
    int stage;
    int ramp;
    int coefficient;
};

constexpr IdTarget kIdTargets[OmbriskEqDsp::kParamIdCount] = {
    {0, BiquadStage::kInputGain, -1}, {3, BiquadStage::kOutputGain, -1}, {0, BiquadStage::kB0, 0},
    {0, BiquadStage::kB1, 1},         {0, BiquadStage::kB2, 2},          {0, BiquadStage::kA1, 3},
    {0, BiquadStage::kA2, 4},         {1, BiquadStage::kB0, 0},          {1, BiquadStage::kB1, 1},
    {1, BiquadStage::kB2, 2},         {1, BiquadStage::kA1, 3},          {1, BiquadStage::kA2, 4},
    {2, BiquadStage::kB0, 0},         {2, BiquadStage::kB1, 1},          {2, BiquadStage::kB2, 2},
    {2, BiquadStage::kA1, 3},         {2, BiquadStage::kA2, 4},          {3, BiquadStage::kB0, 0},
    {3, BiquadStage::kB1, 1},         {3, BiquadStage::kB2, 2},          {3, BiquadStage::kA1, 3},
    {3, BiquadStage::kA2, 4},
};

// The table entry of an id, or null for an id the engine does not have.
const IdTarget* TargetOf(std::int16_t id)
{
    if (id < 0 || id >= OmbriskEqDsp::kParamIdCount)
        return nullptr;
    return &kIdTargets[id];
}
} // namespace

OmbriskEqDsp::OmbriskEqDsp()
{
    mEnabled = true;
    mSilentThreshold = 1e-4f;
    mClipThreshold = 0.971628f;
}

bool OmbriskEqDsp::Init()
{
    // The equaliser's meter record holds {output, input}.
    BindIndicators(/*inputSlot=*/1, /*outputSlot=*/0);
    return true;
}

int OmbriskEqDsp::Process(float** in, int nIn, float** out, int nOut, int frames)
{
    return ProcessFollowing(in, nIn, out, nOut, frames, /*follower=*/nullptr);
}

int OmbriskEqDsp::ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;

    RunSideIndicator(kInputSide, in[0], in[1], frames);

    // High band first: the input gain (stage 0) acts last and the output
    // gain (stage 3) first, as the ids are laid out.
    BiquadStage* const signalOrder[kStageCount] = {&mStages[3], &mStages[2], &mStages[1], &mStages[0]};
    // A NaN or infinity that reached the filters would stay in their
    // memories for good: start them afresh so the next finite block plays.
    if (!RunCascade(signalOrder, mCascadeCache, in[0], in[1], out[0], out[1], frames, follower))
    {
        for (BiquadStage& stage : mStages)
            stage.ClearMemories();
    }

    RunSideIndicator(kOutputSide, out[0], out[1], frames);
    return frames;
}

void OmbriskEqDsp::RunSideIndicator(IndicatorSide side, const float* a, const float* b, int frames)
{
    // Window by window: the base takes a stretch's largest magnitude as it
    // would take its frames one at a time.
    int done = 0;
    while (done < frames && !mSuspended)
    {
        const int n = std::min(kWindowFrames - mIndicators[side].frames, frames - done);
        AdvanceIndicator(side, n, LargestMagnitude(a + done, b + done, n));
        done += n;
    }
}

void OmbriskEqDsp::SetParam(std::int16_t id, float value)
{
    const IdTarget* target = TargetOf(id);
    if (!target)
        return;
    // A started glide changes the held values.
    mCascadeCache.settled = false;
    mStages[target->stage].StartRamp(target->ramp, value);
}

void OmbriskEqDsp::SetParams(int count, const DspParamPair* pairs)
{
    if (!pairs || count <= 0)
        return;
    // A stage's set starts from its current targets, so an id missing from
    // the call keeps its designed value instead of an unset one.
    float scratch[kStageCount][BiquadStage::kCoefficientCount];
    for (int s = 0; s < kStageCount; ++s)
    {
        for (int k = 0; k < BiquadStage::kCoefficientCount; ++k)
            scratch[s][k] = mStages[s].Ramp(BiquadStage::kCoefficientRamps[k]).target;
    }
    for (int p = 0; p < count; ++p)
    {
        const IdTarget* target = TargetOf(pairs[p].id);
        if (!target)
            continue;
        if (target->coefficient < 0)
        {
            SetParam(pairs[p].id, pairs[p].value);
            continue;
        }
        scratch[target->stage][target->coefficient] = pairs[p].value;
        if (target->coefficient == BiquadStage::kCoefficientCount - 1)
        {
            // A started glide, or a first design landing, changes the held
            // values.
            mCascadeCache.settled = false;
            mStages[target->stage].SetCoefficients(scratch[target->stage]);
        }
    }
}

} // namespace Zentrice
