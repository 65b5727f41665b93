// The gate engine's behaviour: construction and lifecycle, parameter ids,
// the state machine's timings and thresholds, key modes and the look-ahead
// delay, the smallest-gain record and indicators, and safety with bad
// arguments, non-finite audio and parameters at their extremes; the level
// follower run inside the engine's loop against the follower run first.
#include "effects/gate/QevGateDsp.h"
#include "effects/tests/FloatBits.h"

#include "effects/LevelFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using EffectTesting::Bits;
using namespace Zentrice;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

// Gain in dB of a linear gain from the gain computer.
double Db(float g)
{
    return 20.0 * std::log10(static_cast<double>(g));
}

class GateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        dsp.SetMeterRecord(&record);
        ASSERT_TRUE(dsp.Init());
    }

    void Set(float open, float close, float attack, float hold, float release, float range, float mode = 0.0f)
    {
        dsp.SetParam(QevGateDsp::kOpenThresholdId, open);
        dsp.SetParam(QevGateDsp::kCloseThresholdId, close);
        dsp.SetParam(QevGateDsp::kAttackStepId, attack);
        dsp.SetParam(QevGateDsp::kHoldLengthId, hold);
        dsp.SetParam(QevGateDsp::kReleaseStepId, release);
        dsp.SetParam(QevGateDsp::kRangeId, range);
        dsp.SetParam(QevGateDsp::kKeyModeId, mode);
    }

    // Runs frames through Process in one block; returns the outputs.
    void Run(std::vector<float>& l, std::vector<float>& r, std::vector<float>& outL, std::vector<float>& outR)
    {
        outL.assign(l.size(), -7.0f);
        outR.assign(r.size(), -7.0f);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {outL.data(), outR.data()};
        ASSERT_EQ(dsp.Process(in, 2, out, 2, static_cast<int>(l.size())), static_cast<int>(l.size()));
    }

    DspMeterRecord record{{5, 5}, 5.0f};
    QevGateDsp dsp;
};

TEST_F(GateTest, ConstructionInitAndReset)
{
    QevGateDsp fresh;
    EXPECT_TRUE(fresh.Enabled());
    EXPECT_FALSE(fresh.IsOpen());
    EXPECT_EQ(fresh.GainDb(), 0.0f);
    EXPECT_EQ(fresh.OpenThreshold(), -192.6592f);
    EXPECT_EQ(fresh.CloseThreshold(), -192.6592f);
    EXPECT_EQ(fresh.AttackStep(), 192.6592f);
    EXPECT_EQ(fresh.ReleaseStep(), 0.0f);
    EXPECT_EQ(fresh.Range(), -80.0f);
    EXPECT_EQ(fresh.HoldLength(), 0);
    EXPECT_EQ(fresh.KeyMode(), 0);
    // Without a record Init still succeeds and processing is safe.
    EXPECT_TRUE(fresh.Init());
    float l[3] = {0.5f, 0.5f, 0.5f}, r[3] = {0.1f, 0.1f, 0.1f};
    float* io[2] = {l, r};
    EXPECT_EQ(fresh.Process(io, 2, io, 2, 3), 3);

    // Init: smallest gain 1, both indicators published as silent.
    EXPECT_EQ(record.smallestGain, 1.0f);
    EXPECT_EQ(record.state[0], 0);
    EXPECT_EQ(record.state[1], 0);

    // Reset keeps the gate: gain, state and the delay line's contents.
    Set(-100.0f, -106.0f, 1000.0f, 0.0f, 1000.0f, -80.0f);
    std::vector<float> in(5, 0.25f), zeros(5, 0.0f), outL, outR;
    Run(in, in, outL, outR);
    const float gain = dsp.GainDb();
    const bool open = dsp.IsOpen();
    record.smallestGain = 0.5f;
    dsp.SetEnabled(false);
    EXPECT_EQ(record.smallestGain, 1.0f);
    EXPECT_EQ(dsp.GainDb(), gain);
    EXPECT_EQ(dsp.IsOpen(), open);
    dsp.SetEnabled(true);
    std::vector<float> silence(10, 0.0f);
    Run(silence, silence, outL, outR);
    // The five samples sent before the reset come out after the five zeros
    // that were in the line.
    for (int i = 5; i < 10; ++i)
        EXPECT_NE(outL[i], 0.0f) << i;
}

