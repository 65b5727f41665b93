// The compressor's processing of one chunk of frames, and the largest of a
// run of indicator peaks, each in two forms that give the same bits:
// - RunPlain and LargestPeakPlain, one value at a time in plain C++, the
//   form to read the algorithm from (CompressorKernelPlain.cpp);
// - RunSse2 and LargestPeakSse2, four frames side by side in SSE2 vector
//   lanes (CompressorKernelSse2.cpp).
// The engine runs through Run and LargestPeak, which take the SSE2 forms.
#pragma once

#include "effects/LinearRamp.h"

namespace Zentrice
{
namespace CompressorKernel
{

// Most frames one chunk may hold (the SSE2 form keeps its scratch arrays of
// this size on the stack).
constexpr int kMaxFrames = 256;

// The gain computer's settings, as the engine's parameters set them.
struct Settings
{
    float threshold;        // T, dB/64
    float ratio;            // R
    float attack;           // a = -(attack pole)
    float attackComplement; // 1 + a
    float release;          // release multiplier
};

// What carries over from frame to frame and from chunk to chunk.
struct State
{
    float attackState;  // S, the smoothed overshoot
    float envelope;     // E, gain reduction in 1/128 halvings
    float smallestGain; // lowered to each frame's gain below it
    LinearRamp inputGain;
    LinearRamp outputGain;
};

// One chunk's buffers, each holding the chunk's frames (the noise two values
// a frame: left, right). The outputs may be the inputs.
struct Buffers
{
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    const float* noise;
    float* inputPeaks;  // each frame's largest input magnitude, for the input indicator
    float* outputPeaks; // each frame's largest output magnitude, for the output indicator

    // The same buffers from frame `first` on.
    Buffers From(int first) const
    {
        return {inL + first,       inR + first,        outL + first,       outR + first,
                noise + 2 * first, inputPeaks + first, outputPeaks + first};
    }
};

// Runs `frames` frames (0..kMaxFrames) through the compressor.
void RunPlain(const Settings& settings, State& state, const Buffers& buffers, int frames);
void RunSse2(const Settings& settings, State& state, const Buffers& buffers, int frames);
inline void Run(const Settings& settings, State& state, const Buffers& buffers, int frames)
{
    RunSse2(settings, state, buffers, frames);
}

// The largest of `count` peaks, 0 for none (peaks are magnitudes: never
// NaN, so the order of the comparisons does not matter).
float LargestPeakPlain(const float* peaks, int count);
float LargestPeakSse2(const float* peaks, int count);
inline float LargestPeak(const float* peaks, int count)
{
    return LargestPeakSse2(peaks, count);
}

// The two kernels one engine block runs through.
struct Forms
{
    void (*run)(const Settings& settings, State& state, const Buffers& buffers, int frames);
    float (*largestPeak)(const float* peaks, int count);
};
constexpr Forms kFastForms{Run, LargestPeak};
constexpr Forms kPlainForms{RunPlain, LargestPeakPlain};

} // namespace CompressorKernel
} // namespace Zentrice
