// The process type as the host's engine sees it through a reference-counted
// interface: the type's identity, the DSP bookkeeping the DSP process group
// hands it, and AddNewProcess, the step that makes, numbers and initialises
// a new instance. The effect types derive from it.
//
// The group's type list is the type's one owner: the engine's references
// come and go without ever deleting the type (see NondelegatingRelease).
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]).
#pragma once

#include <cstdint>
#include <vector>

#include "protools/CProcessType.h"
#include "protools/CUnknown.h"

class CDSPProcessGroup;
class CProcessDSP;

class CDSPProcessType : public DOA::CUnknown, public virtual CProcessType
{
public:
    // The group's DSP bookkeeping lists the type shares, and its DSPs.
    using DSPList = std::vector<void*>;
    using ProcessDSPList = std::vector<CProcessDSP*>;

    // [host, allocates] No DSP group and no lists.
    CDSPProcessType();
    // [host] Only the group's type list deletes a type.
    ~CDSPProcessType() override;

    // [host] 'SDws'.
    std::int32_t GetTypeID(TypeID* out) override;
    // [host] Outside WinPlugInOpen, an instance on a DSP card needs the
    // host's DSP manager: -7080 without one (the new instance goes again).
    std::int32_t CreateProcess(std::int32_t* outInstance) override;
    // [host, allocates] NewProcessObject (-7053 for none), the smallest
    // instance ID no instance uses, appended, numbered and initialised. When
    // a step throws, the instance is removed and released again and the
    // exception goes on.
    std::int32_t AddNewProcess(std::int32_t* outInstance) override;

    // [host, allocates] A new instance of the type; null here.
    virtual CProcess* NewProcessObject();

    // [host] The DSP group and its lists, set by the group's initialisation.
    void SetDSPGroup(CDSPProcessGroup* group) { mDSPGroup = group; }
    void SetUsedDSPs(DSPList* list) { mUsedDSPs = list; }
    void SetDSPResources(DSPList* list) { mDSPResources = list; }
    void SetDSPObjects(ProcessDSPList* list) { mDSPObjects = list; }
    CDSPProcessGroup* GetDSPGroup() const { return mDSPGroup; }
    DSPList* GetUsedDSPs() const { return mUsedDSPs; }
    DSPList* GetDSPResources() const { return mDSPResources; }
    ProcessDSPList* GetDSPObjects() const { return mDSPObjects; }

    // [host] The DSP queries a native type answers: no cards, one DSP.
    std::int32_t GetDSPCardCounts(std::int16_t* out1, std::int16_t* out2);
    std::int32_t GetDSPRequirements(std::int32_t* out1, std::int32_t* out2, std::int32_t* out3, std::int32_t* out4);

    // [host] The engine's references: a release never deletes the type,
    // which the group's type list owns; the count stays at 1 or more.
    std::uint32_t PT_STDCALL NondelegatingRelease() override;

private:
    // The smallest positive ID no instance uses.
    InstanceID FreeInstanceID() const;

    DSPList* mUsedDSPs = nullptr;
    DSPList* mDSPResources = nullptr;
    ProcessDSPList* mDSPObjects = nullptr;
    CDSPProcessGroup* mDSPGroup = nullptr;
};
