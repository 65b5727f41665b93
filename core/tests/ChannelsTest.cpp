// Channel layouts, connection marks, buffer binding and the processing
// entries of the plug-in base.
#include "core/IPlugBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "core/tests/TestPlugin.h"

namespace
{
// Plug-in fake over a given channel string. Its ProcessBlock is the base's
// copy-through unless running sums are asked for.
class ChannelPlug : public TestPlugin
{
public:
    explicit ChannelPlug(const char* channelIO) : TestPlugin(0, channelIO) {}

    bool runningSum = false;
    double sums[8] = {};
    int blocks = 0;
    int sidechainBlocks = 0;
    std::vector<double> seenInput1; // input 1 as ProcessBlock saw it
    double* seenInputPointers[2] = {};
    std::vector<double> seenSidechain;

    void ProcessBlock(double** in, double** out, int frames) override
    {
        ++blocks;
        if (NInputs() > 1)
        {
            seenInput1.assign(in[1], in[1] + frames);
            seenInputPointers[0] = in[0];
            seenInputPointers[1] = in[1];
        }
        if (!runningSum)
            IPlugBase::ProcessBlock(in, out, frames);
        else
            RunningSums(in, out, frames);
        // Writing into a disconnected input must not leak into later blocks.
        if (NInputs() > 1 && !IsInputConnected(1))
        {
            for (int i = 0; i < frames; ++i)
                in[1][i] = 99.0;
        }
    }
    void RunningSums(double** in, double** out, int frames)
    {
        // Not memoryless: each output sample is the sum of all input so far
        // on its channel, so a slice boundary in the wrong place shows.
        for (int c = 0; c < NOutputs(); ++c)
        {
            for (int i = 0; i < frames; ++i)
            {
                sums[c] += in[c][i];
                out[c][i] = sums[c];
            }
        }
    }
    // Slices offered on the host's 32-bit buffers; the first takeSlices are
    // taken (outputs twice the inputs), later ones declined.
    struct FloatSlice
    {
        const float* in[2];
        float* out[2];
        int frames;
        bool accumulate;
    };
    int takeSlices = 0;
    std::vector<FloatSlice> floatSlices;
    bool ProcessFloatSlice(const float* const* in, float* const* out, int frames, bool accumulate) override
    {
        FloatSlice slice = {{in[0], in[1]}, {out[0], out[1]}, frames, accumulate};
        floatSlices.push_back(slice);
        if (static_cast<int>(floatSlices.size()) > takeSlices)
            return false;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < frames; ++i)
                out[c][i] = 2.0f * in[c][i];
        }
        return true;
    }
    void ProcessWithSidechain(double** in, double** out, double** sidechain, int frames) override
    {
        ++sidechainBlocks;
        seenSidechain.assign(sidechain[0], sidechain[0] + frames);
        IPlugBase::ProcessWithSidechain(in, out, sidechain, frames);
    }
};

// Stereo plug-in prepared as the VST 2 adapter prepares it.
struct StereoFixture : ::testing::Test
{
    ChannelPlug plug{"1-1+0 2-2+0"};
    void SetUp() override
    {
        plug.ConnectInputs(0, plug.NInputs(), true);
        plug.ConnectOutputs(0, plug.NOutputs(), true);
        plug.ChangeBlockSize(64);
    }
};

std::vector<double> Ramp(int n, double start)
{
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = start + 0.5 * i;
    return v;
}
} // namespace

TEST(ChannelsTest, ParsesChannelTokens)
{
    const struct
    {
        const char* token;
        int inputs, outputs, sidechain;
    } cases[] = {
        {"1-1+0", 1, 1, 0}, {"2-2+1", 2, 2, 1},  {"2-2", 2, 2, 0},
        {"4", 4, 0, 0},     {"x", 0, 0, 0},      {"", 0, 0, 0},
        {"2+2", 2, 0, 0},   {"-1-2+0", 0, 2, 0}, {"99999999999-1+0", INT_MAX, 1, 0},
    };
    for (const auto& c : cases)
    {
        const ChannelConfig config = ParseChannelToken(c.token);
        EXPECT_EQ(c.inputs, config.inputs) << c.token;
        EXPECT_EQ(c.outputs, config.outputs) << c.token;
        EXPECT_EQ(c.sidechain, config.sidechainInputs) << c.token;
    }

    ChannelPlug plug("1-1+0 2-2+0");
    EXPECT_EQ(2, plug.NChannelConfigs());
    EXPECT_EQ(2, plug.NInputs());
    EXPECT_EQ(2, plug.NOutputs());
    EXPECT_EQ(0, plug.NSidechainInputs());
    EXPECT_FALSE(plug.HasSidechain());
    EXPECT_FALSE(plug.IsInputConnected(0)); // the adapter connects them

    ChannelPlug side("1-2 2-1+3");
    EXPECT_EQ(2, side.NInputs());
    EXPECT_EQ(2, side.NOutputs());
    EXPECT_EQ(3, side.NSidechainInputs());
    EXPECT_TRUE(side.HasSidechain());
}

