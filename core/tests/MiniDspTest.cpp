#include "core/MiniDsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Minimal engine: output = input × gain (param 0); the input indicator watches
// the input channels, the output indicator the output channels.
class TestEngine : public MiniDsp
{
public:
    explicit TestEngine(int inputSlot = 0, int outputSlot = 1, bool* destroyed = nullptr)
        : mInputSlot(inputSlot), mOutputSlot(outputSlot), mDestroyed(destroyed)
    {
        mEnabled = true;
    }
    ~TestEngine() override
    {
        if (mDestroyed)
            *mDestroyed = true;
    }

    bool Init() override
    {
        BindIndicators(mInputSlot, mOutputSlot);
        return true;
    }

    int Process(float** in, int nIn, float** out, int nOut, int frames) override
    {
        RunIndicator(kInputSide, in, nIn, frames);
        for (int c = 0; c < std::min(nIn, nOut); ++c)
        {
            for (int i = 0; i < frames; ++i)
                out[c][i] = in[c][i] * mGain;
        }
        RunIndicator(kOutputSide, out, nOut, frames);
        return frames;
    }

    void SetParam(std::int16_t id, float value) override
    {
        calls.push_back({id, value});
        if (id == 0)
            mGain = value;
    }

    int State(IndicatorSide side) const { return mIndicators[side].state; }
    int WindowFrames(IndicatorSide side) const { return mIndicators[side].frames; }

    std::vector<DspParamPair> calls;

private:
    int mInputSlot;
    int mOutputSlot;
    bool* mDestroyed;
    float mGain = 1.0f;
};

// Runs frames of constant samples through the engine in blocks.
void Feed(TestEngine& engine, float left, float right, int frames, int block = 64)
{
    std::vector<float> inL(block, left), inR(block, right), outL(block), outR(block);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    while (frames > 0)
    {
        const int n = std::min(block, frames);
        engine.Process(in, 2, out, 2, n);
        frames -= n;
    }
}

void FeedWindows(TestEngine& engine, float level, int windows)
{
    Feed(engine, level, level, windows * MiniDsp::kWindowFrames);
}

class MiniDspTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        record.state[0] = record.state[1] = -7; // Init must clear them
        record.smallestGain = 0.0f;
        engine.SetMeterRecord(&record);
        ASSERT_TRUE(engine.Init());
    }

    DspMeterRecord record{};
    TestEngine engine;
};
} // namespace

TEST_F(MiniDspTest, InitBindsAndClears)
{
    EXPECT_EQ(record.state[0], 0);
    EXPECT_EQ(record.state[1], 0);
    EXPECT_EQ(engine.MeterRecord(), &record);
}

TEST(MiniDspIndicator, WindowPeakToState)
{
    // Silent below 1e-4, clip above 0.971628, signal in between (both
    // thresholds themselves are signal). One frame of the window carries the
    // value, the other 63 are silent.
    struct Case
    {
        float sample;
        int state;
    };
    const Case cases[] = {
        {0.0f, 0}, {0.99e-4f, 0}, {1e-4f, 1}, {0.5f, 1}, {0.971628f, 1}, {0.9717f, 2}, {-0.99f, 2}, {-0.5f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sample);
        DspMeterRecord record{};
        TestEngine engine;
        engine.SetMeterRecord(&record);
        engine.Init();
        Feed(engine, 0.0f, 0.0f, 20);
        Feed(engine, 0.0f, c.sample, 1); // right channel only
        Feed(engine, 0.0f, 0.0f, 42);
        EXPECT_EQ(record.state[0], 0); // 63 frames: window not complete
        Feed(engine, 0.0f, 0.0f, 1);
        EXPECT_EQ(record.state[0], c.state);
        EXPECT_EQ(record.state[1], c.state);
    }
}

TEST_F(MiniDspTest, WindowsSpanBlocks)
{
    // 9 blocks of 7 frames = 63 frames, the loud one last; the window closes
    // on the first frame of the next block.
    Feed(engine, 0.0f, 0.0f, 56, 7);
    Feed(engine, 1.0f, 0.0f, 7, 7);
    EXPECT_EQ(record.state[0], 0);
    Feed(engine, 0.0f, 0.0f, 7, 7);
    EXPECT_EQ(record.state[0], 2);
    // The next window started at frame 65: six silent frames so far.
    EXPECT_EQ(engine.WindowFrames(MiniDsp::kInputSide), 6);
}

