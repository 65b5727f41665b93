// The compressor's engine: a stereo-linked, feed-forward peak compressor
// with a hard knee. It measures the louder channel in log units, smooths the
// overshoot above the threshold (attack), lets the envelope follow it up
// quickly and fall with the release multiplier, and applies the gain 2^(-128E)
// to both channels. Tiny noise at the inputs keeps denormals out.
#pragma once

#include <cstdint>

#include "core/MiniDsp.h"
#include "effects/LinearRamp.h"
#include "effects/compressor/CompressorKernel.h"

namespace Zentrice
{

// 4096 noise values of magnitude [2^-67, 2^-66) with random signs, read two
// per frame (left, right) from the start of the table.
class CompressorNoiseTable
{
public:
    static constexpr std::int32_t kSize = 4096;

    CompressorNoiseTable() { Fill(); }

    // Fills the values from the generator and reads from the start again.
    void Fill();

    const float* Values() const { return mValues; }
    std::int32_t ReadIndex() const { return mReadIndex; }
    // Moves the read position on by count values (an even number); wraps
    // to the start at the end of the table.
    void Advance(std::int32_t count)
    {
        mReadIndex += count;
        if (mReadIndex >= kSize)
            mReadIndex = 0;
    }

private:
    alignas(16) float mValues[kSize];
    std::int32_t mReadIndex = 0;
};

class OmbriskCompressorDsp : public MiniDsp
{
public:
    enum ParamId : std::int16_t
    {
        kInputGainId = 0, // linear gain, glides over 512 frames
        kOutputGainId,    // linear gain, glides over 512 frames
        kThresholdId,     // T, dB/64
        kRatioId,         // R = r/2
        kAttackId,        // a = -(attack pole)
        kReleaseId,       // release multiplier
    };

    OmbriskCompressorDsp();

    // Takes over the meter record (smallest gain 1.0; {input, output}
    // indicator states, both 0) and reads the noise from its start. The
    // noise table is part of the engine, so nothing is allocated and this
    // cannot fail.
    bool Init() override;
    // Smallest gain 1.0, then the base's reset; S, E, the ramps and the
    // noise position are kept.
    void Reset() override;
    // Two inputs and two outputs (outputs may be the inputs); returns the
    // frames processed (0 for unusable arguments).
    int Process(float** in, int nIn, float** out, int nOut, int frames) override;
    // The same through the plain kernels, one frame at a time: the reference
    // Process is held to bit for bit.
    int ProcessPlain(float** in, int nIn, float** out, int nOut, int frames);
    // Ids outside 0..5 are ignored.
    void SetParam(std::int16_t id, float value) override;

    // Gain-computer state and settings, for tests.
    float AttackState() const { return mAttackState; }
    float Envelope() const { return mEnvelope; }
    float Threshold() const { return mThreshold; }
    float RatioFactor() const { return mRatio; }
    float AttackCoefficient() const { return mAttack; }
    float ReleaseMultiplier() const { return mRelease; }
    const LinearRamp& InputGain() const { return mInputGain; }
    const LinearRamp& OutputGain() const { return mOutputGain; }
    const CompressorNoiseTable& Noise() const { return mNoise; }

    // Frames per processing chunk (the scratch arrays live on the stack).
    static constexpr int kChunkFrames = CompressorKernel::kMaxFrames;

private:
    int ProcessThrough(const CompressorKernel::Forms& forms, float** in, int nIn, float** out, int nOut, int frames);
    void RunIndicatorOver(const CompressorKernel::Forms& forms, IndicatorSide side, const float* peaks, int frames);

    DspMeterRecord* mRecord = nullptr;
    float mAttackComplement = 0.0f; // 1 + a
    float mAttack = -1.0f;          // a
    float mThreshold = 0.0f;        // T
    float mRelease = 0.0f;
    float mRatio = 0.0f;       // R
    float mAttackState = 0.0f; // S, the smoothed overshoot
    float mEnvelope = 0.0f;    // E, gain reduction in 1/128 halvings
    LinearRamp mInputGain;
    LinearRamp mOutputGain;
    CompressorNoiseTable mNoise;
};

} // namespace Zentrice
