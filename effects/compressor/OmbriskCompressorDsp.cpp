#include "effects/compressor/OmbriskCompressorDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "effects/compressor/CompressorMath.h"

namespace Zentrice
{

using namespace CompressorMath;

void CompressorNoiseTable::Fill()
{
    // 32-bit linear congruential generator; each value keeps the sign and
    // seven mantissa bits of the state under the fixed exponent of 2^-67.
    std::uint32_t b = 1;
    for (float& value : mValues)
    {
        b = b * 1234567u + 890123u;
        const std::uint32_t bits = (b & 0x9E7F0000u) | 0x1E000000u;
        std::memcpy(&value, &bits, sizeof value);
    }
    mReadIndex = 0;
}

OmbriskCompressorDsp::OmbriskCompressorDsp()
{
    mEnabled = true;
    mSilentThreshold = 1e-4f;
    mClipThreshold = 0.971628f;
}

bool OmbriskCompressorDsp::Init()
{
    mRecord = mMeterRecord;
    if (mRecord)
        mRecord->smallestGain = 1.0f;
    BindIndicators(0, 1); // {input, output}
    mNoise.Fill();
    return true;
}

void OmbriskCompressorDsp::Reset()
{
    if (mRecord)
        mRecord->smallestGain = 1.0f;
    MiniDsp::Reset();
}

void OmbriskCompressorDsp::SetParam(std::int16_t id, float value)
{
    switch (id)
    {
    case kInputGainId:
        mInputGain.Start(value);
        break;
    case kOutputGainId:
        mOutputGain.Start(value);
        break;
    case kThresholdId:
        mThreshold = value;
        break;
    case kRatioId:
        mRatio = value;
        break;
    case kAttackId:
        mAttack = value;
        mAttackComplement = value + 1.0f;
        break;
    case kReleaseId:
        mRelease = value;
        break;
    default:
        break;
    }
}

int OmbriskCompressorDsp::Process(float** in, int nIn, float** out, int nOut, int frames)
{
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;
    const float* inL = in[0];
    const float* inR = in[1];
    float* outL = out[0];
    float* outR = out[1];

    int done = 0;
    while (done < frames)
    {
        // A chunk ends before the noise read wraps.
        const int n = std::min({ frames - done, kChunkFrames, (CompressorNoiseTable::kSize - mNoise.ReadIndex()) / 2 });
        if (mInputGain.Gliding() || mOutputGain.Gliding())
            ProcessChunk<true>(inL + done, inR + done, outL + done, outR + done, n);
        else
            ProcessChunk<false>(inL + done, inR + done, outL + done, outR + done, n);
        done += n;
    }

    // A NaN or infinity in S or E would stay there for good (and E = NaN
    // means no gain reduction at all): start the gain computer afresh so the
    // next finite block compresses again.
    if (!std::isfinite(mAttackState) || !std::isfinite(mEnvelope))
    {
        mAttackState = 0.0f;
        mEnvelope = 0.0f;
    }
    return frames;
}

namespace
{
// SSE2 forms of the per-frame steps, four frames side by side. Each lane
// performs exactly the float operations of the scalar steps in the same
// order (contraction is off), so every value is bit-identical to them.
inline __m128 Abs(__m128 v)
{
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}

// "a > b ? a : b", which is what _mm_max_ps(a, b) computes lane by lane (a
// NaN in b is taken, one in a is not), so both forms agree on NaNs too.
inline float MaxOf(float a, float b)
{
    return a > b ? a : b;
}

inline __m128 LevelFromPeak4(__m128 k)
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
    const __m128 offset = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(e), _mm_set1_ps(-0.015614955f)), _mm_set1_ps(0.013760858f));
    const __m128 level = _mm_add_ps(linear, offset);
    const __m128 silent = _mm_cmplt_ps(k, _mm_set1_ps(kSilentPeak));
    return _mm_or_ps(_mm_and_ps(silent, _mm_set1_ps(kSilentLevel)), _mm_andnot_ps(silent, level));
}

inline __m128 GainFromEnvelope4(__m128 envelope)
{
    // The conversion instruction gives -2^31 outside the range and for NaN.
    const __m128i q = _mm_cvttps_epi32(_mm_mul_ps(envelope, _mm_set1_ps(kTwoPow31)));
    const __m128i h = _mm_and_si128(_mm_srai_epi32(q, 24), _mm_set1_epi32(31));
    const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_slli_epi32(_mm_and_si128(q, _mm_set1_epi32(0xFFFFFF)), 7)),
                                _mm_set1_ps(kTwoPowMinus31));
    // 1 / (float)(1 << h) is exactly 2^-h, and -2^-31 for h = 31.
    const __m128i sign = _mm_and_si128(_mm_cmpeq_epi32(h, _mm_set1_epi32(31)), _mm_set1_epi32(kInt32Min));
    const __m128 inverse = _mm_castsi128_ps(_mm_or_si128(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(127), h), 23), sign));
    const __m128 curve = _mm_add_ps(
        _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(t, _mm_set1_ps(0.171573f)), _mm_set1_ps(0.671573f)), t), _mm_set1_ps(1.0f));
    return _mm_mul_ps(inverse, curve);
}
} // namespace

