#include "effects/gate/QevGateDsp.h"

#include "effects/gate/GateSimd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace Zentrice
{

namespace
{
constexpr float kTwo23 = 8388608.0f; // from here up every float is whole

// Truncation toward zero that stays in float.
float TruncateTowardZero(float x)
{
    if (std::fabs(x) < kTwo23)
        return static_cast<float>(static_cast<std::int32_t>(x));
    return x; // already whole, infinite or NaN
}

// Which key the mode takes: both channels, the left or the right.
enum KeySource
{
    kKeyBoth,
    kKeyLeft,
    kKeyRight
};

KeySource KeySourceOf(std::int32_t mode)
{
    if (mode == 0)
        return kKeyBoth;
    if (mode == 1 || mode == 2)
        return kKeyLeft;
    return kKeyRight;
}

// Any mode outside 0..4 behaves as 3.
std::int32_t EffectiveMode(std::int32_t mode)
{
    return (mode >= 0 && mode <= 4) ? mode : 3;
}

// LevelFollower::Step, lane 0, bit for bit, when 0 < attack <= release:
// (state - peak) * coefficient + peak with the attack while state < peak.
// The two products are ordered as the coefficients are for a difference
// of at least 0 (falling: the release's is the larger) and reversed below
// 0 (rising: the attack's is the larger), and rounding keeps that order, so
// the larger product is the chosen one; a NaN difference gives NaN either
// way (max returns its second operand, the release's product). Fewer
// instructions than a compare and a select, and a chain no longer.
inline __m128 FollowerStep(__m128 state, __m128 peak, __m128 attack, __m128 release)
{
    const __m128 d = _mm_sub_ss(state, peak);
    return _mm_add_ss(_mm_max_ss(_mm_mul_ss(d, attack), _mm_mul_ss(d, release)), peak);
}

float HorizontalMax(__m128 v)
{
    v = _mm_max_ps(v, _mm_movehl_ps(v, v));
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(v);
}
} // namespace

float RoundNearest(float x)
{
    const float t = TruncateTowardZero(x);
    const float d = x - t;
    if (d < -0.5f)
        return t - 1.0f;
    if (d > 0.5f)
        return t + 1.0f;
    return t;
}

float RoundHalfUp(float x)
{
    return std::floor(x + 0.5f);
}

float FastLog2(float x)
{
    if (x <= 0.0f)
        return -1.0f;
    if (x >= 1.0f)
        return 0.0f;
    float acc = 0.0f;
    if (x - 1.52588e-5f < 0.0f)
    {
        x = x * 65536.0f;
        acc = acc - 0.5f;
    }
    if (x - 0.00390625f < 0.0f)
    {
        x = x * 256.0f;
        acc = acc - 0.25f;
    }
    if (x - 0.0625f < 0.0f)
    {
        x = x * 16.0f;
        acc = acc - 0.125f;
    }
    if (x - 0.25f < 0.0f)
    {
        x = x * 4.0f;
        acc = acc - 0.0625f;
    }
    return acc + ((((x * -0.14007294f + 0.454635f) * x - 0.5749166f) * x + 0.39130598f) * x - 0.13095099f);
}

float FastExp2(float y)
{
    if (y >= 0.0f)
        return 1.0f;
    if (y <= -1.0f)
        return 0.0f;
    int s = 0; // at most 30
    if (y + 0.5f < 0.0f)
    {
        y = y + 0.5f;
        s += 16;
    }
    if (y + 0.25f < 0.0f)
    {
        y = y + 0.25f;
        s += 8;
    }
    if (y + 0.125f < 0.0f)
    {
        y = y + 0.125f;
        s += 4;
    }
    if (y + 0.0625f < 0.0f)
    {
        y = y + 0.0625f;
        s += 2;
    }
    return ((((y * 0.9314716f * 4.0f + 0.8691619f) * y * 8.0f + 0.69314706f) * y * 32.0f) + 1.0f) /
           static_cast<float>(1 << s);
}

float GateCloseThresholdFor(double threshold, double minimum)
{
    const float close = static_cast<float>(threshold) - 6.0f;
    const float floor = static_cast<float>(minimum);
    return close > floor ? close : floor;
}

float GateStepFor(double msPer10dB, double rate)
{
    const float perMs = 10000.0f / static_cast<float>(msPer10dB);
    return static_cast<float>(static_cast<double>(perMs) / rate);
}

float GateHoldFor(double ms, double rate)
{
    return static_cast<float>(static_cast<double>(static_cast<float>(ms)) * rate / 1000.0);
}

float GateModeFor(double normalised)
{
    return RoundHalfUp(static_cast<float>(normalised) * 4.0f);
}

// The running state of the gain computer, held in locals while a block runs.
// The level history stays outside so that a block can keep its four slots
// in registers.
struct QevGateDsp::Run
{
    float gain;
    std::int32_t holdCounter;
    float sum;
    std::int32_t state;
    // Parameters, read only.
    float openThreshold;
    float closeThreshold;
    float attackStep;
    float releaseStep;
    float range;
    std::int32_t holdLength;

    // One frame on a key level in dB, whose history slot (the level of four
    // frames ago) is given; returns the gain in dB.
    float Step(float& slot, float d)
    {
        sum = (sum - slot) + d;
        slot = d;
        const float level = sum * 0.25f;
        if (state == kOpen)
        {
            if (closeThreshold > level)
            {
                if (holdCounter != 0)
                    // Wraps like the hardware does for a negative length.
                    holdCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(holdCounter) - 1u);
                else
                    state = kClosed;
            }
            else
            {
                gain = std::min(gain + attackStep, 0.0f);
                holdCounter = holdLength;
            }
        }
        else
        {
            if (level > openThreshold)
            {
                state = kOpen;
                holdCounter = holdLength;
            }
            else
            {
                gain = std::max(gain - releaseStep, range);
            }
        }
        return gain;
    }
};

