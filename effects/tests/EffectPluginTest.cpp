// The effect class pattern: the level follower, the block path (engine on
// float copies, bypass when off, slicing), and the gain-reduction hand-over.
#include "effects/EffectPlugin.h"
#include "effects/tests/DenormalWatch.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/IPlugResources.h"
#include "vst/tests/HostEntries.h"

namespace
{
using EffectTesting::Bits;
using EffectTesting::FromBits;
using Zentrice::EffectPlugin;
using Zentrice::LevelFollower;

TEST(LevelFollowerTest, CoefficientsFollowTheRate)
{
    LevelFollower follower;
    // exp(-1/441) and exp(-1/8820): 10 ms and 200 ms at 44.1 kHz.
    EXPECT_FLOAT_EQ(follower.Attack(), 0.99773500f);
    EXPECT_FLOAT_EQ(follower.Release(), 0.99988663f);
    follower.SetSampleRate(96000.0);
    // exp(-1/960) and exp(-1/19200).
    EXPECT_FLOAT_EQ(follower.Attack(), 0.99895887f);
    EXPECT_FLOAT_EQ(follower.Release(), 0.99994792f);
    for (double bad : {0.0, -48000.0, std::nan(""), std::numeric_limits<double>::infinity()})
    {
        follower.SetSampleRate(bad);
        EXPECT_FLOAT_EQ(follower.Release(), 0.99994792f) << bad;
    }
}

#include "tests/reference/level_follower_table.inc"

// Per frame against the independent float32 model: a burst it rises
// towards, steps, silence it falls in; whole, in uneven blocks and frame by
// frame, every state bit for bit.
TEST(LevelFollowerTest, MatchesTheFloat32ModelEveryFrame)
{
    std::vector<float> left(kFollowerFrames), right(kFollowerFrames);
    for (int i = 0; i < kFollowerFrames; ++i)
    {
        left[static_cast<std::size_t>(i)] = FromBits(kFollowerTable[i][0]);
        right[static_cast<std::size_t>(i)] = FromBits(kFollowerTable[i][1]);
    }
    {
        LevelFollower follower;
        ASSERT_EQ(Bits(follower.Attack()), kFollowerAttackBits);
        ASSERT_EQ(Bits(follower.Release()), kFollowerReleaseBits);
        EXPECT_EQ(Bits(follower.Process(left.data(), right.data(), kFollowerFrames)),
                  kFollowerTable[kFollowerFrames - 1][2]);
    }
    for (int blockSize : {1, 7, 16, 33})
    {
        LevelFollower follower;
        for (int done = 0; done < kFollowerFrames; done += blockSize)
        {
            const int n = std::min(blockSize, kFollowerFrames - done);
            const float state = follower.Process(left.data() + done, right.data() + done, n);
            ASSERT_EQ(Bits(state), kFollowerTable[done + n - 1][2])
                << "block " << blockSize << ", frame " << done + n - 1;
            ASSERT_EQ(Bits(follower.State()), Bits(state));
        }
    }
}

TEST(LevelFollowerTest, DecayStepsWithTheReleaseEveryFrame)
{
    LevelFollower follower;
    const std::vector<float> loud(40, 0.8f);
    follower.Process(loud.data(), loud.data(), 40);
    // Per frame: (state - 0) * release + 0, i.e. state * release.
    float expected = follower.State();
    for (int i = 0; i < 100; ++i)
        expected *= follower.Release();
    EXPECT_EQ(Bits(follower.Decay(100)), Bits(expected));
    // Nothing to run: the state stays.
    EXPECT_EQ(Bits(follower.Process(nullptr, loud.data(), 5)), Bits(expected));
    EXPECT_EQ(Bits(follower.Process(loud.data(), loud.data(), 0)), Bits(expected));
}

// Samples that are not numbers: a NaN counts as silence, and an infinity
// restarts the level at 0 from the frame after it.
TEST(LevelFollowerTest, NonFiniteSamplesLeaveALevel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float quietPeak[4] = {0.5f, 0.25f, 0.0f, 0.125f};
    LevelFollower reference;
    reference.Process(quietPeak, quietPeak, 4);
    {
        // NaN in either channel is the other channel's magnitude.
        LevelFollower follower;
        const float a[4] = {nan, 0.25f, nan, 0.125f};
        const float b[4] = {-0.5f, nan, nan, nan};
        EXPECT_EQ(Bits(follower.Process(a, b, 4)), Bits(reference.State()));
    }
    {
        // An infinity, then the same frames: as if from silence.
        LevelFollower follower;
        const float a[6] = {0.9f, inf, 0.5f, 0.25f, 0.0f, 0.125f};
        const float b[6] = {0.0f, 0.0f, 0.5f, 0.25f, 0.0f, -0.125f};
        EXPECT_EQ(Bits(follower.Process(a, b, 6)), Bits(reference.State()));
        // An infinity on the block's last frame leaves 0, and the next block
        // follows as from silence.
        const float c[2] = {0.3f, 0.0f};
        const float d[2] = {0.0f, -inf};
        EXPECT_EQ(follower.Process(c, d, 2), 0.0f);
        EXPECT_EQ(Bits(follower.Process(quietPeak, quietPeak, 4)), Bits(reference.State()));
    }
}

// The ways the follower runs over silence: Process over two silent
// channels, Decay (the switched-off path) and an engine's own loop
// (FollowerRun stepped per frame, then Finish).
enum class SilentRun
{
    kProcess,
    kDecay,
    kEngineLoop,
};

float RunOnSilence(SilentRun how, LevelFollower& follower, const std::vector<float>& silence)
{
    const int frames = static_cast<int>(silence.size());
    switch (how)
    {
    case SilentRun::kProcess:
        return follower.Process(silence.data(), silence.data(), frames);
    case SilentRun::kDecay:
        return follower.Decay(frames);
    case SilentRun::kEngineLoop:
        break;
    }
    Zentrice::FollowerRun run(follower);
    for (int i = 0; i < frames; ++i)
        run.Frame(_mm_setzero_ps(), _mm_setzero_ps());
    return follower.Finish(run.State(), silence.data(), silence.data(), frames);
}

// From a loud state, millions of steps on silence (more than the release
// needs to take 0.9 below the smallest normal float at each rate) leave 0,
// and no step meets a denormal number: the processor's flags stay clear.
// After every block the state is 0 or a normal number, and the release's
// exact product while that is at least 1e-20 (-400 dB, far below any
// meter). Blocks from a frame to the largest slice, 8192 frames; rates
// from 8 kHz up.
TEST(LevelFollowerTest, SilenceNeverTakesTheStateIntoDenormals)
{
    const struct
    {
        const char* name;
        SilentRun how;
        double rate;
        int block;
    } cases[] = {
        {"process, 44.1 kHz, 1 frame", SilentRun::kProcess, 44100.0, 1},
        {"process, 48 kHz, 8192 frames", SilentRun::kProcess, 48000.0, 8192},
        {"process, 8 kHz, 8192 frames", SilentRun::kProcess, 8000.0, 8192},
        {"process, 192 kHz, 512 frames", SilentRun::kProcess, 192000.0, 512},
        {"decay, 44.1 kHz, 8192 frames", SilentRun::kDecay, 44100.0, 8192},
        {"decay, 48 kHz, 1 frame", SilentRun::kDecay, 48000.0, 1},
        {"decay, 8 kHz, 8192 frames", SilentRun::kDecay, 8000.0, 8192},
        {"decay, 192 kHz, 512 frames", SilentRun::kDecay, 192000.0, 512},
        {"engine loop, 48 kHz, 64 frames", SilentRun::kEngineLoop, 48000.0, 64},
        {"engine loop, 8 kHz, 8192 frames", SilentRun::kEngineLoop, 8000.0, 8192},
        {"engine loop, 192 kHz, 8192 frames", SilentRun::kEngineLoop, 192000.0, 8192},
    };
    // 0.9 falls below 2^-126 after 0.2 * rate * ln(0.9 * 2^126) frames:
    // 3.33 million at 192 kHz.
    const long steps = 4000000;
    const float shown = 1e-20f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LevelFollower follower;
        follower.SetSampleRate(c.rate);
        const std::vector<float> loud(1000, 0.9f);
        follower.Process(loud.data(), loud.data(), 1000);
        const std::vector<float> silence(static_cast<std::size_t>(c.block), 0.0f);
        float product = follower.State();
        // The first frame after which the state was a denormal, or not the
        // product; -1 for none.
        long denormalAfter = -1;
        long differentAfter = -1;
        EffectTesting::DenormalWatch watch;
        for (long done = 0; done < steps; done += c.block)
        {
            const float state = RunOnSilence(c.how, follower, silence);
            for (int i = 0; i < c.block && product >= shown; ++i)
                product *= follower.Release();
            if (denormalAfter < 0 && state != 0.0f && state < std::numeric_limits<float>::min())
                denormalAfter = done + c.block;
            if (differentAfter < 0 && product >= shown && Bits(state) != Bits(product))
                differentAfter = done + c.block;
        }
        EXPECT_EQ(watch.Raised(), "");
        EXPECT_EQ(denormalAfter, -1);
        EXPECT_EQ(differentAfter, -1);
        EXPECT_EQ(follower.State(), 0.0f);
    }
}