TEST_F(GateTest, ParameterIdsAndRounding)
{
    struct Case
    {
        std::int16_t id;
        float value;
    };
    const Case cases[] = {{QevGateDsp::kOpenThresholdId, -33.0f},
                          {QevGateDsp::kCloseThresholdId, -39.0f},
                          {QevGateDsp::kRangeId, -55.0f},
                          {QevGateDsp::kAttackStepId, 0.5f},
                          {QevGateDsp::kReleaseStepId, 0.25f}};
    for (const Case& c : cases)
        dsp.SetParam(c.id, c.value);
    EXPECT_EQ(dsp.OpenThreshold(), -33.0f);
    EXPECT_EQ(dsp.CloseThreshold(), -39.0f);
    EXPECT_EQ(dsp.Range(), -55.0f);
    EXPECT_EQ(dsp.AttackStep(), 0.5f);
    EXPECT_EQ(dsp.ReleaseStep(), 0.25f);

    // Hold and mode take RoundNearest: exact halves stay truncated.
    const float holds[] = {2.5f, 2.6f, 2.4f, 3.5f, 480.0f, -2.5f, 3e9f, kNaN};
    const std::int32_t lengths[] = {
        2, 3, 2, 3, 480, -2, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
    for (int k = 0; k < 8; ++k)
    {
        dsp.SetParam(QevGateDsp::kHoldLengthId, holds[k]);
        EXPECT_EQ(dsp.HoldLength(), lengths[k]) << holds[k];
    }
    dsp.SetParam(QevGateDsp::kKeyModeId, 1.4f);
    EXPECT_EQ(dsp.KeyMode(), 1);
    dsp.SetParam(QevGateDsp::kKeyModeId, 2.5f);
    EXPECT_EQ(dsp.KeyMode(), 2);

    // Other ids, negative ones included, change nothing.
    const DspParamPair others[] = {{-1, 1.0f}, {7, 1.0f}, {100, 1.0f}, {-32768, 1.0f}, {32767, 1.0f}};
    dsp.SetParams(5, others);
    EXPECT_EQ(dsp.OpenThreshold(), -33.0f);
    EXPECT_EQ(dsp.CloseThreshold(), -39.0f);
    EXPECT_EQ(dsp.Range(), -55.0f);
    EXPECT_EQ(dsp.AttackStep(), 0.5f);
    EXPECT_EQ(dsp.ReleaseStep(), 0.25f);
    EXPECT_EQ(dsp.KeyMode(), 2);
}

// Key 0 from construction (history all 0 dB): the averaged level is D/4,
// 2D/4, 3D/4, D with D = -192.6592, i.e. -48.2, -96.3, -144.5, -192.7 dB.
// With open -100 and close -106: frame 0 opens (-48.2 > -100, gain kept at
// 0), frame 1 is above the close threshold (attack, hold reloaded), frame 2
// is the first below it: the hold counts H frames (2 .. H+1), frame H+2
// closes with the gain unchanged, and from H+3 the gain falls 10 dB per
// frame to the -80 dB range at frame H+10.
TEST_F(GateTest, HoldThenReleaseTimings)
{
    for (int hold : {0, 1, 5, 37})
    {
        SCOPED_TRACE(hold);
        QevGateDsp gate;
        gate.SetParam(QevGateDsp::kOpenThresholdId, -100.0f);
        gate.SetParam(QevGateDsp::kCloseThresholdId, -106.0f);
        gate.SetParam(QevGateDsp::kAttackStepId, 10.0f);
        gate.SetParam(QevGateDsp::kReleaseStepId, 10.0f);
        gate.SetParam(QevGateDsp::kHoldLengthId, static_cast<float>(hold));
        for (int frame = 0; frame < hold + 20; ++frame)
        {
            const float g = gate.GateGainComputer(0.0f);
            const bool open = frame <= hold + 1;
            ASSERT_EQ(gate.IsOpen(), open) << frame;
            if (frame >= 2 && frame <= hold + 1)
            {
                EXPECT_EQ(gate.HoldCounter(), hold - (frame - 1)) << frame;
            }
            const float expectedDb =
                frame <= hold + 2 ? 0.0f : std::max(-10.0f * static_cast<float>(frame - hold - 2), -80.0f);
            ASSERT_EQ(gate.GainDb(), expectedDb) << frame;
            if (expectedDb == 0.0f)
            {
                EXPECT_EQ(g, 1.0f);
            }
            else
            {
                EXPECT_NEAR(Db(g), expectedDb, 0.1) << frame;
            }
        }
    }
}

// Onset from a closed gate at the range: key 1.0 reads 0 dB, so the
// average climbs from D (-192.7) through 3D/4 (-144.5, still closed) to
// D/2 (-96.3 > -100: opens with the gain kept at -80), then the attack adds
// 10 dB per frame: -70 on the next frame, 0 dB eight frames after opening.
TEST_F(GateTest, OnsetTimings)
{
    Set(-100.0f, -106.0f, 10.0f, 0.0f, 10.0f, -80.0f);
    for (int frame = 0; frame < 20; ++frame)
        dsp.GateGainComputer(0.0f);
    ASSERT_FALSE(dsp.IsOpen());
    ASSERT_EQ(dsp.GainDb(), -80.0f);
    for (int frame = 0; frame < 15; ++frame)
    {
        const float g = dsp.GateGainComputer(1.0f);
        ASSERT_EQ(dsp.IsOpen(), frame >= 1) << frame;
        const float expectedDb = frame <= 1 ? -80.0f : std::min(-80.0f + 10.0f * static_cast<float>(frame - 1), 0.0f);
        ASSERT_EQ(dsp.GainDb(), expectedDb) << frame;
        EXPECT_NEAR(Db(g), expectedDb, 0.1) << frame;
    }
}

// v ms per 10 dB at 48 kHz opens fully from -80 dB after 8 v ms:
// 80 / (10000 / (v 48000)) = 384 v frames (one more for float rounding).
TEST_F(GateTest, AttackFromRangeTakesEightTimesItsTime)
{
    for (double v : {0.5, 1.0, 2.0, 10.0})
    {
        SCOPED_TRACE(v);
        QevGateDsp gate;
        gate.SetParam(QevGateDsp::kOpenThresholdId, 10.0f); // stays closed
        gate.SetParam(QevGateDsp::kReleaseStepId, 1000.0f);
        for (int k = 0; k < 8; ++k)
            gate.GateGainComputer(1.0f);
        ASSERT_EQ(gate.GainDb(), -80.0f);
        gate.SetParam(QevGateDsp::kAttackStepId, GateStepFor(v, 48000.0));
        gate.SetParam(QevGateDsp::kOpenThresholdId, -1.0f);
        gate.GateGainComputer(1.0f); // opens, gain kept
        ASSERT_TRUE(gate.IsOpen());
        int frames = 0;
        while (gate.GainDb() < 0.0f && frames < 100000)
        {
            gate.GateGainComputer(1.0f);
            ++frames;
        }
        const double expected = 384.0 * v;
        EXPECT_GE(frames, expected);
        EXPECT_LE(frames, expected + 1);
    }
}

// A level exactly at the open threshold does not open the gate; exactly at
// the close threshold it stays open. Key 1.0 gives exactly 0 dB; key 0
// settles at the level computed here in float as the average does it.
TEST_F(GateTest, ThresholdsAreStrict)
{
    const float d = -192.6592f;
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k)
        sum = sum - 0.0f + d;
    const float settledSum = sum - d + d;
    ASSERT_EQ(settledSum, sum); // steady from the fifth frame on
    const float silentLevel = sum * 0.25f;

    struct Case
    {
        float key, level;
    };
    for (const Case c : {Case{1.0f, 0.0f}, Case{0.0f, silentLevel}})
    {
        SCOPED_TRACE(c.level);
        QevGateDsp gate;
        gate.SetParam(QevGateDsp::kOpenThresholdId, 1000.0f);
        for (int k = 0; k < 8; ++k)
            gate.GateGainComputer(c.key);
        // Exactly at the open threshold: stays closed.
        gate.SetParam(QevGateDsp::kOpenThresholdId, c.level);
        for (int k = 0; k < 50; ++k)
            gate.GateGainComputer(c.key);
        EXPECT_FALSE(gate.IsOpen());
        // Just below it: opens on the next frame.
        gate.SetParam(QevGateDsp::kOpenThresholdId, std::nextafter(c.level, -kInf));
        gate.GateGainComputer(c.key);
        EXPECT_TRUE(gate.IsOpen());
        // Exactly at the close threshold with no hold: stays open.
        gate.SetParam(QevGateDsp::kCloseThresholdId, c.level);
        for (int k = 0; k < 50; ++k)
            gate.GateGainComputer(c.key);
        EXPECT_TRUE(gate.IsOpen());
        // Just above it: closes on the next frame.
        gate.SetParam(QevGateDsp::kCloseThresholdId, std::nextafter(c.level, kInf));
        gate.GateGainComputer(c.key);
        EXPECT_FALSE(gate.IsOpen());
    }
}

