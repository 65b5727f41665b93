#include "effects/equaliser/OmbriskEqDsp.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace
{
using EffectTesting::Bits;
using Zentrice::BiquadStage;
using Zentrice::EqNoiseTable;
using Zentrice::LevelFollower;
using Zentrice::LinearRamp;
using Zentrice::OmbriskEqDsp;

// ---------------------------------------------------------------------------
// Model of the engine: the product's plain cascade (four passes over the
// block, high band first, frame by frame; checked against the float32 model
// in tests/reference below), with the id layout written out here and the
// base's per-frame indicator helper.

class RefEq : public MiniDsp
{
public:
    // Copies of the twin's stages: the same noise read positions.
    explicit RefEq(const OmbriskEqDsp& twin)
    {
        for (int s = 0; s < 4; ++s)
            stages.push_back(twin.Stage(s));
        mEnabled = true;
    }
    bool Init() override
    {
        BindIndicators(1, 0);
        return true;
    }
    int Process(float** in, int, float** out, int, int frames) override
    {
        RunIndicator(kInputSide, in, 2, frames);
        BiquadStage* const order[4] = {&stages[3], &stages[2], &stages[1], &stages[0]};
        Zentrice::EqCascadeCache unused;
        Zentrice::RunCascadePlain(order, unused, in[0], in[1], out[0], out[1], frames, nullptr);
        RunIndicator(kOutputSide, out, 2, frames);
        return frames;
    }
    // A stage's first full coefficient set (its fifth id ends it) takes
    // effect at once; later ones glide.
    void SetParams(int count, const DspParamPair* pairs) override
    {
        for (int p = 0; p < count; ++p)
        {
            const int id = pairs[p].id;
            const std::size_t s = static_cast<std::size_t>((id - 2) / 5);
            if (id < 2 || id > 21 || designed[s])
            {
                SetParam(pairs[p].id, pairs[p].value);
                continue;
            }
            pending[s][(id - 2) % 5] = pairs[p].value;
            if ((id - 2) % 5 != 4)
                continue;
            stages[s].SetCoefficients(pending[s]);
            designed[s] = true;
        }
    }
    void SetParam(std::int16_t id, float value) override
    {
        const int ramps[5] = {BiquadStage::kB0, BiquadStage::kB1, BiquadStage::kB2, BiquadStage::kA1, BiquadStage::kA2};
        if (id == 0)
            stages[0].StartRamp(BiquadStage::kInputGain, value);
        else if (id == 1)
            stages[3].StartRamp(BiquadStage::kOutputGain, value);
        else if (id >= 2 && id <= 21)
            stages[static_cast<std::size_t>((id - 2) / 5)].StartRamp(ramps[(id - 2) % 5], value);
    }
    std::vector<BiquadStage> stages;
    bool designed[4] = {};
    float pending[4][5] = {};
};

// A peak biquad (normalised so a0 = 1), designed in double.
std::vector<DspParamPair> PeakBand(std::int16_t baseId, double freq, double gainDb, double q)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * 3.14159265358979 * freq / 44100.0;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    const double c[5] = {(1.0 + alpha * a) / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha * a) / a0,
                         -2.0 * std::cos(w) / a0, (1.0 - alpha / a) / a0};
    std::vector<DspParamPair> pairs;
    for (int k = 0; k < 5; ++k)
        pairs.push_back({static_cast<std::int16_t>(baseId + k), static_cast<float>(c[k])});
    return pairs;
}

// Deterministic test signal in about ±1.1 (some frames clip).
float Signal(int i, int channel)
{
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (static_cast<float>(h % 20001u) - 10000.0f) / 9000.0f;
}

// Drives the engine, its scalar twin and a copy of the engine that runs a
// level follower inside its loop (ProcessFollowing) with the same calls.
struct Twins
{
    DspMeterRecord record{};
    DspMeterRecord refRecord{};
    DspMeterRecord fusedRecord{};
    OmbriskEqDsp dsp;
    RefEq ref{dsp};
    OmbriskEqDsp fused{dsp}; // same noise read position as dsp

    Twins()
    {
        dsp.SetMeterRecord(&record);
        dsp.Init();
        ref.SetMeterRecord(&refRecord);
        ref.Init();
        fused.SetMeterRecord(&fusedRecord);
        fused.Init();
        Both([](MiniDsp& e) {
            e.SetParam(OmbriskEqDsp::kInputGainId, 0.0f);
            e.SetParam(OmbriskEqDsp::kOutputGainId, 0.0f);
        });
    }
    template <typename F>
    void Both(F f)
    {
        f(dsp);
        f(ref);
        f(fused);
    }
    void SendBand(const std::vector<DspParamPair>& pairs)
    {
        dsp.SetParams(static_cast<int>(pairs.size()), pairs.data());
        fused.SetParams(static_cast<int>(pairs.size()), pairs.data());
        ref.SetParams(static_cast<int>(pairs.size()), pairs.data());
    }
};

