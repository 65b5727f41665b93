// The plug-in's audio path must not allocate: this program replaces the
// global allocation functions (and the framework's buffer allocator) with
// counting ones, so it runs on its own.
#include "effects/reverb/tests/ReverbTestHost.h"
#include "effects/tests/PluginAllocations.h"

namespace
{
using Zentrice::Reverb;

// After the first block, thousands of blocks of every length up to and past
// the announced block size, loud and quiet in turn, with parameter changes
// and the power switch (which clears the tail) between them, allocate
// nothing.
TEST(ReverbAudioPath, ProcessingAllocatesNothing)
{
    ReverbTesting::TestInstall install;
    ReverbTesting::HostedReverb reverb(48000.0f, 512);
    ASSERT_TRUE(reverb.Created());
    const long counted = AllocationsWhileProcessing(reverb.Effect(), Reverb::kParamCount, Reverb::kPower,
                                                    /*alternateQuiet=*/true);
    EXPECT_EQ(counted, 0);
}
} // namespace
