// The equaliser plug-in end to end: created by its factory from a test
// installation and driven through its VST 2 record like a host does.
#include "effects/equaliser/tests/EqualiserTestHost.h"
#include "effects/equaliser/tests/EqNoiseAlignment.h"
#include "effects/tests/TestSignals.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace
{
using EffectTesting::Noise;
using EffectTesting::PeakOf;
using EffectTesting::Sine;
using EqualiserTesting::HostedEqualiser;
using EqualiserTesting::TestInstall;
using Zentrice::BiquadStage;
using Zentrice::Equaliser;

// Level in dB relative to a full-scale sine, from the RMS over [from, end).
double SineLevelDb(const std::vector<float>& x, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return 20.0 * std::log10(std::sqrt(2.0 * sum / static_cast<double>(x.size() - from)));
}

class EqualiserTest : public ::testing::Test
{
protected:
    TestInstall install;
};

TEST_F(EqualiserTest, CreatedFromTheInstalledLayoutWithItsIdentity)
{
    HostedEqualiser eq;
    ASSERT_TRUE(eq.Created());
    AEffect* effect = eq.Effect();
    EXPECT_EQ(effect->numParams, Equaliser::kParamCount);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(static_cast<std::uint32_t>(effect->uniqueId), FourCharCode('m', 'z', 'e', 'q'));
    EXPECT_STREQ(eq.Plug().EffectName(), "Zentrice Equaliser");
    EXPECT_STREQ(eq.Plug().MakerName(), "Morvantic");
    EXPECT_EQ(eq.Plug().Category(), kCategoryEq);
    for (int index : {5, 8, 11, 15})
        EXPECT_EQ(eq.Plug().ParamAt(index)->Law(), kLawLog) << index;
}

// The layout's defaults make the equaliser flat: every band designed at
// 0 dB, so once the output gain has faded in a signal passes at unity (up to
// the rounding of four float stages and their noise). From the first frame
// on nothing comes out louder than it went in (beyond -60 dBFS of glide
// residue): the first designs take effect at once, and a flat design
// gliding to the flat design at another rate stays flat.
TEST_F(EqualiserTest, FlatAtTheLayoutsDefaultsWithoutAStartUpBurst)
{
    for (float rate : {44100.0f, 192000.0f})
    {
        HostedEqualiser eq(rate);
        ASSERT_TRUE(eq.Created());
        const std::vector<float> in = Noise(0.5, 8192, 7);
        std::vector<float> l, r;
        eq.Process(in, in, l, r, 512);
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            const float bound = std::fabs(in[i]) + 1e-3f;
            ASSERT_LE(std::fabs(l[i]), bound) << rate << " Hz, frame " << i;
            ASSERT_LE(std::fabs(r[i]), bound) << rate << " Hz, frame " << i;
            // At high rates the low band's float stage is flat only to
            // about -50 dB (its round-off): the steady check is for 44.1 kHz.
            if (i < 2048 || rate != 44100.0f)
                continue;
            ASSERT_NEAR(l[i], in[i], 1e-4f) << rate << " Hz, frame " << i;
            ASSERT_NEAR(r[i], in[i], 1e-4f) << rate << " Hz, frame " << i;
        }
    }
}

// +12 dB at 1 kHz, Q 1, on the first peak: a -20 dBFS sine at 1 kHz comes
// out at -20 + 12 = -8.0 dBFS once the 512-frame glide is over (a peak
// design has exactly its gain at its centre frequency).
TEST_F(EqualiserTest, PeakBoostsASineByItsGain)
{
    HostedEqualiser eq;
    ASSERT_TRUE(eq.Created());
    eq.SetValue(Equaliser::kPeak1Frequency, 1000.0);
    eq.SetValue(Equaliser::kPeak1Q, 1.0);
    eq.SetValue(Equaliser::kPeak1Gain, 12.0);
    EXPECT_NEAR(eq.Plug().Section(Equaliser::kPeak1Band).Frequency(), 1000.0f, 0.01f);
    EXPECT_NEAR(eq.Plug().Section(Equaliser::kPeak1Band).Q(), 1.0f, 1e-4f);

    const std::vector<float> in = Sine(1000.0, 0.1, 44100.0, 44100);
    std::vector<float> l, r;
    eq.Process(in, in, l, r, 512);
    EXPECT_NEAR(SineLevelDb(in, 8820), -20.0, 0.01);
    EXPECT_NEAR(SineLevelDb(l, 8820), -8.0, 0.02);
    EXPECT_NEAR(SineLevelDb(r, 8820), -8.0, 0.02);
}

