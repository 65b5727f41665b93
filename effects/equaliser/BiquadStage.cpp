#include "effects/equaliser/BiquadStage.h"

#include <atomic>
#include <cmath>

namespace Zentrice
{

namespace
{
// Tables filled in this process; equalisers may be created on any thread.
std::atomic<std::uint32_t> gFilledNoiseTables{0};
} // namespace

EqNoiseTable::EqNoiseTable()
{
    // 32-bit linear congruential generator, scaled to about ±1e-7.
    std::uint32_t state = static_cast<std::uint32_t>(mState);
    for (float& value : mValues)
    {
        state = state * 1664525u + 1013904223u;
        value = static_cast<float>(static_cast<std::int32_t>(state)) * 4.656612927e-17f;
    }
    mState = static_cast<std::int32_t>(state);

    // Unsigned: the count may wrap after 2^32 tables and the start position
    // stays (count × 256) mod 4096.
    const std::uint32_t count = gFilledNoiseTables.fetch_add(1, std::memory_order_relaxed);
    mReadIndex = static_cast<std::int32_t>((count * static_cast<std::uint32_t>(kStartSpacing)) % kSize);
}

BiquadStage::BiquadStage()
{
    ClearMemories();
    // Gains glide up to 1 and coefficients to 0 until the first design.
    mRamps[kInputGain].Start(/*newTarget=*/1.0f);
    mRamps[kOutputGain].Start(/*newTarget=*/1.0f);
    for (RampIndex ramp : kCoefficientRamps)
        mRamps[ramp].Start(/*newTarget=*/0.0f);
}

void BiquadStage::SetCoefficients(const float coefficients[kCoefficientCount])
{
    for (int k = 0; k < kCoefficientCount; ++k)
    {
        if (!std::isfinite(coefficients[k]))
            return;
    }
    for (int k = 0; k < kCoefficientCount; ++k)
    {
        LinearRamp& ramp = mRamps[kCoefficientRamps[k]];
        if (mDesigned)
            ramp.Start(coefficients[k]);
        else
            ramp.Land(coefficients[k]);
    }
    mDesigned = true;
}

void BiquadStage::StartRamp(int ramp, float target)
{
    if (ramp >= 0 && ramp < kRampCount)
        mRamps[ramp].Start(target);
}

bool BiquadStage::Gliding() const
{
    for (const LinearRamp& ramp : mRamps)
    {
        if (ramp.Gliding())
            return true;
    }
    return false;
}

bool BiquadStage::MemoriesFinite() const
{
    for (int c = 0; c < 2; ++c)
    {
        if (!std::isfinite(mX1[c]) || !std::isfinite(mX2[c]) || !std::isfinite(mY1[c]) || !std::isfinite(mY2[c]))
            return false;
    }
    return true;
}

void BiquadStage::ClearMemories()
{
    for (int c = 0; c < 2; ++c)
    {
        mX1[c] = kMemoryStart;
        mX2[c] = kMemoryStart;
        mY1[c] = kMemoryStart;
        mY2[c] = kMemoryStart;
    }
}

} // namespace Zentrice
