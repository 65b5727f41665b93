#include "effects/reverb/OmbriskVerbKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

namespace Zentrice
{

namespace
{
// Flushes tiny values to 0 against denormals.
inline float Guard(float v)
{
    return (v + 1e-18f) - 1e-18f;
}

inline float Magnitude(float x)
{
    return std::fabs(x);
}

// Beyond any signal (about +385 dBFS). The reverberator's gain is far below
// FLT_MAX / kLoudestInput, so input up to here can never overflow its lines;
// a channel given more has its lines cleared at the end of the block, and
// output is finite again from the next block on.
constexpr float kLoudestInput = 18446744073709551616.0f; // 2^64

// max as the indicators take it: a NaN never becomes the peak.
inline float PeakOf(float peak, float x)
{
    return x > peak ? x : peak;
}
} // namespace

constexpr int OmbriskVerbKernel::kCombLengths[];
constexpr int OmbriskVerbKernel::kAllpassLengths[];

float ReverbWetFor(double n)
{
    return static_cast<float>(n * n);
}

float ReverbDryFor(double n)
{
    return static_cast<float>(1.0 - n * n);
}

float ReverbRoomFor(double n)
{
    return static_cast<float>(n);
}

float ReverbDampingFor(double n)
{
    return static_cast<float>(1.0 - n);
}

ReverbTone ReverbToneFor(double n)
{
    ReverbTone tone;
    double x;
    if (n >= 0.5)
    {
        x = std::pow(2.0 * (n - 0.5), 5.0);
        tone.mode = 1.0f;
    }
    else
    {
        x = std::pow(2.0 * (static_cast<double>(0.8f) * n + static_cast<double>(0.1f)), 3.0);
        tone.mode = 0.0f;
    }
    const float half = static_cast<float>(x * 0.5);
    tone.pole = std::exp(-6.2831855f * half);
    return tone;
}

void ReverbInputFilter::SetPole(float p)
{
    pole = p;
    if (mode == 1)
    {
        b0 = (p + 1.0f) * 0.5f;
        b1 = (p + 1.0f) * -0.5f;
    }
    else if (mode == 0)
    {
        b0 = 1.0f - p;
        b1 = 0.0f;
    }
    b0 = Guard(b0);
    pole = Guard(pole);
    b1 = Guard(b1);
    if (pole == 1.0f)
        state = 0.0f;
}

OmbriskVerbKernel::OmbriskVerbKernel()
{
    float* line = mLines;
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < kCombs; ++i)
        {
            ReverbComb& comb = mCombs[channel * kCombs + i];
            comb.length = kCombLengths[i] + channel * kStereoSpread;
            comb.line = line;
            line += comb.length;
        }
        for (int i = 0; i < kAllpasses; ++i)
        {
            ReverbAllpass& allpass = mAllpasses[channel * kAllpasses + i];
            allpass.length = kAllpassLengths[i] + channel * kStereoSpread;
            allpass.line = line;
            line += allpass.length;
        }
    }
    static_assert(kLineFloats == 2 * (11024 + 1563) + 12 * kStereoSpread, "line total");
    std::memset(mLines, 0, sizeof mLines);
}

bool OmbriskVerbKernel::Init()
{
    for (ReverbComb& comb : mCombs)
    {
        comb.feedback = 0.84f;
        comb.damp = 0.2f;
        comb.dampComplement = 0.8f;
    }
    for (ReverbAllpass& allpass : mAllpasses)
        allpass.feedback = 0.5f;
    mWetLeft = mWetRight = 1.0f;
    mDryLeft = mDryRight = 0.0f;
    ClearDelayLines();
    BindIndicators(0, 1);
    return true;
}

void OmbriskVerbKernel::Reset()
{
    ClearChannel(0);
    ClearChannel(1);
    MiniDsp::Reset();
}

void OmbriskVerbKernel::ClearDelayLines()
{
    std::memset(mLines, 0, sizeof mLines);
}

void OmbriskVerbKernel::ClearChannel(int channel)
{
    for (int i = 0; i < kCombs; ++i)
    {
        ReverbComb& comb = mCombs[channel * kCombs + i];
        std::memset(comb.line, 0, sizeof(float) * static_cast<std::size_t>(comb.length));
        comb.store = 0.0f;
    }
    for (int i = 0; i < kAllpasses; ++i)
    {
        ReverbAllpass& allpass = mAllpasses[channel * kAllpasses + i];
        std::memset(allpass.line, 0, sizeof(float) * static_cast<std::size_t>(allpass.length));
    }
    mFilters[channel].state = 0.0f;
}