// Switched off, outputs are the inputs rounded to single precision, and the
// level meter falls.
TEST_F(EqualiserTest, OffPassesInputRoundedToFloat)
{
    HostedEqualiser eq;
    ASSERT_TRUE(eq.Created());
    eq.SetValue(Equaliser::kPeak1Gain, 12.0);
    std::vector<double> left(700), right(700), outLeft(700), outRight(700);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // Not representable as floats.
        left[i] = 0.3 * std::sin(0.01 * static_cast<double>(i)) + 1e-12;
        right[i] = -0.7 + 1.0 / 3.0 * static_cast<double>(i % 5);
    }
    double* in[2] = {left.data(), right.data()};
    double* out[2] = {outLeft.data(), outRight.data()};
    eq.Effect()->processDoubleReplacing(eq.Effect(), in, out, 700);
    const float levelOn = eq.Plug().PublishedLevel().load();
    EXPECT_GT(levelOn, 0.0f);

    eq.Set(Equaliser::kPower, 0.0f);
    EXPECT_FALSE(eq.Plug().Engine().Enabled());
    eq.Effect()->processDoubleReplacing(eq.Effect(), in, out, 700);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(outLeft[i], static_cast<double>(static_cast<float>(left[i]))) << i;
        ASSERT_EQ(outRight[i], static_cast<double>(static_cast<float>(right[i]))) << i;
    }
    // 700 frames of release: exp(-700 / 8820) = 0.9237.
    EXPECT_NEAR(eq.Plug().PublishedLevel().load() / levelOn, 0.9237, 1e-3);

    eq.Set(Equaliser::kPower, 1.0f);
    EXPECT_TRUE(eq.Plug().Engine().Enabled());
}

// 32-bit replace (separate buffers and in place), 32-bit accumulate and
// 64-bit replace agree bit for bit, with every band boosting or cutting.
TEST_F(EqualiserTest, HostEntriesAgreeBitForBit)
{
    EffectTesting::ExpectHostEntriesAgree<EqualiserTesting::Effect>({{Equaliser::kLowGain, 7.0},
                                                                     {Equaliser::kPeak1Gain, -5.0},
                                                                     {Equaliser::kPeak2Gain, 6.0},
                                                                     {Equaliser::kHighGain, 3.0}});
}

// Every named position shows a text of its own within the 7 characters a
// host shows.
TEST_F(EqualiserTest, PositionTextsAreDistinct)
{
    EffectTesting::ExpectPositionTextsDistinct<EqualiserTesting::Effect>();
}

// Output is finite again from the first block after absurd input: at
// the defaults, and every gain at its top.
TEST_F(EqualiserTest, FiniteOneBlockAfterAbsurdInput)
{
    EffectTesting::ExpectFiniteOneBlockAfterAbsurdInput<EqualiserTesting::Effect>({});
    EffectTesting::ExpectFiniteOneBlockAfterAbsurdInput<EqualiserTesting::Effect>(
        {{1, 18.0}, {2, 18.0}, {4, 18.0}, {5, 20.0}, {7, 18.0}, {10, 18.0}, {14, 18.0}});
}

// Silence after a signal, and switched off as it starts, runs on normal
// numbers only, with every band boosting or cutting.
TEST_F(EqualiserTest, SilenceAfterASignalRunsOnNormalNumbers)
{
    EffectTesting::ExpectNoDenormalsInSilence<EqualiserTesting::Effect>({{Equaliser::kLowGain, 7.0},
                                                                         {Equaliser::kPeak1Gain, -5.0},
                                                                         {Equaliser::kPeak2Gain, 6.0},
                                                                         {Equaliser::kHighGain, 3.0}});
}

