// Cost of the gate engine per stereo frame while it actually gates (bursts
// open it, quiet passages close it after the hold and release), at the host
// block sizes that matter: 512 frames (VST hosts) and 32 frames (the Pro
// Tools quantum). The Following cases run the level follower over the
// inputs inside the engine's loop, as the plug-in does.
#include "effects/gate/QevGateDsp.h"

#include "effects/LevelFollower.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace Zentrice;

void Run(benchmark::State& state, double normalisedMode, bool follow = false)
{
    const int frames = static_cast<int>(state.range(0));
    // Half a second at 48 kHz: 60 ms bursts at -6 dB in a -66 dB floor, so
    // the gate opens, holds, closes and releases several times a pass.
    const int length = 24000;
    std::vector<float> left(length), right(length);
    for (int i = 0; i < length; ++i)
    {
        const float a = (i % 6000) < 2880 ? 0.5f : 0.0005f;
        left[i] = a * static_cast<float>((i * 37) % 101 - 50) / 50.0f;
        right[i] = a * static_cast<float>((i * 53) % 89 - 44) / 44.0f;
    }
    std::vector<float> outL(frames), outR(frames);

    DspMeterRecord record{};
    QevGateDsp dsp;
    dsp.SetMeterRecord(&record);
    dsp.Init();
    const double rate = 48000.0;
    dsp.SetParam(kGateCloseThreshold, GateCloseThresholdFor(-40.0, -80.0));
    dsp.SetParam(kGateOpenThreshold, -40.0f);
    dsp.SetParam(kGateAttackStep, GateStepFor(1.0, rate));
    dsp.SetParam(kGateHoldLength, GateHoldFor(10.0, rate));
    dsp.SetParam(kGateReleaseStep, GateStepFor(10.0, rate));
    dsp.SetParam(kGateRange, -80.0f);
    dsp.SetParam(kGateKeyMode, GateModeFor(normalisedMode));

    LevelFollower follower;
    follower.SetSampleRate(rate);

    int position = 0;
    for (auto _ : state)
    {
        if (position + frames > length)
            position = 0;
        float* in[2] = { left.data() + position, right.data() + position };
        float* out[2] = { outL.data(), outR.data() };
        if (follow)
            dsp.ProcessFollowing(in, 2, out, 2, frames, &follower);
        else
            dsp.Process(in, 2, out, 2, frames);
        record.smallestGain = 2.0f; // handed over, as the plug-in does
        position += frames;
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frames,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GateLinked(benchmark::State& state) { Run(state, 0.0); }
void BM_GateKeyLeft(benchmark::State& state) { Run(state, 0.5); }
void BM_GateLinkedFollowing(benchmark::State& state) { Run(state, 0.0, true); }

BENCHMARK(BM_GateLinked)->Arg(512)->Arg(32);
BENCHMARK(BM_GateKeyLeft)->Arg(512)->Arg(32);
BENCHMARK(BM_GateLinkedFollowing)->Arg(512)->Arg(32);

} // namespace
BENCHMARK_MAIN();
