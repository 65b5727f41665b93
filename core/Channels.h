// Channel layouts a plug-in accepts and the per-channel records through which
// host buffers reach the plug-in's processing as 64-bit channel pointers.
#pragma once

#include "core/GrowBuffer.h"

// One accepted layout: inputs, outputs and sidechain inputs.
struct ChannelConfig
{
    int inputs = 0;
    int outputs = 0;
    int sidechainInputs = 0;
};

// Largest block the scratch buffers are prepared for. Hosts announce blocks
// of up to 4096 or 8192 frames, so their usual blocks run whole; a larger
// announcement prepares this many frames and longer host blocks run in
// slices of it, which costs one more pass per 8192 frames. It bounds what an
// announcement commits: 64 KB per channel scratch instead of 128 MB at
// 2^24 frames.
constexpr int kMaxBlockSize = 8192;

// Reads one "%d-%d+%d" token; missing parts read as 0 (so "2-2" is 2, 2, 0),
// a token that does not parse gives all zeros. Negative counts read as 0.
ChannelConfig ParseChannelToken(const char* token);

// Where a channel's samples come from or go to during the current block.
enum ChannelSource : int
{
    kChannelUnbound = 0, // nothing from the host this block
    kChannelHostDouble,  // the host's 64-bit buffer
    kChannelHostFloat    // the host's 32-bit buffer, converted through scratch
};

// One input or sidechain input.
struct InputChannel
{
    bool connected = false;
    double** entry = nullptr; // its slot in the pointer array
    GrowBuffer scratch{4096}; // block-size doubles: zeros or converted input
    ChannelSource source = kChannelUnbound;
    double* hostDouble = nullptr;
    const float* hostFloat = nullptr;
    int hostFrames = 0; // frames the 32-bit host buffer holds
};

// One output.
struct OutputChannel
{
    bool connected = false;
    double** entry = nullptr;
    GrowBuffer scratch{4096}; // block-size doubles written by the plug-in
    ChannelSource source = kChannelUnbound;
    double* hostDouble = nullptr;
    float* hostFloat = nullptr; // 32-bit destination for this block
};
