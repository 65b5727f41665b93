// The module holds all four effects: their factories are registered when
// the module loads, before the group walks the factory registry. In the
// module each factory also answers the creation procedures of its effect's
// stereo and mono process instances. The group and the instances reach the
// registry through this file, which keeps the framework's headers apart
// from the host's.
#pragma once

#include <cstdint>
#include <vector>

class CProcess;
class IPlugBase;

// Creation procedure of a process instance.
typedef CProcess* (*ProcessCreatorProc)();

// [host] Registers the four effects' factories in the module's order
// (compressor, equaliser, gate, reverb); only the first call does so.
void RegisterModuleFactories();

// [host, allocates] The plug-in codes of the registry's name list, in its
// order.
std::vector<std::uint32_t> RegisteredEffectCodes();
// [host] Whether a factory is registered under code.
bool HasEffectFactory(std::uint32_t code);
// [host, allocates] A new plug-in of the factory under code (the host
// argument null), or null without a factory or when it fails. Never throws.
IPlugBase* CreateEffectPlugin(std::uint32_t code);
// [host] The factory's creation procedures of its stereo and its mono
// process instances; null without a factory.
ProcessCreatorProc StereoProcessCreator(std::uint32_t code);
ProcessCreatorProc MonoProcessCreator(std::uint32_t code);

// [host, allocates] A new process instance of the suite's type typeID (its
// plug-in made by the factory of typeID, or of typeID - 1 for a mono
// type), or null when memory ran out; the plug-in's exceptions pass on.
CProcess* NewSuiteInstance(std::uint32_t typeID);

// The creation procedures of an effect's two types: stereo (type ID =
// code) and mono (code + 1). [host, allocates]
template <std::uint32_t Code>
CProcess* CreateStereoInstance()
{
    return NewSuiteInstance(Code);
}
template <std::uint32_t Code>
CProcess* CreateMonoInstance()
{
    return NewSuiteInstance(Code + 1);
}
