// Factories that create plug-in instances, the process-wide registry they
// are found in by their four-character code, and the path along which an
// entry point creates an instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/HostCallback.h"

class IPlugBase;
class IPlugResources;
class CProcess;

// A four-character code as the 32-bit integer 'abcd'.
constexpr std::uint32_t FourCharCode(char a, char b, char c, char d)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// The suite's effects: all find their install folder under one key and value.
constexpr char kSuiteRegistryKey[] = "Software\\Morvantic\\MVZentriceSuite.dll";
constexpr char kSuiteRegistryValue[] = "InstallDir";

struct SuiteEffect
{
    std::uint32_t id;
    const char* displayName;
    const char* layoutFile;
};

constexpr std::uint32_t kEqualiserId = FourCharCode('m', 'z', 'e', 'q');
constexpr std::uint32_t kCompressorId = FourCharCode('m', 'z', 'c', 'p');
constexpr std::uint32_t kGateId = FourCharCode('m', 'z', 'g', 't');
constexpr std::uint32_t kReverbId = FourCharCode('m', 'z', 'v', 'r');

constexpr SuiteEffect kEqualiserEffect = {kEqualiserId, "Zentrice Equaliser", "equaliser.xml"};
constexpr SuiteEffect kCompressorEffect = {kCompressorId, "Zentrice Compressor", "compressor.xml"};
constexpr SuiteEffect kGateEffect = {kGateId, "Zentrice Gate", "gate.xml"};
constexpr SuiteEffect kReverbEffect = {kReverbId, "Zentrice Reverb", "reverb.xml"};

// Creation procedure of a Pro Tools process object.
typedef CProcess* (*ProcessCreatorProc)();

class IPlugFactory
{
public:
    IPlugFactory(std::uint32_t id, const char* displayName);

    // A new instance, or null on any failure; never throws.
    virtual IPlugBase* CreatePlugin(HostCallback hostCallback) = 0;
    virtual ~IPlugFactory();
    // Pro Tools process creators (stereo, mono); null in the VST 2 files.
    virtual ProcessCreatorProc ProcessCreator() { return nullptr; }
    virtual ProcessCreatorProc AltProcessCreator() { return nullptr; }

    IPlugFactory(const IPlugFactory&) = delete;
    IPlugFactory& operator=(const IPlugFactory&) = delete;

    std::uint32_t Id() const { return mId; }
    const char* Name() const { return mName.c_str(); }

private:
    std::uint32_t mId;
    std::string mName;
};

// Makes the plug-in class's object once its resources exist.
typedef IPlugBase* (*PluginConstructor)(HostCallback hostCallback, IPlugResources* resources);

// Creates IPlugResources (key, value name, layout file), then the plug-in
// with construct, also when the Resources folder is not found (the plug-in
// then finds an empty document and decides). Null when anything throws;
// the resources object is then deleted once, by whoever owned it when the
// failure came. Never throws.
IPlugBase* CreatePluginWithResources(const char* key, const char* valueName, const char* layoutFile,
                                     HostCallback hostCallback, PluginConstructor construct) noexcept;

// Factory of one plug-in class, constructed as PluginClass(hostCallback, resources).
template <class PluginClass, std::uint32_t PluginId>
class IPlugFactoryImpl : public IPlugFactory
{
public:
    // A null layout file means the instances read no layout.
    IPlugFactoryImpl(const char* displayName, const char* key, const char* valueName, const char* layoutFile)
        : IPlugFactory(PluginId, displayName), mKey(key ? key : ""), mValueName(valueName ? valueName : ""),
          mLayoutFile(layoutFile ? layoutFile : ""), mHasLayout(layoutFile != nullptr)
    {
    }

    IPlugBase* CreatePlugin(HostCallback hostCallback) override
    {
        return CreatePluginWithResources(mKey.c_str(), mValueName.c_str(), mHasLayout ? mLayoutFile.c_str() : nullptr,
                                         hostCallback, &Construct);
    }

private:
    static IPlugBase* Construct(HostCallback hostCallback, IPlugResources* resources)
    {
        return new PluginClass(hostCallback, resources);
    }

    std::string mKey;
    std::string mValueName;
    std::string mLayoutFile;
    bool mHasLayout;
};

// One entry of the list of registered factories, in registration order.
struct FactoryNameRecord
{
    char name[128]; // display name, cut to 127 characters
    std::uint32_t id;
};

// Enters the factory under its id (replacing one with the same id) and
// appends its name to FactoryNameList. Null is ignored. False when memory ran
// out (nothing entered); never throws.
bool RegisterFactory(IPlugFactory* factory);
// Null when no factory has that id.
IPlugFactory* FindFactory(std::uint32_t id);
const std::vector<FactoryNameRecord>& FactoryNameList();

// The Pro Tools module's order: compressor, equaliser, gate, reverb.
void RegisterSuiteFactories(IPlugFactory* compressor, IPlugFactory* equaliser, IPlugFactory* gate,
                            IPlugFactory* reverb);
// Runs registerAll the first time any caller gets here in this process, under
// the creation lock; later calls do nothing. Each deliverable passes the one
// function that registers its factories, so the order never depends on the
// order of static initialisers.
void RegisterFactoriesOnce(void (*registerAll)()) noexcept;

// The entry points' creation path: under the process-wide creation lock,
// find the factory of id and create an instance. Null when there is none or
// the creation fails; never throws.
IPlugBase* CreatePluginInstance(std::uint32_t id, HostCallback hostCallback) noexcept;
