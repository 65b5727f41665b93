#include "effects/gate/QevGateDsp.h"

#include "effects/gate/GateKernel.h"

#include <emmintrin.h>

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
    BindIndicators(/*inputSlot=*/0, /*outputSlot=*/1);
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
    case kOpenThresholdId:
        mSettings.openThreshold = value;
        break;
    case kCloseThresholdId:
        mSettings.closeThreshold = value;
        break;
    case kRangeId:
        mSettings.range = value;
        break;
    case kAttackStepId:
        mSettings.attackStep = value;
        break;
    case kHoldLengthId:
        mSettings.holdLength = TruncateToInt32(RoundNearest(value));
        break;
    case kReleaseStepId:
        mSettings.releaseStep = value;
        break;
    case kKeyModeId:
        mSettings.keyMode = TruncateToInt32(RoundNearest(value));
        break;
    default:
        break;
    }
}

float QevGateDsp::GateGainComputer(float key)
{
    GateKernel::GainComputer computer(mRun, mSettings);
    const float gainDb = GateKernel::GainDbFrame(computer, mRun, key);
    computer.StoreTo(mRun);
    return FastExp2(gainDb * kUnitPerDb);
}

int QevGateDsp::Process(float** in, int nIn, float** out, int nOut, int frames)
{
    return ProcessFrames(GateKernel::Run, in, nIn, out, nOut, frames, /*follower=*/nullptr);
}

int QevGateDsp::ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    return ProcessFrames(GateKernel::Run, in, nIn, out, nOut, frames, follower);
}

int QevGateDsp::ProcessPlain(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    return ProcessFrames(GateKernel::RunPlain, in, nIn, out, nOut, frames, follower);
}

template <class Kernel>
int QevGateDsp::ProcessFrames(Kernel kernel, float** in, int nIn, float** out, int nOut, int frames,
                              LevelFollower* follower)
{
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;
    float smallest = std::numeric_limits<float>::infinity();
    for (int start = 0; start < frames;)
    {
        const int n = ChunkFrames(frames - start);
        const GateKernel::Chunk chunk = {in[0] + start, in[1] + start, out[0] + start, out[1] + start, n};
        const GateKernel::Peaks peaks = kernel(mRun, mSettings, chunk, follower);
        AdvanceIndicator(kInputSide, n, peaks.input);
        AdvanceIndicator(kOutputSide, n, peaks.output);
        if (peaks.smallest < smallest)
            smallest = peaks.smallest;
        start += n;
    }
    if (mRecord && static_cast<double>(mRecord->smallestGain) > static_cast<double>(smallest))
        mRecord->smallestGain = smallest;
    ClearNonFiniteState();
    return frames;
}

int QevGateDsp::ChunkFrames(int remaining) const
{
    // Each chunk then feeds each indicator one peak.
    int n = std::min(GateKernel::kChunkFrames, remaining);
    if (!mSuspended)
    {
        n = std::min(n, kWindowFrames - mIndicators[kInputSide].frames);
        n = std::min(n, kWindowFrames - mIndicators[kOutputSide].frames);
        n = std::max(n, 1); // the windows' counters stay below 64; never stall
    }
    return n;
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
    DelayThrough(mRun.delayLeft, inL, outL, frames);
    DelayThrough(mRun.delayRight, inR, outR, frames);
}

void QevGateDsp::ClearNonFiniteState()
{
    // One pass first: x * 0 is 0 for every finite x and NaN otherwise, and a
    // sum of zeros stays 0, so only a state holding a NaN or an infinity
    // goes on to the checks part by part below.
    static_assert(kHistory == 4, "one vector holds the level history");
    const __m128 zero = _mm_setzero_ps();
    __m128 probe = _mm_mul_ps(_mm_loadu_ps(mRun.levelHistory), zero);
    for (int k : {0, 4, 6})
    {
        probe = _mm_add_ps(probe, _mm_mul_ps(_mm_loadu_ps(mRun.delayLeft + k), zero));
        probe = _mm_add_ps(probe, _mm_mul_ps(_mm_loadu_ps(mRun.delayRight + k), zero));
    }
    probe = _mm_add_ps(probe, _mm_mul_ps(_mm_setr_ps(mRun.levelSum, mRun.gainDb, 0.0f, 0.0f), zero));
    if (_mm_movemask_ps(_mm_cmpunord_ps(probe, probe)) == 0)
        return;

    // x - x is 0 for every finite x and NaN otherwise.
    const auto finite = [](float x) { return x - x == 0.0f; };
    bool history = finite(mRun.levelSum);
    for (float h : mRun.levelHistory)
        history = history & finite(h);
    // The delay lines four lanes at a time (the last group overlaps).
    const auto finite4 = [](const float* p) {
        const __m128 x = _mm_loadu_ps(p);
        return _mm_cmpeq_ps(_mm_sub_ps(x, x), _mm_setzero_ps());
    };
    static_assert(kDelay == 10, "three groups cover the delay lines");
    const __m128 lanes = _mm_and_ps(
        _mm_and_ps(_mm_and_ps(finite4(mRun.delayLeft), finite4(mRun.delayLeft + 4)), finite4(mRun.delayLeft + 6)),
        _mm_and_ps(_mm_and_ps(finite4(mRun.delayRight), finite4(mRun.delayRight + 4)), finite4(mRun.delayRight + 6)));
    const bool delay = _mm_movemask_ps(lanes) == 0xF;

    // A NaN key would hold the level average at NaN for good, and a NaN or
    // infinity in the delay lines would reach the next block's output.
    if (!history)
    {
        for (float& h : mRun.levelHistory)
            h = 0.0f;
        mRun.levelSum = 0.0f;
    }
    if (!delay)
    {
        for (int k = 0; k < kDelay; ++k)
            mRun.delayLeft[k] = mRun.delayRight[k] = 0.0f;
    }
    if (!finite(mRun.gainDb))
        mRun.gainDb = 0.0f;
}

} // namespace Zentrice
