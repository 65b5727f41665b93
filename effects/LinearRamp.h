// A float that glides linearly to each new target over 512 steps and then
// holds the target exactly. Shared by the equaliser and compressor engines.
#pragma once

#include <cmath>
#include <cstdint>

namespace Zentrice
{

struct LinearRamp
{
    static constexpr std::int32_t kLength = 512;

    std::int32_t length = kLength;
    std::int32_t remaining = 0; // glide steps still to take
    float target = 0.0f;
    float current = 0.0f; // the glide's running value
    float increment = 0.0f;

    // Starts a glide from the current value. A non-finite target is refused
    // (the ramp keeps what it is doing): once a NaN or infinity got into the
    // running value every later glide would be NaN.
    void Start(float newTarget)
    {
        if (!std::isfinite(newTarget))
            return;
        const float step = (newTarget - current) / static_cast<float>(length);
        target = newTarget;
        if (!std::isfinite(step))
        {
            // The distance overflows a float: no glide can be computed, so
            // land on the target at once rather than run to infinity.
            current = newTarget;
            increment = 0.0f;
            remaining = 0;
            return;
        }
        increment = step;
        remaining = length;
    }

    // Takes a non-finite-checked target at once, without a glide.
    void Land(float newTarget)
    {
        if (!std::isfinite(newTarget))
            return;
        target = newTarget;
        current = newTarget;
        increment = 0.0f;
        remaining = 0;
    }

    // The next value: the glide's running value while it lasts, then the
    // exact target.
    float Step()
    {
        if (remaining > 0)
        {
            current += increment;
            --remaining;
            return current;
        }
        return target;
    }

    bool Gliding() const { return remaining > 0; }
};

} // namespace Zentrice