QevGateDsp::QevGateDsp()
{
    mEnabled = true;
    mSilentThreshold = 1e-4f;
    mClipThreshold = 0.971628f;
}

bool QevGateDsp::Init()
{
    mRecord = MeterRecord();
    if (mRecord)
        mRecord->smallestGain = 1.0f;
    BindIndicators(0, 1);
    return true;
}

void QevGateDsp::Reset()
{
    if (mRecord)
        mRecord->smallestGain = 1.0f;
    MiniDsp::Reset();
}

void QevGateDsp::SetParam(std::int16_t id, float value)
{
    switch (id)
    {
    case kGateOpenThreshold:
        mOpenThreshold = value;
        break;
    case kGateCloseThreshold:
        mCloseThreshold = value;
        break;
    case kGateRange:
        mRange = value;
        break;
    case kGateAttackStep:
        mAttackStep = value;
        break;
    case kGateHoldLength:
        mHoldLength = TruncateToInt32(RoundNearest(value));
        break;
    case kGateReleaseStep:
        mReleaseStep = value;
        break;
    case kGateKeyMode:
        mKeyMode = TruncateToInt32(RoundNearest(value));
        break;
    default:
        break;
    }
}

void QevGateDsp::LoadRun(Run& run) const
{
    run.gain = mGainDb;
    run.holdCounter = mHoldCounter;
    run.sum = mLevelSum;
    run.state = mGateState;
    run.openThreshold = mOpenThreshold;
    run.closeThreshold = mCloseThreshold;
    run.attackStep = mAttackStep;
    run.releaseStep = mReleaseStep;
    run.range = mRange;
    run.holdLength = mHoldLength;
}

void QevGateDsp::StoreRun(const Run& run)
{
    mGainDb = run.gain;
    mHoldCounter = run.holdCounter;
    mLevelSum = run.sum;
    mGateState = run.state;
}

float QevGateDsp::GateGainComputer(float key)
{
    Run run;
    LoadRun(run);
    mHistoryIndex &= kHistory - 1;
    const float gain = run.Step(mLevelHistory[mHistoryIndex], FastLog2(key) * kDbPerUnit);
    mHistoryIndex = (mHistoryIndex + 1) & (kHistory - 1);
    StoreRun(run);
    return FastExp2(gain * kUnitPerDb);
}

