#include "effects/LevelFollower.h"

#include <cmath>

#include <emmintrin.h>

namespace Zentrice
{

namespace
{
// exp(x) in double of a single-precision exponent, stored as float.
float Coefficient(double exponent)
{
    return static_cast<float>(std::exp(exponent));
}

// The loudest magnitude of two channels over n frames; NaN samples are
// passed over (maxps keeps its second operand when the first is NaN).
float GroupPeak(const float* a, const float* b, int n)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 acc = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        acc = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(a + i), magnitude), acc);
        acc = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + i), magnitude), acc);
    }
    for (; i < n; ++i)
    {
        acc = _mm_max_ss(_mm_and_ps(_mm_load_ss(a + i), magnitude), acc);
        acc = _mm_max_ss(_mm_and_ps(_mm_load_ss(b + i), magnitude), acc);
    }
    acc = _mm_max_ps(acc, _mm_movehl_ps(acc, acc));
    acc = _mm_max_ss(acc, _mm_shuffle_ps(acc, acc, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(acc);
}
} // namespace

LevelFollower::LevelFollower()
{
    // The exponents in single precision, the exponentials in double.
    Powers(Coefficient(static_cast<double>(-1.0f / 441.0f)), mAttack);
    Powers(Coefficient(static_cast<double>(-1.0f / 8820.0f)), mRelease);
}

void LevelFollower::Powers(float coefficient, float* powers)
{
    for (int k = 0; k <= kGroupFrames; ++k)
        powers[k] = static_cast<float>(std::pow(static_cast<double>(coefficient), k));
}

float LevelFollower::Process(const float* a, const float* b, int frames)
{
    if (!a || !b || frames <= 0)
        return mState;
    float state = mState;
    for (int i = 0; i < frames; i += kGroupFrames)
    {
        const int k = frames - i < kGroupFrames ? frames - i : kGroupFrames;
        const float peak = GroupPeak(a + i, b + i, k);
        // k steps towards the peak: above it the state only falls, below it
        // it only rises, so every step of the group takes the same branch.
        state = (state - peak) * (peak > state ? mAttack[k] : mRelease[k]) + peak;
    }
    // An infinite sample leaves the state NaN: the meter starts afresh.
    if (!std::isfinite(state))
        state = 0.0f;
    mState = state;
    return state;
}

float LevelFollower::Decay(int frames)
{
    float state = mState;
    for (int i = 0; i < frames; i += kGroupFrames)
        state *= mRelease[frames - i < kGroupFrames ? frames - i : kGroupFrames];
    mState = state;
    return state;
}

void LevelFollower::SetSampleRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    // 0.01 and 0.2 s in single precision, the exponentials in double.
    Powers(Coefficient(-1.0 / (rate * static_cast<double>(0.01f))), mAttack);
    Powers(Coefficient(-1.0 / (rate * static_cast<double>(0.2f))), mRelease);
}

} // namespace Zentrice
