// The effect class pattern: the level follower, the block road (engine on
// float copies, bypass when off, slicing), and the gain-reduction hand-over.
#include "effects/EffectPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/IPlugResources.h"

namespace
{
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

// The follower steps per group of 16 frames on the group's loudest sample,
// as the per-frame follower would on that peak held for the group.
TEST(LevelFollowerTest, RisesWithAttackAndFallsWithRelease)
{
    const struct
    {
        int frames;     // a peak of 0.8 at frame 0, silence after it
        float expected; // by hand, a = exp(-1/441), r = exp(-1/8820)
    } cases[] = {
        {3, 0.0054237080f},   // one group of 3: 0.8 (1 - a^3)
        {16, 0.028504724f},   // one group of 16: 0.8 (1 - a^16)
        {17, 0.028501492f},   // then one frame of release: x r
        {116, 0.028183366f},  // 0.8 (1 - a^16) r^100
    };
    // Float coefficients this close to 1 carry about 1e-4 of 1 - a^k.
    for (const auto& c : cases)
    {
        LevelFollower follower;
        std::vector<float> left(static_cast<std::size_t>(c.frames), 0.0f);
        std::vector<float> right(left.size(), 0.0f);
        right[0] = -0.8f;
        left[0] = 0.5f;
        EXPECT_NEAR(follower.Process(left.data(), right.data(), c.frames), c.expected, 1e-4f * c.expected)
            << c.frames;
    }
    // A 40-frame peak of 0.8 rises as 0.8 (1 - a^40), in three groups.
    LevelFollower follower;
    const std::vector<float> loud(40, 0.8f);
    EXPECT_NEAR(follower.Process(loud.data(), loud.data(), 40), 0.069368828f, 1e-4f * 0.069368828f);
    // Decay: 100 frames of release, r^100 = 0.98872616.
    const float before = follower.State();
    EXPECT_NEAR(follower.Decay(100) / before, 0.98872616f, 1e-5f);
}

// Samples that are not numbers: a NaN counts as silence, an infinity
// restarts the meter from silence, and the level stays a number.
TEST(LevelFollowerTest, NonFiniteSamplesLeaveALevel)
{
    LevelFollower follower;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float quiet[2] = {0.0f, 0.0f};
    const float nans[2] = {nan, nan};
    EXPECT_EQ(follower.Process(nans, quiet, 2), 0.0f);
    const float loud[2] = {1.0f, inf};
    EXPECT_TRUE(std::isfinite(follower.Process(loud, quiet, 2)));
    EXPECT_TRUE(std::isfinite(follower.Process(quiet, quiet, 2)));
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
