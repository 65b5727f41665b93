// The equaliser's built-in presets applied through the plug-in as the
// preset menu applies them: "Default" is the layout's defaults, and
// "Sibilance Killer" cuts around 5 to 8 kHz.
#include "effects/equaliser/tests/EqualiserTestHost.h"
#include "effects/tests/PresetTestHost.h"

#include <cmath>
#include <vector>

namespace
{
using EffectTesting::PeakOf;
using EffectTesting::Sine;
using EqualiserTesting::Effect;
using EqualiserTesting::HostedEqualiser;
using EqualiserTesting::TestInstall;

class EqualiserPresetsTest : public ::testing::Test
{
protected:
    TestInstall install;
};

TEST_F(EqualiserPresetsTest, DefaultIsTheLayoutDefaults)
{
    EffectTesting::ExpectDefaultRowIsTheLayoutDefaults<Effect>(kEqualiserId, /*untouched=*/0);
}

TEST_F(EqualiserPresetsTest, PlainValuesWithinTheRanges)
{
    EffectTesting::ExpectPresetValuesInRange<Effect>(kEqualiserId);
}

// The preset's steady gain in dB at a frequency: a sine of amplitude 0.5,
// measured once the bands' glides and the filters have settled.
double GainAt(const char* preset, double hz)
{
    HostedEqualiser eq;
    EXPECT_TRUE(eq.Created());
    EffectTesting::ApplyPreset(eq, EffectTesting::PresetNamed(kEqualiserId, preset));
    const std::vector<float> in = Sine(hz, 0.5, Effect::kRate, 16384);
    std::vector<float> l, r;
    eq.Process(in, in, l, r);
    return 20.0 * std::log10(PeakOf(l, 8192) / 0.5);
}

// "Sibilance Killer": the second peak cuts 7.7 dB (-18 + 36 x 0.285) at
// 200 x 100^0.68 = 4.58 kHz, Q 2.93, and the high band is a low-pass
// (shape position 0.5 rounds to 1) at 1000 x 21^0.5 = 4.58 kHz, Q 2.33,
// whose resonance the cut takes back. Worked out from the band designs
// (tests/reference/eq_design.py) at 44.1 kHz: within 2 dB below 4 kHz, then
// -1.0, -3.4, -6.6 and -9.8 dB at 5, 6, 7 and 8 kHz.
TEST_F(EqualiserPresetsTest, SibilanceKillerCutsFiveToEightKilohertz)
{
    for (double hz : {100.0, 300.0, 1000.0, 2000.0, 3000.0, 3500.0, 4000.0})
        EXPECT_NEAR(GainAt("Sibilance Killer", hz), 0.0, 2.5) << hz << " Hz";
    double sum = 0.0;
    int count = 0;
    for (double hz = 5000.0; hz <= 8000.0; hz += 500.0, ++count)
    {
        const double gain = GainAt("Sibilance Killer", hz);
        EXPECT_LT(gain, -0.5) << hz << " Hz";
        if (hz >= 6000.0)
        {
            EXPECT_LT(gain, -3.0) << hz << " Hz";
        }
        sum += gain;
    }
    // On average over 5 to 8 kHz: -5.1 dB.
    EXPECT_LT(sum / count, -4.0);
}

} // namespace