// ---------------------------------------------------------------------------
// The vectorised engine against the scalar model: every output sample and
// every published indicator state must be identical, for block sizes that hit
// the pipeline's short and long paths, in place and out of place, across
// glides that start, overlap and end inside blocks and across noise wraps.
// The engine with the level follower in its loop gives the same samples, and
// the follower's state equals the follower run over the engine's output.

struct BlockPattern
{
    const char* name;
    std::vector<int> sizes; // repeated until the run is long enough
    bool inPlace;
    // New glides at the first block of every repetition of sizes, so blocks
    // that glide alternate with settled ones.
    bool reglide = false;
};

class EngineMatchesScalarModel : public testing::TestWithParam<BlockPattern>
{
};

// The four bands and both gains the run starts with.
void SendStartingDesigns(Twins& t)
{
    t.Both([](MiniDsp& e) {
        e.SetParam(OmbriskEqDsp::kInputGainId, 0.8f);
        e.SetParam(OmbriskEqDsp::kOutputGainId, 1.25f);
    });
    t.SendBand(PeakBand(OmbriskEqDsp::kLowB0Id, 120.0, 4.0, 0.7));
    t.SendBand(PeakBand(OmbriskEqDsp::kPeak1B0Id, 900.0, -6.0, 1.5));
    t.SendBand(PeakBand(OmbriskEqDsp::kPeak2B0Id, 3000.0, 3.0, 2.0));
    t.SendBand(PeakBand(OmbriskEqDsp::kHighB0Id, 9000.0, -2.0, 0.9));
}

// Changes at block starts: new designs, a retarget in mid-glide, a lone
// coefficient, gains. A long block takes several at once. changes counts
// those made so far.
void SendChangesDue(Twins& t, int done, int& changes)
{
    const int when[4] = {700, 1000, 2500, 3100};
    while (changes < 4 && done >= when[changes])
    {
        switch (changes++)
        {
        case 0:
            t.SendBand(PeakBand(OmbriskEqDsp::kPeak1B0Id, 1500.0, 9.0, 3.0));
            t.SendBand(PeakBand(OmbriskEqDsp::kHighB0Id, 6000.0, 5.0, 0.8));
            break;
        case 1:
            t.SendBand(PeakBand(OmbriskEqDsp::kPeak1B0Id, 400.0, -9.0, 1.0));
            t.Both([](MiniDsp& e) { e.SetParam(OmbriskEqDsp::kInputGainId, 1.5f); });
            break;
        case 2:
            t.Both([](MiniDsp& e) { e.SetParam(OmbriskEqDsp::kPeak2B2Id, 0.1f); });
            break;
        default:
            t.Both([](MiniDsp& e) { e.SetParam(OmbriskEqDsp::kOutputGainId, 0.5f); });
            t.SendBand(PeakBand(OmbriskEqDsp::kLowB0Id, 80.0, -3.0, 0.67));
            break;
        }
    }
}

// New glides on the output gain and the second peak, alternating targets.
void Reglide(Twins& t, bool odd)
{
    t.Both([odd](MiniDsp& e) { e.SetParam(OmbriskEqDsp::kOutputGainId, odd ? 0.9f : 1.25f); });
    t.SendBand(odd ? PeakBand(OmbriskEqDsp::kPeak2B0Id, 2000.0, -4.0, 1.2)
                   : PeakBand(OmbriskEqDsp::kPeak2B0Id, 3000.0, 3.0, 2.0));
}

// One block's outputs: the engine's, the model's and those of the engine
// that follows the level inside its loop.
struct BlockOutputs
{
    std::vector<float> outL, outR, refL, refR, fusedL, fusedR;
};

// Runs n frames of the signal from frame done through the three engines;
// the engine in place or not as the pattern says, the following engine the
// other way. separate follows the engine's output afterwards.
BlockOutputs RunBlock(Twins& t, int done, int n, bool inPlace, LevelFollower& separate, LevelFollower& inside)
{
    BlockOutputs o;
    const std::size_t size = static_cast<std::size_t>(n);
    std::vector<float> inL(size), inR(size);
    o.outL.resize(size);
    o.outR.resize(size);
    o.refL.resize(size);
    o.refR.resize(size);
    for (int i = 0; i < n; ++i)
    {
        inL[static_cast<std::size_t>(i)] = Signal(done + i, 0);
        inR[static_cast<std::size_t>(i)] = Signal(done + i, 1);
    }
    std::vector<float> workL = inL, workR = inR;
    float* refIn[2] = {inL.data(), inR.data()};
    float* refOut[2] = {o.refL.data(), o.refR.data()};
    t.ref.Process(refIn, 2, refOut, 2, n);
    if (inPlace)
    {
        float* io[2] = {workL.data(), workR.data()};
        t.dsp.Process(io, 2, io, 2, n);
        o.outL = workL;
        o.outR = workR;
    }
    else
    {
        float* in[2] = {workL.data(), workR.data()};
        float* out[2] = {o.outL.data(), o.outR.data()};
        t.dsp.Process(in, 2, out, 2, n);
    }
    // The follower inside the engine's loop (in place when the engine ran
    // out of place) against the engine, then the follower.
    separate.Process(o.outL.data(), o.outR.data(), n);
    o.fusedL = inL;
    o.fusedR = inR;
    if (inPlace)
    {
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {o.fusedL.data(), o.fusedR.data()};
        t.fused.ProcessFollowing(in, 2, out, 2, n, &inside);
    }
    else
    {
        float* io[2] = {o.fusedL.data(), o.fusedR.data()};
        t.fused.ProcessFollowing(io, 2, io, 2, n, &inside);
    }
    return o;
}

