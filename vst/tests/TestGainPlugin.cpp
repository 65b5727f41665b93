/*
 * Implements a gain effect: the constructor sets up three parameters, OnParameterChanged turns
 * them into left and right linear gains under the instance lock, and ProcessBlock multiplies
 * samples by those gains. Until a parameter change is handled, both gains stay 1.0. The factory is
 * one function-local static, so every call returns the same object.
 */
#include "vst/tests/TestGainPlugin.h"

#include <cmath>

TestGainPlugin::TestGainPlugin(HostCallback hostCallback, IPlugResources* resources)
    : IPlugVST(hostCallback, resources, kNumParams, "1-1+0 2-2+0", 1, "Test Gain", "Zentrice Test", "Zentrice", "", "",
               262, static_cast<int>(kTestGainId), kTestGainMakerId, nullptr, 0, false, false, "effect", false)
{
    ParamAt(kPower)->SetupBool("Power", true, true, false, "", "Power");
    ParamAt(kGain)->SetupDouble("Gain", 0.0, -24.0, 24.0, 0.1, true, false, "dB", "Gain");
    IPlugParam* channel = ParamAt(kChannel);
    channel->SetupEnum("Channel", kBoth, kRight, true, false, "", "Channel");
    channel->AddDisplayText(kBoth, "Both", false);
    channel->AddDisplayText(kLeft, "Left", false);
    channel->AddDisplayText(kRight, "Right", false);
}

void TestGainPlugin::OnParameterChanged(int index)
{
    LockGuard lock(InstanceLock());
    IPlugVST::OnParameterChanged(index);
    mPower = ParamAt(kPower)->Value() >= 0.5;
    // Converts dB to a linear factor, for example 20 dB gives 10.0 and -6 dB gives about 0.501.
    const double gain = std::pow(10.0, ParamAt(kGain)->Value() / 20.0);
    const int choice = static_cast<int>(ParamAt(kChannel)->Value());
    // Choosing Right leaves the left channel at unity gain, and choosing Left does the same for
    // the right channel.
    mLeftGain = choice == kRight ? 1.0 : gain;
    mRightGain = choice == kLeft ? 1.0 : gain;
}

void TestGainPlugin::ProcessBlock(double** in, double** out, int frames)
{
    if (!mPower || !in || !out)
    {
        IPlugVST::ProcessBlock(in, out, frames);
        return;
    }
    // Only channels present on both sides are processed, so neither array is indexed past its
    // count.
    const int channels = NOutputs() < NInputs() ? NOutputs() : NInputs();
    for (int c = 0; c < channels; ++c)
    {
        if (!in[c] || !out[c])
            continue;
        // Channel 0 takes the left gain, and every higher channel takes the right gain.
        const double g = c == 0 ? mLeftGain : mRightGain;
        for (int i = 0; i < frames; ++i)
            out[c][i] = in[c][i] * g;
    }
}

IPlugFactory* TestGainFactory()
{
    static IPlugFactoryImpl<TestGainPlugin, kTestGainId> factory("Zentrice Test Gain", nullptr, nullptr, nullptr);
    return &factory;
}