// Each key mode: which channel keys the gate, which outputs are gated, and
// that every output is an input delayed by exactly 10 samples. The left
// input is loud, the right one silent (or the other way round); a loud key
// opens the gate fully (gain exactly 1), a silent one leaves it at -80 dB.
TEST_F(GateTest, KeyModesRouteAndDelay)
{
    enum Source
    {
        kL,
        kR
    };
    struct Case
    {
        float mode;
        bool keyedByLeft;
        Source leftFrom;
        bool leftGated;
        Source rightFrom;
        bool rightGated;
    };
    const Case cases[] = {
        {0.0f, true, kL, true, kR, true},   // Linked (keyed by the louder)
        {1.0f, true, kR, true, kR, true},   // KeyLeftMono
        {2.0f, true, kL, false, kR, true},  // KeyLeft
        {3.0f, false, kL, true, kL, true},  // KeyRightMono
        {4.0f, false, kL, true, kR, false}, // KeyRight
        {9.0f, false, kL, true, kL, true},  // others behave as 3
        {-1.0f, false, kL, true, kL, true},
    };
    const float closedGain = FastExp2(-80.0f * QevGateDsp::kUnitPerDb);
    for (const Case& c : cases)
    {
        for (bool loudLeft : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << (loudLeft ? " loud left" : " loud right"));
            DspMeterRecord rec{};
            QevGateDsp gate;
            gate.SetMeterRecord(&rec);
            gate.Init();
            // Settle closed at the range on silence, then gate with instant
            // attack and release.
            gate.SetParam(QevGateDsp::kOpenThresholdId, 10.0f);
            gate.SetParam(QevGateDsp::kReleaseStepId, 1000.0f);
            std::vector<float> silence(16, 0.0f), sink(16);
            float* s[2] = {silence.data(), silence.data()};
            float* o[2] = {sink.data(), sink.data()};
            gate.Process(s, 2, o, 2, 16);
            gate.SetParam(QevGateDsp::kOpenThresholdId, -100.0f);
            gate.SetParam(QevGateDsp::kCloseThresholdId, -106.0f);
            gate.SetParam(QevGateDsp::kAttackStepId, 1000.0f);
            gate.SetParam(QevGateDsp::kKeyModeId, c.mode);

            const int frames = 200;
            std::vector<float> l(frames), r(frames), outL(frames), outR(frames);
            for (int i = 0; i < frames; ++i)
            {
                const float loud = 0.5f + 0.001f * static_cast<float>(i);
                const float quiet = 0.0f;
                l[i] = loudLeft ? loud : quiet;
                r[i] = loudLeft ? quiet : -loud;
            }
            float* in[2] = {l.data(), r.data()};
            float* out[2] = {outL.data(), outR.data()};
            ASSERT_EQ(gate.Process(in, 2, out, 2, frames), frames);

            const bool keyLoud = c.mode == 0.0f || c.keyedByLeft == loudLeft;
            // The first 10 outputs come from the silent delay line.
            for (int i = 0; i < 10; ++i)
            {
                EXPECT_EQ(outL[i], 0.0f);
                EXPECT_EQ(outR[i], 0.0f);
            }
            // From frame 20 a loud key has the gate fully open.
            for (int i = 20; i < frames; ++i)
            {
                const float g = keyLoud ? 1.0f : closedGain;
                const float srcL = c.leftFrom == kL ? l[i - 10] : r[i - 10];
                const float srcR = c.rightFrom == kL ? l[i - 10] : r[i - 10];
                ASSERT_EQ(outL[i], c.leftGated ? srcL * g : srcL) << i;
                ASSERT_EQ(outR[i], c.rightGated ? srcR * g : srcR) << i;
            }
        }
    }
}

