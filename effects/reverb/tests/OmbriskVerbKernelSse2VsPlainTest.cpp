// The engine's SSE2 form (what Process runs) against its plain form, bit
// for bit: outputs, indicators, the level follower and every piece of state
// down to the delay lines, over blocks of every size from 0 to 300 frames,
// in place and apart, with every buffer fenced by guard values.
#include "effects/reverb/OmbriskVerbKernel.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using EffectTesting::Bits;
using EffectTesting::FromBits;
using namespace Zentrice;
using Id = OmbriskVerbKernel::ParamId;

constexpr int kLongestBlock = 300;
constexpr int kFence = 16;                        // guard values before and after every buffer
constexpr std::uint32_t kGuardBits = 0x7FA5A5A5u; // a signalling NaN no engine writes

// A channel buffer with guard values before and after its frames.
class FencedBuffer
{
public:
    FencedBuffer() : mValues(kFence + kLongestBlock + kFence, FromBits(kGuardBits)) {}
    float* Frames() { return mValues.data() + kFence; }
    // The guards around the first `frames` frames are untouched (frames
    // past the block are guards too).
    bool FenceIntact(int frames) const
    {
        for (int i = 0; i < static_cast<int>(mValues.size()); ++i)
        {
            const bool inside = i >= kFence && i < kFence + frames;
            if (!inside && Bits(mValues[i]) != kGuardBits)
                return false;
        }
        return true;
    }
    void Fill(const std::vector<float>& frames) { std::copy(frames.begin(), frames.end(), Frames()); }

private:
    std::vector<float> mValues;
};

using Form = int (OmbriskVerbKernel::*)(float**, int, float**, int, int, LevelFollower*);

// The engine with its indicators' inner state in view.
class InspectedKernel : public OmbriskVerbKernel
{
public:
    // Both indicators' state, hold, frames into the window and window peak.
    std::vector<std::uint32_t> Indicators() const
    {
        std::vector<std::uint32_t> values;
        for (const Indicator& indicator : mIndicators)
            values.insert(values.end(),
                          {static_cast<std::uint32_t>(indicator.state), static_cast<std::uint32_t>(indicator.hold),
                           static_cast<std::uint32_t>(indicator.frames), Bits(indicator.peak)});
        return values;
    }
};

// An engine of one form with its meter record, level follower and buffers.
struct Side
{
    explicit Side(Form f) : form(f), dsp(std::make_unique<InspectedKernel>())
    {
        dsp->SetMeterRecord(&record);
        EXPECT_TRUE(dsp->Init());
        follower.SetSampleRate(48000.0);
    }

    // One block of `left` and `right` (fenced), in place or into the output
    // buffers, with or without the follower.
    int Run(const std::vector<float>& left, const std::vector<float>& right, bool inPlace, bool follow)
    {
        for (FencedBuffer* b : {&inL, &inR, &outL, &outR})
            *b = FencedBuffer();
        inL.Fill(left);
        inR.Fill(right);
        float* in[2] = {inL.Frames(), inR.Frames()};
        float* out[2] = {outL.Frames(), outR.Frames()};
        return (dsp.get()->*form)(in, 2, inPlace ? in : out, 2, static_cast<int>(left.size()),
                                  follow ? &follower : nullptr);
    }
    const float* Output(int channel, bool inPlace)
    {
        FencedBuffer& b = channel == 0 ? (inPlace ? inL : outL) : (inPlace ? inR : outR);
        return b.Frames();
    }

    Form form;
    DspMeterRecord record{};
    std::unique_ptr<InspectedKernel> dsp;
    LevelFollower follower;
    FencedBuffer inL, inR, outL, outR;
};

bool SameBits(const float* a, const float* b, int count)
{
    return count <= 0 || std::memcmp(a, b, static_cast<std::size_t>(count) * sizeof(float)) == 0;
}

