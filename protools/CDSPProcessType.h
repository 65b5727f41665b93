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

#include "protools/CDSPProcess.h"
#include "protools/CProcessType.h"
#include "protools/CUnknown.h"
#include "protools/IProcessType2.h"

class CDSPProcessGroup;
class CProcessDSP;

class CDSPProcessType : public IProcessType2, public DOA::CUnknown, public virtual CProcessType, public DSPOwner
{
public:
    // The group's DSP bookkeeping lists the type shares, and its DSPs.
    using DSPList = std::vector<void*>;
    using ProcessDSPList = std::vector<CProcessDSP*>;

    // [host, allocates] No DSP group and no lists.
    CDSPProcessType();
    // [host] Only the group's type list deletes a type.
    ~CDSPProcessType() override;

    // [host] 'SDws'; also the engine's slot.
    std::int32_t PT_THISCALL GetTypeID(TypeID* out) override;
    // [host] Outside WinPlugInOpen, an instance on a DSP card is run by the
    // host's DSP manager: registered and started with it. kErrMissingService without a
    // manager; a failed registration or start answers the manager's code.
    // Whatever fails, the new instance goes again.
    std::int32_t CreateProcess(std::int32_t* outInstance) override;
    // [host] An instance the DSP manager runs is stopped and unregistered
    // first (kErrMissingService when the manager is gone); then the process type's
    // deletion.
    std::int32_t DeleteProcess(InstanceID instance) override;
    // [host, allocates] NewProcessObject (kErrMissingObject for none), the smallest
    // instance ID no instance uses, appended, told its type (a DSP instance
    // also its DSP owner), numbered and initialised. When
    // a step throws, the instance is removed and released again and the
    // exception goes on.
    std::int32_t AddNewProcess(std::int32_t* outInstance) override;

    // [host, allocates] A new instance of the type; null here.
    CProcess* PT_THISCALL NewProcessObject() override;
    // ---- the DSP owner of the type's DSP instances ([host, caller locks])
    // An instance was activated or deactivated: the instances are numbered
    // per DSP again.
    void InstanceActivated(CProcess* process, bool active) override;
    std::int32_t Routine23(std::int32_t value) override;
    std::int32_t Routine24() override;

    // [host] The summed DSP load of the type's instances on the DSP with
    // that key, and whether one of them runs there: 0 and false, as the
    // type's instances run natively.
    virtual double GetDSPLoad(std::int32_t key);
    virtual bool UsesDSP(std::int32_t key);

    // [host] The DSP group and its lists, set by the group's initialisation.
    void SetDSPGroup(CDSPProcessGroup* group) { mDSPGroup = group; }
    void SetUsedDSPs(DSPList* list) { mUsedDSPs = list; }
    void SetDSPResources(DSPList* list) { mDSPResources = list; }
    void SetDSPObjects(ProcessDSPList* list) { mDSPObjects = list; }
    CDSPProcessGroup* GetDSPGroup() const { return mDSPGroup; }
    DSPList* GetUsedDSPs() const { return mUsedDSPs; }
    DSPList* GetDSPResources() const { return mDSPResources; }
    ProcessDSPList* GetDSPObjects() const { return mDSPObjects; }

    // [host] The engine's references: a release never deletes the type,
    // which the group's type list owns; the count stays at 1 or more.
    std::uint32_t PT_STDCALL NondelegatingRelease() override;
    // [host] This face, counted, for the two process-type identifiers;
    // the reference-counted base's answer for any other.
    std::int32_t PT_STDCALL NondelegatingQueryInterface(const DOA::InterfaceId* iid, void** out) override;

