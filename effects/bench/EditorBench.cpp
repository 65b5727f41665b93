// The editors' costs natively, for each effect: one tick of the repaint
// timer of an open editor (its meters repaint on every tick), and opening
// an editor once another instance has cached the images (the window's
// first paint draws every control), beside making a whole instance.
//
// The suite is installed from the source tree's resources through the
// stand-in registry file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/IPlugBase.h"
#include "editor/IEditorCanvas.h"
#include "effects/Factories.h"
#include "platform/VstInterface.h"

namespace
{

std::intptr_t ZENTRICE_HOST_CALL SilentHost(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float)
{
    return 0;
}

// An install folder whose Resources are the source tree's, named by a
// stand-in registry file for the process's lifetime.
void InstallFromSources()
{
    static const bool installed = [] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / "zentrice-editor-bench";
        fs::create_directories(folder);
        const fs::path resources = folder / "Resources";
        if (!fs::exists(resources))
            fs::create_directory_symlink(fs::path(ZENTRICE_SOURCE_DIR) / "resources", resources);
        const fs::path registry = folder / "registry.txt";
        if (FILE* file = std::fopen(registry.c_str(), "w"))
        {
            std::fprintf(file, "HKLM\\Software\\Morvantic\\MVZentriceSuite.dll\\\\InstallDir=%s\n", folder.c_str());
            std::fclose(file);
        }
        setenv("ZENTRICE_REGISTRY", registry.c_str(), 1);
        return true;
    }();
    (void)installed;
}

IPlugFactory* FactoryAt(int effect)
{
    IPlugFactory* (*const factories[])() = {Zentrice::EqualiserFactory, Zentrice::CompressorFactory,
                                            Zentrice::GateFactory, Zentrice::ReverbFactory};
    return factories[effect]();
}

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
