// Counts heap allocations while the engine is set up, driven and run: the
// audio path must allocate nothing. This program replaces the global
// operator new, so it holds only this test.
#include "effects/compressor/CompressorMapping.h"
#include "effects/compressor/OmbriskCompressorDsp.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/tests/AllocationCounter.h"

namespace
{
using namespace Zentrice;

TEST(CompressorAllocation, EngineAllocatesNothing)
{
    std::vector<float> l(4096), r(4096), outL(4096), outR(4096);
    for (int i = 0; i < 4096; ++i)
    {
        l[i] = (i % 200 < 100) ? 0.8f : -0.05f;
        r[i] = -0.5f * l[i];
    }
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    DspMeterRecord record{};

    // The counter sees allocations (else the test below proves nothing).
    const long probe = gAllocations.load();
    int* volatile counted = new int(1);
    delete counted;
    ASSERT_EQ(gAllocations.load() - probe, 1);

    const long before = gAllocations.load();
    {
        OmbriskCompressorDsp dsp; // on the stack, as inside the plug-in object
        dsp.SetMeterRecord(&record);
        EXPECT_TRUE(dsp.Init());
        const DspParamPair pairs[6] = {
            {0, CompressorGainFromDb(6.0)},
            {1, CompressorGainFromDb(-3.0)},
            {2, CompressorThresholdFromDb(-30.0)},
            {3, CompressorRatioFactor(0.8)},
            {4, CompressorAttackCoefficient(5.0, 48000.0)},
            {5, CompressorReleaseMultiplier(0.2, 48000.0)},
        };
        dsp.SetParams(6, pairs);
        for (int frames : {1, 3, 32, 512, 4096, 257})
            EXPECT_EQ(dsp.Process(in, 2, out, 2, frames), frames);
        dsp.SetEnabled(false);
        dsp.SetEnabled(true);
        dsp.SetParam(OmbriskCompressorDsp::kInputGainId, 1.0f);
        dsp.Process(in, 2, in, 2, 4096);
        dsp.Reset();
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
}

} // namespace
