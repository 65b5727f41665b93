// The plug-in's audio path must not allocate: this program replaces the
// global allocation functions (and the framework's buffer allocator) with
// counting ones, so it runs on its own.
#include "effects/compressor/tests/CompressorTestHost.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/GrowBuffer.h"

namespace
{
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* CountedRealloc(void* block, std::size_t bytes)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::realloc(block, bytes);
}

void* CountedMalloc(std::size_t bytes)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(bytes);
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    AEffect* effect = comp.Effect();
    std::vector<float> l(2048), r(2048), outL(2048), outR(2048);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        l[i] = static_cast<float>(static_cast<int>(i % 200) - 100) / 120.0f;
        r[i] = -l[i];
    }
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    effect->processReplacing(effect, in, out, 512);

    const GrowBufferAllocator saved = gGrowBufferAllocator;
    gGrowBufferAllocator = {CountedRealloc, CountedMalloc};
    const long before = gAllocations.load();
    const int sizes[] = {512, 32, 1, 7, 2048, 511, 64};
    for (int round = 0; round < 3000; ++round)
    {
        if (round % 10 == 0)
            effect->setParameter(effect, 1 + round % (Zentrice::kCompressorParamCount - 1), 0.1f * static_cast<float>(round % 11));
        if (round % 500 == 0)
            effect->setParameter(effect, Zentrice::kCompressorOnOff, round % 1000 == 0 ? 0.0f : 1.0f);
        effect->processReplacing(effect, in, out, sizes[round % 7]);
    }
    const long counted = gAllocations.load() - before;
    gGrowBufferAllocator = saved;
    EXPECT_EQ(counted, 0);
}
} // namespace
