// What each effect costs per stereo frame after a signal: while the signal
// plays, in the digital silence after it (from 30 to 60 s on, as hosts
// process silent tracks between takes), and switched off as the signal
// ends (in its first 5 s, and from 30 to 60 s on; the host goes on
// feeding silence). Whole instances through their VST 2 records, 512-frame
// blocks at 48 kHz, with the processor's flush-to-zero and
// denormals-are-zero modes off, as many hosts leave them: a value that
// decays into the denormal range makes every step on it many times
// slower. Ends with a table per effect: the medians of five runs, and the
// silence's and the late switched-off cost as ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/IPlugBase.h"
#include "effects/bench/BenchInstall.h"
#include "effects/tests/DenormalWatch.h"
#include "effects/tests/TestSignals.h"
#include "vst/IPlugVST.h"

namespace
{

using namespace EffectBench;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kSignalSeconds = 2;

// What a run does after the instance has played the signal: switched on
// or off, how long it goes on untimed, then how long it is timed for, on
// the signal or on silence.
struct Phase
{
    const char* name;
    bool switchedOff;
    int untimedSeconds;
    int timedSeconds;
    bool signal;
};

constexpr Phase kPhases[] = {
    {"signal", /*switchedOff=*/false, /*untimedSeconds=*/0, /*timedSeconds=*/30, /*signal=*/true},
    {"silence_30-60s", /*switchedOff=*/false, /*untimedSeconds=*/30, /*timedSeconds=*/30, /*signal=*/false},
    {"off_0-5s", /*switchedOff=*/true, /*untimedSeconds=*/0, /*timedSeconds=*/5, /*signal=*/false},
    {"off_30-60s", /*switchedOff=*/true, /*untimedSeconds=*/30, /*timedSeconds=*/30, /*signal=*/false},
};
constexpr int kPhaseCount = sizeof kPhases / sizeof kPhases[0];

constexpr int BlocksIn(int seconds)
{
    return static_cast<int>(seconds * kRate) / kBlock;
}

// Noise peaking at -12 dBFS, different on each channel, kSignalSeconds
// long; the timed signal plays it over and over.
struct Signal
{
    static constexpr std::size_t kFrames = kSignalSeconds * static_cast<std::size_t>(kRate);
    std::vector<float> left = EffectTesting::Noise(0.25, kFrames, 1u);
    std::vector<float> right = EffectTesting::Noise(0.25, kFrames, 2u);
};

// An instance opened as a host opens it, fed block by block; closing it
// deletes it.
class Instance
{
public:
    explicit Instance(int effect)
    {
        IPlugBase* plug = FactoryAt(effect)->CreatePlugin(&SilentHost);
        IPlugVST* vst = dynamic_cast<IPlugVST*>(plug);
        if (!vst)
        {
            delete plug;
            return;
        }
        mEffect = vst->Record();
        Dispatch(VstOpcode::Open, 0, 0.0f);
        Dispatch(VstOpcode::SetSampleRate, 0, static_cast<float>(kRate));
        Dispatch(VstOpcode::SetBlockSize, kBlock, 0.0f);
        Dispatch(VstOpcode::MainsChanged, 1, 0.0f);
    }
    ~Instance()
    {
        if (mEffect)
            Dispatch(VstOpcode::Close, 0, 0.0f);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool Opened() const { return mEffect != nullptr; }
    void SwitchOff() { mEffect->setParameter(mEffect, /*index=*/0, /*normalised=*/0.0f); }

    // Block number block of the signal (played over and over), or of
    // silence.
    void Play(const Signal* signal, int block)
    {
        float* in[2] = {mSilence, mSilence};
        if (signal)
        {
            const std::size_t start =
                static_cast<std::size_t>(block % (static_cast<int>(signal->left.size()) / kBlock)) * kBlock;
            in[0] = const_cast<float*>(signal->left.data() + start);
            in[1] = const_cast<float*>(signal->right.data() + start);
        }
        float* out[2] = {mOutLeft, mOutRight};
        mEffect->processReplacing(mEffect, in, out, kBlock);
    }

private:
    void Dispatch(std::int32_t opcode, std::intptr_t value, float option)
    {
        mEffect->dispatcher(mEffect, opcode, 0, value, nullptr, option);
    }

    AEffect* mEffect = nullptr;
    float mSilence[kBlock] = {};
    float mOutLeft[kBlock] = {};
    float mOutRight[kBlock] = {};
};

void Run(benchmark::State& state, int effect, const Phase& phase)
{
    // Flush-to-zero and denormals-are-zero off while the run lasts.
    const EffectTesting::DenormalWatch modes;
    static const Signal signal;
    InstallFromSources();
    Instance instance(effect);
    if (!instance.Opened())
    {
        state.SkipWithError("no instance");
        return;
    }
    const int signalBlocks = BlocksIn(kSignalSeconds);
    for (int b = 0; b < signalBlocks; ++b)
        instance.Play(&signal, b);
    if (phase.switchedOff)
        instance.SwitchOff();
    const Signal* timed = phase.signal ? &signal : nullptr;
    int block = signalBlocks;
    for (int b = 0; b < BlocksIn(phase.untimedSeconds); ++b)
        instance.Play(timed, block++);
    for (auto _ : state)
        instance.Play(timed, block++);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The console's report, then the medians as one table.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.aggregate_name == "median")
                mMedians[run.run_name.function_name] = run.counters.at("ns_per_frame").value * 1e9;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nnanoseconds per stereo frame (median of 5 runs; 512-frame blocks, 48 kHz, FTZ and DAZ off)\n");
        std::printf("%-12s", "effect");
        for (const Phase& phase : kPhases)
            std::printf(" %16s", phase.name);
        std::printf(" %16s %16s\n", "silence/signal", "off late/early");
        for (int effect = 0; effect < kEffectCount; ++effect)
        {
            // Effects a filter left out have no row.
            if (mMedians.count(NameOf(effect, kPhases[0])) == 0)
                continue;
            double ns[kPhaseCount];
            std::printf("%-12s", kEffectNames[effect]);
            for (int p = 0; p < kPhaseCount; ++p)
            {
                ns[p] = mMedians[NameOf(effect, kPhases[p])];
                std::printf(" %16.1f", ns[p]);
            }
            std::printf(" %16.2f %16.2f\n", ns[1] / ns[0], ns[3] / ns[2]);
        }
    }

    static std::string NameOf(int effect, const Phase& phase)
    {
        return std::string(kEffectNames[effect]) + "/" + phase.name;
    }

private:
    std::map<std::string, double> mMedians;
};

} // namespace

int main(int argc, char** argv)
{
    for (int effect = 0; effect < kEffectCount; ++effect)
    {
        for (const Phase& phase : kPhases)
        {
            benchmark::RegisterBenchmark(TableReporter::NameOf(effect, phase).c_str(),
                                         [effect, &phase](benchmark::State& state) { Run(state, effect, phase); })
                ->Iterations(BlocksIn(phase.timedSeconds))
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
