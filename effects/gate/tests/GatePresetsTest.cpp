// The gate's built-in presets applied through the plug-in as the preset
// menu applies them: "Default" is the layout's defaults, and "Beat Chopper"
// gates hard.
#include "effects/gate/tests/GateTestHost.h"
#include "effects/tests/PresetTestHost.h"

#include <cmath>
#include <vector>

namespace
{
using EffectTesting::PeakOf;
using GateTesting::Effect;
using GateTesting::HostedGate;
using GateTesting::TestInstall;

class GatePresetsTest : public ::testing::Test
{
protected:
    TestInstall install;
};

TEST_F(GatePresetsTest, DefaultIsTheLayoutDefaults)
{
    EffectTesting::ExpectDefaultRowIsTheLayoutDefaults<Effect>(kGateId, /*untouched=*/0);
}

TEST_F(GatePresetsTest, PlainValuesWithinTheRanges)
{
    EffectTesting::ExpectPresetValuesInRange<Effect>(kGateId);
}

// Beats: 50 ms at +-0.9 (-0.9 dBFS) then 100 ms at +-0.05 (-26 dBFS),
// alternating in sign every 24 frames, at 48 kHz.
std::vector<float> Beats(int count)
{
    std::vector<float> x;
    for (int beat = 0; beat < count; ++beat)
        for (int i = 0; i < 7200; ++i)
        {
            const float sign = (i / 24) % 2 ? -1.0f : 1.0f;
            x.push_back(sign * (i < 2400 ? 0.9f : 0.05f));
        }
    return x;
}

// "Beat Chopper" on the db law over -80..0 dB, v(x) = -80 + 90 (1 - 9^-x):
// threshold v(0.695) = -9.5 dB (closing 6 dB lower), range v(0) = -80 dB;
// release 10^(3 x 0.14) = 2.6 ms per 10 dB, so -80 dB in 21 ms; hold
// 0.1 x 20000^0.115 = 0.31 ms; attack 10^(4 x 0.167374 - 2) = 0.047 ms per
// 10 dB. The beats pass whole (delayed by the 10-frame look-ahead) after
// their first millisecond, and from 25 ms after each beat the quiet part is
// more than 70 dB down (the range, within the fast exp2's accuracy).
TEST_F(GatePresetsTest, BeatChopperGatesHard)
{
    HostedGate gate(48000.0f);
    ASSERT_TRUE(gate.Created());
    EffectTesting::ApplyPreset(gate, EffectTesting::PresetNamed(kGateId, "Beat Chopper"));
    const std::vector<float> in = Beats(4);
    std::vector<float> l, r;
    gate.Process(in, in, l, r);
    const float quietBound = 0.05f * static_cast<float>(std::pow(10.0, -70.0 / 20.0));
    for (std::size_t start = 0; start < in.size(); start += 7200)
    {
        for (std::size_t i = start + 10 + 48; i < start + 10 + 2400; ++i)
            ASSERT_NEAR(std::fabs(l[i]), 0.9f, 0.9f * 0.06f) << "beat frame " << i; // within 0.5 dB
        for (std::size_t i = start + 10 + 2400 + 1200; i < start + 7200 && i < l.size(); ++i)
        {
            ASSERT_LE(std::fabs(l[i]), quietBound) << "quiet frame " << i;
            ASSERT_LE(std::fabs(r[i]), quietBound) << "quiet frame " << i;
        }
    }
}

} // namespace
