// The compressor plug-in end to end: created by its factory from a test
// installation and driven through its VST 2 record like a host does.
#include "effects/compressor/tests/CompressorTestHost.h"
#include "effects/tests/TestSignals.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using CompressorTesting::HostedCompressor;
using CompressorTesting::TestInstall;
using EffectTesting::Noise;
using EffectTesting::PeakOf;
using Zentrice::Compressor;

std::string Display(HostedCompressor& comp, int index)
{
    char text[64] = {};
    comp.Dispatch(VstOpcode::GetParamDisplay, index, /*value=*/0, /*option=*/0.0f, text);
    return text;
}

// The shipped layout with one attribute text replaced.
std::string LayoutWith(const std::string& from, const std::string& to)
{
    std::string layout = CompressorTesting::ShippedLayout();
    const std::size_t at = layout.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        layout.replace(at, from.size(), to);
    return layout;
}

class CompressorTest : public ::testing::Test
{
protected:
    TestInstall install;
};

// The settings the gain computer's tests are worked out for: 4:1 above
// -20 dB, 10 ms attack, 0.2 s release.
void SetFourToOne(HostedCompressor& comp)
{
    comp.SetValue(Zentrice::kCompressorThreshold, -20.0);
    comp.SetValue(Zentrice::kCompressorRatio, 0.75);
    comp.SetValue(Zentrice::kCompressorAttack, 10.0);
    comp.SetValue(Zentrice::kCompressorRelease, 0.2);
}

TEST_F(CompressorTest, CreatedFromTheInstalledLayoutWithItsIdentity)
{
    HostedCompressor comp;
    ASSERT_TRUE(comp.Created());
    AEffect* effect = comp.Effect();
    EXPECT_EQ(effect->numParams, Zentrice::kCompressorParamCount);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(static_cast<std::uint32_t>(effect->uniqueId), FourCharCode('m', 'z', 'c', 'p'));
    EXPECT_STREQ(comp.Plug().EffectName(), "Zentrice Compressor");
    EXPECT_STREQ(comp.Plug().MakerName(), "Morvantic");
    EXPECT_EQ(comp.Plug().Category(), kCategoryDynamics);
    EXPECT_EQ(comp.Plug().ParamAt(Zentrice::kCompressorRatio)->Law(), kLawLog);
    EXPECT_EQ(comp.Plug().ParamAt(Zentrice::kCompressorAttack)->Law(), kLawLog2);
    EXPECT_EQ(comp.Plug().ParamAt(Zentrice::kCompressorRelease)->Law(), kLawLog2);
    for (int index = 0; index < Zentrice::kCompressorParamCount; ++index)
        EXPECT_LE(std::strlen(comp.Plug().ParamAt(index)->Name()), 7u) << index;
}