TEST_P(EngineMatchesScalarModel, EveryFrame)
{
    const BlockPattern& pattern = GetParam();
    Twins t;
    SendStartingDesigns(t);

    LevelFollower separate;
    LevelFollower inside;
    const int total = 5200;
    int done = 0;
    std::size_t next = 0;
    int changes = 0;
    while (done < total)
    {
        const int n = std::min(pattern.sizes[next++ % pattern.sizes.size()], total - done);
        SendChangesDue(t, done, changes);
        if (pattern.reglide && (next - 1) % pattern.sizes.size() == 0)
            Reglide(t, (next / pattern.sizes.size()) % 2 != 0);

        const BlockOutputs o = RunBlock(t, done, n, pattern.inPlace, separate, inside);
        for (int i = 0; i < n; ++i)
        {
            const std::size_t k = static_cast<std::size_t>(i);
            ASSERT_EQ(Bits(o.outL[k]), Bits(o.refL[k])) << "left, frame " << done + i;
            ASSERT_EQ(Bits(o.outR[k]), Bits(o.refR[k])) << "right, frame " << done + i;
            ASSERT_EQ(Bits(o.fusedL[k]), Bits(o.refL[k])) << "following, left, frame " << done + i;
            ASSERT_EQ(Bits(o.fusedR[k]), Bits(o.refR[k])) << "following, right, frame " << done + i;
        }
        ASSERT_EQ(t.record.state[0], t.refRecord.state[0]) << "output indicator after frame " << done + n;
        ASSERT_EQ(t.record.state[1], t.refRecord.state[1]) << "input indicator after frame " << done + n;
        ASSERT_EQ(t.fusedRecord.state[0], t.refRecord.state[0]) << "following, after frame " << done + n;
        ASSERT_EQ(t.fusedRecord.state[1], t.refRecord.state[1]) << "following, after frame " << done + n;
        ASSERT_EQ(Bits(inside.State()), Bits(separate.State())) << "level after frame " << done + n;
        done += n;
    }
    EXPECT_EQ(changes, 4);
    // The level has followed a signal that clips: it has risen well above 0.
    EXPECT_GT(separate.State(), 0.5f);
    // The signal clips at the input, so the input indicator must have risen.
    EXPECT_EQ(t.record.state[1], MiniDsp::kClip);
}