// Everything the engines carry from block to block is the same, bit for bit.
void ExpectSameState(const OmbriskVerbKernel& a, const OmbriskVerbKernel& b)
{
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ(Bits(a.InputFilter(channel).state), Bits(b.InputFilter(channel).state)) << "filter " << channel;
    for (int c = 0; c < 2 * OmbriskVerbKernel::kCombs; ++c)
    {
        const ReverbComb& x = a.Comb(c);
        const ReverbComb& y = b.Comb(c);
        EXPECT_EQ(Bits(x.store), Bits(y.store)) << "comb " << c;
        EXPECT_EQ(x.index, y.index) << "comb " << c;
        EXPECT_TRUE(SameBits(x.line, y.line, x.length)) << "comb line " << c;
    }
    for (int p = 0; p < 2 * OmbriskVerbKernel::kAllpasses; ++p)
    {
        const ReverbAllpass& x = a.Allpass(p);
        const ReverbAllpass& y = b.Allpass(p);
        EXPECT_EQ(x.index, y.index) << "all-pass " << p;
        EXPECT_TRUE(SameBits(x.line, y.line, x.length)) << "all-pass line " << p;
    }
}

// Deterministic noise of the given peak.
struct Noise
{
    std::uint32_t seed;
    float Next(float peak)
    {
        seed = seed * 1664525u + 1013904223u;
        return peak * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
};

// The block's input: noise whose level changes every seven blocks
// (ordinary, silence, below the silent threshold, above the clip threshold,
// quiet, tiny enough for the guards to flush), and now and then a sample
// that takes a branch of its own.
void MakeBlock(int block, int frames, Noise& noise, std::vector<float>& left, std::vector<float>& right)
{
    const float levels[] = {0.5f, 0.0f, 3e-5f, 1.5f, 0.05f, 1e-30f};
    const float level = levels[(block / 7) % 6];
    left.resize(frames);
    right.resize(frames);
    for (int i = 0; i < frames; ++i)
    {
        left[i] = noise.Next(level);
        right[i] = noise.Next(level * 0.7f);
    }
    if (frames == 0)
        return;
    const float inf = std::numeric_limits<float>::infinity();
    const float loudest = 18446744073709551616.0f; // 2^64: still kept
    const struct
    {
        int block;
        bool left;
        float value;
    } events[] = {
        {40, true, std::numeric_limits<float>::quiet_NaN()},
        {75, false, inf},
        {110, true, -inf},
        {150, true, 1e30f},            // beyond any signal: cleared
        {190, false, loudest},         // the loudest kept
        {191, false, -loudest * 2.0f}, // just beyond: cleared
        {230, false, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& e : events)
        if (e.block == block)
            (e.left ? left : right)[frames / 2] = e.value;
}

struct Setting
{
    const char* name;
    bool init; // Init's defaults only (no tone yet: the combs' input is 0)
    double mix, size, brightness, tone;
    float modeValue; // the filter mode value sent (NaN: the tone's own)
};

void Apply(OmbriskVerbKernel& dsp, const Setting& s)
{
    if (s.init)
        return;
    const ReverbTone tone = ReverbToneFor(s.tone);
    const float mode = std::isnan(s.modeValue) ? tone.mode : s.modeValue;
    const DspParamPair pairs[] = {
        {Id::kWetId, ReverbWetFor(s.mix)},
        {Id::kDryId, ReverbDryFor(s.mix)},
        {Id::kRoomId, ReverbRoomFor(s.size)},
        {Id::kDampingId, ReverbDampingFor(s.brightness)},
        {Id::kFilterModeId, mode},
        {Id::kFilterPoleId, tone.pole},
    };
    dsp.SetParams(6, pairs);
}

TEST(ReverbForms, Sse2MatchesPlainInEveryBlockSize)
{
    const float toneMode = std::numeric_limits<float>::quiet_NaN();
    const Setting settings[] = {
        {"defaults after Init", true, 0, 0, 0, 0, toneMode},
        {"dark low-pass, large, half wet", false, 0.6, 0.8, 0.3, 0.1, toneMode},
        {"bright high-pass, small, all wet", false, 1.0, 0.0, 1.0, 1.0, toneMode},
        {"pole 1, largest room, undamped", false, 0.9, 1.0, 1.0, 0.5, toneMode},
        {"mode neither (out of range)", false, 0.7, 0.5, 0.5, 0.2, 1e10f},
        {"dry only", false, 0.0, 0.7, 0.4, 0.3, toneMode},
    };
    for (const Setting& s : settings)
        for (bool inPlace : {false, true})
            for (bool follow : {false, true})
            {
                SCOPED_TRACE(std::string(s.name) + (inPlace ? ", in place" : ", apart") +
                             (follow ? ", following" : ""));
                Side fast(&OmbriskVerbKernel::ProcessSse2);
                Side plain(&OmbriskVerbKernel::ProcessPlain);
                Apply(*fast.dsp, s);
                Apply(*plain.dsp, s);
                Noise noise{12345u};
                std::vector<float> left, right;
                // Block number `frames` is `frames` long.
                for (int frames = 0; frames <= kLongestBlock; ++frames)
                {
                    SCOPED_TRACE(frames);
                    if (frames == 260) // off and on: the tail cleared
                        for (Side* side : {&fast, &plain})
                        {
                            side->dsp->SetEnabled(false);
                            side->dsp->SetEnabled(true);
                        }
                    MakeBlock(frames, frames, noise, left, right);
                    ASSERT_EQ(fast.Run(left, right, inPlace, follow), frames);
                    ASSERT_EQ(plain.Run(left, right, inPlace, follow), frames);
                    for (int channel = 0; channel < 2; ++channel)
                        ASSERT_TRUE(SameBits(fast.Output(channel, inPlace), plain.Output(channel, inPlace), frames))
                            << "channel " << channel;
                    for (Side* side : {&fast, &plain})
                    {
                        // In place the output buffers are not touched at all;
                        // apart the inputs keep their samples.
                        const int written = inPlace ? 0 : frames;
                        ASSERT_TRUE(side->inL.FenceIntact(frames) && side->inR.FenceIntact(frames));
                        ASSERT_TRUE(side->outL.FenceIntact(written) && side->outR.FenceIntact(written));
                        if (!inPlace)
                        {
                            ASSERT_TRUE(SameBits(side->inL.Frames(), left.data(), frames) &&
                                        SameBits(side->inR.Frames(), right.data(), frames));
                        }
                    }
                    EXPECT_EQ(fast.record.state[0], plain.record.state[0]);
                    EXPECT_EQ(fast.record.state[1], plain.record.state[1]);
                    EXPECT_EQ(fast.dsp->Indicators(), plain.dsp->Indicators());
                    EXPECT_EQ(Bits(fast.follower.State()), Bits(plain.follower.State()));
                    ExpectSameState(*fast.dsp, *plain.dsp);
                    if (HasFailure())
                        return;
                }
            }
}

// Unusable arguments: both forms process nothing and write nothing.
TEST(ReverbForms, MissingChannelsWriteNothing)
{
    for (Form form : {&OmbriskVerbKernel::ProcessSse2, &OmbriskVerbKernel::ProcessPlain})
    {
        Side side(form);
        std::vector<float> l(64, 0.25f), r(64, -0.25f);
        side.inL.Fill(l);
        side.inR.Fill(r);
        float* io[2] = {side.inL.Frames(), side.inR.Frames()};
        float* half[2] = {side.outL.Frames(), nullptr};
        OmbriskVerbKernel& dsp = *side.dsp;
        const float before = side.follower.State();
        EXPECT_EQ((dsp.*form)(nullptr, 2, io, 2, 64, &side.follower), 0);
        EXPECT_EQ((dsp.*form)(io, 1, io, 2, 64, &side.follower), 0);
        EXPECT_EQ((dsp.*form)(io, 2, half, 2, 64, &side.follower), 0);
        EXPECT_EQ((dsp.*form)(io, 2, io, 2, 0, &side.follower), 0);
        EXPECT_EQ((dsp.*form)(io, 2, io, 2, -5, &side.follower), 0);
        EXPECT_EQ(side.inL.Frames()[0], 0.25f);
        EXPECT_TRUE(side.outL.FenceIntact(0));
        EXPECT_EQ(Bits(side.follower.State()), Bits(before));
    }
}
} // namespace
