#include "effects/reverb/OmbriskVerbKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace Zentrice;
using Id = OmbriskVerbKernel::ParamId;

// An initialised engine with the given mix, size, brightness and tone
// mapped as the plug-in maps them.
std::unique_ptr<OmbriskVerbKernel> MakeKernel(double mix, double size, double brightness, double tone)
{
    auto dsp = std::make_unique<OmbriskVerbKernel>();
    EXPECT_TRUE(dsp->Init());
    const ReverbTone t = ReverbToneFor(tone);
    const DspParamPair pairs[] = {
        {Id::kWetId, ReverbWetFor(mix)},    {Id::kDryId, ReverbDryFor(mix)},
        {Id::kRoomId, ReverbRoomFor(size)}, {Id::kDampingId, ReverbDampingFor(brightness)},
        {Id::kFilterModeId, t.mode},        {Id::kFilterPoleId, t.pole},
    };
    dsp->SetParams(6, pairs);
    return dsp;
}

std::vector<float> Saw(int frames, int a, int b, float gain)
{
    std::vector<float> v(frames);
    for (int i = 0; i < frames; ++i)
        v[i] = gain * static_cast<float>((i * a) % b - b / 2) / static_cast<float>(b / 2);
    return v;
}

// One block in place through Process, or through the plain form.
int RunBlock(OmbriskVerbKernel& dsp, std::vector<float>& l, std::vector<float>& r, bool plain = false)
{
    float* io[2] = {l.data(), r.data()};
    const int frames = static_cast<int>(l.size());
    return plain ? dsp.ProcessPlain(io, 2, io, 2, frames, /*follower=*/nullptr) : dsp.Process(io, 2, io, 2, frames);
}

// Poles e^(-pi x): tone 0: x = (2 x 0.1)^3 = 0.008; 0.25: x = 0.6^3 =
// 0.216; 1: x = 1 (values from tests/reference/reverb_kernel.py, float64).
TEST(ReverbMapping, ToneGivesTheModeAndPole)
{
    const struct
    {
        double n;
        float mode;
        double pole;
    } cases[] = {{0.0, 0.0f, 0.975180447}, {0.25, 0.0f, 0.507334828}, {0.5, 1.0f, 1.0}, {1.0, 1.0f, 0.043213915}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        const ReverbTone t = ReverbToneFor(c.n);
        EXPECT_EQ(t.mode, c.mode);
        EXPECT_NEAR(t.pole, c.pole, 2e-7 * c.pole);
    }
    EXPECT_FLOAT_EQ(ReverbWetFor(0.5), 0.25f);
    EXPECT_FLOAT_EQ(ReverbDryFor(0.5), 0.75f);
    EXPECT_FLOAT_EQ(ReverbDampingFor(0.25), 0.75f);

    // The filter coefficients follow the mode: high-pass b0 = (p + 1) / 2,
    // b1 = -b0; low-pass b0 = 1 - p, b1 = 0.
    auto dsp = MakeKernel(1.0, 0.5, 0.5, 0.5);
    EXPECT_EQ(dsp->InputFilter(0).b0, 1.0f);
    EXPECT_EQ(dsp->InputFilter(1).b1, -1.0f);
    dsp->SetParam(Id::kFilterModeId, 0.9f); // truncated: low-pass
    dsp->SetParam(Id::kFilterPoleId, 0.75f);
    EXPECT_EQ(dsp->InputFilter(0).b0, 0.25f);
    EXPECT_EQ(dsp->InputFilter(0).b1, 0.0f);
}

