// The reverb plug-in end to end: created by its factory from a test
// installation and driven through its VST 2 record like a host does.
#include "effects/reverb/tests/ReverbTestHost.h"
#include "effects/tests/TestSignals.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using EffectTesting::Noise;
using EffectTesting::PeakOf;
using ReverbTesting::HostedReverb;
using ReverbTesting::TestInstall;
using Zentrice::OmbriskVerbKernel;
using Zentrice::Reverb;

class ReverbTest : public ::testing::Test
{
protected:
    TestInstall install;
};

bool AllFinite(const std::vector<float>& x)
{
    for (float v : x)
    {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

TEST_F(ReverbTest, CreatedFromTheInstalledLayoutWithItsIdentity)
{
    HostedReverb reverb;
    ASSERT_TRUE(reverb.Created());
    AEffect* effect = reverb.Effect();
    EXPECT_EQ(effect->numParams, Reverb::kParamCount);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(static_cast<std::uint32_t>(effect->uniqueId), FourCharCode('m', 'z', 'v', 'r'));
    EXPECT_STREQ(reverb.Plug().EffectName(), "Zentrice Reverb");
    EXPECT_STREQ(reverb.Plug().MakerName(), "Morvantic");
    EXPECT_EQ(reverb.Plug().Category(), kCategoryReverb);
    for (int index = 0; index < Reverb::kParamCount; ++index)
        EXPECT_LE(std::string(reverb.Plug().ParamAt(index)->Name()).size(), 7u) << index;
    // Fresh from Init and the announced defaults, the engine runs.
    EXPECT_TRUE(reverb.Engine().Enabled());
}

// Normalised value -> engine value, through setParameter. Expected by hand:
//   mix: wet = 2 n^2, dry = 1 - n^2; n = 0.75: n^2 = 0.5625 -> 1.125, 0.4375.
//   size: feedback = 0.28 n + 0.7: 0.7, 0.84, 0.98.
//   brightness: damp = 0.4 (1 - n): 0.4, 0.3 (n = 0.25), 0; complement 1 - damp.
//   tone (python3: math.exp(-math.pi * x)):
//     n = 1:    high-pass, x = 1, pole = e^-pi = 0.043213918, b0 = 0.52160696 = -b1
//     n = 0.75: high-pass, x = 0.5^5 = 0.03125, pole = 0.90649046, b0 = 0.95324523
//     n = 0.5:  high-pass, x = 0, pole = 1, b0 = 1, b1 = -1
//     n = 0.25: low-pass, x = (2 (0.2 + 0.1))^3 = 0.216, pole = 0.50733486, b0 = 0.49266514
//     n = 0:    low-pass, x = 0.2^3 = 0.008, pole = 0.97518046, b0 = 0.024819543
TEST_F(ReverbTest, ParametersMapOntoTheEngine)
{
    HostedReverb reverb;
    ASSERT_TRUE(reverb.Created());
    const OmbriskVerbKernel& engine = reverb.Engine();

    const struct
    {
        float n;
        float wet;
        float dry;
    } mixes[] = {{0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.75f}, {0.75f, 1.125f, 0.4375f}, {1.0f, 2.0f, 0.0f}};
    for (const auto& c : mixes)
    {
        reverb.Set(Reverb::kMix, c.n);
        EXPECT_EQ(engine.WetLeft(), c.wet) << c.n;
        EXPECT_EQ(engine.WetRight(), c.wet) << c.n;
        EXPECT_EQ(engine.DryLeft(), c.dry) << c.n;
        EXPECT_EQ(engine.DryRight(), c.dry) << c.n;
    }

    const struct
    {
        float n;
        float feedback;
    } sizes[] = {{0.0f, 0.7f}, {0.5f, 0.84f}, {1.0f, 0.98f}};
    for (const auto& c : sizes)
    {
        reverb.Set(Reverb::kSize, c.n);
        for (int i = 0; i < 2 * OmbriskVerbKernel::kCombs; ++i)
            EXPECT_NEAR(engine.Comb(i).feedback, c.feedback, 1e-6f) << c.n << " comb " << i;
    }

    const struct
    {
        float n;
        float damp;
    } brightness[] = {{0.0f, 0.4f}, {0.25f, 0.3f}, {1.0f, 0.0f}};
    for (const auto& c : brightness)
    {
        reverb.Set(Reverb::kBrightness, c.n);
        for (int i = 0; i < 2 * OmbriskVerbKernel::kCombs; ++i)
        {
            EXPECT_NEAR(engine.Comb(i).damp, c.damp, 1e-6f) << c.n << " comb " << i;
            EXPECT_NEAR(engine.Comb(i).dampComplement, 1.0f - c.damp, 1e-6f) << c.n << " comb " << i;
        }
    }

    // From each tone to each other, so a mode change is always followed by
    // the coefficients of the new mode.
    const struct
    {
        float n;
        int mode;
        float pole;
        float b0;
        float b1;
    } tones[] = {{1.0f, 1, 0.043213918f, 0.52160696f, -0.52160696f},
                 {0.0f, 0, 0.97518046f, 0.024819543f, 0.0f},
                 {0.75f, 1, 0.90649046f, 0.95324523f, -0.95324523f},
                 {0.25f, 0, 0.50733486f, 0.49266514f, 0.0f},
                 {0.5f, 1, 1.0f, 1.0f, -1.0f}};
    for (const auto& c : tones)
    {
        reverb.Set(Reverb::kTone, c.n);
        for (int channel = 0; channel < 2; ++channel)
        {
            const Zentrice::ReverbInputFilter& f = engine.InputFilter(channel);
            EXPECT_EQ(f.mode, c.mode) << c.n;
            EXPECT_NEAR(f.pole, c.pole, 2e-7f) << c.n;
            EXPECT_NEAR(f.b0, c.b0, 2e-7f) << c.n;
            EXPECT_NEAR(f.b1, c.b1, 2e-7f) << c.n;
        }
    }

    reverb.Set(Reverb::kPower, 0.4f);
    EXPECT_FALSE(engine.Enabled());
    reverb.Set(Reverb::kPower, 0.5f);
    EXPECT_TRUE(engine.Enabled());
}

// Mix 1, tone 0.5 (input filter passes as it is): an impulse on the left is
// 0.015 at the combs' input; the 1116-sample comb brings it back first, the
// four all-passes (still empty) each negate it, so it leaves unchanged,
// times the wet gain 2 * 1^2: 0.03 at sample 1116 on the left, nothing
// before (dry 0), and nothing ever on the right. The level meter follows the
// output, so it stays at 0 while the output is silent.
TEST_F(ReverbTest, ImpulseThroughTheRecordArrivesAfterTheFirstComb)
{
    HostedReverb reverb;
    ASSERT_TRUE(reverb.Created());
    reverb.Set(Reverb::kMix, 1.0f);
    reverb.Set(Reverb::kTone, 0.5f);
    std::vector<float> left(2600, 0.0f), right(2600, 0.0f), l, r;
    left[0] = 1.0f;

    std::vector<float> head(left.begin(), left.begin() + 512), headRight(512, 0.0f);
    reverb.Process(head, headRight, l, r);
    EXPECT_EQ(reverb.Plug().PublishedLevel().load(), 0.0f);

    HostedReverb fresh;
    ASSERT_TRUE(fresh.Created());
    fresh.Set(Reverb::kMix, 1.0f);
    fresh.Set(Reverb::kTone, 0.5f);
    fresh.Process(left, right, l, r, 100);
    for (std::size_t i = 0; i < 1116; ++i)
        ASSERT_EQ(l[i], 0.0f) << i;
    EXPECT_EQ(l[1116], 2.0f * 0.015f);
    EXPECT_EQ(PeakOf(r), 0.0f);
    EXPECT_GT(fresh.Plug().PublishedLevel().load(), 0.0f);

    // Mix 0: wet 0 and dry 1, the output is the input.
    HostedReverb dry;
    ASSERT_TRUE(dry.Created());
    dry.Set(Reverb::kMix, 0.0f);
    const std::vector<float> a = Noise(0.5, 3000, 5), b = Noise(0.5, 3000, 6);
    dry.Process(a, b, l, r);
    EXPECT_EQ(l, a);
    EXPECT_EQ(r, b);
}

// Off clears the tail: on again, silence in gives silence out, even after
// a loud, long, undamped reverberation. Off, the audio passes unchanged.
TEST_F(ReverbTest, SwitchingOffAndOnStartsSilent)
{
    HostedReverb reverb;
    ASSERT_TRUE(reverb.Created());
    reverb.Set(Reverb::kMix, 1.0f);
    reverb.Set(Reverb::kSize, 1.0f);
    reverb.Set(Reverb::kBrightness, 1.0f);
    reverb.Set(Reverb::kTone, 0.0f); // low-pass: its state holds the input too
    const std::vector<float> loud = Noise(0.9, 4096, 7);
    const std::vector<float> silence(4096, 0.0f);
    std::vector<float> l, r;
    reverb.Process(loud, loud, l, r);
    reverb.Process(silence, silence, l, r);
    ASSERT_GT(PeakOf(l), 0.0f); // the tail rings

    reverb.Set(Reverb::kPower, 0.0f);
    reverb.Process(loud, loud, l, r);
    EXPECT_EQ(l, loud);
    EXPECT_EQ(r, loud);

    reverb.Set(Reverb::kPower, 1.0f);
    reverb.Process(silence, silence, l, r);
    EXPECT_EQ(PeakOf(l), 0.0f);
    EXPECT_EQ(PeakOf(r), 0.0f);
}

// Every parameter at the ends of its range, one at a time and all together
// (every combination of ends): a loud signal with full-scale impulses gives
// a finite output.
TEST_F(ReverbTest, EveryParameterAtItsEndsKeepsTheOutputFinite)
{
    std::vector<float> left = Noise(0.9, 12000, 21), right = Noise(0.9, 12000, 22);
    left[100] = 1.0f;
    right[5000] = -1.0f;
    for (std::size_t i = 6000; i < left.size(); ++i)
        left[i] = right[i] = 0.0f; // let the tail ring out
    auto check = [&](HostedReverb& reverb, const std::string& what) {
        std::vector<float> l, r;
        reverb.Process(left, right, l, r, 256);
        EXPECT_TRUE(AllFinite(l)) << what;
        EXPECT_TRUE(AllFinite(r)) << what;
    };
    for (int index = 0; index < Reverb::kParamCount; ++index)
    {
        for (float end : {0.0f, 1.0f})
        {
            HostedReverb reverb;
            ASSERT_TRUE(reverb.Created());
            reverb.Set(index, end);
            check(reverb, "parameter " + std::to_string(index) + " at " + std::to_string(end));
        }
    }
    // Bit k of `ends` puts audio parameter k at its top end.
    const int audioParams[] = {Reverb::kMix, Reverb::kSize, Reverb::kBrightness, Reverb::kTone};
    for (int ends = 0; ends < 16; ++ends)
    {
        HostedReverb reverb(44100.0f);
        ASSERT_TRUE(reverb.Created());
        for (int k = 0; k < 4; ++k)
            reverb.Set(audioParams[k], (ends >> k) & 1 ? 1.0f : 0.0f);
        check(reverb, "ends " + std::to_string(ends));
    }
}

// 32-bit replace (separate buffers and in place), 32-bit accumulate and
// 64-bit replace agree bit for bit, meters and gain reduction included,
// with a long tail running through the gaps.
TEST_F(ReverbTest, HostEntriesAgreeBitForBit)
{
    EffectTesting::ExpectHostEntriesAgree<ReverbTesting::Effect>({{1, 0.6}, {2, 0.8}, {4, 0.3}});
}

// Every named position shows a text of its own within the 7 characters a
// host shows.
TEST_F(ReverbTest, PositionTextsAreDistinct)
{
    EffectTesting::ExpectPositionTextsDistinct<ReverbTesting::Effect>();
}

// Output is finite again from the first block after absurd input: at
// the defaults, and the largest, wettest room.
TEST_F(ReverbTest, FiniteOneBlockAfterAbsurdInput)
{
    EffectTesting::ExpectFiniteOneBlockAfterAbsurdInput<ReverbTesting::Effect>({});
    EffectTesting::ExpectFiniteOneBlockAfterAbsurdInput<ReverbTesting::Effect>({{1, 1.0}, {2, 1.0}, {3, 1.0}});
}

// Silence after a signal, and switched off as it starts, runs on normal
// numbers only, the tail dying away in the silence: also at a mix far
// below hearing (a wet gain of 2e-16) in the largest room.
TEST_F(ReverbTest, SilenceAfterASignalRunsOnNormalNumbers)
{
    EffectTesting::ExpectNoDenormalsInSilence<ReverbTesting::Effect>({{1, 0.6}, {2, 0.8}, {4, 0.3}});
    EffectTesting::ExpectNoDenormalsInSilence<ReverbTesting::Effect>({{1, 1e-8}, {2, 1.0}});
}

// The editor comes from the shipped layout, its meters on the published
// values.
TEST(ReverbInstallTest, EditorFromTheShippedLayout)
{
    EffectTesting::ExpectEditorFromTheShippedLayout<ReverbTesting::Effect>(/*gainReductionMeter=*/false);
}

// The wheel moves every knob by its step, through the knob's own law.
TEST(ReverbInstallTest, WheelMovesEveryKnobByItsStep)
{
    EffectTesting::ExpectWheelMovesEveryKnobByItsStep<ReverbTesting::Effect>();
}

// Every parameter at either end of its travel shows its range's end.
TEST(ReverbInstallTest, RangeEndsShowTheirEnds)
{
    EffectTesting::ExpectRangeEndsShowTheirEnds<ReverbTesting::Effect>();
}

// Decimal texts typed into the readouts show as typed.
TEST(ReverbInstallTest, TypedNumbersShowAsTyped)
{
    EffectTesting::ExpectNumbersShowAsTyped<ReverbTesting::Effect>([](const IPlugBase&) {
        return std::vector<EffectTesting::TypedNumber>{
            {Reverb::kMix, "0.33", "0.33"}, {Reverb::kSize, "0.7", "0.70"}, {Reverb::kTone, ".05", "0.05"}};
    });
}

// The number of every readout's range, typed, shows as typed, also after
// the VST 2 host's float copy of its position comes back.
TEST(ReverbInstallTest, EveryReadoutNumberSurvivesTheHostCopy)
{
    EffectTesting::ExpectNumbersShowAsTyped<ReverbTesting::Effect>(EffectTesting::EveryReadoutNumber);
}

// Knobs moved by drag, wheel and double click keep their setting through
// the host's float copy, and still reach their ends.
TEST(ReverbInstallTest, EditorMovesSurviveTheHostCopy)
{
    EffectTesting::ExpectEditorMovesSurviveTheHostCopy<ReverbTesting::Effect>();
}

// The host extension describes a position by what it plays.
TEST(ReverbInstallTest, ExtensionTextsShowWhatPositionsPlay)
{
    EffectTesting::ExpectExtensionTextsShowWhatPositionsPlay<ReverbTesting::Effect>();
}

// A value typed into a readout sets its parameter as the readout shows it.
TEST(ReverbInstallTest, TypedReadoutTextsSetTheirValues)
{
    EffectTesting::ExpectTypedReadoutTextsSetTheirValues<ReverbTesting::Effect>();
}

// A fresh instance plays as the session a host saves from it and reopens,
// and as its knobs double-clicked back to their defaults.
TEST(ReverbInstallTest, ASessionReopensAsSaved)
{
    EffectTesting::ExpectASessionReopensAsSaved<ReverbTesting::Effect>();
}

// A broken installation gives no instance, nothing is thrown, and the user
// is told.
TEST(ReverbInstallTest, BrokenInstallationsCreateNothing)
{
    EffectTesting::ExpectBrokenInstallationsCreateNothing<ReverbTesting::Effect>();
}

} // namespace