TEST(MiniDspIndicator, HoldSequences)
{
    struct Step
    {
        float level;
        int windows;
        int state; // expected after the step
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"falls on the 1001st lower window",
         {{1.0f, 1, 2}, {0.5f, 1000, 2}, {0.5f, 1, 1}, {0.0f, 1000, 1}, {0.0f, 1, 0}}},
        {"falls straight to the window's state", {{1.0f, 1, 2}, {0.0f, 1000, 2}, {0.0f, 1, 0}}},
        // An equal window neither restarts nor spends the countdown.
        {"equal window changes nothing", {{1.0f, 1, 2}, {0.5f, 500, 2}, {1.0f, 1, 2}, {0.5f, 500, 2}, {0.5f, 1, 1}}},
        // Rising ignores the countdown left by the fall to 1.
        {"rises during hold", {{1.0f, 1, 2}, {0.5f, 1001, 1}, {1.0f, 1, 2}}},
        {"silence stays silent", {{0.0f, 2000, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DspMeterRecord record{};
        TestEngine engine;
        engine.SetMeterRecord(&record);
        engine.Init();
        int index = 0;
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE(index++);
            FeedWindows(engine, step.level, step.windows);
            ASSERT_EQ(record.state[0], step.state);
            ASSERT_EQ(record.state[1], step.state);
        }
    }
}

TEST(MiniDspIndicator, SidesWatchTheirChannelsAndSlots)
{
    // Record order {output, input}; input peak 0.99 clips, output at gain 0.5
    // (0.495) is signal.
    DspMeterRecord record{};
    TestEngine engine(1, 0);
    engine.SetMeterRecord(&record);
    engine.Init();
    engine.SetParam(0, 0.5f);
    Feed(engine, 0.2f, -0.99f, 64);
    EXPECT_EQ(record.state[1], 2);
    EXPECT_EQ(record.state[0], 1);
    EXPECT_EQ(engine.State(MiniDsp::kInputSide), 2);
    EXPECT_EQ(engine.State(MiniDsp::kOutputSide), 1);
}

TEST_F(MiniDspTest, FrameCounterWrapsWithinWindow)
{
    // 1000 frames = 15 windows + 40 frames.
    Feed(engine, 0.5f, 0.5f, 1000, 37);
    EXPECT_EQ(engine.WindowFrames(MiniDsp::kInputSide), 40);
    EXPECT_EQ(engine.WindowFrames(MiniDsp::kOutputSide), 40);
    for (int i = 0; i < 200; ++i)
    {
        Feed(engine, 0.5f, 0.5f, 1);
        ASSERT_LT(engine.WindowFrames(MiniDsp::kInputSide), MiniDsp::kWindowFrames);
        ASSERT_GE(engine.WindowFrames(MiniDsp::kInputSide), 0);
    }
}

TEST_F(MiniDspTest, DisableClearsAndEnableRestarts)
{
    FeedWindows(engine, 1.0f, 1);
    ASSERT_EQ(record.state[0], 2);
    Feed(engine, 1.0f, 1.0f, 32); // half a loud window, to be discarded

    engine.SetEnabled(false);
    EXPECT_FALSE(engine.Enabled());
    EXPECT_EQ(record.state[0], 0);
    EXPECT_EQ(record.state[1], 0);
    FeedWindows(engine, 1.0f, 3); // suspended: no effect
    EXPECT_EQ(record.state[0], 0);
    EXPECT_EQ(engine.WindowFrames(MiniDsp::kInputSide), 0);

    engine.SetEnabled(true);
    EXPECT_TRUE(engine.Enabled());
    Feed(engine, 0.5f, 0.5f, 63);
    EXPECT_EQ(record.state[0], 0); // a fresh window: 63 frames only
    Feed(engine, 0.5f, 0.5f, 1);
    EXPECT_EQ(record.state[0], 1); // the earlier loud frames were dropped
    EXPECT_EQ(record.state[1], 1);
}

TEST(MiniDspIndicator, UnboundIndicatorsStillRun)
{
    TestEngine engine;
    engine.Init(); // no meter record: nothing to publish into
    FeedWindows(engine, 1.0f, 1);
    EXPECT_EQ(engine.State(MiniDsp::kInputSide), 2);
    engine.SetEnabled(false);
    EXPECT_EQ(engine.State(MiniDsp::kInputSide), 0);
}

TEST(MiniDspBase, SetParamsCallsSetParamInOrder)
{
    TestEngine engine;
    const DspParamPair pairs[3] = {{5, 0.5f}, {-3, 1.0f}, {5, 0.25f}};
    engine.SetParams(3, pairs);
    ASSERT_EQ(engine.calls.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(engine.calls[i].id, pairs[i].id);
        EXPECT_EQ(engine.calls[i].value, pairs[i].value);
    }
}

TEST(MiniDspBase, ReleaseDestroysThroughVirtualDestructor)
{
    bool destroyed = false;
    MiniDsp* engine = new TestEngine(0, 1, &destroyed);
    engine->Release();
    EXPECT_TRUE(destroyed);
}