// The ratio r is shown as 1/(1 - r) with "%2.1f:1"; the top of its log law
// (0.02 .. 0.99) is the range's own end, 0.99, and reads "OO:1".
TEST_F(CompressorTest, RatioDisplay)
{
    HostedCompressor comp;
    ASSERT_TRUE(comp.Created());
    IPlugParam* ratio = comp.Plug().ParamAt(Zentrice::kCompressorRatio);

    comp.Set(Zentrice::kCompressorRatio, 1.0f);
    EXPECT_EQ(ratio->Value(), 0.99);
    EXPECT_EQ(Display(comp, Zentrice::kCompressorRatio), "OO:1");
    EXPECT_STREQ(ratio->UnitLabel(), "");

    const struct
    {
        double r;
        const char* text;
    } cases[] = {
        {0.75, "4.0:1"},                                     // 1 / 0.25
        {0.02, "1.0:1"},                                     // 1 / 0.98 = 1.0204
        {0.5, "2.0:1"},  {0.9, "10.0:1"}, {0.985, "66.7:1"}, // 1 / 0.015 = 66.67
        {0.99, "OO:1"},
    };
    for (const auto& c : cases)
    {
        char text[33];
        ratio->FormatValue(c.r, /*normalised=*/false, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.r;
    }
    // The bottom of the law is the layout's minimum.
    comp.Set(Zentrice::kCompressorRatio, 0.0f);
    EXPECT_EQ(ratio->Value(), 0.02);
    EXPECT_EQ(Display(comp, Zentrice::kCompressorRatio), "1.0:1");
}

// Each parameter set through the host lands on the engine as the mapping
// helpers compute it from the layout's range and law; the hand values
// beside them are computed independently (float results, double arithmetic).
TEST_F(CompressorTest, ParametersMapOntoTheEngine)
{
    HostedCompressor comp(48000.0f);
    ASSERT_TRUE(comp.Created());
    const Zentrice::OmbriskCompressorDsp& engine = comp.Plug().Engine();

    // Gains over -24..24 dB: 0.75 is +12 dB, 10^(12/20) = 3.9810717;
    // 0.25 is -12 dB, 10^(-12/20) = 0.25118864.
    comp.Set(Zentrice::kCompressorInputGain, 0.75f);
    comp.Set(Zentrice::kCompressorOutputGain, 0.25f);
    EXPECT_EQ(engine.InputGain().target, Zentrice::CompressorGainFromDb(12.0));
    EXPECT_NEAR(engine.InputGain().target, 3.9810717f, 1e-6f);
    EXPECT_NEAR(engine.OutputGain().target, 0.25118864f, 1e-7f);

    // Threshold over -60..0 dB: 0.5 is -30 dB, T = -30/64 = -0.46875.
    comp.Set(Zentrice::kCompressorThreshold, 0.5f);
    EXPECT_EQ(engine.Threshold(), -0.46875f);

    // Ratio on the log law over 0.02..0.99, R = r/2: the middle is
    // sqrt(0.02 * 0.99) = 0.14071247, R = 0.070356235; the ends give
    // R = 0.01 and 0.99/2 = 0.495.
    const struct
    {
        float n;
        float factor;
    } ratios[] = {{0.5f, 0.070356235f}, {0.0f, 0.01f}, {1.0f, 0.495f}};
    for (const auto& c : ratios)
    {
        comp.Set(Zentrice::kCompressorRatio, c.n);
        EXPECT_EQ(engine.RatioFactor(),
                  Zentrice::CompressorRatioFactor(comp.Plug().ParamAt(Zentrice::kCompressorRatio)->Value()));
        EXPECT_NEAR(engine.RatioFactor(), c.factor, 1e-7f) << c.n;
    }

    // Attack on the log2 law over 0.1..100 ms: the middle is sqrt(10) =
    // 3.1622777 ms, 151.78933 frames at 48 kHz, a = -exp(-1/151.78933) =
    // -0.9934336. Release over 0.01..2 s: the middle is sqrt(0.02) =
    // 0.14142136 s, 6788.2251 frames, exp(-1/6788.2251) = 0.99985272.
    comp.Set(Zentrice::kCompressorAttack, 0.5f);
    comp.Set(Zentrice::kCompressorRelease, 0.5f);
    EXPECT_NEAR(engine.AttackCoefficient(), -0.9934336f, 2e-7f);
    EXPECT_NEAR(engine.ReleaseMultiplier(), 0.99985272f, 1e-7f);
    EXPECT_EQ(engine.AttackCoefficient(), Zentrice::CompressorAttackCoefficient(
                                              comp.Plug().ParamAt(Zentrice::kCompressorAttack)->Value(), 48000.0));

    // Switches at half of their range.
    comp.Set(Zentrice::kCompressorMeterSource, 0.4f);
    EXPECT_FALSE(comp.Plug().MeterSourceInput());
    comp.Set(Zentrice::kCompressorMeterSource, 0.5f);
    EXPECT_TRUE(comp.Plug().MeterSourceInput());
    comp.Set(Zentrice::kCompressorOnOff, 0.3f);
    EXPECT_FALSE(engine.Enabled());
    comp.Set(Zentrice::kCompressorOnOff, 1.0f);
    EXPECT_TRUE(engine.Enabled());
}

// The attack and release are counted in frames: every rate change maps them
// anew (here 10 ms and 0.2 s).
TEST_F(CompressorTest, TimeConstantsFollowEveryRateChange)
{
    HostedCompressor comp(44100.0f);
    ASSERT_TRUE(comp.Created());
    SetFourToOne(comp);
    const Zentrice::OmbriskCompressorDsp& engine = comp.Plug().Engine();
    // 441 frames: -exp(-1/441) = -0.99773502; 8820: exp(-1/8820) = 0.99988663.
    EXPECT_NEAR(engine.AttackCoefficient(), -0.99773502f, 1e-7f);
    EXPECT_NEAR(engine.ReleaseMultiplier(), 0.99988663f, 1e-7f);

    comp.Dispatch(VstOpcode::SetSampleRate, /*index=*/0, /*value=*/0, 96000.0f);
    // 960 frames: -exp(-1/960) = -0.99895889; 19200: exp(-1/19200) = 0.99994791.
    EXPECT_NEAR(engine.AttackCoefficient(), -0.99895889f, 1e-7f);
    EXPECT_NEAR(engine.ReleaseMultiplier(), 0.99994791f, 1e-7f);
    // The level follower follows too: 10 ms and 200 ms at 96 kHz.
    EXPECT_NEAR(comp.Plug().Follower().Attack(), std::exp(-1.0 / 960.0), 1e-7);

    // A rate the host cannot mean changes nothing.
    comp.Dispatch(VstOpcode::SetSampleRate, /*index=*/0, /*value=*/0, -1.0f);
    EXPECT_NEAR(engine.AttackCoefficient(), -0.99895889f, 1e-7f);
}

// Thresholds reach the engine at -90 dB or above, whatever the layout's
// range, so the detector stays monotonic.
TEST(CompressorLayoutTest, ThresholdsStopAtMinus90Db)
{
    TestInstall install(LayoutWith("min=\"-60\" max=\"0\" def=\"0\"", "min=\"-200\" max=\"0\" def=\"0\""));
    HostedCompressor comp;
    ASSERT_TRUE(comp.Created());
    const struct
    {
        float n;
        float threshold;
    } cases[] = {
        {0.0f, -1.40625f},    // -200 dB held at -90 dB: -90/64
        {0.5f, -1.40625f},    // -100 dB, held too
        {0.625f, -1.171875f}, // -75 dB: -75/64
        {1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        comp.Set(Zentrice::kCompressorThreshold, c.n);
        EXPECT_EQ(comp.Plug().Engine().Threshold(), c.threshold) << c.n;
    }
}

// Steady DC at -10 dBFS, 4:1 (r = 0.75) above -20 dB: the gain reduction is
// about 0.9994 * 0.75 * 10 = 7.4955 dB, gain 0.4222, within the 0.25 dB the
// detector's piecewise-linear log2 may be off. It reaches the meter by the
// hand-over; switched off the meter shows 1.0 and keeps it.
TEST_F(CompressorTest, GainReductionHandOverAndResetWhenOff)
{
    HostedCompressor comp(48000.0f);
    ASSERT_TRUE(comp.Created());
    SetFourToOne(comp);
    // No reduction shown before the first block.
    EXPECT_EQ(comp.Plug().GainReductionValue().load(), 1.0f);
    const float level = 0.31622777f; // 10^(-10/20)
    const std::vector<float> dc(48000, level);
    std::vector<float> l, r;
    comp.Process(dc, dc, l, r, 512);
    const float gain = comp.Plug().GainReductionValue().load();
    EXPECT_NEAR(20.0 * std::log10(gain), -7.4955, 0.25);
    EXPECT_NEAR(l.back(), level * gain, 1e-4f);

    // A block of no frames hands over nothing new.
    comp.Process({}, {}, l, r, 512);
    EXPECT_EQ(comp.Plug().GainReductionValue().load(), gain);

    comp.Set(Zentrice::kCompressorOnOff, 0.0f);
    comp.Process(dc, dc, l, r, 512);
    EXPECT_EQ(comp.Plug().GainReductionValue().load(), 1.0f);
    EXPECT_EQ(l.back(), level);
    comp.Process(dc, dc, l, r, 512);
    EXPECT_EQ(comp.Plug().GainReductionValue().load(), 1.0f);

    // Back on, the engine kept its gain computer: the first block reduces
    // at once again.
    comp.Set(Zentrice::kCompressorOnOff, 1.0f);
    comp.Process(std::vector<float>(512, level), std::vector<float>(512, level), l, r, 512);
    EXPECT_NEAR(comp.Plug().GainReductionValue().load(), gain, 1e-3f);
}

// The level meter follows the input by default and the output when
// switched: with the same steady DC the two differ by the gain reduction
// and the output gain (-12 dB here).
TEST_F(CompressorTest, MeterSourceSwitch)
{
    HostedCompressor comp(48000.0f);
    ASSERT_TRUE(comp.Created());
    SetFourToOne(comp);
    comp.Set(Zentrice::kCompressorOutputGain, 0.25f); // -12 dB
    const float level = 0.31622777f;
    const std::vector<float> dc(48000, level);
    std::vector<float> l, r;
    comp.Process(dc, dc, l, r, 512);
    EXPECT_NEAR(comp.Plug().PublishedLevel().load(), level, 1e-4f);

    // Three seconds for the follower to fall (200 ms release).
    comp.Set(Zentrice::kCompressorMeterSource, 0.0f);
    for (int second = 0; second < 3; ++second)
        comp.Process(dc, dc, l, r, 512);
    // 0.31622777 * 0.4222 * 0.25118864 = 0.03354, within the detector's
    // 0.25 dB (3 %).
    const float out = l.back();
    EXPECT_NEAR(out, 0.03354f, 1e-3f);
    EXPECT_NEAR(comp.Plug().PublishedLevel().load(), out, 1e-4f);
}

// Every parameter at each end of its range, one at a time and all
// together, with input peaks up to +6 dBFS: the output stays finite and
// never exceeds the input times the two gains (a compressor only reduces).
TEST_F(CompressorTest, EveryParameterAtItsEndsKeepsTheOutputBounded)
{
    const std::vector<float> startUp = Noise(2.0, 4096, 5);
    const std::vector<float> in = Noise(2.0, 16384, 11);
    auto check = [&](HostedCompressor& comp, const std::string& what) {
        std::vector<float> l, r;
        comp.Process(in, in, l, r, 256);
        const double gains = std::pow(10.0, (comp.Plug().ParamAt(1)->Value() + comp.Plug().ParamAt(2)->Value()) / 20.0);
        // Room for the glide from the previous gains.
        const float bound = static_cast<float>(2.0 * 1.001 * std::max(gains, 1.0));
        EXPECT_LE(PeakOf(l), bound) << what;
        EXPECT_LE(PeakOf(r), bound) << what;
    };
    for (int index = 0; index < Zentrice::kCompressorParamCount; ++index)
    {
        for (float end : {0.0f, 1.0f})
        {
            HostedCompressor comp;
            ASSERT_TRUE(comp.Created());
            std::vector<float> l, r;
            comp.Process(startUp, startUp, l, r, 512);
            comp.Set(index, end);
            check(comp, "parameter " + std::to_string(index) + " at " + std::to_string(end));
        }
    }
    for (float end : {0.0f, 1.0f})
    {
        HostedCompressor comp(96000.0f, 64);
        ASSERT_TRUE(comp.Created());
        for (int index = 1; index < Zentrice::kCompressorParamCount; ++index)
            comp.Set(index, end);
        check(comp, "all at " + std::to_string(end));
    }
}

// 32-bit replace (separate buffers and in place), 32-bit accumulate and
// 64-bit replace agree bit for bit, meters and gain reduction included,
// compressing hard on the bursts, releasing in the gaps.
TEST_F(CompressorTest, HostEntriesAgreeBitForBit)
{
    EffectTesting::ExpectHostEntriesAgree<CompressorTesting::Effect>({{3, -30.0}, {4, 0.9}, {5, 1.0}, {6, 0.05}});
}

// Every named position shows a text of its own within the 7 characters a
// host shows.
TEST_F(CompressorTest, PositionTextsAreDistinct)
{
    EffectTesting::ExpectPositionTextsDistinct<CompressorTesting::Effect>();
}

// Output is finite again from the first block after absurd input: at
// the defaults, and compressing hard with the output gain at its top.
TEST_F(CompressorTest, FiniteOneBlockAfterAbsurdInput)
{
    EffectTesting::ExpectFiniteOneBlockAfterAbsurdInput<CompressorTesting::Effect>({});
    EffectTesting::ExpectFiniteOneBlockAfterAbsurdInput<CompressorTesting::Effect>(
        {{2, 24.0}, {3, -60.0}, {4, 0.98}, {5, 0.1}});
}

// Silence after a signal, and switched off as it starts, runs on normal
// numbers only, compressing the signal, the level meter on the input.
TEST_F(CompressorTest, SilenceAfterASignalRunsOnNormalNumbers)
{
    EffectTesting::ExpectNoDenormalsInSilence<CompressorTesting::Effect>({{3, -30.0}, {4, 0.9}});
}

// The editor comes from the shipped layout, its meters on the published
// values.
TEST(CompressorInstallTest, EditorFromTheShippedLayout)
{
    EffectTesting::ExpectEditorFromTheShippedLayout<CompressorTesting::Effect>(/*gainReductionMeter=*/true);
}

// The wheel moves every knob by its step, through the knob's own law.
TEST(CompressorInstallTest, WheelMovesEveryKnobByItsStep)
{
    EffectTesting::ExpectWheelMovesEveryKnobByItsStep<CompressorTesting::Effect>();
}

// Every parameter at either end of its travel shows its range's end.
TEST(CompressorInstallTest, RangeEndsShowTheirEnds)
{
    EffectTesting::ExpectRangeEndsShowTheirEnds<CompressorTesting::Effect>();
}

// A value that prints only zeros shows zero's own text, on either side.
TEST(CompressorInstallTest, ZeroIsWhatPrintsAsZero)
{
    EffectTesting::ExpectZeroIsWhatPrintsAsZero<CompressorTesting::Effect>();
}

// Decimal texts typed into the readouts show as typed.
TEST(CompressorInstallTest, TypedNumbersShowAsTyped)
{
    using EffectTesting::TypedNumber;
    EffectTesting::ExpectNumbersShowAsTyped<CompressorTesting::Effect>([](const IPlugBase&) {
        return std::vector<TypedNumber>{
            {Zentrice::kCompressorThreshold, "-15.5 dB", "-15.5"}, {Zentrice::kCompressorInputGain, "-0.1 dB", "-0.1"},
            {Zentrice::kCompressorOutputGain, "0", "0"},           {Zentrice::kCompressorAttack, "2.5 ms", "2.5"},
            {Zentrice::kCompressorAttack, "37", "37.0"},           {Zentrice::kCompressorRelease, "0.33 s", "0.33"},
            {Zentrice::kCompressorRatio, "4:1", "4.0:1"},          {Zentrice::kCompressorRatio, "2.5", "2.5:1"}};
    });
}

// The number of every readout's range, typed, shows as typed, also after
// the VST 2 host's float copy of its position comes back.
TEST(CompressorInstallTest, EveryReadoutNumberSurvivesTheHostCopy)
{
    EffectTesting::ExpectNumbersShowAsTyped<CompressorTesting::Effect>(EffectTesting::EveryReadoutNumber);
    // The ratio's two-decimal texts on a printed rounding edge: "1.05".
    EffectTesting::ExpectNumbersShowAsTyped<CompressorTesting::Effect>([](const IPlugBase& plug) {
        std::vector<EffectTesting::TypedNumber> typed;
        const IPlugParam& ratio = *plug.ParamAt(Zentrice::kCompressorRatio);
        for (int tenths = 10; tenths < 1000; ++tenths)
            typed.push_back(
                EffectTesting::NumberTyped(ratio, Zentrice::kCompressorRatio,
                                           std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "5"));
        return typed;
    });
}

// Knobs moved by drag, wheel and double click keep their setting through
// the host's float copy, and still reach their ends.
TEST(CompressorInstallTest, EditorMovesSurviveTheHostCopy)
{
    EffectTesting::ExpectEditorMovesSurviveTheHostCopy<CompressorTesting::Effect>();
}

// The host extension describes a position by what it plays.
TEST(CompressorInstallTest, ExtensionTextsShowWhatPositionsPlay)
{
    EffectTesting::ExpectExtensionTextsShowWhatPositionsPlay<CompressorTesting::Effect>();
}

// A value typed into a readout sets its parameter as the readout shows it.
TEST(CompressorInstallTest, TypedReadoutTextsSetTheirValues)
{
    EffectTesting::ExpectTypedReadoutTextsSetTheirValues<CompressorTesting::Effect>();
}

// Typed into the ratio's readout, anything below 1:1 (zero and negative
// numbers included) is the bottom of the range, 1.0:1, not the brick wall;
// 100:1 and above are the top.
TEST(CompressorInstallTest, TypedRatiosBelowOneToOneAreTheBottom)
{
    TestInstall install;
    HostedCompressor comp;
    ASSERT_TRUE(comp.Created());
    IEditorCanvas* editor = CanvasOf(&comp.Plug());
    ASSERT_NE(editor, nullptr);
    ICaptionControl* readout = EffectTesting::ReadoutOf(editor, Zentrice::kCompressorRatio);
    ASSERT_NE(readout, nullptr);
    const struct
    {
        const char* typed;
        const char* shown;
    } cases[] = {{"-2:1", "1.0:1"},  {"-1", "1.0:1"},  {"-0.5", "1.0:1"}, {"-1e-5", "1.0:1"}, {"0", "1.0:1"},
                 {"0.5:1", "1.0:1"}, {"4:1", "4.0:1"}, {"100:1", "OO:1"}, {"250", "OO:1"}};
    for (const auto& c : cases)
    {
        comp.Set(Zentrice::kCompressorRatio, 0.5f);
        EXPECT_TRUE(readout->TakeTypedText(c.typed)) << c.typed;
        EXPECT_EQ(Display(comp, Zentrice::kCompressorRatio), c.shown) << c.typed;
    }
}

// A fresh instance plays as the session a host saves from it and reopens,
// and as its knobs double-clicked back to their defaults.
TEST(CompressorInstallTest, ASessionReopensAsSaved)
{
    EffectTesting::ExpectASessionReopensAsSaved<CompressorTesting::Effect>();
}

// A broken installation gives no instance, nothing is thrown, and the user
// is told.
TEST(CompressorInstallTest, BrokenInstallationsCreateNothing)
{
    EffectTesting::ExpectBrokenInstallationsCreateNothing<CompressorTesting::Effect>();
}

// A layout with fewer parameters than the roles: the missing ones map onto
// nothing and the laws are set only where a parameter exists.
TEST(CompressorLayoutTest, ShortLayoutSetsWhatItHas)
{
    TestInstall install("<layout><resource fn=\"compressor_background.png\"/>"
                        "<parameter id=\"0\" name=\"Power\" type=\"bool\" def=\"1\"/>"
                        "<parameter id=\"1\" name=\"Input\" type=\"double\" min=\"-24\" max=\"24\" def=\"6\"/>"
                        "<controls/></layout>");
    HostedCompressor comp;
    ASSERT_TRUE(comp.Created());
    EXPECT_EQ(comp.Effect()->numParams, 2);
    comp.Plug().OnParameterChanged(Zentrice::kCompressorRatio);
    comp.Plug().OnParameterChanged(-1);
    comp.Dispatch(VstOpcode::SetSampleRate, /*index=*/0, /*value=*/0, 48000.0f);
    // 10^(6/20) = 1.9952623
    EXPECT_NEAR(comp.Plug().Engine().InputGain().target, 1.9952623f, 1e-6f);
    EXPECT_EQ(comp.Plug().Engine().RatioFactor(), 0.0f);
    EXPECT_EQ(comp.Plug().Engine().AttackCoefficient(), -1.0f);
}

} // namespace
