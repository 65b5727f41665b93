// The plain form of the equaliser's per-sample work: each stage runs over
// the whole block before the next, frame by frame, with scalar floats.
#include "effects/equaliser/EqKernels.h"

#include <cmath>

namespace Zentrice
{

float BiquadStage::Filter(int channel, float input, const float (&value)[kRampCount])
{
    const float b0 = value[kB0];
    const float b1 = value[kB1];
    const float b2 = value[kB2];
    const float a1 = value[kA1];
    const float a2 = value[kA2];
    const float x = value[kInputGain] * input + mNoise.Next();
    // Summed left to right, the order the vector form keeps.
    const float y = b0 * x + b1 * mX1[channel] + b2 * mX2[channel] - a1 * mY1[channel] - a2 * mY2[channel];
    mX2[channel] = mX1[channel];
    mX1[channel] = x;
    mY2[channel] = mY1[channel];
    mY1[channel] = y;
    return y;
}

void BiquadStage::Process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    if (!inL || !inR || !outL || !outR || frames <= 0)
        return;
    for (int i = 0; i < frames; ++i)
    {
        // All seven ramps step every frame, in their order.
        float value[kRampCount];
        for (int r = 0; r < kRampCount; ++r)
            value[r] = mRamps[r].Step();
        // Both inputs are read before either output is written (in place).
        const float left = inL[i];
        const float right = inR[i];
        outL[i] = Filter(0, left, value) * value[kOutputGain];
        outR[i] = Filter(1, right, value) * value[kOutputGain];
    }
}

bool RunCascadePlain(BiquadStage* const (&stages)[kEqStageCount], EqCascadeCache& /*cache*/, const float* inL,
                     const float* inR, float* outL, float* outR, int frames, LevelFollower* follower)
{
    stages[0]->Process(inL, inR, outL, outR, frames);
    for (int s = 1; s < kEqStageCount; ++s)
        stages[s]->Process(outL, outR, outL, outR, frames);
    if (follower)
        follower->Process(outL, outR, frames);
    bool finite = true;
    for (const BiquadStage* stage : stages)
        finite = finite && stage->MemoriesFinite();
    return finite;
}

float LargestMagnitudePlain(const float* a, const float* b, int frames)
{
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        // A NaN never compares greater, so it is skipped.
        const float ma = std::fabs(a[i]);
        const float mb = std::fabs(b[i]);
        if (ma > peak)
            peak = ma;
        if (mb > peak)
            peak = mb;
    }
    return peak;
}

} // namespace Zentrice
