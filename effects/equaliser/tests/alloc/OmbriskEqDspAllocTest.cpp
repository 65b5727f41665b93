// The audio path must not allocate: this program replaces the global
// allocation functions with counting ones, so it runs on its own.
#include "effects/equaliser/OmbriskEqDsp.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/tests/AllocationCounter.h"

namespace
{
using Zentrice::OmbriskEqDsp;

// Checks that after one warm-up block, 200 rounds of band coefficient sets, input-gain changes,
// enable toggles and block lengths from 1 to 4096 frames leave the global allocation count
// unchanged. Any allocation made by Init or the first Process falls before the count starts.
TEST(OmbriskEqDspAudioPath, ProcessAndParameterChangesAllocateNothing)
{
    DspMeterRecord record{};
    auto* dsp = new OmbriskEqDsp;
    dsp->SetMeterRecord(&record);
    dsp->Init();
    std::vector<float> l(4096), r(4096);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        // A sawtooth with a period of 200 frames, from -100/80 = -1.25 up to 99/80.
        l[i] = static_cast<float>(static_cast<int>(i % 200) - 100) / 80.0f;
        r[i] = -l[i];
    }
    float* io[2] = {l.data(), r.data()};
    dsp->Process(io, 2, io, 2, 512);

    const long before = gAllocations.load();
    const int sizes[] = {32, 512, 1, 7, 4096, 64};
    for (int round = 0; round < 200; ++round)
    {
        const OmbriskEqDsp::ParamId(&ids)[5] = OmbriskEqDsp::kCoefficientIds[round % 4];
        const DspParamPair band[5] = {
            {ids[0], 1.01f}, {ids[1], -1.5f}, {ids[2], 0.6f}, {ids[3], -1.49f}, {ids[4], 0.6f}};
        dsp->SetParams(5, band);
        dsp->SetParam(OmbriskEqDsp::kInputGainId, 0.9f);
        // Every 50th round disables the DSP, so switching off and on is counted too.
        dsp->SetEnabled(round % 50 != 0);
        dsp->Process(io, 2, io, 2, sizes[round % 6]);
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    dsp->Release();
}
} // namespace
