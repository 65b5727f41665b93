// A small gain effect built on the framework, used to test the VST 2
// adapter, the entry points and a host program end to end. Stereo (and
// mono), no layout file, no editor of its own.
//
// Parameters (index, name, kind, range, default):
//   0 "Power"   bool             on     off: every output is its input, unchanged
//   1 "Gain"    double -24..+24 dB, step 0.1, default 0, label "dB";
//               linear: from a normalised x the value is -24 + 48 * x (in
//               double, x widened from the host's float), not quantised
//   2 "Channel" enum 0..2 ("Both", "Left", "Right"), default 0: which
//               channels get the gain; the other one passes unchanged.
//               From a normalised x: floor(2 * x + 0.5).
// Signal, per sample and channel, in double precision:
//   out = in * g, g = std::pow(10.0, dB / 20.0)
// The 32-bit paths widen the input to double exactly, multiply, and round
// the product to float once.
#pragma once

#include <cstdint>

#include "core/IPlugFactory.h"
#include "vst/IPlugVST.h"

constexpr std::uint32_t kTestGainId = FourCharCode('z', 't', 'g', 'n');
constexpr std::int32_t kTestGainMakerId = static_cast<std::int32_t>(FourCharCode('M', 'R', 'V', 'T'));

class TestGainPlugin : public IPlugVST
{
public:
    enum Param
    {
        kPower = 0,
        kGain,
        kChannel,
        kNumParams
    };
    enum ChannelChoice
    {
        kBoth = 0,
        kLeft = 1,
        kRight = 2
    };

    TestGainPlugin(HostCallback hostCallback, IPlugResources* resources);

    void OnParameterChanged(int index) override;
    void ProcessBlock(double** in, double** out, int frames) override;

    // Gains now applied to the left and right channel.
    double LeftGain() const { return mLeftGain; }
    double RightGain() const { return mRightGain; }

private:
    bool mPower = true;
    double mLeftGain = 1.0;
    double mRightGain = 1.0;
};

// The library's factory: no registry key, no layout file.
IPlugFactory* TestGainFactory();
