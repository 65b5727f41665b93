// The gate's kernel written plainly, one frame at a time, with its fast
// log2 and exp2: the form to learn the gate from, and the reference the
// four-lane form (GateKernelSse2.cpp) is held to bit for bit.
#include "effects/gate/GateKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zentrice
{

float FastLog2(float x)
{
    if (x <= 0.0f)
        return -1.0f;
    if (x >= 1.0f)
        return 0.0f;
    // Brought into [0.25, 1) by powers of two, whose logarithms (in units
    // of 32 octaves) gather in acc.
    float acc = 0.0f;
    if (x - 1.52588e-5f < 0.0f)
    {
        x = x * 65536.0f;
        acc = acc - 0.5f;
    }
    if (x - 0.00390625f < 0.0f)
    {
        x = x * 256.0f;
        acc = acc - 0.25f;
    }
    if (x - 0.0625f < 0.0f)
    {
        x = x * 16.0f;
        acc = acc - 0.125f;
    }
    if (x - 0.25f < 0.0f)
    {
        x = x * 4.0f;
        acc = acc - 0.0625f;
    }
    return acc + ((((x * -0.14007294f + 0.454635f) * x - 0.5749166f) * x + 0.39130598f) * x - 0.13095099f);
}

float FastExp2(float y)
{
    if (y >= 0.0f)
        return 1.0f;
    if (y <= -1.0f)
        return 0.0f;
    // Brought into (-1/16, 0) by steps whose powers of two gather in s.
    int s = 0; // at most 30
    if (y + 0.5f < 0.0f)
    {
        y = y + 0.5f;
        s += 16;
    }
    if (y + 0.25f < 0.0f)
    {
        y = y + 0.25f;
        s += 8;
    }
    if (y + 0.125f < 0.0f)
    {
        y = y + 0.125f;
        s += 4;
    }
    if (y + 0.0625f < 0.0f)
    {
        y = y + 0.0625f;
        s += 2;
    }
    return ((((y * 0.9314716f * 4.0f + 0.8691619f) * y * 8.0f + 0.69314706f) * y * 32.0f) + 1.0f) /
           static_cast<float>(1 << s);
}

namespace GateKernel
{

namespace
{
float KeyOf(Key key, float leftMagnitude, float rightMagnitude)
{
    switch (key)
    {
    case Key::kLouder:
        return rightMagnitude > leftMagnitude ? rightMagnitude : leftMagnitude;
    case Key::kLeft:
        return leftMagnitude;
    case Key::kRight:
        return rightMagnitude;
    }
    return rightMagnitude;
}

float OutputOf(OutputRoute route, float delayedLeft, float delayedRight, float gain)
{
    const float x = route.from == Source::kDelayedLeft ? delayedLeft : delayedRight;
    return route.gated ? x * gain : x;
}

// A peak as the indicators keep it: a NaN never raises it.
void Raise(float& peak, float x)
{
    const float magnitude = std::fabs(x);
    if (magnitude > peak)
        peak = magnitude;
}
} // namespace

Peaks RunPlain(QevGateDsp::RunState& run, const QevGateDsp::Settings& settings, const Chunk& chunk,
               LevelFollower* follower)
{
    // The level meter follows the inputs, read before any output is
    // written: the outputs may be the inputs.
    if (follower)
        follower->Process(chunk.inL, chunk.inR, chunk.frames);

    const ModeRoute route = RouteOf(GateModeOf(settings.keyMode));
    GainComputer computer(run, settings);
    Peaks peaks = {0.0f, 0.0f, std::numeric_limits<float>::infinity()};
    // The delay lines as rings that start at their oldest sample.
    int position = 0;
    for (int j = 0; j < chunk.frames; ++j)
    {
        const float left = chunk.inL[j];
        const float right = chunk.inR[j];
        Raise(peaks.input, left);
        Raise(peaks.input, right);

        // Look-ahead: the sample of 10 frames ago comes out, this one goes in.
        const float delayedLeft = run.delayLeft[position];
        const float delayedRight = run.delayRight[position];
        run.delayLeft[position] = left;
        run.delayRight[position] = right;
        position = (position + 1) % QevGateDsp::kDelay;

        // The undelayed key's level, the state machine, the gain.
        const float key = KeyOf(route.key, std::fabs(left), std::fabs(right));
        const float gainDb = GainDbFrame(computer, run, key);
        const float gain = FastExp2(gainDb * QevGateDsp::kUnitPerDb);

        const float outLeft = OutputOf(route.left, delayedLeft, delayedRight, gain);
        const float outRight = OutputOf(route.right, delayedLeft, delayedRight, gain);
        chunk.outL[j] = outLeft;
        chunk.outR[j] = outRight;
        Raise(peaks.output, outLeft);
        Raise(peaks.output, outRight);

        const float applied = std::fabs(delayedLeft * gain / delayedLeft);
        if (static_cast<double>(peaks.smallest) > static_cast<double>(applied))
            peaks.smallest = applied;
    }
    // Oldest sample first again.
    std::rotate(run.delayLeft, run.delayLeft + position, run.delayLeft + QevGateDsp::kDelay);
    std::rotate(run.delayRight, run.delayRight + position, run.delayRight + QevGateDsp::kDelay);
    computer.StoreTo(run);
    return peaks;
}

} // namespace GateKernel
} // namespace Zentrice
