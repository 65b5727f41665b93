// The compressor four frames side by side in SSE2 vector lanes. Each lane
// performs exactly the float operations of the plain form in the same order
// (contraction is off), so every value is bit-identical to it.
//
// A chunk runs in three passes over the frames that fill groups of four: the
// frame-independent steps before and after the gain computer run in vector
// lanes; S and E, which depend on the previous frame, run frame by frame
// between them, so that pass holds nothing but their own short chain. The
// last frames go through the plain form.
#include "effects/compressor/CompressorKernel.h"

#include <emmintrin.h>

#include "effects/SseLanes.h"
#include "effects/compressor/CompressorMath.h"

namespace Zentrice
{
namespace CompressorKernel
{

using namespace CompressorMath;

namespace
{

// The steps below are always inlined, so that the passes keep their values
// in registers as one loop written out would.

// What the passes hand each other, per frame of the chunk.
template <bool Glide>
struct Scratch
{
    alignas(16) float xL[kMaxFrames]; // the inputs after noise and input gain
    alignas(16) float xR[kMaxFrames];
    alignas(16) float peaks[kMaxFrames];  // K
    alignas(16) float drives[kMaxFrames]; // the attack's input term, then E
    alignas(16) float gainsOut[Glide ? kMaxFrames : 4];
};

// The gain values of a ramp for the next four frames, stepped in order.
[[gnu::always_inline]] inline __m128 NextFourGains(LinearRamp& ramp)
{
    const float g0 = ramp.Step();
    const float g1 = ramp.Step();
    const float g2 = ramp.Step();
    const float g3 = ramp.Step();
    return _mm_setr_ps(g0, g1, g2, g3);
}

[[gnu::always_inline]] inline __m128 Abs(__m128 v)
{
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}

// LargestMagnitude of four frames (a NaN sample counts as 0).
[[gnu::always_inline]] inline __m128 LargestMagnitude4(__m128 left, __m128 right)
{
    return _mm_max_ps(Abs(right), _mm_max_ps(Abs(left), _mm_setzero_ps()));
}

// LevelFromPeak of four capped peaks.
[[gnu::always_inline]] inline __m128 LevelFromPeak4(__m128 k)
{
    // Lanes below 1e-18 take the fixed level below; squaring them as they
    // are would make denormals, which cost the processor dearly (silence
    // measures about 2^-67). max(1e-18, NaN) keeps the NaN.
    const __m128 floored = _mm_max_ps(_mm_set1_ps(kSilentPeak), k);
    const __m128 square = _mm_mul_ps(floored, floored);
    const __m128 scaled = _mm_mul_ps(square, _mm_set1_ps(kTwoPow31));
    // For 1 <= y < 2^31, trunc(y) has its leading one where y's exponent
    // says, so the leading zeros are 158 - biased exponent; a smaller y
    // truncates to 0 (31 zeros), a larger or NaN one to -2^31 (none).
    const __m128i biased = _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(scaled), 23), _mm_set1_epi32(0xFF));
    __m128i e = _mm_sub_epi32(_mm_set1_epi32(158), biased);
    // Clamp to 0..31 (values fit 16 bits, so the 16-bit min and max serve).
    e = _mm_max_epi16(_mm_min_epi16(e, _mm_set1_epi32(31)), _mm_setzero_si128());
    // (float)2^e, exact; 2^31 wraps to -2^31 in the int32.
    const __m128i sign = _mm_and_si128(_mm_cmpeq_epi32(e, _mm_set1_epi32(31)), _mm_set1_epi32(kInt32Min));
    const __m128 w = _mm_castsi128_ps(_mm_or_si128(_mm_slli_epi32(_mm_add_epi32(e, _mm_set1_epi32(127)), 23), sign));
    const __m128 linear = _mm_mul_ps(_mm_mul_ps(w, square), _mm_set1_ps(0.014945003f));
    const __m128 offset =
        _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(e), _mm_set1_ps(-0.015614955f)), _mm_set1_ps(0.013760858f));
    const __m128 level = _mm_add_ps(linear, offset);
    const __m128 silent = _mm_cmplt_ps(k, _mm_set1_ps(kSilentPeak));
    return _mm_or_ps(_mm_and_ps(silent, _mm_set1_ps(kSilentLevel)), _mm_andnot_ps(silent, level));
}

