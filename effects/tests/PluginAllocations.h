// The plug-in allocation tests' run: after a first block, thousands of blocks
// of every length up to and past the announced block size of 512, with
// parameter changes and the power switch between them, through the
// instance's VST 2 record. Counts the global allocation functions and the
// framework's buffer allocator (include in the one file of such a program).
#pragma once

#include <cstddef>
#include <vector>

#include "core/GrowBuffer.h"
#include "effects/tests/AllocationCounter.h"
#include "platform/VstInterface.h"

namespace
{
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

// Allocations counted while processing. With alternateQuiet, runs of 40
// blocks alternate between the signal and a quiet copy of it (so a gate
// opens and closes).
long AllocationsWhileProcessing(AEffect* effect, int paramCount, int powerIndex, bool alternateQuiet)
{
    std::vector<float> l(2048), r(2048), quietL(2048), quietR(2048), outL(2048), outR(2048);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        l[i] = static_cast<float>(static_cast<int>(i % 200) - 100) / 120.0f;
        r[i] = -l[i];
        quietL[i] = 1e-4f * l[i];
        quietR[i] = 1e-4f * r[i];
    }
    float* in[2] = {l.data(), r.data()};
    float* quiet[2] = {quietL.data(), quietR.data()};
    float* out[2] = {outL.data(), outR.data()};
    effect->processReplacing(effect, in, out, 512);

    const GrowBufferAllocator saved = gGrowBufferAllocator;
    gGrowBufferAllocator = {CountedRealloc, CountedMalloc};
    const long before = gAllocations.load();
    const int sizes[] = {512, 32, 1, 7, 2048, 511, 64};
    for (int round = 0; round < 3000; ++round)
    {
        if (round % 10 == 0)
            effect->setParameter(effect, 1 + round % (paramCount - 1), 0.1f * static_cast<float>(round % 11));
        if (round % 500 == 0)
            effect->setParameter(effect, powerIndex, round % 1000 == 0 ? 0.0f : 1.0f);
        const bool useQuiet = alternateQuiet && (round / 40) % 2;
        effect->processReplacing(effect, useQuiet ? quiet : in, out, sizes[round % 7]);
    }
    const long counted = gAllocations.load() - before;
    gGrowBufferAllocator = saved;
    return counted;
}
} // namespace