// A signal that fades into tiny numbers (a reverberation's tail at a wet
// gain far below hearing) has the follower step on normal numbers only.
// From silence, 200 blocks of 512 frames of a square wave fading from
// 1e-29 to 1e-37, which the state follows down, by Process and by an
// engine's loop: the processor's flags stay clear.
TEST(LevelFollowerTest, TinySignalsStepOnNormalNumbers)
{
    const int block = 512;
    const int frames = 200 * block;
    std::vector<float> left(frames), right(frames);
    for (int i = 0; i < frames; ++i)
    {
        const double level = 1e-29 * std::pow(1e-8, static_cast<double>(i) / frames);
        left[static_cast<std::size_t>(i)] = static_cast<float>(i % 2 ? level : -level);
        right[static_cast<std::size_t>(i)] = 0.5f * left[static_cast<std::size_t>(i)];
    }
    for (bool engineLoop : {false, true})
    {
        SCOPED_TRACE(engineLoop ? "engine loop" : "process");
        LevelFollower follower;
        follower.SetSampleRate(48000.0);
        EffectTesting::DenormalWatch watch;
        for (int done = 0; done < frames; done += block)
        {
            const float* a = left.data() + done;
            const float* b = right.data() + done;
            if (!engineLoop)
            {
                follower.Process(a, b, block);
                continue;
            }
            Zentrice::FollowerRun run(follower);
            for (int i = 0; i < block; ++i)
                run.Frame(_mm_load_ss(a + i), _mm_load_ss(b + i));
            follower.Finish(run.State(), a, b, block);
        }
        EXPECT_EQ(watch.Raised(), "");
    }
}