// Every parameter at the ends of its range, one at a time and all together,
// set once the start-up glide is over: the output stays finite and within
// what the gains allow.
TEST_F(EqualiserTest, EveryParameterAtItsEndsKeepsTheOutputBounded)
{
    // An outer band switched to its pass filter (high-pass, low-pass) peaks
    // by Q / sqrt(1 - 1 / (4 Q^2)) for its Q (the Q parameter's value, three
    // indices on) above 1 / sqrt(2); 1 for every other setting.
    auto passResonance = [](HostedEqualiser& eq, int index) {
        if (index != Equaliser::kLowShape && index != Equaliser::kHighShape)
            return 1.0;
        if (eq.Plug().ParamAt(index)->Value() < 0.5)
            return 1.0;
        const double q = eq.Plug().ParamAt(index + 3)->Value();
        return q > std::sqrt(0.5) ? q / std::sqrt(1.0 - 1.0 / (4.0 * q * q)) : 1.0;
    };
    const std::vector<float> startUp = Noise(0.5, 4096, 5);
    const std::vector<float> in = Noise(0.5, 8192, 11);
    auto settledEqualiser = [&](HostedEqualiser& eq) {
        std::vector<float> l, r;
        eq.Process(startUp, startUp, l, r, 512);
    };
    auto checkBounded = [&](HostedEqualiser& eq, double dB, const std::string& what, double resonance = 1.0) {
        std::vector<float> l, r;
        eq.Process(in, in, l, r, 256);
        // A factor 2 over the largest gain leaves room for the overshoot of
        // resonant designs and glides, and none for an unstable one.
        const float bound = static_cast<float>(2.0 * 0.5 * resonance * std::pow(10.0, std::max(dB, 0.0) / 20.0));
        EXPECT_LE(PeakOf(l), bound) << what;
        EXPECT_LE(PeakOf(r), bound) << what;
    };
    const bool gainParam[Equaliser::kParamCount] = {false, true, true,  false, true,  false, false, true, false,
                                                    false, true, false, false, false, true,  false, false};
    for (int index = 0; index < Equaliser::kParamCount; ++index)
    {
        for (float end : {0.0f, 1.0f})
        {
            HostedEqualiser eq;
            ASSERT_TRUE(eq.Created());
            settledEqualiser(eq);
            eq.Set(index, end);
            const double dB = gainParam[index] ? eq.Plug().ParamAt(index)->Value() : 0.0;
            checkBounded(eq, dB, "parameter " + std::to_string(index) + " at " + std::to_string(end),
                         passResonance(eq, index));
        }
    }
    for (float end : {0.0f, 1.0f})
    {
        HostedEqualiser eq;
        ASSERT_TRUE(eq.Created());
        settledEqualiser(eq);
        for (int index = 1; index < Equaliser::kParamCount; ++index)
            eq.Set(index, end);
        // Six gains of at most 18 dB each.
        checkBounded(eq, end > 0.5f ? 6 * 18.0 : 0.0, "all at " + std::to_string(end));
    }
}

TEST_F(EqualiserTest, ParametersMapOntoTheEngine)
{
    HostedEqualiser eq;
    ASSERT_TRUE(eq.Created());
    const Zentrice::OmbriskEqDsp& engine = eq.Plug().Engine();

    // Gains, dB -> 10^(dB/20): input 0.75 of -18..18 is +9 dB (2.8183829),
    // output 0.25 is -9 dB (0.35481339). Input acts in stage 0, output in 3.
    eq.Set(Equaliser::kInputGain, 0.75f);
    eq.Set(Equaliser::kOutputGain, 0.25f);
    EXPECT_NEAR(engine.Stage(0).Ramp(BiquadStage::kInputGain).target, 2.8183829f, 1e-6f);
    EXPECT_NEAR(engine.Stage(3).Ramp(BiquadStage::kOutputGain).target, 0.35481339f, 1e-6f);

    // Q = n * 3.333 + 0.667 of the normalised position n, on every band.
    const struct
    {
        float n;
        float q;
    } qCases[] = {{0.0f, 0.667f}, {0.25f, 1.50025f}, {0.5f, 2.3335f}, {1.0f, 4.0f}};
    const int qParams[] = {Equaliser::kLowQ, Equaliser::kPeak1Q, Equaliser::kPeak2Q, Equaliser::kHighQ};
    for (int band = 0; band < Equaliser::kBandCount; ++band)
    {
        for (const auto& c : qCases)
        {
            eq.Set(qParams[band], c.n);
            EXPECT_FLOAT_EQ(eq.Plug().Section(band).Q(), c.q) << "band " << band << " n " << c.n;
        }
    }

    // Frequencies on the log law: the middle of 20..1000 Hz is sqrt(20000).
    eq.Set(Equaliser::kLowFrequency, 0.5f);
    EXPECT_NEAR(eq.Plug().Section(Equaliser::kLowBand).Frequency(), 141.42136f, 1e-3f);
    // Shapes: below half of 0..1 the shelf, above the pass filter.
    eq.Set(Equaliser::kLowShape, 1.0f);
    eq.Set(Equaliser::kHighShape, 0.2f);
    EXPECT_EQ(eq.Plug().Section(Equaliser::kLowBand).Shape(), 1);
    EXPECT_EQ(eq.Plug().Section(Equaliser::kHighBand).Shape(), 0);

    // Each band's design lands on its own stage: base ids 2, 7, 12, 17.
    const int gains[] = {Equaliser::kLowGain, Equaliser::kPeak1Gain, Equaliser::kPeak2Gain, Equaliser::kHighGain};
    for (int band = 0; band < Equaliser::kBandCount; ++band)
    {
        eq.Set(gains[band], 0.2f + 0.15f * static_cast<float>(band));
        const Zentrice::OmbriskEqSection& section = eq.Plug().Section(band);
        const float designed[5] = {section.b0, section.b1, section.b2, section.a1, section.a2};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(engine.Stage(band).Ramp(BiquadStage::kB0 + k).target, designed[k])
                << "band " << band << " coefficient " << k;
        EXPECT_NE(section.b0, 0.0f);
    }
    EXPECT_EQ(Equaliser::BandBaseId(0), 2);
    EXPECT_EQ(Equaliser::BandBaseId(3), 17);

    eq.Set(Equaliser::kPower, 0.3f);
    EXPECT_FALSE(engine.Enabled());
}

