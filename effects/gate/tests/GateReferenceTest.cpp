// The engine against its references: the float32 numpy model of
// tests/reference/gate_engine.py (whole scenarios, bit for bit), and the
// gate's plain kernel, frame by frame as the algorithm is written
// (GateKernelPlain.cpp), which the four-lane engine must match sample for
// sample; the indicators against the base's indicator written out here.
#include "effects/gate/QevGateDsp.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using EffectTesting::Bits;
using Zentrice::QevGateDsp;

struct EngineScenario
{
    const char* name;
    int frames;
    std::uint32_t values[7]; // open, close, range, attack, hold, release, mode
    int changeCount;
    int changes[8][2]; // frame, closed
    int checkpointCount;
    std::uint32_t checkpoints[160][4]; // frame, out L, out R, gain dB
    int smallestCount;
    std::uint32_t smallest[32];
    unsigned long long hash;
};

// Printed by tests/reference/gate_engine.py (float32 numpy model).
const EngineScenario kScenarios[] = {
#include "tests/reference/gate_engine_table.inc"
};

// The scenarios' plug-in settings, as the script maps them at 48 kHz.
struct Settings
{
    double threshold, minimum, attack, hold, release, range, normalisedMode;
};

Settings SettingsOf(const EngineScenario& s)
{
    if (std::strcmp(s.name, "burst") == 0)
        return {-40, -80, 1, 10, 10, -80, 0.0};
    const int mode = s.name[5] - '0';
    const double n = mode == 7 ? 1.75 : mode * 0.25;
    return {-30, -80, 0.5, 2, 2, -60, n};
}

// The scripts' input: a 101-step pattern in bursts.
float Saw(int i)
{
    return static_cast<float>((i * 37) % 101 - 50) / 50.0f;
}

void MakeInput(const EngineScenario& s, std::vector<float>& left, std::vector<float>& right)
{
    const bool burst = std::strcmp(s.name, "burst") == 0;
    left.resize(s.frames);
    right.resize(s.frames);
    for (int i = 0; i < s.frames; ++i)
    {
        if (burst)
        {
            left[i] = Saw(i) * ((i >= 2000 && i < 4400) ? 0.5f : 0.001f);
            right[i] = left[i] * -0.5f;
        }
        else
        {
            left[i] = Saw(i) * ((i >= 500 && i < 1500) ? 0.5f : 0.001f);
            const float amp = (i >= 2000 && i < 3000) ? 0.25f : 0.001f;
            right[i] = static_cast<float>((i * 53) % 89 - 44) / 44.0f * amp;
        }
    }
}

void Announce(QevGateDsp& dsp, const Settings& p, double rate)
{
    // In the plug-in's order: close threshold before open threshold.
    dsp.SetParam(Zentrice::QevGateDsp::kCloseThresholdId, Zentrice::GateCloseThresholdFor(p.threshold, p.minimum));
    dsp.SetParam(Zentrice::QevGateDsp::kOpenThresholdId, static_cast<float>(p.threshold));
    dsp.SetParam(Zentrice::QevGateDsp::kAttackStepId, Zentrice::GateStepFor(p.attack, rate));
    dsp.SetParam(Zentrice::QevGateDsp::kHoldLengthId, Zentrice::GateHoldFor(p.hold, rate));
    dsp.SetParam(Zentrice::QevGateDsp::kReleaseStepId, Zentrice::GateStepFor(p.release, rate));
    dsp.SetParam(Zentrice::QevGateDsp::kRangeId, static_cast<float>(p.range));
    dsp.SetParam(Zentrice::QevGateDsp::kKeyModeId, Zentrice::GateModeFor(p.normalisedMode));
}

unsigned long long Fnv(const std::vector<float>& left, const std::vector<float>& right)
{
    unsigned long long h = 0xCBF29CE484222325ULL;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        for (float v : {left[i], right[i]})
        {
            const std::uint32_t b = Bits(v);
            for (int k = 0; k < 4; ++k)
            {
                h ^= (b >> (8 * k)) & 0xFF;
                h *= 0x100000001B3ULL;
            }
        }
    }
    return h;
}

