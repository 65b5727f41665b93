// The audio path must not allocate: this program replaces the global
// allocation functions with counting ones, so it runs on its own.
#include "effects/gate/QevGateDsp.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/tests/AllocationCounter.h"

namespace
{
using namespace Zentrice;

// Init and the whole audio path (Process in every mode and block size,
// parameter changes, switching off and on, the gain computer) allocate
// nothing.
TEST(QevGateDspAudioPath, InitProcessAndParameterChangesAllocateNothing)
{
    DspMeterRecord record{};
    std::vector<float> l(4096), r(4096);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        const float a = (i / 700) % 2 == 0 ? 0.8f : 1e-4f;
        l[i] = a * static_cast<float>(static_cast<int>(i % 200) - 100) / 100.0f;
        r[i] = -0.5f * l[i];
    }
    float* io[2] = {l.data(), r.data()};

    const long before = gAllocations.load();
    QevGateDsp dsp;
    dsp.SetMeterRecord(&record);
    ASSERT_TRUE(dsp.Init());
    const int sizes[] = {32, 512, 1, 7, 4096, 64};
    for (int round = 0; round < 300; ++round)
    {
        const DspParamPair pairs[7] = {
            {QevGateDsp::kCloseThresholdId, GateCloseThresholdFor(-40.0 - round % 7, -80.0)},
            {QevGateDsp::kOpenThresholdId, -40.0f - static_cast<float>(round % 7)},
            {QevGateDsp::kAttackStepId, GateStepFor(1.0 + round % 5, 48000.0)},
            {QevGateDsp::kHoldLengthId, GateHoldFor(10.0, 48000.0)},
            {QevGateDsp::kReleaseStepId, GateStepFor(10.0, 48000.0)},
            {QevGateDsp::kRangeId, -80.0f},
            {QevGateDsp::kKeyModeId, GateModeFor((round % 5) * 0.25)},
        };
        dsp.SetParams(7, pairs);
        dsp.SetEnabled(round % 50 != 0);
        dsp.Process(io, 2, io, 2, sizes[round % 6]);
        dsp.GateGainComputer(l[round]);
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
}
} // namespace
