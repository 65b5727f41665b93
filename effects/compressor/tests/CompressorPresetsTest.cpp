// The compressor's built-in presets applied through the plug-in as the
// preset menu applies them: "Default" is the layout's defaults, and
// "Tight Limiter" limits.
#include "effects/compressor/tests/CompressorTestHost.h"
#include "effects/tests/PresetTestHost.h"

#include <cmath>
#include <vector>

namespace
{
using CompressorTesting::Effect;
using CompressorTesting::HostedCompressor;
using CompressorTesting::TestInstall;

class CompressorPresetsTest : public ::testing::Test
{
protected:
    TestInstall install;
};

// The rows leave the meter source (the last parameter) untouched.
TEST_F(CompressorPresetsTest, DefaultIsTheLayoutDefaults)
{
    EffectTesting::ExpectDefaultRowIsTheLayoutDefaults<Effect>(kCompressorId, /*untouched=*/1);
}

TEST_F(CompressorPresetsTest, PlainValuesWithinTheRanges)
{
    EffectTesting::ExpectPresetValuesInRange<Effect>(kCompressorId);
}

// "Tight Limiter": input +4.32 dB (-24 + 48 x 0.59), threshold -5.4 dB
// (-60 + 60 x 0.91), ratio r = 0.99 (100:1), output 0 dB. Steady DC from
// -9 to -5 dBFS reaches the detector at -4.68 to -0.68 dBFS, above the
// threshold and below the detector's 0 dBFS ceiling; the steady reduction
// is about 0.9994 r (level - T), so the output stands at
// T + 0.0106 (level - T), within the detector's 0.25 dB. Below the
// threshold (-12 dBFS in) the signal only takes the input gain.
TEST_F(CompressorPresetsTest, TightLimiterLimits)
{
    const double threshold = -60.0 + 60.0 * 0.91;
    const double inputGain = -24.0 + 48.0 * 0.59;
    const double ratio = 0.99;
    std::vector<double> limited;
    for (double input : {-12.0, -9.0, -8.0, -7.0, -6.0, -5.0})
    {
        HostedCompressor comp(48000.0f);
        ASSERT_TRUE(comp.Created());
        EffectTesting::ApplyPreset(comp, EffectTesting::PresetNamed(kCompressorId, "Tight Limiter"));
        const std::vector<float> dc(48000, static_cast<float>(std::pow(10.0, input / 20.0)));
        std::vector<float> l, r;
        comp.Process(dc, dc, l, r, 512);
        const double level = input + inputGain;
        const double want = level > threshold ? level - 0.9994 * ratio * (level - threshold) : level;
        const double got = 20.0 * std::log10(l.back());
        EXPECT_NEAR(got, want, 0.25) << input << " dBFS in";
        if (level > threshold)
            limited.push_back(got);
    }
    // 4 dB more in gives less than 0.1 dB more out (0.0106 x 4 = 0.04).
    ASSERT_EQ(limited.size(), 5u);
    EXPECT_LT(limited.back() - limited.front(), 0.1);
}

} // namespace