TEST(GateAgainstNumpyModel, MappingGivesTheModelsEngineValues)
{
    for (const EngineScenario& s : kScenarios)
    {
        SCOPED_TRACE(s.name);
        const Settings p = SettingsOf(s);
        const double rate = 48000.0;
        EXPECT_EQ(Bits(static_cast<float>(p.threshold)), s.values[0]);
        EXPECT_EQ(Bits(Zentrice::GateCloseThresholdFor(p.threshold, p.minimum)), s.values[1]);
        EXPECT_EQ(Bits(static_cast<float>(p.range)), s.values[2]);
        EXPECT_EQ(Bits(Zentrice::GateStepFor(p.attack, rate)), s.values[3]);
        EXPECT_EQ(Bits(Zentrice::GateHoldFor(p.hold, rate)), s.values[4]);
        EXPECT_EQ(Bits(Zentrice::GateStepFor(p.release, rate)), s.values[5]);
        EXPECT_EQ(Bits(Zentrice::GateModeFor(p.normalisedMode)), s.values[6]);
    }
}

// Frame by frame: the state changes, checkpoint outputs and gains, the
// smallest gain of every 512-frame block (handed over as the plug-in does)
// and the hash of every output sample.
TEST(GateAgainstNumpyModel, ScenariosMatchFrameByFrame)
{
    for (const EngineScenario& s : kScenarios)
    {
        SCOPED_TRACE(s.name);
        std::vector<float> inL, inR;
        MakeInput(s, inL, inR);
        DspMeterRecord record{};
        QevGateDsp dsp;
        dsp.SetMeterRecord(&record);
        ASSERT_TRUE(dsp.Init());
        Announce(dsp, SettingsOf(s), 48000.0);

        std::vector<float> outL(s.frames), outR(s.frames);
        std::vector<std::array<int, 2>> changes;
        std::vector<std::uint32_t> smallest;
        bool wasOpen = dsp.IsOpen();
        int checkpoint = 0;
        for (int i = 0; i < s.frames; ++i)
        {
            float* in[2] = {&inL[i], &inR[i]};
            float* out[2] = {&outL[i], &outR[i]};
            ASSERT_EQ(dsp.Process(in, 2, out, 2, 1), 1);
            if (dsp.IsOpen() != wasOpen)
            {
                wasOpen = dsp.IsOpen();
                changes.push_back({i, wasOpen ? 0 : 1});
            }
            if (checkpoint < s.checkpointCount && static_cast<std::uint32_t>(i) == s.checkpoints[checkpoint][0])
            {
                EXPECT_EQ(Bits(outL[i]), s.checkpoints[checkpoint][1]) << "frame " << i;
                EXPECT_EQ(Bits(outR[i]), s.checkpoints[checkpoint][2]) << "frame " << i;
                EXPECT_EQ(Bits(dsp.GainDb()), s.checkpoints[checkpoint][3]) << "frame " << i;
                ++checkpoint;
            }
            if (i % 512 == 511 || i == s.frames - 1)
            {
                smallest.push_back(Bits(record.smallestGain));
                record.smallestGain = 2.0f;
            }
        }
        EXPECT_EQ(checkpoint, s.checkpointCount);
        ASSERT_EQ(static_cast<int>(changes.size()), s.changeCount);
        for (int c = 0; c < s.changeCount; ++c)
        {
            EXPECT_EQ(changes[c][0], s.changes[c][0]);
            EXPECT_EQ(changes[c][1], s.changes[c][1]);
        }
        ASSERT_EQ(static_cast<int>(smallest.size()), s.smallestCount);
        for (int b = 0; b < s.smallestCount; ++b)
            EXPECT_EQ(smallest[b], s.smallest[b]) << "block " << b;
        EXPECT_EQ(Fnv(outL, outR), s.hash);
    }
}