void OmbriskVerbKernel::SetDamping(float value)
{
    const float d = 0.4f * value;
    for (ReverbComb& comb : mCombs)
    {
        comb.damp = d;
        comb.dampComplement = 1.0f - d;
    }
}

void OmbriskVerbKernel::SetParam(std::int16_t id, float value)
{
    switch (id)
    {
    case kReverbRoom:
        for (ReverbComb& comb : mCombs)
            comb.feedback = value * 0.28f + 0.7f;
        break;
    case kReverbDamping:
        SetDamping(value);
        break;
    case kReverbWet:
        mWetLeft = mWetRight = value * 2.0f;
        break;
    case kReverbDry:
        mDryLeft = mDryRight = value;
        break;
    case kReverbFilterPole:
        mFilters[0].SetPole(value);
        mFilters[1].SetPole(value);
        break;
    case kReverbFilterMode:
    {
        // NaN and out-of-range values give -2^31: neither mode.
        const std::int32_t mode = TruncateToInt32(value);
        mFilters[0].mode = mode;
        mFilters[1].mode = mode;
        break;
    }
    default:
        break;
    }
}

int OmbriskVerbKernel::Process(float** in, int nIn, float** out, int nOut, int frames)
{
    return ProcessFrames<false>(in, nIn, out, nOut, frames, nullptr);
}

int OmbriskVerbKernel::ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    if (!follower)
        return ProcessFrames<false>(in, nIn, out, nOut, frames, nullptr);
    return ProcessFrames<true>(in, nIn, out, nOut, frames, follower);
}

