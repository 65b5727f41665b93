// The gate plug-in end to end: created by its factory from a test
// installation and driven through its VST 2 record like a host does.
#include "effects/gate/tests/GateTestHost.h"
#include "effects/tests/TestSignals.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
using EffectTesting::Noise;
using EffectTesting::PeakOf;
using EffectTesting::Sine;
using GateTesting::HostedGate;
using GateTesting::TestInstall;
using Zentrice::Gate;
using Zentrice::QevGateDsp;

class GateTest : public ::testing::Test
{
protected:
    TestInstall install;
};

TEST_F(GateTest, CreatedFromTheInstalledLayoutWithItsIdentity)
{
    HostedGate gate;
    ASSERT_TRUE(gate.Created());
    AEffect* effect = gate.Effect();
    EXPECT_EQ(effect->numParams, Gate::kParamCount);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    // The 10-sample look-ahead is reported as the latency.
    EXPECT_EQ(effect->initialDelay, 10);
    EXPECT_EQ(gate.Plug().Latency(), 10);
    EXPECT_EQ(static_cast<std::uint32_t>(effect->uniqueId), FourCharCode('m', 'z', 'g', 't'));
    EXPECT_STREQ(gate.Plug().EffectName(), "Zentrice Gate");
    EXPECT_STREQ(gate.Plug().MakerName(), "Morvantic");
    EXPECT_EQ(gate.Plug().Category(), kCategoryDynamics);
    const struct
    {
        int index;
        ParamLaw law;
    } laws[] = {{Gate::kThreshold, kLawDb},
                {Gate::kAttack, kLawLog10},
                {Gate::kHold, kLawLog},
                {Gate::kRelease, kLawLog10},
                {Gate::kRange, kLawDb}};
    for (const auto& c : laws)
        EXPECT_EQ(gate.Plug().ParamAt(c.index)->Law(), c.law) << c.index;
    // The five key modes, one enum step each.
    const IPlugParam* mode = gate.Plug().ParamAt(Gate::kKeyMode);
    EXPECT_EQ(mode->Kind(), kParamEnum);
    EXPECT_EQ(mode->Min(), 0.0);
    EXPECT_EQ(mode->Max(), 4.0);
    for (int index = 0; index < Gate::kParamCount; ++index)
        EXPECT_LE(std::string(gate.Plug().ParamAt(index)->Name()).size(), 7u) << index;
}