// Overshoot of four levels (a NaN stays).
[[gnu::always_inline]] inline __m128 Overshoot4(__m128 level, float threshold)
{
    const __m128 over =
        _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(level, _mm_set1_ps(kLevelScale)), _mm_set1_ps(4.0f)), _mm_set1_ps(threshold));
    return _mm_andnot_ps(_mm_cmplt_ps(over, _mm_setzero_ps()), over);
}

// GainFromEnvelope of four envelopes.
[[gnu::always_inline]] inline __m128 GainFromEnvelope4(__m128 envelope)
{
    // The conversion instruction gives -2^31 outside the range and for NaN.
    const __m128i q = _mm_cvttps_epi32(_mm_mul_ps(envelope, _mm_set1_ps(kTwoPow31)));
    const __m128i h = _mm_and_si128(_mm_srai_epi32(q, 24), _mm_set1_epi32(31));
    const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_slli_epi32(_mm_and_si128(q, _mm_set1_epi32(0xFFFFFF)), 7)),
                                _mm_set1_ps(kTwoPowMinus31));
    // 1 / (float)(1 << h) is exactly 2^-h, and -2^-31 for h = 31.
    const __m128i sign = _mm_and_si128(_mm_cmpeq_epi32(h, _mm_set1_epi32(31)), _mm_set1_epi32(kInt32Min));
    const __m128 inverse =
        _mm_castsi128_ps(_mm_or_si128(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(127), h), 23), sign));
    const __m128 curve = _mm_add_ps(
        _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(t, _mm_set1_ps(0.171573f)), _mm_set1_ps(0.671573f)), t), _mm_set1_ps(1.0f));
    return _mm_mul_ps(inverse, curve);
}