TEST(ReverbParams, RoomDampingAndIgnoredIds)
{
    auto dsp = std::make_unique<OmbriskVerbKernel>();
    ASSERT_TRUE(dsp->Init());
    EXPECT_EQ(dsp->Comb(0).feedback, 0.84f);
    EXPECT_EQ(dsp->Comb(15).damp, 0.2f);
    EXPECT_EQ(dsp->Allpass(7).feedback, 0.5f);
    EXPECT_EQ(dsp->WetLeft(), 1.0f);
    EXPECT_EQ(dsp->DryRight(), 0.0f);
    dsp->SetParam(Id::kRoomId, 0.0f);
    EXPECT_EQ(dsp->Comb(3).feedback, 0.7f);
    dsp->SetParam(Id::kRoomId, 1.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(dsp->Comb(i).feedback, 0.98f, 1e-7f);
    dsp->SetParam(Id::kDampingId, 0.5f); // d = 0.2
    EXPECT_EQ(dsp->Comb(9).damp, 0.4f * 0.5f);
    EXPECT_EQ(dsp->Comb(9).dampComplement, 1.0f - 0.4f * 0.5f);
    for (std::int16_t id : {-1, 6, 100, -32768})
        dsp->SetParam(id, 123.0f);
    EXPECT_NEAR(dsp->Comb(0).feedback, 0.98f, 1e-7f);
    EXPECT_EQ(dsp->WetLeft(), 1.0f);
    EXPECT_EQ(dsp->InputFilter(0).mode, 0);
    // Delay lengths: the right channel's are 23 samples longer.
    EXPECT_EQ(dsp->Comb(0).length, 1116);
    EXPECT_EQ(dsp->Comb(15).length, 1640);
    EXPECT_EQ(dsp->Allpass(3).length, 225);
    EXPECT_EQ(dsp->Allpass(4).length, 579);
}

// The reverberation's late energy (15000 frames on) grows with the size
// (feedback 0.7 at 0, 0.98 at 1), more than tenfold per step of 0.5.
TEST(ReverbTail, DecayLengthensWithSize)
{
    double previous = -1.0;
    for (double size : {0.0, 0.5, 1.0})
    {
        auto dsp = MakeKernel(1.0, size, 0.5, 0.5);
        std::vector<float> l(20000, 0.0f), r(20000, 0.0f);
        l[0] = r[0] = 1.0f;
        RunBlock(*dsp, l, r);
        double late = 0.0;
        for (int i = 15000; i < 20000; ++i)
            late += static_cast<double>(l[i]) * l[i];
        EXPECT_GT(late, previous * 10.0) << size;
        previous = late;
    }
}

TEST(ReverbMix, MixZeroPassesTheInputExactly)
{
    auto dsp = MakeKernel(0.0, 1.0, 0.0, 0.0);
    std::vector<float> l = Saw(3000, 37, 101, 0.9f), r = Saw(3000, 53, 89, -0.7f);
    const std::vector<float> l0 = l, r0 = r;
    RunBlock(*dsp, l, r);
    // Equal values (a -0 input may come out +0: in x 1 + wet x 0).
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
}

// A state the filter held when its pole became 1 would feed the combs a
// constant for good; it is cleared, so silence stays silent.
TEST(ReverbMend, PoleOfOneClearsTheInputFilterState)
{
    for (float mode : {0.0f, 1.0f})
    {
        SCOPED_TRACE(mode);
        auto dsp = MakeKernel(1.0, 0.5, 0.5, 0.0); // low-pass, pole 0.975
        std::vector<float> l(500, 0.5f), r(500, -0.5f);
        RunBlock(*dsp, l, r);
        ASSERT_NE(dsp->InputFilter(0).state, 0.0f);
        dsp->SetParam(Id::kFilterModeId, mode);
        dsp->SetParam(Id::kFilterPoleId, 1.0f);
        EXPECT_EQ(dsp->InputFilter(0).state, 0.0f);
        EXPECT_EQ(dsp->InputFilter(1).state, 0.0f);
        dsp->Reset();
        dsp->Resume();
        std::vector<float> zl(4000, 0.0f), zr(4000, 0.0f);
        RunBlock(*dsp, zl, zr);
        for (int i = 0; i < 4000; ++i)
            ASSERT_TRUE(zl[i] == 0.0f && zr[i] == 0.0f) << i;
    }
}

// Off clears the whole tail (lines, comb stores, filter states): on again,
// silence in gives exact silence out.
TEST(ReverbMend, OffThenOnStartsSilent)
{
    auto dsp = MakeKernel(1.0, 1.0, 0.2, 0.0);
    std::vector<float> l = Saw(3000, 37, 101, 0.9f), r = Saw(3000, 53, 89, 0.7f);
    RunBlock(*dsp, l, r);
    dsp->SetEnabled(false);
    dsp->SetEnabled(true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dsp->Comb(i).store, 0.0f);
    EXPECT_EQ(dsp->InputFilter(0).state, 0.0f);
    std::vector<float> zl(5000, 0.0f), zr(5000, 0.0f);
    RunBlock(*dsp, zl, zr);
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(zl[i] == 0.0f && zr[i] == 0.0f) << i;
}

// A non-finite sample, or one beyond any signal (above 2^64), poisons only
// its channel's reverberation, which is cleared at the end of the block; the
// other channel runs on bit-identical to an engine that never saw it. The
// same through the plain form.
TEST(ReverbMend, NonFiniteAudioRecoversPerChannel)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        int channel;
        float value;
    } cases[] = {{0, nan}, {0, inf}, {1, -inf}, {1, nan}, {0, 1e30f}, {1, -3.0e38f}};
    for (bool plain : {false, true})
    {
        SCOPED_TRACE(plain ? "plain" : "Process");
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.value);
            SCOPED_TRACE(c.channel);
            auto dsp = MakeKernel(0.7, 1.0, 0.5, 0.2);
            auto clean = MakeKernel(0.7, 1.0, 0.5, 0.2);
            for (int block = 0; block < 12; ++block)
            {
                std::vector<float> l = Saw(512, 37 + block, 101, 0.5f), r = Saw(512, 53, 89, 0.4f);
                std::vector<float> cl = l, cr = r;
                if (block == 2)
                    (c.channel == 0 ? l : r)[100] = c.value;
                RunBlock(*dsp, l, r, plain);
                RunBlock(*clean, cl, cr, plain);
                const std::vector<float>& other = c.channel == 0 ? r : l;
                const std::vector<float>& otherClean = c.channel == 0 ? cr : cl;
                EXPECT_EQ(0, std::memcmp(other.data(), otherClean.data(), 512 * sizeof(float))) << block;
                if (block > 2)
                {
                    const std::vector<float>& hit = c.channel == 0 ? l : r;
                    for (float v : hit)
                        ASSERT_TRUE(std::isfinite(v)) << block;
                }
            }
            EXPECT_TRUE(std::isfinite(dsp->InputFilter(c.channel).state));
        }
    }
}