int QevGateDsp::Process(float** in, int nIn, float** out, int nOut, int frames)
{
    return ProcessFrames<false>(in, nIn, out, nOut, frames, nullptr);
}

int QevGateDsp::ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    if (!follower)
        return ProcessFrames<false>(in, nIn, out, nOut, frames, nullptr);
    const float attack = follower->Attack();
    const float release = follower->Release();
    if (attack > 0.0f && attack <= release && std::isfinite(release))
        return ProcessFrames<true>(in, nIn, out, nOut, frames, follower);
    // Coefficients the loop's step does not cover (attack 0 at rates below
    // 1 Hz): the follower runs first, on the inputs.
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;
    follower->Finish(LevelFollower::Run(follower->State(), attack, release, in[0], in[1], frames), in[0], in[1],
                     frames);
    return ProcessFrames<false>(in, nIn, out, nOut, frames, nullptr);
}

template <bool kFollow>
int QevGateDsp::ProcessFrames(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;
    const float* const inL = in[0];
    const float* const inR = in[1];
    float* const outL = out[0];
    float* const outR = out[1];

    constexpr int kChunk = kWindowFrames;
    // Per chunk: the 10 delayed samples before it, then its own inputs, so
    // frame j's delayed sample is buf[j] and its input buf[kDelay + j].
    // Each group of four inputs is copied in before the group's outputs are
    // written, so the outputs may be the inputs; a group reads delayed
    // samples only from earlier groups. Padded to whole groups of four.
    alignas(16) float bufL[kDelay + kChunk + 4];
    alignas(16) float bufR[kDelay + kChunk + 4];
    // The delay lines hold the last 10 inputs, oldest first.
    static_assert(kDelay == 10, "three overlapping groups of four cover the delay lines");
    for (int k : { 0, 4, 6 })
    {
        _mm_storeu_ps(bufL + k, _mm_loadu_ps(mDelayLeft + k));
        _mm_storeu_ps(bufR + k, _mm_loadu_ps(mDelayRight + k));
    }

    const std::int32_t mode = EffectiveMode(mKeyMode);
    const KeySource source = KeySourceOf(mode);
    Run run;
    LoadRun(run);
    const __m128 unitPerDb = _mm_set1_ps(kUnitPerDb);
    const __m128 dbPerUnit = _mm_set1_ps(kDbPerUnit);
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // Smallest |dL * G / dL| of the block; NaN (dL of 0) never wins.
    __m128 smallest = _mm_set1_ps(std::numeric_limits<float>::infinity());
    // The last four gains converted, in dB and linear.
    __m128 lastDb = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());
    __m128 lastGain = _mm_setzero_ps();
    // The level follower over the inputs, lane 0, when it runs here.
    FollowerRun follow;
    if (kFollow)
        follow = FollowerRun(*follower);

    int start = 0;
    while (start < frames)
    {
        // Chunks end where an indicator window ends, so each chunk feeds the
        // indicators one peak.
        int n = std::min(kChunk, frames - start);
        if (!mSuspended)
        {
            n = std::min(n, kWindowFrames - mIndicators[kInputSide].frames);
            n = std::min(n, kWindowFrames - mIndicators[kOutputSide].frames);
            n = std::max(n, 1); // the windows' counters stay below 64; never stall
        }
        const float* const curL = bufL + kDelay;
        const float* const curR = bufR + kDelay;
        float* const oL = outL + start;
        float* const oR = outR + start;
        __m128 inPeak = _mm_setzero_ps();
        __m128 outPeak = _mm_setzero_ps();
        // One loop over groups of four frames: the key levels (four lanes),
        // the sequential state machine, then gains and outputs (four
        // lanes). The lane work of later groups overlaps the state
        // machine's chain of additions. The history slots, rotated so that
        // h0 is the next frame's, stay in registers.
        const int first = mHistoryIndex & (kHistory - 1);
        float h0 = mLevelHistory[first];
        float h1 = mLevelHistory[(first + 1) & 3];
        float h2 = mLevelHistory[(first + 2) & 3];
        float h3 = mLevelHistory[(first + 3) & 3];
        for (int j = 0; j < n; j += 4)
        {
            // The group's inputs into the chunk's buffers (read before any
            // output of the group is written: the outputs may be the
            // inputs); lanes past the block's end are 0.
            const int count = n - j;
            __m128 xl;
            __m128 xr;
            if (count >= 4)
            {
                xl = _mm_loadu_ps(inL + start + j);
                xr = _mm_loadu_ps(inR + start + j);
            }
            else
            {
                alignas(16) float tl[4] = {};
                alignas(16) float tr[4] = {};
                for (int k = 0; k < count; ++k)
                {
                    tl[k] = inL[start + j + k];
                    tr[k] = inR[start + j + k];
                }
                xl = _mm_load_ps(tl);
                xr = _mm_load_ps(tr);
            }
            _mm_storeu_ps(bufL + kDelay + j, xl);
            _mm_storeu_ps(bufR + kDelay + j, xr);
            const __m128 l = GateSimd::Abs(xl);
            const __m128 r = GateSimd::Abs(xr);
            // max(m, acc) keeps acc when m is NaN, as the indicator's
            // "if (m > peak)" does.
            inPeak = _mm_max_ps(r, _mm_max_ps(l, inPeak));
            if (kFollow)
            {
                // The follower's peaks of four frames at once (PeakOf lane
                // by lane), then its serial steps, which overlap the
                // engine's work on this and the next groups.
                const __m128 peak = _mm_max_ps(r, _mm_max_ps(l, _mm_setzero_ps()));
                const __m128 p1 = _mm_shuffle_ps(peak, peak, _MM_SHUFFLE(1, 1, 1, 1));
                const __m128 p2 = _mm_movehl_ps(peak, peak);
                const __m128 p3 = _mm_shuffle_ps(peak, peak, _MM_SHUFFLE(3, 3, 3, 3));
                __m128 level = FollowerStep(follow.state, peak, follow.attack, follow.release);
                if (n - j >= 4)
                {
                    level = FollowerStep(level, p1, follow.attack, follow.release);
                    level = FollowerStep(level, p2, follow.attack, follow.release);
                    level = FollowerStep(level, p3, follow.attack, follow.release);
                }
                else
                {
                    // The block's last frames only.
                    if (n - j > 1)
                        level = FollowerStep(level, p1, follow.attack, follow.release);
                    if (n - j > 2)
                        level = FollowerStep(level, p2, follow.attack, follow.release);
                }
                follow.state = level;
            }
            const __m128 key = source == kKeyBoth ? _mm_max_ps(r, l) : source == kKeyLeft ? l : r;
            // Through registers, not memory: a vector load of four scalar
            // stores would stall.
            const __m128 level = _mm_mul_ps(GateSimd::FastLog2(key), dbPerUnit);
            const float l0 = _mm_cvtss_f32(level);
            const float l1 = _mm_cvtss_f32(_mm_shuffle_ps(level, level, _MM_SHUFFLE(1, 1, 1, 1)));
            const float l2 = _mm_cvtss_f32(_mm_movehl_ps(level, level));
            const float l3 = _mm_cvtss_f32(_mm_shuffle_ps(level, level, _MM_SHUFFLE(3, 3, 3, 3)));

            float g0, g1, g2, g3;
            if (count >= 4)
            {
                g0 = run.Step(h0, l0);
                g1 = run.Step(h1, l1);
                g2 = run.Step(h2, l2);
                g3 = run.Step(h3, l3);
            }
            else
            {
                // The block's last frames: the lanes past them repeat the
                // last gain.
                g0 = g1 = g2 = g3 = run.Step(h0, l0);
                if (count > 1)
                    g1 = g2 = g3 = run.Step(h1, l1);
                if (count > 2)
                    g2 = g3 = run.Step(h2, l2);
            }

            const __m128 db = _mm_setr_ps(g0, g1, g2, g3);
            if (_mm_movemask_ps(_mm_cmpneq_ps(db, lastDb)) != 0)
            {
                // A steady gain (fully open, at the range, held) is
                // converted once.
                lastDb = db;
                lastGain = GateSimd::FastExp2(_mm_mul_ps(db, unitPerDb));
            }
            const __m128 g = lastGain;
            const __m128 dl = _mm_loadu_ps(bufL + j);
            const __m128 dr = _mm_loadu_ps(bufR + j);
            const __m128 gl = _mm_mul_ps(dl, g);
            __m128 left;
            __m128 right;
            switch (mode)
            {
            case 0:
                left = gl;
                right = _mm_mul_ps(dr, g);
                break;
            case 1:
                left = right = _mm_mul_ps(dr, g);
                break;
            case 2:
                left = dl;
                right = _mm_mul_ps(dr, g);
                break;
            case 4:
                left = gl;
                right = dr;
                break;
            default:
                left = right = gl;
                break;
            }
            const __m128 u = _mm_and_ps(_mm_div_ps(gl, dl), magnitudeMask);
            if (count >= 4)
            {
                _mm_storeu_ps(oL + j, left);
                _mm_storeu_ps(oR + j, right);
                outPeak = _mm_max_ps(_mm_and_ps(left, magnitudeMask), outPeak);
                outPeak = _mm_max_ps(_mm_and_ps(right, magnitudeMask), outPeak);
                smallest = _mm_min_ps(u, smallest);
            }
            else
            {
                // Only the block's frames are stored and counted, not the
                // lanes past them.
                alignas(16) float lv[4];
                alignas(16) float rv[4];
                _mm_store_ps(lv, left);
                _mm_store_ps(rv, right);
                for (int k = 0; k < count; ++k)
                {
                    oL[j + k] = lv[k];
                    oR[j + k] = rv[k];
                }
                const __m128 keep = _mm_castsi128_ps(
                    _mm_cmplt_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(count)));
                outPeak = _mm_max_ps(_mm_and_ps(_mm_and_ps(left, magnitudeMask), keep), outPeak);
                outPeak = _mm_max_ps(_mm_and_ps(_mm_and_ps(right, magnitudeMask), keep), outPeak);
                smallest = _mm_min_ps(_mm_or_ps(_mm_and_ps(keep, u), _mm_andnot_ps(keep, smallest)), smallest);
            }
        }
        {
            const int rest = n & 3;
            // Back into place: the slot after the last frame's is the next.
            float slots[4] = { h0, h1, h2, h3 };
            for (int k = 0; k < 4; ++k)
                mLevelHistory[(first + k) & 3] = slots[k];
            mHistoryIndex = (first + rest) & (kHistory - 1);
        }

        if (kFollow)
        {
            // An infinite input leaves the state NaN: the follower restarts
            // it after the chunk's last infinite sample, while the chunk's
            // inputs are still at hand (the outputs may be the inputs). From
            // a finite state later chunks go on as one run would.
            const float level = follow.State();
            if (!(level - level == 0.0f))
                follow.state = _mm_set_ss(follower->Finish(level, curL, curR, n));
        }

        AdvanceIndicator(kInputSide, n, HorizontalMax(inPeak));
        AdvanceIndicator(kOutputSide, n, HorizontalMax(outPeak));

        // The last 10 inputs become the next chunk's delayed samples. Each
        // group is read before anything overwrites it, even for n < 10.
        _mm_storeu_ps(bufL, _mm_loadu_ps(bufL + n));
        _mm_storeu_ps(bufR, _mm_loadu_ps(bufR + n));
        _mm_storeu_ps(bufL + 4, _mm_loadu_ps(bufL + n + 4));
        _mm_storeu_ps(bufR + 4, _mm_loadu_ps(bufR + n + 4));
        bufL[8] = bufL[n + 8];
        bufL[9] = bufL[n + 9];
        bufR[8] = bufR[n + 8];
        bufR[9] = bufR[n + 9];
        start += n;
    }
    StoreRun(run);

    for (int k : { 0, 4, 6 })
    {
        _mm_storeu_ps(mDelayLeft + k, _mm_loadu_ps(bufL + k));
        _mm_storeu_ps(mDelayRight + k, _mm_loadu_ps(bufR + k));
    }

    smallest = _mm_min_ps(smallest, _mm_movehl_ps(smallest, smallest));
    smallest = _mm_min_ss(smallest, _mm_shuffle_ps(smallest, smallest, _MM_SHUFFLE(1, 1, 1, 1)));
    const float blockSmallest = _mm_cvtss_f32(smallest);
    if (mRecord && static_cast<double>(mRecord->smallestGain) > static_cast<double>(blockSmallest))
        mRecord->smallestGain = blockSmallest;

    if (kFollow)
        follower->Finish(follow.State(), nullptr, nullptr, 0);
    ClearNonFiniteState();
    return frames;
}