// An engine that doubles its input and reports a smallest gain.
class DoublingEngine : public MiniDsp
{
public:
    DoublingEngine() { mEnabled = true; }
    int Process(float** in, int, float** out, int, int frames) override
    {
        ++blocks;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < frames; ++i)
                out[c][i] = 2.0f * in[c][i];
        }
        if (mMeterRecord)
            mMeterRecord->smallestGain = reportedGain;
        return frames;
    }
    void SetParam(std::int16_t, float) override {}

    int blocks = 0;
    float reportedGain = 0.5f;
};

class TestEffect : public EffectPlugin
{
public:
    explicit TestEffect(bool gainReduction)
        : EffectPlugin(nullptr, new IPlugResources(nullptr, nullptr, nullptr), kCompressorEffect, "Dynamics",
                       gainReduction)
    {
        BindEngine(&engine);
        engine.Init();
    }
    DoublingEngine engine;

protected:
    void ProcessStage(float** in, float** out, int frames) override
    {
        engine.Process(in, 2, out, 2, frames);
        FollowLevel(out[0], out[1], frames);
    }
};

struct Block
{
    explicit Block(int frames) : left(frames), right(frames), outLeft(frames), outRight(frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            left[i] = 0.1 + 1e-10 * i;
            right[i] = -0.25 - 1e-10 * i;
        }
    }
    void Run(EffectPlugin& plug)
    {
        double* in[2] = {left.data(), right.data()};
        double* out[2] = {outLeft.data(), outRight.data()};
        plug.ProcessBlock(in, out, static_cast<int>(left.size()));
    }
    std::vector<double> left, right, outLeft, outRight;
};