// The host's rate reaches the band designs and the level follower.
TEST_F(EqualiserTest, SampleRateChangeRedesignsTheBands)
{
    HostedEqualiser eq(48000.0f);
    ASSERT_TRUE(eq.Created());
    eq.SetValue(Equaliser::kHighGain, -6.0);
    for (int band = 0; band < Equaliser::kBandCount; ++band)
    {
        const Zentrice::OmbriskEqSection& section = eq.Plug().Section(band);
        EXPECT_EQ(section.SampleRate(), 48000.0f);
        // A section made at 48 kHz with the same fields designs the same.
        std::unique_ptr<Zentrice::OmbriskEqSection> reference;
        if (band == Equaliser::kLowBand)
            reference = std::make_unique<Zentrice::OmbriskLF>(section.Shape(), band, 48000.0f);
        else if (band == Equaliser::kHighBand)
            reference = std::make_unique<Zentrice::OmbriskHF>(section.Shape(), band, 48000.0f);
        else
            reference = std::make_unique<Zentrice::OmbriskParametric>(section.Shape(), band, 48000.0f);
        reference->SetFrequency(section.Frequency());
        reference->SetGain(section.Gain());
        reference->SetQ(section.Q());
        reference->Update();
        EXPECT_EQ(eq.Plug().Engine().Stage(band).Ramp(BiquadStage::kB0).target, reference->b0) << band;
        EXPECT_EQ(eq.Plug().Engine().Stage(band).Ramp(BiquadStage::kA2).target, reference->a2) << band;
    }
    // 10 ms and 200 ms at 48 kHz: exp(-1/480), exp(-1/9600).
    EXPECT_FLOAT_EQ(eq.Plug().Follower().Attack(), 0.99791884f);
    EXPECT_FLOAT_EQ(eq.Plug().Follower().Release(), 0.99989584f);
}

