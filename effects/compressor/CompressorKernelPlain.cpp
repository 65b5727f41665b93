// The compressor one frame at a time: the readable form of the kernel, which
// the SSE2 form matches bit for bit.
#include "effects/compressor/CompressorKernel.h"

#include <cmath>

#include "effects/compressor/CompressorMath.h"

namespace Zentrice
{
namespace CompressorKernel
{

using namespace CompressorMath;

void RunPlain(const Settings& settings, State& state, const Buffers& buffers, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        // Tiny noise on both inputs keeps denormals out; the input indicator
        // watches the noisy input, before the input gain.
        const float left = buffers.inL[i] + buffers.noise[2 * i];
        const float right = buffers.inR[i] + buffers.noise[2 * i + 1];
        buffers.inputPeaks[i] = LargestMagnitude(left, right);
        const float gainIn = state.inputGain.Step();
        const float xL = left * gainIn;
        const float xR = right * gainIn;

        // Level detection: the louder channel's peak, capped at 0 dBFS, in
        // log units, and how far it lies above the threshold.
        const float peak = CapPeak(MaxOf(std::fabs(xL), std::fabs(xR)));
        const float over = Overshoot(LevelFromPeak(peak), settings.threshold);

        // Envelope: S smooths the overshoot (attack), E follows S up quickly
        // and falls with the release multiplier.
        const float drive = ((settings.ratio * kRatioScale) * over) * settings.attackComplement;
        state.attackState = NextAttackState(drive, state.attackState, settings.attack);
        state.envelope = NextEnvelope(state.attackState, state.envelope, settings.release);

        // Gain computer: 2^(-128 E), and the smallest gain for the meter.
        const float gain = GainFromEnvelope(state.envelope);
        const float metered = MeteredGain(gain, peak);
        if (metered < state.smallestGain)
            state.smallestGain = metered;

        // Output: the gain and the output gain on both channels.
        const float total = state.outputGain.Step() * gain;
        const float outL = xL * total;
        const float outR = xR * total;
        buffers.outL[i] = outL;
        buffers.outR[i] = outR;
        buffers.outputPeaks[i] = LargestMagnitude(outL, outR);
    }
}

float LargestPeakPlain(const float* peaks, int count)
{
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
        largest = MaxOf(largest, peaks[i]);
    return largest;
}

} // namespace CompressorKernel
} // namespace Zentrice