    // ---- the engine's face ([host, caller locks])
    std::int32_t PT_STDCALL QueryInterface(const DOA::InterfaceId* iid, void** out) override;
    std::uint32_t PT_STDCALL AddRef() override;
    std::uint32_t PT_STDCALL Release() override;
    // Leaves the type alive: only the group's type list deletes it.
    void* PT_THISCALL DeletingDestructor(unsigned int flags) override;
    // Any exception becomes kErrUnknown (a host error its code, for the object).
    std::int32_t PT_THISCALL GuardedReleaseDSPObject(void* object) override;
    std::int32_t PT_THISCALL GuardedAcquireDSPObject(void** outObject, std::int32_t ignored) override;
    std::int32_t PT_THISCALL GuardedGetTypeName(std::int32_t maxLength, unsigned char* out) override;
    std::int32_t PT_THISCALL ReleaseDSPResource(void* resource) override;
    std::int32_t PT_THISCALL AcquireDSPResource(void** outResource, std::int32_t ignored) override;
    CProcessGroupInterface* PT_THISCALL GetGroupInterface() override;
    // The owning group's operations of its slots 46 and 47.
    std::int32_t PT_THISCALL CallGroupRoutine46(std::int32_t* out, char** text) override;
    std::int32_t PT_THISCALL CallGroupRoutine47(std::int32_t query, std::int32_t* out, std::int32_t count,
                                                std::uint32_t* out2) override;
    std::int32_t PT_THISCALL IsDSPObjectUnused(void* object) override;
    std::int32_t PT_THISCALL ReleaseDSPObject(void* object) override;
    std::int32_t PT_THISCALL AcquireDSPObject(void** outObject, std::int32_t ignored) override;
    void PT_THISCALL FaceSetDSPGroup(void* group) override;
    void PT_THISCALL FaceSetUsedDSPs(void* list) override;
    void PT_THISCALL FaceSetDSPResources(void* list) override;
    void PT_THISCALL FaceSetDSPObjects(void* list) override;
    // No cards, one DSP.
    std::int32_t PT_THISCALL GetDSPCardCounts(std::int16_t* out1, std::int16_t* out2, std::int32_t ignored) override;
    std::int32_t PT_THISCALL GetDSPRequirements(std::int32_t* out1, std::int32_t* out2, std::int32_t* out3,
                                                std::int32_t* out4) override;
    std::int32_t PT_THISCALL NumberInstancesPerDSP() override;
    std::int32_t PT_THISCALL Reserved23(std::int32_t ignored) override;
    std::int32_t PT_THISCALL QueryDSPCardKind() override;
    // No DSP is ever allocated for a native type: kErrNoDSP, or kErrNoDSPAllocator without
    // a DSP group.
    std::int32_t PT_THISCALL AllocateDSPObject(std::int32_t* outID, void** outObject, std::int32_t* outExtra) override;
    std::int32_t PT_THISCALL AllocateDSPResource(void** outResource) override;
    std::uint8_t PT_THISCALL CanShareDSPObject(std::int32_t id) override;
    std::uint8_t PT_THISCALL CanShareDSPResource(void* resource) override;
    std::uint8_t PT_THISCALL HasRoomOnDSPObject(std::int32_t id) override;
    std::uint8_t PT_THISCALL HasRoomOnResource(std::int32_t id) override;
    std::int32_t PT_THISCALL GetExtraDSPCounts(std::int16_t* out1, std::int16_t* out2, std::int32_t ignored) override;
    std::int32_t PT_THISCALL UsesDSPSharing() override;
    std::int32_t PT_THISCALL FreeDSPObject(std::int32_t id, std::int32_t slot, void* object) override;
    std::int32_t PT_THISCALL FreeDSPResource(void* resource) override;
    void* PT_THISCALL FaceGetUsedDSPs() override;
    void* PT_THISCALL FaceGetDSPResources() override;
    void* PT_THISCALL FaceGetDSPObjects() override;
    std::int32_t PT_THISCALL Reserved39(std::int32_t ignored1, std::int32_t ignored2) override;

private:
    // The smallest positive ID no instance uses.
    InstanceID FreeInstanceID() const;

    // The instances the DSP manager runs.
    std::vector<InstanceID> mManagedInstances;
    DSPList* mUsedDSPs = nullptr;
    DSPList* mDSPResources = nullptr;
    ProcessDSPList* mDSPObjects = nullptr;
    CDSPProcessGroup* mDSPGroup = nullptr;
};