// Mode 2's left output is the left input delayed by exactly 10 samples
// whatever the gain, and the delay runs on across blocks of any size.
TEST_F(GateTest, DelayIsTenSamplesAcrossBlocks)
{
    Set(-40.0f, -46.0f, 0.01f, 3.0f, 0.01f, -80.0f, 2.0f);
    const int frames = 3000;
    std::vector<float> l(frames), r(frames), outL(frames), outR(frames);
    for (int i = 0; i < frames; ++i)
    {
        l[i] = static_cast<float>((i * 31) % 97 - 48) / (i % 500 < 250 ? 50.0f : 5000.0f);
        r[i] = l[(i * 7) % frames];
    }
    const int sizes[] = {1, 3, 10, 11, 64, 9, 100, 2, 513};
    int i = 0, k = 0;
    while (i < frames)
    {
        const int n = std::min(sizes[k++ % 9], frames - i);
        float* in[2] = {&l[i], &r[i]};
        float* out[2] = {&outL[i], &outR[i]};
        ASSERT_EQ(dsp.Process(in, 2, out, 2, n), n);
        i += n;
    }
    for (int j = 0; j < frames; ++j)
        ASSERT_EQ(Bits(outL[j]), Bits(j < 10 ? 0.0f : l[j - 10])) << j;
}