namespace
{
// One channel through a delay line of QevGateDsp::kDelay samples, oldest
// first. Reads every input it still needs before writing over it.
void DelayThrough(float* line, const float* in, float* out, int frames)
{
    constexpr int kDelay = QevGateDsp::kDelay;
    const std::size_t lineBytes = sizeof(float) * kDelay;
    if (frames >= kDelay)
    {
        float next[kDelay];
        std::memcpy(next, in + frames - kDelay, lineBytes);
        std::memmove(out + kDelay, in, sizeof(float) * static_cast<std::size_t>(frames - kDelay));
        std::memcpy(out, line, lineBytes);
        std::memcpy(line, next, lineBytes);
    }
    else if (frames > 0)
    {
        float joined[2 * kDelay];
        std::memcpy(joined, line, lineBytes);
        std::memcpy(joined + kDelay, in, sizeof(float) * static_cast<std::size_t>(frames));
        std::memcpy(out, joined, sizeof(float) * static_cast<std::size_t>(frames));
        std::memcpy(line, joined + frames, lineBytes);
    }
}
} // namespace

void QevGateDsp::PassDelayed(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    DelayThrough(mDelayLeft, inL, outL, frames);
    DelayThrough(mDelayRight, inR, outR, frames);
}

void QevGateDsp::ClearNonFiniteState()
{
    // One pass first: x * 0 is 0 for every finite x and NaN otherwise, and a
    // sum of zeros stays 0, so only a state holding a NaN or an infinity
    // goes on to the checks part by part below.
    static_assert(kHistory == 4, "one vector holds the level history");
    const __m128 zero = _mm_setzero_ps();
    __m128 probe = _mm_mul_ps(_mm_loadu_ps(mLevelHistory), zero);
    for (int k : { 0, 4, 6 })
    {
        probe = _mm_add_ps(probe, _mm_mul_ps(_mm_loadu_ps(mDelayLeft + k), zero));
        probe = _mm_add_ps(probe, _mm_mul_ps(_mm_loadu_ps(mDelayRight + k), zero));
    }
    probe = _mm_add_ps(probe, _mm_mul_ps(_mm_setr_ps(mLevelSum, mGainDb, 0.0f, 0.0f), zero));
    if (_mm_movemask_ps(_mm_cmpunord_ps(probe, probe)) == 0)
        return;

    // x - x is 0 for every finite x and NaN otherwise.
    const auto finite = [](float x) { return x - x == 0.0f; };
    bool history = finite(mLevelSum);
    for (float h : mLevelHistory)
        history = history & finite(h);
    // The delay lines four lanes at a time (the last group overlaps).
    const auto finite4 = [](const float* p) {
        const __m128 x = _mm_loadu_ps(p);
        return _mm_cmpeq_ps(_mm_sub_ps(x, x), _mm_setzero_ps());
    };
    static_assert(kDelay == 10, "three groups cover the delay lines");
    const __m128 lanes = _mm_and_ps(
        _mm_and_ps(_mm_and_ps(finite4(mDelayLeft), finite4(mDelayLeft + 4)), finite4(mDelayLeft + 6)),
        _mm_and_ps(_mm_and_ps(finite4(mDelayRight), finite4(mDelayRight + 4)), finite4(mDelayRight + 6)));
    const bool delay = _mm_movemask_ps(lanes) == 0xF;

    // A NaN key would hold the level average at NaN for good, and a NaN or
    // infinity in the delay lines would reach the next block's output.
    if (!history)
    {
        for (float& h : mLevelHistory)
            h = 0.0f;
        mLevelSum = 0.0f;
    }
    if (!delay)
    {
        for (int k = 0; k < kDelay; ++k)
            mDelayLeft[k] = mDelayRight[k] = 0.0f;
    }
    if (!finite(mGainDb))
        mGainDb = 0.0f;
}

} // namespace Zentrice
