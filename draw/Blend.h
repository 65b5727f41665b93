// The blend of one pixel, shared by the kit's operations (internal to
// draw/). Integer arithmetic throughout, so every build gives the same
// result:
// - the operation's alpha is taken in steps of 1/256 (AlphaSteps: rounded
//   to nearest, halves up, clamped to 0..1);
// - the weight of a pixel's blend is steps x 255, or steps x the source
//   pixel's alpha with kSourceAlpha: 0..kFullWeight (BlendWeight);
// - each channel, alpha included, becomes
//   t + (op(t, s) - t) x weight / kFullWeight rounded to nearest, halves
//   up (Mix).
// Use: pick the operation once (a switch on mode & kOperationMask, other
// values copy), then call BlendPixel<Op> in the loop; BlendOne for a
// single pixel.
#pragma once

#include <cstdint>

#include "draw/Draw.h"

namespace DrawBlend
{
constexpr int kFullWeight = 256 * 255; // alpha 1, source alpha 255

// alpha (0..1) in steps of 1/256, rounded to nearest; NaN gives 0.
inline int AlphaSteps(float alpha)
{
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 256;
    return static_cast<int>(alpha * 256.0f + 0.5f);
}

// The weight (0..kFullWeight) with which source blends into its target.
inline int BlendWeight(int alphaSteps, std::uint32_t source, int mode)
{
    const int sourceAlpha = (mode & DrawMode::kSourceAlpha) ? static_cast<int>(source >> 24) : 255;
    return alphaSteps * sourceAlpha;
}

// op(target, source) for one 8-bit channel.
template <int Op>
inline int Combine(int target, int source)
{
    if constexpr (Op == DrawMode::kAdd)
    {
        const int sum = target + source;
        return sum > 255 ? 255 : sum;
    }
    else if constexpr (Op == DrawMode::kDodge)
    {
        const int dodged = target * 256 / (256 - source); // truncating
        return dodged > 255 ? 255 : dodged;
    }
    else
    {
        return source;
    }
}

// target + (value - target) x weight / kFullWeight, rounded to nearest
// (halves up); the offset keeps the dividend positive so that the integer
// division floors.
inline int Mix(int target, int value, int weight)
{
    constexpr int kOffset = 255 * kFullWeight;
    const int scaled = (value - target) * weight + kFullWeight / 2 + kOffset;
    return target + scaled / kFullWeight - 255;
}

inline int Channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// source blended into target with the given weight (0..kFullWeight).
template <int Op>
inline std::uint32_t BlendPixel(std::uint32_t target, std::uint32_t source, int weight)
{
    if (weight == kFullWeight && Op == DrawMode::kCopy)
        return source;
    if (weight == 0)
        return target;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int t = Channel(target, shift);
        const int value = Mix(t, Combine<Op>(t, Channel(source, shift)), weight);
        result |= static_cast<std::uint32_t>(value) << shift;
    }
    return result;
}

// A row of n source pixels copied onto n target pixels with the source's
// own alpha at the operation's full weight (alpha 1), four at a time with
// SSE2 (draw/BlendSse2.cpp): the same pixels as BlendPixel<kCopy> with
// weight 256 x source alpha, one after the other.
void BlendRowSourceAlphaSse2(std::uint32_t* target, const std::uint32_t* source, int n);

// One pixel blended as the mode and alpha say (the operation chosen here).
inline std::uint32_t BlendOne(std::uint32_t target, std::uint32_t source, float alpha, int mode)
{
    const int weight = BlendWeight(AlphaSteps(alpha), source, mode);
    switch (mode & DrawMode::kOperationMask)
    {
    case DrawMode::kAdd:
        return BlendPixel<DrawMode::kAdd>(target, source, weight);
    case DrawMode::kDodge:
        return BlendPixel<DrawMode::kDodge>(target, source, weight);
    default:
        return BlendPixel<DrawMode::kCopy>(target, source, weight);
    }
}
} // namespace DrawBlend