// The inputs of four frames with their noise (stored left, right, left, ...).
[[gnu::always_inline]] inline void AddNoise4(const Buffers& buffers, int i, __m128& left, __m128& right)
{
    const __m128 noiseA = _mm_loadu_ps(buffers.noise + 2 * i);
    const __m128 noiseB = _mm_loadu_ps(buffers.noise + 2 * i + 4);
    left = _mm_add_ps(_mm_loadu_ps(buffers.inL + i), _mm_shuffle_ps(noiseA, noiseB, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm_add_ps(_mm_loadu_ps(buffers.inR + i), _mm_shuffle_ps(noiseA, noiseB, _MM_SHUFFLE(3, 1, 3, 1)));
}

// First pass, level detection: noise, input gain, the input indicator's
// peaks, K, the level, the overshoot and the attack's drive
// ((R * 0.166) * over) * (1 + a), four frames at a time.
template <bool Glide>
[[gnu::always_inline]] inline void DetectLevels(const Settings& settings, LinearRamp& rampIn, LinearRamp& rampOut,
                                                const Buffers& buffers, Scratch<Glide>& scratch, int frames)
{
    const __m128 heldGainIn = _mm_set1_ps(Glide ? 0.0f : rampIn.Step());
    const __m128 ratioScale = _mm_set1_ps(settings.ratio * kRatioScale);
    const __m128 complement = _mm_set1_ps(settings.attackComplement);
    for (int i = 0; i < frames; i += 4)
    {
        __m128 gainIn = heldGainIn;
        if (Glide)
        {
            gainIn = NextFourGains(rampIn);
            _mm_store_ps(scratch.gainsOut + i, NextFourGains(rampOut));
        }
        __m128 left, right;
        AddNoise4(buffers, i, left, right);
        _mm_storeu_ps(buffers.inputPeaks + i, LargestMagnitude4(left, right));
        const __m128 xL = _mm_mul_ps(left, gainIn);
        const __m128 xR = _mm_mul_ps(right, gainIn);
        _mm_store_ps(scratch.xL + i, xL);
        _mm_store_ps(scratch.xR + i, xR);

        const __m128 k = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(Abs(xL), Abs(xR))); // CapPeak
        _mm_store_ps(scratch.peaks + i, k);
        const __m128 over = Overshoot4(LevelFromPeak4(k), settings.threshold);
        _mm_store_ps(scratch.drives + i, _mm_mul_ps(_mm_mul_ps(ratioScale, over), complement));
    }
}

// Second pass, envelope: the attack smoothing of S, then E follows it up or
// falls, frame by frame; each drive is replaced by that frame's E.
[[gnu::always_inline]] inline void FollowEnvelope(const Settings& settings, State& state, float* drives, int frames)
{
    float s = state.attackState;
    float e = state.envelope;
    for (int i = 0; i < frames; ++i)
    {
        s = NextAttackState(drives[i], s, settings.attack);
        e = NextEnvelope(s, e, settings.release);
        drives[i] = e;
    }
    state.attackState = s;
    state.envelope = e;
}

// The smallest gains so far, lowered by four frames' MeteredGain (NaN for
// K = 0, which the minimum skips).
[[gnu::always_inline]] inline __m128 LowerSmallest4(__m128 smallest, __m128 gain, __m128 k)
{
    return _mm_min_ps(Abs(_mm_div_ps(_mm_mul_ps(gain, k), k)), smallest);
}

// Four frames of output, and their largest magnitudes for the output indicator.
[[gnu::always_inline]] inline void WriteOutput4(const Buffers& buffers, int i, __m128 xL, __m128 xR, __m128 total)
{
    const __m128 outL = _mm_mul_ps(xL, total);
    const __m128 outR = _mm_mul_ps(xR, total);
    _mm_storeu_ps(buffers.outL + i, outL);
    _mm_storeu_ps(buffers.outR + i, outR);
    _mm_storeu_ps(buffers.outputPeaks + i, LargestMagnitude4(outL, outR));
}

// Third pass, gain computer and output: the gain of each E, the smallest
// gain, then the gain times the output gain on both channels.
template <bool Glide>
[[gnu::always_inline]] inline void ComputeGainsAndOutput(State& state, float heldGainOut, const Buffers& buffers,
                                                         const Scratch<Glide>& scratch, int frames)
{
    __m128 smallest = _mm_set1_ps(state.smallestGain);
    for (int i = 0; i < frames; i += 4)
    {
        const __m128 gain = GainFromEnvelope4(_mm_load_ps(scratch.drives + i));
        smallest = LowerSmallest4(smallest, gain, _mm_load_ps(scratch.peaks + i));
        const __m128 gainOut = Glide ? _mm_load_ps(scratch.gainsOut + i) : _mm_set1_ps(heldGainOut);
        WriteOutput4(buffers, i, _mm_load_ps(scratch.xL + i), _mm_load_ps(scratch.xR + i), _mm_mul_ps(gainOut, gain));
    }
    state.smallestGain = SmallestLane(smallest);
}

template <bool Glide>
void RunGroupsOfFour(const Settings& givenSettings, State& state, const Buffers& givenBuffers, int frames)
{
    // Local copies the stores to the buffers cannot reach, so the loops keep
    // the settings and pointers in registers.
    const Settings settings = givenSettings;
    const Buffers buffers = givenBuffers;
    Scratch<Glide> scratch;
    // Local copies keep the glides in registers.
    LinearRamp rampIn = state.inputGain;
    LinearRamp rampOut = state.outputGain;
    const float heldGainOut = Glide ? 0.0f : rampOut.Step();
    DetectLevels<Glide>(settings, rampIn, rampOut, buffers, scratch, frames);
    FollowEnvelope(settings, state, scratch.drives, frames);
    ComputeGainsAndOutput<Glide>(state, heldGainOut, buffers, scratch, frames);
    if (Glide)
    {
        state.inputGain = rampIn;
        state.outputGain = rampOut;
    }
}

} // namespace

void RunSse2(const Settings& settings, State& state, const Buffers& buffers, int frames)
{
    const int vectorFrames = frames & ~3;
    if (state.inputGain.Gliding() || state.outputGain.Gliding())
        RunGroupsOfFour<true>(settings, state, buffers, vectorFrames);
    else
        RunGroupsOfFour<false>(settings, state, buffers, vectorFrames);
    if (vectorFrames < frames)
        RunPlain(settings, state, buffers.From(vectorFrames), frames - vectorFrames);
}

float LargestPeakSse2(const float* peaks, int count)
{
    __m128 largest0 = _mm_setzero_ps();
    __m128 largest1 = largest0;
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        largest0 = _mm_max_ps(largest0, _mm_loadu_ps(peaks + i));
        largest1 = _mm_max_ps(largest1, _mm_loadu_ps(peaks + i + 4));
    }
    for (; i < count; ++i)
        largest0 = _mm_max_ss(largest0, _mm_load_ss(peaks + i));
    return LargestLane(_mm_max_ps(largest0, largest1));
}

} // namespace CompressorKernel
} // namespace Zentrice
