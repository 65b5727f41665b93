// The render road of the suite's instances must not allocate: this program
// replaces the global allocation functions with counting ones, so it runs
// on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effects/tests/AllocationCounter.h"
#include "protools/CProcessGroup.h"
#include "protools/IPlugNoUIProcess.h"
#include "protools/ModuleServices.h"
#include "protools/SuiteFactories.h"
#include "protools/tests/ChannelType.h"
#include "protools/tests/FakeHost.h"
#include "protools/tests/SuiteInstall.h"

namespace
{
TEST(SuiteRenderAudioPath, RenderedBlocksAllocateNothing)
{
    // Module-wide state is reset here and again at the end, so the test starts from a known state
    // and leaves one behind.
    ResetModuleWideState();
    FakeHost host;
    SuiteInstall install;
    RegisterModuleFactories();
    // The left channel is a sine at amplitude 0.7 and the right is its negation, so the two
    // channels carry different, nonzero signals; 4096 samples cover the largest block size.
    std::vector<float> left(4096), right(4096);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.7f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        right[i] = -left[i];
    }
    // Each round picks sizes[round % 6], so the 60 rounds render every size ten times.
    const int sizes[] = {32, 1, 7, 100, 4096, 33};
    for (FourCharCode id :
         {MakeFourCharCode("mzeq"), MakeFourCharCode("mzcp"), MakeFourCharCode("mzgt"), MakeFourCharCode("mzvr")})
    {
        SCOPED_TRACE(id);
        ChannelType type(id, /*channels=*/2);
        std::unique_ptr<CProcess> made(NewSuiteInstance(id));
        auto* process = dynamic_cast<IPlugNoUIProcessRTAS*>(made.get());
        ASSERT_NE(process, nullptr);
        process->SetProcessType(&type);
        process->InitializeProcess();
        ASSERT_NE(process->GetPlugin(), nullptr);
        float* inputs[2] = {left.data(), right.data()};
        std::vector<float> outL(4096), outR(4096);
        float* outputs[2] = {outL.data(), outR.data()};
        // This 512-sample warm-up runs before any count is taken, so allocations on the first
        // render are not measured.
        process->RenderBlock(inputs, outputs, 512);

        // The false, true, false order checks entering bypass and leaving it again.
        for (bool bypassed : {false, true, false})
        {
            process->SetControlValue(1, bypassed ? INT32_MAX : INT32_MIN);
            process->SetControlValue(3, bypassed ? 0 : INT32_MAX / 2);
            // The count is read after SetControlValue, so only the rendering rounds are measured.
            const long before = gAllocations.load();
            for (int round = 0; round < 60; ++round)
                process->RenderBlock(inputs, outputs, static_cast<unsigned>(sizes[round % 6]));
            EXPECT_EQ(gAllocations.load() - before, 0) << bypassed;
        }
        process->TerminateOnce();
    }
    ResetModuleWideState();
}
} // namespace
