// The plug-in's audio path must not allocate: this program replaces the
// global allocation functions (and the framework's buffer allocator) with
// counting ones, so it runs on its own.
#include "effects/gate/tests/GateTestHost.h"
#include "effects/tests/PluginAllocations.h"

namespace
{
using Zentrice::Gate;

// After the first block, thousands of blocks of every length up to and past
// the announced block size, loud and quiet in turn so the gate opens and
// closes, with parameter changes and the power switch between them,
// allocate nothing.
TEST(GateAudioPath, ProcessingAllocatesNothing)
{
    GateTesting::TestInstall install;
    GateTesting::HostedGate gate(48000.0f, 512);
    ASSERT_TRUE(gate.Created());
    const long counted = AllocationsWhileProcessing(gate.Effect(), Gate::kParamCount, Gate::kPower,
                                                    /*alternateQuiet=*/true);
    EXPECT_EQ(counted, 0);
}
} // namespace
