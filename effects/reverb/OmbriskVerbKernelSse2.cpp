// The reverb's block with the combs four to a vector (SSE2): the same float
// operations per comb as OmbriskVerbKernelPlain.cpp, in the same order, so
// the same bits. The block runs in runs that end where a delay line wraps or
// the indicators' window ends, so a run reads and writes each line at
// consecutive positions and steps the indicators once.
#include "effects/reverb/OmbriskVerbKernel.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "effects/reverb/ReverbSteps.h"

#define REVERB_INLINE inline __attribute__((always_inline))

namespace Zentrice
{

namespace
{
using namespace ReverbSteps;

// Groups of four combs: 0 and 1 are the left channel's combs 0-3 and 4-7,
// 2 and 3 the right channel's.
constexpr int kGroups = 2 * OmbriskVerbKernel::kCombs / 4;

// The combs' damping stores and settings, a lane per comb.
struct CombLanes
{
    __m128 store[kGroups];
    __m128 feedback[kGroups];
    __m128 damp[kGroups];
    __m128 complement[kGroups];
};

REVERB_INLINE CombLanes LoadCombLanes(const ReverbComb* combs)
{
    CombLanes lanes;
    for (int g = 0; g < kGroups; ++g)
    {
        const ReverbComb* c = combs + 4 * g;
        lanes.store[g] = _mm_setr_ps(c[0].store, c[1].store, c[2].store, c[3].store);
        lanes.feedback[g] = _mm_setr_ps(c[0].feedback, c[1].feedback, c[2].feedback, c[3].feedback);
        lanes.damp[g] = _mm_setr_ps(c[0].damp, c[1].damp, c[2].damp, c[3].damp);
        lanes.complement[g] =
            _mm_setr_ps(c[0].dampComplement, c[1].dampComplement, c[2].dampComplement, c[3].dampComplement);
    }
    return lanes;
}

REVERB_INLINE void SaveCombStores(const CombLanes& lanes, ReverbComb* combs)
{
    for (int g = 0; g < kGroups; ++g)
    {
        alignas(16) float stores[4];
        _mm_store_ps(stores, lanes.store[g]);
        for (int k = 0; k < 4; ++k)
            combs[4 * g + k].store = stores[k];
    }
}

// Guard in every lane.
REVERB_INLINE __m128 GuardLanes(__m128 v)
{
    const __m128 guard = _mm_set1_ps(kGuard);
    return _mm_sub_ps(_mm_add_ps(v, guard), guard);
}

// Frame j of a run of one channel's eight combs (groups first and first +
// 1; at: their eight positions) on the input y: each lane does CombStep of
// one comb. Returns their outputs summed in comb order.
REVERB_INLINE float CombsFrame(CombLanes& lanes, int first, float* const* at, int j, float y)
{
    const __m128 input = _mm_set1_ps(y);
    float sum = 0.0f;
    for (int h = 0; h < 2; ++h, at += 4)
    {
        const int g = first + h;
        const __m128 read = GuardLanes(_mm_setr_ps(at[0][j], at[1][j], at[2][j], at[3][j]));
        lanes.store[g] =
            GuardLanes(_mm_add_ps(_mm_mul_ps(lanes.store[g], lanes.damp[g]), _mm_mul_ps(read, lanes.complement[g])));
        alignas(16) float written[4];
        alignas(16) float taken[4];
        _mm_store_ps(written, _mm_add_ps(_mm_mul_ps(lanes.store[g], lanes.feedback[g]), input));
        _mm_store_ps(taken, read);
        for (int k = 0; k < 4; ++k)
        {
            at[k][j] = written[k];
            sum = sum + taken[k];
        }
    }
    return sum;
}

// Frame j of a run of the all-passes in series, left and right in turn
// (at: the left channel's four positions, then the right's).
REVERB_INLINE void AllpassesFrame(float* const* at, const float* feedback, int j, float& left, float& right)
{
    constexpr int kAllpasses = OmbriskVerbKernel::kAllpasses;
    for (int a = 0; a < kAllpasses; ++a)
    {
        left = AllpassStep(at[a][j], feedback[a], left);
        right = AllpassStep(at[kAllpasses + a][j], feedback[kAllpasses + a], right);
    }
}

// x - x is 0 for a finite x and NaN otherwise: a sum of these stays 0 while
// every value entering a channel's lines is finite.
REVERB_INLINE float FiniteCheck(float y, float reverberation)
{
    return (y - y) + (reverberation - reverberation);
}
} // namespace

int OmbriskVerbKernel::RunLength(int remaining, float** combAt, float** allpassAt) const
{
    // Both indicators count the same frames; the larger is the safe bound.
    const int used = std::max(mIndicators[kInputSide].frames, mIndicators[kOutputSide].frames);
    int n = std::min(remaining, kWindowFrames - used);
    for (int c = 0; c < 2 * kCombs; ++c)
    {
        const ReverbComb& comb = mCombs[c];
        n = std::min(n, comb.length - comb.index);
        combAt[c] = comb.line + comb.index;
    }
    for (int a = 0; a < 2 * kAllpasses; ++a)
    {
        const ReverbAllpass& allpass = mAllpasses[a];
        n = std::min(n, allpass.length - allpass.index);
        allpassAt[a] = allpass.line + allpass.index;
    }
    return n;
}

void OmbriskVerbKernel::AdvanceLines(int frames)
{
    for (ReverbComb& comb : mCombs)
    {
        comb.index += frames;
        if (comb.index >= comb.length)
            comb.index = 0;
    }
    for (ReverbAllpass& allpass : mAllpasses)
    {
        allpass.index += frames;
        if (allpass.index >= allpass.length)
            allpass.index = 0;
    }
}

int OmbriskVerbKernel::ProcessSse2(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;
    if (follower)
        return ProcessSse2Frames<true>(in[0], in[1], out[0], out[1], frames, follower);
    return ProcessSse2Frames<false>(in[0], in[1], out[0], out[1], frames, nullptr);
}

template <bool kFollow>
int OmbriskVerbKernel::ProcessSse2Frames(const float* inL, const float* inR, float* outL, float* outR, int frames,
                                         LevelFollower* follower)
{
    // The running state in locals for the block, so the compiler knows the
    // delay-line writes cannot touch it.
    ReverbInputFilter filterL = mFilters[0];
    ReverbInputFilter filterR = mFilters[1];
    CombLanes combs = LoadCombLanes(mCombs);
    float allpassFeedback[2 * kAllpasses];
    for (int a = 0; a < 2 * kAllpasses; ++a)
        allpassFeedback[a] = mAllpasses[a].feedback;
    const float wetL = mWet[0], wetR = mWet[1], dryL = mDry[0], dryR = mDry[1];
    float checkL = 0.0f, checkR = 0.0f;     // FiniteCheck sums
    float loudestL = 0.0f, loudestR = 0.0f; // see kLoudestInput
    // The level follower steps in this loop rather than over the outputs
    // afterwards, so its serial chain overlaps the reverb's work: run apart,
    // the whole plug-in took 9 % (blocks of 32) to 11 % (512) longer per
    // frame, though it ran about 2.5 % fewer instructions.
    FollowerRun follow;
    if (kFollow)
        follow = FollowerRun(*follower);

    for (int start = 0; start < frames;)
    {
        float* combAt[2 * kCombs];
        float* allpassAt[2 * kAllpasses];
        const int n = RunLength(frames - start, combAt, allpassAt);
        float inPeak = 0.0f, outPeak = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            const int i = start + j;
            const float l = inL[i];
            const float r = inR[i];
            const float yL = FilterStep(filterL, l * kInputScale);
            const float yR = FilterStep(filterR, r * kInputScale);
            float accL = CombsFrame(combs, 0, combAt, j, yL);
            float accR = CombsFrame(combs, 2, combAt + kCombs, j, yR);
            AllpassesFrame(allpassAt, allpassFeedback, j, accL, accR);
            checkL = checkL + FiniteCheck(yL, accL);
            checkR = checkR + FiniteCheck(yR, accR);

            const float oL = Mix(l, dryL, accL, wetL);
            const float oR = Mix(r, dryR, accR, wetR);
            outL[i] = oL;
            outR[i] = oR;
            if (kFollow)
                follow.Frame(_mm_set_ss(oL), _mm_set_ss(oR));
            loudestL = PeakOf(loudestL, std::fabs(l));
            loudestR = PeakOf(loudestR, std::fabs(r));
            inPeak = PeakOf(PeakOf(inPeak, std::fabs(l)), std::fabs(r));
            outPeak = PeakOf(PeakOf(outPeak, std::fabs(oL)), std::fabs(oR));
        }
        AdvanceLines(n);
        AdvanceIndicator(kInputSide, n, inPeak);
        AdvanceIndicator(kOutputSide, n, outPeak);
        start += n;
    }

    mFilters[0].state = filterL.state;
    mFilters[1].state = filterR.state;
    SaveCombStores(combs, mCombs);
    if (kFollow)
        follower->Finish(follow.State(), outL, outR, frames);
    ClearIfBroken(0, checkL == 0.0f, loudestL);
    ClearIfBroken(1, checkR == 0.0f, loudestR);
    return frames;
}

} // namespace Zentrice