// Normalised position -> parameter value (law) -> engine value, at 48 kHz.
// Expected values by hand:
//   db law on -80..0 (a = 1/9): v(x) = -80 + 90 (1 - 9^-x); v(0.5) = -20,
//     v(0.25) = -80 + 90 (1 - 0.577350) = -41.961524.
//   attack, log10 on 0.01..100: v(x) = 10^(4x - 2); 0.01, 1, 100 ms.
//   hold, log on 0.1..2000: v(x) = 0.1 * 20000^x; 0.1, 14.142136, 2000 ms.
//   release, log10 on 1..1000: v(x) = 10^(3x); 1, 31.622777, 1000 ms.
//   step = 10000 / v / 48000: 1e6/48000 = 20.833333, 10000/48000 = 0.20833333,
//     100/48000 = 0.0020833333, 316.22777/48000 = 0.0065880788,
//     10/48000 = 0.00020833333.
//   hold = v * 48: 0.1 -> 4.8 -> 5; 14.142136 -> 678.82 -> 679; 2000 -> 96000.
TEST_F(GateTest, ParametersMapOntoTheEngine)
{
    HostedGate gate(48000.0f);
    ASSERT_TRUE(gate.Created());
    const QevGateDsp& engine = gate.Engine();
    auto value = [&](int index) { return gate.Plug().ParamAt(index)->Value(); };

    const struct
    {
        float n;
        float open;
        float close;
    } thresholds[] = {{0.5f, -20.0f, -26.0f},
                      {0.25f, -41.961524f, -47.961524f},
                      // At the minimum the close threshold stays there too.
                      {0.0f, -80.0f, -80.0f},
                      {1.0f, 0.0f, -6.0f}};
    for (const auto& c : thresholds)
    {
        gate.Set(Gate::kThreshold, c.n);
        EXPECT_NEAR(engine.OpenThreshold(), c.open, 1e-4f) << c.n;
        EXPECT_NEAR(engine.CloseThreshold(), c.close, 1e-4f) << c.n;
        EXPECT_EQ(engine.CloseThreshold(), Zentrice::GateCloseThresholdFor(value(Gate::kThreshold), -80.0)) << c.n;
    }

    const struct
    {
        int index;
        float n;
        float expected;
    } steps[] = {{Gate::kAttack, 0.0f, 20.833333f},     {Gate::kAttack, 0.5f, 0.20833333f},
                 {Gate::kAttack, 1.0f, 0.0020833333f},  {Gate::kRelease, 0.0f, 0.20833333f},
                 {Gate::kRelease, 0.5f, 0.0065880788f}, {Gate::kRelease, 1.0f, 0.00020833333f}};
    for (const auto& c : steps)
    {
        gate.Set(c.index, c.n);
        const float got = c.index == Gate::kAttack ? engine.AttackStep() : engine.ReleaseStep();
        EXPECT_NEAR(got, c.expected, c.expected * 1e-5f) << c.index << " at " << c.n;
        EXPECT_EQ(got, Zentrice::GateStepFor(value(c.index), 48000.0)) << c.index << " at " << c.n;
    }

    const struct
    {
        float n;
        int samples;
    } holds[] = {{0.0f, 5}, {0.5f, 679}, {1.0f, 96000}};
    for (const auto& c : holds)
    {
        gate.Set(Gate::kHold, c.n);
        EXPECT_EQ(engine.HoldLength(), c.samples) << c.n;
    }

    const struct
    {
        float n;
        float range;
    } ranges[] = {{0.0f, -80.0f}, {0.25f, -41.961524f}, {0.5f, -20.0f}, {1.0f, 0.0f}};
    for (const auto& c : ranges)
    {
        gate.Set(Gate::kRange, c.n);
        EXPECT_NEAR(engine.Range(), c.range, 1e-4f) << c.n;
    }

    // The mode switch writes 0, 0.25 .. 1; a host may write anything between.
    const struct
    {
        float n;
        int mode;
    } modes[] = {{0.0f, 0}, {0.25f, 1}, {0.5f, 2}, {0.75f, 3}, {1.0f, 4}, {0.6f, 2}, {0.1f, 0}, {0.9f, 4}};
    for (const auto& c : modes)
    {
        gate.Set(Gate::kKeyMode, c.n);
        EXPECT_EQ(engine.KeyMode(), c.mode) << c.n;
    }

    gate.Set(Gate::kPower, 0.4f);
    EXPECT_FALSE(engine.Enabled());
    gate.Set(Gate::kPower, 0.5f);
    EXPECT_TRUE(engine.Enabled());
}

// The time constants follow every rate change, not only the next change of
// their parameters. Attack 1 ms and release 1 ms per 10 dB, hold 14.142136
// ms (positions 0.5, 0.5, 0): at 96 kHz steps of 10000/96000 = 0.10416667 dB
// and 14.142136 * 96 = 1357.6 -> 1358 samples; at 44.1 kHz 0.22675737 dB
// and 623.67 -> 624 samples.
TEST_F(GateTest, TimeConstantsFollowTheSampleRate)
{
    HostedGate gate(48000.0f);
    ASSERT_TRUE(gate.Created());
    gate.Set(Gate::kAttack, 0.5f);
    gate.Set(Gate::kHold, 0.5f);
    gate.Set(Gate::kRelease, 0.0f);
    const struct
    {
        float rate;
        float step;
        int hold;
    } rates[] = {{96000.0f, 0.10416667f, 1358}, {44100.0f, 0.22675737f, 624}};
    for (const auto& c : rates)
    {
        gate.Dispatch(VstOpcode::SetSampleRate, 0, 0, c.rate);
        EXPECT_NEAR(gate.Engine().AttackStep(), c.step, 1e-6f) << c.rate;
        EXPECT_NEAR(gate.Engine().ReleaseStep(), c.step, 1e-6f) << c.rate;
        EXPECT_EQ(gate.Engine().HoldLength(), c.hold) << c.rate;
    }
    // Thresholds and range do not depend on the rate.
    EXPECT_NEAR(gate.Engine().OpenThreshold(), gate.Plug().ParamAt(Gate::kThreshold)->Value(), 1e-5);
}

