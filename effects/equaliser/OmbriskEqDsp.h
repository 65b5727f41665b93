// The equaliser's engine: four biquad stages in series whose gains and
// coefficients glide to each new value over 512 frames, with a tiny noise
// signal at every stage input to keep denormals out of the filter memories.
#pragma once

#include <cstdint>

#include "core/MiniDsp.h"
#include "effects/LevelFollower.h"
#include "effects/LinearRamp.h"

namespace Zentrice
{

// 4096 noise values of about ±1e-7, read two per frame (left, right). Every
// table holds the same values; successive tables start reading 256 values
// apart, repeating after 16 tables.
class EqNoiseTable
{
public:
    static constexpr int kSize = 4096;
    static constexpr int kStartSpacing = 256;

    // Fills the table and takes the next start position from the
    // process-wide count of filled tables.
    EqNoiseTable();

    const float* Values() const { return mValues; }
    int ReadIndex() const { return mReadIndex; }
    // Moves the read position by count values, wrapping within the table.
    void Advance(int count) { mReadIndex = (mReadIndex + count) & (kSize - 1); }
    float Next()
    {
        const float value = mValues[mReadIndex];
        Advance(1);
        return value;
    }

private:
    alignas(16) float mValues[kSize];
    std::int32_t mState = 0;  // generator state
    std::int32_t mReadIndex = 0;
};

class BiquadStage
{
public:
    enum RampIndex
    {
        kInputGain = 0,
        kOutputGain,
        kB0,
        kB1,
        kB2,
        kA1,
        kA2,
        kRampCount
    };
    static constexpr float kMemoryStart = 1e-10f;

    BiquadStage();

    // One block of two channels; outputs may be the inputs.
    void Process(const float* inL, const float* inR, float* outL, float* outR, int frames);

    // Starts the b0, b1, b2, a1, a2 glides together. The stage's first set
    // lands at once: a glide from all-zero coefficients passes through
    // filters far louder than either end. A set holding a non-finite value
    // is refused whole, so the stage keeps its last design.
    void SetCoefficients(const float coefficients[5]);
    void StartRamp(int ramp, float target);

    const LinearRamp& Ramp(int ramp) const { return mRamps[ramp]; }
    const EqNoiseTable& Noise() const { return mNoise; }

    // Filter memories (index 0 left, 1 right).
    float X1(int channel) const { return mX1[channel]; }
    float Y1(int channel) const { return mY1[channel]; }

    // True when every filter memory is finite.
    bool MemoriesFinite() const;
    // Back to the start value; ramps and noise position are kept.
    void ClearMemories();

private:
    friend struct StageKernel;

    LinearRamp mRamps[kRampCount];
    alignas(16) float mX1[2];
    alignas(16) float mX2[2];
    alignas(16) float mY1[2];
    alignas(16) float mY2[2];
    EqNoiseTable mNoise;
    bool mDesigned = false;  // a full coefficient set has arrived
};

class OmbriskEqDsp : public MiniDsp
{
public:
    static constexpr int kStageCount = 4;
    static constexpr std::int16_t kInputGainId = 0;
    static constexpr std::int16_t kOutputGainId = 1;
    static constexpr std::int16_t kFirstCoefficientId = 2;
    static constexpr std::int16_t kLastId = 21;

    OmbriskEqDsp();

    bool Init() override;
    int Process(float** in, int nIn, float** out, int nOut, int frames) override;
    // Process, with follower (if not null) run over the two output channels
    // inside the engine's own loop: the state it ends with is bit-identical
    // to follower->Process(out[0], out[1], frames) after Process.
    int ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower);
    void SetParam(std::int16_t id, float value) override;
    void SetParams(int count, const DspParamPair* pairs) override;

    // Stage 0 low band, 1 and 2 the peaks, 3 the high band.
    const BiquadStage& Stage(int index) const { return mStages[index]; }

private:
    // The indicator of one side over the louder of two channels, per frame.
    void RunSideIndicator(IndicatorSide side, const float* a, const float* b, int frames);
    // After a block with glides: when none glides any more, packs the
    // targets for the settled path and marks the engine settled.
    void SettleIfDone();

    BiquadStage mStages[kStageCount];
    // True while no ramp glides and mPacked holds every ramp's target; a
    // settled block skips the per-chunk ramp scan and coefficient packing.
    bool mSettled = false;
    // Ramp values two stages to a vector, as the two-stage passes use them:
    // [pair][input gain, output gain, b0, b1, b2, a1, a2][lane].
    alignas(16) float mPacked[2][7][4] = {};
    // While settled: frames the stages run before a noise read wraps.
    int mFramesToWrap = 0;
};

} // namespace Zentrice
