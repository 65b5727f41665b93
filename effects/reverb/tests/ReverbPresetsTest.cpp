// The reverb's built-in presets applied through the plug-in as the preset
// menu applies them: "Default" is the layout's defaults, and "Long Canyon"
// rings longest.
#include "effects/reverb/tests/ReverbTestHost.h"
#include "effects/tests/PresetTestHost.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using ReverbTesting::Effect;
using ReverbTesting::HostedReverb;
using ReverbTesting::TestInstall;

class ReverbPresetsTest : public ::testing::Test
{
protected:
    TestInstall install;
};

TEST_F(ReverbPresetsTest, DefaultIsTheLayoutDefaults)
{
    EffectTesting::ExpectDefaultRowIsTheLayoutDefaults<Effect>(kReverbId, /*untouched=*/0);
}

TEST_F(ReverbPresetsTest, PlainValuesWithinTheRanges)
{
    EffectTesting::ExpectPresetValuesInRange<Effect>(kReverbId);
}

// Level in dB of 100 ms of the left output around a time.
double LevelAt(const std::vector<float>& out, double seconds)
{
    const std::size_t from = static_cast<std::size_t>(seconds * Effect::kRate);
    double energy = 1e-30;
    for (std::size_t i = from; i < from + static_cast<std::size_t>(0.1 * Effect::kRate); ++i)
        energy += static_cast<double>(out[i]) * out[i];
    return 10.0 * std::log10(energy);
}

// How fast the preset's reverberation of an impulse decays, in dB per
// second, from 0.2 s to 2.2 s.
double DecayRate(const FactoryPresetRow& preset)
{
    HostedReverb reverb;
    EXPECT_TRUE(reverb.Created());
    EffectTesting::ApplyPreset(reverb, preset);
    std::vector<float> in(static_cast<std::size_t>(2.5 * Effect::kRate), 0.0f);
    in[0] = 1.0f;
    std::vector<float> l, r;
    reverb.Process(in, in, l, r);
    return (LevelAt(l, 0.2) - LevelAt(l, 2.2)) / 2.0;
}

// "Long Canyon": size 1 gives a comb feedback of 0.98. At low frequencies
// (the damping filter passes them whole) a round through the combs, 1378
// frames on average (28.7 ms at 48 kHz), loses 20 log10(0.98) = 0.18 dB:
// 6.1 dB per second, a reverberation time of about 10 s. With the higher
// frequencies damped faster the tail decays by less than 12 dB per second
// (longer than 5 s) and slower than every other preset's, the next being
// "Cement Stadium" (feedback 0.928: 22.5 dB per second).
TEST_F(ReverbPresetsTest, LongCanyonRingsLongest)
{
    const double canyon = DecayRate(EffectTesting::PresetNamed(kReverbId, "Long Canyon"));
    EXPECT_LT(canyon, 12.0);
    EXPECT_GT(canyon, 0.0);
    for (const FactoryPresetRow* other : EffectTesting::PresetRowsOf(kReverbId))
    {
        if (std::string(other->name) != "Long Canyon")
        {
            EXPECT_GT(DecayRate(*other), canyon) << other->name;
        }
    }
}

} // namespace