INSTANTIATE_TEST_SUITE_P(Blocks, EngineMatchesScalarModel,
                         testing::Values(BlockPattern{"host512", {512}, true}, BlockPattern{"quantum32", {32}, false},
                                         BlockPattern{"single", {1}, true}, BlockPattern{"three", {3}, false},
                                         BlockPattern{"mixed", {7, 1, 64, 5, 600, 2, 4, 333}, true},
                                         BlockPattern{"large", {4100, 1500}, false},
                                         // Around the shortest run of the settled two-stage passes (7).
                                         BlockPattern{"five", {5}, true}, BlockPattern{"seven", {7}, false},
                                         BlockPattern{"eight", {8}, true}, BlockPattern{"quantum31", {31}, false},
                                         BlockPattern{"quantum33", {33}, true},
                                         BlockPattern{"shortMix", {6, 7, 8, 9, 13, 1}, false},
                                         // A glide ending inside a block, then settled blocks.
                                         BlockPattern{"glideThenSettled", {520, 40, 7}, true, true},
                                         BlockPattern{"glideEndsAtBlockEnd", {512, 33, 6}, false, true}),
                         [](const testing::TestParamInfo<BlockPattern>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// One stage against the independent float32 model in tests/reference.

// Printed by tests/reference/eq_stage.py (independent float32 model).
// noise table values 0, 1, 4095: 0x334AC7E5u, 0x336F4982u, 0x31E54061u
const std::uint32_t kStageExpected[16][6][2] = {
    {{0xB615FED0u, 0xB595FD32u},
     {0xB3C06093u, 0xB3412F66u},
     {0xBCD2C4A0u, 0xBC52C4B0u},
     {0xBF0814B4u, 0xBE8814B0u},
     {0x3E35833Fu, 0x3DB58338u},
     {0xBF01A8B4u, 0xBE81A8B3u}},
    {{0xB6160076u, 0xB596024Eu},
     {0xB3BFD253u, 0xB33E9CA6u},
     {0xBCD2C4AEu, 0xBC52C49Bu},
     {0xBF0814B2u, 0xBE8814B2u},
     {0x3E35834Bu, 0x3DB58344u},
     {0xBF01A8B3u, 0xBE81A8B0u}},
    {{0xB6160215u, 0xB595FBC1u},
     {0xB3C02F93u, 0xB34189A6u},
     {0xBCD2C49Bu, 0xBC52C4ADu},
     {0xBF0814B2u, 0xBE8814AFu},
     {0x3E358340u, 0x3DB5834Fu},
     {0xBF01A8B2u, 0xBE81A8B1u}},
    {{0xB615FE55u, 0xB595FF92u},
     {0xB3C02B53u, 0xB33EE0A6u},
     {0xBCD2C49Bu, 0xBC52C4ABu},
     {0xBF0814B1u, 0xBE8814B4u},
     {0x3E35833Eu, 0x3DB5834Eu},
     {0xBF01A8B2u, 0xBE81A8B2u}},
    {{0xB615FEF6u, 0xB595FB80u},
     {0xB3C05D13u, 0xB33FACE6u},
     {0xBCD2C4ABu, 0xBC52C4B8u},
     {0xBF0814B2u, 0xBE8814B0u},
     {0x3E358345u, 0x3DB58342u},
     {0xBF01A8B3u, 0xBE81A8B2u}},
    {{0xB615FEA0u, 0xB595FB81u},
     {0xB3C0BAD3u, 0xB341A5A6u},
     {0xBCD2C4A0u, 0xBC52C49Eu},
     {0xBF0814B2u, 0xBE8814B3u},
     {0x3E35833Cu, 0x3DB58340u},
     {0xBF01A8B4u, 0xBE81A8B3u}},
    {{0xB6160208u, 0xB5960177u},
     {0xB3BFF793u, 0xB33EBDA6u},
     {0xBCD2C4A1u, 0xBC52C49Eu},
     {0xBF0814B3u, 0xBE8814B2u},
     {0x3E358345u, 0x3DB58352u},
     {0xBF01A8B2u, 0xBE81A8B4u}},
    {{0xB615FED0u, 0xB595FB24u},
     {0xB3BFED13u, 0xB33FFFE6u},
     {0xBCD2C4A8u, 0xBC52C491u},
     {0xBF0814B2u, 0xBE8814B4u},
     {0x3E358344u, 0x3DB58343u},
     {0xBF01A8B2u, 0xBE81A8B0u}},
    {{0xB615FEB7u, 0xB595FE8Eu},
     {0xB3BFF053u, 0xB33F5DE6u},
     {0xBCD2C4A9u, 0xBC52C4A9u},
     {0xBF0814B4u, 0xBE8814AFu},
     {0x3E35833Eu, 0x3DB5834Cu},
     {0xBF01A8B3u, 0xBE81A8B2u}},
    {{0xB616016Cu, 0xB5960384u},
     {0xB3BF55D3u, 0xB33F9866u},
     {0xBCD2C4ABu, 0xBC52C4A1u},
     {0xBF0814B2u, 0xBE8814B0u},
     {0x3E358344u, 0x3DB58348u},
     {0xBF01A8B1u, 0xBE81A8B5u}},
    {{0xB6160196u, 0xB59601DCu},
     {0xB3BF55D3u, 0xB340EC66u},
     {0xBCD2C49Eu, 0xBC52C493u},
     {0xBF0814B3u, 0xBE8814B2u},
     {0x3E35833Du, 0x3DB58349u},
     {0xBF01A8B4u, 0xBE81A8B4u}},
    {{0xB615FEE5u, 0xB595FB76u},
     {0xB3C08753u, 0xB33FCEA6u},
     {0xBCD2C4A8u, 0xBC52C4B3u},
     {0xBF0814B1u, 0xBE8814B0u},
     {0x3E358346u, 0x3DB58344u},
     {0xBF01A8B0u, 0xBE81A8B1u}},
    {{0xB615FE12u, 0xB595FC49u},
     {0xB3C05BD3u, 0xB3418526u},
     {0xBCD2C4A6u, 0xBC52C495u},
     {0xBF0814B4u, 0xBE8814B2u},
     {0x3E358346u, 0x3DB58342u},
     {0xBF01A8B3u, 0xBE81A8B5u}},
    {{0xB615FECAu, 0xB595FC25u},
     {0xB3C0AC53u, 0xB34143A6u},
     {0xBCD2C4A9u, 0xBC52C49Du},
     {0xBF0814B3u, 0xBE8814B2u},
     {0x3E35833Du, 0x3DB58344u},
     {0xBF01A8B2u, 0xBE81A8B7u}},
    {{0xB61600BEu, 0xB595FCEFu},
     {0xB3BF8C53u, 0xB3408826u},
     {0xBCD2C4ADu, 0xBC52C4A3u},
     {0xBF0814B4u, 0xBE8814B1u},
     {0x3E358346u, 0x3DB58342u},
     {0xBF01A8B2u, 0xBE81A8B4u}},
    {{0xB615FE95u, 0xB5960088u},
     {0xB3C0B753u, 0xB340D166u},
     {0xBCD2C4A5u, 0xBC52C4A8u},
     {0xBF0814B2u, 0xBE8814B2u},
     {0x3E358346u, 0x3DB58343u},
     {0xBF01A8B3u, 0xBE81A8B4u}},
};

TEST(BiquadStage, MatchesFloat32Model)
{
    const int checkpoints[6] = {0, 1, 101, 612, 613, 699};
    BiquadStage stage;
    const int row = stage.Noise().ReadIndex() / EqNoiseTable::kStartSpacing;
    ASSERT_EQ(stage.Noise().ReadIndex() % EqNoiseTable::kStartSpacing, 0);
    // The first set takes effect at once, the second glides in from frame 101.
    const float coefficients[5] = {0.75f, -1.2f, 0.5f, -1.1f, 0.35f};
    const float second[5] = {0.6f, -1.0f, 0.45f, -0.9f, 0.3f};
    stage.SetCoefficients(coefficients);
    std::vector<float> left(700), right(700);
    for (int i = 0; i < 700; ++i)
    {
        left[static_cast<std::size_t>(i)] = static_cast<float>((i * 37) % 101 - 50) / 64.0f;
        right[static_cast<std::size_t>(i)] = left[static_cast<std::size_t>(i)] * 0.5f;
    }
    // In place, in uneven blocks.
    int done = 0;
    for (int n : {1, 100, 411, 188})
    {
        if (done == 101)
            stage.SetCoefficients(second);
        stage.Process(left.data() + done, right.data() + done, left.data() + done, right.data() + done, n);
        done += n;
    }
    ASSERT_EQ(done, 700);
    for (int c = 0; c < 6; ++c)
    {
        const std::size_t i = static_cast<std::size_t>(checkpoints[c]);
        EXPECT_EQ(Bits(left[i]), kStageExpected[row][c][0]) << "left, frame " << i;
        EXPECT_EQ(Bits(right[i]), kStageExpected[row][c][1]) << "right, frame " << i;
    }
}

// ---------------------------------------------------------------------------
// LinearRamp

TEST(LinearRamp, GlidesIn512StepsAndLandsExactlyOnStep513)
{
    LinearRamp ramp;
    ramp.Start(0.3f);
    // Increment 0.3 / 512; the running sum drifts from the exact target by
    // rounding, which the 513th step removes.
    float last = 0.0f;
    for (int k = 1; k <= 512; ++k)
    {
        const float v = ramp.Step();
        EXPECT_GT(v, last);
        EXPECT_NEAR(v, 0.3f * static_cast<float>(k) / 512.0f, 1e-5f) << "step " << k;
        last = v;
    }
    EXPECT_FALSE(ramp.Gliding());
    EXPECT_EQ(Bits(ramp.Step()), Bits(0.3f));
    EXPECT_EQ(Bits(ramp.Step()), Bits(0.3f));

    // A new glide starts from the running value, not from the target.
    ramp.Start(-1.0f);
    EXPECT_EQ(ramp.increment, (-1.0f - last) / 512.0f);
}

TEST(LinearRamp, RefusesNonFiniteTargetsAndNeverLatchesNaN)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float target : bad)
    {
        LinearRamp ramp;
        ramp.Start(1.0f);
        for (int k = 0; k < 100; ++k)
            ramp.Step();
        const LinearRamp before = ramp;
        ramp.Start(target);
        EXPECT_EQ(ramp.remaining, before.remaining);
        EXPECT_EQ(ramp.target, before.target);
        EXPECT_EQ(ramp.increment, before.increment);
        ramp.Start(0.5f);
        float v = 0.0f;
        for (int k = 0; k < 513; ++k)
            v = ramp.Step();
        EXPECT_EQ(v, 0.5f);
        EXPECT_TRUE(std::isfinite(ramp.current));
    }

    // A distance too large for a float lands at once instead of running to
    // infinity (from which the next glide would be NaN).
    LinearRamp ramp;
    ramp.Start(-3e38f);
    for (int k = 0; k < 600; ++k)
        ramp.Step();
    ramp.Start(3e38f);
    EXPECT_EQ(ramp.Step(), 3e38f);
    ramp.Start(1.0f);
    for (int k = 0; k < 513; ++k)
        ASSERT_TRUE(std::isfinite(ramp.Step()));
    EXPECT_EQ(ramp.Step(), 1.0f);
}

