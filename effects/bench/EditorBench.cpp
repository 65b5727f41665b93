// The editors' costs natively, for each effect: one tick of the repaint
// timer of an open editor (its meters repaint on every tick), and opening
// an editor once another instance has cached the images (the window's
// first paint draws every control), beside making a whole instance.
//
// The suite is installed from the source tree's resources through the
// stand-in registry file.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/IPlugBase.h"
#include "editor/IEditorCanvas.h"
#include "effects/bench/BenchInstall.h"

namespace
{

using EffectBench::FactoryAt;
using EffectBench::InstallFromSources;
using EffectBench::SilentHost;

std::unique_ptr<IPlugBase> MakeInstance(benchmark::State& state)
{
    InstallFromSources();
    std::unique_ptr<IPlugBase> plug(FactoryAt(static_cast<int>(state.range(0)))->CreatePlugin(&SilentHost));
    if (!plug || !plug->Editor())
        state.SkipWithError("no instance with an editor");
    return plug;
}

// Paints what the timer's tick finds dirty.
void Tick(IEditorCanvas* editor)
{
    IBounds rect;
    if (editor->CollectDirtyRect(rect))
        editor->RedrawRect(rect, /*deviceContext=*/nullptr);
}

void TimerTick(benchmark::State& state)
{
    const std::unique_ptr<IPlugBase> plug = MakeInstance(state);
    if (!plug || !plug->Editor())
        return;
    IEditorCanvas* editor = CanvasOf(plug.get());
    editor->MarkAllControlsDirty();
    Tick(editor);
    for (auto _ : state)
        Tick(editor);
}

void OpenEditor(benchmark::State& state)
{
    const std::unique_ptr<IPlugBase> cached = MakeInstance(state);
    const std::unique_ptr<IPlugBase> plug = MakeInstance(state);
    if (!plug || !plug->Editor())
        return;
    IEditorCanvas* editor = CanvasOf(plug.get());
    for (auto _ : state)
    {
        editor->MarkAllControlsDirty();
        Tick(editor);
    }
}

void MakeInstanceWithEditor(benchmark::State& state)
{
    const std::unique_ptr<IPlugBase> cached = MakeInstance(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeInstance(state));
}

// 0 equaliser, 1 compressor, 2 gate, 3 reverb.
BENCHMARK(TimerTick)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenEditor)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(MakeInstanceWithEditor)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