// The rate handler takes the instance lock itself: a rate change that does
// not come through the VST 2 dispatcher (which holds the lock around it)
// waits while another thread holds the lock, so no band is redesigned
// during a block.
TEST_F(EqualiserTest, SampleRateChangeWaitsForTheInstanceLock)
{
    HostedEqualiser eq(48000.0f);
    ASSERT_TRUE(eq.Created());
    Equaliser& plug = eq.Plug();
    std::atomic<bool> changed{false};
    LockGuard held(plug.InstanceLock());
    std::thread other([&] {
        plug.ChangeSampleRate(96000.0);
        changed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(changed.load());
    held.Release();
    other.join();
    EXPECT_TRUE(changed.load());
    for (int band = 0; band < Equaliser::kBandCount; ++band)
        EXPECT_EQ(plug.Section(band).SampleRate(), 96000.0f) << band;
}

// Before the host has announced the parameters a rate change designs
// nothing: the bands keep gliding from 0.
TEST_F(EqualiserTest, SampleRateChangeBeforeAnyParameterDesignsNothing)
{
    IPlugBase* plug = Zentrice::EqualiserFactory()->CreatePlugin(&EqualiserTesting::SilentHost);
    auto* eq = dynamic_cast<Equaliser*>(plug);
    ASSERT_NE(eq, nullptr);
    AEffect* effect = eq->Record();
    effect->dispatcher(effect, VstOpcode::SetSampleRate, 0, 0, nullptr, 96000.0f);
    eq->OnParameterChanged(Equaliser::kLowGain);
    effect->dispatcher(effect, VstOpcode::SetSampleRate, 0, 0, nullptr, 48000.0f);
    for (int band = 0; band < Equaliser::kBandCount; ++band)
    {
        for (int k = BiquadStage::kB0; k <= BiquadStage::kA2; ++k)
            EXPECT_EQ(eq->Engine().Stage(band).Ramp(k).target, 0.0f) << band << " " << k;
    }
    effect->dispatcher(effect, VstOpcode::Close, 0, 0, nullptr, 0.0f);
}

// The editor comes from the shipped layout, its meters on the published
// values.
TEST(EqualiserInstallTest, EditorFromTheShippedLayout)
{
    EffectTesting::ExpectEditorFromTheShippedLayout<EqualiserTesting::Effect>(/*gainReductionMeter=*/false);
}

// The wheel moves every knob by its step, through the knob's own law.
TEST(EqualiserInstallTest, WheelMovesEveryKnobByItsStep)
{
    EffectTesting::ExpectWheelMovesEveryKnobByItsStep<EqualiserTesting::Effect>();
}

// Every parameter at either end of its travel shows its range's end.
TEST(EqualiserInstallTest, RangeEndsShowTheirEnds)
{
    EffectTesting::ExpectRangeEndsShowTheirEnds<EqualiserTesting::Effect>();
}

// A value that prints only zeros shows zero's own text, on either side.
TEST(EqualiserInstallTest, ZeroIsWhatPrintsAsZero)
{
    EffectTesting::ExpectZeroIsWhatPrintsAsZero<EqualiserTesting::Effect>();
}

// Decimal texts of the gains and Qs typed into the readouts show as typed,
// and so does a frequency in kilohertz.
TEST(EqualiserInstallTest, TypedNumbersShowAsTyped)
{
    using EffectTesting::TypedNumber;
    EffectTesting::ExpectNumbersShowAsTyped<EqualiserTesting::Effect>([](const IPlugBase&) {
        return std::vector<TypedNumber>{
            {Equaliser::kLowGain, "-15.5 dB", "-15.5"},   {Equaliser::kInputGain, "-0.1 dB", "-0.1"},
            {Equaliser::kOutputGain, "0 dB", "0"},        {Equaliser::kHighGain, "+7.3", "+7.3"},
            {Equaliser::kLowQ, "2.33", "2.33"},           {Equaliser::kPeak1Frequency, "1 kHz", "1000"},
            {Equaliser::kPeak1Frequency, "440 Hz", "440"}};
    });
}

// The number of every readout's range, typed, shows as typed, also after
// the VST 2 host's float copy of its position comes back.
TEST(EqualiserInstallTest, EveryReadoutNumberSurvivesTheHostCopy)
{
    EffectTesting::ExpectNumbersShowAsTyped<EqualiserTesting::Effect>(EffectTesting::EveryReadoutNumber);
}

// Knobs moved by drag, wheel and double click keep their setting through
// the host's float copy, and still reach their ends.
TEST(EqualiserInstallTest, EditorMovesSurviveTheHostCopy)
{
    EffectTesting::ExpectEditorMovesSurviveTheHostCopy<EqualiserTesting::Effect>();
}

// The host extension describes a position by what it plays.
TEST(EqualiserInstallTest, ExtensionTextsShowWhatPositionsPlay)
{
    EffectTesting::ExpectExtensionTextsShowWhatPositionsPlay<EqualiserTesting::Effect>();
}

// A value typed into a readout sets its parameter as the readout shows it.
TEST(EqualiserInstallTest, TypedReadoutTextsSetTheirValues)
{
    EffectTesting::ExpectTypedReadoutTextsSetTheirValues<EqualiserTesting::Effect>();
}

// A value a hair off a whole number shows that number; a real fraction
// is cut.
TEST(EqualiserInstallTest, WholeNumbersShowWhole)
{
    EffectTesting::ExpectWholeNumbersShowWhole<EqualiserTesting::Effect>();
    // The middle of 200..20000 Hz on the log law: 2000 Hz, computed as
    // 1999.9999999999998.
    TestInstall install;
    HostedEqualiser eq;
    eq.Set(Equaliser::kPeak2Frequency, 0.5f);
    EXPECT_EQ(EffectTesting::HostText(eq, Equaliser::kPeak2Frequency), "2000 Hz");
}

// A fresh instance plays as the session a host saves from it and reopens,
// and as its knobs double-clicked back to their defaults.
TEST(EqualiserInstallTest, ASessionReopensAsSaved)
{
    EffectTesting::ExpectASessionReopensAsSaved<EqualiserTesting::Effect>(&AlignEqualiserNoise);
}

// A broken installation gives no instance, nothing is thrown, and the user
// is told.
TEST(EqualiserInstallTest, BrokenInstallationsCreateNothing)
{
    EffectTesting::ExpectBrokenInstallationsCreateNothing<EqualiserTesting::Effect>();
}

} // namespace
