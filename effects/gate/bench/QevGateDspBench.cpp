// Cost of the gate engine per stereo frame while it actually gates (bursts
// open it, quiet passages close it after the hold and release), at the host
// block sizes that matter: 512 frames (VST hosts) and 32 frames (the Pro
// Tools quantum). The Following cases run the level follower over the
// inputs inside the engine's loop, as the plug-in does; the FollowerFirst
// cases run it over the inputs before the engine instead, for comparison.
#include "effects/gate/QevGateDsp.h"

#include "effects/LevelFollower.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace Zentrice;

// Where the level follower runs, if at all.
enum class Follower
{
    kNone,
    kInside, // ProcessFollowing
    kFirst,  // LevelFollower::Process, then Process
};

void Run(benchmark::State& state, double normalisedMode, Follower where)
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
    dsp.SetParam(QevGateDsp::kCloseThresholdId, GateCloseThresholdFor(-40.0, -80.0));
    dsp.SetParam(QevGateDsp::kOpenThresholdId, -40.0f);
    dsp.SetParam(QevGateDsp::kAttackStepId, GateStepFor(1.0, rate));
    dsp.SetParam(QevGateDsp::kHoldLengthId, GateHoldFor(10.0, rate));
    dsp.SetParam(QevGateDsp::kReleaseStepId, GateStepFor(10.0, rate));
    dsp.SetParam(QevGateDsp::kRangeId, -80.0f);
    dsp.SetParam(QevGateDsp::kKeyModeId, GateModeFor(normalisedMode));

    LevelFollower follower;
    follower.SetSampleRate(rate);

    int position = 0;
    for (auto _ : state)
    {
        if (position + frames > length)
            position = 0;
        float* in[2] = {left.data() + position, right.data() + position};
        float* out[2] = {outL.data(), outR.data()};
        switch (where)
        {
        case Follower::kNone:
            dsp.Process(in, 2, out, 2, frames);
            break;
        case Follower::kInside:
            dsp.ProcessFollowing(in, 2, out, 2, frames, &follower);
            break;
        case Follower::kFirst:
            follower.Process(in[0], in[1], frames);
            dsp.Process(in, 2, out, 2, frames);
            break;
        }
        record.smallestGain = 2.0f; // handed over, as the plug-in does
        position += frames;
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Normalised key modes: 0 Linked, 0.5 KeyLeft.
void BM_GateLinked(benchmark::State& state)
{
    Run(state, 0.0, Follower::kNone);
}
void BM_GateKeyLeft(benchmark::State& state)
{
    Run(state, 0.5, Follower::kNone);
}
void BM_GateLinkedFollowing(benchmark::State& state)
{
    Run(state, 0.0, Follower::kInside);
}
void BM_GateLinkedFollowerFirst(benchmark::State& state)
{
    Run(state, 0.0, Follower::kFirst);
}

BENCHMARK(BM_GateLinked)->Arg(512)->Arg(32);
BENCHMARK(BM_GateKeyLeft)->Arg(512)->Arg(32);
BENCHMARK(BM_GateLinkedFollowing)->Arg(512)->Arg(32);
BENCHMARK(BM_GateLinkedFollowerFirst)->Arg(512)->Arg(32);

} // namespace
BENCHMARK_MAIN();