// Before the host announces the parameters, a rate change leaves the engine
// at its construction values.
TEST_F(GateTest, SampleRateChangeBeforeTheAnnouncementMapsNothing)
{
    HostedGate gate(48000.0f, /*block=*/512, /*open=*/false);
    ASSERT_TRUE(gate.Created());
    gate.Dispatch(VstOpcode::SetSampleRate, 0, 0, 96000.0f);
    EXPECT_EQ(gate.Engine().AttackStep(), 192.6592f);
    EXPECT_EQ(gate.Engine().ReleaseStep(), 0.0f);
    EXPECT_EQ(gate.Engine().HoldLength(), 0);
}

// A -6 dBFS sine above the default threshold (-40 dB) passes at unity,
// delayed by the 10-sample look-ahead; a -60 dBFS noise floor is brought
// down by the range (-20 dB here: 0.0990452 times, the fast exp2's value).
TEST_F(GateTest, PassesLoudSignalsDelayedAndAttenuatesTheFloor)
{
    HostedGate gate(48000.0f);
    ASSERT_TRUE(gate.Created());
    gate.Set(Gate::kRange, 0.5f);
    const std::vector<float> loud = Sine(441.0, 0.5, 48000.0, 4800);
    std::vector<float> l, r;
    gate.Process(loud, loud, l, r);
    for (std::size_t i = 0; i < 10; ++i)
        ASSERT_EQ(l[i], 0.0f) << i;
    // Default attack 0.5 ms per 10 dB: fully open within 3 ms (144 frames).
    for (std::size_t i = 480; i < loud.size(); ++i)
    {
        ASSERT_EQ(l[i], loud[i - 10]) << i;
        ASSERT_EQ(r[i], loud[i - 10]) << i;
    }

    // Default release 50 ms per 10 dB after a 20 ms hold: at the range after
    // 120 ms (5760 frames).
    const std::vector<float> floorNoise = Noise(0.001, 24000, 3);
    gate.Process(floorNoise, floorNoise, l, r);
    for (std::size_t i = 12000; i < floorNoise.size(); ++i)
    {
        ASSERT_NEAR(l[i], 0.0990452f * floorNoise[i - 10], 1e-9f) << i;
        ASSERT_NEAR(r[i], 0.0990452f * floorNoise[i - 10], 1e-9f) << i;
    }
}

// Key left, left ungated (mode 2): the left output is the left input
// delayed by exactly 10 samples whatever the gate does to the right.
TEST_F(GateTest, KeyLeftPassesTheLeftChannelDelayed)
{
    HostedGate gate(48000.0f);
    ASSERT_TRUE(gate.Created());
    gate.Set(Gate::kKeyMode, 0.5f);
    gate.Set(Gate::kThreshold, 1.0f); // 0 dB: never opens
    gate.Set(Gate::kRelease, 0.0f);   // 1 ms per 10 dB
    gate.SetValue(Gate::kRange, -60.0);
    const std::vector<float> left = Noise(0.3, 6000, 9);
    const std::vector<float> right = Noise(0.3, 6000, 10);
    std::vector<float> l, r;
    gate.Process(left, right, l, r, 100);
    for (std::size_t i = 10; i < left.size(); ++i)
        ASSERT_EQ(l[i], left[i - 10]) << i;
    // The right channel sits at the range (-60 dB).
    EXPECT_LT(PeakOf(r, 3000), 0.3f * 0.0012f);
}

// A host that shifts the output back by the latency the record reports gets
// the input back sample for sample while the gate is fully open (threshold
// at its minimum, -80 dB, under loud noise: open from the first frame at
// 0 dB, a gain of exactly 1), in every key mode; each output carries the
// channel its mode routes to it. Before the look-ahead has filled, the
// outputs are silent. Blocks of 100 frames, so blocks and look-ahead do not
// line up.
TEST_F(GateTest, HostAlignedByTheReportedLatencyGetsTheInputBack)
{
    const std::vector<float> left = Noise(0.5, 4000, 31);
    const std::vector<float> right = Noise(0.5, 4000, 32);
    const struct
    {
        float n;
        const char* mode;
        const std::vector<float>* leftFrom;
        const std::vector<float>* rightFrom;
    } modes[] = {{0.0f, "Linked", &left, &right},
                 {0.25f, "KeyLeftMono", &right, &right},
                 {0.5f, "KeyLeft", &left, &right},
                 {0.75f, "KeyRightMono", &left, &left},
                 {1.0f, "KeyRight", &left, &right}};
    for (const auto& c : modes)
    {
        HostedGate gate(48000.0f);
        ASSERT_TRUE(gate.Created());
        gate.Set(Gate::kThreshold, 0.0f);
        gate.Set(Gate::kKeyMode, c.n);
        const std::size_t latency = static_cast<std::size_t>(gate.Effect()->initialDelay);
        ASSERT_GT(latency, 0u) << c.mode;
        ASSERT_LT(latency, left.size()) << c.mode;
        std::vector<float> l, r;
        gate.Process(left, right, l, r, 100);
        ASSERT_TRUE(gate.Engine().IsOpen()) << c.mode;
        ASSERT_EQ(gate.Engine().GainDb(), 0.0f) << c.mode;
        for (std::size_t i = 0; i < latency; ++i)
        {
            ASSERT_EQ(l[i], 0.0f) << c.mode << " at " << i;
            ASSERT_EQ(r[i], 0.0f) << c.mode << " at " << i;
        }
        for (std::size_t i = 0; i + latency < left.size(); ++i)
        {
            ASSERT_EQ(l[i + latency], (*c.leftFrom)[i]) << c.mode << " at " << i;
            ASSERT_EQ(r[i + latency], (*c.rightFrom)[i]) << c.mode << " at " << i;
        }
    }
}