TEST_F(GateTest, SmallestGainRecord)
{
    // Gate held at -80 dB: the record takes |dL G / dL|, about 1e-4.
    Set(10.0f, 5.0f, 1.0f, 0.0f, 1000.0f, -80.0f);
    std::vector<float> l(300, 0.3f), r(300, 0.2f), outL, outR;
    Run(l, r, outL, outR);
    const float g = FastExp2(-80.0f * QevGateDsp::kUnitPerDb);
    EXPECT_NEAR(record.smallestGain, g, g * 1e-6f);
    EXPECT_NEAR(Db(record.smallestGain), -80.0, 0.1);

    // Handed over (2.0); a silent left channel gives no number at all (once
    // the delay line has let the last loud samples out).
    std::vector<float> silentLeft(300, 0.0f);
    Run(silentLeft, r, outL, outR);
    record.smallestGain = 2.0f;
    Run(silentLeft, r, outL, outR);
    EXPECT_EQ(record.smallestGain, 2.0f);

    // Opened (the opening frame keeps -80 dB), handed over, then fully
    // open: gain 1.
    Set(-300.0f, -300.0f, 1000.0f, 0.0f, 1.0f, -80.0f);
    Run(l, r, outL, outR);
    record.smallestGain = 2.0f;
    Run(l, r, outL, outR);
    EXPECT_EQ(record.smallestGain, 1.0f);

    // A zero-frame block changes nothing.
    record.smallestGain = 2.0f;
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    EXPECT_EQ(dsp.Process(in, 2, out, 2, 0), 0);
    EXPECT_EQ(record.smallestGain, 2.0f);
}

// The record holds {input, output}: the input indicator watches the input,
// the output one the gated output; switched off, both publish 0.
TEST_F(GateTest, IndicatorsWatchInputAndGatedOutput)
{
    Set(10.0f, 5.0f, 1.0f, 0.0f, 1000.0f, -80.0f); // stays closed at -80 dB
    std::vector<float> l(640, 0.5f), r(640, -0.5f), outL, outR;
    Run(l, r, outL, outR);
    EXPECT_EQ(record.state[0], MiniDsp::kSignal);
    EXPECT_EQ(record.state[1], MiniDsp::kSilent); // 0.5 at -80 dB is below 1e-4

    std::vector<float> hot(128, 0.99f);
    Set(-300.0f, -300.0f, 1000.0f, 0.0f, 1.0f, -80.0f);
    Run(hot, hot, outL, outR);
    EXPECT_EQ(record.state[0], MiniDsp::kClip);
    EXPECT_EQ(record.state[1], MiniDsp::kClip);

    dsp.SetEnabled(false);
    EXPECT_EQ(record.state[0], MiniDsp::kSilent);
    EXPECT_EQ(record.state[1], MiniDsp::kSilent);
    Run(hot, hot, outL, outR);
    EXPECT_EQ(record.state[0], MiniDsp::kSilent);
    EXPECT_EQ(record.state[1], MiniDsp::kSilent);
}

TEST_F(GateTest, BadArgumentsTouchNothing)
{
    std::vector<float> l(16, 0.5f), r(16, 0.5f), outL(16, 9.0f), outR(16, 9.0f);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    float* nullLeft[2] = {nullptr, r.data()};
    float* nullRight[2] = {outL.data(), nullptr};
    EXPECT_EQ(dsp.Process(nullptr, 2, out, 2, 16), 0);
    EXPECT_EQ(dsp.Process(in, 2, nullptr, 2, 16), 0);
    EXPECT_EQ(dsp.Process(in, 1, out, 2, 16), 0);
    EXPECT_EQ(dsp.Process(in, 2, out, 1, 16), 0);
    EXPECT_EQ(dsp.Process(nullLeft, 2, out, 2, 16), 0);
    EXPECT_EQ(dsp.Process(in, 2, nullRight, 2, 16), 0);
    EXPECT_EQ(dsp.Process(in, 2, out, 2, 0), 0);
    EXPECT_EQ(dsp.Process(in, 2, out, 2, -5), 0);
    EXPECT_EQ(dsp.Process(in, 2, out, 2, std::numeric_limits<int>::min()), 0);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(outL[i] + outR[i], 18.0f);
    EXPECT_EQ(dsp.GainDb(), 0.0f);
    EXPECT_FALSE(dsp.IsOpen());
}