// ---------------------------------------------------------------------------
// Noise tables

TEST(EqNoiseTable, ValuesMatchTheGeneratorModel)
{
    EqNoiseTable table;
    // From tests/reference/eq_stage.py.
    EXPECT_EQ(Bits(table.Values()[0]), 0x334AC7E5u);
    EXPECT_EQ(Bits(table.Values()[1]), 0x336F4982u);
    EXPECT_EQ(Bits(table.Values()[4095]), 0x31E54061u);
    // Hand check of the first value: state 1013904223 × 4.656612927e-17.
    EXPECT_NEAR(table.Values()[0], 1013904223.0 * 4.656612927e-17, 1e-14);
    for (int i = 0; i < EqNoiseTable::kSize; ++i)
        ASSERT_LE(std::fabs(table.Values()[i]), 1.0001e-7f);
}

TEST(EqNoiseTable, SuccessiveTablesAndEnginesStart256ValuesApart)
{
    EqNoiseTable a;
    EqNoiseTable b;
    EXPECT_EQ((a.ReadIndex() + 256) % 4096, b.ReadIndex());

    OmbriskEqDsp first;
    OmbriskEqDsp second;
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ((first.Stage(0).Noise().ReadIndex() + 256 * s) % 4096, first.Stage(s).Noise().ReadIndex());
        EXPECT_EQ((first.Stage(s).Noise().ReadIndex() + 1024) % 4096, second.Stage(s).Noise().ReadIndex());
    }
}