// Switched off, the gate still delays by the latency it reports, so the
// host's alignment holds and nothing jumps when it is switched on or off:
// with the gate open, the output is the input delayed by the latency through
// every switch, on blocks shorter and longer than the delay, processing
// apart and in place.
TEST_F(GateTest, SwitchedOffKeepsTheReportedLatency)
{
    const std::vector<float> left = Noise(0.5, 3000, 41);
    const std::vector<float> right = Noise(0.5, 3000, 42);
    for (bool inPlace : {false, true})
    {
        HostedGate gate(48000.0f);
        ASSERT_TRUE(gate.Created());
        gate.Set(Gate::kThreshold, 0.0f);
        const std::size_t latency = static_cast<std::size_t>(gate.Effect()->initialDelay);
        ASSERT_GT(latency, 0u);
        std::vector<float> l(left.size()), r(right.size());
        std::vector<float> ioLeft(left), ioRight(right);
        const int blocks[] = {100, 3, 64, 1, 9, 10, 11, 257};
        std::size_t start = 0;
        for (int b = 0; start < left.size(); ++b)
        {
            gate.Set(Gate::kPower, b % 3 == 1 ? 0.0f : 1.0f);
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(blocks[b % 8]), left.size() - start);
            float* in[2] = {const_cast<float*>(left.data()) + start, const_cast<float*>(right.data()) + start};
            float* out[2] = {l.data() + start, r.data() + start};
            if (inPlace)
                in[0] = out[0] = ioLeft.data() + start, in[1] = out[1] = ioRight.data() + start;
            gate.Effect()->processReplacing(gate.Effect(), in, out, static_cast<std::int32_t>(n));
            start += n;
        }
        const std::vector<float>& outL = inPlace ? ioLeft : l;
        const std::vector<float>& outR = inPlace ? ioRight : r;
        for (std::size_t i = 0; i + latency < left.size(); ++i)
        {
            ASSERT_EQ(outL[i + latency], left[i]) << (inPlace ? "in place" : "apart") << " at " << i;
            ASSERT_EQ(outR[i + latency], right[i]) << (inPlace ? "in place" : "apart") << " at " << i;
        }
    }
}

// The level meter follows the input, before the engine: a gate held shut
// does not pull the meter down. Input +-0.5 at every frame: the follower
// rises with exp(-1/480) per frame at 48 kHz (10 ms), so after 4800 frames
// it stands at 0.5 (1 - e^-10) = 0.49997730.
TEST_F(GateTest, LevelMeterFollowsTheInput)
{
    HostedGate gate(48000.0f);
    ASSERT_TRUE(gate.Created());
    gate.Set(Gate::kThreshold, 1.0f); // 0 dB: never opens
    gate.Set(Gate::kRelease, 0.0f);   // at the range (-60 dB) within 6 ms
    gate.SetValue(Gate::kRange, -60.0);
    std::vector<float> in(4800);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = i % 2 ? -0.5f : 0.5f;
    std::vector<float> l, r;
    gate.Process(in, in, l, r);
    EXPECT_LT(PeakOf(l, 2400), 0.5f * 0.0012f);
    EXPECT_NEAR(gate.Plug().PublishedLevel().load(), 0.4999773f, 2e-5f);
}