// A NaN or infinity in the audio: the state it leaves behind is cleared at
// the end of the block, so the next finite block plays finite audio and
// the gate still closes on silence.
TEST_F(GateTest, NonFiniteAudioRecoversOnTheNextBlock)
{
    for (float bad : {kNaN, kInf, -kInf})
    {
        SCOPED_TRACE(bad);
        DspMeterRecord rec{};
        QevGateDsp gate;
        gate.SetMeterRecord(&rec);
        gate.Init();
        gate.SetParam(QevGateDsp::kOpenThresholdId, -40.0f);
        gate.SetParam(QevGateDsp::kCloseThresholdId, -46.0f);
        gate.SetParam(QevGateDsp::kAttackStepId, 1.0f);
        gate.SetParam(QevGateDsp::kReleaseStepId, 1.0f);
        std::vector<float> l(64, 0.25f), r(64, 0.25f), outL(64), outR(64);
        l[60] = bad; // lands in the delay line
        r[20] = bad; // passes through this block
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {outL.data(), outR.data()};
        gate.Process(in, 2, out, 2, 64);

        std::vector<float> quiet(2000, 1e-4f), qL(2000), qR(2000);
        float* qin[2] = {quiet.data(), quiet.data()};
        float* qout[2] = {qL.data(), qR.data()};
        gate.Process(qin, 2, qout, 2, 2000);
        for (int i = 0; i < 2000; ++i)
        {
            ASSERT_TRUE(std::isfinite(qL[i])) << i;
            ASSERT_TRUE(std::isfinite(qR[i])) << i;
        }
        EXPECT_FALSE(gate.IsOpen()); // -80 dB input is below the close threshold
        EXPECT_TRUE(std::isfinite(rec.smallestGain));
    }
}