template <bool Glide>
void OmbriskCompressorDsp::ProcessChunk(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    // Per-frame peaks for the two indicators, run after the chunk.
    alignas(16) float inPeak[kChunkFrames];
    alignas(16) float outPeak[kChunkFrames];

    // Local copies keep the glides in registers.
    LinearRamp rampIn = mInputGain;
    LinearRamp rampOut = mOutputGain;
    const float gainInHeld = Glide ? 0.0f : rampIn.Step();
    const float gainOutHeld = Glide ? 0.0f : rampOut.Step();

    const float* noise = mNoise.Values() + mNoise.ReadIndex();
    const float ratioScale = mRatio * 0.166f;
    const float complement = mAttackComplement;
    const float threshold = mThreshold;
    const float a = mAttack;
    const float release = mRelease;
    float s = mAttackState;
    float e = mEnvelope;
    float smallest = mRecord ? mRecord->smallestGain : 0.0f;

    // Three passes over the frames that fill groups of four: the
    // frame-independent steps before and after the gain computer run four
    // frames side by side in vector lanes; S and E, which depend on the
    // previous frame, run frame by frame between them. The serial pass then
    // holds nothing but their own short chain.
    const int vectorFrames = n & ~3;
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        __m128 least = _mm_set1_ps(smallest);
        alignas(16) float xls[kChunkFrames];
        alignas(16) float xrs[kChunkFrames];
        alignas(16) float peaks[kChunkFrames];
        alignas(16) float drives[kChunkFrames]; // the attack's input term, then E
        alignas(16) float gOuts[Glide ? kChunkFrames : 4];
        for (int i = 0; i < vectorFrames; i += 4)
        {
            __m128 gIn;
            if (Glide)
            {
                const float i0 = rampIn.Step(), i1 = rampIn.Step(), i2 = rampIn.Step(), i3 = rampIn.Step();
                const float o0 = rampOut.Step(), o1 = rampOut.Step(), o2 = rampOut.Step(), o3 = rampOut.Step();
                gIn = _mm_setr_ps(i0, i1, i2, i3);
                _mm_store_ps(gOuts + i, _mm_setr_ps(o0, o1, o2, o3));
            }
            else
            {
                gIn = _mm_set1_ps(gainInHeld);
            }

            // Noise, input gain, peak, level, overshoot and the attack's
            // input term ((R * 0.166) * over) * (1 + a).
            const __m128 noiseA = _mm_loadu_ps(noise + 2 * i);
            const __m128 noiseB = _mm_loadu_ps(noise + 2 * i + 4);
            const __m128 l = _mm_add_ps(_mm_loadu_ps(inL + i), _mm_shuffle_ps(noiseA, noiseB, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128 r = _mm_add_ps(_mm_loadu_ps(inR + i), _mm_shuffle_ps(noiseA, noiseB, _MM_SHUFFLE(3, 1, 3, 1)));
            // A NaN sample is skipped, as the indicator's own loop does.
            _mm_store_ps(inPeak + i, _mm_max_ps(Abs(r), _mm_max_ps(Abs(l), zero)));
            const __m128 xL = _mm_mul_ps(l, gIn);
            const __m128 xR = _mm_mul_ps(r, gIn);
            _mm_store_ps(xls + i, xL);
            _mm_store_ps(xrs + i, xR);
            const __m128 k = _mm_min_ps(one, _mm_max_ps(Abs(xL), Abs(xR)));
            _mm_store_ps(peaks + i, k);
            __m128 over = _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(LevelFromPeak4(k), _mm_set1_ps(0.7525f)), _mm_set1_ps(4.0f)),
                                     _mm_set1_ps(threshold));
            over = _mm_andnot_ps(_mm_cmplt_ps(over, zero), over);
            _mm_store_ps(drives + i, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(ratioScale), over), _mm_set1_ps(complement)));
        }
        // Attack smoothing of S, then E follows it up or falls: frame by frame.
        for (int i = 0; i < vectorFrames; ++i)
        {
            s = RoundDenormal(drives[i] - s * a);
            e = RoundDenormal(s > e ? (s - e) * 0.2f + e : e * release);
            drives[i] = e;
        }
        // Gain, smallest gain, output gain.
        for (int i = 0; i < vectorFrames; i += 4)
        {
            const __m128 g = GainFromEnvelope4(_mm_load_ps(drives + i));
            const __m128 k = _mm_load_ps(peaks + i);
            // |G * K / K|: no number for K = 0, which the comparison skips.
            least = _mm_min_ps(Abs(_mm_div_ps(_mm_mul_ps(g, k), k)), least);
            const __m128 gOut = Glide ? _mm_load_ps(gOuts + i) : _mm_set1_ps(gainOutHeld);
            const __m128 total = _mm_mul_ps(gOut, g);
            const __m128 oL = _mm_mul_ps(_mm_load_ps(xls + i), total);
            const __m128 oR = _mm_mul_ps(_mm_load_ps(xrs + i), total);
            _mm_storeu_ps(outL + i, oL);
            _mm_storeu_ps(outR + i, oR);
            _mm_store_ps(outPeak + i, _mm_max_ps(Abs(oR), _mm_max_ps(Abs(oL), zero)));
        }
        least = _mm_min_ps(least, _mm_movehl_ps(least, least));
        least = _mm_min_ss(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 1, 1, 1)));
        smallest = _mm_cvtss_f32(least);
    }

    // The last frames one by one, the same steps in scalar form.
    for (int i = vectorFrames; i < n; ++i)
    {
        const float l = inL[i] + noise[2 * i];
        const float r = inR[i] + noise[2 * i + 1];
        inPeak[i] = MaxOf(std::fabs(r), MaxOf(std::fabs(l), 0.0f));
        const float gIn = Glide ? rampIn.Step() : gainInHeld;
        const float xL = l * gIn;
        const float xR = r * gIn;
        const float k = CapPeak(MaxOf(std::fabs(xL), std::fabs(xR)));
        float over = LevelFromPeak(k) * 0.7525f * 4.0f - threshold;
        if (over < 0.0f)
            over = 0.0f;
        s = RoundDenormal((ratioScale * over) * complement - s * a);
        e = RoundDenormal(s > e ? (s - e) * 0.2f + e : e * release);
        const float g = GainFromEnvelope(e);
        const float u = std::fabs(g * k / k);
        if (u < smallest)
            smallest = u;
        const float total = (Glide ? rampOut.Step() : gainOutHeld) * g;
        const float oL = xL * total;
        const float oR = xR * total;
        outL[i] = oL;
        outR[i] = oR;
        outPeak[i] = MaxOf(std::fabs(oR), MaxOf(std::fabs(oL), 0.0f));
    }

    mAttackState = s;
    mEnvelope = e;
    if (Glide)
    {
        mInputGain = rampIn;
        mOutputGain = rampOut;
    }
    if (mRecord)
        mRecord->smallestGain = smallest;
    mNoise.Advance(2 * n);
    if (!mSuspended)
    {
        RunIndicatorOver(kInputSide, inPeak, n);
        RunIndicatorOver(kOutputSide, outPeak, n);
    }
}