// The second meter shows the smallest gain of each block; switched off it
// shows 1.0 and keeps it, blocks of 0 frames included.
TEST_F(GateTest, GainReductionHandOver)
{
    HostedGate gate(48000.0f);
    ASSERT_TRUE(gate.Created());
    // No reduction shown before the first block.
    EXPECT_EQ(gate.Plug().GainReductionValue().load(), 1.0f);
    gate.Set(Gate::kRange, 0.5f); // -20 dB
    const std::vector<float> quiet = Noise(0.001, 12000, 4);
    std::vector<float> l, r;
    gate.Process(quiet, quiet, l, r);
    // At the range: FastExp2(-20 / 192.6592) = 0.0990452 (the fast exp2's
    // polynomial, tests/reference/gate_fastmath.py), about 10^(-20/20).
    EXPECT_NEAR(gate.Plug().GainReductionValue().load(), 0.0990452f, 2e-6f);

    gate.Set(Gate::kPower, 0.0f);
    gate.Process(quiet, quiet, l, r);
    EXPECT_EQ(gate.Plug().GainReductionValue().load(), 1.0f);
    float* none[2] = {l.data(), r.data()};
    gate.Effect()->processReplacing(gate.Effect(), none, none, /*sampleFrames=*/0);
    EXPECT_EQ(gate.Plug().GainReductionValue().load(), 1.0f);
    gate.Process(quiet, quiet, l, r);
    EXPECT_EQ(gate.Plug().GainReductionValue().load(), 1.0f);
    // Off, the audio passes unchanged but for the reported latency; the
    // block before was the same signal.
    const std::size_t latency = static_cast<std::size_t>(gate.Effect()->initialDelay);
    for (std::size_t i = 0; i < quiet.size(); ++i)
        ASSERT_EQ(l[i], i < latency ? quiet[quiet.size() - latency + i] : quiet[i - latency]) << i;

    // On again, a 0-frame block hands over nothing new.
    gate.Set(Gate::kPower, 1.0f);
    gate.Process(quiet, quiet, l, r);
    const float shown = gate.Plug().GainReductionValue().load();
    EXPECT_LT(shown, 0.11f);
    gate.Effect()->processReplacing(gate.Effect(), none, none, /*sampleFrames=*/0);
    EXPECT_EQ(gate.Plug().GainReductionValue().load(), shown);
}

// Every parameter at the ends of its range, one at a time and all together,
// on a signal that opens and closes the gate: the output stays finite and
// never louder than the input, since the gate's gain is at most 1.
TEST_F(GateTest, EveryParameterAtItsEndsKeepsTheOutputFinite)
{
    std::vector<float> in = Noise(0.9, 16384, 21);
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        if ((i / 2048) % 2 == 1)
            in[i] *= 1e-4f;
    }
    in[100] = 1.0f;
    in[5000] = -1.0f;
    std::vector<float> right = Noise(0.5, in.size(), 22);
    const float bound = 1.0f;
    auto check = [&](HostedGate& gate, const std::string& what) {
        std::vector<float> l, r;
        gate.Process(in, right, l, r, 256);
        EXPECT_LE(PeakOf(l), bound) << what;
        EXPECT_LE(PeakOf(r), bound) << what;
    };
    for (int index = 0; index < Gate::kParamCount; ++index)
    {
        for (float end : {0.0f, 1.0f})
        {
            HostedGate gate(48000.0f);
            ASSERT_TRUE(gate.Created());
            gate.Set(index, end);
            check(gate, "parameter " + std::to_string(index) + " at " + std::to_string(end));
        }
    }
    for (float end : {0.0f, 1.0f})
    {
        for (float mode : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            HostedGate gate(44100.0f);
            ASSERT_TRUE(gate.Created());
            for (int index = 1; index < Gate::kParamCount; ++index)
                gate.Set(index, end);
            gate.Set(Gate::kKeyMode, mode);
            check(gate, "all at " + std::to_string(end) + ", mode " + std::to_string(mode));
        }
    }
}

// 32-bit replace (separate buffers and in place), 32-bit accumulate and
// 64-bit replace agree bit for bit, meters and gain reduction included,
// opening on the bursts and closing in the gaps.
TEST_F(GateTest, HostEntriesAgreeBitForBit)
{
    EffectTesting::ExpectHostEntriesAgree<GateTesting::Effect>({{1, -30.0}, {2, 0.5}, {3, 1.0}, {4, 5.0}, {5, -60.0}});
}

// Every named position shows a text of its own within the 7 characters a
// host shows.
TEST_F(GateTest, PositionTextsAreDistinct)
{
    EffectTesting::ExpectPositionTextsDistinct<GateTesting::Effect>();
}