template <bool kFollow>
int OmbriskVerbKernel::ProcessFrames(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;
    const float* inL = in[0];
    const float* inR = in[1];
    float* outL = out[0];
    float* outR = out[1];

    // The running state in locals for the block, so the compiler knows the
    // delay-line writes cannot touch it.
    float stateL = mFilters[0].state, stateR = mFilters[1].state;
    const float b0L = mFilters[0].b0, b1L = mFilters[0].b1, poleL = mFilters[0].pole;
    const float b0R = mFilters[1].b0, b1R = mFilters[1].b1, poleR = mFilters[1].pole;
    // The combs four to a vector, each lane doing exactly one comb's float
    // operations: groups 0 and 1 are the left channel's combs 0-3 and 4-7,
    // groups 2 and 3 the right channel's.
    constexpr int kGroups = 2 * kCombs / 4;
    __m128 store[kGroups], feedback[kGroups], damp[kGroups], complement[kGroups];
    for (int g = 0; g < kGroups; ++g)
    {
        const ReverbComb* c = mCombs + 4 * g;
        store[g] = _mm_setr_ps(c[0].store, c[1].store, c[2].store, c[3].store);
        feedback[g] = _mm_setr_ps(c[0].feedback, c[1].feedback, c[2].feedback, c[3].feedback);
        damp[g] = _mm_setr_ps(c[0].damp, c[1].damp, c[2].damp, c[3].damp);
        complement[g] = _mm_setr_ps(c[0].dampComplement, c[1].dampComplement, c[2].dampComplement,
                                    c[3].dampComplement);
    }
    float apFeedback[2 * kAllpasses];
    for (int a = 0; a < 2 * kAllpasses; ++a)
        apFeedback[a] = mAllpasses[a].feedback;
    const __m128 guard = _mm_set1_ps(1e-18f);
    const float wetL = mWetLeft, wetR = mWetRight, dryL = mDryLeft, dryR = mDryRight;
    // x - x is 0 for a finite x and NaN otherwise: these sums stay 0 while
    // everything entering a channel's lines is finite.
    float checkL = 0.0f, checkR = 0.0f;
    // Each channel's loudest input of the block (see kLoudestInput).
    float loudestL = 0.0f, loudestR = 0.0f;
    FollowerRun follow;
    if (kFollow)
        follow = FollowerRun(*follower);

    int start = 0;
    while (start < frames)
    {
        // Runs end at the indicators' window ends, and where a delay line's
        // position wraps, so none wraps inside a run.
        const int used = mIndicators[0].frames > mIndicators[1].frames ? mIndicators[0].frames : mIndicators[1].frames;
        const int room = kWindowFrames - used;
        int n = frames - start < room ? frames - start : room;
        float* combAt[2 * kCombs];
        for (int c = 0; c < 2 * kCombs; ++c)
        {
            const ReverbComb& comb = mCombs[c];
            n = std::min(n, comb.length - comb.index);
            combAt[c] = comb.line + comb.index;
        }
        float* apAt[2 * kAllpasses];
        for (int a = 0; a < 2 * kAllpasses; ++a)
        {
            const ReverbAllpass& allpass = mAllpasses[a];
            n = std::min(n, allpass.length - allpass.index);
            apAt[a] = allpass.line + allpass.index;
        }

        float inPeak = 0.0f, outPeak = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            const int i = start + j;
            const float l = inL[i];
            const float r = inR[i];
            const float xL = l * 0.015f;
            const float xR = r * 0.015f;
            const float yL = b0L * xL + stateL;
            const float yR = b0R * xR + stateR;
            stateL = Guard(poleL * yL + b1L * xL);
            stateR = Guard(poleR * yR + b1R * xR);

            // Each channel's combs, their outputs summed in comb order.
            float acc[2];
            for (int channel = 0; channel < 2; ++channel)
            {
                const __m128 y = _mm_set1_ps(channel == 0 ? yL : yR);
                float sum = 0.0f;
                for (int h = 0; h < 2; ++h)
                {
                    const int g = 2 * channel + h;
                    float* const* at = combAt + 4 * g;
                    __m128 o = _mm_setr_ps(at[0][j], at[1][j], at[2][j], at[3][j]);
                    o = _mm_sub_ps(_mm_add_ps(o, guard), guard);
                    const __m128 filtered = _mm_add_ps(_mm_mul_ps(store[g], damp[g]), _mm_mul_ps(o, complement[g]));
                    store[g] = _mm_sub_ps(_mm_add_ps(filtered, guard), guard);
                    alignas(16) float written[4];
                    alignas(16) float taken[4];
                    _mm_store_ps(written, _mm_add_ps(_mm_mul_ps(store[g], feedback[g]), y));
                    _mm_store_ps(taken, o);
                    for (int k = 0; k < 4; ++k)
                    {
                        at[k][j] = written[k];
                        sum = sum + taken[k];
                    }
                }
                acc[channel] = sum;
            }
            float accL = acc[0], accR = acc[1];
            for (int k = 0; k < kAllpasses; ++k)
            {
                float* const atL = apAt[k];
                float* const atR = apAt[kAllpasses + k];
                const float bL = Guard(atL[j]);
                atL[j] = bL * apFeedback[k] + accL;
                accL = bL - accL;

                const float bR = Guard(atR[j]);
                atR[j] = bR * apFeedback[kAllpasses + k] + accR;
                accR = bR - accR;
            }
            checkL = checkL + ((yL - yL) + (accL - accL));
            checkR = checkR + ((yR - yR) + (accR - accR));

            const float oL = l * dryL + accL * wetL;
            const float oR = r * dryR + accR * wetR;
            outL[i] = oL;
            outR[i] = oR;
            if (kFollow)
                follow.Frame(_mm_set_ss(oL), _mm_set_ss(oR));
            loudestL = PeakOf(loudestL, Magnitude(l));
            loudestR = PeakOf(loudestR, Magnitude(r));
            inPeak = PeakOf(PeakOf(inPeak, Magnitude(l)), Magnitude(r));
            outPeak = PeakOf(PeakOf(outPeak, Magnitude(oL)), Magnitude(oR));
        }
        for (ReverbComb& comb : mCombs)
        {
            comb.index += n;
            if (comb.index >= comb.length)
                comb.index = 0;
        }
        for (ReverbAllpass& allpass : mAllpasses)
        {
            allpass.index += n;
            if (allpass.index >= allpass.length)
                allpass.index = 0;
        }
        AdvanceIndicator(kInputSide, n, inPeak);
        AdvanceIndicator(kOutputSide, n, outPeak);
        start += n;
    }

    mFilters[0].state = stateL;
    mFilters[1].state = stateR;
    for (int g = 0; g < kGroups; ++g)
    {
        alignas(16) float stores[4];
        _mm_store_ps(stores, store[g]);
        for (int k = 0; k < 4; ++k)
            mCombs[4 * g + k].store = stores[k];
    }

    if (kFollow)
        follower->Finish(follow.State(), outL, outR, frames);

    // A channel whose lines took a non-finite value, or an input loud
    // enough to overflow them later, starts again silent.
    if (!(checkL == 0.0f) || loudestL > kLoudestInput)
        ClearChannel(0);
    if (!(checkR == 0.0f) || loudestR > kLoudestInput)
        ClearChannel(1);
    return frames;
}

} // namespace Zentrice
