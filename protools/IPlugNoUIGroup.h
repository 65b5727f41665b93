// The suite's plug-in group, the one group the module hands the host: maker
// "Morvantic" ('MRVT'), product "Zentrice Plug-in Suite", version 1, group
// gestalt 14. At initialisation it turns every factory of the factory
// registry into a mono and a stereo native effect type (mono first, in the
// registry's order), whose instances wrap the framework's plug-in.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]); construction and Initialize run before the lock
// exists.
#pragma once

#include <cstdint>

#include "protools/CEffectGroup.h"

class IPlugNoUIGroup : public CEffectGroup
{
public:
    // The group's identity.
    static constexpr char kMakerName[] = "Morvantic";
    static constexpr FourCharCode kMakerID = MakeFourCharCode("MRVT");
    static constexpr char kProductName[] = "Zentrice Plug-in Suite";
    static constexpr std::int32_t kVersion = 1;
    static constexpr std::int32_t kGroupGestalt = 14;

    // [host, allocates] The identity above.
    IPlugNoUIGroup();
    // [host] The types and their instances go with the group.
    ~IPlugNoUIGroup() override;

    // [host, allocates] The DSP group's initialisation: the driver, the
    // types (RegisterEffectTypes), their order and numbers, the group lock;
    // then the editor view's creator, registered as "NoUIView".
    std::int32_t Initialize() override;
    // [host, allocates] For each factory of the registry's name list, a
    // probe plug-in tells the effect's name, category and channel layouts;
    // a mono type (ID = code + 1) when it takes one output channel, a
    // stereo type (ID = code) when it takes two. A factory that is gone or
    // makes no plug-in is skipped. An exception leaves the types added so
    // far in the group.
    void RegisterEffectTypes() override;

    // [any thread, lock-free] The host category of a plug-in category
    // number (0x2000 for one the table does not know).
    static std::uint32_t HostCategory(int pluginCategory);
};

// [host, allocates] A new IPlugNoUIGroup, null when allocation fails; the
// group creator the module installs.
CProcessGroupInterface* CreateSuiteGroup();