TEST(EqNoiseTable, EnginesCreatedOnTwoThreadsGetDistinctStarts)
{
    // Eight consecutive counts give eight different starts; a counter that
    // lost an increment between the threads would repeat one.
    std::vector<int> starts[2];
    auto create = [&starts](int t) {
        for (int k = 0; k < 4; ++k)
        {
            EqNoiseTable table;
            starts[t].push_back(table.ReadIndex());
        }
    };
    std::thread one(create, 0);
    std::thread two(create, 1);
    one.join();
    two.join();
    std::set<int> all(starts[0].begin(), starts[0].end());
    all.insert(starts[1].begin(), starts[1].end());
    EXPECT_EQ(all.size(), 8u);
}

TEST(EqNoiseTable, ReadPositionWrapsWithinTheTable)
{
    BiquadStage stage;
    const int start = stage.Noise().ReadIndex();
    std::vector<float> l(3000, 0.1f), r(3000, -0.1f);
    // 3000 frames read 6000 values: one wrap, and the position is taken mod
    // 4096 after every block.
    for (int block = 0; block < 10; ++block)
        stage.Process(l.data(), r.data(), l.data(), r.data(), 3000);
    EXPECT_EQ(stage.Noise().ReadIndex(), static_cast<int>((start + 10LL * 6000) % 4096));
}

// ---------------------------------------------------------------------------
// Parameter ids

TEST(OmbriskEqDsp, ParameterIdsReachTheirRamps)
{
    struct Case
    {
        std::int16_t id;
        int stage;
        int ramp;
    };
    const Case cases[] = {
        {0, 0, BiquadStage::kInputGain}, {1, 3, BiquadStage::kOutputGain}, {2, 0, BiquadStage::kB0},
        {6, 0, BiquadStage::kA2},        {7, 1, BiquadStage::kB0},         {10, 1, BiquadStage::kA1},
        {14, 2, BiquadStage::kB2},       {17, 3, BiquadStage::kB0},        {21, 3, BiquadStage::kA2},
    };
    for (const Case& c : cases)
    {
        OmbriskEqDsp dsp;
        dsp.SetParam(c.id, 0.625f);
        for (int s = 0; s < 4; ++s)
        {
            for (int r = 0; r < BiquadStage::kRampCount; ++r)
            {
                const bool hit = s == c.stage && r == c.ramp;
                const float expected = hit ? 0.625f : (r <= BiquadStage::kOutputGain ? 1.0f : 0.0f);
                EXPECT_EQ(dsp.Stage(s).Ramp(r).target, expected) << "id " << c.id << " stage " << s << " ramp " << r;
            }
        }
    }
    // The named ids are the numbers above: a stage's five from 2, 7, 12, 17.
    EXPECT_EQ(OmbriskEqDsp::kInputGainId, 0);
    EXPECT_EQ(OmbriskEqDsp::kOutputGainId, 1);
    for (int s = 0; s < 4; ++s)
    {
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(OmbriskEqDsp::kCoefficientIds[s][k], 2 + 5 * s + k) << "stage " << s << " coefficient " << k;
    }

    // Ids outside 0..21 do nothing.
    OmbriskEqDsp dsp;
    for (std::int16_t id : {-1, 22, 300, -32768})
        dsp.SetParam(id, 5.0f);
    for (int s = 0; s < 4; ++s)
        for (int r = 0; r < BiquadStage::kRampCount; ++r)
            EXPECT_NE(dsp.Stage(s).Ramp(r).target, 5.0f);
}

