// Cost of the reverb engine per stereo frame at the host block sizes that
// matter: 512 frames (VST hosts) and 32 frames (the Pro Tools quantum). The
// Following case runs the level follower over the outputs inside the
// engine's loop, as the plug-in will.
#include "effects/reverb/OmbriskVerbKernel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace Zentrice;

// Fills a fixed stereo signal, sets up the engine as the plug-in would, then processes consecutive
// blocks of state.range(0) frames, with or without the follower stepped inside the engine's loop.
void Run(benchmark::State& state, bool follow)
{
    const int frames = static_cast<int>(state.range(0));
    // 24000 frames, half a second at the follower's 48000 Hz.
    const int length = 24000;
    std::vector<float> left(length), right(length);
    for (int i = 0; i < length; ++i)
    {
        // (i * 37) % 101 runs 0..100; minus 50 and divided by 50 gives -1..1, so the left input
        // peaks at 0.5, as the right does with 89 and 44.
        left[i] = 0.5f * static_cast<float>((i * 37) % 101 - 50) / 50.0f;
        right[i] = 0.5f * static_cast<float>((i * 53) % 89 - 44) / 44.0f;
    }
    std::vector<float> outL(frames), outR(frames);

    DspMeterRecord record{};
    auto dsp = std::make_unique<OmbriskVerbKernel>();
    dsp->SetMeterRecord(&record);
    dsp->Init();
    // Tone 0.3 is below 0.5, so the filter is a low-pass.
    const ReverbTone tone = ReverbToneFor(0.3);
    dsp->SetParam(OmbriskVerbKernel::kWetId, ReverbWetFor(0.6));
    dsp->SetParam(OmbriskVerbKernel::kDryId, ReverbDryFor(0.6));
    dsp->SetParam(OmbriskVerbKernel::kRoomId, ReverbRoomFor(0.8));
    dsp->SetParam(OmbriskVerbKernel::kDampingId, ReverbDampingFor(0.5));
    dsp->SetParam(OmbriskVerbKernel::kFilterModeId, tone.mode);
    dsp->SetParam(OmbriskVerbKernel::kFilterPoleId, tone.pole);
    LevelFollower follower;
    follower.SetSampleRate(48000.0);

    int position = 0;
    for (auto _ : state)
    {
        // Wraps before a block would run past the end: at 512 frames, block 47 would end at 24064,
        // so it starts at 0 again; at 32 frames, 750 blocks fit exactly.
        if (position + frames > length)
            position = 0;
        float* in[2] = {left.data() + position, right.data() + position};
        float* out[2] = {outL.data(), outR.data()};
        if (follow)
            dsp->ProcessFollowing(in, 2, out, 2, frames, &follower);
        else
            dsp->Process(in, 2, out, 2, frames);
        position += frames;
        // Keeps the outputs' writes from being optimised away.
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    // The inverted rate reports time per processed frame rather than frames per second.
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Reverb(benchmark::State& state)
{
    Run(state, false);
}
void BM_ReverbFollowing(benchmark::State& state)
{
    Run(state, true);
}

BENCHMARK(BM_Reverb)->Arg(512)->Arg(32);
BENCHMARK(BM_ReverbFollowing)->Arg(512)->Arg(32);

} // namespace
BENCHMARK_MAIN();