// The follower stepped inside the loop over the outputs ends where running
// it over the outputs afterwards ends, bit for bit, in place too and with
// an infinite output sample.
TEST(ReverbFollowing, MatchesTheFollowerOverTheOutputs)
{
    for (bool spike : {false, true})
    {
        SCOPED_TRACE(spike);
        auto a = MakeKernel(0.6, 0.8, 0.5, 0.7);
        auto b = MakeKernel(0.6, 0.8, 0.5, 0.7);
        LevelFollower fa, fb;
        fa.SetSampleRate(48000.0);
        fb.SetSampleRate(48000.0);
        for (int block = 0; block < 6; ++block)
        {
            const int n = block == 3 ? 1 : 300 + block;
            std::vector<float> l = Saw(n, 37, 101, 0.8f), r = Saw(n, 53, 89, 0.6f);
            if (spike && block == 2)
                r[n / 2] = std::numeric_limits<float>::infinity();
            std::vector<float> ol(n), orr(n);
            float* in[2] = {l.data(), r.data()};
            float* out[2] = {ol.data(), orr.data()};
            ASSERT_EQ(a->Process(in, 2, out, 2, n), n);
            fa.Process(ol.data(), orr.data(), n);
            ASSERT_EQ(b->ProcessFollowing(in, 2, in, 2, n, &fb), n);
            EXPECT_EQ(0, std::memcmp(l.data(), ol.data(), n * sizeof(float)));
            const float sa = fa.State(), sb = fb.State();
            EXPECT_EQ(0, std::memcmp(&sa, &sb, sizeof sa)) << block;
        }
    }
}

TEST(ReverbProcess, MissingChannelsProcessNothing)
{
    auto dsp = MakeKernel(1.0, 0.5, 0.5, 0.5);
    std::vector<float> l(64, 1.0f), r(64, 1.0f);
    float* io[2] = {l.data(), r.data()};
    float* half[2] = {l.data(), nullptr};
    EXPECT_EQ(dsp->Process(nullptr, 2, io, 2, 64), 0);
    EXPECT_EQ(dsp->Process(io, 1, io, 2, 64), 0);
    EXPECT_EQ(dsp->Process(io, 2, half, 2, 64), 0);
    EXPECT_EQ(dsp->Process(io, 2, io, 2, 0), 0);
    EXPECT_EQ(dsp->Process(io, 2, io, 2, -5), 0);
    EXPECT_EQ(l[0], 1.0f);
}

// Indicators: {input, output} in the meter record; a loud input and a fully
// wet output that is still silent for the first window.
TEST(ReverbIndicators, InputAndOutputSlots)
{
    DspMeterRecord record{};
    auto dsp = std::make_unique<OmbriskVerbKernel>();
    dsp->SetMeterRecord(&record);
    ASSERT_TRUE(dsp->Init());
    std::vector<float> l(64, 0.5f), r(64, 0.0f);
    RunBlock(*dsp, l, r); // no tone yet: the comb input is 0, the output silent
    EXPECT_EQ(record.state[0], MiniDsp::kSignal);
    EXPECT_EQ(record.state[1], MiniDsp::kSilent);
}
} // namespace