void OmbriskCompressorDsp::RunIndicatorOver(IndicatorSide side, const float* peaks, int frames)
{
    Indicator& indicator = mIndicators[side];
    int i = 0;
    while (i < frames)
    {
        // Frames that do not complete the window only raise its peak (the
        // peaks hold no NaN, so the order of the maximum does not matter);
        // the completing frame goes through the base's indicator step.
        const int run = std::min(kWindowFrames - 1 - indicator.frames, frames - i);
        if (run > 0)
        {
            const float* p = peaks + i;
            __m128 acc0 = _mm_set1_ps(indicator.peak);
            __m128 acc1 = acc0;
            int k = 0;
            for (; k + 8 <= run; k += 8)
            {
                acc0 = _mm_max_ps(acc0, _mm_loadu_ps(p + k));
                acc1 = _mm_max_ps(acc1, _mm_loadu_ps(p + k + 4));
            }
            for (; k < run; ++k)
                acc0 = _mm_max_ss(acc0, _mm_load_ss(p + k));
            acc0 = _mm_max_ps(acc0, acc1);
            acc0 = _mm_max_ps(acc0, _mm_movehl_ps(acc0, acc0));
            acc0 = _mm_max_ss(acc0, _mm_shuffle_ps(acc0, acc0, _MM_SHUFFLE(1, 1, 1, 1)));
            indicator.peak = _mm_cvtss_f32(acc0);
            indicator.frames += run;
            i += run;
        }
        if (i < frames)
        {
            IndicatorFrame(side, peaks[i]);
            ++i;
        }
    }
}

} // namespace Zentrice
