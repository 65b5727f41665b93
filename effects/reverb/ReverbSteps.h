// One frame's steps of a reverb channel, in the float operations both forms
// of the engine's loop (OmbriskVerbKernelPlain.cpp, OmbriskVerbKernelSse2.cpp)
// take, in the same order: the tone filter, a comb, an all-pass, the mix.
#pragma once

#include <cmath>

#include "effects/reverb/OmbriskVerbKernel.h"

namespace Zentrice
{
namespace ReverbSteps
{

// What the input is scaled by before the tone filter.
constexpr float kInputScale = 0.015f;
// Flushes tiny values to 0 against denormals.
constexpr float kGuard = 1e-18f;
// Beyond any signal (about +385 dBFS). The reverberator's gain is far below
// FLT_MAX / kLoudestInput, so input up to here can never overflow its lines;
// a channel given more has its lines cleared at the end of the block, and
// output is finite again from the next block on.
constexpr float kLoudestInput = 18446744073709551616.0f; // 2^64

// Smallest wet gain the mix keeps. In silence the reverberation is 0 or at
// least 2^-84 in magnitude: guarding leaves multiples of 2^-84 below kGuard
// (the last place of kGuard is 2^-83), every delay-line read is guarded, and
// the reverberation is made of their sums and differences. From 2^-42
// (-253 dB) up the wet product is then a normal number; a smaller gain,
// far below hearing, would scale a dying tail into the denormal range, and
// is 0.
constexpr float kSmallestWet = 0x1p-42f;

inline float Guard(float v)
{
    return (v + kGuard) - kGuard;
}

// A wet gain as the mix takes it: 0 below kSmallestWet (a NaN stays).
inline float WetGain(float gain)
{
    return std::fabs(gain) < kSmallestWet ? 0.0f : gain;
}

// max as the indicators take it: a NaN never becomes the peak.
inline float PeakOf(float peak, float x)
{
    return x > peak ? x : peak;
}

// The larger magnitude of a frame's two samples; a NaN counts as nothing.
inline float FramePeak(float left, float right)
{
    return PeakOf(PeakOf(0.0f, std::fabs(left)), std::fabs(right));
}

// The tone filter on the scaled input x: y = b0 x + state, state := pole y
// + b1 x (guarded). Returns y, the combs' input.
inline float FilterStep(ReverbInputFilter& filter, float x)
{
    const float y = filter.b0 * x + filter.state;
    filter.state = Guard(filter.pole * y + filter.b1 * x);
    return y;
}

// A comb at its position in the line, slot: returns the (guarded) value it
// reads there; the damping low-pass takes that value, and the slot becomes
// the low-pass's output times the feedback plus the input y.
inline float CombStep(float& slot, float& store, float damp, float complement, float feedback, float y)
{
    const float read = Guard(slot);
    store = Guard(store * damp + read * complement);
    slot = store * feedback + y;
    return read;
}

// An all-pass at its position in the line, slot, on the signal v: returns
// the (guarded) value read minus v; the slot becomes that value times the
// feedback plus v.
inline float AllpassStep(float& slot, float feedback, float v)
{
    const float read = Guard(slot);
    slot = read * feedback + v;
    return read - v;
}

// The output: the unfiltered, unscaled input times dry plus the
// reverberation times wet.
inline float Mix(float input, float dry, float reverberation, float wet)
{
    return input * dry + reverberation * wet;
}

} // namespace ReverbSteps
} // namespace Zentrice
