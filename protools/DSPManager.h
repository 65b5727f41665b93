// The host's DSP manager (DSPManager.dll): a COM-style object that runs
// instances on DSP cards. The module asks the library once for the manager,
// keeps the manager's DSP interface and lets the manager object go. The
// suite's native types never run on a card; only the group's information
// and option calls and a DSP type's instance registration reach it.
//
// Every operation runs on [host] calls under the group lock.
#pragma once

#include <cstdint>

#include "protools/CUnknown.h"
#include "protools/HostCall.h"

class IProcessGroup;

// A COM-style object as the host hands it out: its first word points to
// its functions, each taking the object first.
struct HostComObject;
struct HostComTable
{
    std::int32_t(PT_STDCALL* queryInterface)(HostComObject*, const DOA::InterfaceId* iid, void** out);
    std::uint32_t(PT_STDCALL* addRef)(HostComObject*);
    std::uint32_t(PT_STDCALL* release)(HostComObject*);
};
struct HostComObject
{
    const HostComTable* functions;
};

// The manager's DSP interface: the three reference functions, then its own.
struct DSPManagerInterface;
struct DSPManagerTable
{
    HostComTable unknown;
    // (group face, out) -> code: what the manager reports about the group.
    std::int32_t(PT_STDCALL* getInfo)(DSPManagerInterface*, IProcessGroup* group, std::int32_t* out);
    std::int32_t(PT_STDCALL* setOption)(DSPManagerInterface*, std::int32_t value);
    // An instance's DSP part: registered, started, dropped after a failed
    // start, stopped and unregistered.
    std::int32_t(PT_STDCALL* registerProcess)(DSPManagerInterface*, void* process);
    std::int32_t(PT_STDCALL* startProcess)(DSPManagerInterface*, void* process);
    std::int32_t(PT_STDCALL* dropProcess)(DSPManagerInterface*, void* process);
    std::int32_t(PT_STDCALL* stopProcess)(DSPManagerInterface*, void* process);
    std::int32_t(PT_STDCALL* unregisterProcess)(DSPManagerInterface*, void* process);
};
struct DSPManagerInterface
{
    const DSPManagerTable* functions;
};

// {27B87CA0-2294-11D2-817A-0160089A8916}
extern const DOA::InterfaceId kIID_IDSPManager;

// [host] The manager's DSP interface: asked for from the library until one
// was had, then kept (with the reference the query added); null while the
// host gives none.
DSPManagerInterface* TheDSPManager();
// [host] Lets the kept interface go; the next use asks the library again.
void ReleaseDSPManager();

#if PT_HOST_ABI
static_assert(sizeof(HostComTable) == 12, "three reference functions");
static_assert(sizeof(DSPManagerTable) == 40, "three reference functions, then seven of the manager");
#endif
