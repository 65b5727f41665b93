// One stage of the equaliser: a biquad whose gains and coefficients glide to
// each new value over 512 frames, with a tiny noise signal at its input to
// keep denormals out of the filter memories.
#pragma once

#include <cstdint>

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
    std::int32_t mState = 0; // generator state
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
    static constexpr int kCoefficientCount = 5;
    // The ramps of b0, b1, b2, a1, a2, in the order of a coefficient set.
    static constexpr RampIndex kCoefficientRamps[kCoefficientCount] = {kB0, kB1, kB2, kA1, kA2};
    static constexpr float kMemoryStart = 1e-10f;

    BiquadStage();

    // One block of two channels, frame by frame as the algorithm reads: the
    // plain form of the equaliser's per-sample work (EqKernels.h). Outputs
    // may be the inputs.
    void Process(const float* inL, const float* inR, float* outL, float* outR, int frames);

    // Starts the b0, b1, b2, a1, a2 glides together. The stage's first set
    // lands at once: a glide from all-zero coefficients passes through
    // filters far louder than either end. A set holding a non-finite value
    // is refused whole, so the stage keeps its last design.
    void SetCoefficients(const float coefficients[kCoefficientCount]);
    void StartRamp(int ramp, float target);

    const LinearRamp& Ramp(int ramp) const { return mRamps[ramp]; }
    const EqNoiseTable& Noise() const { return mNoise; }

    // Filter memories (index 0 left, 1 right).
    float X1(int channel) const { return mX1[channel]; }
    float X2(int channel) const { return mX2[channel]; }
    float Y1(int channel) const { return mY1[channel]; }
    float Y2(int channel) const { return mY2[channel]; }

    // True when some ramp is still gliding.
    bool Gliding() const;
    // True when every filter memory is finite.
    bool MemoriesFinite() const;
    // Back to the start value; ramps and noise position are kept.
    void ClearMemories();

private:
    // The vector form of Process works on the fields directly.
    friend struct EqCascadeSse2;

    // One frame of one channel with this frame's ramp values: x = input
    // gain × input + noise, then the difference equation; returns y, before
    // the output gain.
    float Filter(int channel, float input, const float (&value)[kRampCount]);

    LinearRamp mRamps[kRampCount];
    alignas(16) float mX1[2];
    alignas(16) float mX2[2];
    alignas(16) float mY1[2];
    alignas(16) float mY2[2];
    EqNoiseTable mNoise;
    bool mDesigned = false; // a full coefficient set has arrived
};

} // namespace Zentrice
