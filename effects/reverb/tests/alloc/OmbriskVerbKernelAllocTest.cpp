// The audio path must not allocate: this program replaces the global
// allocation functions with counting ones, so it runs on its own.
#include "effects/reverb/OmbriskVerbKernel.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "effects/tests/AllocationCounter.h"

namespace
{
using namespace Zentrice;
using Id = OmbriskVerbKernel::ParamId;

// Init and the whole audio path (Process and ProcessFollowing in every
// block size, parameter changes, switching off and on, a non-finite sample
// being cleared) allocate nothing.
TEST(OmbriskVerbKernelAudioPath, InitProcessAndParameterChangesAllocateNothing)
{
    DspMeterRecord record{};
    std::vector<float> l(4096), r(4096);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        l[i] = static_cast<float>(static_cast<int>(i % 200) - 100) / 150.0f;
        r[i] = -0.5f * l[i];
    }
    float* io[2] = {l.data(), r.data()};
    auto* dsp = new OmbriskVerbKernel;
    LevelFollower follower;

    const long before = gAllocations.load();
    dsp->SetMeterRecord(&record);
    ASSERT_TRUE(dsp->Init());
    const int sizes[] = {32, 512, 1, 7, 4096, 64};
    for (int round = 0; round < 200; ++round)
    {
        const ReverbTone tone = ReverbToneFor((round % 5) * 0.25);
        const DspParamPair pairs[6] = {
            {Id::kWetId, ReverbWetFor(0.5)},
            {Id::kDryId, ReverbDryFor(0.5)},
            {Id::kRoomId, ReverbRoomFor((round % 3) * 0.5)},
            {Id::kDampingId, ReverbDampingFor(0.3)},
            {Id::kFilterModeId, tone.mode},
            {Id::kFilterPoleId, tone.pole},
        };
        dsp->SetParams(6, pairs);
        dsp->SetEnabled(round % 50 != 0);
        if (round == 77)
            l[3] = std::numeric_limits<float>::quiet_NaN();
        if (round % 2)
            dsp->Process(io, 2, io, 2, sizes[round % 6]);
        else
            dsp->ProcessFollowing(io, 2, io, 2, sizes[round % 6], &follower);
        l[3] = 0.25f;
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    dsp->Release();
}
} // namespace