TEST(EffectPluginTest, RunsTheEngineOnFloatCopiesInSlices)
{
    TestEffect plug(false);
    plug.ChangeBlockSize(64);
    EXPECT_GE(plug.ScratchFrames(), 64);
    // Past the scratch buffers' size the block runs in slices.
    Block block(1000);
    block.Run(plug);
    EXPECT_EQ(plug.engine.blocks, (1000 + plug.ScratchFrames() - 1) / plug.ScratchFrames());
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(block.outLeft[i], 2.0 * static_cast<float>(block.left[i])) << i;
        ASSERT_EQ(block.outRight[i], 2.0 * static_cast<float>(block.right[i])) << i;
    }
    // Level of the output peak 0.5: it rises towards it with the attack.
    EXPECT_GT(plug.PublishedLevel().load(), 0.4f);
    EXPECT_LE(plug.PublishedLevel().load(), 0.5f);
}

TEST(EffectPluginTest, OffPassesInputRoundedToFloatAndTheLevelFalls)
{
    TestEffect plug(false);
    Block block(300);
    block.Run(plug);
    const float level = plug.PublishedLevel().load();
    plug.engine.SetEnabled(false);
    const int blocksBefore = plug.engine.blocks;
    block.Run(plug);
    EXPECT_EQ(plug.engine.blocks, blocksBefore);
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ(block.outLeft[i], static_cast<double>(static_cast<float>(block.left[i]))) << i;
        ASSERT_EQ(block.outRight[i], static_cast<double>(static_cast<float>(block.right[i]))) << i;
    }
    // 300 frames of release: exp(-300 / 8820).
    EXPECT_NEAR(plug.PublishedLevel().load() / level, 0.96655835, 1e-5);
}

TEST(EffectPluginTest, GainReductionIsHandedOverOncePerBlock)
{
    TestEffect plug(true);
    // No reduction before the first block.
    EXPECT_EQ(plug.GainReductionValue().load(), 1.0f);
    Block block(64);
    block.Run(plug);
    EXPECT_EQ(plug.GainReductionValue().load(), 0.5f);
    EXPECT_EQ(plug.MeterRecord()->smallestGain, 2.0f);
    // A block in which the engine did not run keeps the last value; so does
    // an empty block.
    plug.engine.SetEnabled(false);
    block.Run(plug);
    plug.ProcessBlock(nullptr, nullptr, 0);
    EXPECT_EQ(plug.GainReductionValue().load(), 0.5f);
    plug.engine.SetEnabled(true);
    plug.engine.reportedGain = std::nanf("");
    block.Run(plug);
    EXPECT_TRUE(std::isnan(plug.GainReductionValue().load()));

    TestEffect without(false);
    block.Run(without);
    EXPECT_EQ(without.GainReductionValue().load(), 1.0f);
}

// Runs two channels of frames samples through one of the record's process
// callbacks; the outputs keep their earlier content until the entry writes
// them (the 64-bit entry runs on double copies, read back as float).

void RunEntry(AEffect* effect, Entry entry, float* const in[2], float* const out[2], int frames)
{
    if (entry == Entry::Double)
    {
        const auto n = static_cast<std::size_t>(frames);
        std::vector<double> in0(in[0], in[0] + n), in1(in[1], in[1] + n);
        std::vector<double> out0(out[0], out[0] + n), out1(out[1], out[1] + n);
        double* in64[2] = {in0.data(), in1.data()};
        double* out64[2] = {out0.data(), out1.data()};
        effect->processDoubleReplacing(effect, in64, out64, frames);
        std::copy(out0.begin(), out0.end(), out[0]);
        std::copy(out1.begin(), out1.end(), out[1]);
        return;
    }
    float* hostIn[2] = {in[0], in[1]};
    float* hostOut[2] = {out[0], out[1]};
    if (entry == Entry::Replace)
        effect->processReplacing(effect, hostIn, hostOut, frames);
    else
        effect->process(effect, hostIn, hostOut, frames);
}

