// The suite's static factories: one per effect, under the effect's
// four-character code, with the suite's registry key and value name and the
// effect's layout file. Each factory is defined beside its plug-in class, so
// a VST 2 library links exactly its own effect; registration is explicit
// (the library's entry registers its own, the Pro Tools module all four).
#pragma once

#include <cstdint>

#include "core/IPlugFactory.h"

namespace Zentrice
{

// The one factory of Plugin, built on first use and kept for the life of
// the module.
template <class Plugin, std::uint32_t Id>
IPlugFactory* SuiteFactory(const SuiteEffect& effect)
{
    static_assert(Id != 0, "a suite effect has a four-character code");
    static IPlugFactoryImpl<Plugin, Id> factory(effect.displayName, kSuiteRegistryKey, kSuiteRegistryValue,
                                                effect.layoutFile);
    return &factory;
}

// The factory of each effect ('mzeq', 'mzcp', 'mzgt', 'mzvr'); each is
// defined with its plug-in class.
IPlugFactory* EqualiserFactory();
IPlugFactory* CompressorFactory();
IPlugFactory* GateFactory();
IPlugFactory* ReverbFactory();

} // namespace Zentrice