TEST(OmbriskEqDsp, SetParamsStartsAStagesFiveCoefficientsTogether)
{
    OmbriskEqDsp dsp;
    const std::vector<DspParamPair> band = PeakBand(OmbriskEqDsp::kPeak1B0Id, 1000.0, 6.0, 1.0);
    // An ignored id in between and a gain in the same call.
    std::vector<DspParamPair> pairs = band;
    pairs.insert(pairs.begin() + 2, DspParamPair{40, 9.0f});
    pairs.insert(pairs.begin() + 3, DspParamPair{OmbriskEqDsp::kInputGainId, 0.5f});
    dsp.SetParams(static_cast<int>(pairs.size()), pairs.data());
    // The first design takes effect at once (a glide from all-zero
    // coefficients passes through far louder filters)...
    for (int k = 0; k < 5; ++k)
    {
        const LinearRamp& ramp = dsp.Stage(1).Ramp(BiquadStage::kB0 + k);
        EXPECT_EQ(ramp.target, band[static_cast<std::size_t>(k)].value);
        EXPECT_EQ(ramp.current, band[static_cast<std::size_t>(k)].value);
        EXPECT_EQ(ramp.remaining, 0);
    }
    EXPECT_EQ(dsp.Stage(0).Ramp(BiquadStage::kInputGain).target, 0.5f);
    EXPECT_EQ(dsp.Stage(0).Ramp(BiquadStage::kInputGain).remaining, 512);
    // ...and the next one glides, all five together.
    const std::vector<DspParamPair> next = PeakBand(OmbriskEqDsp::kPeak1B0Id, 2000.0, -3.0, 2.0);
    dsp.SetParams(5, next.data());
    for (int k = 0; k < 5; ++k)
    {
        const LinearRamp& ramp = dsp.Stage(1).Ramp(BiquadStage::kB0 + k);
        EXPECT_EQ(ramp.target, next[static_cast<std::size_t>(k)].value);
        EXPECT_EQ(ramp.current, band[static_cast<std::size_t>(k)].value);
        EXPECT_EQ(ramp.remaining, 512);
    }

    // The first four ids alone start nothing.
    OmbriskEqDsp partial;
    partial.SetParams(4, band.data());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(partial.Stage(1).Ramp(BiquadStage::kB0 + k).target, 0.0f);
}

TEST(OmbriskEqDsp, AFifthCoefficientAloneKeepsTheOtherFourTargets)
{
    OmbriskEqDsp dsp;
    const std::vector<DspParamPair> band = PeakBand(OmbriskEqDsp::kPeak2B0Id, 2000.0, -4.0, 2.0);
    dsp.SetParams(5, band.data());
    const DspParamPair last{OmbriskEqDsp::kPeak2A2Id, 0.25f};
    dsp.SetParams(1, &last);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(dsp.Stage(2).Ramp(BiquadStage::kB0 + k).target, band[static_cast<std::size_t>(k)].value);
    EXPECT_EQ(dsp.Stage(2).Ramp(BiquadStage::kA2).target, 0.25f);

    // Nothing happens for an empty or missing list.
    dsp.SetParams(0, band.data());
    dsp.SetParams(-3, band.data());
    dsp.SetParams(5, nullptr);
}

TEST(OmbriskEqDsp, ACoefficientSetWithANonFiniteValueIsRefusedWhole)
{
    OmbriskEqDsp dsp;
    const std::vector<DspParamPair> band = PeakBand(OmbriskEqDsp::kLowB0Id, 100.0, 3.0, 1.0);
    dsp.SetParams(5, band.data());
    std::vector<DspParamPair> broken = PeakBand(OmbriskEqDsp::kLowB0Id, 5000.0, -3.0, 1.0);
    broken[1].value = std::numeric_limits<float>::quiet_NaN();
    dsp.SetParams(5, broken.data());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(dsp.Stage(0).Ramp(BiquadStage::kB0 + k).target, band[static_cast<std::size_t>(k)].value);
}

// ---------------------------------------------------------------------------
// Audio behaviour

// Identity bands (b0 = 1, the rest 0) stand for shelves and peaks at 0 dB.
struct FlatEngine
{
    DspMeterRecord record{};
    OmbriskEqDsp dsp;
    FlatEngine(float inGain, float outGain)
    {
        dsp.SetMeterRecord(&record);
        dsp.Init();
        dsp.SetParam(OmbriskEqDsp::kInputGainId, inGain);
        dsp.SetParam(OmbriskEqDsp::kOutputGainId, outGain);
        for (const auto& ids : OmbriskEqDsp::kCoefficientIds)
        {
            const DspParamPair unity[5] = {
                {ids[0], 1.0f}, {ids[1], 0.0f}, {ids[2], 0.0f}, {ids[3], 0.0f}, {ids[4], 0.0f}};
            dsp.SetParams(5, unity);
        }
    }
    void Run(std::vector<float>& l, std::vector<float>& r)
    {
        float* io[2] = {l.data(), r.data()};
        dsp.Process(io, 2, io, 2, static_cast<int>(l.size()));
    }
};

