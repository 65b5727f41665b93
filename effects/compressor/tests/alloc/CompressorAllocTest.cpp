// The plug-in's audio path must not allocate: this program replaces the
// global allocation functions (and the framework's buffer allocator) with
// counting ones, so it runs on its own.
#include "effects/compressor/tests/CompressorTestHost.h"
#include "effects/tests/PluginAllocations.h"

namespace
{
// After the first block, thousands of blocks of every length up to and past
// the announced block size, with parameter changes and the power switch
// between them, allocate nothing.
TEST(CompressorAudioPath, ProcessingAllocatesNothing)
{
    CompressorTesting::TestInstall install;
    CompressorTesting::HostedCompressor comp(48000.0f, 512);
    ASSERT_TRUE(comp.Created());
    const long counted =
        AllocationsWhileProcessing(comp.Effect(), Zentrice::kCompressorParamCount, Zentrice::kCompressorOnOff,
                                   /*alternateQuiet=*/false);
    EXPECT_EQ(counted, 0);
}
} // namespace
