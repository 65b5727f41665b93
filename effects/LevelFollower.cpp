#include "effects/LevelFollower.h"

#include <cmath>

namespace Zentrice
{

namespace
{
// exp(x) in double of a single-precision exponent, stored as float.
float Coefficient(double exponent)
{
    return static_cast<float>(std::exp(exponent));
}
} // namespace

LevelFollower::LevelFollower()
    // The exponents in single precision, the exponentials in double.
    : mAttack(Coefficient(static_cast<double>(-1.0f / 441.0f))),
      mRelease(Coefficient(static_cast<double>(-1.0f / 8820.0f)))
{
}

float LevelFollower::Process(const float* a, const float* b, int frames)
{
    if (!a || !b || frames <= 0)
        return mState;
    return Finish(Run(mState, mAttack, mRelease, a, b, frames), a, b, frames);
}

float LevelFollower::Decay(int frames)
{
    // (state - 0) * release + 0 is state * release: the state is never
    // negative, so the sum with +0 keeps every bit. The loop ends on the
    // floor (and at once on 0); the comparison is off the chain of
    // products, which runs as before.
    float state = mState;
    for (int i = 0; i < frames && state >= kFloor; ++i)
        state *= mRelease;
    mState = Floored(state);
    return mState;
}

void LevelFollower::SetSampleRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    // 0.01 and 0.2 s in single precision, the exponentials in double.
    mAttack = Coefficient(-1.0 / (rate * static_cast<double>(0.01f)));
    mRelease = Coefficient(-1.0 / (rate * static_cast<double>(0.2f)));
}

} // namespace Zentrice
