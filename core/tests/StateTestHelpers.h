// Helpers of the state tests: a chunk's bytes, and a heap that refuses.
#pragma once

#include <cstddef>
#include <vector>

#include "core/GrowBuffer.h"
#include "core/StateChunk.h"

using Bytes = std::vector<unsigned char>;

// What the chunk holds; empty when it holds nothing.
inline Bytes ContentOf(const StateChunk& chunk)
{
    const unsigned char* data = chunk.Data();
    return data ? Bytes(data, data + chunk.Size()) : Bytes();
}

// The heap says no to every request while a test holds one of these.
struct ExhaustedHeap
{
    ExhaustedHeap() : saved(gGrowBufferAllocator)
    {
        gGrowBufferAllocator = {[](void*, std::size_t) -> void* { return nullptr; },
                                [](std::size_t) -> void* { return nullptr; }};
    }
    ~ExhaustedHeap() { gGrowBufferAllocator = saved; }
    ExhaustedHeap(const ExhaustedHeap&) = delete;
    ExhaustedHeap& operator=(const ExhaustedHeap&) = delete;
    GrowBufferAllocator saved;
};