TEST(OmbriskEqDsp, FlatBandsPassTheSignalTimesTheGainsPlusNoise)
{
    FlatEngine eq(0.5f, 3.0f);
    std::vector<float> l(1024), r(1024);
    eq.Run(l, r); // glides over
    for (int block = 0; block < 3; ++block)
    {
        for (int i = 0; i < 1024; ++i)
        {
            l[static_cast<std::size_t>(i)] = Signal(i + block * 1024, 0) * 0.5f;
            r[static_cast<std::size_t>(i)] = Signal(i + block * 1024, 1) * 0.5f;
        }
        const std::vector<float> inL = l, inR = r;
        eq.Run(l, r);
        for (std::size_t i = 0; i < l.size(); ++i)
        {
            // Four stages each add noise of at most 1e-7, scaled by the
            // gains after it (at most 3), plus float rounding of the signal.
            ASSERT_NEAR(l[i], inL[i] * 1.5f, 2e-6f);
            ASSERT_NEAR(r[i], inR[i] * 1.5f, 2e-6f);
        }
    }
    // Silent input gives noise only.
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    eq.Run(l, r);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_LE(std::fabs(l[i]), 2e-6f);
        ASSERT_GT(std::fabs(l[i]) + std::fabs(r[i]), 0.0f);
    }
}

TEST(OmbriskEqDsp, RecoversAfterNonFiniteInput)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3e38f};
    for (float poison : bad)
    {
        FlatEngine eq(1.0f, 1.0f);
        // A resonant band, so a stuck NaN could not die out by itself.
        const std::vector<DspParamPair> band = PeakBand(OmbriskEqDsp::kPeak1B0Id, 500.0, 12.0, 4.0);
        eq.dsp.SetParams(5, band.data());
        std::vector<float> l(600, 0.25f), r(600, -0.25f);
        eq.Run(l, r);
        std::fill(l.begin(), l.end(), 0.25f);
        l[300] = poison;
        r[300] = poison;
        eq.Run(l, r);
        EXPECT_FALSE(std::isfinite(l[599]) && std::fabs(l[599]) < 1e30f) << poison;
        for (int block = 0; block < 4; ++block)
        {
            std::fill(l.begin(), l.end(), 0.25f);
            std::fill(r.begin(), r.end(), -0.25f);
            eq.Run(l, r);
            for (std::size_t i = 0; i < l.size(); ++i)
            {
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << poison << " frame " << i;
                ASSERT_LT(std::fabs(l[i]), 10.0f);
            }
        }
        // Settled again on the band's DC gain (1: a peak band passes DC).
        EXPECT_NEAR(l.back(), 0.25f, 1e-3f);
        EXPECT_NEAR(r.back(), -0.25f, 1e-3f);
        for (int s = 0; s < 4; ++s)
            EXPECT_TRUE(eq.dsp.Stage(s).MemoriesFinite());
    }
}

TEST(OmbriskEqDsp, IndicatorsGoToTheRecordInOutputInputOrder)
{
    FlatEngine eq(1.0f, 0.0f); // loud in, silent out
    std::vector<float> l(2048, 0.99f), r(2048, 0.0f);
    eq.Run(l, r);
    EXPECT_EQ(eq.record.state[1], MiniDsp::kClip);
    EXPECT_EQ(eq.record.state[0], MiniDsp::kSilent);
    eq.dsp.SetEnabled(false);
    EXPECT_EQ(eq.record.state[0], MiniDsp::kSilent);
    EXPECT_EQ(eq.record.state[1], MiniDsp::kSilent);
}

TEST(OmbriskEqDsp, IndicatorKeepsAPeakFromAnyFrameOfShortBlocks)
{
    // Blocks of 6 frames: four frames at a time, then two single ones. A
    // clipping sample in each position of the block must reach the window.
    for (int at = 0; at < 6; ++at)
    {
        FlatEngine eq(1.0f, 1.0f);
        for (int block = 0; block < 11; ++block) // 66 frames: one whole window
        {
            std::vector<float> l(6, 0.0f), r(6, 0.0f);
            if (block == 0)
                l[static_cast<std::size_t>(at)] = 0.99f;
            eq.Run(l, r);
        }
        EXPECT_EQ(eq.record.state[1], MiniDsp::kClip) << "peak at frame " << at;
    }
}

TEST(OmbriskEqDsp, RejectsMissingBuffersAndEmptyBlocks)
{
    OmbriskEqDsp dsp;
    std::vector<float> l(16, 0.5f), r(16, 0.5f);
    float* io[2] = {l.data(), r.data()};
    float* half[2] = {l.data(), nullptr};
    const int before = dsp.Stage(0).Noise().ReadIndex();
    EXPECT_EQ(dsp.Process(nullptr, 2, io, 2, 16), 0);
    EXPECT_EQ(dsp.Process(io, 2, nullptr, 2, 16), 0);
    EXPECT_EQ(dsp.Process(io, 1, io, 2, 16), 0);
    EXPECT_EQ(dsp.Process(io, 2, io, 1, 16), 0);
    EXPECT_EQ(dsp.Process(half, 2, io, 2, 16), 0);
    EXPECT_EQ(dsp.Process(io, 2, half, 2, 16), 0);
    EXPECT_EQ(dsp.Process(io, 2, io, 2, 0), 0);
    EXPECT_EQ(dsp.Process(io, 2, io, 2, -5), 0);
    EXPECT_EQ(dsp.Stage(0).Noise().ReadIndex(), before);
    EXPECT_EQ(l[0], 0.5f);
    EXPECT_EQ(dsp.Process(io, 2, io, 2, 16), 16);
}

} // namespace