TEST(ChannelsTest, LegalIO)
{
    ChannelPlug plug("1-1+0 2-2+0");
    const struct
    {
        int in, out, side;
        bool legal;
    } cases[] = {
        {1, -1, -1, true}, {2, 2, 0, true},    {-1, -1, -1, true},
        {1, 2, -1, false}, {3, -1, -1, false}, {-1, -1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.legal, plug.LegalIO(c.in, c.out, c.side)) << c.in << " " << c.out << " " << c.side;

    ChannelPlug none("");
    EXPECT_FALSE(none.LegalIO(-1, -1, -1));
}

TEST_F(StereoFixture, DisconnectedInputReadsZeros)
{
    plug.ConnectInputs(1, 1, false);
    std::vector<double> in0 = Ramp(64, 1.0);
    std::vector<double> out0(64), out1(64);
    double* in[] = {in0.data()}; // one pointer: only input 0 is connected
    double* out[] = {out0.data(), out1.data()};

    for (int round = 0; round < 2; ++round)
    {
        plug.BindInputsDouble(0, 2, in);
        plug.BindOutputsDouble(0, 2, out);
        plug.ProcessDoubleChannels(64);
        EXPECT_EQ(in0.data(), plug.seenInputPointers[0]);
        EXPECT_EQ(std::vector<double>(64, 0.0), plug.seenInput1) << round;
    }

    // After a block-size change it reads zeros of the new length.
    plug.ChangeBlockSize(2048);
    std::vector<double> big0(2048, 1.0), bigOut0(2048), bigOut1(2048);
    double* bigIn[] = {big0.data()};
    double* bigOut[] = {bigOut0.data(), bigOut1.data()};
    plug.BindInputsDouble(0, 2, bigIn);
    plug.BindOutputsDouble(0, 2, bigOut);
    plug.ProcessDoubleChannels(2048);
    EXPECT_EQ(std::vector<double>(2048, 0.0), plug.seenInput1);
    EXPECT_EQ(big0, bigOut0);
    EXPECT_EQ(std::vector<double>(2048, 0.0), bigOut1);
}

TEST_F(StereoFixture, ReplaceReplacesAndAccumulateAdds)
{
    const struct
    {
        bool accumulate;
        float expected; // host output held 1.0 before; the input is 0.25
    } cases[] = {{false, 0.25f}, {true, 1.25f}};
    for (const auto& c : cases)
    {
        std::vector<float> in0(48, 0.25f), in1(48, 0.25f), out0(48, 1.0f), out1(48, 1.0f);
        float* in[] = {in0.data(), in1.data()};
        float* out[] = {out0.data(), out1.data()};
        plug.BindInputsFloat(0, 2, in, 48);
        plug.BindOutputsFloat(0, 2, out);
        if (c.accumulate)
            plug.AccumulateFloatChannels(48);
        else
            plug.ProcessFloatChannels(48);
        EXPECT_EQ(std::vector<float>(48, c.expected), out0) << c.accumulate;
        EXPECT_EQ(std::vector<float>(48, c.expected), out1) << c.accumulate;
    }
}

TEST_F(StereoFixture, OversizeBlockIsSlicedLikeOneCall)
{
    // Reference: one call with room for the whole block.
    const int frames = 200; // 3 slices of 64 and one of 8
    ChannelPlug reference("2-2");
    reference.ConnectInputs(0, 2, true);
    reference.ConnectOutputs(0, 2, true);
    reference.ChangeBlockSize(256);
    reference.runningSum = plug.runningSum = true;

    const std::vector<double> l = Ramp(frames, -3.0), r = Ramp(frames, 7.0);
    std::vector<float> lf(l.begin(), l.end()), rf(r.begin(), r.end());

    // Double path.
    std::vector<double> refOut0(frames), refOut1(frames), out0(frames), out1(frames);
    double* in[] = {const_cast<double*>(l.data()), const_cast<double*>(r.data())};
    double* refOut[] = {refOut0.data(), refOut1.data()};
    double* out[] = {out0.data(), out1.data()};
    reference.BindInputsDouble(0, 2, in);
    reference.BindOutputsDouble(0, 2, refOut);
    reference.ProcessDoubleChannels(frames);
    plug.BindInputsDouble(0, 2, in);
    plug.BindOutputsDouble(0, 2, out);
    plug.ProcessDoubleChannels(frames);
    EXPECT_EQ(1, reference.blocks);
    EXPECT_EQ(4, plug.blocks);
    EXPECT_EQ(refOut0, out0);
    EXPECT_EQ(refOut1, out1);

    // Float path, continuing the running sums.
    std::vector<float> refF0(frames), refF1(frames), f0(frames), f1(frames);
    float* inF[] = {lf.data(), rf.data()};
    float* refOutF[] = {refF0.data(), refF1.data()};
    float* outF[] = {f0.data(), f1.data()};
    reference.BindInputsFloat(0, 2, inF, frames);
    reference.BindOutputsFloat(0, 2, refOutF);
    reference.ProcessFloatChannels(frames);
    plug.BindInputsFloat(0, 2, inF, frames);
    plug.BindOutputsFloat(0, 2, outF);
    plug.ProcessFloatChannels(frames);
    EXPECT_EQ(refF0, f0);
    EXPECT_EQ(refF1, f1);
    // Spot value: sum over the double block and the float block of channel
    // 0 at the last frame: 2 * sum(-3 + 0.5 i, i < 200) = 2 * (-600 + 9950).
    EXPECT_EQ(static_cast<float>(2.0 * 9350.0), f0[frames - 1]);
}

TEST_F(StereoFixture, NoFramesOrNoBlockSizeRunsNothing)
{
    std::vector<double> in0(8, 1.0), in1(8, 1.0), out0(8, 5.0), out1(8, 5.0);
    double* in[] = {in0.data(), in1.data()};
    double* out[] = {out0.data(), out1.data()};
    for (int frames : {0, -1, INT_MIN})
    {
        plug.BindInputsDouble(0, 2, in);
        plug.BindOutputsDouble(0, 2, out);
        plug.ProcessDoubleChannels(frames);
    }
    EXPECT_EQ(0, plug.blocks);
    EXPECT_EQ(std::vector<double>(8, 5.0), out0);

    // Without a block size nothing can run; the host gets silence.
    ChannelPlug unprepared("2-2");
    unprepared.ConnectInputs(0, 2, true);
    unprepared.ConnectOutputs(0, 2, true);
    unprepared.ChangeBlockSize(-5); // ignored
    EXPECT_EQ(0, unprepared.BlockSize());
    unprepared.BindInputsDouble(0, 2, in);
    unprepared.BindOutputsDouble(0, 2, out);
    unprepared.ProcessDoubleChannels(8);
    EXPECT_EQ(0, unprepared.blocks);
    EXPECT_EQ(std::vector<double>(8, 0.0), out0);
}

// A 32-bit block goes to ProcessFloatSlice on the host's buffers, slice by
// slice, only when every channel is connected and given a buffer; once a
// slice is declined the rest of the block takes the 64-bit path (here a
// copy-through, where a taken slice doubles).
TEST_F(StereoFixture, HostFloatBlocksGoToTheFloatSlicesWhenEveryChannelHasABuffer)
{
    const int frames = 200; // slices of 64, 64, 64 and 8
    const struct
    {
        const char* name;
        bool accumulate;
        int take;
        bool disconnectInput1;
        bool nullOutput1;
        int offers;
        int pathBlocks;
        int doubled; // leading frames the slices ran
    } cases[] = {
        {"replace, taken", false, 4, false, false, 4, 0, 200},
        {"accumulate, taken", true, 4, false, false, 4, 0, 200},
        {"declined", false, 0, false, false, 1, 4, 0},
        {"first slice taken, second declined", false, 1, false, false, 2, 3, 64},
        {"input 1 disconnected", false, 4, true, false, 0, 4, 0},
        {"output 1 without a buffer", false, 4, false, true, 0, 4, 0},
    };
    for (const auto& c : cases)
    {
        ChannelPlug p("1-1+0 2-2+0");
        p.ConnectInputs(0, 2, true);
        p.ConnectOutputs(0, 2, true);
        if (c.disconnectInput1)
            p.ConnectInputs(1, 1, false);
        p.ChangeBlockSize(64);
        p.takeSlices = c.take;
        std::vector<float> in0(frames), in1(frames), out0(frames, 9.0f), out1(frames, 9.0f);
        for (int i = 0; i < frames; ++i)
        {
            in0[static_cast<std::size_t>(i)] = 0.5f + static_cast<float>(i);
            in1[static_cast<std::size_t>(i)] = -0.25f - static_cast<float>(i);
        }
        float* in[] = {in0.data(), in1.data()};
        float* out[] = {out0.data(), c.nullOutput1 ? nullptr : out1.data()};
        p.ProcessHostFloat(in, out, frames, c.accumulate);

        ASSERT_EQ(c.offers, static_cast<int>(p.floatSlices.size())) << c.name;
        EXPECT_EQ(c.pathBlocks, p.blocks) << c.name;
        for (int k = 0; k < c.offers; ++k)
        {
            const ChannelPlug::FloatSlice& slice = p.floatSlices[static_cast<std::size_t>(k)];
            EXPECT_EQ(in0.data() + 64 * k, slice.in[0]) << c.name;
            EXPECT_EQ(in1.data() + 64 * k, slice.in[1]) << c.name;
            EXPECT_EQ(out0.data() + 64 * k, slice.out[0]) << c.name;
            EXPECT_EQ(out1.data() + 64 * k, slice.out[1]) << c.name;
            EXPECT_EQ(k < 3 ? 64 : 8, slice.frames) << c.name;
            EXPECT_EQ(c.accumulate, slice.accumulate) << c.name;
        }
        // Output 0: doubled where a slice ran, copied through on the path
        // (input 0 is always connected).
        for (int i = 0; i < frames; ++i)
        {
            const float x = in0[static_cast<std::size_t>(i)];
            ASSERT_EQ(i < c.doubled ? 2.0f * x : x, out0[static_cast<std::size_t>(i)]) << c.name << " frame " << i;
        }
    }
}

// Announcements past kMaxBlockSize prepare kMaxBlockSize frames. A longer
// 32-bit block then runs in slices of it, on the host's buffers (doubled)
// or on the 64-bit path (running sums, where a misplaced slice shows), and
// gives what blocks of 100 give.
TEST(ChannelsTest, BlockSizeIsCappedAndLongerBlocksSliced)
{
    const int frames = 2 * kMaxBlockSize + 321;
    const struct
    {
        const char* name;
        int take;       // slices taken on the host's buffers
        int offers;     // slices offered to the whole block
        int pathBlocks; // slices the whole block ran on the path
    } cases[] = {
        {"host buffers", INT_MAX, 3, 0},
        {"64-bit path", 0, 1, 3},
    };
    for (const auto& c : cases)
    {
        ChannelPlug whole("1-1+0 2-2+0"), pieces("1-1+0 2-2+0");
        for (ChannelPlug* p : {&whole, &pieces})
        {
            p->ConnectInputs(0, 2, true);
            p->ConnectOutputs(0, 2, true);
            p->runningSum = true;
            p->takeSlices = c.take;
        }
        for (int announced : {kMaxBlockSize + 1, 1 << 24, INT_MAX})
        {
            whole.ChangeBlockSize(64);
            whole.ChangeBlockSize(announced);
            EXPECT_EQ(kMaxBlockSize, whole.BlockSize()) << announced;
        }
        pieces.ChangeBlockSize(100);

        std::vector<float> in0(frames), in1(frames), out0(frames), out1(frames), ref0(frames), ref1(frames);
        for (int i = 0; i < frames; ++i)
        {
            in0[static_cast<std::size_t>(i)] = static_cast<float>(i % 97) * 0.25f;
            in1[static_cast<std::size_t>(i)] = -static_cast<float>(i % 89) * 0.5f;
        }
        float* in[] = {in0.data(), in1.data()};
        float* out[] = {out0.data(), out1.data()};
        whole.ProcessHostFloat(in, out, frames, /*accumulate=*/false);
        for (int start = 0; start < frames; start += 100)
        {
            float* pieceIn[] = {in0.data() + start, in1.data() + start};
            float* pieceOut[] = {ref0.data() + start, ref1.data() + start};
            pieces.ProcessHostFloat(pieceIn, pieceOut, std::min(100, frames - start), /*accumulate=*/false);
        }

        ASSERT_EQ(c.offers, static_cast<int>(whole.floatSlices.size())) << c.name;
        EXPECT_EQ(kMaxBlockSize, whole.floatSlices[0].frames) << c.name;
        EXPECT_EQ(c.pathBlocks, whole.blocks) << c.name;
        EXPECT_EQ(ref0, out0) << c.name;
        EXPECT_EQ(ref1, out1) << c.name;
    }
}

TEST(ChannelsTest, ConnectRangesAreClipped)
{
    ChannelPlug plug("4-4");
    plug.ChangeBlockSize(16);
    plug.ConnectInputs(-5, 100, true);
    plug.ConnectOutputs(3, INT_MAX, true);
    plug.ConnectInputs(INT_MAX, INT_MAX, false);
    plug.ConnectInputs(INT_MIN, INT_MIN, false);
    plug.ConnectSidechainInputs(0, 4, true); // no sidechain: nothing
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(plug.IsInputConnected(c)) << c;
    EXPECT_FALSE(plug.IsOutputConnected(2));
    EXPECT_TRUE(plug.IsOutputConnected(3));
    EXPECT_FALSE(plug.IsInputConnected(4));

    plug.RestrictToStereoInputs();
    const bool inputs[] = {true, true, false, false};
    const bool outputs[] = {false, false, true, true};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(inputs[c], plug.IsInputConnected(c)) << c;
        EXPECT_EQ(outputs[c], plug.IsOutputConnected(c)) << c;
    }
}