// Output is finite again from the first block after absurd input: at
// the defaults, and held open.
TEST_F(GateTest, FiniteOneBlockAfterAbsurdInput)
{
    EffectTesting::ExpectFiniteOneBlockAfterAbsurdInput<GateTesting::Effect>({});
    EffectTesting::ExpectFiniteOneBlockAfterAbsurdInput<GateTesting::Effect>({{1, -80.0}, {5, 0.0}});
}

// Silence after a signal, and switched off as it starts, runs on normal
// numbers only, the gate opened by the signal and closing in the silence.
TEST_F(GateTest, SilenceAfterASignalRunsOnNormalNumbers)
{
    EffectTesting::ExpectNoDenormalsInSilence<GateTesting::Effect>({{1, -30.0}});
}

// The editor comes from the shipped layout, its meters on the published
// values.
TEST(GateInstallTest, EditorFromTheShippedLayout)
{
    EffectTesting::ExpectEditorFromTheShippedLayout<GateTesting::Effect>(/*gainReductionMeter=*/true);
}

// The wheel moves every knob by its step, through the knob's own law.
TEST(GateInstallTest, WheelMovesEveryKnobByItsStep)
{
    EffectTesting::ExpectWheelMovesEveryKnobByItsStep<GateTesting::Effect>();
}

// Every parameter at either end of its travel shows its range's end.
TEST(GateInstallTest, RangeEndsShowTheirEnds)
{
    EffectTesting::ExpectRangeEndsShowTheirEnds<GateTesting::Effect>();
}

// A value that prints only zeros shows zero's own text, on either side.
TEST(GateInstallTest, ZeroIsWhatPrintsAsZero)
{
    EffectTesting::ExpectZeroIsWhatPrintsAsZero<GateTesting::Effect>();
}

// Decimal texts typed into the readouts show as typed.
TEST(GateInstallTest, TypedNumbersShowAsTyped)
{
    using EffectTesting::TypedNumber;
    EffectTesting::ExpectNumbersShowAsTyped<GateTesting::Effect>([](const IPlugBase&) {
        return std::vector<TypedNumber>{{Gate::kThreshold, "-15.5 dB", "-15.5"},
                                        {Gate::kRange, "-0.1 dB", "-0.1"},
                                        {Gate::kAttack, "2.55 ms", "2.55"},
                                        {Gate::kHold, "2.5 ms", "2.5"},
                                        {Gate::kHold, "1000", "1000.0"}};
    });
}

// The number of every readout's range, typed, shows as typed, also after
// the VST 2 host's float copy of its position comes back.
TEST(GateInstallTest, EveryReadoutNumberSurvivesTheHostCopy)
{
    EffectTesting::ExpectNumbersShowAsTyped<GateTesting::Effect>(EffectTesting::EveryReadoutNumber);
}

// Knobs moved by drag, wheel and double click keep their setting through
// the host's float copy, and still reach their ends.
TEST(GateInstallTest, EditorMovesSurviveTheHostCopy)
{
    EffectTesting::ExpectEditorMovesSurviveTheHostCopy<GateTesting::Effect>();
}

// The host extension describes a position by what it plays.
TEST(GateInstallTest, ExtensionTextsShowWhatPositionsPlay)
{
    EffectTesting::ExpectExtensionTextsShowWhatPositionsPlay<GateTesting::Effect>();
}

// A value typed into a readout sets its parameter as the readout shows it.
TEST(GateInstallTest, TypedReadoutTextsSetTheirValues)
{
    EffectTesting::ExpectTypedReadoutTextsSetTheirValues<GateTesting::Effect>();
}

// A value a hair off a whole number shows that number; a real fraction
// is cut.
TEST(GateInstallTest, WholeNumbersShowWhole)
{
    EffectTesting::ExpectWholeNumbersShowWhole<GateTesting::Effect>();
}

// A fresh instance plays as the session a host saves from it and reopens,
// and as its knobs double-clicked back to their defaults.
TEST(GateInstallTest, ASessionReopensAsSaved)
{
    EffectTesting::ExpectASessionReopensAsSaved<GateTesting::Effect>();
}

// A broken installation gives no instance, nothing is thrown, and the user
// is told.
TEST(GateInstallTest, BrokenInstallationsCreateNothing)
{
    EffectTesting::ExpectBrokenInstallationsCreateNothing<GateTesting::Effect>();
}

} // namespace
