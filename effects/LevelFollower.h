// Peak follower of a stereo signal's level, read by the editor's level meter:
// it rises towards a louder peak with the attack coefficient and falls with
// the release coefficient.
//
// The follower steps once per group of kGroupFrames frames rather than once
// per frame: the group's loudest sample is its peak, and the group's k
// per-frame steps towards that peak are taken at once with the coefficient
// raised to the power k. That is the per-frame follower run on a signal whose
// peaks are held for a group (about 0.3 ms), a difference no meter shows, and
// it keeps the follower's serial chain of float operations off the audio
// path's critical length (it would otherwise cost about as much as a band).
#pragma once

namespace Zentrice
{

class LevelFollower
{
public:
    static constexpr int kGroupFrames = 16;

    // 10 ms attack and 200 ms release at 44.1 kHz, as per-frame coefficients.
    LevelFollower();

    // Runs over frames of two channels and returns the new state. A NaN
    // sample counts as silence; an infinite one starts the level afresh from
    // 0. Null channels or frames <= 0 leave the state.
    float Process(const float* a, const float* b, int frames);
    // frames steps on a peak of 0: the level falls with the release.
    float Decay(int frames);
    // Per-frame coefficients for 10 ms and 200 ms at rate; a rate that is
    // not a positive finite number keeps the coefficients.
    void SetSampleRate(double rate);

    float State() const { return mState; }
    float Attack() const { return mAttack[1]; }
    float Release() const { return mRelease[1]; }

private:
    // The coefficient's powers 0 to kGroupFrames.
    static void Powers(float coefficient, float* powers);

    float mState = 0.0f;
    float mAttack[kGroupFrames + 1];
    float mRelease[kGroupFrames + 1];
};

} // namespace Zentrice
