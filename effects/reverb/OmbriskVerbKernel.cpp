/*
 * Sets up and tunes the reverb engine. The constructor divides one member array into the 24 delay
 * lines, Init loads default tunings, and SetParam maps engine parameter ids onto comb, gain and
 * input-filter settings. The free functions map the plug-in's normalised values onto engine
 * values. Process and ProcessFollowing both run ProcessSse2, which ends each block with
 * ClearIfBroken. Reset and ClearIfBroken share ClearChannel, which zeroes one channel's tail but
 * leaves the line positions where they are.
 */
#include "effects/reverb/OmbriskVerbKernel.h"

#include <cmath>
#include <cstring>

#include "effects/reverb/ReverbSteps.h"

namespace Zentrice
{

using ReverbSteps::Guard;

// The out-of-class definitions give the constexpr arrays storage, which pre-C++17 rules require
// once they are indexed at run time.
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
        // For n = 0.75, x = 0.5^5 = 0.03125, so pole = e^(-pi * 0.03125) ≈ 0.906; n = 0.5 gives x
        // = 0 and a pole of 1.
        x = std::pow(2.0 * (n - 0.5), 5.0);
        tone.mode = 1.0f;
    }
    else
    {
        // 0.8 and 0.1 enter at their float values; n = 0 gives x = 0.2^3 = 0.008 (pole ≈ 0.975),
        // and n just under 0.5 gives x near 1 (pole near e^-pi ≈ 0.043).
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
    // A mode other than 0 or 1, such as the -2^31 a NaN mode gives, leaves b0 and b1 as they were;
    // only the pole changes.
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
    // The comb lengths sum to 11024 and the all-passes to 1563, so 2 * 12587 + 276 = 25450, and
    // the walk above ends exactly at the array's end.
    static_assert(kLineFloats == 2 * (11024 + 1563) + 12 * kStereoSpread, "line total");
    std::memset(mLines, 0, sizeof mLines);
}

bool OmbriskVerbKernel::Init()
{
    for (ReverbComb& comb : mCombs)
    {
        // These equal SetParam(kRoomId, 0.5) and SetDamping(0.5): 0.5 * 0.28 + 0.7 = 0.84 and 0.4
        // * 0.5 = 0.2.
        comb.feedback = 0.84f;
        comb.damp = 0.2f;
        comb.dampComplement = 0.8f;
    }
    for (ReverbAllpass& allpass : mAllpasses)
        allpass.feedback = 0.5f;
    mWet[0] = mWet[1] = 1.0f;
    mDry[0] = mDry[1] = 0.0f;
    ClearDelayLines();
    BindIndicators(/*inputSlot=*/0, /*outputSlot=*/1);
    return true;
}

void OmbriskVerbKernel::Reset()
{
    // Only contents are cleared, not line indices, so the next block reads zeros wherever each
    // line stands.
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
    case kRoomId:
        for (ReverbComb& comb : mCombs)
            comb.feedback = value * 0.28f + 0.7f;
        break;
    case kDampingId:
        SetDamping(value);
        break;
    case kWetId:
        mWet[0] = mWet[1] = ReverbSteps::WetGain(value * 2.0f);
        break;
    case kDryId:
        mDry[0] = mDry[1] = value;
        break;
    case kFilterPoleId:
        mFilters[0].SetPole(value);
        mFilters[1].SetPole(value);
        break;
    case kFilterModeId:
    {
        // NaN and out-of-range values give -2^31: neither mode.
        const std::int32_t mode = TruncateToInt32(value);
        // Only the mode is stored, and the coefficients follow it at the next kFilterPoleId, so
        // the pole must be set after the mode.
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
    return ProcessSse2(in, nIn, out, nOut, frames, /*follower=*/nullptr);
}

int OmbriskVerbKernel::ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    return ProcessSse2(in, nIn, out, nOut, frames, follower);
}

void OmbriskVerbKernel::ClearIfBroken(int channel, bool linesFinite, float loudestInput)
{
    // Each channel is judged alone, so clearing one leaves the other's tail playing.
    if (!linesFinite || loudestInput > ReverbSteps::kLoudestInput)
        ClearChannel(channel);
}

} // namespace Zentrice