// Whatever the block size, in place or not, the output is the same.
TEST(GateAgainstNumpyModel, BlockSizesGiveTheSameOutput)
{
    for (const EngineScenario& s : kScenarios)
    {
        for (int block : {512, 32, 7, 64, 65, 4096, 100000})
        {
            for (bool inPlace : {false, true})
            {
                SCOPED_TRACE(testing::Message() << s.name << " block " << block << (inPlace ? " in place" : ""));
                std::vector<float> inL, inR;
                MakeInput(s, inL, inR);
                std::vector<float> outL(s.frames), outR(s.frames);
                DspMeterRecord record{};
                QevGateDsp dsp;
                dsp.SetMeterRecord(&record);
                dsp.Init();
                Announce(dsp, SettingsOf(s), 48000.0);
                for (int i = 0; i < s.frames; i += block)
                {
                    const int n = std::min(block, s.frames - i);
                    float* in[2] = {&inL[i], &inR[i]};
                    float* out[2] = {&outL[i], &outR[i]};
                    ASSERT_EQ(dsp.Process(in, 2, inPlace ? in : out, 2, n), n);
                }
                EXPECT_EQ(inPlace ? Fnv(inL, inR) : Fnv(outL, outR), s.hash);
            }
        }
    }
}

// The "burst" scenario against hand arithmetic at 48 kHz: hold 10 ms =
// 480 frames; release 10 ms per 10 dB = 10000 / 10 / 48000 = 0.0208333 dB
// per frame, so -80 dB is reached 80 / 0.0208333 = 3840 frames after the
// release starts; attack 1 ms per 10 dB = 0.208333 dB per frame.
TEST(GateAgainstNumpyModel, BurstTimingsMatchHandArithmetic)
{
    const EngineScenario& s = kScenarios[0];
    ASSERT_STREQ(s.name, "burst");
    std::vector<float> inL, inR;
    MakeInput(s, inL, inR);
    QevGateDsp dsp;
    Announce(dsp, SettingsOf(s), 48000.0);
    EXPECT_FLOAT_EQ(dsp.AttackStep(), 10000.0f / 48000.0f);
    EXPECT_FLOAT_EQ(dsp.ReleaseStep(), 1000.0f / 48000.0f);
    EXPECT_EQ(dsp.HoldLength(), 480);
    EXPECT_EQ(dsp.CloseThreshold(), -46.0f);

    int closedAt = -1, floorAt = -1, reopenedAt = -1, fullyOpenAt = -1;
    for (int i = 0; i < s.frames; ++i)
    {
        float l = inL[i], r = inR[i];
        float* io[2] = {&l, &r};
        dsp.Process(io, 2, io, 2, 1);
        if (i >= 2000 && i < 4400 && reopenedAt < 0 && dsp.IsOpen())
            reopenedAt = i;
        if (reopenedAt >= 0 && fullyOpenAt < 0 && dsp.GainDb() == 0.0f)
            fullyOpenAt = i;
        if (i >= 4400 && closedAt < 0 && !dsp.IsOpen())
            closedAt = i;
        if (closedAt >= 0 && floorAt < 0 && dsp.GainDb() == -80.0f)
            floorAt = i;
    }
    // The burst ends at 4400; the average falls below -46 dB within the next
    // frames, then 480 frames of hold run before the gate closes.
    EXPECT_GE(closedAt - 4400, 480);
    EXPECT_LE(closedAt - 4400, 480 + 4);
    // The release starts the frame after closing.
    EXPECT_NEAR(floorAt - closedAt, 3840, 1);
    // The burst opens the gate on its first frames; the gain, released since
    // the first close (frame 482), climbs back at no more than the attack
    // step (frames under the close threshold freeze it while the hold runs).
    EXPECT_GE(reopenedAt, 2000);
    EXPECT_LE(reopenedAt, 2003);
    const double releasedDb = (reopenedAt - 483) * (1000.0 / 48000.0);
    EXPECT_GE(fullyOpenAt - reopenedAt, std::floor(releasedDb / (10000.0 / 48000.0)));
    EXPECT_LE(fullyOpenAt - reopenedAt, 200);
}

