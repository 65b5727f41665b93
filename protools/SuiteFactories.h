// The module holds all four effects: their factories are registered when
// the module opens, before the group walks the factory registry. The
// group reads the registry through this file, which keeps the framework's
// headers apart from the host's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// [host] Registers the four effects' factories in the module's order
// (compressor, equaliser, gate, reverb); only the first call does so.
void RegisterModuleFactories();

// One registered factory: its plug-in code and display name.
struct RegisteredEffect
{
    std::uint32_t id;
    std::string name;
};

// [host, allocates] The registry's factories in registration order; an
// entry whose factory is gone is left out.
std::vector<RegisteredEffect> RegisteredEffects();
