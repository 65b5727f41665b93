// Peak follower of a stereo signal's level, read by the editor's level meter:
// per frame, peak = the louder of the two channels' magnitudes (at least
// kQuietestPeak, below); above the state the state rises, (state - peak) *
// attack + peak, otherwise it falls, (state - peak) * release + peak.
//
// The per-frame step is also offered in SSE form (lane 0 of a vector), so an
// engine can run the follower inside its own per-frame loop over the samples
// it has just produced: the same float operations in the same order, so the
// state is bit-identical to Process over the engine's output, while the
// follower's serial chain overlaps the engine's work.
//
// In silence the release alone would carry the state into the denormal
// range, about 17 s after a signal at -12 dBFS, and keep it there (a
// denormal times a coefficient this close to 1 rounds back to itself), each
// step then costing many times a normal one; a signal fading into tiny
// numbers would have the steps work on denormal differences. So every peak
// counts as at least kQuietestPeak (2^-101, -608 dB), and in silence the
// state falls towards it rather than 0. Every step then works on normal
// numbers or 0, whatever the slice's length: the state's difference from
// the peak is 0 or at least 2^-125 (a multiple of the state's last place
// above 2^-102, more than 2^-102 below), which stays normal times a
// coefficient of 0.5 or more (any rate from 150 Hz up), and a state rising
// from 0 takes at least kQuietestPeak * (1 - attack) (2e-34 at 192 kHz).
// Every run over a slice (Process, Decay, Finish after an engine's loop)
// ends by flushing a state below kFloor (-600 dB, far below anything a
// meter shows) to 0, so the level in silence is 0. The larger of the peak
// and kQuietestPeak costs what the larger of the peak and 0 did, and the
// flush is once a slice: the chain inside the engines' loops is as before,
// and a level a meter can show keeps its bits. Decay, on a peak of 0,
// stops on kFloor within its slice, so its state stays above kFloor *
// release until the flush.
#pragma once

#include <cmath>

#include <emmintrin.h>

namespace Zentrice
{

class LevelFollower
{
public:
    // Every peak counts as at least this (see above).
    static constexpr float kQuietestPeak = 0x1p-101f;
    // States below this (-600 dB) are flushed to 0 at the end of a run.
    static constexpr float kFloor = 1e-30f;

    // 10 ms attack and 200 ms release at 44.1 kHz, as per-frame coefficients.
    LevelFollower();

    // Runs over frames of two channels and returns the new state. A NaN
    // sample counts as silence; an infinite one restarts the level at 0 from
    // the frame after it. Null channels or frames <= 0 leave the state.
    float Process(const float* a, const float* b, int frames);
    // frames steps on a peak of 0: the level falls with the release, and
    // is 0 from the step that takes it below kFloor.
    float Decay(int frames);
    // Per-frame coefficients for 10 ms and 200 ms at rate; a rate that is
    // not a positive finite number keeps the coefficients.
    void SetSampleRate(double rate);

    float State() const { return mState; }
    float Attack() const { return mAttack; }
    float Release() const { return mRelease; }

    // For engines that follow their own output (see FollowerRun below):
    // takes the state over after a run on a block of two channels, a and b,
    // which the run stepped over. A state an infinite sample has left NaN
    // is recomputed from 0 after the last such sample; one below kFloor is
    // 0.
    float Finish(float state, const float* a, const float* b, int frames)
    {
        // From a finite state only an infinite peak yields a non-finite one,
        // (state - inf) * c + inf being NaN, which every later step keeps.
        if (!std::isfinite(state) && a && b && frames > 0)
        {
            int last = frames - 1;
            while (last >= 0 && !std::isinf(a[last]) && !std::isinf(b[last]))
                --last;
            // last < 0 cannot happen from a finite state; 0 then all the same.
            state = last >= 0 ? Run(0.0f, mAttack, mRelease, a + last + 1, b + last + 1, frames - last - 1) : 0.0f;
        }
        mState = Floored(state);
        return mState;
    }

    // The state, or 0 below kFloor (a NaN stays).
    static float Floored(float state) { return state < kFloor ? 0.0f : state; }

    // The follower over frames of a and b from state with the coefficients.
    static float Run(float state, float attack, float release, const float* a, const float* b, int frames)
    {
        __m128 s = _mm_set_ss(state);
        const __m128 at = _mm_set_ss(attack);
        const __m128 re = _mm_set_ss(release);
        for (int i = 0; i < frames; ++i)
            s = Step(s, PeakOf(_mm_load_ss(a + i), _mm_load_ss(b + i)), at, re);
        return _mm_cvtss_f32(s);
    }

    // Lane 0: the louder magnitude of the lane-0 samples of left and right,
    // at least kQuietestPeak; a NaN sample counts as silence.
    static __m128 PeakOf(__m128 left, __m128 right)
    {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        // max_ss keeps its second operand when the first is NaN.
        const __m128 l = _mm_max_ss(_mm_and_ps(left, magnitude), _mm_set_ss(kQuietestPeak));
        return _mm_max_ss(_mm_and_ps(right, magnitude), l);
    }
    // Lane 0: one step of the follower towards peak.
    static __m128 Step(__m128 state, __m128 peak, __m128 attack, __m128 release)
    {
        // state < peak: peak > state (cmpgt_ss would cost a lane merge).
        const __m128 rising = _mm_cmplt_ss(state, peak);
        const __m128 coefficient = _mm_or_ps(_mm_and_ps(rising, attack), _mm_andnot_ps(rising, release));
        return _mm_add_ss(_mm_mul_ss(_mm_sub_ss(state, peak), coefficient), peak);
    }

private:
    float mState = 0.0f;
    float mAttack;
    float mRelease;
};

// A follower's state and coefficients in registers, for an engine's loop:
//     FollowerRun run(follower);
//     per frame: run.Frame(left, right);   // lane 0 of each
//     follower.Finish(run.State(), outL, outR, frames);
struct FollowerRun
{
    FollowerRun() : state(_mm_setzero_ps()), attack(_mm_setzero_ps()), release(_mm_setzero_ps()) {}
    explicit FollowerRun(const LevelFollower& follower)
        : state(_mm_set_ss(follower.State())), attack(_mm_set_ss(follower.Attack())),
          release(_mm_set_ss(follower.Release()))
    {
    }
    void Frame(__m128 left, __m128 right)
    {
        state = LevelFollower::Step(state, LevelFollower::PeakOf(left, right), attack, release);
    }
    float State() const { return _mm_cvtss_f32(state); }

    __m128 state;
    __m128 attack;
    __m128 release;
};

} // namespace Zentrice
