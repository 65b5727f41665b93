// Cost of the equaliser engine per stereo frame, at the host block sizes
// that matter: 512 frames (VST hosts) and 32 frames (the Pro Tools quantum).
#include "effects/equaliser/OmbriskEqDsp.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
using Zentrice::OmbriskEqDsp;

// A designed-looking band: a stable peak around a quarter of the rate.
void SendBand(OmbriskEqDsp& dsp, const OmbriskEqDsp::ParamId (&ids)[5], float scale)
{
    const DspParamPair pairs[5] = {
        {ids[0], 1.02f * scale}, {ids[1], -1.6f * scale}, {ids[2], 0.7f * scale}, {ids[3], -1.58f}, {ids[4], 0.69f},
    };
    dsp.SetParams(5, pairs);
}

void SendAll(OmbriskEqDsp& dsp, float scale)
{
    dsp.SetParam(OmbriskEqDsp::kInputGainId, 0.9f * scale);
    dsp.SetParam(OmbriskEqDsp::kOutputGainId, 1.1f);
    for (const auto& ids : OmbriskEqDsp::kCoefficientIds)
        SendBand(dsp, ids, scale);
}

// Steady: all four bands designed and settled. Gliding: every block starts
// new glides on all twenty coefficients and both gains.
void Run(benchmark::State& state, bool glide)
{
    const int frames = static_cast<int>(state.range(0));
    DspMeterRecord record{};
    OmbriskEqDsp dsp;
    dsp.SetMeterRecord(&record);
    dsp.Init();
    std::vector<float> left(frames), right(frames), outLeft(frames), outRight(frames);
    for (int i = 0; i < frames; ++i)
    {
        left[i] = 0.25f * static_cast<float>((i * 37) % 101 - 50) / 50.0f;
        right[i] = -left[i];
    }
    // Out of place: fed back block after block, the boosting bands would
    // drive the signal to infinity and the engine would spend its time on
    // non-finite values.
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    SendAll(dsp, 1.0f);
    for (int i = 0; i < 4096 / frames + 2; ++i)
        dsp.Process(in, 2, out, 2, frames);
    float scale = 1.0f;
    for (auto _ : state)
    {
        if (glide)
        {
            scale = scale == 1.0f ? 0.98f : 1.0f;
            SendAll(dsp, scale);
        }
        dsp.Process(in, 2, out, 2, frames);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EqSteady(benchmark::State& state)
{
    Run(state, false);
}
void BM_EqGliding(benchmark::State& state)
{
    Run(state, true);
}

BENCHMARK(BM_EqSteady)->Arg(512)->Arg(32);
BENCHMARK(BM_EqGliding)->Arg(512)->Arg(32);

} // namespace

BENCHMARK_MAIN();
