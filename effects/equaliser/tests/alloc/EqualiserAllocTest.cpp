// The plug-in's audio path must not allocate: this program replaces the
// global allocation functions (and the framework's buffer allocator) with
// counting ones, so it runs on its own.
#include "effects/equaliser/tests/EqualiserTestHost.h"
#include "effects/tests/PluginAllocations.h"

namespace
{
using Zentrice::Equaliser;

// After the first block, thousands of blocks of every length up to and past
// the announced block size, with parameter changes and the power switch
// between them, allocate nothing.
TEST(EqualiserAudioPath, ProcessingAllocatesNothing)
{
    EqualiserTesting::TestInstall install;
    EqualiserTesting::HostedEqualiser eq(48000.0f, 512);
    ASSERT_TRUE(eq.Created());
    const long counted = AllocationsWhileProcessing(eq.Effect(), Equaliser::kParamCount, Equaliser::kPower, false);
    EXPECT_EQ(counted, 0);
}
} // namespace