// Every engine parameter at the ends of its range, and beyond, keeps the
// output finite on bursts of audio, with no undefined behaviour.
TEST_F(GateTest, ParametersAtTheirEndsKeepTheOutputFinite)
{
    const float extremes[] = {-kInf, -kMax, -192.6592f, -1e-30f, 0.0f, 1e-30f, 192.6592f, kMax, kInf};
    const int frames = 4096;
    std::vector<float> l(frames), r(frames);
    for (int i = 0; i < frames; ++i)
    {
        const float a = (i / 512) % 2 == 0 ? 0.9f : 1e-4f;
        l[i] = a * static_cast<float>((i * 37) % 101 - 50) / 50.0f;
        r[i] = -0.5f * l[i];
    }
    for (std::int16_t id = 0; id <= 6; ++id)
    {
        for (float value : extremes)
        {
            for (float mode : {0.0f, 2.0f, 4.0f})
            {
                SCOPED_TRACE(testing::Message() << "id " << id << " value " << value << " mode " << mode);
                DspMeterRecord rec{};
                QevGateDsp gate;
                gate.SetMeterRecord(&rec);
                gate.Init();
                gate.SetParam(QevGateDsp::kKeyModeId, mode);
                gate.SetParam(QevGateDsp::kOpenThresholdId, -40.0f);
                gate.SetParam(QevGateDsp::kCloseThresholdId, -46.0f);
                gate.SetParam(QevGateDsp::kAttackStepId, 0.2f);
                gate.SetParam(QevGateDsp::kReleaseStepId, 0.02f);
                gate.SetParam(QevGateDsp::kHoldLengthId, 100.0f);
                gate.SetParam(id, value);
                std::vector<float> outL(frames), outR(frames);
                for (int i = 0; i < frames; i += 256)
                {
                    float* in[2] = {&l[i], &r[i]};
                    float* out[2] = {&outL[i], &outR[i]};
                    gate.Process(in, 2, out, 2, 256);
                }
                for (int i = 0; i < frames; ++i)
                {
                    ASSERT_TRUE(std::isfinite(outL[i])) << i;
                    ASSERT_TRUE(std::isfinite(outR[i])) << i;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// ProcessFollowing against the level follower run over the inputs, then
// Process: every output sample, the follower's state after every block, the
// gate's state, the smallest gain and the indicators are identical, bit for
// bit, for block sizes that hit whole groups of four, partial groups and
// indicator windows that end inside blocks, in place and out of place. The
// signal opens, holds, closes and releases the gate many times and carries
// NaN and infinite samples (the follower restarts after an infinite one).

struct FollowPattern
{
    const char* name;
    std::vector<int> sizes; // repeated until the run is long enough
    bool inPlace;
    float mode;
    double rate; // the follower's: 1 Hz gives a subnormal attack, 0.5 Hz an attack of 0
};

class FollowingMatchesFollowerThenEngine : public testing::TestWithParam<FollowPattern>
{
};

TEST_P(FollowingMatchesFollowerThenEngine, EveryFrame)
{
    const FollowPattern& pattern = GetParam();
    DspMeterRecord refRecord{};
    DspMeterRecord fusedRecord{};
    QevGateDsp ref;
    QevGateDsp fused;
    ref.SetMeterRecord(&refRecord);
    fused.SetMeterRecord(&fusedRecord);
    for (QevGateDsp* g : {&ref, &fused})
    {
        ASSERT_TRUE(g->Init());
        g->SetParam(QevGateDsp::kOpenThresholdId, -40.0f);
        g->SetParam(QevGateDsp::kCloseThresholdId, -46.0f);
        g->SetParam(QevGateDsp::kAttackStepId, GateStepFor(1.0, 48000.0));
        g->SetParam(QevGateDsp::kHoldLengthId, GateHoldFor(2.0, 48000.0));
        g->SetParam(QevGateDsp::kReleaseStepId, GateStepFor(10.0, 48000.0));
        g->SetParam(QevGateDsp::kRangeId, -60.0f);
        g->SetParam(QevGateDsp::kKeyModeId, pattern.mode);
    }
    LevelFollower separate;
    LevelFollower inside;
    separate.SetSampleRate(pattern.rate);
    inside.SetSampleRate(pattern.rate);

    // 4 ms bursts at -6 dB, 6 ms at -80 dB: the gate opens and closes every
    // 10 ms, and the level rises (attack) and falls (release) with them.
    const int total = 12000;
    std::vector<float> signalL(total), signalR(total);
    for (int i = 0; i < total; ++i)
    {
        const float a = (i % 480) < 192 ? 0.5f : 1e-4f;
        signalL[i] = a * static_cast<float>((i * 37) % 101 - 50) / 50.0f;
        signalR[i] = a * static_cast<float>((i * 53) % 89 - 44) / 44.0f;
    }
    // Non-finite samples: NaN counts as silence; after an infinite sample
    // the level starts again from 0, so the state depends on the last one
    // of a block, wherever it falls in the engine's chunks.
    signalL[1000] = kNaN;
    signalR[2001] = kNaN;
    signalL[3000] = kInf;
    signalR[3000] = -kInf;
    signalR[4100] = -kInf;
    signalL[4163] = kInf;
    signalL[6000] = kInf;
    signalR[6013] = kNaN;
    signalL[9000] = kNaN;
    signalR[9000] = kInf;

    int done = 0;
    std::size_t next = 0;
    int transitions = 0;
    bool wasOpen = ref.IsOpen();
    bool rose = false;
    while (done < total)
    {
        const int n = std::min(pattern.sizes[next++ % pattern.sizes.size()], total - done);
        std::vector<float> inL(signalL.begin() + done, signalL.begin() + done + n);
        std::vector<float> inR(signalR.begin() + done, signalR.begin() + done + n);
        std::vector<float> refL(n), refR(n);
        separate.Process(inL.data(), inR.data(), n);
        {
            float* in[2] = {inL.data(), inR.data()};
            float* out[2] = {refL.data(), refR.data()};
            ASSERT_EQ(ref.Process(in, 2, out, 2, n), n);
        }
        std::vector<float> fusedInL = inL, fusedInR = inR;
        std::vector<float> fusedL(n, -7.0f), fusedR(n, -7.0f);
        if (pattern.inPlace)
        {
            float* io[2] = {fusedInL.data(), fusedInR.data()};
            ASSERT_EQ(fused.ProcessFollowing(io, 2, io, 2, n, &inside), n);
            fusedL = fusedInL;
            fusedR = fusedInR;
        }
        else
        {
            float* in[2] = {fusedInL.data(), fusedInR.data()};
            float* out[2] = {fusedL.data(), fusedR.data()};
            ASSERT_EQ(fused.ProcessFollowing(in, 2, out, 2, n, &inside), n);
        }
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(Bits(fusedL[i]), Bits(refL[i])) << "left, frame " << done + i;
            ASSERT_EQ(Bits(fusedR[i]), Bits(refR[i])) << "right, frame " << done + i;
        }
        ASSERT_EQ(Bits(inside.State()), Bits(separate.State())) << "level after frame " << done + n;
        ASSERT_EQ(Bits(fused.GainDb()), Bits(ref.GainDb())) << "after frame " << done + n;
        ASSERT_EQ(fused.IsOpen(), ref.IsOpen()) << "after frame " << done + n;
        ASSERT_EQ(fused.HoldCounter(), ref.HoldCounter()) << "after frame " << done + n;
        ASSERT_EQ(Bits(fusedRecord.smallestGain), Bits(refRecord.smallestGain)) << "after frame " << done + n;
        ASSERT_EQ(fusedRecord.state[0], refRecord.state[0]) << "after frame " << done + n;
        ASSERT_EQ(fusedRecord.state[1], refRecord.state[1]) << "after frame " << done + n;
        transitions += ref.IsOpen() != wasOpen ? 1 : 0;
        wasOpen = ref.IsOpen();
        rose = rose || separate.State() > 0.1f;
        refRecord.smallestGain = 2.0f; // handed over, as the plug-in does
        fusedRecord.smallestGain = 2.0f;
        done += n;
    }
    // The run went through what it is meant to: gate transitions (seen at
    // block ends only, so fewer for long blocks), a level that rose to the
    // bursts' peaks, and a finite level after the infinities.
    EXPECT_GE(transitions, 4);
    EXPECT_TRUE(rose);
    EXPECT_TRUE(std::isfinite(separate.State()));
}

INSTANTIATE_TEST_SUITE_P(Blocks, FollowingMatchesFollowerThenEngine,
                         testing::Values(FollowPattern{"host512", {512}, false, 0.0f, 48000.0},
                                         FollowPattern{"host512InPlace", {512}, true, 2.0f, 44100.0},
                                         FollowPattern{"quantum32", {32}, true, 0.0f, 48000.0},
                                         FollowPattern{"single", {1}, false, 4.0f, 96000.0},
                                         FollowPattern{"three", {3}, true, 0.0f, 48000.0},
                                         FollowPattern{
                                             "mixed", {7, 1, 64, 5, 600, 2, 4, 333, 63}, false, 1.0f, 48000.0},
                                         FollowPattern{"subnormalAttack", {32, 5}, true, 0.0f, 1.0},
                                         FollowPattern{"zeroAttack", {512, 3}, false, 0.0f, 0.5}),
                         [](const testing::TestParamInfo<FollowPattern>& info) { return info.param.name; });

// Bad arguments leave the follower as they leave the gate; a null follower
// gives Process.
TEST_F(GateTest, FollowingWithBadArgumentsOrNoFollower)
{
    std::vector<float> l(100, 0.3f), r(100, -0.2f), outL(100), outR(100), twinL(100), twinR(100);
    LevelFollower follower;
    follower.Process(l.data(), r.data(), 100);
    const std::uint32_t level = Bits(follower.State());
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    float* noLeft[2] = {nullptr, r.data()};
    EXPECT_EQ(dsp.ProcessFollowing(in, 1, out, 2, 100, &follower), 0);
    EXPECT_EQ(dsp.ProcessFollowing(in, 2, out, 1, 100, &follower), 0);
    EXPECT_EQ(dsp.ProcessFollowing(noLeft, 2, out, 2, 100, &follower), 0);
    EXPECT_EQ(dsp.ProcessFollowing(in, 2, out, 2, 0, &follower), 0);
    EXPECT_EQ(dsp.ProcessFollowing(in, 2, out, 2, -5, &follower), 0);
    EXPECT_EQ(Bits(follower.State()), level);

    QevGateDsp twin;
    ASSERT_TRUE(twin.Init());
    float* twinOut[2] = {twinL.data(), twinR.data()};
    ASSERT_EQ(dsp.ProcessFollowing(in, 2, out, 2, 100, /*follower=*/nullptr), 100);
    ASSERT_EQ(twin.Process(in, 2, twinOut, 2, 100), 100);
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ(Bits(outL[i]), Bits(twinL[i])) << i;
        ASSERT_EQ(Bits(outR[i]), Bits(twinR[i])) << i;
    }
}

} // namespace
