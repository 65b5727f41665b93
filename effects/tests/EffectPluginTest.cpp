// The effect class pattern: the level follower, the block road (engine on
// float copies, bypass when off, slicing), and the gain-reduction hand-over.
#include "effects/EffectPlugin.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/IPlugResources.h"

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
            ASSERT_EQ(Bits(state), kFollowerTable[done + n - 1][2]) << "block " << blockSize << ", frame " << done + n - 1;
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
    EXPECT_EQ(plug.GainReductionValue().load(), 0.0f);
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
    EXPECT_EQ(without.GainReductionValue().load(), 0.0f);
}

TEST(EffectPluginTest, SampleRateReachesTheFollower)
{
    TestEffect plug(false);
    plug.ChangeSampleRate(48000.0);
    EXPECT_FLOAT_EQ(plug.Follower().Attack(), 0.99791884f);   // exp(-1/480)
    EXPECT_FLOAT_EQ(plug.Follower().Release(), 0.99989584f);  // exp(-1/9600)
}

} // namespace
