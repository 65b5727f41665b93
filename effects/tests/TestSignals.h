// Test signals and measurements shared by the effect plug-in tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace EffectTesting
{

constexpr double kTestPi = 3.14159265358979323846;

inline std::vector<float> Sine(double hz, double amplitude, double rate, std::size_t frames)
{
    std::vector<float> signal(frames);
    for (std::size_t i = 0; i < frames; ++i)
        signal[i] = static_cast<float>(amplitude * std::sin(2.0 * kTestPi * hz * static_cast<double>(i) / rate));
    return signal;
}

// Uniform noise in [-amplitude, amplitude), our own generator.
inline std::vector<float> Noise(double amplitude, std::size_t frames, std::uint32_t seed)
{
    std::vector<float> signal(frames);
    for (float& v : signal)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(amplitude * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
    }
    return signal;
}

// Largest magnitude from sample `from` on; infinity when any sample is not finite.
inline float PeakOf(const std::vector<float>& x, std::size_t from = 0)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < x.size(); ++i)
    {
        if (!std::isfinite(x[i]))
            return std::numeric_limits<float>::infinity();
        peak = std::max(peak, std::fabs(x[i]));
    }
    return peak;
}

} // namespace EffectTesting
