// The equaliser's engine: four biquad stages in series whose gains and
// coefficients glide to each new value over 512 frames, with a tiny noise
// signal at every stage input to keep denormals out of the filter memories.
#pragma once

#include <cstdint>

#include "core/MiniDsp.h"
#include "effects/LevelFollower.h"
#include "effects/equaliser/BiquadStage.h"
#include "effects/equaliser/EqKernels.h"

namespace Zentrice
{

class OmbriskEqDsp : public MiniDsp
{
public:
    static constexpr int kStageCount = kEqStageCount;
    // Stage 0 low band, 1 and 2 the peaks, 3 the high band.
    enum ParamId : std::int16_t
    {
        kInputGainId = 0, // stage 0's input gain
        kOutputGainId,    // stage 3's output gain
        kLowB0Id,         // stage 0: b0, b1, b2, a1, a2
        kLowB1Id,
        kLowB2Id,
        kLowA1Id,
        kLowA2Id,
        kPeak1B0Id, // stage 1
        kPeak1B1Id,
        kPeak1B2Id,
        kPeak1A1Id,
        kPeak1A2Id,
        kPeak2B0Id, // stage 2
        kPeak2B1Id,
        kPeak2B2Id,
        kPeak2A1Id,
        kPeak2A2Id,
        kHighB0Id, // stage 3
        kHighB1Id,
        kHighB2Id,
        kHighA1Id,
        kHighA2Id,
        kParamIdCount
    };
    // The ids of each stage's b0, b1, b2, a1, a2.
    static constexpr ParamId kCoefficientIds[kStageCount][BiquadStage::kCoefficientCount] = {
        {kLowB0Id, kLowB1Id, kLowB2Id, kLowA1Id, kLowA2Id},
        {kPeak1B0Id, kPeak1B1Id, kPeak1B2Id, kPeak1A1Id, kPeak1A2Id},
        {kPeak2B0Id, kPeak2B1Id, kPeak2B2Id, kPeak2A1Id, kPeak2A2Id},
        {kHighB0Id, kHighB1Id, kHighB2Id, kHighA1Id, kHighA2Id},
    };

    OmbriskEqDsp();

    bool Init() override;
    int Process(float** in, int nIn, float** out, int nOut, int frames) override;
    // Process, with follower (if not null) run over the two output channels
    // inside the engine's own loop: the state it ends with is bit-identical
    // to follower->Process(out[0], out[1], frames) after Process.
    int ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower);
    // Ids outside 0..21 are ignored.
    void SetParam(std::int16_t id, float value) override;
    // The five coefficients of a stage start together when its a2 arrives.
    void SetParams(int count, const DspParamPair* pairs) override;

    const BiquadStage& Stage(int index) const { return mStages[index]; }

private:
    // The indicator of one side over the louder of two channels, per frame.
    void RunSideIndicator(IndicatorSide side, const float* a, const float* b, int frames);

    BiquadStage mStages[kStageCount];
    EqCascadeCache mCascadeCache;
};

} // namespace Zentrice