TEST(ChannelsTest, DefaultProcessBlockCopiesMatchingChannels)
{
    // One input, two outputs: output 0 copies, output 1 is silent. Two
    // inputs, one output: only channel 0.
    const struct
    {
        const char* layout;
        std::vector<double> expected0, expected1;
    } cases[] = {
        {"1-2", {1, 2, 3}, {0, 0, 0}},
        {"2-1", {1, 2, 3}, {}},
    };
    for (const auto& c : cases)
    {
        ChannelPlug plug(c.layout);
        plug.ConnectInputs(0, 2, true);
        plug.ConnectOutputs(0, 2, true);
        plug.ChangeBlockSize(3);
        std::vector<double> in0 = {1, 2, 3}, in1 = {4, 5, 6}, out0(3, 7.0), out1(3, 7.0);
        double* in[] = {in0.data(), in1.data()};
        double* out[] = {out0.data(), out1.data()};
        plug.BindInputsDouble(0, plug.NInputs(), in);
        plug.BindOutputsDouble(0, plug.NOutputs(), out);
        plug.ProcessDoubleChannels(3);
        EXPECT_EQ(c.expected0, out0) << c.layout;
        if (!c.expected1.empty())
        {
            EXPECT_EQ(c.expected1, out1) << c.layout;
        }
        EXPECT_EQ(0, plug.sidechainBlocks);
    }
}

TEST(ChannelsTest, SidechainEffectGetsSilentSidechain)
{
    ChannelPlug plug("2-2+1");
    plug.ConnectInputs(0, 2, true);
    plug.ConnectOutputs(0, 2, true);
    plug.ChangeBlockSize(4);
    std::vector<double> in0(4, 1.0), in1(4, 1.0), out0(4), out1(4);
    double* in[] = {in0.data(), in1.data()};
    double* out[] = {out0.data(), out1.data()};
    plug.BindInputsDouble(0, 2, in);
    plug.BindOutputsDouble(0, 2, out);
    plug.ProcessDoubleChannels(4);
    EXPECT_EQ(1, plug.sidechainBlocks);
    EXPECT_EQ(std::vector<double>(4, 0.0), plug.seenSidechain);
    EXPECT_EQ(in0, out0);
}
