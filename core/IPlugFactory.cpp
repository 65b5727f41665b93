#include "core/IPlugFactory.h"

#include <cstring>
#include <map>

#include "core/Helpers.h"
#include "core/IPlugResources.h"
#include "platform/Lock.h"

namespace
{

// Created on first use, so that registering never depends on another
// file's static having been built; destroyed at unload.
std::map<std::uint32_t, IPlugFactory*>& FactoryMap()
{
    static std::map<std::uint32_t, IPlugFactory*> map;
    return map;
}

std::vector<FactoryNameRecord>& NameList()
{
    static std::vector<FactoryNameRecord> list;
    return list;
}

// Serialises instance creation and the one-time registration.
CriticalSection& CreationLock()
{
    static CriticalSection lock;
    return lock;
}

} // namespace

IPlugFactory::IPlugFactory(std::uint32_t id, const char* displayName) : mId(id), mName(displayName ? displayName : "")
{
}

IPlugFactory::~IPlugFactory() = default;

IPlugBase* CreatePluginWithResources(const char* key, const char* valueName, const char* layoutFile,
                                     HostCallback hostCallback, PluginConstructor construct) noexcept
{
    if (!construct)
        return nullptr;
    IPlugResources* resources = nullptr;
    bool deleted = false;
    try
    {
        // Without an install folder the resources hold an empty document
        // (no layout is looked for elsewhere); the plug-in is still built,
        // so that it can tell the user the installation is broken.
        resources = new IPlugResources(key, valueName, layoutFile);
        // From here a failing plug-in constructor may already have deleted
        // the resources (the base owns them as soon as it gets them).
        resources->WatchDeletion(&deleted);
        IPlugBase* plug = construct(hostCallback, resources);
        if (!deleted)
            resources->WatchDeletion(nullptr);
        if (!plug && !deleted)
            delete resources;
        return plug;
    }
    catch (...)
    {
        if (resources && !deleted)
        {
            resources->WatchDeletion(nullptr);
            delete resources;
        }
        return nullptr;
    }
}

bool RegisterFactory(IPlugFactory* factory)
{
    if (!factory)
        return false;
    try
    {
        FactoryNameRecord record = {};
        std::strncpy(record.name, factory->Name(), sizeof record.name - 1);
        record.id = factory->Id();
        std::vector<FactoryNameRecord>& list = NameList();
        list.reserve(list.size() + 1);
        FactoryMap()[factory->Id()] = factory;
        list.push_back(record); // cannot throw after the reserve
        return true;
    }
    catch (...)
    {
        return false;
    }
}

IPlugFactory* FindFactory(std::uint32_t id)
{
    const std::map<std::uint32_t, IPlugFactory*>& map = FactoryMap();
    const auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

const std::vector<FactoryNameRecord>& FactoryNameList()
{
    return NameList();
}

void RegisterSuiteFactories(IPlugFactory* compressor, IPlugFactory* equaliser, IPlugFactory* gate, IPlugFactory* reverb)
{
    RegisterFactory(compressor);
    RegisterFactory(equaliser);
    RegisterFactory(gate);
    RegisterFactory(reverb);
}

void RegisterFactoriesOnce(void (*registerAll)()) noexcept
{
    try
    {
        LockGuard lock(&CreationLock());
        static bool done = false;
        if (done || !registerAll)
            return;
        done = true;
        registerAll();
    }
    catch (...)
    {
        ZENTRICE_TRACE_CAUGHT();
    }
}

IPlugBase* CreatePluginInstance(std::uint32_t id, HostCallback hostCallback) noexcept
{
    try
    {
        LockGuard lock(&CreationLock());
        IPlugFactory* factory = FindFactory(id);
        return factory ? factory->CreatePlugin(hostCallback) : nullptr;
    }
    catch (...)
    {
        ZENTRICE_TRACE_CAUGHT();
        return nullptr;
    }
}
