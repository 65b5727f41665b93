// The engine against the independent float32 numpy model of
// tests/reference/reverb_kernel.py: whole scenarios, bit for bit, in blocks
// of changing size, through Process and through the plain form.
#include "effects/reverb/OmbriskVerbKernel.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using EffectTesting::Bits;
using EffectTesting::FromBits;
using namespace Zentrice;
using Id = OmbriskVerbKernel::ParamId;

// One reference case: the engine settings and input kind it runs with, and the output it must
// produce.
struct Scenario
{
    const char* name;
    int kind;
    int frames;
    // Float settings are kept as bit patterns so they reach the engine exactly as the model used
    // them; the mode is a plain integer.
    std::uint32_t values[5]; // room, damping, wet (n^2), mode, pole
    int checkpointCount;
    // Each row holds a frame index, then the left and right output bits expected at that frame;
    // only the first checkpointCount rows are read.
    std::uint32_t checkpoints[9][3];
    unsigned long long hash;
};

const Scenario kScenarios[] = {
#include "tests/reference/reverb_kernel_table.inc"
};

// The script's inputs.
float Saw(int i, int a, int b)
{
    // Maps (i * a) % b, which runs from 0 to b - 1, onto about -1 to 1. For b = 101, i = 1 and a =
    // 37 the result is (37 - 50) / 50 = -0.26.
    return static_cast<float>((i * a) % b - b / 2) / static_cast<float>(b / 2);
}

void MakeInput(const Scenario& s, std::vector<float>& left, std::vector<float>& right)
{
    left.assign(s.frames, 0.0f);
    right.assign(s.frames, 0.0f);
    // Kind 0 is a left impulse and kind 1 a right impulse. Any other kind gives two saws, the left
    // one switching between 0.5 and 0.01 every 700 frames.
    if (s.kind == 0)
        left[0] = 1.0f;
    else if (s.kind == 1)
        right[0] = 1.0f;
    else
        for (int i = 0; i < s.frames; ++i)
        {
            left[i] = Saw(i, 37, 101) * ((i / 700) % 2 == 0 ? 0.5f : 0.01f);
            right[i] = Saw(i, 53, 89) * 0.25f;
        }
}

// The engine's entry and its plain form, in place.
int RunProcess(OmbriskVerbKernel& dsp, float** io, int frames)
{
    return dsp.Process(io, 2, io, 2, frames);
}
int RunPlain(OmbriskVerbKernel& dsp, float** io, int frames)
{
    // No level follower is passed, so only the audio is compared.
    return dsp.ProcessPlain(io, 2, io, 2, frames, /*follower=*/nullptr);
}
const struct
{
    const char* name;
    // Both forms must return the frame count they were given.
    int (*run)(OmbriskVerbKernel&, float**, int);
} kForms[] = {{"Process", RunProcess}, {"ProcessPlain", RunPlain}};

TEST(ReverbReference, ScenariosMatchTheModelBitForBit)
{
    for (const auto& form : kForms)
    {
        SCOPED_TRACE(form.name);
        for (const Scenario& s : kScenarios)
        {
            SCOPED_TRACE(s.name);
            std::vector<float> left, right;
            MakeInput(s, left, right);
            // A new engine for every form and scenario, so no state is carried from one run to the
            // next.
            auto dsp = std::make_unique<OmbriskVerbKernel>();
            DspMeterRecord record{};
            dsp->SetMeterRecord(&record);
            ASSERT_TRUE(dsp->Init());
            // Dry is taken as 1 - wet here, so the table only needs to store wet.
            const float wet = FromBits(s.values[2]);
            const DspParamPair pairs[] = {
                {Id::kRoomId, FromBits(s.values[0])},
                {Id::kDampingId, FromBits(s.values[1])},
                {Id::kWetId, wet},
                {Id::kDryId, 1.0f - wet},
                {Id::kFilterModeId, static_cast<float>(s.values[3])},
                {Id::kFilterPoleId, FromBits(s.values[4])},
            };
            dsp->SetParams(6, pairs);

            // In place, in blocks of 1 to 700 frames.
            const int sizes[] = {1, 64, 7, 512, 700, 33};
            // Block sizes cycle through the list and the last block is cut short. For 1000 frames
            // the blocks are 1, 64, 7, 512 and then 416 frames.
            for (int start = 0, b = 0; start < s.frames; ++b)
            {
                const int n = std::min(sizes[b % 6], s.frames - start);
                float* io[2] = {left.data() + start, right.data() + start};
                ASSERT_EQ(form.run(*dsp, io, n), n);
                start += n;
            }
            // An FNV-1a-style hash over each sample's 32-bit pattern, left then right in every
            // frame. A single bit changed anywhere changes the result.
            unsigned long long h = 0xcbf29ce484222325ULL;
            for (int i = 0; i < s.frames; ++i)
                for (float v : {left[i], right[i]})
                {
                    h ^= Bits(v);
                    h *= 0x100000001b3ULL;
                }
            // The checkpoints show where the output differs, which the hash alone cannot show.
            for (int c = 0; c < s.checkpointCount; ++c)
            {
                const int k = static_cast<int>(s.checkpoints[c][0]);
                EXPECT_EQ(Bits(left[k]), s.checkpoints[c][1]) << "left at " << k;
                EXPECT_EQ(Bits(right[k]), s.checkpoints[c][2]) << "right at " << k;
            }
            EXPECT_EQ(h, s.hash);
        }
    }
}

// An impulse first reaches the output through the shortest comb, its value
// 1 x 0.015 (input scale) x 2 (wet) = 0.03 after four sign flips in the
// all-passes; the other channel stays silent.
TEST(ReverbReference, ImpulseArrivesAfterTheShortestCombOnItsOwnChannelOnly)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE(channel);
        auto dsp = std::make_unique<OmbriskVerbKernel>();
        ASSERT_TRUE(dsp->Init());
        const ReverbTone tone = ReverbToneFor(0.5);
        // Mix 1 gives dry 0, so the impulse at frame 0 does not pass straight through.
        dsp->SetParam(Id::kWetId, ReverbWetFor(1.0));
        dsp->SetParam(Id::kDryId, ReverbDryFor(1.0));
        dsp->SetParam(Id::kFilterModeId, tone.mode);
        // Mid tone, so the input filter leaves the impulse as it is.
        dsp->SetParam(Id::kFilterPoleId, tone.pole);
        std::vector<float> l(3000, 0.0f), r(3000, 0.0f);
        (channel == 0 ? l : r)[0] = 1.0f;
        float* io[2] = {l.data(), r.data()};
        dsp->Process(io, 2, io, 2, 3000);
        const std::vector<float>& hit = channel == 0 ? l : r;
        const std::vector<float>& quiet = channel == 0 ? r : l;
        int first = -1;
        for (int i = 0; i < 3000 && first < 0; ++i)
            if (hit[i] != 0.0f)
                first = i;
        // These indexes imply that the right channel's shortest comb is 23 frames longer than the
        // left one's.
        EXPECT_EQ(first, channel == 0 ? 1116 : 1139);
        EXPECT_FLOAT_EQ(hit[first], 0.03f);
        // ASSERT stops at the first sample that is not zero, instead of reporting thousands of
        // them.
        for (float v : quiet)
            ASSERT_EQ(v, 0.0f);
    }
}
} // namespace