// ---------------------------------------------------------------------------
// The base's three-state indicator, written out for the comparison.
struct ScalarIndicator
{
    int state = 0, hold = 0, frames = 0;
    float peak = 0.0f;

    void Frame(float x)
    {
        peak = std::max(peak, x);
        if (++frames % 64 != 0)
            return;
        const int window = peak < 1e-4f ? 0 : (peak > 0.971628f ? 2 : 1);
        peak = 0.0f;
        if (window > state || (window < state && hold == 0))
        {
            state = window;
            hold = 1000;
        }
        else if (window < state)
        {
            --hold;
        }
    }
};

// Gating signal: segments of random length and level, some with a silent
// left channel (no smallest-gain sample) and some with a silent right one.
void GatingSignal(std::mt19937& rng, int frames, std::vector<float>& left, std::vector<float>& right)
{
    static const float kLevels[] = {0.0f, 1e-5f, 1e-3f, 0.01f, 0.05f, 0.3f, 1.0f, 3.0f};
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::uniform_int_distribution<int> length(20, 1500), level(0, 7), silence(0, 5);
    left.resize(frames);
    right.resize(frames);
    int i = 0;
    while (i < frames)
    {
        const int n = std::min(length(rng), frames - i);
        const float a = kLevels[level(rng)];
        const float b = kLevels[level(rng)];
        const int quiet = silence(rng);
        for (int k = 0; k < n; ++k, ++i)
        {
            left[i] = quiet == 0 ? 0.0f : a * noise(rng);
            right[i] = quiet == 1 ? 0.0f : b * noise(rng);
        }
    }
}

TEST(GateAgainstPlainKernel, EveryOutputSampleIsBitIdentical)
{
    std::mt19937 rng(20261212);
    for (int round = 0; round < 24; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int frames = 30000;
        std::vector<float> inL, inR;
        GatingSignal(rng, frames, inL, inR);

        DspMeterRecord record{};
        DspMeterRecord refRecord{};
        QevGateDsp dsp;
        QevGateDsp ref;
        dsp.SetMeterRecord(&record);
        ref.SetMeterRecord(&refRecord);
        dsp.Init();
        ref.Init();
        ScalarIndicator refIn, refOut;

        std::uniform_real_distribution<float> threshold(-80.0f, -5.0f), ms(0.05f, 300.0f), floorDb(-120.0f, 0.0f);
        std::uniform_int_distribution<int> modes(-1, 6), blocks(1, 600), holds(0, 3000);
        const bool inPlace = round % 2 == 1;
        std::vector<float> outL(frames), outR(frames);
        int i = 0;
        while (i < frames)
        {
            if (i == 0 || blocks(rng) < 60)
            {
                // New settings between blocks, as the plug-in sends them.
                const float open = threshold(rng);
                const float pairs[7] = {open,
                                        Zentrice::GateCloseThresholdFor(open, -80.0),
                                        floorDb(rng),
                                        Zentrice::GateStepFor(ms(rng), 44100.0),
                                        static_cast<float>(holds(rng)),
                                        Zentrice::GateStepFor(ms(rng), 44100.0),
                                        static_cast<float>(modes(rng))};
                for (std::int16_t id = 0; id < 7; ++id)
                {
                    dsp.SetParam(id, pairs[id]);
                    ref.SetParam(id, pairs[id]);
                }
            }
            const int n = std::min(blocks(rng), frames - i);
            for (int k = i; k < i + n; ++k)
                refIn.Frame(std::max(std::fabs(inL[k]), std::fabs(inR[k])));
            float* in[2] = {&inL[i], &inR[i]};
            float* out[2] = {&outL[i], &outR[i]};
            std::vector<float> keepL(inL.begin() + i, inL.begin() + i + n);
            std::vector<float> keepR(inR.begin() + i, inR.begin() + i + n);
            std::vector<float> refL(n), refR(n);
            float* refInputs[2] = {keepL.data(), keepR.data()};
            float* refOutputs[2] = {refL.data(), refR.data()};
            ASSERT_EQ(dsp.Process(in, 2, inPlace ? in : out, 2, n), n);
            ASSERT_EQ(ref.ProcessPlain(refInputs, 2, refOutputs, 2, n, /*follower=*/nullptr), n);
            for (int k = 0; k < n; ++k)
            {
                const float l = refL[k];
                const float r = refR[k];
                const float gotL = inPlace ? inL[i + k] : outL[i + k];
                const float gotR = inPlace ? inR[i + k] : outR[i + k];
                ASSERT_EQ(Bits(gotL), Bits(l)) << "frame " << i + k;
                ASSERT_EQ(Bits(gotR), Bits(r)) << "frame " << i + k;
                refOut.Frame(std::max(std::fabs(l), std::fabs(r)));
            }
            ASSERT_EQ(Bits(dsp.GainDb()), Bits(ref.GainDb()));
            ASSERT_EQ(dsp.IsOpen(), ref.IsOpen());
            ASSERT_EQ(dsp.HoldCounter(), ref.HoldCounter());
            ASSERT_EQ(Bits(record.smallestGain), Bits(refRecord.smallestGain));
            ASSERT_EQ(record.state[0], refIn.state) << "block at " << i << " of " << n;
            ASSERT_EQ(record.state[1], refOut.state);
            if (blocks(rng) < 100)
                record.smallestGain = refRecord.smallestGain = 2.0f; // hand-over
            i += n;
        }
    }
}