// Output arrangements of 2 (a 32-bit block goes to the effect on the
// host's buffers), 1 and 0: connected outputs carry the engine's doubled
// input; the others read silence when replacing and keep the host's
// content when accumulating. Nothing is written past the block.
TEST(EffectPluginTest, EveryHostOutputIsWrittenWhateverTheArrangement)
{
    constexpr int kFrames = 40;
    constexpr float kSentinel = 3.0f;
    for (std::int32_t connected : {2, 1, 0})
    {
        for (const EntryCase& e : kEntries)
        {
            TestEffect plug(false);
            AEffect* effect = plug.Record();
            VstSpeakerArrangement input = {};
            VstSpeakerArrangement output = {};
            input.numChannels = 2;
            output.numChannels = connected;
            effect->dispatcher(effect, VstOpcode::SetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&input),
                               &output, 0.0f);
            std::vector<float> in0(kFrames), in1(kFrames);
            std::vector<float> out0(kFrames + 1, kSentinel), out1(kFrames + 1, kSentinel);
            for (int i = 0; i < kFrames; ++i)
            {
                in0[static_cast<std::size_t>(i)] = 0.125f * static_cast<float>(i) - 1.0f;
                in1[static_cast<std::size_t>(i)] = 0.5f - 0.0625f * static_cast<float>(i);
            }
            float* const in[2] = {in0.data(), in1.data()};
            float* const out[2] = {out0.data(), out1.data()};
            RunEntry(effect, e.entry, in, out, kFrames);
            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < kFrames; ++i)
                {
                    const float signal = c < connected ? 2.0f * in[c][i] : 0.0f;
                    const float expected = e.entry == Entry::Accumulate ? kSentinel + signal : signal;
                    ASSERT_EQ(out[c][i], expected)
                        << e.name << ", " << connected << " connected, output " << c << ", frame " << i;
                }
                EXPECT_EQ(out[c][kFrames], kSentinel) << e.name << ", " << connected << " connected, output " << c;
            }
        }
    }
}

// A block size announced through the record prepares at most
// kMaxBlockSize frames, here as in the base; a longer block then runs in
// slices and gives the samples and the level of blocks of 64.
TEST(EffectPluginTest, AnnouncedBlockSizeIsCappedAndLongerBlocksSliced)
{
    const int frames = 2 * kMaxBlockSize + 77;
    for (const EntryCase& e : kEntries)
    {
        TestEffect whole(false), pieces(false);
        for (std::intptr_t announced : {std::intptr_t{1} << 24, std::intptr_t{INT32_MAX}})
        {
            whole.Record()->dispatcher(whole.Record(), VstOpcode::SetBlockSize, 0, announced, nullptr, 0.0f);
            EXPECT_EQ(whole.BlockSize(), kMaxBlockSize) << announced;
            EXPECT_EQ(whole.ScratchFrames(), kMaxBlockSize) << announced;
        }
        pieces.Record()->dispatcher(pieces.Record(), VstOpcode::SetBlockSize, 0, 64, nullptr, 0.0f);

        std::vector<float> in0(frames), in1(frames), out0(frames, 0.25f), out1(frames, -0.25f);
        for (int i = 0; i < frames; ++i)
        {
            in0[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.01f * static_cast<float>(i));
            in1[static_cast<std::size_t>(i)] = (i / 1000) % 2 == 0 ? 0.75f : 0.001f;
        }
        std::vector<float> ref0(out0), ref1(out1);
        float* const in[2] = {in0.data(), in1.data()};
        float* const out[2] = {out0.data(), out1.data()};
        RunEntry(whole.Record(), e.entry, in, out, frames);
        for (int start = 0; start < frames; start += 64)
        {
            float* const pieceIn[2] = {in0.data() + start, in1.data() + start};
            float* const pieceOut[2] = {ref0.data() + start, ref1.data() + start};
            RunEntry(pieces.Record(), e.entry, pieceIn, pieceOut, std::min(64, frames - start));
        }
        EXPECT_EQ(ref0, out0) << e.name;
        EXPECT_EQ(ref1, out1) << e.name;
        EXPECT_EQ(pieces.PublishedLevel().load(), whole.PublishedLevel().load()) << e.name;
        EXPECT_GT(whole.PublishedLevel().load(), 0.0f) << e.name;
    }
}

TEST(EffectPluginTest, SampleRateReachesTheFollower)
{
    TestEffect plug(false);
    plug.ChangeSampleRate(48000.0);
    EXPECT_FLOAT_EQ(plug.Follower().Attack(), 0.99791884f);  // exp(-1/480)
    EXPECT_FLOAT_EQ(plug.Follower().Release(), 0.99989584f); // exp(-1/9600)
}

} // namespace
