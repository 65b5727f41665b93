// The compressor's arithmetic, one frame at a time: the leading-zero count
// and the power-of-two helpers, the level detector (a fast log2), the
// overshoot, the attack and release steps, and the gain computer's
// exponential (a fast exp2), built on the engines' truncating float-to-int
// conversion. Every helper is defined for every input (no undefined
// behaviour), and gives the same result in every build.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/MiniDsp.h"

namespace Zentrice
{
namespace CompressorMath
{

constexpr std::int32_t kInt32Min = -2147483647 - 1;
constexpr float kTwoPow31 = 2147483648.0f; // 2^31
constexpr float kTwoPowMinus31 = 0x1p-31f;
// Level returned for a peak below kSilentPeak (about -96 dBFS).
constexpr float kSilentPeak = 1e-18f;
constexpr float kSilentLevel = -0.4978245f;
// Stored values round through (v + kDenormalGuard) - kDenormalGuard.
constexpr float kDenormalGuard = 1e-18f;
// From this magnitude on, that rounding gives v back unchanged (v + 1e-18
// lies within half a unit in the last place of v), so it can be skipped.
constexpr float kGuardNeutral = 0x1p-33f;
// The level N times kLevelScale, then times 4, is in dB/64, the threshold's unit.
constexpr float kLevelScale = 0.7525f;
// The attack's input is (R * kRatioScale) * overshoot * (1 + a).
constexpr float kRatioScale = 0.166f;
// E rises by this share of the way to S in each frame.
constexpr float kEnvelopeRise = 0.2f;

// "a > b ? a : b", which is what the SSE maximum instruction computes (a NaN
// in b is taken, one in a is not), so both forms agree on NaNs too.
inline float MaxOf(float a, float b)
{
    return a > b ? a : b;
}

// A frame's largest magnitude for an indicator; a NaN sample counts as 0.
inline float LargestMagnitude(float left, float right)
{
    return MaxOf(std::fabs(right), MaxOf(std::fabs(left), 0.0f));
}

// The 32 bits taken as a two's complement number.
inline std::int32_t BitsToInt32(std::uint32_t bits)
{
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Leading zero bits of c, counted in steps of 16, 8, 4, 2 and 1: 0 for a
// negative c, 31 for c = 0 and for c = 1.
inline int LeadingZeroSteps(std::int32_t c)
{
    std::uint32_t v = static_cast<std::uint32_t>(c);
    int e = 0;
    for (int width = 16; width > 0; width /= 2)
    {
        if ((v >> (32 - width)) == 0)
        {
            e += width;
            v <<= width;
        }
    }
    return e;
}

// 2^n as a 32-bit signed integer (2^31 wraps to -2^31); n is taken mod 32.
inline std::int32_t PowerOfTwoInt32(int n)
{
    return BitsToInt32(1u << (static_cast<unsigned>(n) & 31u));
}

// v shifted right by n (taken mod 32), copying the sign bit in.
inline std::int32_t ShiftRightArithmetic(std::int32_t v, int n)
{
    const unsigned count = static_cast<unsigned>(n) & 31u;
    std::uint32_t bits = static_cast<std::uint32_t>(v) >> count;
    if (v < 0)
        bits |= ~(0xFFFFFFFFu >> count);
    return BitsToInt32(bits);
}

// (v + 1e-18) - 1e-18, skipped where it cannot change v.
inline float RoundDenormal(float v)
{
    if (v >= kGuardNeutral || v <= -kGuardNeutral)
        return v;
    return (v + kDenormalGuard) - kDenormalGuard;
}

// Peak K capped at 1 (0 dBFS); a NaN stays.
inline float CapPeak(float k)
{
    return k > 1.0f ? 1.0f : k;
}

// Level of a capped peak in log units: about 0.015615 * log2(K^2), the level
// in dBFS divided by about 192.
inline float LevelFromPeak(float k)
{
    if (k < kSilentPeak)
        return kSilentLevel;
    const float square = k * k;
    const std::int32_t c = TruncateToInt32(square * kTwoPow31);
    const int e = LeadingZeroSteps(c);
    const std::int32_t w = PowerOfTwoInt32(e);
    return (static_cast<float>(w) * square) * 0.014945003f + (static_cast<float>(e) * -0.015614955f - 0.013760858f);
}

// Level above the threshold in dB/64, 0 below it; a NaN stays.
inline float Overshoot(float level, float threshold)
{
    const float over = level * kLevelScale * 4.0f - threshold;
    return over < 0.0f ? 0.0f : over;
}

// Attack: one-pole smoothing of S towards the drive (R * 0.166) * over * (1 + a).
inline float NextAttackState(float drive, float attackState, float attack)
{
    return RoundDenormal(drive - attackState * attack);
}

// Release: E rises a fifth of the way to S above it, else falls by the
// release multiplier.
inline float NextEnvelope(float attackState, float envelope, float release)
{
    return RoundDenormal(attackState > envelope ? (attackState - envelope) * kEnvelopeRise + envelope
                                                : envelope * release);
}

// Gain 2^(-128 * E) of an envelope E, from a shift and a quadratic term.
inline float GainFromEnvelope(float envelope)
{
    const std::int32_t q = TruncateToInt32(envelope * kTwoPow31);
    const int h = ShiftRightArithmetic(q, 24) & 31;
    // At most 2^31 - 128: the shift stays inside the int32 range.
    const float t = static_cast<float>((q & 0xFFFFFF) << 7) * kTwoPowMinus31;
    return (1.0f / static_cast<float>(PowerOfTwoInt32(h))) * ((t * 0.171573f - 0.671573f) * t + 1.0f);
}

// |G * K / K|: the gain G for the smallest-gain meter, or NaN (which no
// comparison takes) for a frame whose peak K is 0.
inline float MeteredGain(float gain, float peak)
{
    return std::fabs(gain * peak / peak);
}

} // namespace CompressorMath
} // namespace Zentrice