// The single-frame gain computer is the same path as the plain kernel: in
// KeyLeft mode with a right input of 1, and the delay lines filled with 1
// beforehand, the kernel's right output is its gain.
TEST(GateAgainstPlainKernel, GainComputerMatchesThePlainKernel)
{
    QevGateDsp dsp;
    QevGateDsp ref;
    for (QevGateDsp* g : {&dsp, &ref})
    {
        g->SetParam(QevGateDsp::kOpenThresholdId, -40.0f);
        g->SetParam(QevGateDsp::kCloseThresholdId, -46.0f);
        g->SetParam(QevGateDsp::kAttackStepId, 0.3f);
        g->SetParam(QevGateDsp::kReleaseStepId, 0.05f);
        g->SetParam(QevGateDsp::kHoldLengthId, 30.0f);
    }
    ref.SetParam(QevGateDsp::kKeyModeId, static_cast<float>(Zentrice::GateMode::KeyLeft));
    const std::vector<float> ones(QevGateDsp::kDelay, 1.0f);
    std::vector<float> sink(QevGateDsp::kDelay);
    ref.PassDelayed(ones.data(), ones.data(), sink.data(), sink.data(), QevGateDsp::kDelay);
    std::mt19937 rng(7);
    std::vector<float> keys, unused;
    GatingSignal(rng, 20000, keys, unused);
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        float key = std::fabs(keys[i]);
        float one = 1.0f;
        float outL = 0.0f;
        float outR = 0.0f;
        float* in[2] = {&key, &one};
        float* out[2] = {&outL, &outR};
        ASSERT_EQ(ref.ProcessPlain(in, 2, out, 2, 1, /*follower=*/nullptr), 1);
        const float gain = dsp.GateGainComputer(key);
        ASSERT_EQ(Bits(dsp.GainDb()), Bits(ref.GainDb())) << "frame " << i;
        ASSERT_EQ(Bits(gain), Bits(outR)) << "frame " << i;
    }
}

} // namespace
