// Cost of the compressor engine per stereo frame while it compresses, at
// 512-frame (VST hosts) and 32-frame (the Pro Tools quantum) blocks.
#include "effects/compressor/CompressorMapping.h"
#include "effects/compressor/OmbriskCompressorDsp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace Zentrice;

// What the engine is given, always at 4:1 at -40 dBFS.
enum class Input
{
    kTone,    // a modulated tone around -10 dBFS (up to 30 dB of reduction)
    kNoise,   // white noise at about -9 dBFS RMS, where whether the envelope
              // rises or falls changes from frame to frame
    kSilence, // only the engine's own noise, far below every threshold
};

// With glide, every block also restarts both gain glides.
void Run(benchmark::State& state, Input input, bool glide)
{
    const int frames = static_cast<int>(state.range(0));
    DspMeterRecord record{};
    OmbriskCompressorDsp dsp;
    dsp.SetMeterRecord(&record);
    dsp.Init();
    dsp.SetParam(OmbriskCompressorDsp::kInputGainId, 1.0f);
    dsp.SetParam(OmbriskCompressorDsp::kOutputGainId, CompressorGainFromDb(6.0));
    dsp.SetParam(OmbriskCompressorDsp::kThresholdId, CompressorThresholdFromDb(-40.0));
    dsp.SetParam(OmbriskCompressorDsp::kRatioId, CompressorRatioFactor(0.75));
    dsp.SetParam(OmbriskCompressorDsp::kAttackId, CompressorAttackCoefficient(10.0, 48000.0));
    dsp.SetParam(OmbriskCompressorDsp::kReleaseId, CompressorReleaseMultiplier(0.1, 48000.0));
    std::vector<float> left(frames), right(frames), outL(frames), outR(frames);
    std::uint32_t seed = 12345;
    auto white = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(seed)) * 0x1p-32f;
    };
    for (int i = 0; i < frames; ++i)
    {
        switch (input)
        {
        case Input::kTone:
            left[i] = 0.3f * std::sin(0.05f * i) * (1.0f + 0.5f * std::sin(0.003f * i));
            right[i] = 0.8f * left[i] + 0.1f * std::cos(0.11f * i);
            break;
        case Input::kNoise:
            left[i] = white();
            right[i] = white();
            break;
        case Input::kSilence:
            left[i] = right[i] = 0.0f;
            break;
        }
    }
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int i = 0; i < 48000 / frames + 2; ++i)
        dsp.Process(in, 2, out, 2, frames);
    float target = 1.0f;
    for (auto _ : state)
    {
        if (glide)
        {
            target = target == 1.0f ? 0.9f : 1.0f;
            dsp.SetParam(OmbriskCompressorDsp::kInputGainId, target);
            dsp.SetParam(OmbriskCompressorDsp::kOutputGainId, 2.0f * target);
        }
        dsp.Process(in, 2, out, 2, frames);
        record.smallestGain = 2.0f;
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CompressorSteady(benchmark::State& state)
{
    Run(state, Input::kTone, /*glide=*/false);
}
void BM_CompressorGliding(benchmark::State& state)
{
    Run(state, Input::kTone, /*glide=*/true);
}
void BM_CompressorNoise(benchmark::State& state)
{
    Run(state, Input::kNoise, /*glide=*/false);
}
void BM_CompressorSilence(benchmark::State& state)
{
    Run(state, Input::kSilence, /*glide=*/false);
}

BENCHMARK(BM_CompressorSteady)->Arg(512)->Arg(32);
BENCHMARK(BM_CompressorGliding)->Arg(512)->Arg(32);
BENCHMARK(BM_CompressorNoise)->Arg(512)->Arg(32);
BENCHMARK(BM_CompressorSilence)->Arg(512)->Arg(32);

} // namespace

BENCHMARK_MAIN();
