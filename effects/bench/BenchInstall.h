// What the effects' whole-instance benchmarks share: the suite installed
// from the source tree's resources through the stand-in registry file, a
// host callback that answers nothing, and the four factories by number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/IPlugFactory.h"
#include "effects/Factories.h"
#include "platform/VstInterface.h"

namespace EffectBench
{

constexpr int kEffectCount = 4;
// By number: 0 equaliser, 1 compressor, 2 gate, 3 reverb.
constexpr const char* kEffectNames[kEffectCount] = {"equaliser", "compressor", "gate", "reverb"};

inline std::intptr_t ZENTRICE_HOST_CALL SilentHost(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float)
{
    return 0;
}

// An install folder whose Resources are the source tree's, named by a
// stand-in registry file for the process's lifetime.
inline void InstallFromSources()
{
    static const bool installed = [] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / "zentrice-effect-bench";
        fs::create_directories(folder);
        const fs::path resources = folder / "Resources";
        // A link left by another checkout points at this tree's resources
        // again.
        if (fs::is_symlink(fs::symlink_status(resources)))
            fs::remove(resources);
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

inline IPlugFactory* FactoryAt(int effect)
{
    IPlugFactory* (*const factories[kEffectCount])() = {Zentrice::EqualiserFactory, Zentrice::CompressorFactory,
                                                        Zentrice::GateFactory, Zentrice::ReverbFactory};
    return factories[effect]();
}

} // namespace EffectBench
